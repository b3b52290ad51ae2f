// dispatch_hover, dispatch_click and dispatch_right_click in the order of the
// UI modes. Owns `hovered_window_part` and the backlog's wheel run.
#include "script/mouse_dispatch.h"

#include "common/config_record.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/clock.h"
#include "scene/inset_panel.h"
#include "scene/layer_motion.h"
#include "scene/screen_effect.h"
#include "screens/click_map.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/key_dispatch.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/cursor.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/reveal.h"
#include "text/window_buttons.h"

int32_t hovered_window_part;
// Frames in a row with wheel motion while the backlog is open.
static int32_t backlog_wheel_run;

// The message window's buttons, by hit-map id.
enum WindowPart {
    PART_QUICK_LOAD = 1,
    PART_QUICK_SAVE = 2,
    PART_LOAD_SCREEN = 3,
    PART_SAVE_SCREEN = 4,
    PART_BACKLOG = 5,
    PART_VOICE_REPLAY = 6,
    PART_AUTO = 7,
    PART_SKIP = 8,
    PART_CONFIG = 9,
    PART_LAST = 9,
};

static int message_or_choice_shown()
{
    return message_state.shown || choice_state.shown;
}

// Story step 2 of the hover: enabled items under the cursor become selected,
// the others not.
static void hover_choice_items(int x, int y)
{
    int under = hit_test_choice_window(x, y);
    for (int i = 0; i < choice_state.count && i < CHOICE_ITEM_LIMIT; i++) {
        ChoiceItem &item = choice_state.items[i];
        if (!item.enabled)
            continue;
        if (i == under) {
            if (!item.hovered && !message_state.hidden_by_player) {
                play_system_sound(SOUND_CURSOR);
                choice_state.items_dirty = 1;
            }
            item.hovered = 1;
        } else {
            if (item.hovered)
                choice_state.items_dirty = 1;
            item.hovered = 0;
        }
    }
}

// Steps 6 and 7 of the hover: a glossary window's hovered id.
static void hover_glossary(int id, int32_t *hovered)
{
    if (id == *hovered)
        return;
    *hovered = id;
    screen_redraw = 1;
    if (id)
        play_system_sound(SOUND_CURSOR);
}

// Step 8 of the hover: the backlog's key state under the cursor and the
// wheel, which scrolls faster after its first frame and closes the backlog
// past its end.
static void hover_backlog(int x, int y, int wheel)
{
    BacklogScreen &s = backlog_screen;
    int state = backlog_button_at(x, y);
    if (state != backlog_hover) {
        if (state >= 1 && state <= 4 && backlog_button_usable(state))
            play_system_sound(SOUND_CURSOR);
        backlog_hover = state;
        screen_redraw = 1;
    }
    if (wheel == 0)
        return;
    int step = backlog_wheel_run > 0 ? 2 : 1;
    backlog_wheel_run++;
    if (wheel > 0 && backlog_top_line > 0) {
        scroll_backlog_to(backlog_top_line - step);
    } else if (wheel < 0 && backlog_can_scroll_down()) {
        scroll_backlog_to(backlog_top_line + step);
    } else if (wheel < 0) {
        if (!transition_state.active && s.source == 0)
            close_backlog();
        return;
    } else {
        return;
    }
    screen_dirty = screen_redraw = 1;
}

// Step 7 of the click: a link on the page turns the detail to its keyword,
// else the hovered id acts as the decide key does.
static void click_keyword_detail(int x, int y)
{
    int keyword = find_link_at(x, y);
    if (keyword >= 0) {
        turn_keyword_page(keyword, 0);
        return;
    }
    if (keyword_detail_hover) {
        play_system_sound(SOUND_CLICK);
        choose_keyword_detail_button(keyword_detail_hover, 0);
    }
}

// Story steps 10.2 and 10.3: the hovered window part and choice item, and
// the wheel over the text.
static void hover_story_window(int x, int y, int wheel)
{
    MessageState &m = message_state;
    // 10.2
    int part = hit_test_message_window(y, x);
    hovered_window_part = part > 0 ? part : 0;
    if (choice_state.shown && !transition_state.active && !menu_closing)
        hover_choice_items(x, y);
    // 10.3 The wheel: up opens the backlog, down advances the text.
    if (!m.hidden_by_player && !message_window_state.fading && !transition_state.active && !m.voice_reveal &&
        !menu_closing && !vm_timer.waiting && !shortcut_menu_open) {
        if (wheel > 0 && !skip_running()) {
            request_backlog();
        } else if (wheel < 0) {
            advance_message_by_player(1);
        }
    }
}

void dispatch_hover(int x, int y, int wheel)
{
    // 1.
    if (yesno_dialog.open) {
        hover_yesno(x, y);
        return;
    }
    // 2.
    if (input_locked) {
        hovered_window_part = 0;
        click_map.selected_region = 0;
        return;
    }
    // 3.-8.
    if (wheel == 0)
        backlog_wheel_run = 0;
    if (save_load_screen.open || config_screen.open || shortcut_menu_open || keyword_detail_open ||
        keyword_list_open || backlog.open) {
        if (save_load_screen.open) {
            if (!transition_state.active)
                hover_save_load_screen(x, y);
        } else if (config_screen.open) {
            if (!transition_state.active)
                hover_config_screen(x, y);
        } else if (shortcut_menu_open) {
            hover_shortcut_menu(x, y);
        } else if (keyword_detail_open) {
            hover_glossary(keyword_detail_button_at(x, y), &keyword_detail_hover);
        } else if (keyword_list_open) {
            hover_glossary(keyword_list_button_at(x, y), &keyword_list_hover);
            if (wheel != 0)
                scroll_keyword_list(wheel > 0 ? -1 : 1);
        } else if (!transition_state.active) {
            hover_backlog(x, y, wheel);
        }
        // 9.
        hovered_window_part = 0;
        click_map.selected_region = 0;
        return;
    }

    // 10. Story.
    // 10.1
    if (click_map.loaded)
        click_map.selected_region = (int16_t)click_map_region_at(x, y);
    // 10.2-10.3 With a message or a choice shown.
    if (message_or_choice_shown())
        hover_story_window(x, y, wheel);
    // 10.4 The wheel pans the background.
    if (stick_pan_enabled && !transition_state.active && pan_background_by_wheel(wheel)) {
        compose_scene(0);
        swap_screen_buffers();
    }
}

// Story step 4 of the click: a message window button acts. 1 when the click
// was on a button (it ends there).
static int click_window_part(uint32_t now)
{
    MessageState &m = message_state;
    if (!message_or_choice_shown() || m.hidden_by_player || message_window_state.fading)
        return 0;
    if (hovered_window_part < 1 || hovered_window_part > PART_LAST)
        return 0;
    const int free_to_save = !save_load_locked && !m.voice_reveal;
    switch (hovered_window_part) {
    case PART_QUICK_LOAD:
        if (free_to_save)
            ask_quick_load(0);
        break;
    case PART_QUICK_SAVE:
        if (free_to_save && !vm_timer.waiting && quick_save())
            play_system_sound(SOUND_QUICK_SAVE);
        break;
    case PART_LOAD_SCREEN:
    case PART_SAVE_SCREEN:
        if (free_to_save && !vm_timer.waiting) {
            play_system_sound(SOUND_CLICK);
            open_save_load_screen(hovered_window_part == PART_LOAD_SCREEN ? LOAD_MODE : SAVE_MODE, 1);
            refresh_window_button_states();
            menu_snapshot_taken = 0;
        }
        break;
    case PART_BACKLOG:
        if (!m.voice_reveal && !vm_timer.waiting) {
            play_system_sound(SOUND_CLICK);
            request_backlog();
            refresh_window_button_states();
        }
        break;
    case PART_VOICE_REPLAY:
        if (line_has_playable_voice())
            replay_voice(1);
        break;
    case PART_AUTO:
        play_system_sound(SOUND_CLICK);
        auto_mode.on = !auto_mode.on;
        if (m.complete && !glyph_fades_pending()) {
            auto_mode.start_ms = now;
            auto_mode.timing = 1;
        }
        break;
    case PART_SKIP:
        if (choice_state.shown) {
            play_system_sound(SOUND_CLICK);
            m.resume_skip_after_choice = !m.resume_skip_after_choice;
        } else if (!m.read_skip && !(!m.already_read && config_values.values[CONFIG_SKIP_TYPE])) {
            play_system_sound(SOUND_CLICK);
            start_skip_mode();
        }
        break;
    case PART_CONFIG:
        if (!m.voice_reveal && !vm_timer.waiting) {
            play_system_sound(SOUND_CLICK);
            open_config_screen(config_screen.page + 1, 0);
            refresh_window_button_states();
            menu_snapshot_taken = 0;
        }
        break;
    }
    return 1;
}

// Story step 8 of the click: the enabled item under the click is carried out.
static void click_choice_item(PlatformWindow *window, int x, int y)
{
    int item = hit_test_choice_window(x, y);
    if (item < 0)
        return;
    record_backlog(BACKLOG_CHOICE, nullptr, item, 0, 0);
    play_system_sound(SOUND_CLICK);
    if (run_choice_item(item, window)) {
        choice_state.shown = 0;
        message_state.shown = 0;
    }
}

// Step 10 of the click.
static void click_story(PlatformWindow *window, int x, int y)
{
    MessageState &m = message_state;
    // 10.1 A click stops skipping (a loaded click map still takes it).
    if (skip_running()) {
        stop_skip_by_player();
        if (!click_map.loaded)
            return;
    }
    // 10.2 A click ends a running transition and nothing else.
    if (transition_state.active) {
        transition_state.type = 0;
        return;
    }
    // 10.3
    if (click_map.loaded)
        click_map.input_code = CLICK_INPUT_DECIDE;
    // 10.4
    if (click_window_part(get_clock_ms()))
        return;
    // 10.5 The script sound effects waited for and a running screen effect
    //      stop; the script's wait ends.
    stop_waited_script_se();
    if (screen_effect_stoppable())
        stop_screen_effect();
    if (script_wait.active) {
        stop_voices_unless_kept();
        script_wait.active = 0;
    }
    // 10.6 Motion hurry, else the inset panel's move ends.
    if (hurry_motion_by_player() || end_inset_glide())
        return;
    // 10.7 The message.
    if (m.shown && !m.hidden_by_player && !choice_state.shown) {
        if (!transition_state.active && !message_window_state.fading) {
            int keyword = find_link_at(x, y);
            if (keyword >= 0)
                open_keyword_detail(keyword, 0);
            else
                advance_message_by_player(!m.voice_reveal && m.mode != 2);
        }
    }
    // 10.8 The choice, then a link under the click.
    if (choice_state.shown && !m.hidden_by_player && !transition_state.active && !choice_fade.running) {
        click_choice_item(window, x, y);
        int keyword = find_link_at(x, y);
        if (keyword >= 0)
            open_keyword_detail(keyword, 0);
    }
    // 10.9 A skippable movie ends; a hidden window comes back.
    if (movie_skippable())
        skip_movie();
    if (m.hidden_by_player) {
        m.hidden_by_player = 0;
        play_system_sound(SOUND_CANCEL);
    }
}

void dispatch_click(PlatformWindow *window, int x, int y)
{
    // 1.
    if (yesno_dialog.open) {
        if (!transition_state.active && yesno_dialog.selection >= 0)
            decide_yesno();
        return;
    }
    // 2. An ending script is left, and the click goes on.
    if (ending_script)
        leave_ending_script();
    // 3.
    if (input_locked)
        return;
    // 4.-9.
    if (shortcut_menu_open) {
        if (!transition_state.active)
            choose_shortcut_item(shortcut_menu.hovered_item, 0);
        return;
    }
    if (save_load_screen.open) {
        if (!transition_state.active)
            activate_save_load_button(0);
        return;
    }
    if (config_screen.open) {
        activate_config_button(0);
        return;
    }
    if (keyword_detail_open) {
        if (!transition_state.active)
            click_keyword_detail(x, y);
        return;
    }
    if (keyword_list_open) {
        if (!transition_state.active && keyword_list_hover) {
            play_system_sound(SOUND_CLICK);
            choose_keyword_list_button(keyword_list_hover, 0);
        }
        return;
    }
    if (backlog.open) {
        if (!transition_state.active)
            handle_backlog_command(0, 1, x, y);
        return;
    }
    // 10.
    click_story(window, x, y);
}

void dispatch_right_click()
{
    MessageState &m = message_state;
    // 1.
    if (yesno_dialog.open) {
        if (!transition_state.active)
            cancel_yesno();
        return;
    }
    // 2.
    if (input_locked)
        return;
    // 3.-8.
    if (keyword_detail_open) {
        cancel_keyword_detail();
        return;
    }
    if (keyword_list_open) {
        cancel_keyword_list();
        return;
    }
    if (backlog.open) {
        if (!transition_state.active) {
            play_system_sound(SOUND_CANCEL);
            close_backlog();
        }
        return;
    }
    if (shortcut_menu_open || save_load_screen.open || config_screen.open) {
        if (transition_state.active)
            return;
        if (shortcut_menu_open)
            cancel_shortcut_menu();
        else if (save_load_screen.open)
            cancel_save_load_screen();
        else
            cancel_config_screen();
        return;
    }
    // 9. Story.
    if (click_map.loaded)
        click_map.input_code = CLICK_INPUT_CANCEL;
    if (!message_or_choice_shown() || skip_running() || message_window_state.fading || transition_state.active ||
        m.voice_reveal)
        return;
    if (m.hidden_by_player) {
        play_system_sound(SOUND_CANCEL);
        m.hidden_by_player = 0;
    } else if (config_values.values[CONFIG_RBUTTON_MODE] == 0) {
        play_system_sound(SOUND_CANCEL);
        m.hidden_by_player = 1;
    } else {
        start_cursor_warp(444, 0);
    }
}
