// fil: the weather occlusion bitmap ".fil" (beside the background NAME.gux it
// covers) from a picture, and back, with the engine's own writer and reader.
//
//   fil encode IN.png OUT.fil   a pixel hides particles where the PNG's alpha
//                               is 128 or more, or, in a PNG of one bit per
//                               pixel without alpha, where its value is 1
//                               (white, or palette entry 1)
//   fil decode IN.fil OUT.png   a one-bit grey PNG: white hides particles
//
// Exit status 0, or 1 with a one-line message on standard error.
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "platform/files.h"

static const char *png_path = "";

static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("fil: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

static void png_failed(png_structp, png_const_charp message)
{
    fail("%s: %s", png_path, message);
}

static void png_warned(png_structp, png_const_charp) {}

// A bitmap as the file holds it: rows of (width + 7) / 8 bytes, bit 7 leftmost.
struct Bitmap {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bits;
};

static size_t row_bytes(uint32_t width)
{
    return ((size_t)width + 7) / 8;
}

// The rows of a one-bit PNG are the bitmap's rows; the bits past the width
// are cleared.
static void read_one_bit_rows(png_structp png, Bitmap *b)
{
    size_t row = row_bytes(b->width);
    b->bits.assign(row * b->height, 0);
    std::vector<png_bytep> rows(b->height);
    for (uint32_t y = 0; y < b->height; y++)
        rows[y] = b->bits.data() + y * row;
    png_read_image(png, rows.data());
    if (b->width % 8)
        for (uint32_t y = 0; y < b->height; y++)
            b->bits[y * row + row - 1] &= (uint8_t)(0xFF << (8 - b->width % 8));
}

// The alpha of each pixel, 128 and up setting its bit.
static void read_alpha_rows(png_structp png, png_infop info, Bitmap *b)
{
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)b->width * 4)
        fail("%s: unexpected pixel layout", png_path);
    std::vector<uint8_t> pixels((size_t)b->width * b->height * 4);
    std::vector<png_bytep> rows(b->height);
    for (uint32_t y = 0; y < b->height; y++)
        rows[y] = pixels.data() + (size_t)y * b->width * 4;
    png_read_image(png, rows.data());
    size_t row = row_bytes(b->width);
    b->bits.assign(row * b->height, 0);
    for (uint32_t y = 0; y < b->height; y++)
        for (uint32_t x = 0; x < b->width; x++)
            if (pixels[((size_t)y * b->width + x) * 4 + 3] >= 128)
                b->bits[y * row + x / 8] |= (uint8_t)(0x80 >> (x % 8));
}

static void read_picture(const char *path, Bitmap *b)
{
    png_path = path;
    FILE *f = open_checked_file(path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!f)
        fail("cannot read %s", path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png_create_info_struct(png);
    if (!png || !info)
        fail("%s: no memory", path);
    png_init_io(png, f);
    // The weather takes bitmaps up to the engine's image sides.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(png, info);
    b->width = png_get_image_width(png, info);
    b->height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    int alpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_interlace_handling(png);
    if (alpha) {
        read_alpha_rows(png, info, b);
    } else if (depth == 1) {
        png_read_update_info(png, info);
        read_one_bit_rows(png, b);
    } else {
        fail("%s: the picture needs an alpha channel or one bit per pixel", path);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
}

static void write_picture(const char *path, const Bitmap &b)
{
    png_path = path;
    FILE *f = fopen(path, "wb");
    if (!f)
        fail("cannot write %s", path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png_create_info_struct(png);
    if (!png || !info)
        fail("%s: no memory", path);
    png_init_io(png, f);
    png_set_IHDR(png, info, b.width, b.height, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < b.height; y++)
        png_write_row(png, b.bits.data() + y * row_bytes(b.width));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(f) != 0)
        fail("cannot write %s", path);
}

static void encode(const char *in_path, const char *out_path)
{
    Bitmap b;
    read_picture(in_path, &b);
    char *data = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&data, &size);
    if (!out)
        fail("no memory");
    int ok = write_fil_mask(out, b.width, b.height, b.bits.data());
    ok = fclose(out) == 0 && ok;
    ok = ok && write_file_atomically(out_path, data, size);
    free(data);
    if (!ok)
        fail("cannot write %s", out_path);
}

// Read as the weather reads it: the size from the header, within the sides
// it takes, then the bitmap through the engine's reader.
static void decode(const char *in_path, const char *out_path)
{
    FILE *in = open_checked_file(in_path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!in)
        fail("cannot read %s", in_path);
    uint8_t header[8];
    Bitmap b;
    int ok = fread(header, 1, sizeof header, in) == sizeof header;
    b.width = ok ? read_u32_le(header) : 0;
    b.height = ok ? read_u32_le(header + 4) : 0;
    ok = ok && b.width >= 1 && b.height >= 1 && b.width <= IMAGE_MAX_SIDE && b.height <= IMAGE_MAX_SIDE;
    if (ok) {
        b.bits.assign(row_bytes(b.width) * b.height, 0);
        ok = fseek(in, 0, SEEK_SET) == 0 && read_fil_mask(in, b.bits.data(), b.bits.size());
    }
    fclose(in);
    if (!ok)
        fail("not an occlusion bitmap the engine reads: %s", in_path);
    write_picture(out_path, b);
}

int main(int argc, char **argv)
{
    if (argc == 4 && !strcmp(argv[1], "encode"))
        encode(argv[2], argv[3]);
    else if (argc == 4 && !strcmp(argv[1], "decode"))
        decode(argv[2], argv[3]);
    else
        fail("usage: fil encode IN.png OUT.fil | fil decode IN.fil OUT.png");
    return 0;
}
