// Pixel filters on planes. Plane 2005 lives only inside one call; the OpenCV
// paths keep their scratch images (file-static) from call to call.
#include "graphics/filters.h"

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/opencv_images.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"

// The 800 x 600 screen and the plane both bound a rectangle filter.
static Surface *clip_filter_rect(int plane, Rect *r)
{
    Surface *s = plane_surface(plane);
    if (!s || !r)
        return nullptr;
    if (r->left < 0)
        r->left = 0;
    if (r->top < 0)
        r->top = 0;
    if (r->right > 800)
        r->right = 800;
    if (r->bottom > 600)
        r->bottom = 600;
    Rect inside = *r;
    if (inside.right > s->width)
        inside.right = s->width;
    if (inside.bottom > s->height)
        inside.bottom = s->height;
    if (inside.left >= inside.right || inside.top >= inside.bottom || !lock_surface(s, nullptr))
        return nullptr;
    return s;
}

static void clip_to_surface(const Surface *s, Rect *r)
{
    if (r->right > s->width)
        r->right = s->width;
    if (r->bottom > s->height)
        r->bottom = s->height;
}

void unpack_pixel(int depth, uint32_t pixel, int *blue, int *green, int *red)
{
    (void)depth;
    const PixelFormat &f = graphics_device.format;
    const SurfaceFormat &s = graphics_device.surface_format;
    *red = (int)(((pixel & s.red_mask) >> f.red_shift) << f.red_loss);
    *green = (int)(((pixel & s.green_mask) >> f.green_shift) << f.green_loss);
    *blue = (int)(((pixel & s.blue_mask) >> f.blue_shift) << f.blue_loss);
}

// 8-bit channels into a pixel, narrowed by their loss.
static uint32_t pack_channels(int blue, int green, int red)
{
    const PixelFormat &f = graphics_device.format;
    return (((uint32_t)red >> f.red_loss) << f.red_shift) | (((uint32_t)green >> f.green_loss) << f.green_shift) |
           (((uint32_t)blue >> f.blue_loss) << f.blue_shift);
}

int invert_plane_rect(Rect *rect, int plane)
{
    Surface *s = clip_filter_rect(plane, rect);
    if (!s)
        return 0;
    Rect r = *rect;
    clip_to_surface(s, &r);
    int bytes = format_bytes_per_pixel(&s->format);
    for (int y = r.top; y < r.bottom; y++) {
        uint8_t *p = s->pixels + (size_t)y * s->pitch + (size_t)r.left * bytes;
        for (size_t i = 0; i < (size_t)(r.right - r.left) * bytes; i++)
            p[i] = (uint8_t)~p[i];
    }
    unlock_surface(s);
    return 1;
}

int filter_plane_rect(int plane, Rect *rect, int type)
{
    Surface *s = clip_filter_rect(plane, rect);
    if (!s)
        return 0;
    Rect r = *rect;
    clip_to_surface(s, &r);
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) {
            int b, g, red;
            unpack_pixel(s->format.bits_per_pixel, read_surface_pixel(s, x, y), &b, &g, &red);
            // The single-precision weights 0.11, 0.59 and 0.3, summed in double.
            int grey = (int)(b * 0.10999999940395355 + g * 0.5899999737739563 + red * 0.30000001192092896);
            if (type == 1) {
                red = (int)(grey * 0.9411764740943909);
                g = (int)(grey * 0.7843137383460999);
                b = (int)(grey * 0.5686274766921997);
            } else if (type == 2) {
                int v = grey;
                red = v < 128 ? 0 : v < 192 ? (v - 128) * 4 : 255;
                g = v < 64 ? v * 4 : v < 192 ? 255 : 255 - (v - 192) * 4;
                b = v < 64 ? 255 : v < 128 ? 255 - (v - 64) * 4 : 0;
            } else {
                red = g = b = grey;
            }
            write_surface_pixel(s, x, y, pack_channels(b, g, red));
        }
    unlock_surface(s);
    return 1;
}

int fill_gradient_rect(const uint8_t top[4], const Rect *rect, int plane, const uint8_t bottom[4])
{
    // 1.
    Surface *s = plane_surface(plane);
    if (!s || !rect)
        return 0;
    int64_t n = (int64_t)rect->bottom - rect->top;
    if (n == 0)
        return 0;
    // 2. Each channel in 14-bit fixed point from the top colour.
    int64_t start[3], step[3];
    for (int c = 0; c < 3; c++) {
        start[c] = (int64_t)top[c] * 16384;
        step[c] = (int64_t)((double)(bottom[c] - top[c]) / (double)n * 16384.0);
    }
    // 3. Row by row; only the rows inside the plane are filled (rows outside
    //    were refused by the fill one by one), each at the value its row reached.
    int64_t first = rect->top < 0 ? 0 : rect->top;
    int64_t end = (int64_t)rect->top + n < s->height ? (int64_t)rect->top + n : s->height;
    for (int64_t y = first; y < end; y++) {
        int64_t k = y - rect->top;
        Rect row = {rect->left, (int32_t)y, rect->right, (int32_t)y + 1};
        uint32_t pixel = pack_channels((int)((start[0] + step[0] * k) / 16384), (int)((start[1] + step[1] * k) / 16384),
                                       (int)((start[2] + step[2] * k) / 16384));
        fill_surface_rect(s, &row, pixel);
    }
    if (plane == PLANE_BACK_BUFFER)
        graphics_device.quad_on_back_buffer = 0;
    // 4.
    return 1;
}

int tint_plane_rect(Rect *rect, int alpha, int plane, int red, int green, int blue)
{
    Surface *s = clip_filter_rect(plane, rect);
    if (!s)
        return 0;
    unlock_surface(s);
    Rect r = *rect;
    clip_to_surface(s, &r);
    int w = r.right - r.left, h = r.bottom - r.top;
    // 1. The tint colour in a plane of the rectangle's size.
    if (!create_plane(PLANE_TINT, w, h))
        return 0;
    uint32_t colour = (uint32_t)(uint8_t)(red * 17) | ((uint32_t)(uint8_t)(green * 17) << 8) |
                      ((uint32_t)(uint8_t)(blue * 17) << 16);
    fill_plane(PLANE_TINT, colour);
    // 2. Mixed over the rectangle.
    int done = blend_planes(plane, plane, PLANE_TINT, {r.left, r.top}, {r.left, r.top}, {0, 0}, {w, h},
                            (uint16_t)(alpha * 17), nullptr, BLEND_MIX);
    // 3.
    release_plane(PLANE_TINT);
    return done;
}

// The nine samples of a pixel and its mask, coordinates held inside the plane.
static const int neighbour_offsets[9][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},
                                            {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

int convolve_plane_3x3(const int kernel[9], int plane, int divisor, MaskBuffer *mask)
{
    // 1. The plane (at least three rows) and a mask of its size, when given.
    Surface *s = plane_surface(plane);
    if (!s || s->height < 3 || divisor == 0 || !lock_surface(s, nullptr))
        return 0;
    if (mask && !mask_fits(mask, s->width, s->height)) {
        unlock_surface(s);
        return 0;
    }
    // 2. Reads come from a copy.
    Surface *copy = create_surface(s->width, s->height, &s->format);
    if (!copy) {
        unlock_surface(s);
        return 0;
    }
    memcpy(copy->pixels, s->pixels, (size_t)s->pitch * s->height);
    std::vector<uint8_t> mask_copy;
    if (mask)
        mask_copy.assign(mask->bytes, mask->bytes + (size_t)mask->width * mask->height);
    // 3.-5.
    int depth = s->format.bits_per_pixel;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
            double sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < 9; i++) {
                int sx = x + neighbour_offsets[i][0], sy = y + neighbour_offsets[i][1];
                sx = sx < 0 ? 0 : sx >= s->width ? s->width - 1 : sx;
                sy = sy < 0 ? 0 : sy >= s->height ? s->height - 1 : sy;
                int b, g, r;
                unpack_pixel(depth, read_surface_pixel(copy, sx, sy), &b, &g, &r);
                sum[0] += kernel[i] * b;
                sum[1] += kernel[i] * g;
                sum[2] += kernel[i] * r;
                if (mask)
                    sum[3] += kernel[i] * mask_copy[(size_t)sy * s->width + sx];
            }
            int v[4];
            for (int c = 0; c < 4; c++) {
                int t = (int)(sum[c] / divisor);
                v[c] = t < 0 ? 0 : t > 255 ? 255 : t;
            }
            write_surface_pixel(s, x, y, pack_channels(v[0], v[1], v[2]));
            if (mask)
                mask->bytes[(size_t)y * s->width + x] = (uint8_t)v[3];
        }
    // 6.
    destroy_surface(copy);
    unlock_surface(s);
    return 1;
}

// At 32 bits per pixel: the plane through one OpenCV filter over its own
// memory, with the border pixels repeated, into a scratch image kept from
// call to call and back; the mask through the same filter on its own.
static cv::Mat filter_scratch, filter_mask_scratch;

template <class Filter>
static int filter_plane_with_opencv(int plane, MaskBuffer *mask, Filter filter)
{
    Surface *s = plane_surface(plane);
    if (!s || !lock_surface(s, nullptr))
        return 0;
    if (mask && !mask_fits(mask, s->width, s->height)) {
        unlock_surface(s);
        return 0;
    }
    Rect all = {0, 0, s->width, s->height};
    cv::Mat image = surface_image(s, all);
    filter(image, filter_scratch);
    // Copied back with the unused bytes cleared, as pixels are written.
    cv::bitwise_and(filter_scratch, cv::Scalar(255, 255, 255, 0), image);
    if (mask) {
        cv::Mat bytes = mask_image(mask, all);
        filter(bytes, filter_mask_scratch);
        filter_mask_scratch.copyTo(bytes);
    }
    unlock_surface(s);
    return 1;
}

static int convolve_repeatedly(const int kernel[9], int divisor, int plane, MaskBuffer *mask, int count)
{
    if (!plane_surface(plane))
        return 0;
    for (int i = 0; i < count; i++)
        if (!convolve_plane_3x3(kernel, plane, divisor, mask))
            return 0;
    return 1;
}

int blur_plane(int plane, MaskBuffer *mask, int count)
{
    static const int box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    if (graphics_device.bits_per_pixel != 32)
        return convolve_repeatedly(box, 9, plane, mask, count);
    // One box of 2 x count + 3 pixels stands for count passes (count 0 still blurs).
    int side = 2 * count + 3;
    return filter_plane_with_opencv(plane, mask, [side](const cv::Mat &in, cv::Mat &out) {
        cv::blur(in, out, cv::Size(side, side), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    });
}

int sharpen_plane(int plane, MaskBuffer *mask, int count)
{
    static const int kernel[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
    if (graphics_device.bits_per_pixel != 32)
        return convolve_repeatedly(kernel, 7, plane, mask, count);
    float k[9];
    for (int i = 0; i < 9; i++)
        k[i] = (float)count * -0.11111111f;
    k[4] = (float)count * 0.8888889f + 1.0f;
    cv::Mat matrix(3, 3, CV_32FC1, k);
    return filter_plane_with_opencv(plane, mask, [&matrix](const cv::Mat &in, cv::Mat &out) {
        cv::filter2D(in, out, -1, matrix, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    });
}

// The source sample at (x, y) at the channels' own widths, black with mask 0
// outside the source.
static Sample fetch_rotated(const Surface *src, const MaskBuffer *mask, int64_t u, int64_t v)
{
    if (u < 0 || v < 0)
        return Sample{0, 0, 0, 0};
    int64_t x = u >> 10, y = v >> 10;
    if (x >= src->width || y >= src->height)
        return Sample{0, 0, 0, 0};
    uint32_t p = read_surface_pixel(src, (int)x, (int)y);
    const SurfaceFormat &f = src->format;
    Sample s;
    s.b = (int)((p & f.blue_mask) >> __builtin_ctz(f.blue_mask));
    s.g = (int)((p & f.green_mask) >> __builtin_ctz(f.green_mask));
    s.r = (int)((p & f.red_mask) >> __builtin_ctz(f.red_mask));
    s.m = mask ? mask->bytes[(size_t)y * mask->width + x] : 0;
    return s;
}

// Below 32 bits: the 10-bit fixed-point walk over the rectangle.
static void rotate_own(const Rect &r, Surface *dst, const Surface *src, MaskBuffer *dst_mask,
                       const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                       double scx, double scy)
{
    double radians = angle * 0.017453292519943295;
    int64_t sn = (int64_t)(1024 * sin(radians)), cs = (int64_t)(1024 * cos(radians));
    int64_t inv = (int64_t)(1024 / scale);
    int64_t cx = (int64_t)(dcx * 1024), cy = (int64_t)(dcy * 1024), ex = (int64_t)(scx * 1024),
            ey = (int64_t)(scy * 1024);
    auto source_point = [&](int64_t N, int64_t P, int64_t *u, int64_t *v) {
        *u = ((inv * (((cs * P) >> 10) - ((N * sn) >> 10))) >> 10) + ex;
        *v = ((inv * (((N * cs) >> 10) + ((sn * P) >> 10))) >> 10) + ey;
    };
    const SurfaceFormat &f = dst->format;
    for (int m = 0; m < r.bottom - r.top; m++)
        for (int j = 0; j < r.right - r.left; j++) {
            int64_t N = 1024 * (int64_t)m - cy, P = 1024 * (int64_t)j - cx, u, v;
            source_point(N, P, &u, &v);
            Sample out = fetch_rotated(src, src_mask, u, v);
            if (smooth) {
                Sample s4[4] = {out};
                source_point(N, P + 512, &u, &v);
                s4[1] = fetch_rotated(src, src_mask, u, v);
                source_point(N + 512, P, &u, &v);
                s4[2] = fetch_rotated(src, src_mask, u, v);
                source_point(N + 512, P + 512, &u, &v);
                s4[3] = fetch_rotated(src, src_mask, u, v);
                out = interpolate_bilinear(s4, 0.5, 0.5);
            }
            uint32_t pixel = (((uint32_t)out.b << __builtin_ctz(f.blue_mask)) & f.blue_mask) |
                             (((uint32_t)out.g << __builtin_ctz(f.green_mask)) & f.green_mask) |
                             (((uint32_t)out.r << __builtin_ctz(f.red_mask)) & f.red_mask);
            write_surface_pixel(dst, r.left + j, r.top + m, pixel);
            if (dst_mask)
                dst_mask->bytes[(size_t)(r.top + m) * dst_mask->width + r.left + j] = (uint8_t)out.m;
        }
}

// At 32 bits: OpenCV's affine warp of the whole source over its own memory
// into the rectangle of the destination's. With masks the source mask rides
// in the unused byte of a kept copy of the source (one warp, whose fourth
// channel then goes to the destination mask); a source that is the
// destination is read from that copy too, as the warp writes while it reads.
static cv::Mat rotate_source_copy;

static void rotate_with_opencv(const Rect &r, Surface *dst, const Surface *src, MaskBuffer *dst_mask,
                               const MaskBuffer *src_mask, double scale, double angle, double dcx, double dcy,
                               double scx, double scy)
{
    Rect all = {0, 0, src->width, src->height};
    cv::Mat in = surface_image(src, all), out = surface_image(dst, r);
    // The unused bytes are looked for in the smaller of source and rectangle.
    int look_after = src_mask || (int64_t)src->width * src->height > (int64_t)out.cols * out.rows;
    int clear = look_after || unused_bytes_clear(src, all);
    if (src_mask) {
        const cv::Mat from[2] = {in, mask_image(src_mask, all)};
        const int channels[8] = {0, 0, 1, 1, 2, 2, 4, 3};
        rotate_source_copy.create(in.size(), CV_8UC4);
        cv::mixChannels(from, 2, &rotate_source_copy, 1, channels, 4);
        in = rotate_source_copy;
    } else if (src == dst) {
        in.copyTo(rotate_source_copy);
        in = rotate_source_copy;
    }
    // The rotation about the source middle, moved so that the middle lands on the destination centre.
    cv::Mat matrix = cv::getRotationMatrix2D(cv::Point2f((float)scx, (float)scy), angle, scale);
    double w = src->width, h = src->height;
    matrix.at<double>(0, 2) += dcx - scale * scx - (w - scale * w) / 2;
    matrix.at<double>(1, 2) += dcy - scale * scy - (h - scale * h) / 2;
    int flags = (scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC) | cv::WARP_FILL_OUTLIERS;
    cv::warpAffine(in, out, matrix, out.size(), flags, cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (src_mask) {
        cv::Mat mask_out = mask_image(dst_mask, r);
        const int channel[2] = {3, 0};
        cv::mixChannels(&out, 1, &mask_out, 1, channel, 1);
    }
    if (look_after)
        clear = !src_mask && unused_bytes_clear(dst, r);
    if (!clear)
        clear_unused_bytes(dst, r);
}

int rotate_zoom_plane(const Rect *dst_rect, int dst_plane, int src_plane, MaskBuffer *dst_mask,
                      const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                      double scx, double scy)
{
    Surface *dst = plane_surface(dst_plane), *src = plane_surface(src_plane);
    if (!dst || !src || !dst_rect || !rect_inside_surface(dst, dst_rect) || scale <= 0)
        return 0;
    if (!masks_fit_surfaces(dst_mask, dst, src_mask, src))
        return 0;
    if (!lock_surface_pair(src, dst))
        return 0;
    if (dst->format.bits_per_pixel == 32)
        rotate_with_opencv(*dst_rect, dst, src, dst_mask, src_mask, scale, angle, dcx, dcy, scx, scy);
    else
        rotate_own(*dst_rect, dst, src, dst_mask, src_mask, smooth, scale, angle, dcx, dcy, scx, scy);
    unlock_surface_pair(src, dst);
    return 1;
}
