// Pixel filters on planes. Plane 2005 lives only inside one call; the OpenCV
// turn keeps its source copy (file-static) from call to call.
#include "graphics/filters.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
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
    if (inside.left >= inside.right || inside.top >= inside.bottom || !lock_surface_rect(s, &inside, nullptr))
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

enum { CONVOLVE_ANY, CONVOLVE_BOX, CONVOLVE_SHARPEN };

// One row of the plane as 8-bit channels (blue, green, red, mask byte or 0)
// four values a pixel, with the edge pixels repeated one place further out.
static void unpack_row(const Surface *s, int y, const uint8_t *mask, int16_t *out)
{
    const PixelFormat &f = graphics_device.format;
    const SurfaceFormat &sf = graphics_device.surface_format;
    const uint32_t masks[3] = {sf.blue_mask, sf.green_mask, sf.red_mask};
    const int shifts[3] = {f.blue_shift, f.green_shift, f.red_shift}, losses[3] = {f.blue_loss, f.green_loss, f.red_loss};
    int bytes = format_bytes_per_pixel(&s->format);
    const uint8_t *row = s->pixels + (size_t)y * s->pitch;
    const uint8_t *m = mask ? mask + (size_t)y * s->width : nullptr;
    int16_t *p = out + 4;
    for (int x = 0; x < s->width; x++, p += 4) {
        uint32_t v = load_pixel_bytes(row + (size_t)x * bytes, bytes);
        for (int c = 0; c < 3; c++)
            p[c] = (int16_t)(((v & masks[c]) >> shifts[c]) << losses[c]);
        p[3] = (int16_t)(m ? m[x] : 0);
    }
    memcpy(out, out + 4, 4 * sizeof(int16_t));
    memcpy(out + 4 * ((size_t)s->width + 1), out + 4 * (size_t)s->width, 4 * sizeof(int16_t));
}

// (sum of kernel x samples) / divisor, truncated toward zero (as the quotient
// in double precision truncates: the sum is exact) and held to 0..255.
static inline int clamp_byte(int64_t v)
{
    return v < 0 ? 0 : v > 255 ? 255 : (int)v;
}

// Row y of the result from the three unpacked rows around it; the blur and
// sharpen kernels as sums of the 3 x 3 box (column sums first), with their
// divisors known here. columns: room for one unpacked row.
template <int KIND>
static void convolve_row(const int kernel[9], int divisor, const int16_t *rows[3], int width, int16_t *columns,
                         int16_t *out)
{
    size_t n = (size_t)width * 4;
    if constexpr (KIND == CONVOLVE_ANY) {
        (void)columns;
        for (size_t at = 0; at < n; at++) {
            int64_t sum = 0;
            for (int i = 0; i < 9; i++)
                sum += (int64_t)kernel[i] * rows[neighbour_offsets[i][1] + 1][at + 4 + 4 * neighbour_offsets[i][0]];
            out[at] = (int16_t)clamp_byte(sum / divisor);
        }
    } else {
        (void)kernel;
        (void)divisor;
        // Eight values a step (the rows hold whole pixels of four values, so
        // the steps end with the row); the values stay below 32768.
        for (size_t k = 0; k < n + 8; k += 8) {
            __m128i sum = _mm_add_epi16(_mm_loadu_si128((const __m128i *)(rows[0] + k)),
                                        _mm_loadu_si128((const __m128i *)(rows[1] + k)));
            sum = _mm_add_epi16(sum, _mm_loadu_si128((const __m128i *)(rows[2] + k)));
            _mm_storeu_si128((__m128i *)(columns + k), sum);
        }
        // The quotients by multiplying: box sums reach 2295 and sharpened
        // values 4080, where (v x 7282) >> 16 is v / 9 and (v x 9363) >> 16
        // is v / 7 exactly; a negative sharpened value is 0.
        for (size_t at = 0; at < n; at += 8) {
            __m128i box = _mm_add_epi16(_mm_loadu_si128((const __m128i *)(columns + at)),
                                        _mm_loadu_si128((const __m128i *)(columns + at + 4)));
            box = _mm_add_epi16(box, _mm_loadu_si128((const __m128i *)(columns + at + 8)));
            __m128i v;
            if (KIND == CONVOLVE_BOX) {
                v = _mm_mulhi_epu16(box, _mm_set1_epi16(7282));
            } else {
                __m128i middle = _mm_slli_epi16(_mm_loadu_si128((const __m128i *)(rows[1] + at + 4)), 4);
                __m128i sharp = _mm_max_epi16(_mm_sub_epi16(middle, box), _mm_setzero_si128());
                v = _mm_min_epi16(_mm_mulhi_epu16(sharp, _mm_set1_epi16(9363)), _mm_set1_epi16(255));
            }
            _mm_storeu_si128((__m128i *)(out + at), v);
        }
    }
}

static int convolve_kind(const int kernel[9], int divisor)
{
    static const int box[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1}, sharpen[9] = {-1, -1, -1, -1, 15, -1, -1, -1, -1};
    if (divisor == 9 && memcmp(kernel, box, sizeof box) == 0)
        return CONVOLVE_BOX;
    if (divisor == 7 && memcmp(kernel, sharpen, sizeof sharpen) == 0)
        return CONVOLVE_SHARPEN;
    return CONVOLVE_ANY;
}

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
    // 2. Reads come from the rows as they were: the row above (kept from
    //    before it was written), the row itself and the row below.
    // The steps of eight values read and write up to four values past a row's
    // end, into the next row of the buffer; the result row's last step stays
    // inside it, and the spare is only a margin.
    size_t row_values = ((size_t)s->width + 2) * 4;
    std::vector<int16_t> buffer(row_values * 5 + 8);
    int16_t *above = buffer.data(), *middle = above + row_values, *below = middle + row_values;
    int16_t *columns = below + row_values, *result = columns + row_values;
    const uint8_t *mask_bytes = mask ? mask->bytes : nullptr;
    unpack_row(s, 0, mask_bytes, middle);
    memcpy(above, middle, row_values * sizeof(int16_t));
    int kind = convolve_kind(kernel, divisor);
    // The channel places in locals: the pixel stores could change any memory the compiler sees.
    const PixelFormat &f = graphics_device.format;
    const int red_loss = f.red_loss, green_loss = f.green_loss, blue_loss = f.blue_loss, red_shift = f.red_shift,
              green_shift = f.green_shift, blue_shift = f.blue_shift;
    int bytes = format_bytes_per_pixel(&s->format);
    // 3.-5. Row by row, each coordinate held inside the plane.
    for (int y = 0; y < s->height; y++) {
        if (y + 1 < s->height)
            unpack_row(s, y + 1, mask_bytes, below);
        else
            memcpy(below, middle, row_values * sizeof(int16_t));
        const int16_t *rows[3] = {above, middle, below};
        if (kind == CONVOLVE_BOX)
            convolve_row<CONVOLVE_BOX>(kernel, divisor, rows, s->width, columns, result);
        else if (kind == CONVOLVE_SHARPEN)
            convolve_row<CONVOLVE_SHARPEN>(kernel, divisor, rows, s->width, columns, result);
        else
            convolve_row<CONVOLVE_ANY>(kernel, divisor, rows, s->width, columns, result);
        uint8_t *row = s->pixels + (size_t)y * s->pitch;
        uint8_t *mask_row = mask ? mask->bytes + (size_t)y * s->width : nullptr;
        for (int x = 0; x < s->width; x++) {
            const int16_t *v = result + (size_t)x * 4;
            uint32_t pixel = (((uint32_t)v[2] >> red_loss) << red_shift) |
                             (((uint32_t)v[1] >> green_loss) << green_shift) |
                             (((uint32_t)v[0] >> blue_loss) << blue_shift);
            store_pixel_bytes(row + (size_t)x * bytes, bytes, pixel);
            if (mask_row)
                mask_row[x] = (uint8_t)v[3];
        }
        std::swap(above, middle);
        std::swap(middle, below);
    }
    // 6.
    unlock_surface(s);
    return 1;
}

// At 32 bits per pixel: the plane through one OpenCV filter in place over
// its own memory (the filters read each row into rows of their own before
// the row is written), with the border pixels repeated; the mask through the
// same filter on its own.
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
    filter(image, image);
    // Unused bytes of 0 filter to 0; any other is cleared, as pixels are written.
    if (!unused_bytes_clear(s, all))
        clear_unused_bytes(s, all);
    if (mask) {
        cv::Mat bytes = mask_image(mask, all);
        filter(bytes, bytes);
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

// The source sample at 10-bit point (u, v), channels at their own widths,
// black with mask 0 outside the source; shifts and masks worked out once.
struct TurnSource {
    const uint8_t *pixels;
    size_t pitch;
    int width, height;
    uint32_t mask[3];  // blue, green, red
    int shift[3];
    const MaskBuffer *mask_bytes;
};

template <int BYTES>
static inline Sample fetch_turned(const TurnSource &t, int64_t u, int64_t v)
{
    if (u < 0 || v < 0)
        return Sample{0, 0, 0, 0};
    int64_t x = u >> 10, y = v >> 10;
    if (x >= t.width || y >= t.height)
        return Sample{0, 0, 0, 0};
    uint32_t p = load_pixel_bytes(t.pixels + (size_t)y * t.pitch + (size_t)x * BYTES, BYTES);
    return Sample{(int)((p & t.mask[0]) >> t.shift[0]), (int)((p & t.mask[1]) >> t.shift[1]),
                  (int)((p & t.mask[2]) >> t.shift[2]),
                  t.mask_bytes ? t.mask_bytes->bytes[(size_t)y * t.mask_bytes->width + x] : 0};
}

// interpolate_bilinear of four samples at 0.5 and 0.5 is their sum over 4,
// exact in single precision too: rounded half to even there, truncated in
// extended precision.
static inline int quarter_of(int sum, int single)
{
    return single ? (sum + 1 + ((sum >> 2) & 1)) >> 2 : sum >> 2;
}

// Below 32 bits: the 10-bit fixed-point walk over the rectangle, the row's
// products worked out once a row.
template <int BYTES>
static void rotate_rows(const Rect &r, Surface *dst, const Surface *src, MaskBuffer *dst_mask,
                        const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                        double scx, double scy)
{
    double radians = angle * 0.017453292519943295;
    int64_t sn = (int64_t)(1024 * sin(radians)), cs = (int64_t)(1024 * cos(radians));
    int64_t inv = (int64_t)(1024 / scale);
    int64_t cx = (int64_t)(dcx * 1024), cy = (int64_t)(dcy * 1024), ex = (int64_t)(scx * 1024),
            ey = (int64_t)(scy * 1024);
    const SurfaceFormat &sf = src->format, &f = dst->format;
    TurnSource t = {src->pixels, (size_t)src->pitch, src->width, src->height,
                    {sf.blue_mask, sf.green_mask, sf.red_mask},
                    {__builtin_ctz(sf.blue_mask), __builtin_ctz(sf.green_mask), __builtin_ctz(sf.red_mask)}, src_mask};
    const int shifts[3] = {__builtin_ctz(f.blue_mask), __builtin_ctz(f.green_mask), __builtin_ctz(f.red_mask)};
    const int single = graphics_device.sse_usable;
    // The source point of (N, P): u from the column's and the row's products.
    auto point = [&](int64_t col_cs, int64_t col_sn, int64_t row_sn, int64_t row_cs, int64_t *u, int64_t *v) {
        *u = ((inv * (col_cs - row_sn)) >> 10) + ex;
        *v = ((inv * (row_cs + col_sn)) >> 10) + ey;
    };
    for (int m = 0; m < r.bottom - r.top; m++) {
        int64_t N = 1024 * (int64_t)m - cy;
        int64_t row_sn = (N * sn) >> 10, row_cs = (N * cs) >> 10;
        int64_t below_sn = ((N + 512) * sn) >> 10, below_cs = ((N + 512) * cs) >> 10;
        uint8_t *out_row = dst->pixels + (size_t)(r.top + m) * dst->pitch + (size_t)r.left * BYTES;
        uint8_t *out_mask = dst_mask ? dst_mask->bytes + (size_t)(r.top + m) * dst_mask->width + r.left : nullptr;
        for (int j = 0; j < r.right - r.left; j++) {
            int64_t P = 1024 * (int64_t)j - cx, u, v;
            int64_t col_cs = (cs * P) >> 10, col_sn = (sn * P) >> 10;
            point(col_cs, col_sn, row_sn, row_cs, &u, &v);
            Sample out = fetch_turned<BYTES>(t, u, v);
            if (smooth) {
                // Half a destination pixel to the right, below, and both.
                int64_t right_cs = (cs * (P + 512)) >> 10, right_sn = (sn * (P + 512)) >> 10;
                point(right_cs, right_sn, row_sn, row_cs, &u, &v);
                Sample a = fetch_turned<BYTES>(t, u, v);
                point(col_cs, col_sn, below_sn, below_cs, &u, &v);
                Sample b = fetch_turned<BYTES>(t, u, v);
                point(right_cs, right_sn, below_sn, below_cs, &u, &v);
                Sample c = fetch_turned<BYTES>(t, u, v);
                out = Sample{quarter_of(out.b + a.b + b.b + c.b, single), quarter_of(out.g + a.g + b.g + c.g, single),
                             quarter_of(out.r + a.r + b.r + c.r, single), quarter_of(out.m + a.m + b.m + c.m, single)};
            }
            uint32_t pixel = (((uint32_t)out.b << shifts[0]) & f.blue_mask) |
                             (((uint32_t)out.g << shifts[1]) & f.green_mask) |
                             (((uint32_t)out.r << shifts[2]) & f.red_mask);
            store_pixel_bytes(out_row + (size_t)j * BYTES, BYTES, pixel);
            if (out_mask)
                out_mask[j] = (uint8_t)out.m;
        }
    }
}

static void rotate_own(const Rect &r, Surface *dst, const Surface *src, MaskBuffer *dst_mask,
                       const MaskBuffer *src_mask, int smooth, double scale, double angle, double dcx, double dcy,
                       double scx, double scy)
{
    if (format_bytes_per_pixel(&src->format) == 2)
        rotate_rows<2>(r, dst, src, dst_mask, src_mask, smooth, scale, angle, dcx, dcy, scx, scy);
    else
        rotate_rows<3>(r, dst, src, dst_mask, src_mask, smooth, scale, angle, dcx, dcy, scx, scy);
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
