// The confirmed system actions: run_confirmed_actions with the quit, title,
// overwrite and load requests and the window-close question, reset_to_title
// and the script error box. Owns system_requests.
#include "screens/system_requests.h"

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "scene/layer.h"
#include "screens/clock_pause.h"
#include "screens/screen_helpers.h"
#include "screens/system_sounds.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "text/choice_state.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"

SystemRequests system_requests;

int confirmed_action_sound(int32_t selection, int32_t quit_requested)
{
    if (selection == YESNO_CANCELLED)
        return SYSTEM_SOUND_CANCEL;
    if (selection == YESNO_YES && quit_requested)
        return -1;
    return SYSTEM_SOUND_CLICK;
}

// The screens that the window-close question waits for or goes over; they
// join here as they are built.
static int any_screen_open()
{
    return 0;
}

// The decided request, in the order quit, title, overwrite save, load.
static void carry_out_decision(PlatformWindow *window)
{
    YesNoDialog &d = yesno_dialog;
    SystemRequests &r = system_requests;
    const int yes = d.selection == YESNO_YES;
    // 1.
    play_system_sound(confirmed_action_sound(d.selection, r.quit));
    d.finished = 0;
    // 2.
    if (r.quit) {
        r.quit = 0;
        if (yes) {
            close_allowed = 1;
            post_window_message(WINDOW_MESSAGE_CLOSE, 0);
        }
        return;
    }
    // 3.
    if (r.title) {
        r.title = 0;
        if (!yes)
            return;
        // 3.1 The backlog counts as a screen here too (backlog).
        int from_screen = 0;
        message_window_state.visible = 0;
        // 3.2 The glossary windows close (glossary); the save/load screen is
        //     freed with its thumbnail and locks (save/load screen).
        // 3.3 The config screen and the shortcut menu close without acting.
        resume_game_clock(0);
        // 3.4
        if (!reset_to_title(from_screen)) {
            // The title script is named as its file in the box.
            stop_on_missing_script("title.ryk");
            (void)window;
        }
        return;
    }
    // 4. The overwrite of the slot under the save screen's cursor (save files).
    if (r.overwrite_save) {
        r.overwrite_save = 0;
        if (r.warp_back) {
            start_cursor_warp_back();
            r.warp_back = 0;
        }
        return;
    }
    // 5. The load of load_slot (save files).
    if (r.load) {
        r.load = 0;
        if (!yes && r.warp_back)
            start_cursor_warp_back();
        r.warp_back = 0;
        return;
    }
}

// The player's window close becomes the quit question once nothing else is
// under way; a question that cannot be shown closes the game instead.
static void ask_before_closing()
{
    if (!close_requested || transition_state.active || message_state.voice_reveal || menu_closing)
        return;
    close_requested = 0;
    if (yesno_dialog.open)
        return;
    // No full-screen movie may play and the Direct3D transition effect may
    // not run either (movie playback, Direct3D effects).
    if (!any_screen_open() && config_values.values[CONFIG_DIALOG]) {
        redraw_message_text(1);
        message_state.full_redraw = 1;
        pause_game_clock();
        menu_snapshot_taken = 0;
        snapshot_menu_background();
        start_screen_transition(TRANSITION_FADE, 200);
    }
    message_state.skip_mode = 0;
    message_state.read_skip = 0;
    system_requests.quit = 1;
    if (!open_yesno(YESNO_NONE, YESNO_QUIT) && !yesno_dialog.finished) {
        close_allowed = 1;
        post_window_message(WINDOW_MESSAGE_CLOSE, 0);
    }
}

void run_confirmed_actions(PlatformWindow *window)
{
    if (yesno_dialog.finished)
        carry_out_decision(window);
    ask_before_closing();
}

// Step 4's clearing of a layer record, in its saved layout: the image name,
// the move block and the zoom and transform block.
static void clear_layer_for_title(Layer *layer)
{
    uint8_t bytes[LAYER_RECORD_SIZE];
    write_layer_record(layer, bytes);
    memset(bytes + 64, 0, LAYER_NAME_CAPACITY);
    memset(bytes + 92, 0, 48);
    memset(bytes + 144, 0, LAYER_RECORD_SIZE - 144);
    read_layer_record(bytes, layer);
}

int reset_to_title(int32_t from_screen)
{
    // 1. A playing movie is released (movie playback).
    // 2. The voices fade, the script's sound effects close and both music
    //    channels fade out over 1000 ms (sound system, voices).
    // 3. Layers released; the inset panel's, parts images', top image's and
    //    weather masks, the effect animations, the ticker and the crosshairs
    //    join here as they are built.
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    // 4.
    script_call_stack = ScriptCallStack{};
    config_values.values[CONFIG_MSG_POS_X] = message_window_home.x;
    config_values.values[CONFIG_MSG_POS_Y] = message_window_home.y;
    for (Layer &layer : layers)
        clear_layer_for_title(&layer);
    release_plane(PLANE_OVERLAY);
    // 5. Message side.
    empty_glyph_fade_queue();
    finish_all_fades = 0;
    MessageState &m = message_state;
    m.size_percent = 100;
    m.page_break_pending = m.voice_reveal = m.read_skip_suppressed = m.hidden_by_player = 0;
    m.shown = m.read_skip = m.skip_mode = m.waiting = 0;
    choice_state = ChoiceState{};
    vm_timer = VmTimer{};
    auto_mode = AutoMode{};
    free_face_picture();
    // 6. The window fades out unless a screen was in front of it.
    MessageWindowState &w = message_window_state;
    if (page_record.page_mode == 0 && !from_screen) {
        if (w.visible && (!config_values.values[CONFIG_EFFECT_SKIP] || input_locked)) {
            w.fading = 1;
            w.fade_in = 0;
            w.fade_step = 1;
        }
        w.face_refresh = 0;
    }
    memset(sprite_colour_filters, 0, sizeof sprite_colour_filters);
    w.visible = 0;
    page_record.page_mode = 0;
    page_record.mode_switch_fade = 0;
    // 7.
    stop_char_wait_counter();
    vm_timer.waiting = 0;
    write_script_var(VAR_VOICE_REVEAL_MS, 0);
    if (cursor_shape != 0) {
        cursor_shape = 0;
        set_system_cursor(cursor_handles[0]);
    }
    // 8. The screen frame fades out (screen frame).
    write_script_var(VAR_SCENE_FILTER, 0);
    // 9. The captions, the fairy dust and the fog stop (effects).
    // 10.
    if (!load_script("title"))
        return 0;
    // 11. The transform centres, the inset panel, the transform mode and the
    //     dispatch's script input flag are reset as they are built.
    layers[0].visible = 0;
    for (int L = 1; L < LAYER_COUNT; L++) {
        layers[L].visible = 0;
        layers[L].additive = 0;
        layers[L].colour_filter = 0;
    }
    // 12.
    compose_scene(0);
    start_screen_transition(TRANSITION_FADE, 500);
    // 13. The screen frame's fade counter (screen frame).
    return 1;
}

void show_script_error(int32_t code, PlatformWindow *window, const char *file_name)
{
    if (close_allowed)
        return;
    int id = code == 1 ? STRING_NO_MEMORY : code == 2 ? STRING_FILE_NOT_OPENED
                                         : code == 3 ? STRING_MOVIE_FAILED
                                                     : STRING_UNKNOWN_ERROR;
    show_message_box(window, BOX_OK | BOX_ICON_ERROR, load_string_resource(STRING_SCRIPT_ERROR),
                     load_string_resource(id), file_name ? file_name : "");
}
