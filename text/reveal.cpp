// Reveal pace, markup pauses, message end, and the glyph fade queue's
// bookkeeping. Owns reveal_frames, char_wait_counter, pulse_counter,
// finish_all_fades and glyph_fade_queue.
#include "text/reveal.h"

#include <cstring>

#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "platform/clock.h"
#include "scene/layer_motion.h"
#include "scene/mask_rect.h"
#include "script/frame_timers.h"
#include "shell/config.h"
#include "text/message_state.h"

// Decides how many bytes of the current message are visible and fades the new stretches in. A
// reveal step advances revealed_bytes by skip, voice timing or message speed, held back by the
// pauses in message_state.wait; once the text is complete, run_message_end handles the closing
// pause and the release of the message. Newly shown rectangles enter glyph_fade_queue at level 16,
// advance_glyph_fades lowers them to 1, and draw_glyph_fades draws them and sets the last level,
// 0. The message end waits for that 0, so the queue must be drawn as well as stepped.
int32_t reveal_frames;
ProgressCounter char_wait_counter;
ProgressCounter pulse_counter;
int32_t finish_all_fades;
GlyphFadeQueue glyph_fade_queue;

// Frames per level step by speed mode 0..3.
static const int FADE_STEP_FRAMES[4] = {3, 2, 1, 1};

// Reveal pace in frames by message speed 0..2.
static const int SPEED_PACE[3] = {7, 5, 3};

// The block after grouped text rises from clear to full and starts again
// every half second, as a caret blinks: slower than the shortest fade-in
// (15 frames), so the rise shows.
enum { PULSE_PERIOD_MS = 500 };

int glyph_fade_step(int speed_mode)
{
    return speed_mode >= 0 && speed_mode < 4 ? FADE_STEP_FRAMES[speed_mode] : 1;
}

void stop_char_wait_counter()
{
    char_wait_counter.active = 0;
    char_wait_counter.value = 0;
    char_wait_counter.period = 0;
}

// 1 when the pause before byte p lets the character through now.
static int pause_lets_through(int p, uint32_t elapsed)
{
    // A reference, because a pause that has run out is erased from the wait table below. The
    // values 0 and 999 are not timed pauses and let the character through at once.
    int32_t &w = message_state.wait[p];
    if (w == 0 || w == 999) {
        stop_char_wait_counter();
        return 1;
    }
    ProgressCounter &c = char_wait_counter;
    // The call that advances the counter still holds the character, even when the pause ends in
    // it; the next call lets it through.
    if (c.active) {
        advance_counter(&c, elapsed);
        return 0;
    }
    // A stopped counter that still has its period and value marks a finished pause. Zeroing the
    // wait keeps the same character from pausing again when the text is counted anew.
    if (c.period != 0 && c.value >= c.period) {
        w = 0;
        stop_char_wait_counter();
        return 1;
    }
    memset(&c, 0, sizeof c);
    c.active = 1;
    c.period = (uint32_t)w;
    return 0;
}

int count_shown_chars(const char *text, int start, int n, uint32_t elapsed)
{
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    int p = start;
    for (int taken = 0; taken < n && p < length; taken++) {
        if (!pause_lets_through(p, elapsed))
            break;
        int step = (int)big5_char_bytes(text + p, (size_t)(length - p));
        // The two-byte newline marker counts as one character, so it is never shown half. Reading
        // p + 1 is within the text, as p is below length and the terminator follows.
        if (step == 1 && text[p] == '\\' && text[p + 1] == 'n')
            step = 2;
        p += step;
    }
    return p - start;
}

int reveal_text(const char *text, uint32_t duration, uint32_t start, uint32_t elapsed)
{
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    // No duration means the whole text at once, and it keeps the division below from dividing by
    // zero.
    if (duration == 0)
        return length;
    uint32_t t = get_clock_ms() - start;
    if (t > duration)
        t = duration;
    // With 40 bytes, a duration of 2000 and 500 ms gone, n is 10 + 1 = 11 characters. The added 1
    // shows the first character at time 0.
    int n = (int)((double)t / duration * length) + 1;
    if (n > length)
        n = length;
    // Counts from byte 0 on every call, so the pauses already passed must have been cleared from
    // the wait table.
    return count_shown_chars(text, 0, n, elapsed);
}

// The reveal step over a frame accumulator of its own. The page mode gives
// a message of mode 1 no fixed pace and, while a page break is pending,
// reveals up to 52 characters a pass.
static void reveal_step(int32_t *accumulated, int frames, uint32_t elapsed, int page)
{
    MessageState &m = message_state;
    const int length = (int)strnlen(m.text, MESSAGE_TEXT_BYTES - 1);
    int r = m.revealed_bytes;
    int stepped = 1;
    // Skipping wins over the voice timing and the message speed, and passes over the markup
    // pauses. reveal_all is a single request and is used up here.
    if (m.reveal_all || m.skip_mode || m.read_skip) {
        r = length;
        m.reveal_all = 0;
    } else if (m.voice_reveal) {
        r = reveal_text(m.text, (uint32_t)m.voice_reveal_ms, (uint32_t)m.voice_reveal_start, elapsed);
    } else if (page && m.page_break_pending) {
        r += count_shown_chars(m.text, r, 52, elapsed);
    } else {
        int speed = get_message_speed();
        int pace = 0;
        int speed_pace = 0;
        int next_wait = r < MESSAGE_TEXT_BYTES ? m.wait[r] : 0;
        if (m.mode == 1 && !page)
            pace = 6;
        else if (m.reveal_at_once)
            r = length;
        else if (next_wait == 999)
            pace = 6;
        else if (speed >= 4)
            r = length;
        else if (speed == 3)
            r += count_shown_chars(m.text, r, frames, elapsed);
        else {
            // A speed below 0 takes the slowest pace. At speed 0 the step waits until 7 frames
            // have gathered, then reveals as many characters as this call has frames, at most 7.
            pace = SPEED_PACE[speed < 0 ? 0 : speed];
            speed_pace = 1;
        }
        if (pace) {
            // The first character never waits for the pace. A timed pause at the next byte also
            // lifts the hold, since count_shown_chars has to run on every call for the pause
            // counter to advance.
            int hold = *accumulated < pace && frames < pace && r > 0 && (!speed_pace || next_wait == 0);
            if (hold)
                stepped = 0;
            else
                r += count_shown_chars(m.text, r, frames < pace ? frames : pace, elapsed);
        }
    }
    // A held step keeps its gathered frames; any other step starts the count again, even if a
    // pause let nothing through.
    if (stepped) {
        *accumulated = 0;
        if (r > length)
            r = length;
        m.revealed_bytes = r;
    }
    // 5. The motions waiting for the "%W" point start when it is revealed.
    if (m.motion_start_pos >= 0 && m.motion_start_pos <= m.revealed_bytes) {
        // The position goes back to -1 afterwards, so the motions start once per message.
        start_motions_at_reveal(get_clock_ms());
        m.motion_start_pos = -1;
    }
    // The counter is freed here because run_message_end uses the same one for the pause after the
    // last character.
    if (m.revealed_bytes >= length) {
        stop_char_wait_counter();
        m.complete = 1;
        // The icon's animation starts over from now: its first frame stays
        // as long as every later one, whatever the step clock did before.
        click_wait_frame = 0;
        click_wait_step_ms = get_clock_ms();
    }
}

void run_reveal_step(int frames, uint32_t elapsed) { reveal_step(&reveal_frames, frames, elapsed, 0); }

void run_page_reveal_step(int32_t *accumulated, int frames, uint32_t elapsed)
{
    reveal_step(accumulated, frames, elapsed, 1);
}

void run_message_end(int was_complete, uint32_t elapsed)
{
    MessageState &m = message_state;
    const int length = (int)strnlen(m.text, MESSAGE_TEXT_BYTES - 1);
    const int fades = glyph_fades_pending();
    const int voice = is_voice_playing() == 1;
    // The entry at the terminator's index holds the pause after the whole text.
    int pause = length < MESSAGE_TEXT_BYTES && m.wait[length] != 0;
    if (pause) {
        ProgressCounter &c = char_wait_counter;
        if (c.active) {
            advance_counter(&c, elapsed);
        } else if (c.period != 0 && c.value >= c.period) {
            // A finished pause closes the message once voice, fades and page break are all done.
            // Until then the counter stays finished and this test repeats each frame.
            if (!voice && !fades && !m.page_break_pending) {
                m.wait[length] = 0;
                stop_char_wait_counter();
                m.shown = m.waiting = m.complete = 0;
                return;
            }
        } else if (!fades) {
            memset(&c, 0, sizeof c);
            c.active = 1;
            c.period = (uint32_t)m.wait[length];
        }
    }
    // The auto mode's time runs from the first frame without pending fades; the timing flag keeps
    // later frames from restarting it.
    if (!fades && !auto_mode.timing) {
        auto_mode.timing = 1;
        auto_mode.start_ms = get_clock_ms();
    }
    // was_complete leaves at least one frame between completing a message and releasing it; an
    // empty message needs no such frame.
    if (!pause && !fades && !m.click_wait && ((was_complete && m.waiting) || m.empty) && !voice) {
        m.waiting = 0;
        m.complete = 0;
    }
}

int queue_glyph_fade(int speed_mode, Rect rect, int instant, int effects_skipped, int direction, int group,
                     int block_width, uint32_t colour, int page_area)
{
    GlyphFadeQueue &q = glyph_fade_queue;
    if (q.count < 0 || q.count >= GLYPH_FADE_LIMIT)
        return 0;
    // Nothing is queued here: the waiting entries drop to level 1, which the next draw shows in
    // full. Older entries have been stepped at least as long as newer ones, so the walk can stop
    // at the first that is already at 1 or below.
    if (instant || speed_mode > 3 || effects_skipped) {
        for (int i = q.count - 1; i >= 0 && q.level[i] > 1; i--)
            q.level[i] = 1;
        return 1;
    }
    // The speed belongs to the whole queue, so a new entry also changes the pace of those still
    // fading.
    q.speed_mode = speed_mode;
    if (!clip_rect(&rect, 800, page_area == 1 ? 600 : 200))
        return 0;
    // The block after grouped text pulses from the first such stretch on.
    if (direction == 0 && group != 0 && block_width > 0 && !pulse_counter.active) {
        pulse_counter = ProgressCounter{};
        pulse_counter.repeats = -1;
        pulse_counter.active = 1;
        pulse_counter.period = PULSE_PERIOD_MS;
        pulse_counter.started = 1;
    }
    int i = q.count++;
    // From 16 to 1 takes 15 steps: 45 frames in speed mode 0, 15 in mode 2.
    q.level[i] = 16;
    q.accum[i] = 0;
    q.rect[i] = rect;
    q.direction[i] = direction;
    q.group[i] = group;
    q.colour[i] = (int32_t)colour;
    q.block_width[i] = block_width;
    return 1;
}

void empty_glyph_fade_queue()
{
    glyph_fade_queue.count = 0;
    finish_all_fades = 0;
    reveal_frames = 0;
    pulse_counter = ProgressCounter{};
}

void advance_glyph_fades(int frames, uint32_t elapsed)
{
    GlyphFadeQueue &q = glyph_fade_queue;
    int step = glyph_fade_step(q.speed_mode);
    for (int i = q.count - 1; i >= 0 && q.level[i] >= 2; i--) {
        q.accum[i] += frames;
        if (q.accum[i] >= step) {
            // With a step of 3 and 7 gathered frames, the level falls by 2 and 1 frame is carried
            // over.
            q.level[i] -= q.accum[i] / step;
            if (q.level[i] < 1)
                q.level[i] = 1;
            q.accum[i] %= step;
        }
    }
    advance_counter(&pulse_counter, elapsed);
}

int glyph_fades_pending()
{
    for (int i = 0; i < glyph_fade_queue.count; i++)
        if (glyph_fade_queue.level[i] != 0)
            return 1;
    return 0;
}

enum { PULSE_PLANE = 2012 };

// Blends the text plane over the background into the target within r.
static void blend_fade_rect(int target, int background, int text, const Rect &r, MaskBuffer *alpha)
{
    Point at = {r.left, r.top};
    blend_planes(target, background, text, at, at, at, {r.right - r.left, r.bottom - r.top}, 255, alpha,
                 BLEND_MASK);
}

int draw_glyph_fades(int target_plane, int background_plane, int text_plane, MaskBuffer *alpha)
{
    GlyphFadeQueue &q = glyph_fade_queue;
    int finished_fade_out = 0;
    for (int i = q.count - 1; i >= 0 && q.level[i] != 0; i--) {
        const Rect &r = q.rect[i];
        // Level 1 is drawn once with its unramped coverage, then becomes 0 and is not drawn again.
        if (q.level[i] < 2 || finish_all_fades) {
            blend_fade_rect(target_plane, background_plane, text_plane, r, alpha);
            q.level[i] = 0;
            if (q.direction[i] < 0)
                finished_fade_out = 1;
            continue;
        }
        int v = q.level[i];
        // The two ends of the ramp lie 16 apart. A fade-in goes from 16 and 0 at level 16 to 240
        // and 224 at level 2; a fade-out goes from 256 and 240 down to 32 and 16.
        int left = q.direction[i] < 0 ? 16 * v : 272 - 16 * v;
        int right = q.direction[i] < 0 ? 16 * v - 16 : 256 - 16 * v;
        MaskRectBackup backup;
        ramp_mask_rect(&r, &backup, left, alpha, 1, right);
        blend_fade_rect(target_plane, background_plane, text_plane, r, alpha);
        // The ramp was written into the shared coverage; without putting it back, the next frame
        // would ramp values already dimmed.
        restore_mask_rect(&backup);
        if (i == q.count - 1 && q.direction[i] == 0 && q.group[i] != 0 && q.block_width[i] > 0) {
            // The pulsing block just right of the newest grouped text.
            int h = r.bottom - r.top;
            if (create_plane(PULSE_PLANE, q.block_width[i], h)) {
                fill_plane(PULSE_PLANE, (uint32_t)q.colour[i]);
                Point at = {r.right, r.top};
                blend_planes(target_plane, target_plane, PULSE_PLANE, at, at, {0, 0}, {q.block_width[i], h},
                             (uint16_t)(counter_ratio(&pulse_counter) * 255), nullptr, BLEND_MIX);
            }
        }
    }
    return finished_fade_out;
}
