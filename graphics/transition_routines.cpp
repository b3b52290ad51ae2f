// The 21 screen transition routines and their table. The pixel routines copy
// runs of the new picture over a fresh copy of the old one; the others work
// with rectangle copies, stretches, fills and blends of whole planes.
// Owns `transition_routines` and `transition_step_limits`.
#include "graphics/transition_routines.h"

#include <cstring>

#include "graphics/blend.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/planes.h"
#include "graphics/plane_blt.h"

enum {
    BAND = 16,       // rows or columns of a blind or cascade band
    TILE_SIDE = 40,  // the tile fade's tiles
    CHECK_WIDTH = 80,
    CHECK_HEIGHT = 60,
    SOFT_EDGE_ROWS = 12,
    SOFT_EDGE_STEP = 20,  // alpha added per row of the soft edge
    MOSAIC_STEPS = 18,
};

static int clamp_step(int step, int limit)
{
    return step < 0 ? 0 : step > limit ? limit : step;
}

static int clamp_int(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

// The locked destination and new picture of a pixel routine.
struct RoutineFrame {
    Surface *dst, *src;
    int w, h, bytes;
};

static int same_size(const Surface *a, const Surface *b)
{
    return a->width == b->width && a->height == b->height && a->format.bits_per_pixel == b->format.bits_per_pixel;
}

// Rows y0 .. y0 + count - 1 of from onto the same rows of to, cut to the
// plane; a band of rows is one copy when both planes store their rows alike.
static void copy_surface_rows(Surface *to, const Surface *from, int y0, int count)
{
    if (y0 < 0) {
        count += y0;
        y0 = 0;
    }
    if (count > to->height - y0)
        count = to->height - y0;
    if (count <= 0)
        return;
    size_t row = (size_t)to->width * format_bytes_per_pixel(&to->format);
    uint8_t *d = to->pixels + (size_t)y0 * to->pitch;
    const uint8_t *s = from->pixels + (size_t)y0 * from->pitch;
    if (to->pitch == from->pitch) {
        memcpy(d, s, (size_t)(count - 1) * to->pitch + row);
        return;
    }
    for (int y = 0; y < count; y++)
        memcpy(d + (size_t)y * to->pitch, s + (size_t)y * from->pitch, row);
}

static void copy_rows(const RoutineFrame &f, int y0, int count)
{
    copy_surface_rows(f.dst, f.src, y0, count);
}

// Pixels x0 .. x1 - 1 of row y, cut to the row.
static void copy_span(const RoutineFrame &f, int y, int x0, int x1)
{
    if (x0 < 0)
        x0 = 0;
    if (x1 > f.w)
        x1 = f.w;
    if (x0 >= x1 || y < 0 || y >= f.h)
        return;
    size_t at = (size_t)x0 * f.bytes;
    memcpy(f.dst->pixels + (size_t)y * f.dst->pitch + at, f.src->pixels + (size_t)y * f.src->pitch + at,
           (size_t)(x1 - x0) * f.bytes);
}

// count pixels of row y from x0 on, stride apart (all inside the row).
template <int BYTES>
static void copy_strided(uint8_t *d, const uint8_t *s, int x0, int stride, int count)
{
    for (int i = 0, x = x0; i < count; i++, x += stride)
        memcpy(d + (size_t)x * BYTES, s + (size_t)x * BYTES, BYTES);
}

// Pixels x0, x0 + stride, ... of row y that lie inside the row, at most count
// of them (negative stride walks left).
static void copy_pixels(const RoutineFrame &f, int y, int x0, int stride, int count)
{
    if (y < 0 || y >= f.h || count <= 0 || x0 < 0 || x0 >= f.w)
        return;
    int room = stride > 0 ? (f.w - 1 - x0) / stride + 1 : x0 / -stride + 1;
    if (count > room)
        count = room;
    uint8_t *d = f.dst->pixels + (size_t)y * f.dst->pitch;
    const uint8_t *s = f.src->pixels + (size_t)y * f.src->pitch;
    if (f.bytes == 4)
        copy_strided<4>(d, s, x0, stride, count);
    else if (f.bytes == 2)
        copy_strided<2>(d, s, x0, stride, count);
    else
        copy_strided<3>(d, s, x0, stride, count);
}

// Steps 2 and 3 of the shared frame: both planes locked and, when the old
// plane exists, its whole picture copied into the destination.
static int open_frame(int dst_plane, int new_plane, int old_plane, RoutineFrame *f)
{
    Surface *dst = plane_surface(dst_plane), *src = plane_surface(new_plane);
    if (!dst || !src || !same_size(dst, src))
        return 0;
    if (!lock_surface_pair(src, dst))
        return 0;
    Surface *old = plane_surface(old_plane);
    if (old) {
        if (!same_size(old, dst) || !lock_surface_to_read(old, nullptr)) {
            unlock_surface_pair(src, dst);
            return 0;
        }
        if (old != dst)
            copy_surface_rows(dst, old, 0, dst->height);
        unlock_surface(old);
    }
    *f = RoutineFrame{dst, src, dst->width, dst->height, format_bytes_per_pixel(&dst->format)};
    return 1;
}

static void close_frame(const RoutineFrame &f)
{
    unlock_surface_pair(f.src, f.dst);
}

typedef void (*PixelPattern)(const RoutineFrame &f, int s);

// Steps 1 to 5 of the shared frame around one pattern.
static int run_pixel_routine(int dst_plane, int new_plane, int old_plane, int step, int limit, PixelPattern pattern)
{
    int s = clamp_step(step, limit);
    RoutineFrame f;
    if (!open_frame(dst_plane, new_plane, old_plane, &f))
        return 0;
    pattern(f, s);
    close_frame(f);
    return 1;
}

// --- Blinds and cascades: 16-row or 16-column bands.

static void pattern_blinds_from_top(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y += BAND)
        copy_rows(f, y, s < f.h - y ? s : f.h - y);
}

static void pattern_blinds_from_bottom(const RoutineFrame &f, int s)
{
    for (int bottom = f.h; bottom > 0; bottom -= BAND) {
        int rows = bottom < BAND ? bottom : BAND;
        int n = s < rows ? s : rows;
        copy_rows(f, bottom - n, n);
    }
}

static void pattern_blinds_from_left(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++)
        for (int k = 0; k < f.w / BAND; k++)
            copy_span(f, y, BAND * k, BAND * k + s);
}

static void pattern_blinds_from_right(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++)
        for (int k = 0; k < f.w / BAND; k++)
            copy_span(f, y, f.w - BAND * k - s, f.w - BAND * k);
}

static void pattern_cascade_from_top(const RoutineFrame &f, int s)
{
    int n = f.h / BAND;
    for (int k = 0; k < n; k++)
        copy_rows(f, BAND * k, clamp_int(s - k, 0, BAND));
    if (f.h % BAND)
        copy_rows(f, BAND * n, clamp_int(s - n - 1, 0, f.h % BAND));
}

static void pattern_cascade_from_bottom(const RoutineFrame &f, int s)
{
    int n = f.h / BAND;
    for (int k = 0; k < n; k++) {
        int rows = clamp_int(s - k, 0, BAND);
        copy_rows(f, f.h - BAND * k - rows, rows);
    }
    int partial = f.h % BAND;
    if (partial) {
        int rows = clamp_int(s - n - 1, 0, partial);
        copy_rows(f, partial - rows, rows);
    }
}

static void pattern_cascade_from_left(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++)
        for (int k = 0; k < f.w / BAND; k++)
            copy_span(f, y, BAND * k, BAND * k + clamp_int(s - k, 0, BAND));
}

static void pattern_cascade_from_right(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++)
        for (int k = 0; k < f.w / BAND; k++) {
            int right = f.w - BAND * k;
            copy_span(f, y, right - clamp_int(s - k, 0, BAND), right);
        }
}

// Band edges step one pixel left per row: diagonal stripes.
static void pattern_staircase_blinds(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++)
        for (int start = -(y % BAND); start < f.w; start += BAND)
            copy_span(f, y, start, start + s);
}

// --- Interlace and comb: single rows or columns from both edges.

static void pattern_interlace_close(const RoutineFrame &f, int s)
{
    for (int i = 0; i < s; i++) {
        copy_rows(f, 2 * i, 1);
        copy_rows(f, f.h - 1 - 2 * i, 1);
    }
}

static void pattern_comb(const RoutineFrame &f, int s)
{
    for (int y = 0; y < f.h; y++) {
        copy_pixels(f, y, 0, 2, s);
        copy_pixels(f, y, f.w - 1, -2, s);
    }
}

// --- The ordered dissolve: each row copied by one of five row routines.

typedef void (*RowCopy)(const RoutineFrame &f, int y, int offset);

static void copy_row_none(const RoutineFrame &, int, int)
{
}

static void copy_row_every_fourth(const RoutineFrame &f, int y, int offset)
{
    copy_pixels(f, y, offset, 4, f.w);
}

static void copy_row_every_second(const RoutineFrame &f, int y, int offset)
{
    copy_pixels(f, y, offset, 2, f.w);
}

static void copy_row_three_of_four(const RoutineFrame &f, int y, int offset)
{
    for (int k = 0; k < 3; k++)
        copy_pixels(f, y, offset + k, 4, f.w);
}

static void copy_row_whole(const RoutineFrame &f, int y, int offset)
{
    copy_span(f, y, offset, f.w);
}

struct RowRule {
    RowCopy copy;
    int offset;
};

// By phase, for rows y mod 4 = 0, 1, 2, 3.
static const RowRule dissolve_phases[8][4] = {
    {{copy_row_none, 0}, {copy_row_none, 0}, {copy_row_none, 0}, {copy_row_none, 0}},
    {{copy_row_every_fourth, 0}, {copy_row_none, 0}, {copy_row_every_fourth, 2}, {copy_row_none, 0}},
    {{copy_row_every_second, 0}, {copy_row_every_fourth, 0}, {copy_row_every_second, 0}, {copy_row_every_fourth, 0}},
    {{copy_row_every_second, 0}, {copy_row_every_second, 1}, {copy_row_every_second, 0}, {copy_row_every_second, 3}},
    {{copy_row_three_of_four, 0}, {copy_row_every_second, 1}, {copy_row_three_of_four, 0}, {copy_row_every_second, 1}},
    {{copy_row_three_of_four, 0}, {copy_row_three_of_four, 1}, {copy_row_three_of_four, 0}, {copy_row_three_of_four, 1}},
    {{copy_row_whole, 0}, {copy_row_three_of_four, 1}, {copy_row_whole, 0}, {copy_row_three_of_four, 1}},
    {{copy_row_whole, 0}, {copy_row_whole, 1}, {copy_row_whole, 0}, {copy_row_whole, 1}},
};

static void pattern_ordered_dissolve(const RoutineFrame &f, int s)
{
    int phase = s <= 16 ? (s - 1) / 2 : 7;  // toward zero: step 0 is phase 0
    for (int y = 0; y < f.h; y++) {
        const RowRule &rule = dissolve_phases[phase][y % 4];
        rule.copy(f, y, rule.offset);
    }
}

// --- The routines of the table.

// Each routine clamps its step to its entry of transition_step_limits.
#define PIXEL_ROUTINE(name, type, pattern)                                                                   \
    static int name(int dst_plane, int new_plane, int old_plane, int step)                                   \
    {                                                                                                        \
        return run_pixel_routine(dst_plane, new_plane, old_plane, step, transition_step_limits[type], pattern); \
    }

PIXEL_ROUTINE(draw_blinds_from_top, 1, pattern_blinds_from_top)
PIXEL_ROUTINE(draw_blinds_from_bottom, 2, pattern_blinds_from_bottom)
PIXEL_ROUTINE(draw_blinds_from_left, 3, pattern_blinds_from_left)
PIXEL_ROUTINE(draw_blinds_from_right, 4, pattern_blinds_from_right)
PIXEL_ROUTINE(draw_interlace_close, 7, pattern_interlace_close)
PIXEL_ROUTINE(draw_ordered_dissolve, 8, pattern_ordered_dissolve)
PIXEL_ROUTINE(draw_staircase_blinds, 9, pattern_staircase_blinds)
PIXEL_ROUTINE(draw_cascade_from_top, 11, pattern_cascade_from_top)
PIXEL_ROUTINE(draw_cascade_from_bottom, 12, pattern_cascade_from_bottom)
PIXEL_ROUTINE(draw_cascade_from_left, 13, pattern_cascade_from_left)
PIXEL_ROUTINE(draw_cascade_from_right, 14, pattern_cascade_from_right)
PIXEL_ROUTINE(draw_comb, 16, pattern_comb)

#undef PIXEL_ROUTINE

// The whole new picture scaled into a box that grows from the centre; what
// lies outside the box keeps the last picture.
static int draw_box_zoom(int dst_plane, int new_plane, int old_plane, int step)
{
    int s = clamp_step(step, transition_step_limits[5]);
    int w, h;
    if (!get_plane_size(dst_plane, &w, &h))
        return 0;
    Rect box = zoom_inset_rect(w, h, 32 - s);
    int sw, sh;
    if (get_plane_size(new_plane, &sw, &sh)) {
        Rect whole = {0, 0, sw, sh};
        if (blt_plane(dst_plane, &box, new_plane, &whole))
            return 1;
    }
    blt_plane_whole(dst_plane, old_plane);
    return 0;
}

// 1 with the destination's size when all three planes exist.
static int three_planes(int dst_plane, int new_plane, int old_plane, int *w, int *h)
{
    return get_plane_size(dst_plane, w, h) && plane_surface(new_plane) && plane_surface(old_plane);
}

// 40 x 40 tiles whose new-picture squares grow from their top-left corners,
// the farther tiles later, each square fading in as it grows.
static int draw_tile_fade(int dst_plane, int new_plane, int old_plane, int step)
{
    int s = clamp_step(step, transition_step_limits[6]);
    int w, h;
    if (!three_planes(dst_plane, new_plane, old_plane, &w, &h))
        return 0;
    if (!blt_plane_whole(dst_plane, old_plane))
        return 0;
    for (int r = 0; r < h / TILE_SIDE; r++)
        for (int c = 0; c < w / TILE_SIDE; c++) {
            int d = s + r + c < TILE_SIDE ? s + r + c : TILE_SIDE;
            if (d <= 0)
                continue;
            Point at = {TILE_SIDE * c, TILE_SIDE * r};
            blend_planes(dst_plane, new_plane, old_plane, at, at, at, {d, d}, (uint16_t)(256 - (int)(6.4 * d)),
                         nullptr, BLEND_MIX);
        }
    return 1;
}

// The old picture's quadrants cut back from one edge each, turning around
// the centre, over the whole new picture.
static int draw_quadrants_out(int dst_plane, int new_plane, int old_plane, int step)
{
    int s = clamp_step(step, transition_step_limits[10]);
    int w, h;
    if (!three_planes(dst_plane, new_plane, old_plane, &w, &h))
        return 0;
    blt_plane_whole(dst_plane, new_plane);
    int a = h / 256, b = w / 256;
    const Rect parts[4] = {
        {0, 0, w / 2, h / 2 - a * s},
        {w / 2 + b * s, 0, w, h / 2},
        {0, h / 2, w / 2 - b * s, h},
        {w / 2, h / 2 + a * s, w, h},
    };
    for (const Rect &part : parts)
        blt_plane_same_rect(dst_plane, old_plane, &part);
    return 1;
}

// 80 x 60 tiles: the even ones fill from their bottom edge, then the odd
// ones from their top edge.
static int draw_checkerboard(int dst_plane, int new_plane, int old_plane, int step)
{
    int s = clamp_step(step, transition_step_limits[15]);
    RoutineFrame f;
    if (!open_frame(dst_plane, new_plane, old_plane, &f))
        return 0;
    close_frame(f);
    for (int r = 0; r < f.h / CHECK_HEIGHT; r++)
        for (int c = 0; c < f.w / CHECK_WIDTH; c++) {
            int left = CHECK_WIDTH * c, top = CHECK_HEIGHT * r;
            Rect part;
            if ((r + c) % 2 == 0) {
                int n = s < CHECK_HEIGHT ? s : CHECK_HEIGHT;
                part = {left, top + CHECK_HEIGHT - n, left + CHECK_WIDTH, top + CHECK_HEIGHT};
            } else {
                if (s <= CHECK_HEIGHT)
                    continue;
                part = {left, top, left + CHECK_WIDTH, top + s - CHECK_HEIGHT};
            }
            blt_plane_same_rect(dst_plane, new_plane, &part);
        }
    return 1;
}

// The soft wipes: a copied part of the new picture and, beyond its edge, 12
// rows or columns blended toward the old picture by 20/256 more each.
struct SoftWipe {
    int type;
    int columns;  // the edge moves along x
    int forward;  // from the top or the left
};

static int draw_soft_wipe(int dst_plane, int new_plane, int old_plane, int step, const SoftWipe &wipe)
{
    int s = clamp_step(step, transition_step_limits[wipe.type]);
    RoutineFrame f;
    if (!open_frame(dst_plane, new_plane, old_plane, &f))
        return 0;
    close_frame(f);
    int extent = wipe.columns ? f.w : f.h;
    int from = wipe.forward ? 0 : extent - s;
    Rect copied = wipe.columns ? Rect{from, 0, from + s, f.h} : Rect{0, from, f.w, from + s};
    blt_plane_same_rect(dst_plane, new_plane, &copied);
    for (int i = 0; i < SOFT_EDGE_ROWS; i++) {
        int at = wipe.forward ? s + i : extent - s - i;
        if (wipe.forward ? at >= extent : at < 0)
            break;
        Point p = wipe.columns ? Point{at, 0} : Point{0, at};
        Size size = wipe.columns ? Size{1, f.h} : Size{f.w, 1};
        blend_planes(dst_plane, new_plane, old_plane, p, p, p, size, (uint16_t)(SOFT_EDGE_STEP * i), nullptr,
                     BLEND_MIX);
    }
    return 1;
}

static const SoftWipe soft_wipe_down = {17, 0, 1};
static const SoftWipe soft_wipe_up = {18, 0, 0};
static const SoftWipe soft_wipe_right = {19, 1, 1};
static const SoftWipe soft_wipe_left = {20, 1, 0};

static int draw_soft_wipe_down(int dst_plane, int new_plane, int old_plane, int step)
{
    return draw_soft_wipe(dst_plane, new_plane, old_plane, step, soft_wipe_down);
}

static int draw_soft_wipe_up(int dst_plane, int new_plane, int old_plane, int step)
{
    return draw_soft_wipe(dst_plane, new_plane, old_plane, step, soft_wipe_up);
}

static int draw_soft_wipe_right(int dst_plane, int new_plane, int old_plane, int step)
{
    return draw_soft_wipe(dst_plane, new_plane, old_plane, step, soft_wipe_right);
}

static int draw_soft_wipe_left(int dst_plane, int new_plane, int old_plane, int step)
{
    return draw_soft_wipe(dst_plane, new_plane, old_plane, step, soft_wipe_left);
}

static const int mosaic_block_sides[MOSAIC_STEPS] = {8, 12, 16, 20, 24, 28, 32, 40, 48,
                                                     40, 36, 32, 28, 24, 20, 16, 12, 8};

int draw_mosaic(int dst_plane, int src_plane, int old_plane, int step)
{
    int s = clamp_step(step, transition_step_limits[21]);
    int w, h;
    Surface *dst = plane_surface(dst_plane), *src = plane_surface(src_plane);
    if (!dst || !src || !get_plane_size(dst_plane, &w, &h))
        return 0;
    Rect whole = {0, 0, w, h};
    if (s == 0)
        return blt_plane_same_rect(dst_plane, old_plane, &whole);
    if (s == MOSAIC_STEPS)
        return blt_plane_same_rect(dst_plane, src_plane, &whole);
    // Every block takes the pixel at its top-left corner, which must lie in src.
    if (src->width < w || src->height < h || !lock_surface_to_read(src, nullptr))
        return 0;
    int d = mosaic_block_sides[s];
    for (int top = 0; top < h; top += d)
        for (int left = 0; left < w; left += d) {
            Rect block = {left, top, left + d < w ? left + d : w, top + d < h ? top + d : h};
            fill_surface_rect(dst, &block, read_surface_pixel(src, left, top));
        }
    unlock_surface(src);
    return 1;
}

const TransitionRoutine transition_routines[TRANSITION_ROUTINE_COUNT] = {
    nullptr,
    draw_blinds_from_top,
    draw_blinds_from_bottom,
    draw_blinds_from_left,
    draw_blinds_from_right,
    draw_box_zoom,
    draw_tile_fade,
    draw_interlace_close,
    draw_ordered_dissolve,
    draw_staircase_blinds,
    draw_quadrants_out,
    draw_cascade_from_top,
    draw_cascade_from_bottom,
    draw_cascade_from_left,
    draw_cascade_from_right,
    draw_checkerboard,
    draw_comb,
    draw_soft_wipe_down,
    draw_soft_wipe_up,
    draw_soft_wipe_right,
    draw_soft_wipe_left,
    draw_mosaic,
};

const int transition_step_limits[TRANSITION_ROUTINE_COUNT] = {
    0, 16, 16, 16, 16, 32, 40, 300, 16, 16, 128, 52, 52, 64, 64, 120, 400, 600, 600, 800, 800, 18,
};
