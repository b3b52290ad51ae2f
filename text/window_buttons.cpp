// The window's buttons and their cross-fades, the click-wait icon and the
// skip and auto indicators. Owns window_buttons, mode_indicators and
// click_wait_mask.
#include "text/window_buttons.h"

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "scene/mask_rect.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/mouse_dispatch.h"
#include "script/transition.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_mode.h"
#include "text/page_record.h"
#include "text/reveal.h"
#include "text/text_links.h"

// Draws the message window's controls over the scene. Each pass, update_window_buttons works out a
// state for every button from the message, save and script state, and draw_window_button
// cross-fades between the skin frames of the old and the new state. The skip and auto indicators
// follow their modes in a similar way, with fades that can turn round midway. Buttons, indicators
// and the click-wait icon all end in blend_through_mask. The buttons borrow planes and masks from
// window_skin, so create_window_buttons has to run after the skin is loaded.
WindowButton window_buttons[WINDOW_BUTTON_COUNT];
ModeIndicators mode_indicators;
MaskBuffer click_wait_mask;

enum {
    QUICK_SAVE_SOUND_CHANNEL = 7,
    FRAME_SKIP_PLATE = 31,
    FRAME_SKIP_READ = 32,
    FRAME_SKIP_ALL = 33,
    FRAME_SEL_SKIP_ON = 34,
    FRAME_SEL_SKIP_OFF = 35,
    FRAME_AUTO_PLATE = 36,
    FRAME_SEL_AUTO_ON = 37,
    FRAME_SEL_AUTO_OFF = 38,
    INDICATOR_X = 636,
    INDICATOR_Y = 429,
    AUTO_BESIDE_SKIP_X = 462,
    VAR_SCRIPT_SAVE_OFF = 995,
    VAR_KEEP_WINDOW = 996,
};

// The skin frame of each state of each button; -1: the state has none.
static const int button_frames[WINDOW_BUTTON_COUNT][WINDOW_BUTTON_STATES] = {
    {1, 10, 19, -1}, {2, 11, 20, 28}, {3, 12, 21, -1}, {4, 13, 22, -1}, {5, 14, 23, -1},
    {6, 15, 24, -1}, {7, 16, 25, 39}, {8, 17, 26, 40}, {9, 18, 27, -1},
};

// Blends plane src over the scene at (x, y) through a mask that covers the
// source rectangle from (sx, sy), scaled by alpha unless it is full. The
// scaled bytes go to a copy, so that the mask is neither saved nor put back
// (the buttons of a window fade are scaled on every pass). The scene is
// read from where plane 1 is copied back from while nothing was drawn over
// it there, so that last frame's button is not copied back under this one.
static void blend_through_mask(int src_plane, int x, int y, Rect src, const MaskBuffer *mask, int alpha)
{
    if (alpha <= 0 || src.right <= src.left || src.bottom <= src.top)
        return;
    // A mask without bytes counts as no mask: the plane is then mixed in evenly at alpha.
    int masked = mask && mask->bytes;
    const MaskBuffer *through = masked && alpha < 255 ? scale_mask_rect_into_copy(&src, alpha, mask) : mask;
    // Without the scaled copy nothing is drawn, since an unmasked blend would show the whole
    // rectangle.
    if (masked && !through)
        return;
    Rect under = {x, y, x + src.right - src.left, y + src.bottom - src.top};
    // With a mask the blend runs at 255, because alpha is already in the mask's bytes; passing it
    // again would dim the picture twice.
    blend_planes(PLANE_COMPOSITION, plane_of_scene_under(&under), src_plane, {x, y}, {x, y}, {src.left, src.top},
                 {src.right - src.left, src.bottom - src.top}, masked ? 255 : (uint16_t)alpha,
                 masked ? through : nullptr, masked ? BLEND_MASK : BLEND_MIX);
}

void init_window_button(WindowButton *button, const Rect rects[4], const int32_t planes[4], MaskBuffer *const masks[4])
{
    *button = WindowButton{};
    for (int i = 0; i < WINDOW_BUTTON_STATES; i++) {
        ButtonFrame &f = button->frames[i];
        f.plane = planes[i];
        f.rect = rects[i];
        f.mask = masks[i];
        f.alpha_from = 0;
        f.alpha_range = 255;
    }
}

void create_window_buttons()
{
    for (int b = 0; b < WINDOW_BUTTON_COUNT; b++) {
        Rect rects[4] = {};
        int32_t planes[4];
        MaskBuffer *masks[4] = {};
        for (int i = 0; i < WINDOW_BUTTON_STATES; i++) {
            int frame = button_frames[b][i];
            // A plane of -1 marks a missing state, which draw_button_frame passes over. The same
            // happens for a frame number the loaded skin does not reach.
            planes[i] = -1;
            if (frame < 0 || frame >= window_skin.frame_count)
                continue;
            SkinFrame &f = window_skin.frames[frame];
            planes[i] = SKIN_FIRST_PLANE + frame;
            rects[i] = {f.x, f.y, f.x + f.width, f.y + f.height};
            // A pointer into window_skin, not a copy, so the buttons must be cleared or built
            // again when the skin's frames go away.
            masks[i] = &f.mask;
        }
        init_window_button(&window_buttons[b], rects, planes, masks);
    }
}

void free_window_buttons()
{
    // Just forgets the borrowed planes and mask pointers; nothing is released here.
    for (WindowButton &b : window_buttons)
        b = WindowButton{};
}

static int frame_alpha(const ButtonFrame &f)
{
    double r = counter_ratio(&f.fade);
    // A rising frame from 64 with range 191 is at 159 halfway; a falling one from 255 with range
    // 255 is at 127.
    double a = f.fade_dir ? f.alpha_from + f.alpha_range * r : f.alpha_from - r * f.alpha_range;
    return a < 0 ? 0 : a > 255 ? 255 : (int)a;
}

static void start_frame_fade(ButtonFrame *f, int direction, int from, int range, int period)
{
    f->fade = ProgressCounter{};
    f->fade_dir = direction;
    f->alpha_from = (uint8_t)from;
    f->alpha_range = (uint8_t)range;
    // With no period the fade stays inactive, and the frame is drawn in full or not at all,
    // depending on the button's state.
    if (period > 0) {
        f->fade.active = 1;
        f->fade.period = (uint32_t)period;
    }
}

static void draw_button_frame(const ButtonFrame &f, int alpha)
{
    if (f.plane < 0 || !plane_surface(f.plane))
        return;
    // Frame rectangles are relative to the window, so the buttons move with it.
    WindowPoint origin = get_message_window_position();
    Rect src = {0, 0, f.rect.right - f.rect.left, f.rect.bottom - f.rect.top};
    blend_through_mask(f.plane, origin.x + f.rect.left, origin.y + f.rect.top, src, f.mask, alpha);
}

void draw_window_button(WindowButton *button, int state, int instant, int effects_skipped)
{
    // Fades are set up only on a change of state; a pass with the same state lets the running ones
    // go on.
    if (state != button->state && !instant && !effects_skipped) {
        for (int i = 0; i < WINDOW_BUTTON_STATES; i++) {
            ButtonFrame &f = button->frames[i];
            if (f.fade.active) {
                // 1. A running fade turns from the alpha it reached.
                double r = counter_ratio(&f.fade);
                // Taken before start_frame_fade overwrites the counter and the range it is worked
                // out from.
                int a = frame_alpha(f);
                int range = f.alpha_range;
                f.alpha_from = (uint8_t)a;
                // The way back up takes as long as the way down has taken: a full fade-out turned
                // at ratio 0.25 stands at 191 and rises the remaining 64 in a quarter of
                // BUTTON_FADE_MS. Frames of other states fall from where they are to 0 over the
                // full time.
                if (i == state)
                    start_frame_fade(&f, 1, a, 255 - a, (int)(r * range / 255 * (double)BUTTON_FADE_MS));
                else
                    start_frame_fade(&f, 0, a, a, BUTTON_FADE_MS);
            } else if (i == state) {
                // 2.
                start_frame_fade(&f, 1, 0, 255, BUTTON_FADE_MS);
            } else if (i == button->state) {
                // 3.
                start_frame_fade(&f, 0, 255, 255, BUTTON_FADE_MS);
            }
        }
    }
    button->state = state;
    // Several frames can be drawn in one pass, the old state's fading out and the new one's fading
    // in. An idle frame is drawn only if it is the current state's.
    for (int i = 0; i < WINDOW_BUTTON_STATES; i++) {
        const ButtonFrame &f = button->frames[i];
        if (f.fade.active)
            draw_button_frame(f, frame_alpha(f));
        else if (i == button->state)
            draw_button_frame(f, 255);
    }
}

static int skip_running() { return message_state.skip_mode || message_state.read_skip; }

static int resuming_skip_after_choice() { return choice_state.shown && message_state.resume_skip_after_choice; }

static int voice_replay_usable() { return line_has_playable_voice() && !skip_running(); }

// 2 when the button is hovered, else 1.
static int hover_state(int b) { return hovered_window_part == b + 1 ? BUTTON_HOVERED : BUTTON_NORMAL; }

// The quick save's button stays on while its sound plays after a quick save
// made during text; then the save's flag is cleared.
static int quick_save_sounding()
{
    SaveLoadScreen &s = save_load_screen;
    if (!s.quick_saved_during_text)
        return 0;
    if (is_channel_playing(QUICK_SAVE_SOUND_CHANNEL))
        return 1;
    // Asking for the state also ends it: the first call after the sound stops clears the flag, and
    // the button returns to its usual states.
    s.quick_saved_during_text = 0;
    return 0;
}

// The button states of the window's table.
static int button_state(int b)
{
    const MessageState &m = message_state;
    switch (b) {
    case 0: return save_load_screen.quick_saved && !save_load_locked ? hover_state(b) : BUTTON_DISABLED;
    case 1:
        if (quick_save_sounding())
            return BUTTON_ON;
        if (save_load_locked)
            return BUTTON_DISABLED;
        // While the timer is armed the button keeps its normal look and does not react to the
        // pointer.
        return vm_timer.armed ? BUTTON_NORMAL : hover_state(b);
    case 2:
    case 3: return save_load_locked ? BUTTON_DISABLED : hover_state(b);
    case 4: return backlog.count <= 0 || vm_timer.armed ? BUTTON_DISABLED : hover_state(b);
    case 5: return voice_replay_usable() ? hover_state(b) : BUTTON_DISABLED;
    case 6: return auto_mode.on ? BUTTON_ON : hover_state(b);
    case 7:
        if (skip_running() || resuming_skip_after_choice())
            return BUTTON_ON;
        // With this skip type set, skipping is offered only on a message that was already read.
        if (config_values.values[CONFIG_SKIP_TYPE] && !m.already_read)
            return BUTTON_DISABLED;
        return hover_state(b);
    case 8: return vm_timer.armed ? BUTTON_DISABLED : hover_state(b);
    default: return hover_state(b);
    }
}

void update_window_buttons()
{
    int instant = skip_running();
    int skipped = message_effects_skipped();
    for (int b = 0; b < WINDOW_BUTTON_COUNT; b++) {
        WindowButton &button = window_buttons[b];
        int state = button_state(b);
        // Compared before draw_window_button stores the new state, so the sound plays once on
        // entering the button and not on every pass over it.
        if (state == BUTTON_HOVERED && button.state != BUTTON_HOVERED)
            play_system_sound(SOUND_CURSOR);
        draw_window_button(&button, state, instant, skipped);
    }
}

void refresh_window_button_states()
{
    const MessageState &m = message_state;
    // Unlike button_state, this also heeds the script variable, and it leaves the pointer out.
    int save_off = script_variable(VAR_SCRIPT_SAVE_OFF) != 0;
    int states[WINDOW_BUTTON_COUNT];
    states[0] = save_off || !save_load_screen.quick_saved ? BUTTON_DISABLED : BUTTON_NORMAL;
    for (int b = 1; b <= 3; b++)
        states[b] = save_off || save_load_locked ? BUTTON_DISABLED : BUTTON_NORMAL;
    states[4] = states[8] = BUTTON_NORMAL;
    states[5] = voice_replay_usable() ? BUTTON_NORMAL : BUTTON_DISABLED;
    states[6] = auto_mode.on ? BUTTON_HOVERED : BUTTON_NORMAL;
    if (skip_running() || resuming_skip_after_choice())
        states[7] = BUTTON_HOVERED;
    else
        states[7] = m.already_read || !config_values.values[CONFIG_SKIP_TYPE] ? BUTTON_NORMAL : BUTTON_DISABLED;
    for (int b = 0; b < WINDOW_BUTTON_COUNT; b++) {
        // Stores the states directly and stops the fades, so the next draw shows the frames at
        // full strength without a cross-fade.
        window_buttons[b].state = states[b];
        for (ButtonFrame &f : window_buttons[b].frames)
            f.fade.active = 0;
    }
}

void step_window_button_timers(int frames)
{
    // Each frame counts as 15 ms, so 4 frames advance the fades by 60. A negative count becomes 0,
    // as it would otherwise turn into a huge unsigned time.
    uint32_t ms = frames > 0 ? 15u * (uint32_t)frames : 0;
    for (WindowButton &b : window_buttons)
        for (ButtonFrame &f : b.frames)
            advance_counter(&f.fade, ms);
}

void fade_window_parts(double p)
{
    if (p < 0)
        p = 0;
    // Draws the current state's frame alone, at the window's own fade: p 0.5 gives alpha 127. A
    // cross-fade still running inside a button is ignored here.
    for (const WindowButton &b : window_buttons) {
        int s = b.state;
        if (s >= 0 && s < WINDOW_BUTTON_STATES)
            draw_button_frame(b.frames[s], (int)(255 * (p > 1 ? 1 : p)));
    }
}

// Click-wait icon.

void draw_click_wait_icon()
{
    const MessageState &m = message_state;
    // The icon asks for a click, so it stays away while text is still being revealed or faded in,
    // while skipping, and while the player has hidden the window.
    if (skip_running() || !m.shown || !m.complete || m.hidden_by_player || m.voice_reveal ||
        glyph_fades_pending() || !m.click_wait)
        return;
    int x, y;
    if (page_record.page_mode) {
        x = page_record.page_text_x + (int)(m.size_percent * 0.14) * m.line_cells;
        y = page_message_y() + (9 + (int)(m.size_percent * 0.28)) * m.current_line;
    } else {
        WindowPoint origin = get_message_window_position();
        x = origin.x + 650;
        y = origin.y + 149;
    }
    // A frame number out of range falls back to the first cell. The sheet has 10 cells a row:
    // number 13 is column 3 of row 1.
    int k = click_wait_frame < 0 || click_wait_frame >= CLICK_WAIT_FRAMES ? 0 : click_wait_frame;
    int cx = (k % 10) * CLICK_WAIT_CELL_WIDTH, cy = (k / 10) * CLICK_WAIT_CELL_HEIGHT;
    Rect cell = {cx, cy, cx + CLICK_WAIT_CELL_WIDTH, cy + CLICK_WAIT_CELL_HEIGHT};
    if (!plane_surface(CLICK_WAIT_PLANE))
        return;
    blend_through_mask(CLICK_WAIT_PLANE, x, y, cell, click_wait_mask.bytes ? &click_wait_mask : nullptr, 255);
}

int load_click_wait_mask()
{
    // The old mask goes first, so loading again does not leak it.
    free_click_wait_mask();
    const char *name = interface_file(INTERFACE_CLICK_WAIT_MASK);
    return load_mask_buffer(select_image_archive(name), name, 1, &click_wait_mask);
}

void free_click_wait_mask() { free_mask_buffer(&click_wait_mask); }

// Mode indicators.

static int indicator_alpha(const ModeIndicator &ind)
{
    // At rest the alpha is simply full or nothing; the fade's fields count only while it runs.
    if (!ind.running)
        return ind.shown ? 255 : 0;
    double r = counter_ratio(&ind.fade);
    double a = ind.direction ? ind.alpha_from + ind.alpha_range * r : ind.alpha_from - ind.alpha_range * r;
    return a < 0 ? 0 : a > 255 ? 255 : (int)a;
}

// Starts the fade toward shown (1) or hidden (0), from the alpha a fade the
// other way had reached.
static void start_indicator_fade(ModeIndicator *ind, int show)
{
    // A fade-in turned at alpha 100 falls from 100 with range 100, so there is no jump in
    // brightness.
    int from = ind->running ? indicator_alpha(*ind) : show ? 0 : 255;
    int range = show ? 255 - from : from;
    ind->fade = ProgressCounter{};
    ind->direction = show;
    ind->alpha_from = (uint8_t)from;
    ind->alpha_range = (uint8_t)range;
    ind->running = range > 0;
    if (ind->running) {
        ind->fade.active = 1;
        // The time shrinks with the distance left, so the speed stays the same: range 100 takes
        // 100 / 255 of INDICATOR_FADE_MS. A tiny range could round down to 0, hence the minimum of
        // 1.
        ind->fade.period = (uint32_t)(INDICATOR_FADE_MS * range / 255);
        if (ind->fade.period == 0)
            ind->fade.period = 1;
    }
}

// Follows the indicator's condition: a fade starts when it changes.
static void follow_indicator(ModeIndicator *ind, int active)
{
    // Here active must be exactly 0 or 1, because it is compared with a truth value; another
    // nonzero number would start a new fade on every pass.
    if (active != (ind->shown != 0)) {
        start_indicator_fade(ind, active);
        ind->shown = active;
    }
}

static void draw_indicator_frame(int frame, int x, int y, int alpha)
{
    if (frame >= window_skin.frame_count || !plane_surface(SKIN_FIRST_PLANE + frame))
        return;
    SkinFrame &f = window_skin.frames[frame];
    blend_through_mask(SKIN_FIRST_PLANE + frame, x + f.x, y + f.y, {0, 0, f.width, f.height},
                       f.mask.bytes ? &f.mask : nullptr, alpha);
}

void draw_mode_indicators(uint32_t elapsed, int skip_held)
{
    const MessageState &m = message_state;
    ModeIndicators &mi = mode_indicators;
    // A requested reset waits until no transition is active, so the indicators do not vanish in
    // the middle of one.
    if (mi.reset_requested && !transition_state.active) {
        mi.skip = ModeIndicator{};
        mi.automatic = ModeIndicator{};
        mi.reset_requested = 0;
    }
    // Returns before the counters advance, so the fades stand still while the player hides the
    // window.
    if (m.hidden_by_player)
        return;
    // 1.
    for (ModeIndicator *ind : {&mi.skip, &mi.automatic}) {
        // Done before the conditions are followed, so a fade that has just ended is at rest when a
        // new one may start.
        advance_counter(&ind->fade, elapsed);
        if (ind->running && !ind->fade.active)
            ind->running = 0;
    }
    // 2.
    int skip_active = skip_running() || resuming_skip_after_choice();
    follow_indicator(&mi.skip, skip_active);
    const int text_on_screen = m.shown || choice_state.shown;
    const int icons = config_values.values[CONFIG_SKIP_ICON] != 0;
    // 3.
    if (skip_active)
        mi.skip.kind_frame =
            !config_values.values[CONFIG_SKIP_TYPE] || skip_held ? FRAME_SKIP_ALL : FRAME_SKIP_READ;
    // The kind is updated only while skipping, so an indicator that fades out keeps the picture it
    // last had.
    int skip_alpha = indicator_alpha(mi.skip);
    // Still true during the fade-out, which keeps the auto indicator in its place beside this one
    // until the skip indicator is gone.
    int skip_up = mi.skip.shown || mi.skip.running;
    if (icons && skip_up && skip_alpha > 0) {
        // The plate needs text on screen or the held skip; the two frames on top are drawn without
        // that condition.
        if (text_on_screen || skip_held)
            draw_indicator_frame(FRAME_SKIP_PLATE, INDICATOR_X, INDICATOR_Y, skip_alpha);
        draw_indicator_frame(mi.skip.kind_frame ? mi.skip.kind_frame : FRAME_SKIP_READ, INDICATOR_X, INDICATOR_Y,
                             skip_alpha);
        draw_indicator_frame(config_values.values[CONFIG_SEL_SKIP] ? FRAME_SEL_SKIP_ON : FRAME_SEL_SKIP_OFF,
                             INDICATOR_X, INDICATOR_Y, skip_alpha);
    }
    // 4.
    follow_indicator(&mi.automatic, auto_mode.on != 0);
    int auto_alpha = indicator_alpha(mi.automatic);
    int auto_up = mi.automatic.shown || mi.automatic.running;
    int window_kept = script_variable(VAR_KEEP_WINDOW) && message_window_state.visible;
    // With auto mode on but neither text nor a kept window, the indicator is held back. Once the
    // mode is off, its fade-out is drawn regardless.
    if (icons && auto_up && auto_alpha > 0 && !(auto_mode.on && !text_on_screen && !window_kept)) {
        int x = INDICATOR_X;
        if (skip_up) {
            x = AUTO_BESIDE_SKIP_X;
            // The auto indicator slides with the skip indicator's alpha: at 255 it stands at 462,
            // at 155 it is 42 further right, at 504.
            if (mi.skip.running)
                x += (int)((255 - skip_alpha) * 0.4235);
        }
        draw_indicator_frame(FRAME_AUTO_PLATE, x, INDICATOR_Y, auto_alpha);
        draw_indicator_frame(config_values.values[CONFIG_SEL_AUTO] ? FRAME_SEL_AUTO_ON : FRAME_SEL_AUTO_OFF, x,
                             INDICATOR_Y, auto_alpha);
    }
}
