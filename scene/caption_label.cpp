// The typewriter captions' start, reveal, cursor, fade and draw. Owns
// `chapter_title_label`, `clock_label` and `skip_labels`.
#include "scene/caption_label.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "graphics/blend.h"
#include "graphics/mask.h"
#include "graphics/planes.h"
#include "platform/big5.h"
#include "scene/mask_rect.h"
#include "text/draw_text.h"
#include "text/fonts.h"

// Types a short text onto the composition plane one character at a time behind a blinking block
// cursor, holds it, then fades it out. start_caption_label prepares the plane, the coverage buffer
// and the counters. Each draw_caption_label call rasterises the text if it is still pending,
// blends the part shown so far, and advances the counters after drawing. The end of the reveal
// starts the fade, and the end of the fade clears active. The label keeps the caller's text
// pointer, so the text must outlive the caption.
CaptionLabel chapter_title_label;
CaptionLabel clock_label;
CaptionLabel skip_labels[2];

enum {
    TEXT_MARGIN = 4,
    PLANE_MARGIN = 8,
    CAPTION_PLANE_HEIGHT = 38,
    REVEAL_DELAY_MS = 1500,
    CHARACTER_MS = 100,
    CURSOR_MS = 500,
    FADE_DELAY_MS = 2000,
    FADE_MS = 1000,
};

void init_aligned_buffer(AlignedBuffer *buffer, int32_t size)
{
    *buffer = AlignedBuffer{};
    if (size < 0)
        return;
    // The 15 spare bytes leave room to round the address up to a multiple of 16. A block at 0x1008
    // gives 0x1017, masked to 0x1010, with the full size still behind it.
    uint8_t *raw = (uint8_t *)calloc((size_t)size + 15, 1);
    if (!raw)
        return;
    buffer->size = size;
    buffer->raw = raw;
    buffer->aligned = (uint8_t *)(((uintptr_t)raw + 15) & ~(uintptr_t)15);
}

void free_aligned_buffer(AlignedBuffer *buffer)
{
    // The raw pointer goes back to free, because aligned may point inside the block.
    free(buffer->raw);
    *buffer = AlignedBuffer{};
}

// Bytes of the character at i: two for a legal pair, else one.
static int char_bytes(const char *text, int i)
{
    // The test for a following NUL stops a lone last byte from pairing with the terminator, so
    // stepping cannot jump past the end of the text.
    return text[i + 1] != 0 && is_big5_pair((uint8_t)text[i], (uint8_t)text[i + 1]) ? 2 : 1;
}

int count_dbcs_chars(const char *text)
{
    int n = 0;
    for (int i = 0; text[i]; i += char_bytes(text, i))
        n++;
    return n;
}

// Turns a character count into a byte offset that never splits a pair. For one single byte, a pair
// and another single byte, n = 2 gives 3. An n beyond the text stops at the NUL, and zero or less
// gives 0.
int dbcs_char_offset(const char *text, int n)
{
    int i = 0;
    for (int k = 0; k < n && text[i]; k++)
        i += char_bytes(text, i);
    return i;
}

// Period goes to 0 as well, which draw_caption_label relies on: it does not take a counter with
// period 0 for a finished fade.
static void stop_counter(ProgressCounter *c)
{
    c->active = 0;
    c->value = 0;
    c->period = 0;
}

static void free_glyph_buffer(CaptionLabel *label)
{
    // A null buffer is accepted, so a zeroed label that has never been started can be started or
    // stopped.
    if (!label->glyph_buffer)
        return;
    free_aligned_buffer(label->glyph_buffer);
    delete label->glyph_buffer;
    label->glyph_buffer = nullptr;
}

void start_caption_label(CaptionLabel *label, int x, int y, const char *text, int plane)
{
    // 1. (A fade or a cursor of an earlier run ends here.)
    stop_counter(&label->reveal);
    stop_counter(&label->cursor);
    stop_counter(&label->fade);
    label->x = x;
    label->y = y;
    label->text = text;
    label->plane = plane;
    label->glyph_w = CAPTION_GLYPH_W;
    label->glyph_h = CAPTION_GLYPH_H;
    label->colour = CAPTION_COLOUR;
    label->fade_out = 1;
    label->render = 1;
    label->active = 1;
    label->shown = 0;
    // 2.
    int width = CAPTION_GLYPH_W * (int)strlen(text) + PLANE_MARGIN;
    // Width counts bytes, not characters, so a two-byte character gets 30 pixels. The coverage
    // buffer below is sized from the same width and height, and the two must stay equal. Four
    // bytes give 68 x 38.
    create_plane(plane, width, CAPTION_PLANE_HEIGHT);
    free_glyph_buffer(label);
    label->glyph_buffer = new (std::nothrow) AlignedBuffer;
    if (label->glyph_buffer)
        init_aligned_buffer(label->glyph_buffer, width * CAPTION_PLANE_HEIGHT);
    // 3.
    if (!text[0]) {
        // An empty text starts no counter, so nothing is typed and the label stays active until it
        // is stopped or given a fade by restart_caption_fade.
        label->fade_out = 0;
        return;
    }
    // 4.
    uint32_t n = (uint32_t)count_dbcs_chars(text);
    // The time follows characters, not bytes: a single byte and two pairs are 3 characters and
    // take 300 ms.
    label->reveal = {0, 1, 0, n * CHARACTER_MS, 0, REVEAL_DELAY_MS, 0};
    label->cursor = {-1, 1, 0, CURSOR_MS, 1, 0, 0};
}

int draw_caption_label(CaptionLabel *label, uint32_t elapsed_ms)
{
    // 1.
    if (!label->active || !label->text)
        return 0;
    AlignedBuffer *buffer = label->glyph_buffer;
    int pw = 0, ph = 0;
    // The plane's present size is compared with the buffer, because the blend below reads coverage
    // with the plane's dimensions. Returning here leaves the counters where they are.
    if (!buffer || !buffer->aligned || !get_plane_size(label->plane, &pw, &ph) || buffer->size < pw * ph)
        return 0;
    MaskBuffer coverage = {buffer->raw, buffer->aligned, pw, ph};
    // 2.
    if (label->render) {
        // Plane and coverage are both cleared before the text is rasterised. They are then reused
        // by later draws until render is set again.
        fill_plane(label->plane, 0);
        memset(buffer->aligned, 0, (size_t)buffer->size);
        draw_text(label->plane, label->colour, TEXT_MARGIN, TEXT_MARGIN, CAPTION_GLYPH_W, CAPTION_GLYPH_H,
                  get_font_face_in_use(), label->text, buffer->aligned, nullptr);
        label->render = 0;
    }
    // 3.
    if (label->shown > 0) {
        // Shown is in bytes of 15 pixels each. Four bytes give 65: the left margin of 4, 60 of
        // text and 1 more. This stays inside the plane, which has 8 spare pixels.
        int w = CAPTION_GLYPH_W * label->shown + 5;
        Point at = {label->x - TEXT_MARGIN, label->y - TEXT_MARGIN};
        // Zeroed because restore_mask_rect also runs when no fade has filled it.
        MaskRectBackup backup = {};
        if (label->fade.active) {
            Rect r = {0, 0, w, ph};
            scale_mask_rect(&r, &backup, (int)std::trunc((1 - counter_ratio(&label->fade)) * 255), &coverage);
        }
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, label->plane, at, at, {0, 0}, {w, ph}, 255, &coverage,
                     BLEND_MASK);
        // The coverage outlives this call, so the scaling must be undone or each frame would fade
        // an already faded mask.
        restore_mask_rect(&backup);
    }
    // 4. The block cursor fades out over each blink and comes back whole.
    if (label->cursor.active && (label->fade_out || label->reveal.started) &&
        create_plane(CAPTION_CURSOR_PLANE, CAPTION_GLYPH_W, CAPTION_GLYPH_H)) {
        // All labels share this one plane number, so the colour is filled in again at each draw.
        fill_plane(CAPTION_CURSOR_PLANE, text_colour_value(text_colours_top[label->colour]));
        Point at = {label->x + CAPTION_GLYPH_W * label->shown, label->y};
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, CAPTION_CURSOR_PLANE, at, at, {0, 0},
                     {CAPTION_GLYPH_W, CAPTION_GLYPH_H}, (uint16_t)std::trunc((1 - counter_ratio(&label->cursor)) * 255),
                     nullptr, BLEND_MIX);
    }
    // 5.
    if (label->fade.active) {
        // While a fade is active the reveal does not advance, so a fade begun by
        // restart_caption_fade in mid-typing freezes the text at the characters already shown.
        advance_counter(&label->fade, elapsed_ms);
        if (label->fade.period != 0 && label->fade.value >= label->fade.period)
            label->active = 0;
    } else if (label->reveal.active) {
        int n = count_dbcs_chars(label->text);
        // Truncation reveals a character once its whole share of time has passed: a ratio of 0.6
        // with 4 characters gives 2, which becomes a byte offset.
        label->shown = dbcs_char_offset(label->text, (int)std::trunc(counter_ratio(&label->reveal) * n));
        advance_counter(&label->reveal, elapsed_ms);
        if (!label->reveal.active) {
            if (label->fade_out)
                label->fade = {0, 1, 0, FADE_MS, 0, FADE_DELAY_MS, 0};
            else
                stop_counter(&label->cursor);
            // Set outright, because the value above was taken before the counter's last step.
            label->shown = (int)strlen(label->text);
        }
    }
    if (label->cursor.active)
        advance_counter(&label->cursor, elapsed_ms);
    // 6.
    return 1;
}

void stop_caption_label(CaptionLabel *label)
{
    label->active = 0;
    free_glyph_buffer(label);
    stop_counter(&label->reveal);
    stop_counter(&label->cursor);
    stop_counter(&label->fade);
}

// Does not set active, so a caption that has already ended stays ended.
void restart_caption_fade(CaptionLabel *label)
{
    label->fade = {0, 1, 0, FADE_MS, 1, 0, 0};
}
