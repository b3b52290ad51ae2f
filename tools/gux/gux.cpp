// gux: the game maker's image tool. Encodes PNG images into a GUXF (24-bit
// colour or 8-bit paletted) or DOVF container with the engine's LZSS encoder
// and header writer, and decodes any container back into PNG files with the
// engine's container reader.
//   gux encode [--bits 8 | --dovf] OUT FILE.png[@X,Y][+key]...
//   gux decode IN DIR      (writes N.png for image N from 1, prints "N W H X Y KEY")
// 24-bit takes RGB, grey or palette PNGs (no alpha); --bits 8 takes palette
// PNGs (palette and indices as they are) or 8-bit grey ones (the values as
// indices, a grey palette); --dovf takes any PNG as RGBA.
// Exit status 0 on success, 1 with a one-line message on standard error.
#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/lzss.h"
#include "platform/files.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <string>
#include <vector>

// Never returns, since exit(1) ends the process, so callers go on after a check without an else
// branch. Anything that has to be undone, such as the half-written container in encode_container,
// must be undone before the call.
static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("gux: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

// The mode fixes the planes per pixel (3, 1 and 4), the bit depth in the header (24, 8 and 32) and
// the PNG types accepted.
enum EncodeMode { MODE_COLOUR, MODE_INDEXED, MODE_DOVF };

// One image to encode: its planes in container order and its placement.
struct SourceImage {
    std::string path;
    // Filled in stages: parse_image_argument sets the placement and the key flag, read_source_png
    // the size. The packed size stays 0 here and is set later in encode_container's own copy of
    // the entry.
    ImageEntry entry;
    // Whole planes one after another, width * height bytes each, with no padding between rows.
    std::vector<uint8_t> planes;
    // Four bytes per colour: blue, green, red and a zero. Only MODE_INDEXED fills it or writes it.
    uint8_t palette[CONTAINER_PALETTE_BYTES];
};

// The libpng callbacks receive only a message, so the path for it is kept here. It points into the
// caller's string, which must outlive the libpng calls; write_png sets it too.
static const char *png_file_being_read = "";

// libpng requires that an error handler does not return. fail exits, so the png calls below need
// no setjmp and no checks of their own.
static void png_failed(png_structp, png_const_charp message)
{
    fail("%s: %s", png_file_being_read, message);
}

static void png_warned(png_structp, png_const_charp) {}

// FILE.png[@X,Y][+key]
static void parse_image_argument(const char *argument, SourceImage *image)
{
    // The suffixes are taken off from the end. "a.png@10,-5+key" first loses "+key" and sets
    // green_key, then loses "@10,-5" and sets x and y, which leaves the path "a.png".
    std::string text = argument;
    image->entry = {};
    if (text.size() > 4 && text.compare(text.size() - 4, 4, "+key") == 0) {
        image->entry.green_key = 1;
        text.resize(text.size() - 4);
    }
    size_t at = text.rfind('@');
    if (at != std::string::npos) {
        int x, y;
        char end;
        // The extra %c detects text after the numbers. "10,20" converts two values and is a
        // placement; for "a@1,2.png" the dot makes it three, so the whole text stays the path.
        if (sscanf(text.c_str() + at + 1, "%d,%d%c", &x, &y, &end) == 2) {
            // A negative position is kept as its 32-bit pattern: -5 becomes 4294967291, and
            // decode_container casts it back to print -5.
            image->entry.x = (uint32_t)x;
            image->entry.y = (uint32_t)y;
            text.resize(at);
        }
    }
    image->path = text;
}

// Reads the PNG into the container's planes for mode.
static void read_source_png(SourceImage *image, EncodeMode mode)
{
    png_file_being_read = image->path.c_str();
    FILE *f = open_checked_file(image->path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!f)
        fail("cannot read %s", image->path.c_str());
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png_create_info_struct(png);
    if (!png || !info)
        fail("%s: no memory", image->path.c_str());
    png_init_io(png, f);
    // Must precede png_read_info, which then rejects a larger width or height through png_failed
    // before the pixel buffers below are allocated.
    png_set_user_limits(png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(png, info);
    uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
    int channels;
    if (mode == MODE_INDEXED) {
        if (type == PNG_COLOR_TYPE_PALETTE) {
            png_colorp colours = nullptr;
            int count = 0;
            png_get_PLTE(png, info, &colours, &count);
            // A PNG palette may hold fewer than 256 colours; the entries beyond its count stay
            // zero.
            memset(image->palette, 0, sizeof image->palette);
            for (int i = 0; i < count && i < 256; i++) {
                image->palette[4 * i] = colours[i].blue;
                image->palette[4 * i + 1] = colours[i].green;
                image->palette[4 * i + 2] = colours[i].red;
            }
            // Spreads 1, 2 and 4-bit indices to one byte each without scaling them, so they still
            // point at the same colours. Without it a 4-bit row 10 pixels wide would take 5 bytes
            // and fail the row size check.
            png_set_packing(png);
        } else if (type == PNG_COLOR_TYPE_GRAY && depth == 8) {
            // The grey value becomes the index and palette entry i is grey i, so value 200 shows
            // as 200, 200, 200.
            for (int i = 0; i < 256; i++) {
                image->palette[4 * i] = image->palette[4 * i + 1] = image->palette[4 * i + 2] = (uint8_t)i;
                image->palette[4 * i + 3] = 0;
            }
        } else {
            fail("%s: an 8-bit container needs a palette or 8-bit grey PNG", image->path.c_str());
        }
        channels = 1;
    } else {
        // Tests the colour type only. Transparency given by a tRNS chunk is not part of it, so
        // such a PNG passes here and loses its transparency in png_set_strip_alpha.
        if (mode == MODE_COLOUR && (type & PNG_COLOR_MASK_ALPHA))
            fail("%s: a 24-bit container takes no alpha channel", image->path.c_str());
        // These bring every accepted type to 8-bit RGB, or RGBA where there is transparency:
        // palettes and low-depth grey are expanded, 16-bit samples cut to 8 bits, grey copied to
        // three channels.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        if (mode == MODE_DOVF) {
            // The 0xFF fills in only where the PNG has no alpha; an existing alpha channel is
            // kept.
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
            channels = 4;
        } else {
            png_set_strip_alpha(png);
            channels = 3;
        }
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // After png_read_update_info the row size is that of the converted pixels. png_read_image
    // writes through bare row pointers, so a row must be exactly what the buffer allows: 400 bytes
    // for a 100-pixel RGBA row.
    if (png_get_rowbytes(png, info) != (size_t)width * channels)
        fail("%s: unexpected pixel layout", image->path.c_str());
    std::vector<uint8_t> pixels((size_t)width * height * channels);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; y++)
        rows[y] = pixels.data() + (size_t)y * width * channels;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);

    // Planes: indices; blue, green, red; or alpha, red, green, blue.
    static const int colour_order[] = {2, 1, 0};
    static const int dovf_order[] = {3, 0, 1, 2};
    static const int index_order[] = {0};
    // order[c] is the pixel channel that fills plane c. For DOVF the pixel 10, 20, 30, 255 puts
    // 255 in plane 0, then 10, 20 and 30 in planes 1 to 3. decode_container holds the inverse
    // tables, so the two must change together.
    const int *order = mode == MODE_COLOUR ? colour_order : mode == MODE_DOVF ? dovf_order : index_order;
    size_t plane = (size_t)width * height;
    image->planes.resize(plane * channels);
    // With three channels and a 4 by 2 image, a plane is 8 bytes; the red of pixel 5 moves from
    // pixels[15] to planes[21].
    for (int c = 0; c < channels; c++)
        for (size_t i = 0; i < plane; i++)
            image->planes[c * plane + i] = pixels[i * channels + order[c]];
    image->entry.width = width;
    image->entry.height = height;
    if (image_plane_bytes(&image->entry, channels) == 0)
        fail("%s: the image is too large", image->path.c_str());
}

static void encode_container(const char *out_path, EncodeMode mode, int count, char **arguments)
{
    std::vector<SourceImage> images((size_t)count);
    // Every PNG is read before the output is opened, so a bad image or too high a count leaves an
    // existing output file untouched.
    for (int i = 0; i < count; i++) {
        parse_image_argument(arguments[i], &images[i]);
        read_source_png(&images[i], mode);
    }
    // The header stores the count in 16 bits, where 65536 would become 0.
    if (count > 65535)
        fail("at most 65535 images fit in one container");
    std::vector<ImageEntry> entries;
    for (const SourceImage &image : images)
        entries.push_back(image.entry);
    // The header points at the entries instead of copying them, so the packed sizes stored in the
    // loop reach the second header write. The vector must not grow after this.
    ImageContainerHeader header = {mode == MODE_DOVF ? (uint32_t)CONTAINER_MAGIC_DOVF : (uint32_t)CONTAINER_MAGIC_GUXF,
                                   (uint16_t)count, (uint16_t)(mode == MODE_INDEXED ? 8 : mode == MODE_DOVF ? 32 : 24),
                                   entries.data()};
    FILE *out = fopen(out_path, "w+b");
    if (!out)
        fail("cannot write %s", out_path);
    // The header first with packed sizes of 0, each image's data after it,
    // then the header again with the sizes, as the save thumbnails are written.
    int ok = write_container_header(out, &header);
    for (int i = 0; ok && i < count; i++) {
        SourceImage &image = images[i];
        // The palette goes uncompressed in front of its image's data and is not counted in
        // packed_size.
        if (mode == MODE_INDEXED)
            ok = fwrite(image.palette, 1, sizeof image.palette, out) == sizeof image.palette;
        // All planes of an image form one LZSS stream. A result of 0 counts as failure and ends
        // the loop.
        uint32_t packed = ok ? encode_lzss(image.planes.data(), out, (uint32_t)image.planes.size()) : 0;
        entries[i].packed_size = packed;
        ok = packed != 0;
    }
    ok = ok && write_container_header(out, &header);
    // fclose comes first in the condition so that the file is closed even after an earlier
    // failure, and so that an error in the final flush also removes the output.
    if (fclose(out) != 0 || !ok) {
        remove(out_path);
        fail("cannot write %s", out_path);
    }
}

static void write_png(const std::string &path, int width, int height, int type, const uint8_t *pixels,
                      int channels, const uint8_t *palette)
{
    png_file_being_read = path.c_str();
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        fail("cannot write %s", path.c_str());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_failed, png_warned);
    png_infop info = png_create_info_struct(png);
    if (!png || !info)
        fail("%s: no memory", path.c_str());
    png_init_io(png, f);
    png_set_IHDR(png, info, (uint32_t)width, (uint32_t)height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    // The container's blue, green, red order is turned back to PNG's and the fourth byte dropped.
    // All 256 entries are written, even if the encoded PNG had fewer.
    if (palette) {
        for (int i = 0; i < 256; i++)
            colours[i] = {palette[4 * i + 2], palette[4 * i + 1], palette[4 * i]};
        png_set_PLTE(png, info, colours, 256);
    }
    png_write_info(png, info);
    for (int y = 0; y < height; y++)
        png_write_row(png, pixels + (size_t)y * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (fclose(f) != 0)
        fail("cannot write %s", path.c_str());
}

static void decode_container(const char *in_path, const std::string &dir)
{
    ImageContainer c = {};
    c.entry.file = open_checked_file(in_path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!c.entry.file)
        fail("cannot read %s", in_path);
    if (!read_image_container(&c))
        fail(c.error == -3 ? "%s is not an image container" : "%s is damaged", in_path);
    // The folder is created only once the container's header has been read, so a file that is no
    // container leaves no folder behind.
    if (!make_directories(dir))
        fail("cannot create folder %s", dir.c_str());
    int channels = container_plane_count(c.kind);
    for (int i = 0; i < c.image_count; i++) {
        const ImageEntry &e = c.entries[i];
        // A size of 0 means the dimensions were refused, and it is tested before anything is read
        // into the buffer.
        size_t bytes = image_plane_bytes(&e, channels);
        std::vector<uint8_t> planes(bytes);
        uint8_t palette[CONTAINER_PALETTE_BYTES];
        if (bytes == 0 || !read_container_image(&c, i, palette, planes.data(), bytes))
            fail("%s: image %d is damaged", in_path, i + 1);
        // Back from planes to interleaved pixels: RGB, RGBA, or the indices.
        static const int colour_order[] = {2, 1, 0}; // pixel channel c comes from this plane
        static const int dovf_order[] = {1, 2, 3, 0};
        static const int index_order[] = {0};
        const int *order = c.kind == CONTAINER_GUXF_COLOUR ? colour_order
                           : c.kind == CONTAINER_DOVF     ? dovf_order
                                                          : index_order;
        size_t plane = (size_t)e.width * e.height;
        std::vector<uint8_t> pixels(bytes);
        // The reverse of the loop in read_source_png. In a 4 by 2 DOVF image, the alpha of pixel 5
        // comes from planes[5] and lands in pixels[23].
        for (size_t p = 0; p < plane; p++)
            for (int ch = 0; ch < channels; ch++)
                pixels[p * channels + ch] = planes[order[ch] * plane + p];
        int type = c.kind == CONTAINER_GUXF_COLOUR ? PNG_COLOR_TYPE_RGB
                   : c.kind == CONTAINER_DOVF     ? PNG_COLOR_TYPE_RGB_ALPHA
                                                  : PNG_COLOR_TYPE_PALETTE;
        write_png(dir + "/" + std::to_string(i + 1) + ".png", (int)e.width, (int)e.height, type, pixels.data(),
                  channels, c.kind == CONTAINER_GUXF_INDEXED ? palette : nullptr);
        // The line holds what encode needs to place the image again: "1 64 32 10 -5 1" corresponds
        // to the argument 1.png@10,-5+key.
        printf("%d %u %u %d %d %u\n", i + 1, e.width, e.height, (int32_t)e.x, (int32_t)e.y, e.green_key);
    }
    close_image_container(&c);
}

int main(int argc, char **argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "encode") {
        EncodeMode mode = MODE_COLOUR;
        std::vector<char *> rest;
        // Options may stand anywhere among the arguments, and the last mode given wins. A --bits
        // with a value other than 8 or 24, or with none, ends up as an unknown option.
        for (int i = 2; i < argc; i++) {
            std::string a = argv[i];
            if (a == "--dovf")
                mode = MODE_DOVF;
            else if (a == "--bits" && i + 1 < argc && std::string(argv[i + 1]) == "8")
                mode = MODE_INDEXED, i++;
            else if (a == "--bits" && i + 1 < argc && std::string(argv[i + 1]) == "24")
                mode = MODE_COLOUR, i++;
            else if (a.rfind("--", 0) == 0)
                fail("unknown option %s", a.c_str());
            else
                rest.push_back(argv[i]);
        }
        // The first remaining argument is the output and at least one image must follow, so
        // encode_container gets a count of 1 or more.
        if (rest.size() < 2)
            fail("usage: gux encode [--bits 8 | --dovf] OUT FILE.png[@X,Y][+key]...");
        encode_container(rest[0], mode, (int)rest.size() - 1, rest.data() + 1);
    } else if (command == "decode" && argc == 4) {
        decode_container(argv[2], argv[3]);
    } else {
        fail("usage: gux encode [--bits 8 | --dovf] OUT FILE.png[@X,Y][+key]... | gux decode IN DIR");
    }
    return 0;
}
