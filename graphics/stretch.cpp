// The software stretch in 14-bit fixed point (box averages when shrinking by
// four or more, bilinear mixing when smoothing), and OpenCV's resize at 32
// bits per pixel without a key; the save thumbnail. Owns only the copies an
// overlapping OpenCV resize reads from, kept from call to call.
#include "graphics/stretch.h"

#include <cmath>
#include <cstdlib>
#include <opencv2/imgproc.hpp>

#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/opencv_images.h"
#include "graphics/planes.h"

static uint32_t pixel_at(const Surface *s, int x, int y)
{
    return read_surface_pixel(s, x, y);
}

static Sample split_pixel(const Surface *s, uint32_t v)
{
    const SurfaceFormat &f = s->format;
    Sample out;
    out.b = (int)((v & f.blue_mask) >> __builtin_ctz(f.blue_mask));
    out.g = (int)((v & f.green_mask) >> __builtin_ctz(f.green_mask));
    out.r = (int)((v & f.red_mask) >> __builtin_ctz(f.red_mask));
    out.m = 0;
    return out;
}

static uint32_t join_sample(const Surface *s, const Sample &v)
{
    const SurfaceFormat &f = s->format;
    return (((uint32_t)v.b << __builtin_ctz(f.blue_mask)) & f.blue_mask) |
           (((uint32_t)v.g << __builtin_ctz(f.green_mask)) & f.green_mask) |
           (((uint32_t)v.r << __builtin_ctz(f.red_mask)) & f.red_mask);
}

Sample average_box_pixels(const Surface *surface, int x, int y, int box_w, int box_h)
{
    int sb = 0, sg = 0, sr = 0;
    for (int j = 0; j < box_h; j++)
        for (int i = 0; i < box_w; i++) {
            Sample p = split_pixel(surface, pixel_at(surface, x + i, y + j));
            sb += p.b;
            sg += p.g;
            sr += p.r;
        }
    int n = box_w * box_h;
    return Sample{sb / n, sg / n, sr / n, 0};
}

uint8_t average_box_mask(const uint8_t *top_left, int stride, int box_w, int box_h)
{
    int sum = 0;
    for (int j = 0; j < box_h; j++)
        for (int i = 0; i < box_w; i++)
            sum += top_left[(size_t)j * stride + i];
    return (uint8_t)(sum / (box_w * box_h));
}

static int same_colour(const Sample &a, const Sample &b)
{
    return a.b == b.b && a.g == b.g && a.r == b.r;
}

void replace_key_neighbours(const Sample *key, Sample samples[4])
{
    if (same_colour(samples[0], *key)) {
        samples[1] = samples[2] = samples[3] = samples[0];
        return;
    }
    for (int k = 1; k < 4; k++)
        if (same_colour(samples[k], *key))
            samples[k] = samples[0];
}

static int mix_channel(int p00, int p01, int p10, int p11, double fx, double fy)
{
    if (graphics_device.sse_usable) {
        float x = (float)fx, y = (float)fy;
        float v = ((1.0f - x) * p00 + x * p01) * (1.0f - y) + ((1.0f - x) * p10 + x * p11) * y;
        float r = nearbyintf(v);
        return r < 0.0f ? 0 : r > 255.0f ? 255 : (int)r;
    }
    long double x = fx, y = fy;
    long double v = p00 + (p01 - p00) * x + (p10 - p00) * y + (long double)(p00 - p01 - p10 + p11) * x * y;
    return (int)v;
}

Sample interpolate_bilinear(const Sample s[4], double fx, double fy)
{
    // s[0] = P00, s[1] = P01 (right), s[2] = P10 (below), s[3] = P11.
    return Sample{mix_channel(s[0].b, s[1].b, s[2].b, s[3].b, fx, fy),
                  mix_channel(s[0].g, s[1].g, s[2].g, s[3].g, fx, fy),
                  mix_channel(s[0].r, s[1].r, s[2].r, s[3].r, fx, fy),
                  mix_channel(s[0].m, s[1].m, s[2].m, s[3].m, fx, fy)};
}

// At 32 bits: the rectangles as images over the surfaces' own memory, the
// masks through the same resize as images of their own. A source that
// overlaps its destination is read from a copy (the resize writes as it
// reads); the copies are kept from call to call.
static cv::Mat stretch_source_copy, stretch_mask_copy;

static void resample_with_opencv(const Rect &s, Surface *dst, Surface *src, const Rect &d, MaskBuffer *dst_mask,
                                 const MaskBuffer *src_mask)
{
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    int interpolation = (sw < dw && sh < dh) ? cv::INTER_CUBIC : cv::INTER_AREA;
    cv::Mat in = surface_image(src, s), out = surface_image(dst, d);
    // The unused bytes are looked for in the smaller of the two rectangles.
    int look_after = (int64_t)sw * sh > (int64_t)dw * dh;
    int clear = look_after || unused_bytes_clear(src, s);
    if (src == dst && rects_overlap(s, d)) {
        in.copyTo(stretch_source_copy);
        in = stretch_source_copy;
    }
    cv::resize(in, out, out.size(), 0, 0, interpolation);
    if (look_after)
        clear = unused_bytes_clear(dst, d);
    if (!clear)
        clear_unused_bytes(dst, d);
    if (src_mask) {
        cv::Mat mask_in = mask_image(src_mask, s), mask_out = mask_image(dst_mask, d);
        if (src_mask->bytes == dst_mask->bytes && rects_overlap(s, d)) {
            mask_in.copyTo(stretch_mask_copy);
            mask_in = stretch_mask_copy;
        }
        cv::resize(mask_in, mask_out, mask_out.size(), 0, 0, interpolation);
    }
}

// The sample whose box has its top-left corner at source point (x, y) of the
// rectangle; a box is cut at the rectangle's edges.
static Sample take_sample(const Surface *src, const Rect &s, const MaskBuffer *mask, int x, int y, int bx, int by,
                          int boxes)
{
    int ax = s.left + x, ay = s.top + y;
    if (!boxes) {
        Sample v = split_pixel(src, pixel_at(src, ax, ay));
        if (mask)
            v.m = mask->bytes[(size_t)ay * mask->width + ax];
        return v;
    }
    int w = bx, h = by;
    if (ax + w > s.right)
        w = s.right - ax;
    if (ay + h > s.bottom)
        h = s.bottom - ay;
    Sample v = average_box_pixels(src, ax, ay, w, h);
    if (mask)
        v.m = average_box_mask(mask->bytes + (size_t)ay * mask->width + ax, mask->width, w, h);
    return v;
}

static void resample_own(const Rect &s, Surface *dst, Surface *src, const Rect &d, MaskBuffer *dst_mask,
                         const MaskBuffer *src_mask, int smooth, int keyed)
{
    int sw = s.right - s.left, sh = s.bottom - s.top, dw = d.right - d.left, dh = d.bottom - d.top;
    // 1.-2. Steps and box sizes.
    int64_t stepx = (int64_t)((double)sw / (double)dw * 16384.0);
    int64_t stepy = (int64_t)((double)sh / (double)dh * 16384.0);
    int bx = stepx >= 32768 ? (int)(stepx / 32768) : 1;
    int by = stepy >= 32768 ? (int)(stepy / 32768) : 1;
    int boxes = bx >= 2 || by >= 2;
    Sample key{};
    int use_key = keyed && smooth && !src_mask;
    if (use_key)
        key = split_pixel(src, src->colour_key);
    int64_t ya = 0;
    for (int j = 0; j < dh; j++, ya += stepy) {
        // 3. Row and its fraction.
        int y0 = (int)(ya >> 14);
        if (y0 > sh - 1)
            y0 = sh - 1;
        int y1 = y0 + by < sh - 1 ? y0 + by : sh - 1;
        double fy = 0;
        if (smooth) {
            fy = (double)(ya & 16383) / 16384.0;
            if (fy == 0 && !(ya == 0 && src_mask))
                fy = 0.5;
        }
        int64_t xa = 0;
        for (int i = 0; i < dw; i++, xa += stepx) {
            // 4.-6. Column and samples.
            int x0 = (int)(xa >> 14);
            if (x0 > sw - 1)
                x0 = sw - 1;
            int x1 = x0 + bx < sw - 1 ? x0 + bx : sw - 1;
            Sample out;
            if (smooth) {
                Sample p[4] = {take_sample(src, s, src_mask, x0, y0, bx, by, boxes),
                               take_sample(src, s, src_mask, x1, y0, bx, by, boxes),
                               take_sample(src, s, src_mask, x0, y1, bx, by, boxes),
                               take_sample(src, s, src_mask, x1, y1, bx, by, boxes)};
                // 7. The key colour never bleeds into its neighbours.
                if (use_key)
                    replace_key_neighbours(&key, p);
                // 8. Mix.
                double fx = (double)(xa & 16383) / 16384.0;
                if (fx == 0 && !(xa == 0 && src_mask))
                    fx = 0.5;
                out = interpolate_bilinear(p, fx, fy);
            } else {
                out = take_sample(src, s, src_mask, x0, y0, bx, by, boxes);
            }
            // 9. Write the pixel and its mask byte.
            write_surface_pixel(dst, d.left + i, d.top + j, join_sample(dst, out));
            if (src_mask)
                dst_mask->bytes[(size_t)(d.top + j) * dst_mask->width + d.left + i] = (uint8_t)out.m;
        }
    }
}

int stretch_blit(const Rect *src_rect, Surface *dst, Surface *src, const Rect *dst_rect, MaskBuffer *dst_mask,
                 const MaskBuffer *src_mask, int smooth, int keyed)
{
    // 1.-2. Both surfaces, both rectangles inside them, and masks of their sizes.
    if (!src || !dst || !src_rect || !dst_rect || src->lost || dst->lost)
        return 0;
    if (src->format.bits_per_pixel != dst->format.bits_per_pixel)
        return 0;
    if (!rect_inside_surface(src, src_rect) || !rect_inside_surface(dst, dst_rect))
        return 0;
    if (!masks_fit_surfaces(dst_mask, dst, src_mask, src))
        return 0;
    if (!lock_surface_pair(src, dst))
        return 0;
    // 3. OpenCV at 32 bits without a key, else the own resampler.
    if (!keyed && src->format.bits_per_pixel == 32)
        resample_with_opencv(*src_rect, dst, src, *dst_rect, dst_mask, src_mask);
    else
        resample_own(*src_rect, dst, src, *dst_rect, dst_mask, src_mask, smooth, keyed);
    // 4.
    unlock_surface_pair(src, dst);
    return 1;
}

int stretch_plane(int dst_plane, int src_plane, const Rect *dst_rect, const Rect *src_rect, MaskBuffer *dst_mask,
                  const MaskBuffer *src_mask, int smooth)
{
    return stretch_blit(src_rect, plane_surface(dst_plane), plane_surface(src_plane), dst_rect, dst_mask, src_mask,
                        smooth, 0);
}

// The save thumbnail: plane 1 shrunk to 0.11 of its size, then split into
// three planes (blue, green, red), 16-bit channels widened without filling
// their low bits.
int capture_thumbnail(uint8_t **out)
{
    // 1.-2.
    *out = nullptr;
    Surface *frame = plane_surface(PLANE_COMPOSITION);
    if (!frame)
        return 0;
    int w = (int)(frame->width * 0.11), h = (int)(frame->height * 0.11);
    // 3.
    Surface *small = create_surface(w, h, &frame->format);
    if (!small)
        return 0;
    // 4.
    Rect from = {0, 0, frame->width, frame->height}, to = {0, 0, w, h};
    if (!stretch_blit(&from, small, frame, &to, nullptr, nullptr, config_values.values[CONFIG_USE_FILT], 0)) {
        destroy_surface(small);
        return 0;
    }
    // 5.
    size_t n = (size_t)w * h;
    uint8_t *planes = static_cast<uint8_t *>(malloc(n * 3));
    int pitch = 0;
    if (!planes || !lock_surface(small, &pitch)) {
        free(planes);
        destroy_surface(small);
        return 0;
    }
    // 6.
    const SurfaceFormat &f = small->format;
    const int blue_loss = 8 - __builtin_popcount(f.blue_mask), green_loss = 8 - __builtin_popcount(f.green_mask),
              red_loss = 8 - __builtin_popcount(f.red_mask);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            Sample s = split_pixel(small, pixel_at(small, x, y));
            size_t i = (size_t)y * w + x;
            planes[i] = (uint8_t)(s.b << blue_loss);
            planes[n + i] = (uint8_t)(s.g << green_loss);
            planes[2 * n + i] = (uint8_t)(s.r << red_loss);
        }
    // 7.
    unlock_surface(small);
    destroy_surface(small);
    *out = planes;
    return 1;
}
