// The full-screen effects: zooms, jitter, rule wipe, rotation, slides and
// the wave, over whole planes. The rule wipe has an SSE2 path that gives the
// plain loop's pixels. Stateless.
#include "graphics/fullscreen_effects.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>
#include <vector>

#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/plane_blt.h"
#include "graphics/planes.h"
#include "platform/random.h"

enum { SCREEN_W = 800, SCREEN_H = 600, ZOOM_STEPS = 32 };

static const double DEGREE = 0.017453292519943295;
static const double FOUR_PI = 12.566370614359172;

int mix_planes(int dst_plane, int a_plane, int b_plane, int alpha)
{
    if (alpha < 0)
        alpha = 0;
    return blend_planes(dst_plane, a_plane, b_plane, {0, 0}, {0, 0}, {0, 0}, {SCREEN_W, SCREEN_H},
                        (uint16_t)(alpha > 255 ? 255 : alpha), nullptr, BLEND_MIX);
}

Rect zoom_inset_rect(int w, int h, int k)
{
    Rect r;
    r.left = (w / 64) * k;
    r.top = (int)(h * k / 64.0);
    r.right = w - r.left;
    r.bottom = h - r.top;
    return r;
}

// The whole of src scaled into the inset rectangle for k of plane 2040. The
// rest of 2040 is cleared first, so that every pass looks as on a freshly
// created plane whatever an earlier effect left there.
static int zoom_into_scratch(int src_plane, int k)
{
    int w, h, sw, sh;
    if (!get_plane_size(PLANE_COMPOSITION, &w, &h) || !get_plane_size(src_plane, &sw, &sh))
        return 0;
    fill_plane(PLANE_SCRATCH_2040, 0);
    Rect inset = zoom_inset_rect(w, h, k);
    Rect whole = {0, 0, sw, sh};
    return blt_plane(PLANE_SCRATCH_2040, &inset, src_plane, &whole);
}

static int planes_exist(std::initializer_list<int> planes)
{
    for (int p : planes)
        if (!plane_surface(p))
            return 0;
    return 1;
}

int draw_zoom_fade(int picture_plane, int base_plane, int step)
{
    // 1.-2.
    int s = step < 0 ? 0 : step > ZOOM_STEPS ? ZOOM_STEPS : step;
    if (!planes_exist({PLANE_COMPOSITION, picture_plane, base_plane, PLANE_SCRATCH_2040}))
        return 0;
    // 3.-4.
    if (!zoom_into_scratch(picture_plane, ZOOM_STEPS - s)) {
        blt_plane_whole(PLANE_COMPOSITION, base_plane);
        return 0;
    }
    // 5.
    mix_planes(PLANE_COMPOSITION, base_plane, PLANE_SCRATCH_2040, 8 * s);
    return 1;
}

int draw_line_jitter(int alpha, int dst_plane, int incoming_plane, int outgoing_plane)
{
    // 1.-2.
    if (alpha > 255)
        alpha = 255;
    if (alpha <= 0)
        return 1;
    int w, h;
    if (!get_plane_size(dst_plane, &w, &h) || !planes_exist({incoming_plane, outgoing_plane}))
        return 0;
    // 3.
    blend_planes(dst_plane, outgoing_plane, incoming_plane, {0, 0}, {0, 0}, {0, 0}, {w, h}, (uint16_t)alpha,
                 nullptr, BLEND_MIX);
    // 4.-5. Each row moved within the plane; the list clips at both edges.
    int a = alpha < 128 ? alpha : 256 - alpha;
    for (int y = 0; y < h; y++) {
        int r = next_random() % a - a / 2;
        Rect src = {0, y, w, y + 1}, dst = {r, y, r + w, y + 1};
        BlitListEntry list[2] = {{dst_plane, dst_plane, &src, &dst, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
    }
    return 1;
}

// Pixels from..w of one row: first where the mask byte passes the test.
template <int BYTES>
static void wipe_row_plain(uint8_t *d, const uint8_t *p1, const uint8_t *p2, const uint8_t *m, int from, int w,
                           int threshold, int above)
{
    for (int x = from; x < w; x++) {
        int take_first = above ? m[x] > threshold : m[x] < threshold;
        memcpy(d + (size_t)x * BYTES, (take_first ? p1 : p2) + (size_t)x * BYTES, BYTES);
    }
}

// Four (32 bits) or eight (16 bits) pixels a step; returns the pixels done.
static int wipe_row_sse2(int bytes, uint8_t *d, const uint8_t *p1, const uint8_t *p2, const uint8_t *m, int w,
                         int threshold, int above)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    if (bytes == 4) {
        const __m128i t = _mm_set1_epi32(threshold);
        for (; x + 4 <= w; x += 4) {
            int32_t bits;
            memcpy(&bits, m + x, 4);
            __m128i mv = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
            __m128i take = above ? _mm_cmpgt_epi32(mv, t) : _mm_cmplt_epi32(mv, t);
            __m128i a = _mm_loadu_si128((const __m128i *)(p1 + (size_t)x * 4));
            __m128i b = _mm_loadu_si128((const __m128i *)(p2 + (size_t)x * 4));
            _mm_storeu_si128((__m128i *)(d + (size_t)x * 4),
                             _mm_or_si128(_mm_and_si128(take, a), _mm_andnot_si128(take, b)));
        }
    } else if (bytes == 2) {
        const __m128i t = _mm_set1_epi16((short)threshold);
        for (; x + 8 <= w; x += 8) {
            __m128i mv = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(m + x)), zero);
            __m128i take = above ? _mm_cmpgt_epi16(mv, t) : _mm_cmplt_epi16(mv, t);
            __m128i a = _mm_loadu_si128((const __m128i *)(p1 + (size_t)x * 2));
            __m128i b = _mm_loadu_si128((const __m128i *)(p2 + (size_t)x * 2));
            _mm_storeu_si128((__m128i *)(d + (size_t)x * 2),
                             _mm_or_si128(_mm_and_si128(take, a), _mm_andnot_si128(take, b)));
        }
    }
    return x;
}

int draw_rule_wipe(const MaskBuffer *mask, int first_plane, int second_plane, int threshold, int above)
{
    // 1.
    if (!mask || !mask->bytes)
        return 0;
    // 2. Every plane and the mask of plane 1's size (smaller masks are refused).
    Surface *dst = plane_surface(PLANE_COMPOSITION), *first = plane_surface(first_plane),
            *second = plane_surface(second_plane);
    if (!dst || !first || !second || !mask_fits(mask, dst->width, dst->height))
        return 0;
    for (const Surface *s : {first, second})
        if (s->width != dst->width || s->height != dst->height)
            return 0;
    if (!lock_surface_to_read(first, nullptr))
        return 0;
    if (!lock_surface_to_read(second, nullptr)) {
        unlock_surface(first);
        return 0;
    }
    if (!lock_surface(dst, nullptr)) {
        unlock_surface(second);
        unlock_surface(first);
        return 0;
    }
    // 3.
    int bytes = format_bytes_per_pixel(&dst->format);
    threshold &= 0xFF;
    for (int y = 0; y < dst->height; y++) {
        uint8_t *d = dst->pixels + (size_t)y * dst->pitch;
        const uint8_t *p1 = first->pixels + (size_t)y * first->pitch;
        const uint8_t *p2 = second->pixels + (size_t)y * second->pitch;
        const uint8_t *m = mask->bytes + (size_t)y * mask->width;
        int done = graphics_device.mmx_usable ? wipe_row_sse2(bytes, d, p1, p2, m, dst->width, threshold, above) : 0;
        if (bytes == 4)
            wipe_row_plain<4>(d, p1, p2, m, done, dst->width, threshold, above);
        else if (bytes == 2)
            wipe_row_plain<2>(d, p1, p2, m, done, dst->width, threshold, above);
        else
            wipe_row_plain<3>(d, p1, p2, m, done, dst->width, threshold, above);
    }
    // 4.
    unlock_surface(second);
    unlock_surface(first);
    unlock_surface(dst);
    return 1;
}

int draw_zoom_rule(int zoomed_plane, int toward_plane, int step, const MaskBuffer *mask, int inverse)
{
    // 1.-2.
    int s = step < 0 ? 0 : step > ZOOM_STEPS ? ZOOM_STEPS : step;
    if (!mask || !mask->bytes)
        return 0;
    int k = inverse ? s : ZOOM_STEPS - s;
    if (!planes_exist({PLANE_COMPOSITION, zoomed_plane, toward_plane, PLANE_SCRATCH_2040}))
        return 0;
    // 3.
    if (!zoom_into_scratch(zoomed_plane, k)) {
        blt_plane_whole(PLANE_COMPOSITION, toward_plane);
        return 0;
    }
    // 4.-6.
    mix_planes(PLANE_SCRATCH_2040, PLANE_SCRATCH_2040, toward_plane, 8 * k);
    blend_planes(PLANE_COMPOSITION, PLANE_SCRATCH_2040, zoomed_plane, {0, 0}, {0, 0}, {0, 0}, {SCREEN_W, SCREEN_H},
                 0, mask, BLEND_MASK);
    return 1;
}

// Destination blocks of 32 rows by 64 pixels, so that the source pixels one
// block reads lie close together; every pixel gets the same integers as a
// plain walk over the rows would give it.
enum { ROTATE_BLOCK_ROWS = 32, ROTATE_BLOCK_COLUMNS = 64 };

template <int BYTES>
static void rotate_rows(Surface *dst, const Surface *src, int c, int s, int wrap)
{
    int sw = src->width, sh = src->height;
    int cx = dst->width / 2, cy = dst->height / 2;
    for (int y0 = 0; y0 < sh; y0 += ROTATE_BLOCK_ROWS)
        for (int x0 = 0; x0 < sw; x0 += ROTATE_BLOCK_COLUMNS) {
            int y1 = y0 + ROTATE_BLOCK_ROWS < sh ? y0 + ROTATE_BLOCK_ROWS : sh;
            int x1 = x0 + ROTATE_BLOCK_COLUMNS < sw ? x0 + ROTATE_BLOCK_COLUMNS : sw;
            for (int y = y0; y < y1; y++) {
                uint8_t *d = dst->pixels + (size_t)y * dst->pitch;
                int dy = y - cy;
                // c x dx - s x dy and s x dx + c x dy, stepped by c and s along the row.
                int nx = c * (x0 - cx) - s * dy, ny = s * (x0 - cx) + c * dy;
                for (int x = x0; x < x1; x++, nx += c, ny += s) {
                    int sx = sw / 2 + (nx >> 10), sy = sh / 2 + (ny >> 10);
                    if (wrap) {
                        sx += sx < 0 ? sw : sx >= sw ? -sw : 0;
                        sy += sy < 0 ? sh : sy >= sh ? -sh : 0;
                    }
                    uint8_t *out = d + (size_t)x * BYTES;
                    if ((unsigned)sx < (unsigned)sw && (unsigned)sy < (unsigned)sh)
                        memcpy(out, src->pixels + (size_t)sy * src->pitch + (size_t)sx * BYTES, BYTES);
                    else
                        memset(out, 0, BYTES);
                }
            }
        }
}

int rotate_plane(int dst_plane, int src_plane, double angle, int wrap)
{
    // 1.
    Surface *dst = plane_surface(dst_plane), *src = plane_surface(src_plane);
    if (!dst || !src || dst == src || dst->width != src->width || dst->height != src->height)
        return 0;
    int c = (int)(1024 * cos(angle * DEGREE));
    int s = (int)(1024 * sin(angle * DEGREE));
    // 2.
    if (!lock_surface_pair(src, dst))
        return 0;
    // 3.-5.
    int bytes = format_bytes_per_pixel(&dst->format);
    if (bytes == 4)
        rotate_rows<4>(dst, src, c, s, wrap);
    else if (bytes == 2)
        rotate_rows<2>(dst, src, c, s, wrap);
    else
        rotate_rows<3>(dst, src, c, s, wrap);
    // 6.
    unlock_surface_pair(src, dst);
    return 1;
}

// The slides: the part of outgoing that stays, then the part of incoming that
// has come in, along x (horizontal) or y.
static int draw_slide(int offset, int incoming_plane, int outgoing_plane, int horizontal)
{
    int w, h;
    if (!get_plane_size(PLANE_COMPOSITION, &w, &h))
        return 0;
    int extent = horizontal ? w : h;
    // 1.
    if (offset < extent) {
        Rect src = horizontal ? Rect{offset, 0, w, h} : Rect{0, offset, w, h};
        Rect dst = horizontal ? Rect{0, 0, w - offset, h} : Rect{0, 0, w, h - offset};
        if (!blt_plane(PLANE_COMPOSITION, &dst, outgoing_plane, &src))
            return 0;
    }
    // 2.
    if (offset == 0)
        return 1;
    // 3.
    if (offset > extent)
        offset = extent;
    Rect src = horizontal ? Rect{0, 0, offset, h} : Rect{0, 0, w, offset};
    Rect dst = horizontal ? Rect{w - offset, 0, w, h} : Rect{0, h - offset, w, h};
    return blt_plane(PLANE_COMPOSITION, &dst, incoming_plane, &src);
}

int draw_slide_horizontal(int offset, int incoming_plane, int outgoing_plane)
{
    return draw_slide(offset, incoming_plane, outgoing_plane, 1);
}

int draw_slide_vertical(int offset, int incoming_plane, int outgoing_plane)
{
    return draw_slide(offset, incoming_plane, outgoing_plane, 0);
}

// The columns of the wave walked row by row: each column keeps the state of
// its own stretch (the same integer steps as stretching it alone), and the
// rows are read and written in order.
template <int BYTES>
static void wave_columns(Surface *dst, const Surface *src, const int *from, const int *span)
{
    int w = dst->width, h = dst->height;
    std::vector<int> sy(from, from + w), acc((size_t)w, 0);
    for (int y = 0; y < h; y++) {
        uint8_t *d = dst->pixels + (size_t)y * dst->pitch;
        for (int x = 0; x < w; x++) {
            memcpy(d + (size_t)x * BYTES, src->pixels + (size_t)sy[x] * src->pitch + (size_t)x * BYTES, BYTES);
            sy[x] += span[x] / h;
            acc[x] += span[x] % h;
            if (acc[x] >= h) {
                acc[x] -= h;
                sy[x]++;
            }
        }
    }
}

int draw_wave(int dst_plane, int src_plane, int columns, int amplitude, int phase)
{
    // 1.
    Surface *dst = plane_surface(dst_plane), *src = plane_surface(src_plane);
    if (!graphics_device.ready || !dst || !src)
        return 0;
    int w = dst->width, h = dst->height;
    // 2.-3. One stretched copy per row (column); a span outside src is refused
    // by the copy.
    int lines = columns ? w : h, across = columns ? h : w;
    double k = FOUR_PI / lines;
    std::vector<int> from((size_t)lines), span((size_t)lines);
    for (int i = 0; i < lines; i++) {
        int r = (int)(sin((phase + i) * k) * amplitude) % across;
        from[i] = r > 0 ? r : 0;
        span[i] = (across + r < across ? across + r : across) - from[i];
    }
    if (!columns || dst == src) {
        for (int i = 0; i < lines; i++) {
            Rect s = columns ? Rect{i, from[i], i + 1, from[i] + span[i]} : Rect{from[i], i, from[i] + span[i], i + 1};
            Rect d = columns ? Rect{i, 0, i + 1, h} : Rect{0, i, w, i + 1};
            stretch_surface(dst, &d, src, &s);
        }
        return 1;
    }
    // Every column's copy would be refused by a source smaller than dst.
    if (src->width < w || src->height < h || src->lost || dst->lost ||
        src->format.bits_per_pixel != dst->format.bits_per_pixel)
        return 1;
    int bytes = format_bytes_per_pixel(&dst->format);
    if (bytes == 4)
        wave_columns<4>(dst, src, from.data(), span.data());
    else if (bytes == 2)
        wave_columns<2>(dst, src, from.data(), span.data());
    else
        wave_columns<3>(dst, src, from.data(), span.data());
    // 4.
    return 1;
}
