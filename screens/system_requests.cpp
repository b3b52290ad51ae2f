// The confirmed system actions: run_confirmed_actions with the quit, title,
// overwrite and load requests and the window-close question, reset_to_title
// and the script error box. Owns system_requests.
#include "screens/system_requests.h"

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/effect_renderer.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/mat_animation.h"
#include "scene/overlay_picture.h"
#include "scene/screen_effect.h"
#include "scene/screen_frame.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/click_map.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/game_start.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"
#include "text/window_buttons.h"

SystemRequests system_requests;

int confirmed_action_sound(int32_t selection, int32_t quit_requested)
{
    if (selection == YESNO_CANCELLED)
        return SOUND_CANCEL;
    if (selection == YESNO_YES && quit_requested)
        return -1;
    return SOUND_CLICK;
}

// The screens that the window-close question goes over.
static int any_screen_open()
{
    return save_load_screen.open || config_screen.open || shortcut_menu_open || backlog.open || keyword_list_open ||
           keyword_detail_open;
}

// The decided request, in the order quit, title, overwrite save, load.
static void carry_out_decision(PlatformWindow *window)
{
    YesNoDialog &d = yesno_dialog;
    SystemRequests &r = system_requests;
    const int yes = d.selection == YESNO_YES;
    // 1.
    int sound = confirmed_action_sound(d.selection, r.quit);
    if (sound >= 0)
        play_system_sound((SystemSound)sound);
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
        // 3.1
        int from_screen = save_load_screen.open || backlog.open;
        message_window_state.visible = 0;
        // 3.2
        if (keyword_list_open)
            close_keyword_list();
        if (keyword_detail_open)
            close_keyword_detail();
        free_save_load_screen();
        drop_scene_thumbnail();
        save_load_switch_locked = 0;
        save_screen_open = load_screen_open = 0;
        // 3.3
        resume_game_clock(0);
        if (config_screen.open)
            close_config_screen(0);
        if (shortcut_menu_open)
            close_shortcut_menu(1, 0);
        // 3.4
        if (!reset_to_title(from_screen)) {
            // The title script is named as its file in the box.
            stop_on_missing_script("title.ryk");
            (void)window;
        }
        return;
    }
    // 4.
    if (r.overwrite_save) {
        r.overwrite_save = 0;
        int item = save_load_screen.hovered_id;
        if (yes && item >= 1 && item <= SAVE_LOAD_ITEMS)
            save_into_item(item);
        if (r.warp_back) {
            start_cursor_warp_back();
            r.warp_back = 0;
        }
        return;
    }
    // 5.
    if (r.load) {
        r.load = 0;
        if (yes) {
            // A slot that cannot load leaves the game and the load screen as
            // they are, with the box of the file that failed.
            int is_auto = r.load_slot >= AUTO_LOAD_SLOT_BASE;
            if (prepare_game_load(is_auto ? r.load_slot - AUTO_LOAD_SLOT_BASE : r.load_slot, is_auto)) {
                close_save_load_screen(0);
                if (!load_prepared_game())
                    report_failed_load();
            } else {
                report_failed_load();
            }
        } else if (r.warp_back) {
            start_cursor_warp_back();
        }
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
    // Nor may the Direct3D transition effect run.
    int full_screen_movie = movie_mode == MOVIE_MODE_FULL_SCREEN || movie_mode == MOVIE_MODE_SKIPPABLE;
    int from_story =
        !any_screen_open() && !full_screen_movie && !effect_running() && config_values.values[CONFIG_DIALOG];
    if (from_story) {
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
    if (open_yesno(YESNO_NONE, YESNO_QUIT)) {
        yesno_dialog.paused_clock = from_story;
    } else if (!yesno_dialog.finished) {
        close_allowed = 1;
        post_window_message(WINDOW_MESSAGE_CLOSE, 0);
    }
}

int ask_quick_load(int32_t by_key)
{
    int slot = newest_quick_slot();
    if (slot < 0 || !slot_file_exists(slot, 0))
        return 0;
    play_system_sound(SOUND_CLICK);
    system_requests.load = 1;
    system_requests.load_slot = slot;
    if (ask_yesno(YESNO_LOAD, by_key, 1)) {
        pause_game_clock();
        yesno_dialog.paused_clock = 1;
        menu_snapshot_taken = 0;
        snapshot_menu_background();
        start_screen_transition(TRANSITION_FADE, 200);
    }
    return 1;
}

void run_confirmed_actions(PlatformWindow *window)
{
    if (yesno_dialog.finished)
        carry_out_decision(window);
    ask_before_closing();
}

void release_scene_pictures()
{
    release_inset_panel();
    for (int i = 0; i < PARTS_IMAGE_COUNT; i++) {
        free_mask_buffer(&parts_images[i].mask);
        release_plane(PLANE_PARTS_IMAGE + i);
    }
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    release_plane(PLANE_TOP_IMAGE);
    free_mask_buffer(&top_image.top_mask);
    free_weather_mask();
    clear_mat_animator();
    clear_ticker();
    init_crosshairs();
}

int reset_to_title(int32_t from_screen)
{
    // 1.
    release_movie();
    // 2.
    stop_every_voice();
    stop_script_se();
    fade_out_bgm(0, 1000);
    fade_out_bgm(1, 1000);
    bgm_state.playing = 0;
    // 3. The records go back to their first values below.
    release_scene_pictures();
    // 4. The message window goes home; the overlay goes.
    config_values.values[CONFIG_MSG_POS_X] = message_window_home.x;
    config_values.values[CONFIG_MSG_POS_Y] = message_window_home.y;
    free_overlay_picture();
    memset(parts_images, 0, sizeof parts_images);
    // 5. Message side, and every record of the play-through as a fresh start
    //    has it (call stack, motions, screen effect and tint, weather, layers
    //    and animations, backlog, timers, voices, sounds, top image, inset
    //    panel, rule mask, click map, face picture). The window skin stays
    //    loaded, so its number stays.
    const int page_mode = page_record.page_mode;
    empty_glyph_fade_queue();
    finish_all_fades = 0;
    free_click_map();
    free_face_picture();
    const int32_t skin = message_state.skin_number;
    zero_story_records();
    message_state.skin_number = skin;
    message_state.full_redraw = 1;
    refresh_window_button_states();
    auto_save_requested = auto_save_deferred = 0;
    save_load_locked = 0;
    memset(scene_movie_name, 0, sizeof scene_movie_name);
    memset(chapter_title, 0, sizeof chapter_title);
    // 6. The window fades out unless a screen was in front of it.
    MessageWindowState &w = message_window_state;
    if (page_mode == 0 && !from_screen) {
        if (w.visible && (!config_values.values[CONFIG_EFFECT_SKIP] || input_locked)) {
            w.fading = 1;
            w.fade_in = 0;
            w.fade_step = 1;
        }
        w.face_refresh = 0;
    }
    memset(sprite_colour_filters, 0, sizeof sprite_colour_filters);
    w.visible = 0;
    w.page_mode_at_show = 0;
    save_load_screen.quick_saved_during_text = 0;
    clear_link_hotspots();
    // 7.
    stop_char_wait_counter();
    write_script_var(VAR_VOICE_REVEAL_MS, 0);
    if (cursor_shape != 0) {
        cursor_shape = 0;
        set_system_cursor(cursor_handles[0]);
    }
    // 8. A shown frame fades out; its variable follows it.
    select_screen_frame(SCREEN_FRAME_NONE);
    write_script_var(VAR_SCREEN_FRAME, SCREEN_FRAME_NONE);
    write_script_var(VAR_SCENE_FILTER, 0);
    // 9.
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]})
        stop_caption_label(label);
    stop_fairy_effect();
    clear_fog_effect();
    // 10.
    if (!load_script("title"))
        return 0;
    // 11. The script's input lock goes (the motions' reset above ended the
    //     stick pan with the game it was turned on in).
    input_locked = 0;
    transform_centres[0] = transform_centres[2] = TransformCentre{400, 300};
    // 12.
    compose_scene(0);
    start_screen_transition(TRANSITION_FADE, 500);
    // 13. The screen frame's fade starts with the transition.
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
