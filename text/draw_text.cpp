// The glyph rasteriser: smooth glyphs through the glyph cache into a colour
// plane and its coverage, the plain fallback, the outline, and the built-in
// punctuation bitmaps. Owns the colour tables, smooth_text_enabled and the
// built-in bitmaps.
#include "text/draw_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "platform/big5.h"
#include "text/fonts.h"

// Draws a string into a plane on a grid of fixed cells, with two paths that share one TextRun. The
// smooth path takes each glyph from the built-in bitmaps, the cache or the font, fills its box
// with a gradient in the plane and writes its shape into the caller's coverage buffer. The plain
// path writes solid pixels to the plane and leaves that buffer alone. When smooth glyphs cannot be
// had, the text goes on in the plain path from the character reached. The coverage buffer must
// match the plane's size, since it is indexed by the surface's width and height.
#define BGR(r, g, b) {b, g, r, 0}
// Each entry is stored blue, green, red, 0. This table gives the colour at the top of a glyph's
// gradient.
uint8_t text_colours_top[TEXT_COLOUR_COUNT][4] = {
    BGR(20, 39, 75),    BGR(0, 0, 0),       BGR(77, 77, 77),    BGR(150, 150, 200),
    BGR(80, 255, 80),   BGR(112, 112, 255), BGR(112, 255, 112), BGR(176, 255, 176),
    BGR(255, 0, 0),     BGR(255, 64, 64),   BGR(255, 80, 80),   BGR(0, 245, 164),
    BGR(255, 125, 255), BGR(255, 255, 176), BGR(97, 24, 48),    BGR(255, 255, 255),
};
// Entries 3 and 12 differ from the top table; the other colours have the same value at both ends.
const uint8_t text_colours_bottom[TEXT_COLOUR_COUNT][4] = {
    BGR(20, 39, 75),    BGR(0, 0, 0),       BGR(77, 77, 77),    BGR(200, 255, 255),
    BGR(80, 255, 80),   BGR(112, 112, 255), BGR(112, 255, 112), BGR(176, 255, 176),
    BGR(255, 0, 0),     BGR(255, 64, 64),   BGR(255, 80, 80),   BGR(0, 245, 164),
    BGR(255, 100, 255), BGR(255, 255, 176), BGR(97, 24, 48),    BGR(255, 255, 255),
};
const uint8_t text_colours_edge[TEXT_COLOUR_COUNT][4] = {
    BGR(255, 255, 255), BGR(255, 255, 255), BGR(255, 255, 255), BGR(128, 128, 128),
    BGR(0, 128, 128),   BGR(80, 48, 128),   BGR(12, 150, 120),  BGR(5, 122, 0),
    BGR(128, 0, 128),   BGR(135, 66, 135),  BGR(128, 128, 192), BGR(128, 128, 0),
    BGR(255, 255, 255), BGR(75, 39, 20),    BGR(255, 255, 255), BGR(75, 39, 20),
};
#undef BGR

// Red sits in the low byte here, the reverse of the byte order in the tables above.
#define RGB_VALUE(r, g, b) ((uint32_t)(r) | (uint32_t)(g) << 8 | (uint32_t)(b) << 16)
const uint32_t plain_text_colours[TEXT_COLOUR_COUNT] = {
    RGB_VALUE(255, 255, 255), RGB_VALUE(255, 255, 255), RGB_VALUE(255, 255, 255), RGB_VALUE(255, 255, 255),
    RGB_VALUE(255, 255, 255), RGB_VALUE(255, 135, 163), RGB_VALUE(64, 154, 255),  RGB_VALUE(255, 167, 0),
    RGB_VALUE(255, 200, 200), RGB_VALUE(235, 144, 235), RGB_VALUE(8, 8, 8),       RGB_VALUE(255, 255, 64),
    RGB_VALUE(247, 124, 136), RGB_VALUE(0, 255, 164),   RGB_VALUE(255, 200, 0),   RGB_VALUE(255, 255, 255),
};
#undef RGB_VALUE

// draw_text clears this when a smooth font or outline fails, and nothing in this file sets it
// again, so later calls start in the plain path.
int smooth_text_enabled = 1;

enum { OUTLINE_PLANE = 2018 };

// Turns a blue-green-red entry into a value with red lowest: {75, 39, 20, 0} becomes 0x4B2714.
uint32_t text_colour_value(const uint8_t entry[4])
{
    return (uint32_t)entry[2] | (uint32_t)entry[1] << 8 | (uint32_t)entry[0] << 16;
}

// Keeps an index inside the 16-entry tables, so a colour byte of 200 reads entry 15.
static int clamp_colour(int c) { return c < 0 ? 0 : c > 15 ? 15 : c; }

// ---- built-in punctuation ----

// The six characters, and the cell sizes they are built for.
static const unsigned BUILTIN_CODES[BUILTIN_GLYPH_COUNT] = {0xA1AD, 0xA1A8, 0xA249, 0xA243, 0xA1AF, 0xA16C};
// These are single-cell sizes; the characters take two bytes and so two cells, which makes {12,
// 24} a 24 x 24 bitmap.
static const int BUILTIN_CELLS[BUILTIN_SIZE_COUNT][2] = {{8, 16}, {12, 24}, {14, 28}, {16, 32}};

// Strokes of a drawing in the unit square of the two-cell box: segments with a
// half thickness, and rings {cx, cy, radius, half thickness}.
struct Stroke {
    float x0, y0, x1, y1, half;
};

// Projects the point on the segment and clamps t to its ends, which gives strokes round caps. The
// small constant avoids a division by zero for a segment of no length.
static float distance_to_segment(float px, float py, const Stroke &s)
{
    float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    float t = ((px - s.x0) * dx + (py - s.y0) * dy) / (dx * dx + dy * dy + 1e-9f);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    float ex = s.x0 + t * dx - px, ey = s.y0 + t * dy - py;
    return sqrtf(ex * ex + ey * ey);
}

// 1 when the point lies in the ink of built-in character k.
static int builtin_ink(int k, float x, float y)
{
    static const Stroke number_sign[] = {
        {0.40f, 0.16f, 0.32f, 0.84f, 0.045f}, {0.68f, 0.16f, 0.60f, 0.84f, 0.045f},
        {0.20f, 0.37f, 0.82f, 0.37f, 0.045f}, {0.18f, 0.63f, 0.80f, 0.63f, 0.045f},
    };
    static const Stroke quotes[] = {
        {0.40f, 0.16f, 0.36f, 0.36f, 0.05f}, {0.58f, 0.16f, 0.54f, 0.36f, 0.05f},
    };
    static const Stroke dollar[] = {
        {0.72f, 0.28f, 0.52f, 0.22f, 0.05f}, {0.52f, 0.22f, 0.32f, 0.30f, 0.05f},
        {0.32f, 0.30f, 0.34f, 0.44f, 0.05f}, {0.34f, 0.44f, 0.66f, 0.56f, 0.05f},
        {0.66f, 0.56f, 0.68f, 0.70f, 0.05f}, {0.68f, 0.70f, 0.48f, 0.78f, 0.05f},
        {0.48f, 0.78f, 0.28f, 0.72f, 0.05f}, {0.50f, 0.10f, 0.50f, 0.90f, 0.035f},
    };
    static const Stroke asterisk[] = {
        {0.50f, 0.18f, 0.50f, 0.82f, 0.045f}, {0.22f, 0.34f, 0.78f, 0.66f, 0.045f},
        {0.22f, 0.66f, 0.78f, 0.34f, 0.045f},
    };
    struct Drawing {
        const Stroke *strokes;
        int count;
    } drawings[4] = {{number_sign, 4}, {quotes, 2}, {dollar, 8}, {asterisk, 3}};
    switch (k) {
    case 0: case 1: case 3: case 4: {
        // Characters 2 and 5 are computed below and have no stroke list, so 3 and 4 map to
        // drawings 2 and 3.
        const Drawing &d = drawings[k == 0 ? 0 : k == 1 ? 1 : k == 3 ? 2 : 3];
        for (int i = 0; i < d.count; i++)
            if (distance_to_segment(x, y, d.strokes[i]) <= d.strokes[i].half)
                return 1;
        return 0;
    }
    case 2: { // at sign: an open outer ring, an inner ring and its stem
        float ox = x - 0.5f, oy = y - 0.5f;
        float r = sqrtf(ox * ox + oy * oy);
        // The second test cuts the gap in the outer ring, to the right and just below the centre,
        // as y grows downwards.
        if (fabsf(r - 0.33f) <= 0.045f && !(ox > 0.08f && oy > 0.0f && oy < 0.22f))
            return 1;
        float ix = x - 0.47f, iy = y - 0.5f;
        if (fabsf(sqrtf(ix * ix + iy * iy) - 0.12f) <= 0.04f)
            return 1;
        Stroke stem = {0.60f, 0.36f, 0.62f, 0.60f, 0.04f};
        Stroke tail = {0.62f, 0.60f, 0.80f, 0.60f, 0.04f};
        return distance_to_segment(x, y, stem) <= stem.half || distance_to_segment(x, y, tail) <= tail.half;
    }
    default: { // black lenticular bracket below the text line, for vertical writing
        // u runs from -1 to 1 across x 0.12 to 0.88. The ink spans y 0.56 to 0.82 in the middle
        // and narrows to 0.70 to 0.76 at the ends.
        float u = (x - 0.5f) / 0.38f;
        if (u < -1 || u > 1)
            return 0;
        return y >= 0.56f + 0.14f * u * u && y <= 0.82f - 0.06f * u * u;
    }
    }
}

// Filled on first use and kept; an empty vector means that this character and size has not been
// drawn yet.
static std::vector<uint8_t> builtin_bitmaps[BUILTIN_GLYPH_COUNT][BUILTIN_SIZE_COUNT];

// Draws built-in k at size s with 4 x 4 samples per pixel into levels 0..63.
static void draw_builtin(int k, int s)
{
    int w = 2 * BUILTIN_CELLS[s][0], h = BUILTIN_CELLS[s][1];
    std::vector<uint8_t> &b = builtin_bitmaps[k][s];
    b.assign((size_t)(w * h), 0);
    for (int py = 0; py < h; py++)
        for (int px = 0; px < w; px++) {
            int hits = 0;
            for (int sy = 0; sy < 4; sy++)
                for (int sx = 0; sx < 4; sx++)
                    hits += builtin_ink(k, (px + (sx + 0.5f) / 4) / w, (py + (sy + 0.5f) / 4) / h);
            // Scales 0..16 hits to 0..63: 8 hits give 31 and 16 give 63.
            b[(size_t)(py * w + px)] = (uint8_t)(hits * 63 / 16);
        }
}

// Gives null for another code or a cell size outside the table, and the caller then turns to the
// font. The bitmap stays owned by the table, so callers must not free it.
const uint8_t *builtin_glyph(unsigned code, int cell_width, int cell_height)
{
    for (int k = 0; k < BUILTIN_GLYPH_COUNT; k++) {
        if (BUILTIN_CODES[k] != code)
            continue;
        for (int s = 0; s < BUILTIN_SIZE_COUNT; s++)
            if (BUILTIN_CELLS[s][0] == cell_width && BUILTIN_CELLS[s][1] == cell_height) {
                if (builtin_bitmaps[k][s].empty())
                    draw_builtin(k, s);
                return builtin_bitmaps[k][s].data();
            }
    }
    return nullptr;
}

// ---- coverage ----

void gray_glyph_to_alpha(int rows, int width, uint8_t *alpha, const uint8_t *bitmap, int x, int y,
                         int buffer_width, int buffer_height)
{
    // Bitmap rows are padded to a multiple of four bytes: a glyph 13 wide has rows of 16. The
    // built-in widths are already multiples of four, so both kinds can be read this way.
    int pitch = (width + 3) & ~3;
    for (int r = 0; r < rows; r++) {
        int by = y + r;
        if (by < 0 || by >= buffer_height)
            continue;
        const uint8_t *src = bitmap + (size_t)r * pitch;
        uint8_t *dst = alpha + (size_t)by * buffer_width;
        // Clips the columns to the buffer: at x = -3 the first three are skipped.
        int c0 = x < 0 ? -x : 0;
        int c1 = x + width > buffer_width ? buffer_width - x : width;
        for (int c = c0; c < c1; c++)
            if (src[c])
                dst[x + c] = src[c] >= 64 ? 255 : (uint8_t)(src[c] * 4);
    }
}

// Grows the glyph by one pixel on each side by spreading its coverage over the eight neighbours,
// so that the outline around it becomes visible too.
void dilate_mask(int buffer_width, uint8_t *alpha, const uint8_t *bitmap, int x, int y, int buffer_height,
                 int width, int rows)
{
    int pitch = (width + 3) & ~3;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < width; c++) {
            int g = bitmap[(size_t)r * pitch + c];
            if (!g)
                continue;
            // Level 64 would give 256 and wrap to 0 in a byte, hence the separate case.
            uint8_t v = g >= 64 ? 255 : (uint8_t)(g * 4);
            for (int dy = -1; dy <= 1; dy++) {
                int by = y + r + dy;
                if (by < 0 || by >= buffer_height)
                    continue;
                for (int dx = -1; dx <= 1; dx++) {
                    int bx = x + c + dx;
                    if (bx < 0 || bx >= buffer_width)
                        continue;
                    uint8_t &a = alpha[(size_t)by * buffer_width + bx];
                    // Keeping the larger value makes the result independent of pixel order and
                    // preserves the coverage of neighbouring glyphs.
                    if (a < v)
                        a = v;
                }
            }
        }
}

// ---- colour plane ----

// Where coverage is not 0, sets the pixel to the colour (plain glyphs).
static void paint_coverage(Surface *surface, uint32_t colour, int x, int y, int width, int rows, int pitch,
                           const uint8_t *bitmap)
{
    uint32_t pixel = colour_to_pixel(colour);
    for (int r = 0; r < rows; r++) {
        int py = y + r;
        if (py < 0 || py >= surface->height)
            continue;
        for (int c = 0; c < width; c++) {
            int px = x + c;
            // Any level above 0 writes the full colour, so grey levels are not blended here.
            if (px >= 0 && px < surface->width && bitmap[(size_t)r * pitch + c])
                write_surface_pixel(surface, px, py, pixel);
        }
    }
}

// The outline step: plane 2018, filled with the outline colour, is blended
// over the glyph's box grown by one pixel through the coverage, so the plane
// shows the outline colour where the coverage is 0 and the gradient where it
// is full.
static void blend_outline(int plane, const Surface *surface, uint32_t edge_colour, Rect box, uint8_t *alpha)
{
    Size size = {box.right - box.left, box.bottom - box.top};
    // Without the scratch plane the glyph just goes without its outline colour.
    if (!create_plane(OUTLINE_PLANE, size.width, size.height))
        return;
    fill_plane(OUTLINE_PLANE, edge_colour);
    // The mask describes the whole coverage buffer, not the glyph's box, so the same plane
    // coordinates address both.
    MaskBuffer mask = {nullptr, alpha, surface->width, surface->height};
    Point at = {box.left, box.top};
    blend_planes(plane, OUTLINE_PLANE, plane, at, {0, 0}, at, size, 255, &mask, BLEND_MASK);
    release_plane(OUTLINE_PLANE);
}

// ---- drawing ----

// The character at byte i: its code and length (a lead byte that is the last
// byte of the text is one byte).
static int next_char(const char *text, int i, int length, unsigned *code)
{
    uint8_t b = (uint8_t)text[i];
    // A pair is packed lead byte first, so 0xA1 and 0xAD give 0xA1AD, the form the built-in codes
    // use.
    if (i + 1 < length && is_big5_pair(b, (uint8_t)text[i + 1])) {
        *code = (unsigned)b << 8 | (uint8_t)text[i + 1];
        return 2;
    }
    *code = b;
    return 1;
}

// The second code is the full-width space of Big5.
static int is_space(unsigned code) { return code == 0x20 || code == 0xA140; }

// One glyph's bitmap for the smooth path.
struct SmoothGlyph {
    // Points into the built-in table, the cache or rendered; only in the last case does the caller
    // have memory to pass on or free.
    const uint8_t *bitmap;
    uint8_t *rendered;   // a fresh bitmap to hand to the cache, or null
    GlyphMetrics metrics;
    FontMetrics font;
};

// draw_text goes over to the plain path on GLYPH_NO_OUTLINE, returns 0 on GLYPH_NO_MEMORY, and on
// GLYPH_FETCH_FAILED stops with the height reached so far.
enum GlyphResult { GLYPH_READY, GLYPH_NO_OUTLINE, GLYPH_NO_MEMORY, GLYPH_FETCH_FAILED };

// Tries the built-in table first, then the cache, and asks the font last, so a built-in character
// never shows the font's own glyph at those sizes.
static GlyphResult fetch_smooth_glyph(PlatformFont *font, unsigned code, int cw, int ch, const char *face,
                                      SmoothGlyph *g)
{
    memset(g, 0, sizeof *g);
    if ((g->bitmap = builtin_glyph(code, cw, ch))) {
        // An origin as high as the cell, with descent 0, makes place_smooth_glyph put the bitmap's
        // top exactly at the line's y.
        g->metrics = {(uint32_t)(2 * cw), (uint32_t)ch, 0, ch, (int16_t)(2 * cw), 0};
        g->font.descent = 0;
        return GLYPH_READY;
    }
    if ((g->bitmap = get_cached_glyph(&g->metrics, cw, ch, face, code, &g->font)))
        return GLYPH_READY;
    get_platform_font_metrics(font, &g->font);
    // The call without a buffer asks for the size needed; the second call below fetches the
    // bitmap.
    long size = get_platform_glyph(font, code, &g->metrics, nullptr, 0);
    if (size < 0)
        return GLYPH_NO_OUTLINE;
    // A blank glyph still gets one byte, so that a null pointer can only mean that memory ran out.
    g->rendered = (uint8_t *)malloc(size > 0 ? (size_t)size : 1);
    if (!g->rendered)
        return GLYPH_NO_MEMORY;
    if (size > 0 && get_platform_glyph(font, code, &g->metrics, g->rendered, (size_t)size) < 0) {
        free(g->rendered);
        g->rendered = nullptr;
        return GLYPH_FETCH_FAILED;
    }
    // An empty box makes place_smooth_glyph draw nothing, while the blank glyph can still go to
    // the cache.
    if (size == 0)
        g->metrics.black_box_x = g->metrics.black_box_y = 0;
    g->bitmap = g->rendered;
    return GLYPH_READY;
}

// The state both paths share for one call. The optional colours array is indexed by byte of the
// text, and lowest holds the bottom edge reached, starting at y plus the cell height.
struct TextRun {
    int plane;
    Surface *surface;
    int colour_index;
    int x, y, cw, ch;
    const char *face;
    const char *text;
    int length;
    uint8_t *alpha;
    const uint8_t *colours;
    int lowest;
};

// The plain path from byte `from` on: spaces skipped when a coverage buffer
// is given, built-ins painted through their coverage, other characters drawn
// two-level in the plain colours (with a four-way outline in colour 7).
static void draw_plain_text(TextRun *run, PlatformFont *font, int from)
{
    const int edge = config_values.values[CONFIG_FONT_EDGE] != 0;
    static const int OFFSETS[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    FontMetrics fm;
    get_platform_font_metrics(font, &fm);
    std::vector<uint8_t> bits;
    for (int i = from; i < run->length;) {
        unsigned code;
        int bytes = next_char(run->text, i, run->length, &code);
        // Position follows the byte index, so a two-byte character takes two cells: with x 100 and
        // cells 12 wide, byte 3 starts at 136.
        int x = run->x + i * run->cw;
        i += bytes;
        if (run->alpha && is_space(code))
            continue;
        const uint8_t *builtin = builtin_glyph(code, run->cw, run->ch);
        if (builtin) {
            // The shifted copies go first, so that the character drawn after them covers their
            // middle and leaves a one-pixel rim.
            if (edge)
                for (const auto &o : OFFSETS)
                    fill_coverage(run->plane, 7, x + o[0], run->y + o[1], 2 * run->cw, run->ch, 2 * run->cw, builtin);
            fill_coverage(run->plane, run->colour_index, x, run->y, 2 * run->cw, run->ch, 2 * run->cw, builtin);
            continue;
        }
        GlyphMetrics g;
        long size = get_platform_glyph(font, code, &g, nullptr, 0);
        // A missing or empty glyph costs just this character; the rest of the text is still drawn.
        if (size <= 0)
            continue;
        bits.resize((size_t)size);
        if (get_platform_glyph(font, code, &g, bits.data(), bits.size()) < 0)
            continue;
        // Places the glyph on a baseline measured from the top of the line: y 100, ascent 20 and
        // origin_y 18 put its top at 102.
        int gx = x + g.origin_x, gy = run->y + fm.ascent - g.origin_y;
        int pitch = ((int)g.black_box_x + 3) & ~3;
        if (edge && run->alpha)
            for (const auto &o : OFFSETS)
                paint_coverage(run->surface, plain_text_colours[7], gx + o[0], gy + o[1], (int)g.black_box_x,
                               (int)g.black_box_y, pitch, bits.data());
        // This path uses the run's single colour index and does not look at the per-byte colours.
        paint_coverage(run->surface, plain_text_colours[run->colour_index], gx, gy, (int)g.black_box_x,
                       (int)g.black_box_y, pitch, bits.data());
    }
}

// Puts one smooth glyph at byte i: gradient box, coverage, outline.
static void place_smooth_glyph(TextRun *run, int i, unsigned code, const SmoothGlyph &g)
{
    int w = (int)g.metrics.black_box_x, h = (int)g.metrics.black_box_y;
    if (w <= 0 || h <= 0)
        return;
    // A colour given for the character's first byte takes precedence over the run's colour.
    int ci = clamp_colour(run->colours ? run->colours[i] : run->colour_index);
    int left = run->x + i * run->cw + g.metrics.origin_x;
    // Here the baseline is measured from the bottom of the cell: y 100, height 24, descent 4 and
    // origin_y 18 give a top of 102.
    int top = run->y + run->ch - g.font.descent - g.metrics.origin_y;
    // Rows are stepped over the glyph's whole height; columns are clipped
    // here so that a glyph across the plane's edge keeps its visible part.
    Rect box = {left < 0 ? 0 : left, top, left + w > run->surface->width ? run->surface->width : left + w, top + h};
    if (box.left < box.right)
        fill_gradient_rect(text_colours_top[ci], &box, run->plane, text_colours_bottom[ci]);
    // A glyph that reaches below the cell increases the height draw_text returns.
    if (top + h > run->lowest)
        run->lowest = top + h;
    int pw = run->surface->width, ph = run->surface->height;
    // The order of these steps matters: the outline blend needs the glyph's own coverage to tell
    // ink from surroundings, and the coverage is widened afterwards. Widening it first would let
    // the gradient box show through where the outline colour belongs.
    gray_glyph_to_alpha(h, w, run->alpha, g.bitmap, left, top, pw, ph);
    if (config_values.values[CONFIG_FONT_EDGE] && code != '_') {
        // Starts from the unclipped left and right, unlike the gradient box above, and adds one
        // pixel on each side for the rim.
        Rect box = {left - 1, top - 1, left + w + 1, top + h + 1};
        blend_outline(run->plane, run->surface, text_colour_value(text_colours_edge[ci]), box, run->alpha);
        dilate_mask(pw, run->alpha, g.bitmap, left, top, ph, w, h);
    }
}

// Returns the height from y to the lowest edge reached, at least one cell height once drawing has
// begun. It returns 0 when the surface is absent or lost, no font can be made, or memory runs out.
int draw_text(int plane, int colour_index, int x, int y, int cell_width, int cell_height, const char *face,
              const char *text, uint8_t *alpha, const uint8_t *colours)
{
    Surface *surface = plane_surface(plane);
    if (!surface || surface->lost)
        return 0;
    PlatformFont *font = nullptr;
    // Smooth drawing needs a coverage buffer to write into; a call without one takes the plain
    // path and leaves the global flag as it is.
    int smooth = alpha && smooth_text_enabled;
    if (!create_font(&font, cell_width, cell_height, smooth, face)) {
        // A failed smooth font turns smoothing off for later calls too, and this text is retried
        // with a plain font.
        if (smooth)
            smooth_text_enabled = 0;
        smooth = 0;
        if (!create_font(&font, cell_width, cell_height, 0, face))
            return 0;
    }
    TextRun run = {plane, surface, clamp_colour(colour_index), x, y, cell_width, cell_height, face, text,
                   (int)strlen(text), alpha, colours, y + cell_height};
    int i = 0;
    // i outlives the loop because the plain path resumes from it.
    while (smooth && i < run.length) {
        unsigned code;
        int bytes = next_char(text, i, run.length, &code);
        if (is_space(code)) {
            i += bytes;
            continue;
        }
        SmoothGlyph g;
        GlyphResult result = fetch_smooth_glyph(font, code, cell_width, cell_height, face, &g);
        if (result == GLYPH_NO_OUTLINE) {
            // Outlines are not to be had: plain glyphs from here on, for good.
            destroy_platform_font(font);
            smooth_text_enabled = 0;
            smooth = 0;
            if (!create_font(&font, cell_width, cell_height, 0, face))
                return run.lowest - y;
            // i has not moved past the failing character, so the plain path draws that one first
            // and none is lost or drawn twice.
            break;
        }
        if (result == GLYPH_NO_MEMORY) {
            destroy_platform_font(font);
            return 0;
        }
        if (result == GLYPH_FETCH_FAILED) {
            destroy_platform_font(font);
            return run.lowest - y;
        }
        place_smooth_glyph(&run, i, code, g);
        // A nonzero result means that the cache has taken over the bitmap; otherwise it is freed
        // here, after placing, which still reads it.
        if (g.rendered && !cache_glyph(face, cell_width, cell_height, code, g.rendered, &g.metrics, &g.font))
            free(g.rendered);
        i += bytes;
    }
    // Reached with i at 0 when the call began plain, or at the character where smooth drawing gave
    // up.
    if (!smooth)
        draw_plain_text(&run, font, i);
    destroy_platform_font(font);
    return run.lowest - y;
}
