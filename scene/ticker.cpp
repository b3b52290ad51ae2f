// The ticker's start, scroll, pieced draw with the ramped edges, and its
// slot-file record. Owns `ticker`.
#include "scene/ticker.h"

#include <cstdlib>
#include <cstring>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/big5.h"
#include "scene/effect_common.h"
#include "scene/mask_rect.h"
#include "text/draw_text.h"
#include "text/fonts.h"

// Scrolls a line of text by drawing columns of a picture rendered once, not by drawing the text
// anew each frame. A start sizes the plane and the coverage buffer and marks the text for
// rendering. Each frame the offset is advanced first; the draw then works out from it which
// columns fall where and cuts them at the faded edges. One record behind the pointer holds the
// text, the settings and the scroll state. A save keeps the settings but not the offset, so a
// loaded ticker begins its run again.
Ticker *ticker = nullptr;

enum {
    RAMP_LOW = 64,
    RAMP_HIGH = 255,
    // The record's offsets.
    REC_X = 0,
    REC_Y = 4,
    REC_ACTIVE = 8,
    REC_SPEED = 12,
    REC_ONE_PASS = 16,
    REC_TEXT = 20,
    REC_GLYPH_W = 276,
    REC_GLYPH_H = 280,
    REC_COLOUR = 284,
    REC_FONT_CHOICE = 288,
    REC_WIDTH_ASKED = 292,
};
// Ties the offsets to the sizes: the text at 20 takes 256 bytes, so the glyph width sits at 276,
// and the last field at 292 ends the record at 296.
static_assert(REC_GLYPH_W == REC_TEXT + (int)TICKER_TEXT_BYTES && REC_WIDTH_ASKED + 4 == TICKER_RECORD_BYTES);

int create_ticker()
{
    // The zeroed memory already gives position (0, 0), cleared flags and empty text, so only the
    // plane and width are set below.
    ticker = (Ticker *)calloc(1, sizeof(Ticker));
    if (!ticker)
        return 0;
    ticker->plane = TICKER_PLANE;
    ticker->width = 800;
    return 1;
}

void free_ticker()
{
    // Neither active nor the record itself is touched here; the callers clear the flag, wipe the
    // record or free it.
    if (!ticker)
        return;
    release_plane(ticker->plane);
    free_mask_buffer(&ticker->buffer);
}

void destroy_ticker()
{
    free_ticker();
    free(ticker);
    // The null tests in the other methods depend on this; a stale pointer would pass them.
    ticker = nullptr;
}

void stop_ticker()
{
    if (!ticker)
        return;
    free_ticker();
    ticker->active = 0;
}

void clear_ticker()
{
    if (!ticker)
        return;
    // Must come before the record is overwritten, since the record holds the plane number and the
    // buffer.
    free_ticker();
    *ticker = Ticker{};
    ticker->plane = TICKER_PLANE;
    ticker->width = 800;
}

int start_ticker(const char *text, int glyph_w, int glyph_h, int colour, int font_choice, int speed,
                 int one_pass, int width)
{
    // There is no null test here, so create_ticker must have succeeded first.
    Ticker &t = *ticker;
    free_mask_buffer(&t.buffer);
    size_t length = big5_fit_length(text, strlen(text), TICKER_TEXT_BYTES - 1);
    memcpy(t.text, text, length);
    t.text[length] = 0;
    // A cell of no size makes no font (and would turn smooth text off).
    t.glyph_w = glyph_w < 1 ? 1 : glyph_w;
    t.glyph_h = glyph_h < 1 ? 1 : glyph_h;
    t.colour = colour;
    t.font_choice = font_choice;
    // The extra 4 pixels are a margin of 2 on each side, matching the (2, 2) at which the text is
    // drawn. Each byte gets one cell: 20 bytes of width 12 give 244. The margin also keeps the
    // width above 0 for an empty text, which the modulo in the draw needs.
    t.text_width = t.glyph_w * (int)length + 4;
    t.text_height = t.glyph_h + 4;
    create_plane(t.plane, t.text_width, t.text_height);
    if (!create_mask_buffer(&t.buffer, t.text_width, t.text_height))
        return 0;
    t.speed = speed;
    t.one_pass = one_pass;
    // Kept apart from the clamped width so that a save writes the number the caller gave.
    t.width_asked = width;
    t.render = 1;
    t.entering = 1;
    t.active = 1;
    t.offset = 0;
    // A width of 65 leaves one column between the two 32-pixel edge zones, so they cannot overlap.
    t.width = width < TICKER_MIN_WIDTH ? TICKER_MIN_WIDTH : width;
    return 1;
}

void advance_ticker(int ticks)
{
    if (!ticker || !ticker->active)
        return;
    Ticker &t = *ticker;
    // With a window of 800 and a text of 244, an endless offset of 1100 becomes 800 + 300 % 244 =
    // 856, and both put text column 56 at the left edge. A single run is not wrapped, because the
    // draw recognises its end by the offset reaching width plus text width.
    t.offset += t.speed * ticks;
    // The picture depends on the offset only modulo the text's width once the
    // window is full (the draw then ends `entering`): an endless ticker never
    // runs the counter over.
    if (!t.one_pass && t.text_width > 0 && t.offset >= t.width + t.text_width)
        t.offset = t.width + (t.offset - t.width) % t.text_width;
}

// One piece of the text (columns s .. s + g) at dx on the ticker's row,
// ramped over the coverage for an edge zone (direction 0 or 1; -1 none).
static void draw_piece(const Ticker &t, int dx, int s, int g, int ramp)
{
    Rect r = {s, 0, s + g, t.text_height};
    MaskRectBackup backup = {};
    MaskBuffer *coverage = const_cast<MaskBuffer *>(&t.buffer);
    if (ramp >= 0)
        ramp_mask_rect(&r, &backup, RAMP_LOW, coverage, ramp, RAMP_HIGH);
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, t.plane, {dx, t.y}, {dx, t.y}, {s, 0}, {g, t.text_height},
                 255, coverage, BLEND_MASK);
    // Restored at once because a short text repeats within the window, so the same columns may be
    // drawn again in this very frame.
    restore_mask_rect(&backup);
}

int draw_ticker(const Rect *first, const Rect *second, const Rect *third)
{
    // 1.
    if (!ticker || !ticker->active || !ticker->buffer.bytes)
        return 0;
    Ticker &t = *ticker;
    // 2.
    if (t.render) {
        // Rendering waits for the first draw after a start, so the face is the one in use then.
        // Plane and coverage are both cleared to leave nothing of an earlier text.
        fill_plane(t.plane, 0);
        memset(t.buffer.bytes, 0, (size_t)t.buffer.width * t.buffer.height);
        const char *face = t.font_choice ? config_values.SpecialFontName : get_font_face_in_use();
        draw_text(t.plane, t.colour, 2, 2, t.glyph_w, t.glyph_h, face, t.text, t.buffer.bytes, nullptr);
        t.render = 0;
    }
    // 3.
    int visible = t.width;
    // While entering, only the columns scrolled so far are visible, against the right edge: at
    // offset 100 in a window of 800, drawing starts 700 pixels from its left.
    if (t.entering) {
        visible = t.offset;
        if (t.offset >= t.width) {
            t.entering = 0;
            visible = t.width;
        }
    }
    // 4.
    if (t.one_pass && t.offset >= t.width + t.text_width) {
        // The last column has passed the left edge by now. This releases the plane and buffer but
        // not the record, so t stays valid.
        stop_ticker();
        return 0;
    }
    // 5.
    int dx = t.x + t.width - visible;
    // The text column at the left end of the visible part. With window 800, text 244 and offset
    // 1000 it is 200, which leaves a first piece of 44 columns.
    int s = visible < t.width ? 0 : (t.offset - visible) % t.text_width;
    int piece = visible < t.text_width ? visible : t.text_width - s;
    // Needed when the text is wider than the window: with window 200, text 600 and offset 700, s
    // is 500 and only 100 columns are left, not 200.
    if (piece > t.text_width - s)
        piece = t.text_width - s;
    int left_zone = t.x + TICKER_EDGE, right_zone = t.x + t.width - TICKER_EDGE, end = t.x + t.width;
    // 6.
    for (int rest = visible; rest > 0 && piece > 0;) {
        // Each piece is cut to lie in a single zone, so it is ramped as a whole or not at all. A
        // first piece of 44 columns at the left edge becomes 32 ramped and 12 plain.
        int g = piece, ramp = -1;
        if (dx >= t.x && dx < left_zone) {
            g = g < left_zone - dx ? g : left_zone - dx;
            ramp = 0;
        } else if (dx >= right_zone && dx < end) {
            g = g < end - dx ? g : end - dx;
            ramp = 1;
        } else {
            g = g < right_zone - dx ? g : right_zone - dx;
        }
        if (g <= 0)
            break;
        draw_piece(t, dx, s, g, ramp);
        dx += g;
        rest -= g;
        if (g < piece) {
            // Cut at a zone's edge: the same run goes on.
            s += g;
            piece -= g;
        } else {
            // Whole: the text repeats right after itself (run once: it ends).
            if (t.one_pass && s + g >= t.text_width)
                break;
            s = 0;
            // The last copy is limited to what still fits in the window.
            piece = rest < t.text_width ? rest : t.text_width;
        }
    }
    // 7.
    Rect window = {t.x, t.y, t.x + t.width, t.y + t.text_height};
    // The whole window is reported, even while the text covers only part of it.
    return refresh_bits(window, first, second, third);
}

void save_ticker_state(uint8_t out[TICKER_RECORD_BYTES])
{
    // Without a ticker the record stays all zero, which read_ticker_record accepts as an inactive
    // ticker with empty text.
    memset(out, 0, TICKER_RECORD_BYTES);
    if (!ticker)
        return;
    const Ticker &t = *ticker;
    write_u32_le(out + REC_X, (uint32_t)t.x);
    write_u32_le(out + REC_Y, (uint32_t)t.y);
    write_u32_le(out + REC_ACTIVE, (uint32_t)t.active);
    write_u32_le(out + REC_SPEED, (uint32_t)t.speed);
    write_u32_le(out + REC_ONE_PASS, (uint32_t)t.one_pass);
    memcpy(out + REC_TEXT, t.text, TICKER_TEXT_BYTES);
    write_u32_le(out + REC_GLYPH_W, (uint32_t)t.glyph_w);
    write_u32_le(out + REC_GLYPH_H, (uint32_t)t.glyph_h);
    write_u32_le(out + REC_COLOUR, (uint32_t)t.colour);
    write_u32_le(out + REC_FONT_CHOICE, (uint32_t)t.font_choice);
    write_u32_le(out + REC_WIDTH_ASKED, (uint32_t)t.width_asked);
}

static int within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

int read_ticker_record(const uint8_t *in, size_t size, TickerRecord *out)
{
    if (size < TICKER_RECORD_BYTES)
        return 0;
    TickerRecord r;
    r.x = (int32_t)read_u32_le(in + REC_X);
    r.y = (int32_t)read_u32_le(in + REC_Y);
    r.active = (int32_t)read_u32_le(in + REC_ACTIVE);
    r.speed = (int32_t)read_u32_le(in + REC_SPEED);
    r.one_pass = (int32_t)read_u32_le(in + REC_ONE_PASS);
    memcpy(r.text, in + REC_TEXT, TICKER_TEXT_BYTES);
    r.glyph_w = (int32_t)read_u32_le(in + REC_GLYPH_W);
    r.glyph_h = (int32_t)read_u32_le(in + REC_GLYPH_H);
    r.colour = (int32_t)read_u32_le(in + REC_COLOUR);
    r.font_choice = (int32_t)read_u32_le(in + REC_FONT_CHOICE);
    r.width_asked = (int32_t)read_u32_le(in + REC_WIDTH_ASKED);
    // The limits bound what start_ticker computes: 255 bytes of 255 pixels make a text width of at
    // most 65029. A glyph size of 0 passes and is raised to 1 at the start. The terminator is
    // required because start_ticker measures the text with strlen.
    int ok = within(r.active, 0, 1) && within(r.one_pass, 0, 1) && within(r.font_choice, 0, 1) &&
             within(r.speed, 0, 255) && within(r.glyph_w, 0, 255) && within(r.glyph_h, 0, 255) &&
             within(r.colour, 0, 255) && within(r.x, INT16_MIN, INT16_MAX) && within(r.y, INT16_MIN, INT16_MAX) &&
             within(r.width_asked, INT16_MIN, INT16_MAX) && memchr(r.text, 0, TICKER_TEXT_BYTES) != nullptr;
    // The caller's record is left untouched when a check fails.
    if (ok)
        *out = r;
    return ok;
}

int load_ticker_state(const TickerRecord *r)
{
    // Having no ticker to restore into does not count as a failure.
    if (!ticker)
        return 1;
    stop_ticker();
    Ticker &t = *ticker;
    // start_ticker takes no position, so x and y must be stored here.
    t.x = r->x;
    t.y = r->y;
    t.speed = r->speed;
    t.one_pass = r->one_pass;
    memcpy(t.text, r->text, TICKER_TEXT_BYTES);
    t.glyph_w = r->glyph_w;
    t.glyph_h = r->glyph_h;
    t.colour = r->colour;
    t.font_choice = r->font_choice;
    t.width_asked = r->width_asked;
    // An inactive record's settings have been taken as well, so the next save writes them out
    // again.
    if (!r->active)
        return 1;
    char text[TICKER_TEXT_BYTES];
    memcpy(text, r->text, TICKER_TEXT_BYTES);
    if (!start_ticker(text, t.glyph_w, t.glyph_h, t.colour, t.font_choice, t.speed, t.one_pass, t.width_asked)) {
        t.active = 0;
        return 0;
    }
    return 1;
}
