// Fixtures of the archive and image tests.
#include "tests/support/archive_fixtures.h"

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdexcept>
#include <unistd.h>

// Builds the inputs of the archive and image tests and reads results back. Files are written into
// a test folder and packed by the arc tool; find_group_record then gives the offset at which
// patch_file or patch_u32 can alter the packed bytes. Pictures start as a computed pattern, go to
// disk through libpng, and from there into a container through the gux tool, while picture_planes
// gives the bytes to expect in it. Failing tools and files that cannot be opened for writing or
// patching throw, but read_test_png answers a missing file with an empty picture.
std::string pack_test_archive(const std::string &folder_name,
                              const std::vector<std::pair<std::string, std::string>> &files,
                              const std::string &archive_path)
{
    std::string dir = make_test_folder(folder_name);
    for (const auto &f : files)
        write_test_file(dir + "/" + f.first, f.second);
    // The default path lies beside the folder, not in it, so the archive is not among the files
    // being packed.
    std::string archive = archive_path.empty() ? dir + ".arc" : archive_path;
    std::string err;
    if (run_command({"arc", "pack", archive, dir}, nullptr, &err) != 0)
        throw std::runtime_error("arc pack failed: " + err);
    return archive;
}

// Walks the table at the start of the archive: a 32-bit little-endian count, then records of 12
// bytes, each beginning with its ext. The first match wins.
long find_group_record(const std::string &archive, const char *ext)
{
    std::string data = read_test_file(archive);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(data.data());
    uint32_t count = read_u32_le(p);
    for (uint32_t g = 0; g < count; g++) {
        // The 4 skips the count, so record 2 starts at 4 + 12 * 2 = 28.
        long offset = 4 + 12 * (long)g;
        // The string is read up to its zero byte and compared whole, so an ext that merely begins
        // with the wanted one does not match.
        if (std::string(data.c_str() + offset) == ext)
            return offset;
    }
    return -1;
}

void patch_file(const std::string &path, long offset, const std::string &bytes)
{
    // Mode "r+b" keeps the present contents and needs the file to exist; "wb" would empty it
    // before the patch.
    FILE *f = fopen(path.c_str(), "r+b");
    if (!f)
        throw std::runtime_error("cannot patch " + path);
    fseek(f, offset, SEEK_SET);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

void patch_u32(const std::string &path, long offset, uint32_t value)
{
    uint8_t b[4];
    write_u32_le(b, value);
    // The length is given because the value may hold zero bytes, at which a plain C string would
    // end. 1 becomes 01 00 00 00.
    patch_file(path, offset, std::string(reinterpret_cast<char *>(b), 4));
}

// Reads from the stream's present position and leaves it open for the caller. A read error ends
// the loop just as the end of the data does.
std::string read_stream(FILE *file)
{
    std::string data;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, n);
    return data;
}

TestPicture make_test_picture(int width, int height, int channels, int seed)
{
    TestPicture p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    p.pixels.resize((size_t)width * height * channels);
    // The sum is cut to its low 8 bits: x 10, y 10, channel 2, seed 1 gives 70 + 130 + 142 + 31 +
    // 0 = 373, stored as 117. The (x * y) % 5 term keeps rows from being mere shifted copies of
    // each other.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < channels; c++)
                p.pixels[((size_t)y * width + x) * channels + c] = (uint8_t)(x * 7 + y * 13 + c * 71 + seed * 31 + (x * y) % 5);
    return p;
}

void write_test_png(const std::string &path, const TestPicture &picture, int sixteen_bit)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    int type = picture.channels == 1 ? PNG_COLOR_TYPE_GRAY
               : picture.channels == 2 ? PNG_COLOR_TYPE_GRAY_ALPHA
               : picture.channels == 3 ? PNG_COLOR_TYPE_RGB
                                       : PNG_COLOR_TYPE_RGB_ALPHA;
    // A palette overrides the type taken from the channels. The pixels are then indices, one byte
    // each, so such a picture needs channels 1.
    if (!picture.palette.empty())
        type = PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, picture.width, picture.height, sixteen_bit ? 16 : 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Takes whole triples only: 7 palette bytes give two colours and the last byte is left out.
    for (size_t i = 0; i + 2 < picture.palette.size(); i += 3)
        colours.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), (int)colours.size());
    png_write_info(png, info);
    size_t row_bytes = (size_t)picture.width * picture.channels;
    std::vector<uint8_t> row(row_bytes * 2);
    for (int y = 0; y < picture.height; y++) {
        const uint8_t *src = picture.pixels.data() + (size_t)y * row_bytes;
        if (sixteen_bit) {
            // Doubling the byte scales 0..255 exactly onto 0..65535 (0x80 becomes 0x8080, 0xFF
            // becomes 0xFFFF). Both halves being equal, the byte order PNG asks for does not
            // matter.
            for (size_t i = 0; i < row_bytes; i++) {
                row[2 * i] = src[i];
                row[2 * i + 1] = src[i];
            }
            png_write_row(png, row.data());
        } else {
            png_write_row(png, const_cast<uint8_t *>(src));
        }
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(f);
}

TestPicture read_test_png(const std::string &path)
{
    TestPicture p;
    FILE *f = fopen(path.c_str(), "rb");
    // The caller sees a missing file as width and height 0 with no pixels.
    if (!f)
        return p;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    p.width = (int)png_get_image_width(png, info);
    p.height = (int)png_get_image_height(png, info);
    int type = png_get_color_type(png, info);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp colours;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        for (int i = 0; i < count; i++)
            p.palette.insert(p.palette.end(), {colours[i].red, colours[i].green, colours[i].blue});
        // Indices of 1, 2 or 4 bits are spread to one byte each, so pixels holds one index per
        // byte whatever the file's depth.
        png_set_packing(png);
    }
    // Must follow png_set_packing and come before the row size is asked for, since it brings the
    // info up to date with the unpacked layout.
    png_read_update_info(png, info);
    p.channels = png_get_channels(png, info);
    size_t row_bytes = png_get_rowbytes(png, info);
    p.pixels.resize(row_bytes * p.height);
    std::vector<png_bytep> rows(p.height);
    // libpng writes straight into pixels through these pointers, so the vector must have its full
    // size by now.
    for (int y = 0; y < p.height; y++)
        rows[y] = p.pixels.data() + y * row_bytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return p;
}

std::vector<uint8_t> picture_planes(const TestPicture &picture)
{
    static const int grey_order[] = {0};
    static const int rgb_order[] = {2, 1, 0};     // blue, green, red
    static const int rgba_order[] = {3, 0, 1, 2}; // alpha, red, green, blue
    const int *order = picture.channels == 1 ? grey_order : picture.channels == 3 ? rgb_order : rgba_order;
    size_t n = (size_t)picture.width * picture.height;
    std::vector<uint8_t> planes(n * picture.channels);
    // Turns interleaved pixels into one plane after another. Two RGB pixels 1 2 3, 4 5 6 become 3
    // 6, 2 5, 1 4: plane c starts at c * n and takes channel order[c].
    for (int c = 0; c < picture.channels; c++)
        for (size_t i = 0; i < n; i++)
            planes[c * n + i] = picture.pixels[i * picture.channels + order[c]];
    return planes;
}

void encode_test_container(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv = {"gux", "encode"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The first argument past the options is the container; each after it
    // a picture, the placement and key after its name.
    std::string output;
    std::vector<std::string> pictures;
    // Sorts the arguments to tell run_cached_tool which file is written and which are read; the
    // command itself gets them unchanged.
    for (size_t i = 0; i < arguments.size(); i++) {
        const std::string &a = arguments[i];
        // This option's value is the next argument, which would otherwise be taken for the
        // container's name.
        if (a == "--bits")
            i++;
        else if (a.rfind("--", 0) == 0)
            continue;
        else if (output.empty())
            output = a;
        else
            pictures.push_back(a.substr(0, a.rfind(".png") == std::string::npos ? a.size() : a.rfind(".png") + 4));
    }
    std::string err;
    if (run_cached_tool(argv, output, pictures, &err) != 0)
        throw std::runtime_error("gux encode failed: " + err);
}

std::string make_install_folder(const std::string &name)
{
    std::string dir = make_test_folder(name);
    // Changes the settings and the working directory of the whole process, and nothing here puts
    // them back. Relative paths used afterwards start from this folder.
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", dir.c_str());
    if (chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    return dir;
}
