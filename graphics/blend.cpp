// Blending and coverage fills on planes, plain and with SSE2 or AVX2. The
// plain per-pixel rule (graphics/blend_plain.h) is the reference; the vector
// rows compute the same integers.
// The colour table of fill_coverage is the text code's (text/draw_text.cpp).
#include "graphics/blend.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

#include "graphics/blend_plain.h"
#include "graphics/device.h"
#include "graphics/planes.h"

// Out of line, so that its loop and registers stay out of every other blend's call.
[[gnu::noinline]] static void blend_rows_by_rule(const BlendJob &job)
{
    for (int row = 0; row < job.height; row++)
        blend_row_plain(job, row, 0);
}

static void run_blend(const BlendJob &job)
{
    if (graphics_device.avx2_usable)
        blend_rows_avx2(job);
    else if (graphics_device.mmx_usable)
        blend_rows_sse2(job);
    else
        blend_rows_by_rule(job);
}

// Cuts the area so that it lies inside every rectangle it touches: the
// destination, the first source and the second, within src2_limit (with a
// mask also the mask's: it lies at the second source's position).
// Straight-line code: every blend passes here, and the weather's narrow ones
// come a few hundred a frame. The sizes are read here, not gathered into a
// table first, which took a store and a load each.
static int clip_blend_area(Point *dst_pos, Point *src1_pos, Point *src2_pos, const Surface *dst, const Surface *src1,
                           Size src2_limit, Size *size)
{
    // In 64 bits: positions and sizes come from callers as they are. A
    // negative position anywhere moves all three by its overhang and takes
    // it from the size; the largest overhang covers the others. Most blends
    // start inside every plane, with no overhang to find.
    int64_t x0 = dst_pos->x, x1 = src1_pos->x, x2 = src2_pos->x;
    int64_t y0 = dst_pos->y, y1 = src1_pos->y, y2 = src2_pos->y;
    int64_t over_x = 0, over_y = 0;
    if ((dst_pos->x | src1_pos->x | src2_pos->x) < 0) {
        over_x = std::max<int64_t>({0, -x0, -x1, -x2});
        x0 += over_x, x1 += over_x, x2 += over_x;
    }
    if ((dst_pos->y | src1_pos->y | src2_pos->y) < 0) {
        over_y = std::max<int64_t>({0, -y0, -y1, -y2});
        y0 += over_y, y1 += over_y, y2 += over_y;
    }
    int64_t w = std::min<int64_t>({(int64_t)size->width - over_x, dst->width - x0, src1->width - x1,
                                   src2_limit.width - x2});
    int64_t h = std::min<int64_t>({(int64_t)size->height - over_y, dst->height - y0, src1->height - y1,
                                   src2_limit.height - y2});
    if (w <= 0 || h <= 0)
        return 0;
    // Everything now lies inside surfaces of at most 16384 pixels a side.
    *dst_pos = Point{(int32_t)x0, (int32_t)y0};
    *src1_pos = Point{(int32_t)x1, (int32_t)y1};
    *src2_pos = Point{(int32_t)x2, (int32_t)y2};
    *size = Size{(int32_t)w, (int32_t)h};
    return 1;
}

static int regions_overlap(Point a, Point b, Size s)
{
    return a.x < b.x + s.width && b.x < a.x + s.width && a.y < b.y + s.height && b.y < a.y + s.height;
}

static int reads_destination_elsewhere(const Surface *source, const Surface *dst, Point pos, Point dst_pos)
{
    return source == dst && (pos.x != dst_pos.x || pos.y != dst_pos.y);
}

// Points *source at a copy of its area when it is the destination at
// another place that overlaps the blended one (*copy then owns the copy).
// 0 when the copy cannot be made.
static int read_overlap_from_copy(Surface *dst, Point dst_pos, Size size, Surface **source, Point *pos,
                                  Surface **copy)
{
    Surface *s = *source;
    Point p = *pos;
    if (s != dst || (p.x == dst_pos.x && p.y == dst_pos.y) || !regions_overlap(p, dst_pos, size))
        return 1;
    *copy = create_surface(size.width, size.height, &dst->format);
    Rect r = {p.x, p.y, p.x + size.width, p.y + size.height};
    if (!*copy || !blit_surface(*copy, 0, 0, s, &r, 0))
        return 0;
    (*copy)->colour_key = s->colour_key;
    *source = *copy;
    *pos = Point{0, 0};
    return 1;
}

static uint8_t *pixel_at(const Surface *s, Point p, int bytes)
{
    return s->pixels + (size_t)p.y * s->pitch + (size_t)p.x * bytes;
}

static BlendChannel channel_of_mask(uint32_t mask)
{
    int shift = __builtin_ctz(mask);
    return BlendChannel{mask, shift, (int)(mask >> shift)};
}

int blend_planes(int dst_plane, int src1_plane, int src2_plane, Point dst_pos, Point src1_pos, Point src2_pos,
                 Size size, uint16_t alpha, const MaskBuffer *mask, int mode)
{
    // 1. Alpha above 255 counts as 255; the destination must exist.
    if (alpha > 255)
        alpha = 255;
    Surface *dst = plane_surface(dst_plane);
    if (!dst)
        return 0;
    Surface *src1 = plane_surface(src1_plane), *src2 = plane_surface(src2_plane);
    if (!src1 || !src2)
        return 0;
    if ((mode & BLEND_MASK) && (!mask || !mask->bytes))
        return 0;
    if (src1->format.bits_per_pixel != dst->format.bits_per_pixel ||
        src2->format.bits_per_pixel != dst->format.bits_per_pixel)
        return 0;
    // 2. Clip against every plane and the mask.
    const int masked = mode & BLEND_MASK;
    const Size src2_limit = {masked ? std::min(src2->width, mask->width) : src2->width,
                             masked ? std::min(src2->height, mask->height) : src2->height};
    if (!clip_blend_area(&dst_pos, &src1_pos, &src2_pos, dst, src1, src2_limit, &size))
        return 1;
    // 3., 5. The job in the screen format. A surface keeps its pixels and
    //    pitch as long as it lives, so the job is made before the locks and
    //    waits over their calls in memory rather than in saved registers.
    //    Every field is set, none zeroed first: clearing the record took a
    //    string store, slow to start, on every call.
    BlendJob job;
    const SurfaceFormat &f = dst->format;
    job.bytes = format_bytes_per_pixel(&f);
    job.channels[0] = channel_of_mask(f.red_mask);
    job.channels[1] = channel_of_mask(f.green_mask);
    job.channels[2] = channel_of_mask(f.blue_mask);
    job.dst = pixel_at(dst, dst_pos, job.bytes);
    job.src1 = pixel_at(src1, src1_pos, job.bytes);
    job.src2 = pixel_at(src2, src2_pos, job.bytes);
    job.dst_pitch = dst->pitch;
    job.src1_pitch = src1->pitch;
    job.src2_pitch = src2->pitch;
    // The mask is addressed at the second source's place in its own plane.
    job.mask = masked ? mask->bytes + (size_t)src2_pos.y * mask->width + src2_pos.x : nullptr;
    job.mask_pitch = masked ? mask->width : 0;
    job.width = size.width;
    job.height = size.height;
    job.alpha = alpha;
    job.mode = mode;
    job.key_bits = job.bytes == 2 ? 0xFFFFu : 0xFFFFFFu;
    job.key = src2->colour_key & job.key_bits;
    // 4. Lock the three (a surface that serves two roles is one lock); only
    //    the blended area of the destination is written, and every pixel of
    //    it when the destination is neither source (no mode keeps a pixel
    //    of the destination).
    int pitch;
    Rect area = {dst_pos.x, dst_pos.y, dst_pos.x + size.width, dst_pos.y + size.height};
    uint8_t *written = src1 != dst && src2 != dst ? lock_surface_to_cover(dst, &area, &pitch)
                                                  : lock_surface_rect(dst, &area, &pitch);
    if (!written || !lock_surface_to_read(src1, &pitch) ||
        !lock_surface_to_read(src2, &pitch))
        return 0;
    // A source that is the destination at another, overlapping place is read
    // from a copy (which keeps its colour key), so that the result does not
    // depend on the order of the pixels. Blending in place (the weather's
    // cells) reads the destination where it writes, which needs no look at all.
    Surface *copies[2] = {nullptr, nullptr};
    if ((reads_destination_elsewhere(src1, dst, src1_pos, dst_pos) &&
         !read_overlap_from_copy(dst, dst_pos, size, &src1, &src1_pos, &copies[0])) ||
        (reads_destination_elsewhere(src2, dst, src2_pos, dst_pos) &&
         !read_overlap_from_copy(dst, dst_pos, size, &src2, &src2_pos, &copies[1]))) {
        destroy_surface(copies[0]);
        destroy_surface(copies[1]);
        return 0;
    }
    if (copies[0] || copies[1]) {
        job.src1 = pixel_at(src1, src1_pos, job.bytes);
        job.src2 = pixel_at(src2, src2_pos, job.bytes);
        job.src1_pitch = src1->pitch;
        job.src2_pitch = src2->pitch;
    }
    run_blend(job);
    // 6.
    if (copies[0] || copies[1]) {
        destroy_surface(copies[0]);
        destroy_surface(copies[1]);
    }
    unlock_surface(src2);
    unlock_surface(src1);
    unlock_surface(dst);
    if (dst_plane == PLANE_BACK_BUFFER)
        graphics_device.quad_on_back_buffer = 0;
    return 1;
}

// Sixteen coverage bytes a step at 32 and 16 bits: non-zero bytes take the colour.
static int fill_row_vector(uint8_t *d, int bytes, const uint8_t *bits, int count, uint32_t pixel)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    if (bytes == 4) {
        const __m128i colour = _mm_set1_epi32((int)pixel);
        for (; x + 4 <= count; x += 4) {
            uint32_t word;
            memcpy(&word, bits + x, 4);
            __m128i b = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)word), zero), zero);
            __m128i paint = _mm_xor_si128(_mm_cmpeq_epi32(b, zero), _mm_set1_epi32(-1));
            __m128i *p = (__m128i *)(d + (size_t)x * 4);
            __m128i old = _mm_loadu_si128(p);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(paint, colour), _mm_andnot_si128(paint, old)));
        }
    } else if (bytes == 2) {
        const __m128i colour = _mm_set1_epi16((short)pixel);
        for (; x + 8 <= count; x += 8) {
            __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(bits + x)), zero);
            __m128i paint = _mm_xor_si128(_mm_cmpeq_epi16(b, zero), _mm_set1_epi16(-1));
            __m128i *p = (__m128i *)(d + (size_t)x * 2);
            __m128i old = _mm_loadu_si128(p);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(paint, colour), _mm_andnot_si128(paint, old)));
        }
    }
    return x;
}

int fill_coverage(int plane, int colour_index, int x, int y, int width, int height, int row_length,
                  const uint8_t *bitmap)
{
    if (!bitmap || colour_index < 0 || colour_index > 15 || row_length < 0)
        return 0;
    // 1. Negative positions start the bitmap later (nothing is left when the
    //    overhang is the whole width or height).
    if (x < 0) {
        if ((int64_t)width + x <= 0)
            return 0;
        width += x;
        bitmap += -(int64_t)x;
        x = 0;
    }
    if (y < 0) {
        if ((int64_t)height + y <= 0)
            return 0;
        height += y;
        bitmap += (size_t)row_length * (size_t)(-(int64_t)y);
        y = 0;
    }
    if (width <= 0 || height <= 0)
        return 0;
    // 3. The plane; the area is cut at its right and bottom edges.
    Surface *surface = plane_surface(plane);
    int pitch;
    if (!surface || !lock_surface_to_read(surface, &pitch))
        return 0;
    if (x >= surface->width || y >= surface->height) {
        unlock_surface(surface);
        return 0;
    }
    if (width > surface->width - x)
        width = surface->width - x;
    if (height > surface->height - y)
        height = surface->height - y;
    Rect area = {x, y, x + width, y + height};
    note_surface_write(surface, &area);
    // 4. The table colour in the screen format.
    const uint8_t *c = text_colours_top[colour_index];
    uint32_t pixel = colour_to_pixel((uint32_t)c[2] | ((uint32_t)c[1] << 8) | ((uint32_t)c[0] << 16));
    // 5. Any non-zero byte paints the full colour.
    int bytes = format_bytes_per_pixel(&surface->format);
    for (int row = 0; row < height; row++) {
        uint8_t *d = surface->pixels + (size_t)(y + row) * pitch + (size_t)x * bytes;
        const uint8_t *bits = bitmap + (size_t)row * row_length;
        int done = graphics_device.mmx_usable ? fill_row_vector(d, bytes, bits, width, pixel) : 0;
        for (int i = done; i < width; i++)
            if (bits[i])
                store_pixel_bytes(d + (size_t)i * bytes, bytes, pixel);
    }
    // 6.
    unlock_surface(surface);
    if (plane == PLANE_BACK_BUFFER)
        graphics_device.quad_on_back_buffer = 0;
    return 1;
}
