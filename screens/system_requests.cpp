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
    if (!any_screen_open() && !full_screen_movie && !effect_running() && config_values.values[CONFIG_DIALOG]) {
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
    // 1.
    release_movie();
    // 2.
    stop_voice(-1);
    stop_script_se();
    fade_out_bgm(0, 1000);
    fade_out_bgm(1, 1000);
    bgm_state.playing = 0;
    // 3. The inset panel's and the parts images' masks, the layers, the top
    //    image; the weather masks, the effect animations, the ticker and the
    //    crosshairs.
    free_mask_buffer(&inset_panel.panel_mask);
    for (PartsImage &p : parts_images)
        free_mask_buffer(&p.mask);
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    release_plane(PLANE_TOP_IMAGE);
    free_mask_buffer(&top_image.top_mask);
    free_weather_mask();
    for (int s = 0; s < MAT_SLOT_COUNT; s++)
        unload_mat_slot(s);
    stop_ticker();
    for (int i = 0; i < CROSSHAIR_COUNT; i++)
        clear_crosshair(i);
    // 4.
    script_call_stack = ScriptCallStack{};
    screen_effect.effect_type = SCREEN_EFFECT_NONE;
    config_values.values[CONFIG_MSG_POS_X] = message_window_home.x;
    config_values.values[CONFIG_MSG_POS_Y] = message_window_home.y;
    for (PartsImage &p : parts_images) {
        p.shown = 0;
        memset(p.name, 0, sizeof p.name);
    }
    layer_move_timer.running = layer_move_timer.delaying = 0;
    layer_zoom_timer.running = layer_zoom_timer.delaying = 0;
    memset(inset_panel.panel_name, 0, sizeof inset_panel.panel_name);
    memset(layer_animations, 0, sizeof layer_animations);
    for (Layer &layer : layers)
        clear_layer_for_title(&layer);
    free_overlay_picture();
    // 5. Message side.
    empty_glyph_fade_queue();
    finish_all_fades = 0;
    refresh_window_button_states();
    MessageState &m = message_state;
    m.size_percent = 100;
    m.page_break_pending = m.voice_reveal = m.read_skip_suppressed = m.hidden_by_player = 0;
    m.shown = m.read_skip = m.skip_mode = m.waiting = 0;
    choice_state = ChoiceState{};
    weather_state = WeatherState{};
    clear_backlog();
    top_image = TopImage{};
    vm_timer = VmTimer{};
    auto_mode = AutoMode{};
    memset(voice_slots, 0, sizeof voice_slots);
    memset(se_slots, 0, sizeof se_slots);
    free_click_map();
    free_face_picture();
    auto_save_requested = 0;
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
    save_load_screen.quick_saved_during_text = 0;
    clear_link_hotspots();
    // 7.
    stop_tint_counter();
    stop_char_wait_counter();
    vm_timer.waiting = 0;
    write_script_var(VAR_VOICE_REVEAL_MS, 0);
    if (cursor_shape != 0) {
        cursor_shape = 0;
        set_system_cursor(cursor_handles[0]);
    }
    // 8. A shown frame fades out.
    select_screen_frame(SCREEN_FRAME_NONE);
    write_script_var(VAR_SCENE_FILTER, 0);
    // 9.
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]})
        stop_caption_label(label);
    stop_fairy_effect();
    if (fog_effect)
        stop_fog_effect();
    // 10.
    if (!load_script("title"))
        return 0;
    // 11. The script's input lock goes; the stick pan ends with the game it
    //     was turned on in.
    input_locked = 0;
    transform_centres[0] = transform_centres[2] = TransformCentre{400, 300};
    inset_panel.panel_shown = inset_panel.glide_on = inset_panel.scroll_on = 0;
    transform_mode = 0;
    stick_pan_enabled = 0;
    layers[0].visible = 0;
    for (int L = 1; L < LAYER_COUNT; L++) {
        layers[L].visible = 0;
        layers[L].additive = 0;
        layers[L].colour_filter = 0;
    }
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
