// The fuzz targets' started game: private folders, the demo game linked into
// the install folder, the program's start-up, and a new game for each input.
#include "fuzz/support/fuzz_game.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/config_record.h"
#include "common/input_records.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "media/sound_channel.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/message_box.h"
#include "platform/mouse_cursor.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "platform/sdl_bridge.h"
#include "platform/window.h"
#include "scene/caption_label.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "scene/mask_rect.h"
#include "scene/overlay_picture.h"
#include "scene/screen_frame.h"
#include "screens/click_map.h"
#include "screens/save_files.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "script/compose.h"
#include "script/effect_instructions.h"
#include "script/frame_timers.h"
#include "script/game_start.h"
#include "script/key_dispatch.h"
#include "script/message_instructions.h"
#include "script/mouse_dispatch.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/fonts.h"
#include "text/link_hotspots.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/reveal.h"
#include "text/window_buttons.h"
#include "text/window_fade.h"

enum {
    FUZZ_CLOCK_START_MS = 1000,
    FUZZ_FRAME_MS = 15,
    FUZZ_RANDOM_SEED = 1,
};

static std::string scratch_root;
static std::string install_folder;

// The save screen shows when each slot was last written, which is when the
// input ran: here every time shows as one fixed moment, so that what an input
// draws, and covers, does not follow from the wall clock. (The program's own
// definition is the one the engine's calls bind to.)
extern "C" struct tm *localtime_r(const time_t *, struct tm *out)
{
    *out = tm{};
    out->tm_year = 2000 - 1900;
    out->tm_mday = 1;
    out->tm_hour = 12;
    out->tm_wday = 6;
    return out;
}

const std::string &fuzz_install_folder()
{
    return install_folder;
}

static void remove_scratch_root()
{
    std::error_code error;
    if (!scratch_root.empty())
        std::filesystem::remove_all(scratch_root, error);
}

// The fuzz targets' folder of the build (<build>/fuzz), beside the demo game
// (<build>/game); the fuzz game's own scripts are in <build>/fuzz/game.
static std::string fuzz_build_folder()
{
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "" : exe.parent_path().string();
}

// Every file of the built game as a link in the install folder, so that a
// target may add its own files (a loose script) without touching the build.
static int link_game_files(const std::string &from, const std::string &to)
{
    DIR *dir = opendir(from.c_str());
    if (!dir)
        return 0;
    int linked = 0;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::string source = from + "/" + entry->d_name;
        if (symlink(source.c_str(), (to + "/" + entry->d_name).c_str()) == 0)
            linked++;
    }
    closedir(dir);
    return linked;
}

// What the game's installer does: the configuration key with InstallDir, and
// the display settings without the start-up dialog.
static int install_game(const std::string &folder)
{
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    if (!key)
        return 0;
    write_registry_value(key, "InstallDir", REGISTRY_SZ, folder.c_str(), (uint32_t)folder.size() + 1);
    if (!close_registry_key(key))
        return 0;
    key = open_settings_key(DISPLAY_KEY_SUBPATH);
    if (!key)
        return 0;
    uint32_t one = 1;
    write_registry_value(key, "DisableDialog", REGISTRY_DWORD, &one, 4);
    return close_registry_key(key);
}

const std::string &prepare_fuzz_folders()
{
    if (!scratch_root.empty())
        return scratch_root;
    // Saves are written on every new game: a folder in memory keeps that cheap.
    struct stat st;
    std::string base = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    std::string templ = base + "/sorvane-fuzz-XXXXXX";
    if (!mkdtemp(templ.data()))
        abort();
    scratch_root = templ;
    atexit(remove_scratch_root);
    const char *const folders[] = {"game", "config", "data", "runtime"};
    for (const char *folder : folders)
        if (mkdir((scratch_root + "/" + folder).c_str(), 0700) != 0)
            abort();
    setenv("XDG_CONFIG_HOME", (scratch_root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (scratch_root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch_root + "/runtime").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A stop signal (the end of a fuzzing job, ^C) ends the target, not only
    // the game it plays.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    return scratch_root;
}

void open_fuzz_install_folder()
{
    if (!install_folder.empty())
        return;
    install_folder = prepare_fuzz_folders() + "/game";
    std::string demo = fuzz_build_folder() + "/../game", scripts = fuzz_build_folder() + "/game";
    if (link_game_files(demo, install_folder) == 0 || link_game_files(scripts, install_folder) == 0) {
        fprintf(stderr, "fuzz: no built game in %s and %s\n", demo.c_str(), scripts.c_str());
        abort();
    }
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", install_folder.c_str());
    if (chdir(install_folder.c_str()) != 0)
        abort();
}

void write_fuzz_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0)
        abort();
}

// Every playing sound is closed at once, so that no stream of a game plays
// into the next.
static void close_all_sound_channels()
{
    if (!sound_system || !sound_system->manager)
        return;
    for (SoundChannel *&channel : sound_system->manager->slots) {
        delete_channel(channel);
        channel = nullptr;
    }
}

// Plain values that live for the whole run, which game start-up leaves as
// they are and a game changes: they go back to what they held after the
// start. (The records game start-up zeroes are zeroed by their owners'
// functions in restart_fuzz_game; records holding memory are let go there.)
struct KeptValue {
    void *at;
    size_t bytes;
};

#define KEPT(value) {&(value), sizeof(value)}
static const KeptValue kept_values[] = {
    KEPT(input_locked),         KEPT(last_opcode),       KEPT(vm_tick_time),       KEPT(vm_skip_held),
    KEPT(ending_script),        KEPT(clock_text),        KEPT(last_message_mode),  KEPT(skip_key_held),
    KEPT(play_time_total),      KEPT(play_time_game),    KEPT(click_wait_frame),   KEPT(click_wait_step_ms),
    KEPT(hovered_window_part),  KEPT(screen_redraw),     KEPT(screen_dirty),       KEPT(menu_closing),
    KEPT(last_voice_name),      KEPT(sprite_colour_filters), KEPT(transform_centres), KEPT(transform_mode),
    KEPT(stick_pan_enabled),    KEPT(movie_request_mode), KEPT(movie_time),        KEPT(movie_file),
    KEPT(movie_sample_rect),    KEPT(voice_bank),        KEPT(sample_speaker),     KEPT(reveal_frames),
    KEPT(char_wait_counter),    KEPT(pulse_counter),     KEPT(finish_all_fades),   KEPT(message_voice_reveal_ms),
    KEPT(window_buttons),       KEPT(mode_indicators),   KEPT(plain_redraw_requested), KEPT(stop_skip_requested),
    KEPT(backlog_hover),        KEPT(backlog_top_line),  KEPT(backlog_voice_replayed), KEPT(cursor_state),
    KEPT(input_mode),           KEPT(key_input),         KEPT(pad_input),          KEPT(mouse_input),
    KEPT(menu_snapshot_taken),  KEPT(config_values),     KEPT(pause_start_time),   KEPT(previous_window_pos),
    KEPT(client_width),         KEPT(client_height),     KEPT(display_switching),
};
#undef KEPT
static std::vector<uint8_t> kept_bytes;
static PlaneInfo started_planes[std::size(plane_info_table)];

static void keep_started_values()
{
    kept_bytes.clear();
    for (const KeptValue &v : kept_values) {
        const uint8_t *at = static_cast<const uint8_t *>(v.at);
        kept_bytes.insert(kept_bytes.end(), at, at + v.bytes);
    }
    memcpy(started_planes, plane_info_table, sizeof started_planes);
}

static void restore_started_values()
{
    size_t offset = 0;
    for (const KeptValue &v : kept_values) {
        memcpy(v.at, kept_bytes.data() + offset, v.bytes);
        offset += v.bytes;
    }
}

// What a game holds beyond its records: the movie, the sounds, the scene's
// pictures and masks, the planes the start did not make, the effects'
// contents, the captions, the glyphs drawn, the window's flags and messages
// and the recorded boxes (as the return to the title lets the scene go, and
// more). What a game allocated goes with it, so that libFuzzer, which runs an
// input again to look for a leak when it leaves more blocks than it found,
// runs each input once.
static void release_running_game()
{
    release_movie();
    close_all_sound_channels();
    release_scene_pictures();
    for (int plane = 0; plane < (int)std::size(plane_info_table); plane++)
        if (plane_info_table[plane].allocated && !started_planes[plane].allocated)
            release_plane(plane);
    clear_fog_effect();
    stop_fairy_effect();
    free_overlay_picture();
    free_click_map();
    free_face_picture();
    forget_window_fade();
    forget_spare_mask_copy();
    empty_glyph_fade_queue();
    // The platform's kept glyphs: which are kept, and where, would follow
    // from the inputs run before.
    forget_rendered_glyphs();
    free_glyph_caches();
    if (backlog.open)
        release_backlog_screen();
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]}) {
        stop_caption_label(label);
        *label = CaptionLabel{};
    }
    free_screen_frame();
    screen_frame = ScreenFrame{};
    clear_link_hotspots();
    WindowMessage message;
    while (take_window_message(&message)) {
    }
    take_captured_message_boxes();
    app_active = 1;
    run_while_inactive = repaint_pending = quit_requested = 0;
    close_allowed = close_requested = 0;
}

// The saves a game wrote (the system file, slots of quick and auto saves)
// go with it: the next game starts with none, as the first start does.
static void empty_save_folder()
{
    DIR *dir = save_folder[0] ? opendir(save_folder) : nullptr;
    if (!dir)
        return;
    while (dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            unlink((std::string(save_folder) + "/" + entry->d_name).c_str());
    closedir(dir);
}

// What the player holds and where the pointer is, so that the window can
// be given back as the start left it.
static uint8_t held_keys[SDL_NUM_SCANCODES];
static uint8_t held_buttons[8];
static int pointer_x, pointer_y, start_pointer_x, start_pointer_y;
static int start_width, start_height;

void push_fuzz_key(int scancode, int down)
{
    if (!main_window || scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES)
        return;
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = platform_window_id(main_window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A key pressed again while held is the keyboard's repeat.
    e.key.repeat = down && held_keys[scancode];
    e.key.keysym.scancode = (SDL_Scancode)scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    held_keys[scancode] = (uint8_t)(down != 0);
    SDL_PushEvent(&e);
}

void push_fuzz_mouse_motion(int x, int y)
{
    if (!main_window)
        return;
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = platform_window_id(main_window);
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = x - pointer_x;
    e.motion.yrel = y - pointer_y;
    pointer_x = x;
    pointer_y = y;
    SDL_PushEvent(&e);
}

void push_fuzz_mouse_button(int button, int down)
{
    if (!main_window || button < 1 || button > (int)sizeof held_buttons)
        return;
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = platform_window_id(main_window);
    e.button.button = (uint8_t)button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = pointer_x;
    e.button.y = pointer_y;
    held_buttons[button - 1] = (uint8_t)(down != 0);
    SDL_PushEvent(&e);
}

void push_fuzz_mouse_wheel(int notches)
{
    if (!main_window)
        return;
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = platform_window_id(main_window);
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

void push_fuzz_window_event(int event, int data1, int data2)
{
    if (!main_window)
        return;
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = platform_window_id(main_window);
    e.window.event = (uint8_t)event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    SDL_PushEvent(&e);
}

void resize_fuzz_window(int width, int height)
{
    if (main_window)
        SDL_SetWindowSize(sdl_window_of(main_window), width, height);
}

// The pump of a pass. The close the window procedure would carry out
// (allowed, or asked for while minimised) ends the program: here it ends the
// game, and the window stays for the next input.
static int pump_player_messages()
{
    WindowMessage message;
    while (take_window_message(&message)) {
        if (message.type == WINDOW_MESSAGE_QUIT ||
            (message.type == WINDOW_MESSAGE_CLOSE &&
             (close_allowed || message.value || platform_window_minimised(main_window))))
            return 0;
        window_proc(&message);
    }
    return 1;
}

void drop_unseen_fuzz_events()
{
    // But for the keys and buttons let go: the harness counts them up, and
    // gives back only what it counts held, so a dropped release would leave
    // the game holding one for good.
    std::vector<SDL_Event> releases;
    SDL_Event events[64];
    int n;
    while ((n = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)) > 0)
        for (int i = 0; i < n; i++)
            if (events[i].type == SDL_KEYUP || events[i].type == SDL_MOUSEBUTTONUP)
                releases.push_back(events[i]);
    for (SDL_Event &e : releases)
        SDL_PushEvent(&e);
}

int run_fuzz_player_frames(int n)
{
    for (int pass = 0; pass < n; pass++) {
        advance_virtual_clock(FUZZ_FRAME_MS);
        run_game_frame(get_clock_ms(), FUZZ_FRAME_MS);
        if (!pump_player_messages())
            return 0;
    }
    return 1;
}

// What takes the player's hand off and gives the window back: every key and
// button held let go, windowed at the start's size, restored, focused and
// entered.
static void push_window_return()
{
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++)
        if (held_keys[scancode])
            push_fuzz_key(scancode, 0);
    for (int button = 1; button <= (int)sizeof held_buttons; button++)
        if (held_buttons[button - 1])
            push_fuzz_mouse_button(button, 0);
    if (full_screen)
        toggle_full_screen();
    int width = 0, height = 0;
    SDL_GetWindowSize(sdl_window_of(main_window), &width, &height);
    if (width != start_width || height != start_height)
        resize_fuzz_window(start_width, start_height);
    if (platform_window_minimised(main_window))
        push_fuzz_window_event(SDL_WINDOWEVENT_RESTORED, 0, 0);
    push_fuzz_window_event(SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0);
    push_fuzz_window_event(SDL_WINDOWEVENT_ENTER, 0, 0);
}

void let_go_fuzz_player(int x, int y)
{
    if (!main_window)
        return;
    push_window_return();
    push_fuzz_mouse_motion(x, y);
}

// The window as the start left it: windowed, restored, focused, the pointer
// inside at its place, every key and button up and nothing queued. The
// activation goes through the window procedure, so that what a deactivation
// paused is resumed.
static void return_player_window()
{
    if (!main_window)
        return;
    push_window_return();
    WindowMessage message;
    while (take_window_message(&message))
        if (message.type == WINDOW_MESSAGE_ACTIVATE)
            window_proc(&message);
    warp_cursor(main_window, start_pointer_x, start_pointer_y);
    pointer_x = start_pointer_x;
    pointer_y = start_pointer_y;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    clear_input_slot();
}

void end_fuzz_game()
{
    return_player_window();
    release_running_game();
    empty_save_folder();
}

void start_fuzz_game()
{
    open_fuzz_install_folder();
    if (!install_game(install_folder))
        abort();

    enable_virtual_clock(1, FUZZ_CLOCK_START_MS);
    begin_message_box_capture();
    // Text is measured and drawn with the built-in fake faces, the same on
    // every machine.
    use_fake_fonts(1);
    // A check that compares the coverage of two runs asks for a sound device
    // that mixes only when asked, not on the device's own thread as time goes.
    const int silent = getenv("SORVANE_FUZZ_SILENT") != nullptr;
    if (silent)
        begin_audio_capture();
    int exit_code = 0;
    if (!start_program("", &exit_code)) {
        fprintf(stderr, "fuzz: the game did not start (exit code %d)\n", exit_code);
        abort();
    }
    // And for silence: the streams' threads run on the real clock, so what
    // they cover varies.
    if (silent)
        for (int i = CONFIG_VOICE_MUTE; i <= CONFIG_MOVIE_MUTE; i++)
            config_values.values[i] = 1;
    keep_started_values();
    // What the start leaves for the first frame (the window's first events,
    // the frame texture made at the first presentation) is taken by one frame
    // of the start script now, so that the first input finds what every later
    // one finds.
    run_fuzz_frames(1);
    get_cursor_client_position(main_window, &start_pointer_x, &start_pointer_y);
    SDL_GetWindowSize(sdl_window_of(main_window), &start_width, &start_height);
    pointer_x = start_pointer_x;
    pointer_y = start_pointer_y;
    end_fuzz_game();
}

void start_fuzz_game_with_first_settings()
{
    open_fuzz_install_folder();
    if (!install_game(install_folder))
        abort();
    std::string tool = fuzz_build_folder() + "/../demo-settings";
    if (system(("'" + tool + "'").c_str()) != 0) {
        fprintf(stderr, "fuzz: %s did not write the demo's first settings\n", tool.c_str());
        abort();
    }
    start_fuzz_game();
}

int restart_fuzz_game(const char *label)
{
    return restart_fuzz_game_with_settings(label, nullptr);
}

int restart_fuzz_game_with_settings(const char *label, const ConfigRecord *settings)
{
    // 1. (Nothing is left when the last game was ended; its saves are gone,
    //    but for a system file put there for this game.)
    release_running_game();
    // 2. The records start from zero as game start-up has them (its steps 5,
    //    11 and 12, with no save slots).
    message_window_state = MessageWindowState{};
    choice_fade = ChoiceFade{};
    zero_persistent_records();
    zero_game_state();
    // 3. The values the run keeps, as the start left them; then what a
    //    system file put in the save folder holds (start-up step 11).
    restore_started_values();
    if (settings)
        config_values = *settings;
    if (cursor_shape != 0) {
        cursor_shape = 0;
        set_system_cursor(cursor_handles[0]);
    }
    read_system_save();
    // 4. The first window skin, when the game loaded another; the glyph
    //    caches as start-up makes them (the last game's went with it).
    if (window_skin.number != 0)
        load_window_skin(0);
    create_standard_glyph_caches();
    // 5. The planes as the start made them: the last game's own planes went
    //    with it (the background stays over a return to the title), and each
    //    plane without a picture to load is made again, black as a new one,
    //    so that nothing the frame keeps of the last game's passes (what was
    //    uploaded, copied back or stretched, all watched per surface) carries
    //    into this one. The pictures the start loaded are the same for every
    //    game.
    for (int plane = 0; plane < (int)std::size(plane_info_table); plane++) {
        const PlaneInfo &start = started_planes[plane];
        if (!start.allocated || !plane_info_table[plane].allocated || plane_source_table[plane].name[0])
            continue;
        release_plane(plane);
        if (!create_plane(plane, start.width, start.height))
            abort();
    }
    enable_virtual_clock(1, FUZZ_CLOCK_START_MS);
    seed_random(FUZZ_RANDOM_SEED);
    // 6. The story starts from the label (start-up step 16).
    if (label && !load_script(label))
        return 0;
    message_state.full_redraw = 1;
    return 1;
}

void run_fuzz_frames(int n)
{
    for (int frame = 0; frame < n; frame++) {
        advance_virtual_clock(FUZZ_FRAME_MS);
        uint32_t now = get_clock_ms();
        update_frame_timers(FUZZ_FRAME_MS, now);
        vm_tick(now, 0);
        if (!quit_requested)
            compose_frame(FUZZ_FRAME_MS, now, 0);
        present_frame(main_window);
        run_auto_save();
        // The script's quit and its boxes go no further.
        WindowMessage message;
        while (take_window_message(&message)) {
        }
        take_captured_message_boxes();
        quit_requested = close_allowed = close_requested = 0;
    }
}
