// Plane table, pixel formats, uploads, diffs and the blit lists.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "tests/graphics/graphics_fixture.h"

// Drives the plane table with small images whose resulting pixels can be worked out by hand. Most
// tests open a device in a chosen screen format, create numbered planes, fill them by upload, diff
// or direct pixel writes, and read single pixels back. The planes, their source records and the
// device are global, so a test opens its device before touching a plane and closes it at the end.
// Blit lists are arrays of entries ended by PLANE_LIST_END.
TEST(PixelFormat, ReadsChannelLayouts)
{
    struct Case {
        const SurfaceFormat *format;
        // In the 16-bit formats the expected mask repeats the channel in both halves of the word,
        // so 0xF800 becomes 0xF800F800 and covers two neighbouring pixels. The 32-bit format has
        // one pixel to a word and its masks stand as they are.
        uint32_t masks[3];
        // For the 16-bit formats these follow from the mask. Green in 565 is six bits starting at
        // bit 5, so its maximum is 63, its loss from eight bits is 2 and its shift is 5.
        uint8_t max[3], loss[3], shift[3];  // red, green, blue
    } cases[] = {
        {&FORMAT_RGB565, {0xF800F800u, 0x07E007E0u, 0x001F001Fu}, {31, 63, 31}, {3, 2, 3}, {11, 5, 0}},
        {&FORMAT_RGB555, {0x7C007C00u, 0x03E003E0u, 0x001F001Fu}, {31, 31, 31}, {3, 3, 3}, {10, 5, 0}},
        {&FORMAT_XRGB8888, {0x00FF0000u, 0x0000FF00u, 0x000000FFu}, {8, 8, 8}, {0, 0, 0}, {16, 8, 0}},
    };
    for (const Case &c : cases) {
        Surface *s = create_surface(4, 4, c.format);
        PixelFormat f;
        ASSERT_EQ(read_pixel_format(s, &f), 1);
        EXPECT_EQ(f.red_mask, c.masks[0]);
        EXPECT_EQ(f.green_mask, c.masks[1]);
        EXPECT_EQ(f.blue_mask, c.masks[2]);
        EXPECT_EQ(f.red_max, c.max[0]);
        EXPECT_EQ(f.green_max, c.max[1]);
        EXPECT_EQ(f.blue_max, c.max[2]);
        EXPECT_EQ(f.red_loss, c.loss[0]);
        EXPECT_EQ(f.green_loss, c.loss[1]);
        EXPECT_EQ(f.blue_loss, c.loss[2]);
        EXPECT_EQ(f.red_shift, c.shift[0]);
        EXPECT_EQ(f.green_shift, c.shift[1]);
        EXPECT_EQ(f.blue_shift, c.shift[2]);
        destroy_surface(s);
    }
    // A layout without a channel (a palette screen) is refused, not scanned.
    SurfaceFormat none = {16, 0, 0x07E0, 0x001F};
    Surface *s = create_surface(4, 4, &FORMAT_RGB565);
    // The surface is created with a valid format and changed afterwards, so the refusal comes from
    // read_pixel_format itself. The zero red mask has no lowest set bit for a scan to stop at.
    s->format = none;
    PixelFormat f;
    EXPECT_EQ(read_pixel_format(s, &f), 0);
    destroy_surface(s);
}

TEST(UploadPlaneImage, ConvertsOneColourInEveryFormat)
{
    struct Case {
        const SurfaceFormat *format;
        // The colour red 255, green 128, blue 64 as a pixel. In 565 that is 31 << 11, 32 << 5 and
        // 8, together 0xFC08; in 555 green keeps five bits, so 31 << 10, 16 << 5 and 8 give
        // 0x7E08.
        uint32_t pixel;
    } cases[] = {
        {&FORMAT_XRGB8888, 0x00FF8040u},
        {&FORMAT_RGB888, 0x00FF8040u},
        {&FORMAT_RGB565, 0xFC08u},
        {&FORMAT_RGB555, 0x7E08u},
    };
    for (const Case &c : cases) {
        // create_plane takes no format, so the device is opened anew for each one and its planes
        // follow the screen.
        open_test_device(c.format);
        ASSERT_EQ(create_plane(20, 6, 2), 1);
        auto image = solid_colour_planes(6, 2, 64, 128, 255);
        ASSERT_EQ(upload_plane_image(image.data(), 20, 6, 2, 3, "CHIP.ARC", "bg01", 7), 1);
        Surface *s = plane_surface(20);
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 6; x++)
                EXPECT_EQ(read_surface_pixel(s, x, y), c.pixel) << c.format->bits_per_pixel;
        // A 24-bit pixel read as a number hides its byte order, so the memory is checked too: blue
        // comes first, then green, then red.
        if (c.format->bits_per_pixel == 24) {
            const uint8_t bytes[3] = {0x40, 0x80, 0xFF};
            EXPECT_EQ(memcmp(s->pixels, bytes, 3), 0);
        }
        // An upload also sets the plane's colour key, from the image's top-left pixel and in the
        // screen's own format. Keyed blits compare against this value.
        EXPECT_EQ(s->colour_key, c.pixel);
        const PlaneSource &src = plane_source_table[20];
        EXPECT_EQ(src.kind, 0);
        EXPECT_EQ(src.image_number, 3);
        EXPECT_EQ(src.filter, 7);
        EXPECT_STREQ(src.archive, "CHIP.ARC");
        EXPECT_STREQ(src.name, "bg01");
        close_test_device();
    }
}

TEST(UploadPlaneImage, VectorPathGivesThePlainPixelsOnEveryWidth)
{
    for (const ScreenFormatCase &fc : SCREEN_FORMATS) {
        open_test_device(fc.format);
        // Widths 1 to 33 give rows shorter than a vector block, exact multiples of 8, 16 and 32
        // pixels, and one pixel over each, so the leftover pixels at a row's end are covered as
        // well as the blocks.
        for (int w = 1; w <= 33; w++) {
            auto image = random_colour_planes(w, 3, (uint32_t)w * 77u);
            ASSERT_EQ(create_plane(30, w, 3), 1);
            ASSERT_EQ(create_plane(31, w, 3), 1);
            // The flag is switched between two uploads of the same image, so a difference between
            // planes 30 and 31 can only come from the conversion path.
            graphics_device.mmx_usable = 0;
            ASSERT_EQ(upload_plane_image(image.data(), 30, w, 3, 1, "", "a", 0), 1);
            graphics_device.mmx_usable = 1;
            ASSERT_EQ(upload_plane_image(image.data(), 31, w, 3, 1, "", "a", 0), 1);
            Surface *a = plane_surface(30), *b = plane_surface(31);
            // Rows are compared one at a time and only over their pixels, because bytes between
            // the end of a row and the pitch are not part of the image.
            for (int y = 0; y < 3; y++)
                ASSERT_EQ(memcmp(a->pixels + y * a->pitch, b->pixels + y * b->pitch,
                                 (size_t)w * format_bytes_per_pixel(fc.format)),
                          0)
                    << fc.name << " width " << w;
            release_plane(30);
            release_plane(31);
        }
        close_test_device();
    }
}

TEST(UploadPlaneImage, RefusesImagesLargerThanThePlaneAndMissingPlanes)
{
    open_test_device(&FORMAT_XRGB8888);
    auto image = solid_colour_planes(8, 8, 1, 2, 3);
    ASSERT_EQ(create_plane(40, 4, 8), 1);
    // Three refusals: an 8 pixel wide image for a plane 4 wide, plane 41 which was not created,
    // and number 5000 beyond the table.
    EXPECT_EQ(upload_plane_image(image.data(), 40, 8, 8, 1, "", "x", 0), 0);
    EXPECT_EQ(upload_plane_image(image.data(), 41, 8, 8, 1, "", "x", 0), 0);
    EXPECT_EQ(upload_plane_image(image.data(), 5000, 8, 8, 1, "", "x", 0), 0);
    close_test_device();
}

TEST(CreatePlane, SameSizeKeepsTheImageAnotherSizeStartsBlack)
{
    open_test_device(&FORMAT_XRGB8888);
    auto image = solid_colour_planes(4, 4, 10, 20, 30);
    ASSERT_EQ(create_plane(50, 4, 4), 1);
    ASSERT_EQ(upload_plane_image(image.data(), 50, 4, 4, 1, "", "x", 0), 1);
    // Asking again for the size the plane already has succeeds and leaves pixels and key alone.
    // Blue 10, green 20, red 30 read back as 0x001E140A.
    ASSERT_EQ(create_plane(50, 4, 4), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(50), 3, 3), 0x001E140Au);
    EXPECT_EQ(plane_surface(50)->colour_key, 0x001E140Au);
    ASSERT_EQ(create_plane(50, 6, 4), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(50), 3, 3), 0u);
    EXPECT_EQ(plane_surface(50)->colour_key, 0u);
    int w = 0, h = 0;
    EXPECT_EQ(get_plane_size(50, &w, &h), 1);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 4);
    // Numbers outside 0..2047 name no plane.
    EXPECT_EQ(create_plane(-1, 4, 4), 0);
    EXPECT_EQ(create_plane(2048, 4, 4), 0);
    EXPECT_EQ(create_plane(60, 0, 4), 0);
    EXPECT_EQ(create_plane(60, 4, 100000), 0);
    EXPECT_EQ(get_plane_size(2048, &w, &h), 0);
    close_test_device();
}

TEST(CreatePlane, AnotherSizeForgetsTheImageItWasLoadedFrom)
{
    open_test_device(&FORMAT_XRGB8888);
    auto image = solid_colour_planes(4, 4, 10, 20, 30);
    ASSERT_EQ(create_plane(52, 4, 4), 1);
    ASSERT_EQ(upload_plane_image(image.data(), 52, 4, 4, 1, "", "gone.gux", 0), 1);
    ASSERT_EQ(create_plane(52, 4, 4), 1);
    EXPECT_STREQ(plane_source_table[52].name, "gone.gux");
    ASSERT_EQ(create_plane(52, 6, 2), 1);
    // The name has to go with the old pixels. Otherwise a rebuilt device would connect a 6 x 2
    // plane with an image made for 4 x 4.
    EXPECT_STREQ(plane_source_table[52].name, "");
    // A re-created device rebuilds the plane at its new size, drawn by its owner.
    release_device();
    // The second argument 1 asks for the recorded planes to be rebuilt, where the fixture passes
    // 0. It works after release_device because the plane records outlive the surfaces.
    ASSERT_EQ(create_windowed_device(nullptr, 1), 1);
    ASSERT_NE(plane_surface(52), nullptr);
    EXPECT_EQ(plane_surface(52)->width, 6);
    EXPECT_EQ(read_surface_pixel(plane_surface(52), 5, 1), 0u);
    close_test_device();
}

TEST(CreatePlane, AfterReleaseReloadDoesNotBringThePlaneBack)
{
    open_test_device(&FORMAT_XRGB8888);
    ASSERT_EQ(create_plane(70, 8, 8), 1);
    ASSERT_EQ(create_plane(71, 8, 8), 1);
    release_plane(70);
    // Clearing the allocated mark is what keeps plane 70 out of the rebuild. Plane 71 keeps its
    // mark and comes back at its old size.
    EXPECT_EQ(plane_info_table[70].allocated, 0);
    release_device();
    ASSERT_EQ(create_windowed_device(nullptr, 1), 1);
    EXPECT_EQ(plane_surface(70), nullptr);
    ASSERT_NE(plane_surface(71), nullptr);
    EXPECT_EQ(plane_surface(71)->width, 8);
    close_test_device();
}

TEST(WritePlaneDiff, GreenKeyLeavesTheBaseAndTheBlockIsClipped)
{
    open_test_device(&FORMAT_XRGB8888);
    ASSERT_EQ(create_plane(80, 4, 4), 1);
    auto base = solid_colour_planes(4, 4, 0, 0, 200);
    ASSERT_EQ(upload_plane_image(base.data(), 80, 4, 4, 1, "", "base", 0), 1);
    // A 3 x 3 diff: green everywhere but its centre, placed over the bottom-right corner.
    auto diff = solid_colour_planes(3, 3, 0, 255, 0);
    // Each colour plane of the diff is 9 bytes, so the centre (1, 1) is at 1 * 3 + 1 = 4 in each,
    // offset by 9 for green and 18 for red.
    diff[4] = 90;                // blue of the centre
    diff[9 + 4] = 0;             // green of the centre
    diff[18 + 4] = 0;            // red of the centre
    // At (2, 2) only the diff's upper left 2 x 2 pixels fall on the plane. Its centre lands on (3,
    // 3), the last pixel; the other three are green and leave the base red of 200, 0xC8.
    ASSERT_EQ(write_plane_diff(diff.data(), 80, 3, 3, 2, 2, 5, 1), 1);
    Surface *s = plane_surface(80);
    EXPECT_EQ(read_surface_pixel(s, 2, 2), 0x00C80000u);
    EXPECT_EQ(read_surface_pixel(s, 3, 3), 0x0000005Au);
    EXPECT_EQ(read_surface_pixel(s, 3, 2), 0x00C80000u);
    EXPECT_EQ(plane_source_table[80].kind, 1);
    EXPECT_EQ(plane_source_table[80].diff_mask, 5);
    // Without the key the green shows; a block far outside writes nothing.
    ASSERT_EQ(write_plane_diff(diff.data(), 80, 3, 3, -1, -1, 5, 0), 1);
    // Moved to (-1, -1), the diff's centre lands on (0, 0) and its right column on x = 1. Column 2
    // is outside the block and keeps the base.
    EXPECT_EQ(read_surface_pixel(s, 0, 0), 0x0000005Au);
    EXPECT_EQ(read_surface_pixel(s, 1, 0), 0x0000FF00u);
    EXPECT_EQ(read_surface_pixel(s, 2, 0), 0x00C80000u);
    // A block that is clipped away entirely still counts as success, unlike a missing plane in an
    // upload.
    EXPECT_EQ(write_plane_diff(diff.data(), 80, 3, 3, 100, -50, 5, 0), 1);
    close_test_device();
}

TEST(BlitList, KeyedCopyLeavesOutTheImagesTopLeftColour)
{
    open_test_device(&FORMAT_XRGB8888);
    ASSERT_EQ(create_plane(90, 4, 1), 1);
    ASSERT_EQ(create_plane(91, 4, 1), 1);
    auto image = solid_colour_planes(4, 1, 50, 60, 70);
    // Offsets 2, 6 and 10 are blue, green and red of the third pixel. The change must precede the
    // upload, and leaves pixel 0, which supplies the key, as it was.
    image[2] = 0;  // a black pixel is not the key here
    image[6] = 0;
    image[10] = 0;
    ASSERT_EQ(upload_plane_image(image.data(), 90, 4, 1, 1, "", "s", 0), 1);
    fill_plane(91, 0x00FFFFFF);
    Rect r = {0, 0, 4, 1};
    BlitListEntry list[] = {{91, 90, &r, &r, BLT_SRC_COLOUR_KEY}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
    Surface *d = plane_surface(91);
    EXPECT_EQ(read_surface_pixel(d, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(read_surface_pixel(d, 1, 0), 0x00FFFFFFu);
    EXPECT_EQ(read_surface_pixel(d, 2, 0), 0u);
    close_test_device();
}

TEST(BlitList, ClipsAgainstTheDestinationAndRefusesSourcesOutsideTheirPlane)
{
    open_test_device(&FORMAT_XRGB8888);
    ASSERT_EQ(create_plane(100, 64, 8), 1);
    Surface *src = plane_surface(100);
    // Each column holds its number plus one, so a copied pixel tells which source column it came
    // from and is never the 0 of the cleared back buffer.
    for (int x = 0; x < 64; x++)
        for (int y = 0; y < 8; y++)
            write_surface_pixel(src, x, y, (uint32_t)(x + 1));
    struct Case {
        const char *what;
        // Clipping one rectangle moves the other along. Destination -10..30 loses 10 columns, so
        // source column 10, value 11, lands at 0. Source -5..20 loses 5, so writing starts at 105.
        // A source past its plane's right edge, 70 against 64, drops the whole entry.
        Rect s, d;
        int first_x;          // first destination column written
        uint32_t first_value; // its value (source column + 1)
        int count;            // columns written in row 0, -1 for none
    } cases[] = {
        {"negative destination", {0, 0, 40, 4}, {-10, 0, 30, 4}, 0, 11, 30},
        {"past the right edge", {0, 0, 40, 4}, {780, 0, 820, 4}, 780, 1, 20},
        {"negative source", {-5, 0, 20, 4}, {100, 0, 125, 4}, 105, 1, 20},
        {"source outside its plane", {30, 0, 70, 4}, {0, 0, 40, 4}, 0, 0, -1},
        {"empty source", {10, 0, 10, 4}, {0, 0, 0, 4}, 0, 0, -1},
    };
    for (const Case &c : cases) {
        // Cleared for each case, as pixels left by the previous one would be counted as written.
        fill_plane(PLANE_BACK_BUFFER, 0);
        BlitListEntry list[] = {{PLANE_BACK_BUFFER, 100, &c.s, &c.d, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
        Surface *bb = plane_surface(PLANE_BACK_BUFFER);
        int written = 0, first = -1;
        for (int x = 0; x < 800; x++)
            if (read_surface_pixel(bb, x, 0) != 0) {
                if (first < 0)
                    first = x;
                written++;
            }
        if (c.count < 0) {
            EXPECT_EQ(written, 0) << c.what;
            continue;
        }
        EXPECT_EQ(written, c.count) << c.what;
        EXPECT_EQ(first, c.first_x) << c.what;
        EXPECT_EQ(read_surface_pixel(bb, c.first_x, 0), c.first_value) << c.what;
    }
    // Edges at the ends of the integers are skipped, not overflowed.
    Rect huge = {INT32_MIN, 0, INT32_MAX, 4};
    BlitListEntry wild[] = {{PLANE_BACK_BUFFER, 100, &huge, &huge, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    // Nothing is compared here: the width of this rectangle does not fit in 32 signed bits, and
    // the check is that both list functions get through it.
    blt_fast_list(wild);
    stretch_blt_list(wild);
    // An empty list does nothing.
    BlitListEntry empty[] = {{PLANE_LIST_END, 100, nullptr, nullptr, 0}};
    blt_fast_list(empty);
    close_test_device();
}

TEST(BlitList, StretchClipsBothRectanglesByTheSameAmount)
{
    open_test_device(&FORMAT_RGB565);
    ASSERT_EQ(create_plane(110, 20, 2), 1);
    ASSERT_EQ(create_plane(111, 10, 2), 1);
    Surface *src = plane_surface(110);
    for (int x = 0; x < 20; x++)
        for (int y = 0; y < 2; y++)
            write_surface_pixel(src, x, y, (uint32_t)(x + 1));
    // Both rectangles are 20 wide, but the destination plane is 10. The clip takes 4 columns on
    // the left and 6 on the right from each. Clipping the destination alone would squeeze 20
    // source columns into 10.
    Rect s = {0, 0, 20, 2}, d = {-4, 0, 16, 2};
    BlitListEntry list[] = {{111, 110, &s, &d, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    stretch_blt_list(list);
    Surface *dst = plane_surface(111);
    // Source (4..14) onto destination (0..10): 1 : 1 after the clip.
    for (int x = 0; x < 10; x++)
        EXPECT_EQ(read_surface_pixel(dst, x, 1), (uint32_t)(x + 5)) << x;
    close_test_device();
}
