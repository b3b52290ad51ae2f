// Image loading: colour planes with the filter table and PNG twins, masks with
// their darkening, ".fil" files, the plane loaders with diff images, and
// truncated or garbage inputs of every reader.
#include <gtest/gtest.h>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "archive/png_image.h"
#include "scene/weather.h"
#include "tests/support/archive_fixtures.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/test_support.h"

#include <cmath>
#include <cstring>
#include <random>

// A picture of one colour.
static TestPicture solid_picture(int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    // The generated pixels are overwritten below; the call serves to set the size and the three
    // channels.
    TestPicture p = make_test_picture(w, h, 3, 0);
    for (size_t i = 0; i < p.pixels.size(); i += 3) {
        p.pixels[i] = r;
        p.pixels[i + 1] = g;
        p.pixels[i + 2] = b;
    }
    return p;
}

// Writes pictures as PNGs into src and returns the path of name.png.
static std::string png_file(const std::string &src, const std::string &name, const TestPicture &p)
{
    // Returning the path lets a caller write the file and name it in one argument list, adding a
    // suffix such as "@1,2+key" where needed.
    std::string path = src + "/" + name + ".png";
    write_test_png(path, p);
    return path;
}

// Loads a 2 x 2 grey picture once per filter number and compares the first byte of each plane with
// the expected colour.
TEST(ColourFilters, GreyHundredThroughTheTable)
{
    make_install_folder("filters");
    std::string src = make_test_folder("filters-src");
    encode_test_container({src + "/grey.gux", png_file(src, "grey", solid_picture(2, 2, 100, 100, 100))});
    pack_test_archive("filters-arc", {{"grey.gux", read_test_file(src + "/grey.gux")}}, test_root() + "/filters/CHIP.ARC");
    // Filter 17 gives the same colours as 3, and 20 the same as 18. Numbers without a colour
    // effect, among them 9, 21 and -3, leave the grey alone instead of failing the load.
    struct { int filter; int red, green, blue; } cases[] = {
        {0, 100, 100, 100}, {1, 90, 90, 90}, {2, 109, 100, 100}, {3, 135, 110, 110}, {17, 135, 110, 110},
        {4, 90, 90, 96}, {5, 75, 75, 91}, {16, 110, 110, 122}, {9, 100, 100, 100}, {14, 0, 0, 0},
        {15, 255, 255, 255}, {18, 24, 119, 25}, {20, 24, 119, 25}, {21, 100, 100, 100}, {-3, 100, 100, 100},
    };
    for (auto &c : cases) {
        // Three planes of 2 x 2 bytes lie one after another, blue, green, red, so they start at
        // offsets 0, 4 and 8.
        uint8_t planes[12];
        ImageEntry e;
        ASSERT_TRUE(load_image_planes(&e, "grey.gux", "CHIP.ARC", planes, sizeof planes, 1, c.filter));
        EXPECT_EQ(planes[0], c.blue) << c.filter;
        EXPECT_EQ(planes[4], c.green) << c.filter;
        EXPECT_EQ(planes[8], c.red) << c.filter;
    }
    // A black picture stays black under the negative offset of filter 1.
    uint8_t black[3] = {0, 0, 0};
    apply_colour_filter(1, 1, 1, black);
    // The OR is zero only if each of the three bytes is; a value that wrapped below zero instead
    // of being clamped would show up here.
    EXPECT_EQ(black[0] | black[1] | black[2], 0);
}

// Recomputes the gamma curve in floating point and requires apply_channel_gamma to agree for each
// byte value, so a change to its tables cannot shift a colour by even one step unnoticed.
TEST(ColourFilters, GammaTablesEqualTheFormula)
{
    std::vector<uint8_t> planes(3 * 256);
    for (int k : {-100, -55, -53, -1, 1, 10, 15, 25, 40, 100, 250}) {
        for (int offset : {0, -40, 10}) {
            // The filter works in place, so the planes are refilled with 0..255 before each
            // combination. At 16 x 16 a plane holds each byte value once.
            for (int c = 0; c < 3; c++)
                for (int v = 0; v < 256; v++)
                    planes[c * 256 + v] = (uint8_t)v;
            // The strengths are passed as red, green, blue while the planes lie blue, green, red:
            // k is checked in plane 2 and -k in plane 0. Green gets strength 0, so that plane
            // shows the offset by itself.
            apply_channel_gamma(16, 16, k, 0, -k, offset, planes.data());
            for (int v = 0; v < 256; v++) {
                // The exponent is 0.5 to the power k / 100, so a positive k brightens. For v = 64,
                // k = 100 gives the exponent 0.5 and trunc(127.7) = 127, while k = -100 gives the
                // exponent 2 and trunc(16.06) = 16. The offset is added after truncation and the
                // sum clamped to 0..255.
                auto formula = [&](int kk) {
                    int t = kk ? (int)std::trunc(255.0 * std::pow(v / 255.0, std::pow(0.5, kk / 100.0))) : v;
                    return offset ? std::clamp(t + offset, 0, 255) : t;
                };
                // ASSERT rather than EXPECT: one wrong curve would otherwise print hundreds of
                // failures.
                ASSERT_EQ(planes[2 * 256 + v], formula(k)) << k << " " << offset << " " << v;
                ASSERT_EQ(planes[256 + v], formula(0)) << k << " " << offset << " " << v;
                ASSERT_EQ(planes[v], formula(-k)) << k << " " << offset << " " << v;
            }
        }
    }
}

// Follows load_image_planes through its sources, the container's own image or the PNG beside it in
// the archive, and checks that the capacity is measured against whichever one is used.
TEST(ColourPlanes, PalettesPngTwinsAndCapacity)
{
    std::string dir = make_install_folder("planes");
    std::string src = make_test_folder("planes-src");
    TestPicture indexed = make_test_picture(3, 2, 1, 0);
    // The rows are 0 1 2 and 2 1 0, so they differ and a picture stored upside down would not
    // pass.
    indexed.pixels = {0, 1, 2, 2, 1, 0};
    indexed.palette = {255, 0, 0, 0, 128, 0, 1, 2, 3};
    write_test_png(src + "/idx.png", indexed);
    encode_test_container({"--bits", "8", src + "/idx.gux", src + "/idx.png"});
    TestPicture base = make_test_picture(4, 4, 3, 1), twin = make_test_picture(3, 2, 3, 5);
    encode_test_container({src + "/pic.gux", png_file(src, "base", base)});
    std::string twin_png = read_test_file(png_file(src, "twin", twin));
    // A twin whose header is fine but whose data is not: the load fails.
    std::string cut_png = twin_png.substr(0, twin_png.size() - 20);
    std::string bad_png = twin_png;
    // The XOR is certain to change the byte, and 20 from the end it lies in front of the IEND
    // chunk.
    bad_png[bad_png.size() - 20] ^= 0x55;
    // cut.gux, bad.gux and grey.gux hold the same good container as pic.gux, so any difference in
    // how they load comes from the PNG with the same stem.
    pack_test_archive("planes-arc", {
        {"idx.gux", read_test_file(src + "/idx.gux")},
        {"pic.gux", read_test_file(src + "/pic.gux")}, {"pic.png", twin_png},
        {"cut.gux", read_test_file(src + "/pic.gux")}, {"cut.png", cut_png},
        {"bad.gux", read_test_file(src + "/pic.gux")}, {"bad.png", bad_png},
        {"grey.gux", read_test_file(src + "/pic.gux")}, {"grey.png", read_test_file(src + "/idx.png")},
    }, dir + "/CHIP.ARC");
    write_test_file(dir + "/pic.gux", read_test_file(src + "/pic.gux"));

    // An 8-bit image comes out in its palette's colours.
    std::vector<uint8_t> planes(3 * 16);
    ImageEntry e;
    ASSERT_TRUE(load_image_planes(&e, "idx.gux", "CHIP.ARC", planes.data(), planes.size(), 1, 0));
    EXPECT_EQ(e.width, 3u);
    // Six blue bytes, then six green, then six red, top row first. Index 2 is the colour (1, 2,
    // 3), so the third pixel reads 3 in blue, 2 in green and 1 in red.
    const uint8_t want[18] = {0, 0, 3, 3, 0, 0, 0, 128, 2, 2, 128, 0, 255, 0, 1, 1, 0, 255};
    // The buffer has room for a 4 x 4 picture; this one fills 3 x 2 x 3 = 18 bytes of it.
    EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + 18), std::vector<uint8_t>(want, want + 18));

    // Image 1 with a PNG twin takes the PNG's pixels, filtered like the container's would be.
    ASSERT_TRUE(load_image_planes(&e, "pic.gux", "CHIP.ARC", planes.data(), planes.size(), 1, 4));
    EXPECT_EQ(e.width, 3u);
    EXPECT_EQ(e.height, 2u);
    EXPECT_EQ(e.packed_size, 0u);
    // The expected planes go through the same filter function at the twin's size, so this checks
    // that the filter is applied to PNG pixels, not what the filter computes.
    std::vector<uint8_t> expected = picture_planes(twin);
    apply_colour_filter(4, 3, 2, expected.data());
    EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + 18), expected);
    // From a loose file no twin is looked for.
    ASSERT_TRUE(load_image_planes(&e, "pic.gux", "", planes.data(), planes.size(), 1, 0));
    EXPECT_EQ(std::vector<uint8_t>(planes.begin(), planes.begin() + 48), picture_planes(base));
    // A twin that is not RGB is ignored; one that fails after its header fails the load.
    ASSERT_TRUE(load_image_planes(&e, "grey.gux", "CHIP.ARC", planes.data(), planes.size(), 1, 0));
    // The container's picture is 4 wide and the grey PNG 3, so the width tells which of the two
    // was used.
    EXPECT_EQ(e.width, 4u);
    for (const char *name : {"cut.gux", "bad.gux"}) {
        int bits;
        // read_image_info looks no further than the twin's header, so it can succeed for an image
        // whose load then fails. A caller must still check the load itself.
        ASSERT_TRUE(read_image_info(name, "CHIP.ARC", &e, &bits, 1, 0)) << name;
        EXPECT_EQ(e.width, 3u) << name;
        EXPECT_FALSE(load_image_planes(&e, name, "CHIP.ARC", planes.data(), planes.size(), 1, 0)) << name;
    }
    // The caller's capacity bounds every decode.
    EXPECT_FALSE(load_image_planes(&e, "pic.gux", "", planes.data(), 47, 1, 0));
    EXPECT_FALSE(load_image_planes(&e, "pic.gux", "CHIP.ARC", planes.data(), 17, 1, 0));
    // Numbers count from 1 and this container has one image, so both 0 and 2 are refused.
    EXPECT_FALSE(load_image_planes(&e, "pic.gux", "CHIP.ARC", planes.data(), planes.size(), 0, 0));
    EXPECT_FALSE(load_image_planes(&e, "pic.gux", "CHIP.ARC", planes.data(), planes.size(), 2, 0));
    EXPECT_FALSE(load_image_planes(&e, "none.gux", "CHIP.ARC", planes.data(), planes.size(), 1, 0));
}

// Pins down the memory layout of a decoded PNG, the cheaper header-only mode and the error codes,
// and checks that the entry's file is closed again on both success and failure.
TEST(PngEntries, StrideOrderAndRefusals)
{
    std::string dir = make_install_folder("png");
    std::string src = make_test_folder("png-src");
    TestPicture one = solid_picture(1, 1, 10, 20, 30), three = make_test_picture(3, 2, 3, 7);
    pack_test_archive("png-arc", {
        {"one.png", read_test_file(png_file(src, "one", one))},
        {"three.png", read_test_file(png_file(src, "three", three))},
        {"alpha.png", read_test_file(png_file(src, "alpha", make_test_picture(2, 2, 4, 0)))},
        {"grey.png", read_test_file(png_file(src, "grey", make_test_picture(2, 2, 1, 0)))},
        {"junk.png", "junk"},
    }, dir + "/CHIP.ARC");
    // The extra argument writes a deeper PNG. It has three channels like the accepted ones, so the
    // depth is what gets it refused.
    write_test_png(src + "/deep.png", make_test_picture(2, 2, 3, 0), 1);
    write_test_file(dir + "/deep.png", read_test_file(src + "/deep.png"));

    PngImage png;
    load_png_entry("CHIP.ARC", &png, "one.png", 0);
    ASSERT_EQ(png.error, PNG_OK);
    // A row is padded to a multiple of four bytes: one pixel takes 3 bytes, rounded up to 4.
    EXPECT_EQ(png.stride, 4u);
    EXPECT_EQ(png.bits, 24);
    EXPECT_EQ(png.entry.file, nullptr);
    EXPECT_EQ(png.pixels[0], 30); // blue first
    EXPECT_EQ(png.pixels[2], 10);
    release_png_image(&png);
    EXPECT_EQ(png.pixels, nullptr);

    // 3 pixels wide: 9 bytes of pixels and 3 of padding a row; PNG row 0 is the block's last row.
    load_png_entry("CHIP.ARC", &png, "three.png", 0);
    ASSERT_EQ(png.error, PNG_OK);
    EXPECT_EQ(png.stride, 12u);
    // Offset 12 is the second, and last, row of the block. Its first byte is the blue of the PNG's
    // top left pixel, which the source picture keeps at index 2.
    EXPECT_EQ(png.pixels[12 + 0], three.pixels[2]);
    EXPECT_EQ(png.pixels[12 + 2], three.pixels[0]);
    std::vector<uint8_t> planes(18);
    // Splitting undoes both the flipped row order and the padding, so the planes come out tight
    // and top row first.
    split_png_planes(&png, planes.data());
    EXPECT_EQ(planes, picture_planes(three));
    release_png_image(&png);

    // With header_only set the size and stride are filled in just as in a full load, but no pixel
    // block is allocated.
    load_png_entry("CHIP.ARC", &png, "three.png", 1);
    EXPECT_EQ(png.error, PNG_OK);
    EXPECT_EQ(png.width, 3u);
    EXPECT_EQ(png.stride, 12u);
    EXPECT_EQ(png.pixels, nullptr);
    EXPECT_EQ(png.entry.file, nullptr);

    struct { const char *archive; const char *name; int error; } refusals[] = {
        {"CHIP.ARC", "alpha.png", PNG_NOT_RGB8}, {"CHIP.ARC", "grey.png", PNG_NOT_RGB8},
        {nullptr, "deep.png", PNG_NOT_RGB8}, {"CHIP.ARC", "none.png", PNG_NOT_FOUND},
        {"CHIP.ARC", "junk.png", PNG_BAD_HEADER},
    };
    // Both modes have to report the same error, and a refused PNG leaves neither pixels nor an
    // open file behind.
    for (auto &r : refusals)
        for (int header_only : {0, 1}) {
            load_png_entry(r.archive, &png, r.name, header_only);
            EXPECT_EQ(png.error, r.error) << r.name << " " << header_only;
            EXPECT_EQ(png.pixels, nullptr);
            EXPECT_EQ(png.entry.file, nullptr);
        }
    // delete_png_image frees the structure as well as its pixels, so the structure has to come
    // from malloc and is not touched afterwards.
    PngImage *owned = static_cast<PngImage *>(malloc(sizeof(PngImage)));
    load_png_entry("CHIP.ARC", owned, "one.png", 0);
    delete_png_image(owned);
}

// Loads an 8-bit mask with the darkening filters, then tries the refusals, then goes through the
// loader that allocates its own buffer.
TEST(MaskImages, DarkeningAndBuffers)
{
    std::string dir = make_install_folder("masks");
    std::string src = make_test_folder("masks-src");
    TestPicture grey = make_test_picture(4, 1, 1, 0);
    // The values are picked for rounding: 170 x 0.7 falls just below 119 and gives 118, 255 x 0.3
    // = 76.5 gives 76, and 1 drops to 0 under any of the factors.
    grey.pixels = {90, 170, 255, 1};
    write_test_png(src + "/m.png", grey);
    encode_test_container({"--bits", "8", src + "/m.msk", src + "/m.png", src + "/m.png"});
    encode_test_container({src + "/c.gux", png_file(src, "c", solid_picture(4, 1, 1, 2, 3))});
    // m.png is a valid RGB twin of m.msk with quite different values, so a loader that wrongly
    // preferred it would be noticed.
    pack_test_archive("masks-arc", {
        {"m.msk", read_test_file(src + "/m.msk")}, {"m.png", read_test_file(src + "/c.png")},
        {"c.gux", read_test_file(src + "/c.gux")},
    }, dir + "/CHIP.ARC");

    // Each byte v becomes trunc(v x factor) in double precision (90 x 0.7 is 62.99...).
    struct { int filter; uint8_t out[4]; } cases[] = {
        {0, {90, 170, 255, 1}}, {9, {72, 136, 204, 0}}, {10, {62, 118, 178, 0}}, {11, {54, 102, 153, 0}},
        {12, {36, 68, 102, 0}}, {13, {27, 51, 76, 0}}, {17, {27, 51, 76, 0}}, {14, {90, 170, 255, 1}},
    };
    // The factors are 0.8, 0.7, 0.6, 0.4 and 0.3 for filters 9 to 13, and 17 acts like 13. Filter
    // 14, which turns colours black, leaves a mask as it is.
    for (auto &c : cases) {
        uint8_t mask[4];
        ImageEntry e;
        ASSERT_TRUE(load_mask_image("m.msk", "CHIP.ARC", &e, mask, sizeof mask, 2, c.filter));
        EXPECT_EQ(std::vector<uint8_t>(mask, mask + 4), std::vector<uint8_t>(c.out, c.out + 4)) << c.filter;
    }
    uint8_t mask[4];
    ImageEntry e;
    // Refused in turn: a 24-bit container, a buffer one byte short of the four needed, and image
    // numbers past the end and below 1.
    EXPECT_FALSE(load_mask_image("c.gux", "CHIP.ARC", &e, mask, sizeof mask, 1, 0));
    EXPECT_FALSE(load_mask_image("m.msk", "CHIP.ARC", &e, mask, 3, 1, 0));
    EXPECT_FALSE(load_mask_image("m.msk", "CHIP.ARC", &e, mask, 4, 3, 0));
    EXPECT_FALSE(load_mask_image("m.msk", "CHIP.ARC", &e, mask, 4, 0, 0));

    // A mask buffer: the PNG twin never stands for a mask.
    MaskBuffer buffer;
    ASSERT_TRUE(load_mask_buffer("CHIP.ARC", "m.msk", 1, &buffer));
    EXPECT_EQ(buffer.width, 4);
    EXPECT_EQ(buffer.height, 1);
    // The bytes start at a multiple of 8, a promise that code reading the mask in larger units can
    // build on.
    EXPECT_EQ((uintptr_t)buffer.bytes % 8, 0u);
    EXPECT_EQ(buffer.bytes[0], 90);
    free_mask_buffer(&buffer);
    EXPECT_FALSE(load_mask_buffer("CHIP.ARC", "c.gux", 1, &buffer));
    // A failed load leaves raw null, so there is nothing to free afterwards.
    EXPECT_EQ(buffer.raw, nullptr);
    EXPECT_FALSE(load_mask_buffer("CHIP.ARC", "none.msk", 1, &buffer));
}

// Gives each test its own device with 32-bit planes and closes it again, so no plane or source
// record carries over. The pixel helpers below compare 24-bit values and rely on this format.
class PlaneLoading : public testing::Test {
protected:
    void SetUp() override { open_test_device(&FORMAT_XRGB8888); }
    void TearDown() override { close_test_device(); }
};

// The plane's pixel at (x, y) as blue, green, red.
static uint32_t plane_pixel(int plane, int x, int y)
{
    // The top byte of an XRGB8888 pixel carries no colour, so it is masked off before comparing.
    return read_surface_pixel(plane_surface(plane), x, y) & 0xFFFFFF;
}

// Packs a picture's pixel the way plane_pixel returns it: red 200, green 10, blue 20 become
// 0xC80A14.
static uint32_t picture_pixel(const TestPicture &p, int x, int y)
{
    const uint8_t *px = &p.pixels[((size_t)y * p.width + x) * 3];
    return (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2];
}

// Loads images into planes by each of the loaders, checks what is recorded about their source, and
// then relies on those records when the device is rebuilt and when a single plane is lost.
TEST_F(PlaneLoading, ImagesDiffsAndReloads)
{
    std::string dir = make_install_folder("plane-load");
    std::string src = make_test_folder("plane-load-src");
    TestPicture base = make_test_picture(6, 4, 3, 1), odd = make_test_picture(5, 2, 3, 2);
    TestPicture diff = solid_picture(2, 2, 200, 10, 20);
    // This is the top left pixel of the diff. With the key on it must not be drawn, so the base
    // picture shows through there.
    diff.pixels[0] = 0, diff.pixels[1] = 255, diff.pixels[2] = 0; // pure green, keyed out
    std::vector<std::string> args = {src + "/d.gux", png_file(src, "base", base), png_file(src, "diff", diff) + "@1,2+key"};
    // Images 3 to 32 are 1 x 1 black; image 33 a white pixel at (5, 0).
    std::string dot = png_file(src, "dot", solid_picture(1, 1, 0, 0, 0));
    // Bit n of a diff mask selects image n + 2, so reaching bit 31 takes a container with 33
    // images.
    for (int n = 3; n <= 32; n++)
        args.push_back(dot);
    args.push_back(png_file(src, "white", solid_picture(1, 1, 255, 255, 255)) + "@5,0");
    encode_test_container(args);
    encode_test_container({src + "/odd.gux", png_file(src, "odd", odd)});
    // base.png is already on disk: png_file wrote it while the argument list above was built.
    encode_test_container({src + "/single.gux", src + "/base.png"});
    pack_test_archive("plane-load-arc", {
        {"d.gux", read_test_file(src + "/d.gux")}, {"odd.gux", read_test_file(src + "/odd.gux")},
        {"single.gux", read_test_file(src + "/single.gux")},
    }, dir + "/CHIP.ARC");

    ASSERT_TRUE(load_image_to_plane("d.gux", 20, 1, "CHIP.ARC", 0));
    int w, h;
    ASSERT_TRUE(get_plane_size(20, &w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 6; x++)
            ASSERT_EQ(plane_pixel(20, x, y), picture_pixel(base, x, y));
    // The record keeps name, archive, filter and kind, 0 for a single image and 1 for one with
    // diffs. It is what a later reload works from.
    EXPECT_EQ(plane_source_table[20].kind, 0);
    EXPECT_STREQ(plane_source_table[20].name, "d.gux");
    EXPECT_STREQ(plane_source_table[20].archive, "CHIP.ARC");

    // An odd width fails after the plane was created; with its info it loads.
    EXPECT_FALSE(load_image_to_plane("odd.gux", 21, 1, "CHIP.ARC", 0));
    // The plane exists although the load returned false, so a caller cannot take an existing plane
    // as a sign of success.
    EXPECT_TRUE(get_plane_size(21, &w, &h));
    ImageEntry e;
    int bits;
    ASSERT_TRUE(load_image_to_plane_with_info("odd.gux", 22, 1, &e, &bits, "CHIP.ARC"));
    EXPECT_EQ(e.width, 5u);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(plane_pixel(22, 4, 1), picture_pixel(odd, 4, 1));

    // Filter 15 makes it white, and the plane remembers the filter.
    ASSERT_TRUE(load_image_to_plane("single.gux", 23, 1, "CHIP.ARC", 15));
    EXPECT_EQ(plane_pixel(23, 3, 3), 0xFFFFFFu);
    EXPECT_EQ(plane_source_table[23].filter, 15);

    // Bit 0: image 2 at (1, 2), its green pixel left out.
    ASSERT_TRUE(load_image_with_diffs(24, 1, "CHIP.ARC", "d.gux", 0));
    EXPECT_EQ(plane_pixel(24, 1, 2), picture_pixel(base, 1, 2));
    // The diff sits at (1, 2), so plane pixel (2, 2) is its pixel (1, 0), the plain colour 200,
    // 10, 20 = 0xC80A14.
    EXPECT_EQ(plane_pixel(24, 2, 2), 0xC80A14u);
    EXPECT_EQ(plane_pixel(24, 2, 3), 0xC80A14u);
    EXPECT_EQ(plane_source_table[24].kind, 1);
    EXPECT_EQ(plane_source_table[24].diff_mask, 1);
    // Only bit 31: image 33 alone.
    ASSERT_TRUE(load_image_with_diffs(25, 0x80000000u, "CHIP.ARC", "d.gux", 0));
    EXPECT_EQ(plane_pixel(25, 5, 0), 0xFFFFFFu);
    // The same spot shows the base picture this time, which proves that image 2 was not drawn when
    // its bit was clear.
    EXPECT_EQ(plane_pixel(25, 2, 2), picture_pixel(base, 2, 2));
    EXPECT_EQ(plane_pixel(25, 0, 0), picture_pixel(base, 0, 0));
    // A missing image 2 fails with image 1 already in the plane.
    EXPECT_FALSE(load_image_with_diffs(26, 1, "CHIP.ARC", "single.gux", 0));
    EXPECT_EQ(plane_pixel(26, 3, 1), picture_pixel(base, 3, 1));
    EXPECT_FALSE(load_image_with_diffs(27, 0, "CHIP.ARC", "none.gux", 0));

    // A rebuilt device loads every recorded image again, filters and diffs included.
    release_device();
    ASSERT_EQ(create_windowed_device(nullptr, 1), 1);
    EXPECT_EQ(plane_pixel(20, 2, 1), picture_pixel(base, 2, 1));
    EXPECT_EQ(plane_pixel(22, 4, 1), picture_pixel(odd, 4, 1)); // no width rule for what loaded once
    EXPECT_EQ(plane_pixel(23, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(plane_pixel(24, 2, 2), 0xC80A14u);
    EXPECT_EQ(plane_pixel(25, 5, 0), 0xFFFFFFu);
    // A lost plane is restored with its image; the others keep what they hold.
    fill_plane(20, 0x123456);
    // The flag is set by hand to imitate a lost surface. Plane 20 was painted over just before, so
    // a restore that reloaded too much would bring its picture back.
    plane_surface(24)->lost = 1;
    ASSERT_EQ(restore_surfaces(), 1);
    EXPECT_EQ(plane_pixel(24, 2, 2), 0xC80A14u);
    EXPECT_EQ(plane_pixel(24, 0, 0), picture_pixel(base, 0, 0));
    // fill_plane takes its colour with red in the lowest byte: 0x123456 is red 0x56, green 0x34,
    // blue 0x12 and reads back as 0x563412.
    EXPECT_EQ(plane_pixel(20, 0, 0), 0x563412u);
}

// Every reader over every cut of a valid file and over garbage: each fails or
// succeeds cleanly (the sanitizers watch for the rest).
TEST(DamagedImages, TruncatedAndGarbageInputsOfEveryReader)
{
    std::string dir = make_install_folder("damaged-images");
    std::string src = make_test_folder("damaged-images-src");
    TestPicture rgb = make_test_picture(7, 5, 3, 3), rgba = make_test_picture(7, 5, 4, 3);
    TestPicture grey = make_test_picture(7, 5, 1, 3);
    encode_test_container({src + "/c.gux", png_file(src, "c", rgb), src + "/c.png@1,1"});
    write_test_png(src + "/g.png", grey);
    encode_test_container({"--bits", "8", src + "/m.msk", src + "/g.png", src + "/g.png"});
    write_test_png(src + "/s.png", rgba);
    encode_test_container({"--dovf", src + "/s.dov", src + "/s.png"});
    std::vector<std::string> files = {read_test_file(src + "/c.gux"), read_test_file(src + "/m.msk"),
                                      read_test_file(src + "/s.dov"), read_test_file(src + "/c.png")};
    // The fixed seed makes the same damaged inputs on each run, so a failure can be repeated.
    std::mt19937 random(5);
    std::vector<std::string> inputs;
    for (const std::string &file : files) {
        // Below 16 bytes each length is tried, where the headers are; after that the step grows
        // with the length, for example 11 bytes at 160. The full length is left out, as the whole
        // files are tested at the end.
        for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 16)
            inputs.push_back(file.substr(0, cut));
        // Twenty copies of each file get up to four random bytes, which leaves the length right
        // and the content wrong.
        for (int round = 0; round < 20; round++) {
            std::string changed = file;
            for (int i = 0; i < 4; i++)
                changed[random() % changed.size()] = (char)random();
            inputs.push_back(changed);
        }
    }
    // Crafted headers: huge sizes and packed sizes.
    std::string huge = files[0];
    // Offset 8 is the first field of the first entry, the width. Multiplied without care, such a
    // size wraps around in 32 bits.
    write_u32_le((uint8_t *)&huge[8], 0xFFFFFFFF);
    inputs.push_back(huge);
    huge = files[0];
    // The packed size follows five 4-byte fields, so it lies 20 bytes into the entry. The value is
    // close enough to the 32-bit limit that adding a small offset to it can overflow.
    write_u32_le((uint8_t *)&huge[8 + 20], 0xFFFFFFF0);
    inputs.push_back(huge);

    std::vector<uint8_t> buffer(4 * 7 * 5);
    std::vector<uint32_t> texture(256 * 256);
    const uint32_t masks[4] = {0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu};
    for (size_t i = 0; i < inputs.size(); i++) {
        // The same bytes go out under three names, so each reader also meets data of a format it
        // does not handle.
        for (const char *name : {"x.gux", "x.png", "x.fil"})
            write_test_file(dir + "/" + name, inputs[i]);
        ImageEntry e;
        int bits;
        count_container_images("", "x.gux");
        if (read_image_info("x.gux", "", &e, &bits, 1, 0)) {
            // A size that is accepted has to stay within the limit callers allocate by. The
            // product is computed in size_t so that the check itself cannot wrap.
            EXPECT_LE((size_t)e.width * e.height * 3, (size_t)IMAGE_MAX_BYTES);
        }
        // The results are ignored here and in the next two calls, since either outcome is allowed.
        // What matters is that no reader writes past the stated capacity, three planes of 7 x 5 or
        // a single one.
        load_image_planes(&e, "x.gux", "", buffer.data(), 3 * 7 * 5, 1, 3);
        load_image_planes(&e, "x.gux", "", buffer.data(), 3 * 7 * 5, 2, 0);
        load_mask_image("x.gux", "", &e, buffer.data(), 7 * 5, 2, 9);
        // The weather reads ".fil" files (a loose file here).
        load_weather_mask("x", "");
        // Runs whether or not the mask was loaded, so no mask is carried from one input to the
        // next.
        free_weather_mask();
        ImageContainer c = open_image_container(nullptr, "x.gux");
        // One 256 x 256 tile, as the texture sprites decode.
        Rect clip = {0, 0, 256, 256};
        // The container's error is deliberately not looked at first: decoding from one that failed
        // to open has to return false by itself. The clip is made anew for each input because
        // decoding may shrink it.
        decode_container_image(&c, 0, masks, texture.data(), 256 * 4, &clip, 32);
        close_image_container(&c);
        PngImage png;
        for (int header_only : {0, 1}) {
            load_png_entry(nullptr, &png, "x.png", header_only);
            // A header-only load reports PNG_OK without pixels, so splitting is limited to full
            // loads. The planes are sized from the decoded picture because a changed file may have
            // other dimensions.
            if (png.error == PNG_OK && !header_only) {
                std::vector<uint8_t> planes((size_t)png.width * png.height * 3);
                split_png_planes(&png, planes.data());
            }
            // Releasing has to work after a refused or header-only load too, when there are no
            // pixels.
            release_png_image(&png);
        }
    }
    // The whole files still load, so the cuts above tested real readers.
    ImageEntry e;
    write_test_file(dir + "/x.gux", files[0]);
    EXPECT_TRUE(load_image_planes(&e, "x.gux", "", buffer.data(), 3 * 7 * 5, 2, 0));
    write_test_file(dir + "/x.gux", files[1]);
    EXPECT_TRUE(load_mask_image("x.gux", "", &e, buffer.data(), 7 * 5, 2, 0));
}
