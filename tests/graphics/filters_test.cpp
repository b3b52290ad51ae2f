// Rectangle filters, the gradient, the tint and the 3 x 3 filters.
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>

#include "graphics/filters.h"
#include "graphics/stretch.h"
#include "tests/graphics/graphics_fixture.h"

// Opens a device in one pixel format, builds planes from slot P upward, runs filters on them and
// reads single pixels back, then closes the device again. The first tests compare against values
// worked out by hand. The later ones fill a plane and its twin with the same data, run the real
// filter on one and a plain reference on the other, and demand equal bytes. Planes and the device
// format are global state, so a device must be open before a plane is created or a pixel unpacked.
// Mask buffers belong to the test that made them and are freed there.
enum { P = 400 };

// Unpacks by the device's depth, not the surface's own, so it suits planes created under the
// device that is currently open.
static void channels_at(int plane, int x, int y, int *b, int *g, int *r)
{
    unpack_pixel(graphics_device.bits_per_pixel, read_surface_pixel(plane_surface(plane), x, y), b, g, r);
}

TEST(Filters, GreySepiaAndFalseColour)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    struct Case {
        // White comes out of type 0 as 254, not 255: the weights add up to just under 1 and the
        // result is truncated.
        uint32_t colour;
        int type;
        int b, g, r;
    } cases[] = {
        {0x00FFFFFF, 0, 254, 254, 254},
        {0x00FFFFFF, 1, 144, 199, 239},
        {0x00646464, 2, 111, 255, 0},   // grey 100 (99 after the weights) ...
    };
    for (const Case &c : cases) {
        fill_plane(P, c.colour);
        // Right and bottom are exclusive: (2, 2) lies inside, and (4, 4), read further down, is
        // the first pixel past the corner.
        Rect r = {0, 0, 4, 4};
        ASSERT_EQ(filter_plane_rect(P, &r, c.type), 1);
        int b, g, red;
        channels_at(P, 2, 2, &b, &g, &red);
        if (c.type == 2) {
            // 100 x (0.11 + 0.59 + 0.3) in single-precision weights is just under 100.
            int v = 99;
            EXPECT_EQ(red, 0);
            EXPECT_EQ(g, 255);
            // With v = 99 this is 255 - 35 x 4 = 115.
            EXPECT_EQ(b, 255 - (v - 64) * 4);
        } else {
            EXPECT_EQ(b, c.b);
            EXPECT_EQ(g, c.g);
            EXPECT_EQ(red, c.r);
        }
        channels_at(P, 4, 4, &b, &g, &red);
        // Comparing red with the low byte of the colour works only because each colour in the
        // table is a grey, with equal channels.
        EXPECT_EQ(red, (int)(c.colour & 0xFF));  // outside the rectangle: untouched
    }
    close_test_device();
}

TEST(Filters, InvertClipsToTheScreenAndReportsTheClippedRectangle)
{
    open_test_device(&FORMAT_RGB565);
    create_plane(P, 900, 700);
    fill_plane(P, 0);
    // The plane is larger than the screen and the rectangle starts at negative coordinates, so all
    // four edges need clipping. The filter writes the clipped rectangle back through the pointer,
    // which is what the next checks read.
    Rect r = {-10, -10, 900, 700};
    ASSERT_EQ(invert_plane_rect(&r, P), 1);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_EQ(read_surface_pixel(plane_surface(P), 799, 599), 0xFFFFu);
    // Column 800 exists in the 900 wide plane but lies past the clip, so it keeps its 0.
    EXPECT_EQ(read_surface_pixel(plane_surface(P), 800, 0), 0u);
    // A plane smaller than the screen bounds the filter too.
    create_plane(P + 1, 10, 10);
    // Here the 10 x 10 plane is the tighter bound: the part from (5, 5) to (10, 10) is left, so
    // the call succeeds.
    Rect small = {5, 5, 40, 40};
    EXPECT_EQ(invert_plane_rect(&small, P + 1), 1);
    Rect outside = {20, 20, 40, 40};
    // Nothing is left after clipping, which is reported as 0, not as a success that drew nothing.
    EXPECT_EQ(invert_plane_rect(&outside, P + 1), 0);
    close_test_device();
}

TEST(Filters, GradientReachesTheBottomColourInFixedPoint)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    // The bytes run blue, green, red, so this gradient goes from black to full red.
    const uint8_t top[4] = {0, 0, 0, 0}, bottom[4] = {0, 0, 255, 0};
    Rect r = {0, 0, 800, 600};
    ASSERT_EQ(fill_gradient_rect(top, &r, P, bottom), 1);
    int b, g, red;
    channels_at(P, 0, 599, &b, &g, &red);
    // The last row stops one short of the 255 asked for; the test pins this exact fixed-point
    // result.
    EXPECT_EQ(red, 254);
    channels_at(P, 0, 0, &b, &g, &red);
    EXPECT_EQ(red, 0);
    // Top equals bottom, so there are no rows to spread the colours over and the call returns 0.
    Rect empty = {0, 5, 10, 5};
    EXPECT_EQ(fill_gradient_rect(top, &empty, P, bottom), 0);
    close_test_device();
}

TEST(Filters, TintMixesTheColourAtAlphaTimesSeventeen)
{
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 800, 600);
    fill_plane(P, 0);
    Rect r = {10, 10, 20, 20};
    // Alpha and colour are given in 0..15. Level 15 becomes 15 x 17 = 255, so this is the
    // strongest red tint over black.
    ASSERT_EQ(tint_plane_rect(&r, 15, P, 15, 0, 0), 1);
    int b, g, red;
    channels_at(P, 15, 15, &b, &g, &red);
    EXPECT_EQ(red, 254);  // 255 x 255 / 256
    // The tint's working plane must not stay behind after the call.
    EXPECT_EQ(plane_surface(PLANE_TINT), nullptr);
    channels_at(P, 9, 9, &b, &g, &red);
    EXPECT_EQ(red, 0);
    close_test_device();
}

TEST(Filters, BlurAndSharpen)
{
    // Below 32 bits: count passes of the 3 x 3 box; a single bright pixel spreads.
    open_test_device(&FORMAT_RGB888);
    create_plane(P, 9, 9);
    fill_plane(P, 0);
    // Red 0x90 is 144, which divides by 9 to exactly 16, so the first pass loses nothing to
    // truncation.
    write_surface_pixel(plane_surface(P), 4, 4, 0x00900000u);
    MaskBuffer mask;
    create_mask_buffer(&mask, 9, 9);
    // The mask gets its own bright spot at the same place, to show that it is blurred along with
    // the colours.
    mask.bytes[4 * 9 + 4] = 90;
    ASSERT_EQ(blur_plane(P, &mask, 2), 1);
    int b, g, red;
    channels_at(P, 4, 4, &b, &g, &red);
    EXPECT_EQ(red, 0x90 / 9);  // the first pass makes a 3 x 3 block of 16, the second keeps its centre
    EXPECT_EQ(mask.bytes[4 * 9 + 4], 90 / 9);
    channels_at(P, 2, 2, &b, &g, &red);
    // Pixel (2, 2) touches the block of 16s only at its corner (3, 3), so the second pass gives 16
    // / 9 = 1.
    EXPECT_EQ(red, 0x90 / 9 / 9);  // reached only by the second pass
    // A mask of another size is refused.
    MaskBuffer wrong;
    create_mask_buffer(&wrong, 8, 9);
    EXPECT_EQ(blur_plane(P, &wrong, 1), 0);
    free_mask_buffer(&wrong);
    free_mask_buffer(&mask);
    close_test_device();

    // At 32 bits: sharpen with centre 1 + 0.889 and -0.111 around it.
    open_test_device(&FORMAT_XRGB8888);
    create_plane(P, 9, 9);
    fill_plane(P, 0x00101010);
    write_surface_pixel(plane_surface(P), 4, 4, 0x00505050u);
    ASSERT_EQ(sharpen_plane(P, nullptr, 1), 1);
    channels_at(P, 4, 4, &b, &g, &red);
    // The centre is 80 and its eight neighbours are 16: 71.11 - 14.22 + 0.5 truncates to 57, so
    // 137 is expected.
    EXPECT_EQ(red, 80 + (int)(80 * 0.8888889 - 8 * 16 * 0.11111111 + 0.5));
    channels_at(P, 0, 0, &b, &g, &red);
    // The kernel weights add up to 1 and every pixel around this corner is 16, so a flat area
    // keeps its value even where the border is replicated.
    EXPECT_EQ(red, 16);
    close_test_device();
}

TEST(Filters, RotateZoomCopiesAtScaleOneAndDoublesTheMiddleAtScaleTwo)
{
    for (const ScreenFormatCase &fc : SCREEN_FORMATS) {
        open_test_device(fc.format);
        create_plane(P, 8, 8);
        create_plane(P + 1, 8, 8);
        Surface *src = plane_surface(P);
        fill_random_pixels(src, 3);
        MaskBuffer smask, dmask;
        create_mask_buffer(&smask, 8, 8);
        create_mask_buffer(&dmask, 8, 8);
        for (int i = 0; i < 64; i++)
            smask.bytes[i] = (uint8_t)(i * 4);
        Rect r = {0, 0, 8, 8};
        // Both centres are (4, 4), so with scale 1 and angle 0 each pixel maps onto itself. Pixels
        // and mask must come through exactly, at 32 bits too.
        ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, &dmask, &smask, 0, 1.0, 0.0, 4, 4, 4, 4), 1);
        Surface *dst = plane_surface(P + 1);
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                EXPECT_EQ(read_surface_pixel(dst, x, y), read_surface_pixel(src, x, y)) << fc.name << x << "," << y;
                EXPECT_EQ(dmask.bytes[y * 8 + x], smask.bytes[y * 8 + x]) << fc.name;
            }
        // At 32 bits a zoom from scale 1 up is interpolated with a cubic filter, so the
        // nearest-pixel positions below hold only for the other depths.
        if (fc.format->bits_per_pixel != 32) {
            // Twice the size: destination column j shows source column 2 + j / 2.
            ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, nullptr, nullptr, 0, 2.0, 0.0, 4, 4, 4, 4), 1);
            // Column x reads 4 + (x - 4) / 2, which is 2 + x / 2: columns 0 and 1 show source
            // column 2, and column 7 shows 5. Row 3 likewise shows source row 3.
            for (int x = 0; x < 8; x++)
                EXPECT_EQ(read_surface_pixel(dst, x, 3), read_surface_pixel(src, 2 + x / 2, 2 + 3 / 2)) << x;
            // Turned by 180 degrees about the middle: mirrored both ways (within a pixel).
            ASSERT_EQ(rotate_zoom_plane(&r, P + 1, P, nullptr, nullptr, 0, 1.0, 180.0, 4, 4, 4, 4), 1);
            // A half turn about 4 sends position 2 to 4 + (4 - 2) = 6 on both axes.
            EXPECT_EQ(read_surface_pixel(dst, 2, 2), read_surface_pixel(src, 6, 6));
        }
        // One mask alone is refused.
        EXPECT_EQ(rotate_zoom_plane(&r, P + 1, P, &dmask, nullptr, 0, 1.0, 0.0, 4, 4, 4, 4), 0);
        free_mask_buffer(&smask);
        free_mask_buffer(&dmask);
        close_test_device();
    }
}

// The 32-bit OpenCV paths as they were first written, the references of the
// ones over the planes' own memory: the plane (and its mask as a fourth
// channel) copied into an image of its own and the result copied back.
static cv::Mat image_of(const Surface *s, const MaskBuffer *mask)
{
    // Three channels in the order blue, green, red, or four when a mask rides along. The surface
    // must have 4 bytes a pixel, and the mask must have the surface's size.
    int channels = mask ? 4 : 3;
    cv::Mat in(s->height, s->width, CV_8UC(channels));
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
            // Only three of the four pixel bytes are copied, so the unused byte never reaches the
            // filter. Rows are addressed by pitch on the surface side and by the image's own row
            // pointer on the other.
            for (int c = 0; c < 3; c++)
                in.ptr<uint8_t>(y)[x * channels + c] = s->pixels[(size_t)y * s->pitch + x * 4 + c];
            if (mask)
                in.ptr<uint8_t>(y)[x * channels + 3] = mask->bytes[(size_t)y * mask->width + x];
        }
    return in;
}

// Only the left and top of r are used; the extent comes from the image. A mask may be passed only
// with a four-channel image, because its byte is read from p[3].
static void put_image(const cv::Mat &out, Surface *s, const Rect &r, MaskBuffer *mask)
{
    int channels = out.channels();
    for (int y = 0; y < out.rows; y++)
        for (int x = 0; x < out.cols; x++) {
            const uint8_t *p = out.ptr<uint8_t>(y) + x * channels;
            // The value fills 24 bits, so the unused top byte becomes 0. As the comparison covers
            // that byte too, the real filters must also leave 0 there wherever they write.
            write_surface_pixel(s, r.left + x, r.top + y, (uint32_t)p[2] * 65536u + (uint32_t)p[1] * 256u + p[0]);
            if (mask)
                mask->bytes[(size_t)(r.top + y) * mask->width + r.left + x] = p[3];
        }
}

// A linear congruential generator with wrapping 32-bit arithmetic, so a seed gives the same bytes
// on each run. Bits 16 to 23 are taken because the low bits of such a generator repeat after short
// periods.
static void fill_random_bytes(uint8_t *p, size_t n, uint32_t seed)
{
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        p[i] = (uint8_t)(seed >> 16);
    }
}

// Two planes alike: random bytes (the unused one too, or 0), random masks.
struct PlanePair {
    // got_mask goes with the plane under test and want_mask with the twin the reference writes.
    // The struct frees neither; the caller does.
    MaskBuffer got_mask, want_mask;
};

// Makes both planes and both masks anew and leaves each pair byte for byte equal. The plain memcpy
// relies on both planes having one pitch, which follows from their equal size and format.
static void make_plane_pair(int plane, int twin, int w, int h, uint32_t seed, int clear_unused, PlanePair *pair)
{
    create_plane(plane, w, h);
    create_plane(twin, w, h);
    Surface *a = plane_surface(plane), *b = plane_surface(twin);
    fill_random_bytes(a->pixels, (size_t)a->pitch * h, seed);
    // Byte 3 of each group of four is the unused one at 32 bits only, so callers at other depths
    // pass 0. Running with and without it shows that junk in that byte does not leak into the
    // result.
    if (clear_unused)
        for (int i = 3; i < a->pitch * h; i += 4)
            a->pixels[i] = 0;
    memcpy(b->pixels, a->pixels, (size_t)a->pitch * h);
    create_mask_buffer(&pair->got_mask, w, h);
    create_mask_buffer(&pair->want_mask, w, h);
    fill_random_bytes(pair->got_mask.bytes, (size_t)w * h, seed + 1);
    memcpy(pair->want_mask.bytes, pair->got_mask.bytes, (size_t)w * h);
}

// Compares the visible bytes of each row, leaving out any padding up to the pitch. A failed
// assertion here ends only this helper, not the test that called it.
static void expect_same_planes(int plane, int twin, const PlanePair &pair, int masked, const char *what)
{
    Surface *a = plane_surface(plane), *b = plane_surface(twin);
    for (int y = 0; y < a->height; y++)
        ASSERT_EQ(memcmp(a->pixels + (size_t)y * a->pitch, b->pixels + (size_t)y * b->pitch,
                         (size_t)a->width * format_bytes_per_pixel(&a->format)),
                  0)
            << what << " row " << y;
    if (masked) {
        ASSERT_EQ(memcmp(pair.got_mask.bytes, pair.want_mask.bytes, (size_t)a->width * a->height), 0) << what;
    }
}

// The source (w x h, in P) turned into r of a larger plane (P + 2), beside
// the same turn through copies (P + 1 into P + 3).
static void turn_through_copies(const Surface *src, const MaskBuffer *src_mask, Surface *dst, MaskBuffer *dst_mask,
                                const Rect &r, double scale, double angle, double dcx, double dcy, double scx,
                                double scy)
{
    cv::Mat in = image_of(src, src_mask), out;
    // This matrix keeps the source centre where it is; the two additions below then move it to its
    // target place.
    cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f((float)scx, (float)scy), angle, scale);
    double w = src->width, h = src->height;
    // The callers pass the middle of the source, scx = w / 2, so the scale cancels out and the
    // shift is dcx - w / 2. With w = 37 and dcx = 17 that is -1.5 at any scale.
    matrix.at<double>(0, 2) += dcx - scale * scx - (w - scale * w) / 2;
    matrix.at<double>(1, 2) += dcy - scale * scy - (h - scale * h) / 2;
    // The matrix maps source to target, and warpAffine inverts it itself. Target pixels that fall
    // outside the source become 0 in all channels, the mask included.
    cv::warpAffine(in, out, matrix, cv::Size(r.right - r.left, r.bottom - r.top),
                   (scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC) | cv::WARP_FILL_OUTLIERS, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    put_image(out, dst, r, dst_mask);
}

static void expect_turn_like_the_copies(int w, int h, int masked, int clear_unused, double scale, double angle,
                                        const Rect &r)
{
    PlanePair src, dst;
    make_plane_pair(P, P + 1, w, h, 41, clear_unused, &src);
    // The target is 9 wider and 4 higher than the source, so both rectangles used by the test fit
    // in it. Its random content shows up any write outside the rectangle.
    make_plane_pair(P + 2, P + 3, w + 9, h + 4, 42, 0, &dst);
    double cx = w / 2.0, cy = h / 2.0;
    // The call takes the rectangle by pointer and may change it, so it works on a copy and the
    // reference keeps the rectangle as asked for.
    Rect rect = r;
    ASSERT_EQ(rotate_zoom_plane(&rect, P + 2, P, masked ? &dst.got_mask : nullptr, masked ? &src.got_mask : nullptr,
                                0, scale, angle, cx - 1.5, cy + 0.5, cx, cy),
              1);
    turn_through_copies(plane_surface(P + 1), masked ? &src.want_mask : nullptr, plane_surface(P + 3),
                        masked ? &dst.want_mask : nullptr, r, scale, angle, cx - 1.5, cy + 0.5, cx, cy);
    expect_same_planes(P + 2, P + 3, dst, masked, "turn");
    // All four masks were created even when masked is 0, so they are freed in either case.
    for (MaskBuffer *m : {&src.got_mask, &src.want_mask, &dst.got_mask, &dst.want_mask})
        free_mask_buffer(m);
}

// Blur with a box of 2 x count + 3 and sharpen with count times the kernel
// (from count 1), each beside the same filter through copies.
static void expect_filters_like_the_copies(int w, int h, int masked, int clear_unused, int count)
{
    PlanePair pair;
    make_plane_pair(P, P + 1, w, h, (uint32_t)(w + count), clear_unused, &pair);
    ASSERT_EQ(blur_plane(P, masked ? &pair.got_mask : nullptr, count), 1);
    cv::Mat in = image_of(plane_surface(P + 1), masked ? &pair.want_mask : nullptr), out;
    // Counts 0, 1 and 2 give boxes of 3, 5 and 7.
    cv::blur(in, out, cv::Size(2 * count + 3, 2 * count + 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    put_image(out, plane_surface(P + 1), {0, 0, w, h}, masked ? &pair.want_mask : nullptr);
    expect_same_planes(P, P + 1, pair, masked, "blur");
    free_mask_buffer(&pair.got_mask);
    free_mask_buffer(&pair.want_mask);
    // At count 0 the sharpen kernel would be all zeros with 1 in the middle, so only the blur is
    // compared.
    if (count == 0)
        return;
    make_plane_pair(P, P + 1, w, h, (uint32_t)(h + count), clear_unused, &pair);
    ASSERT_EQ(sharpen_plane(P, masked ? &pair.got_mask : nullptr, count), 1);
    float k[9];
    // Count 2 gives -0.222 around and 2.778 in the centre, a sum of 1, so brightness is kept. The
    // products are formed in float so that the coefficients, and with them the rounding, can match
    // bit for bit.
    for (float &v : k)
        v = (float)count * -0.11111111f;
    k[4] = (float)count * 0.8888889f + 1.0f;
    in = image_of(plane_surface(P + 1), masked ? &pair.want_mask : nullptr);
    cv::filter2D(in, out, -1, cv::Mat(3, 3, CV_32FC1, k), cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    put_image(out, plane_surface(P + 1), {0, 0, w, h}, masked ? &pair.want_mask : nullptr);
    expect_same_planes(P, P + 1, pair, masked, "sharpen");
    free_mask_buffer(&pair.got_mask);
    free_mask_buffer(&pair.want_mask);
}

TEST(Filters, OpenCvOverThePlanesGivesThePixelsOfTheCopies)
{
    open_test_device(&FORMAT_XRGB8888);
    struct Size2 {
        // Odd sizes leave a rest after steps of two, four or eight pixels. In the 3 x 3 plane a
        // box of 5 or 7 reaches past the border from every pixel.
        int w, h;
    } sizes[] = {{37, 29}, {203, 151}, {3, 3}};
    for (const Size2 &size : sizes)
        for (int masked = 0; masked < 2; masked++)
            for (int clear_unused = 0; clear_unused < 2; clear_unused++) {
                for (int count = 0; count < 3; count++)
                    expect_filters_like_the_copies(size.w, size.h, masked, clear_unused, count);
                // Turns and zooms (area below scale 1, cubic from 1) into
                // rectangles of another plane, smaller and larger than the source.
                const double turns[][2] = {{1.0, 0.0}, {0.6, 30.0}, {1.7, -77.5}, {1.0, 180.0}, {0.35, 12.25}};
                for (const auto &t : turns)
                    for (Rect r : {Rect{5, 3, 5 + size.w, 3 + size.h - 1}, Rect{1, 1, size.w + 8, size.h + 3}})
                        expect_turn_like_the_copies(size.w, size.h, masked, clear_unused, t[0], t[1], r);
            }
    // The filters work over the plane in place: a plane of the screen's size
    // (odd by one pixel), where the filters' own row buffers wrap many times.
    expect_filters_like_the_copies(801, 601, 1, 0, 2);
    // A turn within one plane reads the plane as it was.
    PlanePair pair;
    make_plane_pair(P, P + 1, 31, 23, 7, 1, &pair);
    Rect r = {2, 2, 29, 21};
    // Source and target are the same plane and the same mask. The target centre (13, 9) counts
    // from the corner of r, so on the plane it is (15, 11).
    ASSERT_EQ(rotate_zoom_plane(&r, P, P, &pair.got_mask, &pair.got_mask, 0, 1.3, 45.0, 13, 9, 15.5, 11.5), 1);
    Surface *copy = create_surface(31, 23, &FORMAT_XRGB8888);
    MaskBuffer mask_copy;
    create_mask_buffer(&mask_copy, 31, 23);
    // The twin still holds the start pixels, since only P has been turned. They have to be saved
    // before the reference writes its result into that same twin.
    memcpy(copy->pixels, plane_surface(P + 1)->pixels, (size_t)copy->pitch * 23);
    memcpy(mask_copy.bytes, pair.want_mask.bytes, 31 * 23);
    turn_through_copies(copy, &mask_copy, plane_surface(P + 1), &pair.want_mask, r, 1.3, 45.0, 13, 9, 15.5, 11.5);
    destroy_surface(copy);
    free_mask_buffer(&mask_copy);
    expect_same_planes(P, P + 1, pair, 1, "turn in place");
    free_mask_buffer(&pair.got_mask);
    free_mask_buffer(&pair.want_mask);
    close_test_device();
}

// The own 3 x 3 pass and turn as they were first written (one pixel access
// per sample, the convolution reading a copy of the plane), the references
// of the row loops.
static void convolve_reference(const int kernel[9], int plane, int divisor, MaskBuffer *mask)
{
    // Offsets run row by row in the order of the kernel entries, so entry 4 is the pixel itself.
    static const int offsets[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    Surface *s = plane_surface(plane);
    // Neighbours are read from this copy. Reading the plane itself would mix in pixels already
    // filtered above and to the left.
    Surface *copy = create_surface(s->width, s->height, &s->format);
    memcpy(copy->pixels, s->pixels, (size_t)s->pitch * s->height);
    std::vector<uint8_t> mask_copy;
    if (mask)
        mask_copy.assign(mask->bytes, mask->bytes + (size_t)mask->width * mask->height);
    const PixelFormat &f = graphics_device.format;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
            // The terms are small whole numbers, so the double sums are exact and rounding enters
            // only at the division.
            double sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < 9; i++) {
                int sx = x + offsets[i][0], sy = y + offsets[i][1];
                // Positions past an edge fall back to the nearest edge pixel: at x = 0 the offset
                // -1 reads column 0 again, which then counts twice.
                sx = sx < 0 ? 0 : sx >= s->width ? s->width - 1 : sx;
                sy = sy < 0 ? 0 : sy >= s->height ? s->height - 1 : sy;
                int b, g, r;
                unpack_pixel(s->format.bits_per_pixel, read_surface_pixel(copy, sx, sy), &b, &g, &r);
                sum[0] += kernel[i] * b;
                sum[1] += kernel[i] * g;
                sum[2] += kernel[i] * r;
                if (mask)
                    sum[3] += kernel[i] * mask_copy[(size_t)sy * s->width + sx];
            }
            int v[4];
            for (int c = 0; c < 4; c++) {
                // Conversion to int drops the fraction toward zero before the clamp. Without a
                // mask the fourth sum stays 0 and its result is not stored.
                int t = (int)(sum[c] / divisor);
                v[c] = t < 0 ? 0 : t > 255 ? 255 : t;
            }
            // Channels were summed on the 8-bit scale; the loss shifts cut each one to the width
            // it has in the screen format before it is put in place.
            write_surface_pixel(s, x, y,
                                (((uint32_t)v[2] >> f.red_loss) << f.red_shift) |
                                    (((uint32_t)v[1] >> f.green_loss) << f.green_shift) |
                                    (((uint32_t)v[0] >> f.blue_loss) << f.blue_shift));
            if (mask)
                mask->bytes[(size_t)y * s->width + x] = (uint8_t)v[3];
        }
    destroy_surface(copy);
}

// u and v carry 10 fraction bits, so 1536 means pixel 1. Anything outside the source gives an
// all-zero sample, mask included, which makes the surroundings black.
static Sample fetch_reference(const Surface *src, const MaskBuffer *mask, int64_t u, int64_t v)
{
    if (u < 0 || v < 0)
        return Sample{0, 0, 0, 0};
    int64_t x = u >> 10, y = v >> 10;
    if (x >= src->width || y >= src->height)
        return Sample{0, 0, 0, 0};
    uint32_t p = read_surface_pixel(src, (int)x, (int)y);
    const SurfaceFormat &f = src->format;
    // Channels keep the format's own width, for example 0..31 for red in RGB565, and are not
    // widened to 8 bits. Averaging therefore happens at that width, and the caller only has to
    // shift them back.
    return Sample{(int)((p & f.blue_mask) >> __builtin_ctz(f.blue_mask)),
                  (int)((p & f.green_mask) >> __builtin_ctz(f.green_mask)),
                  (int)((p & f.red_mask) >> __builtin_ctz(f.red_mask)),
                  mask ? mask->bytes[(size_t)y * mask->width + x] : 0};
}

static void turn_reference(const Rect &r, Surface *dst, const Surface *src, MaskBuffer *dst_mask,
                           const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                           double scx, double scy)
{
    double radians = angle * 0.017453292519943295;
    // The conversion drops fractions toward zero: at 30 degrees the cosine is 886.8 and becomes
    // 886. The real turn has to use the same truncated factors to hit the same pixels.
    int64_t sn = (int64_t)(1024 * sin(radians)), cs = (int64_t)(1024 * cos(radians));
    // The inverse scale turns target steps into source steps: scale 0.6 gives 1706, so one target
    // pixel moves about 1.67 source pixels.
    int64_t inv = (int64_t)(1024 / scale);
    int64_t cx = (int64_t)(dcx * 1024), cy = (int64_t)(dcy * 1024), ex = (int64_t)(scx * 1024),
            ey = (int64_t)(scy * 1024);
    // Goes from a target offset back to a source position. Each product is shifted down before the
    // next step, and shifts of negative values round down, so regrouping the terms would change
    // which pixel is picked.
    auto source_point = [&](int64_t N, int64_t P, int64_t *u, int64_t *v) {
        *u = ((inv * (((cs * P) >> 10) - ((N * sn) >> 10))) >> 10) + ex;
        *v = ((inv * (((N * cs) >> 10) + ((sn * P) >> 10))) >> 10) + ey;
    };
    const SurfaceFormat &f = dst->format;
    for (int m = 0; m < r.bottom - r.top; m++)
        for (int j = 0; j < r.right - r.left; j++) {
            // N and P are the row and column offsets from the target centre in 1/1024 pixel. This
            // P hides the plane number of the same name inside the loop.
            int64_t N = 1024 * (int64_t)m - cy, P = 1024 * (int64_t)j - cx, u, v;
            source_point(N, P, &u, &v);
            Sample out = fetch_reference(src, src_mask, u, v);
            if (smooth) {
                // Smoothing takes four samples at half-pixel steps of the target, 512 being half
                // of 1024: here, to the right, below and diagonal.
                Sample s4[4] = {out};
                source_point(N, P + 512, &u, &v);
                s4[1] = fetch_reference(src, src_mask, u, v);
                source_point(N + 512, P, &u, &v);
                s4[2] = fetch_reference(src, src_mask, u, v);
                source_point(N + 512, P + 512, &u, &v);
                s4[3] = fetch_reference(src, src_mask, u, v);
                // Weights of one half on both axes make this an even mix of the four samples.
                out = interpolate_bilinear(s4, 0.5, 0.5);
            }
            write_surface_pixel(dst, r.left + j, r.top + m,
                                (((uint32_t)out.b << __builtin_ctz(f.blue_mask)) & f.blue_mask) |
                                    (((uint32_t)out.g << __builtin_ctz(f.green_mask)) & f.green_mask) |
                                    (((uint32_t)out.r << __builtin_ctz(f.red_mask)) & f.red_mask));
            if (dst_mask)
                dst_mask->bytes[(size_t)(r.top + m) * dst_mask->width + r.left + j] = (uint8_t)out.m;
        }
}

// The box and sharpen rows work eight channel values a step, reading and
// writing past a row's end for odd widths: every width from 1 to 10, at every
// depth, beside the pixel-by-pixel pass; a plane under 3 rows is refused.
TEST(Filters, OwnThreeByThreePassGivesThePixelsOfThePixelByPixelCode)
{
    // Box and sharpen keep a flat area as it is (9 / 9 and 7 / 7). The third kernel adds up to 9:
    // a flat 100 gives 225 with divisor 4 and -300, clamped to 0, with divisor -3, so both ends of
    // the clamp are reached.
    const int box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1},
              other[9] = {3, -2, 1, 0, 5, 2, -1, 4, -3};
    struct Kernel {
        const int *kernel;
        int divisor;
    } kernels[] = {{box, 9}, {sharpen, 7}, {other, 4}, {other, -3}};
    const SurfaceFormat *formats[] = {&FORMAT_RGB565, &FORMAT_RGB888, &FORMAT_RGB555, &FORMAT_XRGB8888};
    for (const SurfaceFormat *format : formats) {
        open_test_device(format);
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 37, 203})
            for (int h : {1, 2, 3, 4, 29, 151}) {
                // The tall planes are run only with the two large widths, to keep the number of
                // pixel-by-pixel runs down.
                if (h == 151 && w < 37)
                    continue;
                for (int masked = 0; masked < 2; masked++)
                    for (const Kernel &k : kernels) {
                        PlanePair pair;
                        make_plane_pair(P, P + 1, w, h, (uint32_t)(w * 7 + h + k.divisor), 0, &pair);
                        // This replaces the bytes of P, so the twin has to be copied again; the
                        // masks made with the pair are still alike.
                        fill_random_pixels(plane_surface(P), (uint32_t)(w + h));
                        memcpy(plane_surface(P + 1)->pixels, plane_surface(P)->pixels,
                               (size_t)plane_surface(P)->pitch * h);
                        ASSERT_EQ(convolve_plane_3x3(k.kernel, P, k.divisor, masked ? &pair.got_mask : nullptr),
                                  h >= 3 ? 1 : 0)
                            << w << " x " << h;
                        // Under 3 rows the reference is skipped as well, so the comparison then
                        // shows that a refused call left plane and mask untouched.
                        if (h >= 3)
                            convolve_reference(k.kernel, P + 1, k.divisor, masked ? &pair.want_mask : nullptr);
                        expect_same_planes(P, P + 1, pair, masked, "convolution");
                        free_mask_buffer(&pair.got_mask);
                        free_mask_buffer(&pair.want_mask);
                        // An assertion that fails inside the comparison helper does not stop this
                        // test by itself. The check comes after the masks are freed and leaves the
                        // innermost loop only.
                        if (HasFatalFailure())
                            break;
                    }
            }
        close_test_device();
    }
}

TEST(Filters, OwnTurnGivesThePixelsOfThePixelByPixelCode)
{
    const struct {
        int w, h;
    } sizes[] = {{37, 29}, {1, 3}, {203, 151}};
    // The 32-bit format is absent because its turns go through OpenCV and are compared with the
    // copies above.
    const SurfaceFormat *formats[] = {&FORMAT_RGB565, &FORMAT_RGB888, &FORMAT_RGB555};
    for (const SurfaceFormat *format : formats) {
        open_test_device(format);
        // The loop below overwrites this flag to force both code paths, so the detected value is
        // kept and put back before the device closes.
        int sse_usable = graphics_device.sse_usable;
        for (auto size : sizes)
            for (int masked = 0; masked < 2; masked++) {
                const double turns[][2] = {{1.0, 0.0}, {0.6, 30.0}, {1.7, -77.5}, {1.0, 180.0}, {0.35, 12.25}};
                for (const auto &t : turns)
                    for (int variant = 0; variant < 4; variant++) {
                        // Bit 0 of the variant chooses smoothing and bit 1 the SSE path: variant 2
                        // is SSE without smoothing, variant 3 has both.
                        int smooth = variant & 1;
                        graphics_device.sse_usable = variant >> 1;
                        PlanePair src, dst;
                        make_plane_pair(P, P + 1, size.w, size.h, 41, 0, &src);
                        fill_random_pixels(plane_surface(P), 8);
                        make_plane_pair(P + 2, P + 3, size.w + 9, size.h + 4, 42, 0, &dst);
                        fill_random_pixels(plane_surface(P + 2), 9);
                        memcpy(plane_surface(P + 3)->pixels, plane_surface(P + 2)->pixels,
                               (size_t)plane_surface(P + 2)->pitch * (size.h + 4));
                        // Leaves a border one pixel wide on every side of the target, where a
                        // write past the end of a row or column would show.
                        Rect r = {1, 1, size.w + 8, size.h + 3};
                        double cx = size.w / 2.0, cy = size.h / 2.0;
                        ASSERT_EQ(rotate_zoom_plane(&r, P + 2, P, masked ? &dst.got_mask : nullptr,
                                                    masked ? &src.got_mask : nullptr, smooth, t[0], t[1], cx - 1.5,
                                                    cy + 0.5, cx, cy),
                                  1);
                        // The source is P itself, not its twin: P was refilled after the pair was
                        // made, so P + 1 no longer holds the same pixels. The turn only reads P
                        // and its mask, so they still serve here.
                        turn_reference(r, plane_surface(P + 3), plane_surface(P), masked ? &dst.want_mask : nullptr,
                                       masked ? &src.got_mask : nullptr, smooth, t[0], t[1], cx - 1.5, cy + 0.5, cx,
                                       cy);
                        expect_same_planes(P + 2, P + 3, dst, masked, "turn");
                        for (MaskBuffer *m : {&src.got_mask, &src.want_mask, &dst.got_mask, &dst.want_mask})
                            free_mask_buffer(m);
                    }
            }
        graphics_device.sse_usable = sse_usable;
        close_test_device();
    }
}
