// The screen effects and the tint pulse: start and stop from the script, one
// frame of each over plane 1, and their saved forms. Owns `screen_effect`,
// `tint_pulse`, the tint's counter and `coloured_wave_mask`.
#include "scene/screen_effect.h"

#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "common/progress_counter.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/filters.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/plane_blt.h"
#include "graphics/planes.h"
#include "platform/random.h"
#include "scene/weather.h"
#include "shell/config.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/text_links.h"

// Runs one full-screen effect and one colour pulse over the composed picture, advancing both by
// the ticks handed in. run_screen_effect copies the composition into a snapshot plane, lets the
// handler for the current type draw from it, then lays the tint on top. The handlers keep their
// progress in screen_effect and end themselves by setting its type to none, which the script side
// polls through screen_effect_waits. The tint's clock is kept apart from its saved fields, so
// after a restore restart_tint_counter has to rebuild it.
ScreenEffect screen_effect;
TintPulse tint_pulse;
MaskBuffer coloured_wave_mask;

static ProgressCounter tint_counter;

static const Rect FULL_SCREEN = {0, 0, 800, 600};

enum {
    // run_tint turns ticks into milliseconds at this rate.
    FRAME_MS = 15,
    WAVE_RAMP = 8,         // amplitude per tick of the waves
    ROW_WAVE_PERIOD = 600, // phase units of one repeat
    COLUMN_WAVE_PERIOD = 800,
    FLASH_TICKS = 4,
    JITTER_TICKS = 255,
    SHAKE_TICKS = 12,
    WINDOW_JITTER_TICKS = 8,
};

// The two tables are read with the same index. In the first six ticks dx and dy have equal signs
// and the picture moves along one diagonal; in the last six dx is negated and it moves along the
// other.
static const int shake_dy[SHAKE_TICKS] = {-2, -4, -1, 2, 4, 1, -2, -4, -1, 2, 4, 1};
static const int shake_dx[SHAKE_TICKS] = {-2, -4, -1, 2, 4, 1, 2, 4, 1, -2, -4, -1};

// Skip mode, read-skip, or EffectSkip while the script has not locked input.
static int effects_skipped()
{
    return message_state.skip_mode || message_state.read_skip || message_effects_skipped();
}

static void place_message_window(int x, int y)
{
    // The window's position lives in the configuration values, so a shifted window stays shifted
    // until send_window_home puts it back.
    config_values.values[CONFIG_MSG_POS_X] = x;
    config_values.values[CONFIG_MSG_POS_Y] = y;
}

static void send_window_home()
{
    place_message_window(message_window_home.x, message_window_home.y);
}

void stop_screen_effect()
{
    screen_effect.effect_type = SCREEN_EFFECT_NONE;
    send_window_home();
    message_state.full_redraw = 1;
}

int screen_effect_waits()
{
    // An endless effect (negative count) does not hold the script, nor does a wave that has
    // reached 0 and is ramping down.
    return screen_effect.effect_type != SCREEN_EFFECT_NONE && screen_effect.repeats > 0;
}

int screen_effect_stoppable()
{
    // Unlike screen_effect_waits this includes 0, so a wave ramping down can still be cut short.
    return screen_effect.effect_type != SCREEN_EFFECT_NONE && screen_effect.repeats >= 0;
}

int start_screen_effect(int32_t type, int32_t count, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4)
{
    ScreenEffect &e = screen_effect;
    // A type without a drawing would hold the script until the player
    // clicked: it is not started.
    if (type < SCREEN_EFFECT_NONE || type > SCREEN_EFFECT_COLOURED_WAVE)
        return 0;
    // 1.
    if (effects_skipped() && count != -1) {
        // While skipping, a new effect also ends the one that is running. Count -1 does not come
        // here: an endless effect starts even then.
        if (e.effect_type != SCREEN_EFFECT_NONE)
            stop_screen_effect();
        return 0;
    }
    // 2.
    send_window_home();
    e.effect_type = type;
    e.repeats = count;
    e.p0 = w0;
    e.p1 = w1;
    e.p2 = w2;
    e.p3 = w3;
    e.p4 = w4;
    e.ticks = 0;
    e.level = 0;
    // 3. Jolts at random ticks, one in each stretch of 256 / p0 ticks (a
    //    negative count of jolts gives none, as 0 does).
    if (type == SCREEN_EFFECT_LINE_JITTER) {
        memset(e.jolts, 0, sizeof e.jolts);
        if (e.p0 > 0) {
            if (e.p0 > SCREEN_EFFECT_JOLTS)
                e.p0 = SCREEN_EFFECT_JOLTS;
            // Limiting p0 to the number of jolts keeps s at 1 or more; with s = 0 the remainder
            // would divide by zero and the loop would not advance. For p0 = 10, s is 25 and k runs
            // 0, 25 .. 250, so the last stretch could reach 274 and is held at 255.
            int s = SCREEN_EFFECT_JOLTS / e.p0;
            for (int k = 0; k < SCREEN_EFFECT_JOLTS; k += s) {
                int at = next_random() % s + k;
                e.jolts[at < 255 ? at : 255] = next_random() % 255;
            }
        }
    }
    // 4.
    if (count > 0 || (type == SCREEN_EFFECT_LINE_JITTER && count == -2)) {
        // The return value 1 goes with the counts that run out by themselves, and with the single
        // jolt of count -2. The window is hidden for those unless the script variable keeps it.
        if (!script_vars[VAR_KEEP_WINDOW])
            hide_message_window(0);
        return 1;
    }
    return 0;
}

// Where a repeat ends: a positive count falls, and at 0 the effect is over.
static void end_repeat()
{
    ScreenEffect &e = screen_effect;
    // A count of 0 or below is left alone, so a cycle that ends here goes on until it is stopped
    // or replaced.
    if (e.repeats > 0 && --e.repeats == 0)
        e.effect_type = SCREEN_EFFECT_NONE;
}

// The cycle of length ticks: its counter runs on by ticks and, at its end,
// starts again as a repeat ends. 1 when the cycle ended.
static int count_cycle(int32_t ticks, int length)
{
    ScreenEffect &e = screen_effect;
    // Ticks beyond the end are dropped and one repeat ends per call, however large the step: at 11
    // of 12, a step of 3 gives 0 and not 2.
    e.ticks += ticks;
    if (e.ticks < length)
        return 0;
    e.ticks = 0;
    end_repeat();
    return 1;
}

static int32_t clamp_to_int(int64_t v)
{
    // Holding at the limit keeps the counters of endless effects from wrapping to negative values.
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v;
}

// level moves toward target by step, not past it.
static int32_t approach(int32_t level, int32_t target, int32_t step)
{
    // The sum is tested in 64 bits, and the plain addition is used when it stays within target, so
    // it cannot overflow. From 12 toward 16 by 8 gives 16.
    if (level < target)
        return clamp_to_int((int64_t)level + step) > target ? target : level + step;
    if (level > target)
        return clamp_to_int((int64_t)level - step) < target ? target : level - step;
    return level;
}

static void copy_snapshot_to(int x, int y)
{
    Rect dst = {x, y, x + 800, y + 600};
    BlitListEntry list[2] = {{PLANE_COMPOSITION, PLANE_EFFECT_SNAPSHOT, &FULL_SCREEN, &dst, 0},
                             {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

static void run_scroll(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    // m is the length of a repeat in ticks: the longer of the two axes' travel times, where an
    // axis with step 0 does not count. Steps 4 and 2 over 800 and 600 take 200 and 300 ticks, so m
    // is 300. The lower limit of 1 keeps the divisions below valid.
    int64_t m = 1;
    if (e.p0 != 0)
        m = (int64_t)e.p3 / e.p0;
    if (e.p1 != 0 && (e.p0 == 0 || (int64_t)e.p4 / e.p1 > m))
        m = (int64_t)e.p4 / e.p1;
    if (m < 1)
        m = 1;
    // The offset starts at the full distance and falls by the step per tick, then wraps. With p0 =
    // 4 and p3 = 800 it is 800 at tick 0 and 600 at tick 50. The snapshot is drawn at minus this
    // offset and mixed half and half with a copy at plus the offset, so the two close in on each
    // other.
    int64_t ox = e.p0 && e.p3 ? e.p3 - ((int64_t)e.p0 * e.ticks) % e.p3 : 0;
    int64_t oy = e.p1 && e.p4 ? e.p4 - ((int64_t)e.p1 * e.ticks) % e.p4 : 0;
    int x = clamp_to_int(ox), y = clamp_to_int(oy);
    copy_snapshot_to(-x, -y);
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_EFFECT_SNAPSHOT, {x, y}, {x, y}, {0, 0}, {800, 600}, 128,
                 nullptr, BLEND_MIX);
    // ticks is not reset at a repeat, as that would make the slower or faster axis jump. A repeat
    // ends when the quotient changes, for m = 300 on going from 299 to 301.
    int64_t before = e.ticks / m;
    e.ticks = clamp_to_int((int64_t)e.ticks + ticks);
    if (e.ticks / m != before)
        end_repeat();
}

static void run_wave(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    // Taken before the ramp-down may clear effect_type, since the last frame is still drawn and
    // needs the direction.
    int columns = e.effect_type == SCREEN_EFFECT_COLUMN_WAVE;
    if (e.repeats == 0) {
        e.level = clamp_to_int((int64_t)e.level - WAVE_RAMP * ticks);
        if (e.level <= 0) {
            e.effect_type = SCREEN_EFFECT_NONE;
            e.level = 0;
        }
    } else {
        // Works in both directions, so an amplitude above p0 also settles on it.
        e.level = approach(e.level, e.p0, WAVE_RAMP * ticks);
    }
    draw_wave(PLANE_COMPOSITION, PLANE_EFFECT_SNAPSHOT, columns, e.level, e.ticks);
    e.ticks = clamp_to_int((int64_t)e.ticks + 4 * ticks);
    int64_t period = columns ? COLUMN_WAVE_PERIOD : ROW_WAVE_PERIOD;
    // Reaching 0 does not end the effect but starts the ramp-down above. The phase grows by 4 per
    // tick, so one repeat of a row wave lasts 600 / 4 = 150 ticks and one of a column wave 200.
    // From an amplitude of 40 the ramp-down then takes 5 ticks.
    if (e.repeats > 0 && e.ticks >= e.repeats * period)
        e.repeats = 0;
}

static void run_flash(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    copy_snapshot_to(0, 0);
    // Odd counts show the inverted picture: a count of 3 gives inverted, plain, inverted. The test
    // is against 0 because -1 % 2 is -1, and the endless flash switches between -1 and -2 to use
    // the same rule.
    if (e.repeats % 2 != 0) {
        Rect r = FULL_SCREEN;
        invert_plane_rect(&r, PLANE_COMPOSITION);
    }
    e.ticks += ticks;
    if (e.ticks >= FLASH_TICKS) {
        e.ticks = 0;
        if (e.repeats > 0)
            end_repeat();
        else
            e.repeats = e.repeats == -1 ? -2 : -1;
    }
}

static void run_line_jitter(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    // Count -2 is a single jolt of strength 128, over after this one frame.
    if (e.repeats == -2) {
        draw_line_jitter(128, PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_COMPOSITION);
        e.effect_type = SCREEN_EFFECT_NONE;
        return;
    }
    // A loaded state is checked for negative ticks but not for an upper limit, hence the range
    // test. A strength of 0 means no jolt at this tick.
    if (e.ticks >= 0 && e.ticks < SCREEN_EFFECT_JOLTS && e.jolts[e.ticks] != 0)
        draw_line_jitter(e.jolts[e.ticks], PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_COMPOSITION);
    count_cycle(ticks, JITTER_TICKS);
}

static void run_shake(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    int at = e.ticks >= 0 && e.ticks < SHAKE_TICKS ? e.ticks : 0;
    // The factor is p + 1, so a parameter of 0 still shakes by the table's own pixels.
    int oy = clamp_to_int((int64_t)shake_dy[at] * ((int64_t)e.p4 + 1));
    int ox = clamp_to_int((int64_t)shake_dx[at] * ((int64_t)e.p3 + 1));
    // The source is cut on the side the picture moves away from and stretched back to the full
    // screen, so no bare edge shows. With p3 = 1 and p4 = 0, tick 1 gives ox = -8 and oy = -4, and
    // the source is 0, 0, 792, 596.
    Rect src = {ox > 0 ? ox : 0, oy > 0 ? oy : 0, 800 + (int64_t)ox < 800 ? 800 + ox : 800,
                600 + (int64_t)oy < 600 ? 600 + oy : 600};
    BlitListEntry list[2] = {{PLANE_COMPOSITION, PLANE_EFFECT_SNAPSHOT, &src, &FULL_SCREEN, 0},
                             {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    stretch_blt_list(list);
    count_cycle(ticks, SHAKE_TICKS);
}

static void run_window_jitter(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    int dx = next_random() % 32 - 16;
    int dy = next_random() % 32 - 16;
    // Measured from the home position and not from the last one, so the offsets do not add up over
    // the frames.
    place_message_window(message_window_home.x + dx, message_window_home.y + dy);
    redraw_message_text(1);
    message_state.full_redraw = 1;
    // count_cycle has to run first, as it is what clears the type when the last repeat ends.
    if (count_cycle(ticks, WINDOW_JITTER_TICKS) && e.effect_type == SCREEN_EFFECT_NONE)
        send_window_home();
}

static void run_coloured_wave(int32_t ticks)
{
    ScreenEffect &e = screen_effect;
    create_plane(PLANE_COLOURED_WAVE, 800, 600);
    // The colour plane scrolls up through the mask, added over the snapshot.
    int s = (e.level >> 2) % 600;
    // This writes into the snapshot itself, so both waves below carry the colour along. The shift
    // follows level and not ticks: with p0 = 400 it grows to 100 rows, stands there, and goes back
    // during the ramp-down.
    blend_planes(PLANE_EFFECT_SNAPSHOT, PLANE_EFFECT_SNAPSHOT, PLANE_TINT_COLOURS, {0, -s}, {0, -s}, {0, 0},
                 {800, 600}, 0, &coloured_wave_mask, BLEND_MASK | BLEND_ADDITIVE);
    // The second copy fills the s rows the first one left free at the bottom; with s = 0 there are
    // none.
    if (s != 0)
        blend_planes(PLANE_EFFECT_SNAPSHOT, PLANE_EFFECT_SNAPSHOT, PLANE_TINT_COLOURS, {0, 600 - s}, {0, 600 - s},
                     {0, 0}, {800, 600}, 0, &coloured_wave_mask, BLEND_MASK | BLEND_ADDITIVE);
    if (e.repeats == 0) {
        e.level = clamp_to_int((int64_t)e.level - WAVE_RAMP * ticks);
        if (e.level <= 0) {
            e.effect_type = SCREEN_EFFECT_NONE;
            e.level = 0;
        }
    } else if (e.level < e.p0) {
        e.level = approach(e.level, e.p0, WAVE_RAMP * ticks);
    }
    // Two passes: the snapshot is waved by columns into a plane of its own, and that plane by rows
    // into the composition. Both follow the same level, limited to p1 for the columns and p0 for
    // the rows.
    draw_wave(PLANE_COLOURED_WAVE, PLANE_EFFECT_SNAPSHOT, 1, e.level < e.p1 ? e.level : e.p1, e.ticks);
    draw_wave(PLANE_COMPOSITION, PLANE_COLOURED_WAVE, 0, e.level < e.p0 ? e.level : e.p0, e.ticks);
    e.ticks = clamp_to_int((int64_t)e.ticks + 4 * ticks);
    if (e.repeats > 0 && e.ticks >= (int64_t)e.repeats * ROW_WAVE_PERIOD)
        e.repeats = 0;
}

// The table is indexed by type, so its order must follow the type values. A new type needs an
// entry here and the upper limit moved in start_screen_effect, run_screen_effect and
// read_screen_effect.
typedef void (*EffectFrame)(int32_t ticks);

// By effect type 1..8.
static const EffectFrame effect_frames[] = {
    nullptr,         run_scroll, run_wave,          run_wave,          run_flash,
    run_line_jitter, run_shake,  run_window_jitter, run_coloured_wave,
};

static void run_tint(int32_t ticks)
{
    TintPulse &t = tint_pulse;
    // The snapshot plane is reused for the plain colour, which is why the tint runs after the
    // effect that reads the snapshot.
    fill_plane(PLANE_EFFECT_SNAPSHOT, t.colour);
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_EFFECT_SNAPSHOT, {0, 0}, {0, 0}, {0, 0}, {800, 600},
                 (uint16_t)(t.alpha < 0 ? 0 : t.alpha > 255 ? 255 : t.alpha), nullptr,
                 t.tint_additive ? BLEND_ADDITIVE : BLEND_MIX);
    advance_counter(&tint_counter, (uint32_t)(FRAME_MS * ticks));
    // x runs from 0 to 2 over a period, and alpha rises to the peak at 1 and falls again. With a
    // period of 2000 ms and a peak of 200, 500 ms gives 100, 1000 ms gives 200 and 1500 ms gives
    // 100. The blend above used the value of the frame before, so a new pulse starts from 0.
    double x = tint_counter.active && tint_counter.period ? 2.0 * tint_counter.value / tint_counter.period : 0.0;
    t.alpha = x <= 1 ? (int32_t)(x * t.peak) : (int32_t)(t.peak * (2 - x));
}

void run_screen_effect(int32_t ticks)
{
    // 1.
    int type = screen_effect.effect_type;
    // This range test also guards the index into effect_frames.
    int effect_on = type > SCREEN_EFFECT_NONE && type <= SCREEN_EFFECT_COLOURED_WAVE;
    if (!effect_on && !tint_pulse.active)
        return;
    // Without the plane the frame is left out: neither the effect nor the tint advances.
    if (!create_plane(PLANE_EFFECT_SNAPSHOT, 800, 600))
        return;
    // The handlers write to the composition, so they need an unchanged copy to read from.
    blt_plane_same_rect(PLANE_EFFECT_SNAPSHOT, PLANE_COMPOSITION, &FULL_SCREEN);
    // 2.
    if (effect_on)
        effect_frames[type](ticks);
    // 3.
    if (tint_pulse.active)
        run_tint(ticks);
    // 4. The windows are drawn again over the changed picture (the weather,
    //    while it runs, asks for that itself).
    release_plane(PLANE_EFFECT_SNAPSHOT);
    if (!weather_state.active) {
        redraw_message_text(1);
        message_state.full_redraw = 1;
    }
}

static void restart_counter(uint32_t period_tenths)
{
    // Tenths of a second to milliseconds: 15 becomes 1500. A period of 0 leaves the counter
    // inactive, which run_tint shows as alpha 0.
    uint32_t period = period_tenths * 100;
    tint_counter = ProgressCounter{-1, period != 0, 0, period, 1, 0, 0};
}

static void store_tint(uint32_t period_tenths, uint8_t peak, int32_t additive, uint32_t colour)
{
    tint_pulse.period_tenths = period_tenths;
    tint_pulse.peak = peak;
    tint_pulse.tint_additive = additive;
    tint_pulse.colour = colour;
}

void start_tint_pulse(uint32_t period_tenths, uint8_t peak, int32_t additive, uint32_t colour)
{
    // When effects are skipped active keeps its value: an idle pulse stays idle, a running one
    // takes the new settings. Skip mode and read-skip are not asked here, unlike for the screen
    // effects.
    if (!message_effects_skipped())
        tint_pulse.active = 1;
    tint_pulse.reserved = 0;
    tint_pulse.alpha = 0;
    store_tint(period_tenths, peak, additive, colour);
    restart_counter(period_tenths);
}

void update_tint_pulse(uint32_t period_tenths, uint8_t peak, int32_t additive, uint32_t colour)
{
    if (!tint_pulse.active)
        return;
    store_tint(period_tenths, peak, additive, colour);
    // The elapsed time is kept, so the pulse goes on without starting over. At 1000 ms, a change
    // from 2000 to 4000 ms moves it from the peak to halfway up.
    tint_counter.period = period_tenths * 100;
}

void stop_tint_pulse()
{
    tint_pulse.active = 0;
    // With nothing active run_screen_effect returns early, so the redraw that removes the tint has
    // to be asked for here.
    redraw_message_text(1);
    message_state.full_redraw = 1;
    stop_tint_counter();
}

void stop_tint_counter()
{
    tint_counter = ProgressCounter{};
}

void restart_tint_counter()
{
    // The counter is not part of the saved form; an active pulse begins its period again from 0.
    if (tint_pulse.active)
        restart_counter(tint_pulse.period_tenths);
}

void reset_screen_effects()
{
    // Clears the state alone: the message window is not sent home and no redraw is requested, as
    // stop_screen_effect would do.
    screen_effect = ScreenEffect{};
    tint_pulse = TintPulse{};
    tint_counter = ProgressCounter{};
}

int load_coloured_wave_mask()
{
    // Any mask from an earlier load is freed first, so this can be called again.
    free_mask_buffer(&coloured_wave_mask);
    const char *name = interface_file(INTERFACE_COLOURED_WAVE_MASK);
    return load_mask_buffer(select_image_archive(name), name, 1,
                            &coloured_wave_mask);
}

void free_coloured_wave_mask()
{
    free_mask_buffer(&coloured_wave_mask);
}

// --- Saved forms.

enum {
    // p2 is stored after p4, not between p1 and p3.
    EFFECT_AT_TYPE = 0,
    EFFECT_AT_REPEATS = 4,
    EFFECT_AT_TICKS = 8,
    EFFECT_AT_P0 = 12,
    EFFECT_AT_P1 = 16,
    EFFECT_AT_P3 = 20,
    EFFECT_AT_P4 = 24,
    EFFECT_AT_P2 = 28,
    EFFECT_AT_LEVEL = 32,
    EFFECT_AT_JOLTS = 36,
    TINT_AT_ACTIVE = 0,
    TINT_AT_ADDITIVE = 4,
    TINT_AT_PEAK = 8,
    TINT_AT_RESERVED = 12,
    TINT_AT_ALPHA = 16,
    TINT_AT_PERIOD = 20,
    TINT_AT_COLOUR = 24,
};
static_assert((int)EFFECT_AT_JOLTS + 4 * (int)SCREEN_EFFECT_JOLTS == (int)SCREEN_EFFECT_BYTES);
static_assert((int)TINT_AT_COLOUR + 4 == (int)TINT_PULSE_BYTES);

void write_screen_effect(const ScreenEffect *e, uint8_t out[SCREEN_EFFECT_BYTES])
{
    // The order must match the EFFECT_AT offsets, since the loop writes the values one after the
    // other, 4 bytes apart.
    const int32_t head[9] = {e->effect_type, e->repeats, e->ticks, e->p0, e->p1, e->p3, e->p4, e->p2, e->level};
    for (int i = 0; i < 9; i++)
        write_u32_le(out + EFFECT_AT_TYPE + 4 * i, (uint32_t)head[i]);
    for (int i = 0; i < SCREEN_EFFECT_JOLTS; i++)
        write_u32_le(out + EFFECT_AT_JOLTS + 4 * i, (uint32_t)e->jolts[i]);
}

int read_screen_effect(const uint8_t in[SCREEN_EFFECT_BYTES], ScreenEffect *out)
{
    ScreenEffect e;
    e.effect_type = (int32_t)read_u32_le(in + EFFECT_AT_TYPE);
    e.repeats = (int32_t)read_u32_le(in + EFFECT_AT_REPEATS);
    e.ticks = (int32_t)read_u32_le(in + EFFECT_AT_TICKS);
    e.p0 = (int32_t)read_u32_le(in + EFFECT_AT_P0);
    e.p1 = (int32_t)read_u32_le(in + EFFECT_AT_P1);
    e.p3 = (int32_t)read_u32_le(in + EFFECT_AT_P3);
    e.p4 = (int32_t)read_u32_le(in + EFFECT_AT_P4);
    e.p2 = (int32_t)read_u32_le(in + EFFECT_AT_P2);
    e.level = (int32_t)read_u32_le(in + EFFECT_AT_LEVEL);
    for (int i = 0; i < SCREEN_EFFECT_JOLTS; i++)
        e.jolts[i] = (int32_t)read_u32_le(in + EFFECT_AT_JOLTS + 4 * i);
    // The type must be one the handler table has. Counts, parameters and jolts are taken as they
    // are. A refusal leaves *out untouched.
    if (e.effect_type < SCREEN_EFFECT_NONE || e.effect_type > SCREEN_EFFECT_COLOURED_WAVE || e.ticks < 0)
        return 0;
    *out = e;
    return 1;
}

void write_tint_pulse(const TintPulse *t, uint8_t out[TINT_PULSE_BYTES])
{
    // The peak fills one byte of its four, so the other three need the clearing.
    memset(out, 0, TINT_PULSE_BYTES);
    write_u32_le(out + TINT_AT_ACTIVE, (uint32_t)t->active);
    write_u32_le(out + TINT_AT_ADDITIVE, (uint32_t)t->tint_additive);
    out[TINT_AT_PEAK] = t->peak;
    write_u32_le(out + TINT_AT_RESERVED, (uint32_t)t->reserved);
    write_u32_le(out + TINT_AT_ALPHA, (uint32_t)t->alpha);
    write_u32_le(out + TINT_AT_PERIOD, t->period_tenths);
    write_u32_le(out + TINT_AT_COLOUR, t->colour);
}

void read_tint_pulse(const uint8_t in[TINT_PULSE_BYTES], TintPulse *out)
{
    TintPulse t;
    t.active = (int32_t)read_u32_le(in + TINT_AT_ACTIVE);
    t.tint_additive = (int32_t)read_u32_le(in + TINT_AT_ADDITIVE);
    // Nothing is refused here: the peak is a byte, and run_tint limits alpha to 0..255 when it
    // blends.
    t.peak = in[TINT_AT_PEAK];
    t.reserved = (int32_t)read_u32_le(in + TINT_AT_RESERVED);
    t.alpha = (int32_t)read_u32_le(in + TINT_AT_ALPHA);
    t.period_tenths = read_u32_le(in + TINT_AT_PERIOD);
    t.colour = read_u32_le(in + TINT_AT_COLOUR);
    *out = t;
}
