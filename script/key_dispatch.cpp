// dispatch_keys: the keyboard and controller word handed to exactly one
// receiver per frame, in the order of the UI modes; the key-repeat table.
// Owns `key_repeat` and `skip_key_held`.
#include "script/key_dispatch.h"

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/movie.h"
#include "screens/click_map.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "media/voice.h"
#include "scene/layer_motion.h"
#include "scene/screen_effect.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/cursor.h"
#include "shell/display_scaler.h"
#include "shell/program.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/keyword_windows.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"

#include <cstring>

KeyRepeat key_repeat[KEY_REPEAT_COUNT];
int32_t skip_key_held;

// Which word and bit each repeat entry follows (mask 0: never used).
struct RepeatSource {
    int from_pad;
    uint32_t bit;
};

static const RepeatSource repeat_sources[KEY_REPEAT_COUNT] = {
    {0, KEY_UP}, {0, KEY_DOWN}, {0, KEY_LEFT}, {0, KEY_RIGHT},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {1, PAD_UP}, {1, PAD_DOWN}, {1, PAD_LEFT}, {1, PAD_RIGHT},
    {1, 1u << 8 /* button 4 */}, {1, 1u << 9 /* button 5 */}, {1, PAD_BUTTON_10}, {1, PAD_BUTTON_11},
};

enum { REPEAT_PAD_FIRST = 8 };

uint32_t pad_button_bit(int n)
{
    static const uint32_t bits[12] = {1u << 4, 1u << 5, 1u << 6, 1u << 7, 1u << 8, 1u << 9,
                                      1u << 10, 1u << 11, PAD_BUTTON_8, PAD_BUTTON_9, PAD_BUTTON_10, PAD_BUTTON_11};
    return n >= 0 && n < 12 ? bits[n] : 0;
}

void update_repeat_table(const ButtonInput *key, const ButtonInput *pad, uint32_t now)
{
    for (int i = 0; i < KEY_REPEAT_COUNT; i++) {
        const RepeatSource &s = repeat_sources[i];
        if (!s.bit)
            continue;
        const ButtonInput *word = s.from_pad ? pad : key;
        if (word->pressed & s.bit) {
            key_repeat[i].down = 1;
            key_repeat[i].time = now;
        } else if (word->released & s.bit) {
            key_repeat[i].down = 0;
        }
    }
}

void release_repeated_keys(uint32_t now)
{
    for (KeyRepeat &entry : key_repeat) {
        if (entry.down && now - entry.time > KEY_REPEAT_DELAY_MS) {
            entry.down = 0;
            entry.time = now;
        }
    }
}

int skip_running()
{
    return message_state.skip_mode || message_state.read_skip;
}

void end_message_by_player()
{
    MessageState &m = message_state;
    if (m.page_break_pending) {
        if (m.click_wait)
            m.waiting = 0;
        return;
    }
    if (page_record.page_mode && !page_record.lines_counted) {
        page_record.page_lines += m.current_line + 1;
        page_record.lines_counted = 1;
    }
    m.reveal_all = m.shown = m.waiting = 0;
}

int advance_message_by_player(int may_hurry)
{
    MessageState &m = message_state;
    if (!m.complete) {
        if (may_hurry)
            m.reveal_all = 1;
        return 0;
    }
    if (glyph_fades_pending()) {
        finish_all_fades = 1;
        return 0;
    }
    end_message_by_player();
    stop_voices_unless_kept();
    return 1;
}

void stop_voices_unless_kept()
{
    if (!config_values.values[CONFIG_VOICE_SKIP])
        stop_voice(-1);
}

void start_skip_mode()
{
    message_state.skip_mode = 1;
    finish_all_fades = 1;
    stop_voice(-1);
}

void stop_skip_by_player()
{
    message_state.skip_mode = 0;
    message_state.read_skip_suppressed = 1;
}

// The abstract inputs of one frame.
struct FrameKeys {
    const ButtonInput *key;
    const ButtonInput *pad;

    int key_pressed(uint32_t bits) const { return (key->pressed & bits) != 0; }
    int pad_pressed(uint32_t bits) const { return (pad->pressed & bits) != 0; }
    int button_pressed(int n) const { return pad_pressed(pad_button_bit(n)); }
    int decide() const { return key_pressed(KEY_RETURN) || button_pressed(0); }
    // Direction d (0 up, 1 down, 2 left, 3 right), held and not held back by
    // its repeat entry, on the keyboard or the controller.
    int direction(int d) const
    {
        uint32_t bit = 1u << d;
        return ((key->bits & bit) && !key_repeat[d].down) ||
               ((pad->bits & bit) && !key_repeat[REPEAT_PAD_FIRST + d].down);
    }
    // Controller button 4 (entry 12) or 5 (entry 13) held and not held back.
    int repeated_button(int n) const
    {
        return (pad->bits & pad_button_bit(n)) && !key_repeat[n == 4 ? 12 : 13].down;
    }
    // The screens' cancel: Space, button 1 or (not for the dialog and the
    // shortcut menu) button 3.
    int cancel(int with_button_3) const
    {
        return key_pressed(KEY_SPACE) || button_pressed(1) || (with_button_3 && button_pressed(3));
    }
    // An arrow key or controller direction pressed this frame (0 up, 1 down, 2 left, 3 right).
    int direction_pressed(int d) const { return key_pressed(1u << d) || pad_pressed(1u << d); }
};

// The dispatch's directions in the order of GridDirection.
static const int grid_keys[4] = {0, 2, 1, 3}; // up, left, down, right

// Step 4: the yes/no dialog, on pressed edges without repetition.
static void yesno_keys(const FrameKeys &k)
{
    if (transition_state.active)
        return;
    if (k.direction_pressed(0) || k.direction_pressed(2))
        step_yesno_selection(0);
    if (k.direction_pressed(1) || k.direction_pressed(3))
        step_yesno_selection(1);
    if (k.decide() && yesno_dialog.selection >= 0)
        decide_yesno();
    else if (k.cancel(0))
        cancel_yesno();
}

// Step 7: the shortcut menu.
static void shortcut_keys(const FrameKeys &k)
{
    if (input_mode == 0)
        for (int d = 0; d < 4; d++)
            if (k.direction(grid_keys[d]))
                move_shortcut_cursor(d);
    const int title = read_script_var(VAR_MENUS_RESTRICTED) != 0;
    int action = -1;
    if (k.button_pressed(10) || (k.key_pressed(KEY_F3) && !save_load_locked))
        action = 5;
    else if (k.button_pressed(11) || k.key_pressed(KEY_F1))
        action = 1;
    else if (k.key_pressed(KEY_F2) && !title && !save_load_locked)
        action = 4;
    if (action > 0) {
        shortcut_action = action;
        close_shortcut_menu(0, 0);
    } else if (k.decide()) {
        choose_shortcut_item(shortcut_menu.hovered_item, 1);
    } else if (k.cancel(0)) {
        cancel_shortcut_menu();
    }
}

// Step 8: the save/load screen.
static void save_load_keys(const FrameKeys &k)
{
    const SaveLoadScreen &s = save_load_screen;
    const int title = read_script_var(VAR_MENUS_RESTRICTED) != 0;
    const int load = s.mode == LOAD_MODE;
    if (input_mode == 0)
        for (int d : {GRID_UP, GRID_DOWN, GRID_LEFT, GRID_RIGHT})
            if (k.direction(grid_keys[d]))
                move_save_load_cursor(d);
    const int b10 = k.button_pressed(10), b11 = k.button_pressed(11), f1 = k.key_pressed(KEY_F1);
    if (k.repeated_button(4) || k.repeated_button(5)) {
        turn_save_load_page(k.repeated_button(4) ? -1 : 1);
    } else if ((k.key_pressed(KEY_F2) || b10) && load && !save_load_switch_locked && !title) {
        play_system_sound(SOUND_CLICK);
        save_load_switch_locked = 0;
        open_save_load_screen(SAVE_MODE, 0);
    } else if ((k.key_pressed(KEY_F3) || b11) && !load && !save_load_switch_locked) {
        play_system_sound(SOUND_CLICK);
        save_load_switch_locked = title;
        open_save_load_screen(LOAD_MODE, 0);
    } else if (!message_state.voice_reveal &&
               (k.key_pressed(KEY_F12) || f1 || (b11 && load) || (b10 && !load) || (b10 && load && title))) {
        play_system_sound(SOUND_CLICK);
        close_save_load_screen(0);
        const int b10_walks = b10 && (!load || title);
        if (f1)
            open_config_screen(b10_walks ? 3 : 1, title);
        else if (b10)
            open_config_screen(3, title);
        else
            open_shortcut_menu();
    } else if (k.decide()) {
        activate_save_load_button(1);
    } else if (k.cancel(1)) {
        cancel_save_load_screen();
    }
}

// Step 9: the config screen; the controller walks its pages on to the save
// screen (button 11) and back to the shortcut menu (button 10).
static void config_keys(const FrameKeys &k)
{
    const ConfigScreen &c = config_screen;
    const int title = read_script_var(VAR_MENUS_RESTRICTED) != 0;
    if (input_mode == 0)
        for (int d : {GRID_UP, GRID_LEFT, GRID_DOWN, GRID_RIGHT})
            if (k.direction(grid_keys[d]))
                move_config_cursor(d);
    const int b10 = k.button_pressed(10), b11 = k.button_pressed(11);
    const int f2 = k.key_pressed(KEY_F2), f3 = k.key_pressed(KEY_F3);
    if (b11 && c.page < 2) {
        switch_config_page(c.page + 2);
    } else if (b11 || f2 || f3) {
        play_system_sound(SOUND_CLICK);
        if (save_load_locked) {
            // Under the script's lock the walk passes the save and load screens.
            if (b11) {
                close_config_screen(0);
                open_shortcut_menu();
            }
        } else if (!(f2 && title)) {
            save_load_switch_locked = title;
            close_config_screen(0);
            open_save_load_screen(title || f3 ? LOAD_MODE : SAVE_MODE, 1);
        }
    } else if (b10 && c.page > 0) {
        switch_config_page(c.page);
    } else if (b10 || k.key_pressed(KEY_F12)) {
        play_system_sound(SOUND_CLICK_ON_CURSOR_CHANNEL);
        close_config_screen(0);
        config_screen.dirty = 1;
        open_shortcut_menu();
    } else if (k.decide()) {
        activate_config_button(1);
    } else if (k.cancel(1)) {
        cancel_config_screen();
    }
}

// Step 10: the keyword detail window, else the keyword list window. The
// arrows move the hovered id (Page Up and Down as left and right); decide
// acts on it; cancel goes from the detail back to the list, or leaves the list.
static void glossary_keys(const FrameKeys &k)
{
    const int detail = keyword_detail_open;
    int32_t &hover = detail ? keyword_detail_hover : keyword_list_hover;
    typedef int (*Move)();
    static const Move detail_moves[4] = {keyword_detail_nav_up, keyword_detail_nav_down, keyword_detail_nav_left,
                                         keyword_detail_nav_right};
    static const Move list_moves[4] = {keyword_list_nav_up, keyword_list_nav_down, keyword_list_nav_left,
                                       keyword_list_nav_right};
    const uint32_t page_keys[4] = {0, 0, KEY_PAGE_UP, KEY_PAGE_DOWN};
    for (int d = 0; d < 4; d++) {
        if (!k.direction(d) && !(page_keys[d] && k.key_pressed(page_keys[d])))
            continue;
        int before = hover;
        if ((detail ? detail_moves : list_moves)[d]() != before) {
            play_system_sound(SOUND_CURSOR);
            screen_redraw = 1;
        }
    }
    if (k.decide()) {
        if (hover) {
            play_system_sound(SOUND_CLICK);
            if (detail)
                choose_keyword_detail_button(hover, 1);
            else
                choose_keyword_list_button(hover, 1);
        }
    } else if (k.cancel(1)) {
        play_system_sound(SOUND_CANCEL);
        if (detail)
            cancel_keyword_detail();
        else
            cancel_keyword_list();
    }
}

// Step 11: the backlog. In keyboard mode the keys set its key state (up and
// down a line, left and right or Page Up and Down a page) and act on it;
// Home and End go to either end; Tab walks the voices of the page.
static void backlog_keys(const FrameKeys &k)
{
    int acted = 0;
    if (input_mode == 0) {
        const int left = ((k.key->bits & KEY_LEFT) && !key_repeat[2].down) ||
                         ((k.pad->bits & PAD_BUTTON_10) && !key_repeat[14].down) || k.key_pressed(KEY_PAGE_UP);
        const int right = ((k.key->bits & KEY_RIGHT) && !key_repeat[3].down) ||
                          ((k.pad->bits & PAD_BUTTON_11) && !key_repeat[15].down) || k.key_pressed(KEY_PAGE_DOWN);
        const int states[4] = {k.direction(0) ? 2 : 0, k.direction(1) ? 3 : 0, left ? 1 : 0, right ? 4 : 0};
        for (int state : states) {
            if (!state)
                continue;
            backlog_hover = state;
            handle_backlog_command(1, input_mode, 0, 0);
            acted = 1;
        }
    }
    if (k.key_pressed(KEY_HOME) && backlog_top_line > 0) {
        scroll_backlog_to(0);
        screen_dirty = screen_redraw = acted = 1;
    }
    if (k.key_pressed(KEY_END) && backlog_can_scroll_down()) {
        scroll_backlog_to(backlog_total_lines - BACKLOG_PAGE_LINES);
        screen_dirty = screen_redraw = acted = 1;
    }
    if (k.key_pressed(KEY_TAB) || k.button_pressed(5)) {
        focus_next_backlog_voice();
        acted = 1;
    }
    if (k.decide() && backlog_hover >= BACKLOG_HOVER_LINE) {
        handle_backlog_command(1, input_mode, 0, 0);
        acted = 1;
    }
    if (k.cancel(1)) {
        play_system_sound(SOUND_CANCEL);
        close_backlog();
        return;
    }
    if (!acted && input_mode == 0 && backlog_hover >= 1 && backlog_hover <= 4) {
        backlog_hover = 0;
        screen_redraw = 1;
    }
}

// Story step 5: the keyboard selection of the choice moves to the previous
// (step -1) or next enabled item; with none selected the first enabled item
// is selected; at either end nothing changes.
static void move_choice_selection(int step)
{
    int selected = -1;
    for (int i = 0; i < choice_state.count && i < CHOICE_ITEM_LIMIT; i++)
        if (choice_state.items[i].enabled && choice_state.items[i].hovered) {
            selected = i;
            break;
        }
    int target = -1;
    if (selected < 0) {
        for (int i = 0; i < choice_state.count && i < CHOICE_ITEM_LIMIT && target < 0; i++)
            if (choice_state.items[i].enabled)
                target = i;
    } else {
        for (int i = selected + step; i >= 0 && i < choice_state.count && i < CHOICE_ITEM_LIMIT; i += step)
            if (choice_state.items[i].enabled) {
                target = i;
                break;
            }
    }
    if (target < 0 || target == selected)
        return;
    for (int i = 0; i < CHOICE_ITEM_LIMIT; i++)
        choice_state.items[i].hovered = i == target;
    choice_state.items_dirty = 1;
    play_system_sound(SOUND_CURSOR);
}

// Story step 9.4: the selected item of a shown choice is carried out.
static void decide_choice(PlatformWindow *window)
{
    if (!choice_state.shown || message_state.hidden_by_player || choice_fade.running)
        return;
    for (int i = 0; i < choice_state.count && i < CHOICE_ITEM_LIMIT; i++) {
        if (!choice_state.items[i].enabled || !choice_state.items[i].hovered)
            continue;
        record_backlog(BACKLOG_CHOICE, nullptr, i, 0, 0);
        play_system_sound(SOUND_CLICK);
        if (run_choice_item(i, window)) {
            choice_state.shown = 0;
            message_state.shown = 0;
        }
        return;
    }
}

// Story step 6.1: with a message waiting or a choice shown, the screens and
// modes the story keys open. 1 when a screen took the frame's keys.
static int open_story_modes(const FrameKeys &k, uint32_t now)
{
    MessageState &m = message_state;
    if (skip_running() || transition_state.active || menu_closing || vm_timer.waiting)
        return 0;
    if (!m.voice_reveal) {
        if (k.key_pressed(KEY_F1) || k.button_pressed(3)) {
            play_system_sound(SOUND_CLICK);
            open_config_screen(config_screen.page + 1, 0);
            return 1;
        }
        int save = k.key_pressed(KEY_F2) || k.button_pressed(4), load = k.key_pressed(KEY_F3) || k.button_pressed(5);
        if ((save || load) && !save_load_locked) {
            play_system_sound(SOUND_CLICK);
            open_save_load_screen(save ? SAVE_MODE : LOAD_MODE, 0);
            return 1;
        }
        if (k.key_pressed(KEY_F12)) {
            play_system_sound(SOUND_CLICK);
            config_screen.restricted = 0;
            open_shortcut_menu();
            return 1;
        }
        if (k.key_pressed(KEY_PAGE_UP) || k.button_pressed(10)) {
            if (backlog.count >= 1)
                play_system_sound(SOUND_CLICK);
            request_backlog();
        }
    }
    // F6 or button 2, also during a voice-timed reveal: auto mode.
    if (k.key_pressed(KEY_F6) || k.button_pressed(2)) {
        auto_mode.on = !auto_mode.on;
        if (m.complete && !glyph_fades_pending()) {
            play_system_sound(SOUND_CLICK);
            auto_mode.start_ms = now;
            auto_mode.timing = 1;
        }
    }
    // The quick save, and the quick load with its question; like the screens
    // they wait for a voice-timed reveal to end.
    if (m.voice_reveal)
        return 0;
    if ((k.key_pressed(KEY_F8) || k.button_pressed(7)) && !save_load_locked && quick_save())
        play_system_sound(SOUND_QUICK_SAVE);
    if ((k.key_pressed(KEY_F9) || k.button_pressed(6)) && !config_values.values[CONFIG_DISABLE_QUICK] &&
        !save_load_locked)
        ask_quick_load(1);
    return 0;
}

// Story step 6.3: the skip key and F7.
static void handle_skip_keys(const FrameKeys &k)
{
    MessageState &m = message_state;
    if (backlog.open)
        return;
    int message_only = !choice_state.shown && m.shown;
    if (!m.skip_mode && skip_key_held && message_only)
        start_skip_mode();
    int f7 = k.key_pressed(KEY_F7) || k.button_pressed(9);
    if (m.skip_mode) {
        if (f7) {
            play_system_sound(SOUND_CLICK);
            stop_skip_by_player();
        }
    } else if (f7 && (m.already_read || !config_values.values[CONFIG_SKIP_TYPE]) && message_only) {
        play_system_sound(SOUND_CLICK);
        start_skip_mode();
    }
    if (app_active) {
        if ((k.key->released & (KEY_LEFT_CTRL | KEY_RIGHT_CTRL)) || (k.pad->released & PAD_BUTTON_11))
            stop_skip_by_player();
        if (k.key_pressed(KEY_LEFT_CTRL | KEY_RIGHT_CTRL) || k.pad_pressed(PAD_BUTTON_11))
            stop_voice(-1);
    }
}

// Story step 9: the decide input.
static void decide_story(PlatformWindow *window)
{
    MessageState &m = message_state;
    // 9.1 The backlog opened by step 6 in this frame takes no decide: the
    //     key is ignored in that frame, so that the backlog cannot be opened
    //     and half closed by two keys at once.
    if (backlog.open && !m.hidden_by_player)
        return;
    int choose = 1;
    if (skip_running()) {
        // 9.2
        stop_skip_by_player();
    } else if (m.shown && !m.hidden_by_player && !choice_state.shown) {
        // 9.3
        advance_message_by_player(!m.voice_reveal && m.mode != 2);
        choose = 0;
    }
    // 9.4
    if (choose)
        decide_choice(window);
    // 9.5
    stop_waited_script_se();
    if (script_wait.active) {
        stop_voices_unless_kept();
        script_wait.active = 0;
    }
}

// Story step 4: the directions move over the click map's regions; the
// frame's button code is the last of the buttons that applies.
static void click_map_keys(const FrameKeys &k)
{
    static int (*const moves[4])() = {click_map_up, click_map_down, click_map_left, click_map_right};
    for (int d : {0, 2, 1, 3})
        if (k.direction(d))
            moves[d]();
    int code = CLICK_INPUT_NONE;
    static const int buttons[4][2] = {{4, 2}, {5, 3}, {10, 4}, {11, 5}};
    for (const auto &b : buttons)
        if (k.button_pressed(b[0]))
            code = b[1];
    if (k.decide())
        code = CLICK_INPUT_DECIDE;
    if (k.key_pressed(KEY_SPACE) || k.button_pressed(1))
        code = CLICK_INPUT_CANCEL;
    click_map.input_code = (int16_t)code;
}

// The story's keys (step 14).
static void dispatch_story_keys(PlatformWindow *window, uint32_t now, const FrameKeys &k)
{
    MessageState &m = message_state;
    // 1. Decide hurries a motion the player is kept waiting for.
    if (k.decide())
        hurry_motion_by_player();

    // 2. Decide during a transition ends it, unless skipping.
    if (transition_state.active && !skip_running() && k.decide()) {
        transition_state.type = 0;
        return;
    }

    // 3. The right stick pans the background.
    if (stick_pan_enabled && !transition_state.active && pan_background_by_stick(k.pad->stick_x, k.pad->stick_y)) {
        compose_scene(0);
        swap_screen_buffers();
    }
    // 4.
    if (click_map.loaded)
        click_map_keys(k);

    // 5. The choice's keyboard selection, not while a transition runs; the
    //    skip-after-choice switch, also then.
    int choice_keys = choice_state.shown && input_mode == 0 && !menu_closing && !m.hidden_by_player;
    if (choice_keys && !transition_state.active) {
        if (k.direction(0))
            move_choice_selection(-1);
        if (k.direction(1))
            move_choice_selection(1);
    }
    if (choice_keys && (k.key_pressed(KEY_F7) || k.button_pressed(9)) && backlog.count >= 1) {
        play_system_sound(SOUND_CLICK);
        m.resume_skip_after_choice = !m.resume_skip_after_choice;
    }
    if ((k.key->released & (KEY_LEFT_CTRL | KEY_RIGHT_CTRL)) || (k.pad->released & PAD_BUTTON_11))
        m.resume_skip_after_choice = 0;

    // 6. While the window does not fade.
    if (!message_window_state.fading) {
        if (m.waiting || choice_state.shown) {
            if (!m.hidden_by_player && open_story_modes(k, now))
                return;
        }
        if (!m.hidden_by_player)
            handle_skip_keys(k);
    }

    // 7. Hide or show the window.
    if (!skip_running() && (m.shown || choice_state.shown) && !m.voice_reveal &&
        (k.key_pressed(KEY_SPACE | KEY_F4) || k.button_pressed(1))) {
        if (config_values.values[CONFIG_RBUTTON_MODE] == 0) {
            play_system_sound(SOUND_CANCEL);
            m.hidden_by_player = !m.hidden_by_player;
        } else {
            m.hidden_by_player = 0;
        }
    }

    // 8. Return, Ctrl, button 0 or 11 end a skippable movie.
    if (movie_skippable() && (k.key_pressed(KEY_RETURN | KEY_LEFT_CTRL | KEY_RIGHT_CTRL) ||
                              k.pad_pressed(PAD_BUTTON_0 | PAD_BUTTON_11)))
        skip_movie();

    // 9.
    if (k.decide())
        decide_story(window);
}

void dispatch_keys(PlatformWindow *window, uint32_t now, const ButtonInput *key, const ButtonInput *pad)
{
    FrameKeys k = {key, pad};
    // 1. Esc minimises the window, whatever is open.
    if (k.key_pressed(KEY_ESCAPE)) {
        minimise_platform_window(window);
        update_repeat_table(key, pad, now);
        return;
    }
    // 2. F10 or button 8: the next zoom mode.
    if ((k.key_pressed(KEY_F10) || k.button_pressed(8)) && display_scaler) {
        display_scaler->mode = (display_scaler->mode + 1) % 3;
        update_display_scaler(display_scaler);
    }
    // 3.
    skip_key_held = (key->bits & (KEY_LEFT_CTRL | KEY_RIGHT_CTRL)) || (pad->bits & PAD_BUTTON_11);
    stop_skip_requested = skip_key_held;

    // 4.
    if (yesno_dialog.open) {
        yesno_keys(k);
    } else if (ending_script && k.decide()) {
        // 5. An ending script is left with the decide input.
        leave_ending_script();
    } else if (!input_locked) {
        // 6. Nothing while the script locks input.
        // 7.-9. The screens take no keys while a transition runs.
        if (shortcut_menu_open) {
            if (!transition_state.active)
                shortcut_keys(k);
        } else if (save_load_screen.open) {
            if (!transition_state.active)
                save_load_keys(k);
        } else if (config_screen.open) {
            if (!transition_state.active)
                config_keys(k);
        } else if (keyword_detail_open || keyword_list_open) {
            if (!transition_state.active)
                glossary_keys(k);
        } else if (backlog.open) {
            if (!transition_state.active)
                backlog_keys(k);
        } else if (screen_effect_stoppable() && k.decide()) {
            // 13. A running screen effect ends with decide.
            stop_screen_effect();
        } else {
            // 14.
            dispatch_story_keys(window, now, k);
        }
    }
    // 12.
    update_repeat_table(key, pad, now);
}
