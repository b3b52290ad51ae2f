// PNG entries through libpng, in the design's call order. libpng reports
// damaged data by longjmp: the one frame that calls setjmp holds only plain
// pointers to state kept outside it, and everything it made is released by
// the caller whichever way it returns.
#include "archive/png_image.h"

#include "archive/image_container.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

// What one read made, kept outside the setjmp frame so that a longjmp loses nothing.
struct PngReadState {
    png_structp png;
    png_infop info;
    png_infop end_info;
    png_bytep *rows;
    int header_accepted;
};

// libpng's read function: the bytes come from the entry's stream; a short read is an error.
static void read_png_data(png_structp png, png_bytep data, size_t length)
{
    FILE *file = static_cast<FILE *>(png_get_io_ptr(png));
    if (fread(data, 1, length, file) != length)
        png_error(png, "short read");
}

// Errors end the read through png_longjmp; nothing is printed.
static void stop_png_read(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

static void ignore_png_warning(png_structp, png_const_charp) {}

// Steps 4-11 under libpng's error jump. Returns the error code.
static int run_png_read(PngReadState *state, PngImage *image, int header_only)
{
    if (setjmp(png_jmpbuf(state->png)))
        return state->header_accepted ? PNG_BAD_DATA : PNG_BAD_HEADER;
    // 4.
    png_set_read_fn(state->png, image->entry.file, read_png_data);
    png_set_user_limits(state->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    // 5.
    png_read_info(state->png, state->info);
    png_uint_32 width, height;
    int depth, colour_type, interlace, compression, filter;
    png_get_IHDR(state->png, state->info, &width, &height, &depth, &colour_type, &interlace, &compression, &filter);
    // 6.
    if (colour_type != PNG_COLOR_TYPE_RGB || depth != 8)
        return PNG_NOT_RGB8;
    uint64_t stride = ((uint64_t)width * 24 + 31) / 32 * 4;
    if (stride * height > IMAGE_MAX_BYTES)
        return PNG_BAD_HEADER;
    // 7.
    image->width = width;
    image->height = height;
    image->bits = 24;
    image->stride = (uint32_t)stride;
    state->header_accepted = 1;
    // 8.
    if (header_only)
        return PNG_OK;
    // 9.
    image->pixels = static_cast<uint8_t *>(malloc((size_t)(stride * height)));
    state->rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (!image->pixels || !state->rows)
        return PNG_NO_MEMORY;
    // 10. The block is bottom-up: PNG row 0 is its last row.
    for (png_uint_32 i = 0; i < height; i++)
        state->rows[i] = image->pixels + (size_t)(height - 1 - i) * stride;
    // 11.
    png_set_bgr(state->png);
    png_read_update_info(state->png, state->info);
    png_read_image(state->png, state->rows);
    png_read_end(state->png, state->end_info);
    return PNG_OK;
}

void load_png_entry(const char *archive, PngImage *png, const char *entry_name, int header_only)
{
    // 1.
    png->entry = open_archive_entry(archive && archive[0] ? archive : nullptr, entry_name, nullptr);
    read_png_entry(png, header_only);
}

void read_png_entry(PngImage *png, int header_only)
{
    png->error = PNG_OK;
    png->width = png->height = 0;
    png->bits = 0;
    png->stride = 0;
    png->pixels = nullptr;
    if (!png->entry.file) {
        png->error = PNG_NOT_FOUND;
        return;
    }
    // 2.-3. The header version is the library's own: libpng refuses to make a
    // reader for an application built against another minor version.
    PngReadState state = {};
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stop_png_read, ignore_png_warning);
    if (state.png) {
        state.info = png_create_info_struct(state.png);
        state.end_info = png_create_info_struct(state.png);
    }
    if (!state.png || !state.info || !state.end_info)
        png->error = PNG_NO_READER;
    else
        png->error = run_png_read(&state, png, header_only);
    // 12.-13. Whatever happened, the structures and the file go; the pixels
    // stay only for a complete image.
    free(state.rows);
    if (state.png)
        png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr,
                                state.end_info ? &state.end_info : nullptr);
    if (png->error != PNG_OK) {
        free(png->pixels);
        png->pixels = nullptr;
        png->width = png->height = 0;
        png->bits = 0;
        png->stride = 0;
    }
    close_archive_entry(&png->entry);
}

void release_png_image(PngImage *png)
{
    free(png->pixels);
    png->pixels = nullptr;
    close_archive_entry(&png->entry);
}

void delete_png_image(PngImage *png)
{
    if (!png)
        return;
    release_png_image(png);
    free(png);
}

void split_png_planes(const PngImage *png, uint8_t *planes)
{
    size_t plane = (size_t)png->width * png->height;
    uint8_t *blue = planes, *green = planes + plane, *red = planes + 2 * plane;
    for (uint32_t i = 0; i < png->height; i++) {
        const uint8_t *row = png->pixels + (size_t)(png->height - 1 - i) * png->stride;
        size_t out = (size_t)i * png->width;
        for (uint32_t j = 0; j < png->width; j++) {
            blue[out + j] = row[3 * j];
            green[out + j] = row[3 * j + 1];
            red[out + j] = row[3 * j + 2];
        }
    }
}
