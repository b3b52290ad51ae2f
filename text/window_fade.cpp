// The window fade's squeezed frame 0, kept from pass to pass and fade to
// fade: each height of the fade's schedule has its rows in plane 8 (the
// picture) and in three masks of the plane's size (frame 0's mask scaled by
// the window alpha and squeezed; that scaled by the show's and the hide's
// progress, one mask serving both where the two products agree), and where
// each faded mask is not clear. Owns window_fade_heights. The skin's load
// makes them for the schedule then in force, so that a fade finds them made.
#include "text/window_fade.h"

#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/mask.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "scene/mask_rect.h"
#include "script/compose.h"
#include "text/message_window.h"
#include "text/text_links.h"

enum {
    FADE_WIDTH = 800,
    FADE_HEIGHT = 200,
    // Rows of plane 8 at most (about 8 MB with the masks): the ten steps of
    // the usual fade keep 1100; the heights of a longer schedule that do not
    // fit share the last 200 rows and are squeezed on every pass.
    FADE_ROWS_LIMIT = 2400,
    // Where a way's faded rows are: its own faded mask, or the squeezed one
    // (a progress whose products are the bytes themselves).
    FADED_IN_SQUEEZED = 2,
};

// What the kept rows were made from; for each height its first row (-1 none),
// whether it is kept (made once), whether it is made, and for each way the
// progress its faded rows were scaled by (-1 none), the mask that holds them
// (either way's or the squeezed one) and the part of them that is not 0.
struct WindowFadeHeights {
    const Surface *skin, *plane;
    uint64_t skin_stamp, plane_stamp;
    std::vector<uint8_t> skin_mask;
    const uint8_t *skin_mask_at;
    MaskBuffer alpha_mask;  // frame 0's mask scaled by the alpha, squeezed from
    int mask_width, mask_height, alpha, smooth, steps, scratch_row, scratch_rows;
    int row_of[FADE_HEIGHT + 1];
    int made[FADE_HEIGHT + 1];
    double faded_by[2][FADE_HEIGHT + 1];
    int faded_in[2][FADE_HEIGHT + 1];
    Rect shown[2][FADE_HEIGHT + 1];
    MaskBuffer squeezed, faded[2];
};

WindowFadeHeights window_fade_heights;

int window_fade_height(double p)
{
    return (int)floor((double)FADE_HEIGHT * p + 0.5);
}

double window_fade_progress(int step, int steps, int fade_in)
{
    double p = (double)step / steps;
    return fade_in ? p : 1 - p;
}

void forget_window_fade()
{
    WindowFadeHeights &k = window_fade_heights;
    free_mask_buffer(&k.alpha_mask);
    free_mask_buffer(&k.squeezed);
    free_mask_buffer(&k.faded[0]);
    free_mask_buffer(&k.faded[1]);
    std::vector<uint8_t>().swap(k.skin_mask);
    if (k.plane && plane_surface(WINDOW_FADE_PLANE) == k.plane)
        release_plane(WINDOW_FADE_PLANE);
    k.skin = k.plane = nullptr;
}

// 1 while the kept rows were made from frame 0 and its mask as they are, with
// the alpha, smoothing and schedule of this pass, in plane 8 as they left it.
// A new skin writes frame 0's plane with its mask; the mask's bytes are
// compared only where compare_mask is set (the first pass of a fade), so
// that a mask changed in place between fades is seen without reading it on
// every pass.
static int heights_still_hold(const SkinFrame &f, int alpha, int smooth, int steps, int compare_mask)
{
    const WindowFadeHeights &k = window_fade_heights;
    const Surface *skin = plane_surface(SKIN_FIRST_PLANE), *plane = plane_surface(WINDOW_FADE_PLANE);
    size_t bytes = (size_t)f.mask.width * f.mask.height;
    return k.plane && plane == k.plane && plane->write_stamp == k.plane_stamp && skin == k.skin &&
           skin->write_stamp == k.skin_stamp && alpha == k.alpha && smooth == k.smooth && steps == k.steps &&
           f.mask.width == k.mask_width && f.mask.height == k.mask_height && bytes == k.skin_mask.size() &&
           f.mask.bytes == k.skin_mask_at && (!compare_mask || memcmp(f.mask.bytes, k.skin_mask.data(), bytes) == 0);
}

// Lays the schedule's heights out one above the other while they fit, the
// shared rows under them (as many as height, the height of this pass, past
// the window; else the window's where a height has no rows of its own, or
// the pass's height (0: no pass) has none; else none), and makes plane 8 and
// the masks for them with nothing made yet.
static int lay_out_heights(SkinFrame &f, int alpha, int smooth, int steps, int height)
{
    WindowFadeHeights &k = window_fade_heights;
    forget_window_fade();
    for (int h = 0; h <= FADE_HEIGHT; h++) {
        k.row_of[h] = -1;
        k.made[h] = 0;
        k.faded_by[0][h] = k.faded_by[1][h] = -1;
        k.faded_in[0][h] = 0;
        k.faded_in[1][h] = 1;
    }
    int rows = 0, left_out = 0;
    for (int step = 1; step <= steps; step++)
        for (int h : {window_fade_height(window_fade_progress(step, steps, 1)),
                      window_fade_height(window_fade_progress(step, steps, 0))})
            if (h > 0 && k.row_of[h] < 0 && rows + h <= FADE_ROWS_LIMIT - FADE_HEIGHT) {
                k.row_of[h] = rows;
                rows += h;
            } else if (h > 0 && k.row_of[h] < 0) {
                left_out = 1;
            }
    k.scratch_row = rows;
    k.scratch_rows = height > FADE_HEIGHT ? height : left_out || (height > 0 && k.row_of[height] < 0) ? FADE_HEIGHT : 0;
    rows += k.scratch_rows;
    if (!create_plane(WINDOW_FADE_PLANE, FADE_WIDTH, rows) || !create_mask_buffer(&k.squeezed, FADE_WIDTH, rows) ||
        !create_mask_buffer(&k.faded[0], FADE_WIDTH, rows) || !create_mask_buffer(&k.faded[1], FADE_WIDTH, rows) ||
        !create_mask_buffer(&k.alpha_mask, f.mask.width, f.mask.height)) {
        k.plane = plane_surface(WINDOW_FADE_PLANE);
        forget_window_fade();
        return 0;
    }
    size_t mask_bytes = (size_t)f.mask.width * f.mask.height;
    k.skin_mask.assign(f.mask.bytes, f.mask.bytes + mask_bytes);
    k.skin_mask_at = f.mask.bytes;
    // Scaled in place as every draw of the frame scales it, and put back.
    Rect all = {0, 0, f.width, f.height};
    MaskRectBackup backup;
    scale_mask_rect(&all, &backup, alpha, &f.mask);
    memcpy(k.alpha_mask.bytes, f.mask.bytes, mask_bytes);
    restore_mask_rect(&backup);
    k.mask_width = f.mask.width;
    k.mask_height = f.mask.height;
    k.skin = plane_surface(SKIN_FIRST_PLANE);
    k.skin_stamp = k.skin->write_stamp;
    k.plane = plane_surface(WINDOW_FADE_PLANE);
    k.plane_stamp = k.plane->write_stamp;
    k.alpha = alpha;
    k.smooth = smooth;
    k.steps = steps;
    return 1;
}

// Frame 0 stretched to height rows from row, through its mask scaled by the
// window alpha; the rows are left black and clear when the stretch fails.
static void squeeze_frame(const SkinFrame &f, int row, int height)
{
    WindowFadeHeights &k = window_fade_heights;
    Rect all = {0, 0, f.width, f.height}, dst = {0, row, FADE_WIDTH, row + height};
    int made = stretch_plane(WINDOW_FADE_PLANE, SKIN_FIRST_PLANE, &dst, &all, &k.squeezed, &k.alpha_mask, k.smooth);
    if (!made) {
        clear_plane_rect(WINDOW_FADE_PLANE, &dst);
        memset(k.squeezed.bytes + (size_t)row * FADE_WIDTH, 0, (size_t)height * FADE_WIDTH);
    }
    k.plane_stamp = k.plane->write_stamp;
}

// The squeeze of height rows at row, made once where the height is kept.
static void squeeze_height(const SkinFrame &f, int row, int height, int kept)
{
    WindowFadeHeights &k = window_fade_heights;
    if (kept && k.made[height])
        return;
    squeeze_frame(f, row, height);
    if (kept)
        k.made[height] = 1;
}

// The factor m below 65536 for which (v * m) >> 16 is the product of
// every byte v and p as the table holds it; 0 when there is none (p of 1 or
// more, or a product that falls just short of a whole number).
static uint32_t fade_factor(const uint8_t table[256], double p)
{
    if (!(p >= 0 && p < 1))
        return 0;
    uint32_t near = (uint32_t)(p * 65536);
    for (uint32_t m = near; m <= near + 1 && m < 65536; m++) {
        int v = 0;
        while (v < 256 && ((v * m) >> 16) == table[v])
            v++;
        if (v == 256)
            return m;
    }
    return 0;
}

// Each byte's product with p as the faded mask holds it: in double
// precision, truncated, its low byte (p passes 1 only in a fade whose steps
// were made fewer while it ran).
static void make_fade_table(uint8_t table[256], double p)
{
    for (int v = 0; v < 256; v++)
        table[v] = (uint8_t)(int)(v * p);
}

// 1 when every byte is its own product.
static int fade_table_keeps_bytes(const uint8_t table[256])
{
    for (int v = 0; v < 256; v++)
        if (table[v] != v)
            return 0;
    return 1;
}

// 1 when progress q gives the bytes the table holds.
static int fade_table_of(const uint8_t table[256], double q)
{
    uint8_t other[256];
    make_fade_table(other, q);
    return memcmp(table, other, 256) == 0;
}

// The squeezed mask's rows through the table of progress p into the faded
// mask; where one 16-bit factor gives every product, sixteen bytes go a step.
static void fade_mask_rows(uint8_t *out, const uint8_t *in, size_t count, const uint8_t table[256], double p)
{
    size_t i = 0;
    if (uint32_t m = fade_factor(table, p)) {
        const __m128i factor = _mm_set1_epi16((short)m), zero = _mm_setzero_si128();
        for (; i + 16 <= count; i += 16) {
            __m128i v = _mm_loadu_si128((const __m128i *)(in + i));
            __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(v, zero), factor);
            __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(v, zero), factor);
            _mm_storeu_si128((__m128i *)(out + i), _mm_packus_epi16(low, high));
        }
    }
    for (; i < count; i++)
        out[i] = table[in[i]];
}

static uint64_t word_at(const uint8_t *p)
{
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

// The smallest rectangle of rows rows of the mask (FADE_WIDTH bytes each)
// that holds every byte not 0; empty (right 0) when every byte is 0.
static Rect shown_part(const uint8_t *m, int rows)
{
    Rect r = {FADE_WIDTH, rows, 0, 0};
    for (int y = 0; y < rows; y++) {
        const uint8_t *row = m + (size_t)y * FADE_WIDTH;
        // Eight bytes a step (FADE_WIDTH is a multiple of 8), then the byte
        // within the word, the first in memory the lowest.
        int left = 0, right = FADE_WIDTH;
        uint64_t w = 0;
        while (left < FADE_WIDTH && !(w = word_at(row + left)))
            left += 8;
        if (left == FADE_WIDTH)
            continue;
        left += __builtin_ctzll(w) / 8;
        while (!(w = word_at(row + right - 8)))
            right -= 8;
        right -= __builtin_clzll(w) / 8;
        r.left = left < r.left ? left : r.left;
        r.right = right > r.right ? right : r.right;
        r.top = y < r.top ? y : r.top;
        r.bottom = y + 1;
    }
    return r;
}

// Ors together the pixels of r (cut to the surface), 16-bit ones doubled to
// fill 32 bits.
static uint64_t or_of_pixels(const uint8_t *pixels, int pitch, const Surface *s, Rect r, int bytes)
{
    uint64_t seen = 0;
    if (!cut_rect(&r, s->width, s->height))
        return 0;
    size_t row_bytes = (size_t)(r.right - r.left) * bytes, words = row_bytes / 8;
    for (int y = r.top; y < r.bottom; y++) {
        const uint8_t *row = pixels + (size_t)y * pitch + (size_t)r.left * bytes;
        for (size_t i = 0; i < words; i++) {
            uint64_t w;
            memcpy(&w, row + i * 8, 8);
            seen |= w;
        }
        for (size_t i = words * 8; i < row_bytes; i += bytes)
            seen |= load_pixel_bytes(row + i, bytes) * (bytes == 2 ? 0x10001ull : 1);
    }
    return seen;
}

// 1 when the pixels of r outside its part shown (relative to r; empty: none
// shown) hold nothing outside their colour channels: a masked blend writes
// the channels alone, so where its mask is 0 it leaves such pixels as they
// are. 24-bit pixels are all channels.
static int only_channel_bits(Surface *s, Rect r, Rect shown)
{
    int bytes = format_bytes_per_pixel(&s->format), pitch;
    if (bytes == 3)
        return 1;
    const uint8_t *pixels = lock_surface_to_read(s, &pitch);
    if (!pixels)
        return 0;
    uint32_t stray = ~(s->format.red_mask | s->format.green_mask | s->format.blue_mask);
    if (bytes == 2)
        stray = (stray & 0xFFFFu) * 0x10001u;
    uint64_t stray_words = ((uint64_t)stray << 32) | stray, seen = 0;
    const Rect inner = {r.left + shown.left, r.top + shown.top, r.left + shown.right, r.top + shown.bottom};
    Rect rim[4];
    int n = rect_outside(r, inner, rim);
    for (int i = 0; i < n; i++)
        seen |= or_of_pixels(pixels, pitch, s, rim[i], bytes);
    unlock_surface(s);
    return (seen & stray_words) == 0;
}

// The rows of way at progress p for height (from row) faded; in: the mask
// that holds them, shown: their part not 0. Heights past the window are not
// kept. The other way's rows serve where its progress gives the same
// products, the squeezed rows where the products are the bytes; rows of this
// way's own made again first let go of the other way, were it reading them.
static void fade_height(int row, int height, int kept, int way, double p, int *in, Rect *shown)
{
    WindowFadeHeights &k = window_fade_heights;
    size_t first = (size_t)row * FADE_WIDTH;
    int other = 1 - way;
    *shown = kept ? k.shown[way][height] : Rect{};
    *in = kept ? k.faded_in[way][height] : way;
    if (kept && k.faded_by[way][height] == p)
        return;
    uint8_t table[256];
    make_fade_table(table, p);
    if (fade_table_keeps_bytes(table)) {
        *in = FADED_IN_SQUEEZED;
        *shown = shown_part(k.squeezed.bytes + first, height);
    } else if (kept && k.faded_by[other][height] >= 0 && fade_table_of(table, k.faded_by[other][height])) {
        *in = k.faded_in[other][height];
        *shown = k.shown[other][height];
    } else {
        if (kept && k.faded_in[other][height] == way)
            k.faded_by[other][height] = -1;
        *in = way;
        fade_mask_rows(k.faded[way].bytes + first, k.squeezed.bytes + first, (size_t)height * FADE_WIDTH, table, p);
        *shown = shown_part(k.faded[way].bytes + first, height);
    }
    if (kept) {
        k.faded_by[way][height] = p;
        k.faded_in[way][height] = *in;
        k.shown[way][height] = *shown;
    }
}

// Frame 0 with its mask, or null when either is missing.
static SkinFrame *fade_frame()
{
    if (window_skin.frame_count < 1 || !plane_surface(SKIN_FIRST_PLANE) || !window_skin.frames[0].mask.bytes)
        return nullptr;
    return &window_skin.frames[0];
}

int window_fade_steps()
{
    int ms = script_variable(VAR_WINDOW_FADE_MS);
    if (ms == 0)
        return 10;
    int steps = (int)(ms * (1.0 / 15));
    return steps < 1 ? 1 : steps;
}

void prepare_window_fade()
{
    SkinFrame *f = fade_frame();
    if (!f)
        return;
    WindowFadeHeights &k = window_fade_heights;
    int alpha = window_alpha(), smooth = config_values.values[CONFIG_USE_FILT] != 0, steps = window_fade_steps();
    if (!heights_still_hold(*f, alpha, smooth, steps, 1) && !lay_out_heights(*f, alpha, smooth, steps, 0))
        return;
    // Each pass of the show and of the hide, its progress as the fade makes it.
    for (int step = 1; step <= steps; step++)
        for (int way : {0, 1}) {
            double p = window_fade_progress(step, steps, !way);
            int height = window_fade_height(p), in;
            Rect shown;
            if (height < 1 || k.row_of[height] < 0)
                continue;
            squeeze_height(*f, k.row_of[height], height, 1);
            fade_height(k.row_of[height], height, 1, way, p, &in, &shown);
        }
}

void blend_squeezed_window(Point at, int height, double p, int fade_in, int steps, int first_pass)
{
    SkinFrame *frame = fade_frame();
    if (!frame || height < 1)
        return;
    SkinFrame &f = *frame;
    WindowFadeHeights &k = window_fade_heights;
    int alpha = window_alpha(), smooth = config_values.values[CONFIG_USE_FILT] != 0;
    // A fade whose steps were made fewer while it ran grows past the window:
    // those rows are made for the pass alone. A height without rows of its
    // own where there are no shared rows lays the rows out again with them.
    int tall = height > FADE_HEIGHT;
    int hold = !tall && heights_still_hold(f, alpha, smooth, steps, first_pass) &&
               (k.row_of[height] >= 0 || k.scratch_rows >= height);
    if (!hold && !lay_out_heights(f, alpha, smooth, steps, height))
        return;
    int kept = !tall && k.row_of[height] >= 0, row = kept ? k.row_of[height] : k.scratch_row, in;
    Rect shown;
    squeeze_height(f, row, height, kept);
    fade_height(row, height, kept, fade_in ? 0 : 1, p, &in, &shown);
    MaskBuffer *faded = in == FADED_IN_SQUEEZED ? &k.squeezed : &k.faded[in];
    // Where the faded mask is 0 the blend changes nothing but stray bits, so
    // that without them only the part shown is read, written and presented.
    // The scene is read from where plane 1 is copied back from while nothing
    // was drawn over it there, so that what the blend sets is not copied.
    Rect whole = {0, 0, FADE_WIDTH, height}, under = {at.x, at.y, at.x + FADE_WIDTH, at.y + height};
    int scene = plane_of_scene_under(&under);
    if (!rect_contains(&shown, &whole) && !only_channel_bits(plane_surface(scene), under, shown))
        shown = whole;
    if (shown.right > shown.left)
        blend_planes(PLANE_COMPOSITION, scene, WINDOW_FADE_PLANE, {at.x + shown.left, at.y + shown.top},
                     {at.x + shown.left, at.y + shown.top}, {shown.left, row + shown.top},
                     {shown.right - shown.left, shown.bottom - shown.top}, 255, faded, BLEND_MASK);
    if (tall)
        forget_window_fade();
}
