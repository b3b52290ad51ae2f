// The end-to-end driver over start_program, run_frame_pass and finish_program.
#include "tests/support/game_driver.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "common/config_record.h"
#include "platform/big5.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/render.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "tests/support/engine_reset.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_start_pictures.h"
#include "tests/support/test_support.h"

#include <stdexcept>

// Runs the whole program inside the test's process, one frame pass at a time, with SDL events
// standing in for the player. A test makes a folder, installs it, starts the game, and then
// alternates between queueing input and running passes; the input functions only queue, so an
// event takes effect in a later pass. The pass that reports the end also calls finish_program and
// clears running, after which further passes do nothing. The exit code stays readable until the
// next start.
static int running = 0;
static int exit_code = 0;
// The position last given to move_mouse, from which the next relative motion is taken; button
// events leave it alone.
static int mouse_x = 0, mouse_y = 0;

void install_test_game(const std::string &dir)
{
    // The path is stored in Big5, and the size written counts the ending zero byte, hence size() +
    // 1.
    std::string big5 = utf8_to_big5(dir.c_str());
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    write_registry_value(key, "InstallDir", REGISTRY_SZ, big5.c_str(), (uint32_t)big5.size() + 1);
    close_registry_key(key);
    key = open_settings_key(DISPLAY_KEY_SUBPATH);
    uint32_t one = 1;
    write_registry_value(key, "DisableDialog", REGISTRY_DWORD, &one, 4);
    close_registry_key(key);
}

// Only makes the folder: install_test_game must still be called before start_game can find it.
std::string make_test_game(const std::string &name, const std::string &script_text)
{
    std::string dir = make_test_folder(name);
    // An empty script becomes an endless loop that yields each time round, so the game keeps
    // running until it is closed.
    std::string text = script_text.empty() ? "idle:\n    yield\n    jump idle\n" : script_text;
    const std::string source = dir + "/start.txt", script = dir + "/START.ryk";
    write_test_file(source, text);
    std::string err;
    if (run_cached_tool({"ryk", "asm", source, script}, script, {source}, &err) != 0)
        throw std::runtime_error("ryk: " + err);
    // The skin and start pictures must be in chip before it is packed. The folder stays, so a
    // caller can add files and pack it again.
    write_test_skin(dir + "/chip");
    write_test_start_pictures(dir + "/chip");
    if (run_command({"arc", "pack", dir + "/CHIP.ARC", dir + "/chip"}, nullptr, &err) != 0)
        throw std::runtime_error("arc: " + err);
    return dir;
}

// Call it with no game running, since running and the exit code are overwritten. Returns what
// start_program returned; on 0 no frame pass will run.
int start_game(const std::vector<std::string> &args, uint32_t start_ms)
{
    // Both are switched on ahead of start_program, so that the start-up itself already runs on the
    // virtual clock and its frames are captured.
    enable_virtual_clock(1, start_ms);
    enable_frame_capture(1);
    std::string command_line;
    // Joined with single spaces and no quoting: {"a", "b"} becomes "a b".
    for (size_t i = 0; i < args.size(); i++)
        command_line += (i ? " " : "") + args[i];
    exit_code = 0;
    // A start in the same process begins from the window flags' first values,
    // as a new process would (a closed game leaves them set).
    reset_window_flags();
    mouse_x = mouse_y = 0;
    running = start_program(command_line.c_str(), &exit_code);
    return running;
}

int run_game_frames(int n)
{
    int done = 0;
    while (running && done < n) {
        // Counted before the pass runs, so the pass that ends the game is included: asked for 5
        // with the end in the third, this returns 3. Without a running game it returns 0.
        done++;
        if (!run_frame_pass()) {
            exit_code = finish_program();
            running = 0;
        }
    }
    return done;
}

int game_running()
{
    return running;
}

int game_exit_code()
{
    return exit_code;
}

// Harmless to call with no game running: it then just returns the last exit code. Otherwise it
// asks for the close and runs passes until one reports the end, so finish_program is reached the
// usual way.
int stop_game()
{
    if (running) {
        close_after_device_failure();
        while (running)
            run_game_frames(1);
    }
    return exit_code;
}

void inject_sdl_event(const SDL_Event *event)
{
    // SDL_PushEvent takes a non-const pointer and copies the event into its queue, so a local copy
    // is enough.
    SDL_Event copy = *event;
    SDL_PushEvent(&copy);
}

static uint32_t game_window_id()
{
    return platform_window_id(main_window);
}

static void inject_key(uint32_t type, int scancode, int modifiers)
{
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = game_window_id();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = (SDL_Scancode)scancode;
    // The key symbol follows from the scancode through SDL's current keyboard layout, so tests
    // name physical keys only.
    e.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    e.key.keysym.mod = (uint16_t)modifiers;
    inject_sdl_event(&e);
}

// Queues one key-down without repeats; the matching key-up comes only from release_key.
void press_key(int scancode, int modifiers)
{
    inject_key(SDL_KEYDOWN, scancode, modifiers);
}

void release_key(int scancode, int modifiers)
{
    inject_key(SDL_KEYUP, scancode, modifiers);
}

void turn_mouse_wheel(int notches)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = game_window_id();
    e.wheel.y = notches;
    // With the normal direction, positive notches mean a turn away from the user.
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    inject_sdl_event(&e);
}

void move_mouse(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = game_window_id();
    e.motion.x = x;
    e.motion.y = y;
    // Moving from (100, 50) to (130, 40) gives a relative motion of (30, -10).
    e.motion.xrel = x - mouse_x;
    e.motion.yrel = y - mouse_y;
    mouse_x = x;
    mouse_y = y;
    inject_sdl_event(&e);
}

static void inject_button(uint32_t type, int button, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    e.button.windowID = game_window_id();
    e.button.button = (uint8_t)button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    // Each press is marked as a single click, however quickly one follows another.
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    inject_sdl_event(&e);
}

void press_mouse_button(int button, int x, int y)
{
    inject_button(SDL_MOUSEBUTTONDOWN, button, x, y);
}

void release_mouse_button(int button, int x, int y)
{
    inject_button(SDL_MOUSEBUTTONUP, button, x, y);
}

static void inject_window_event(int event, int data1, int data2)
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = game_window_id();
    e.window.event = (uint8_t)event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    inject_sdl_event(&e);
}

// Unlike stop_game this only queues the request; the test has to run passes for the game to answer
// it.
void request_window_close()
{
    inject_window_event(SDL_WINDOWEVENT_CLOSE, 0, 0);
}

void minimise_window()
{
    inject_window_event(SDL_WINDOWEVENT_MINIMIZED, 0, 0);
}

void restore_window()
{
    inject_window_event(SDL_WINDOWEVENT_RESTORED, 0, 0);
}

void set_window_focus(int focused)
{
    inject_window_event(focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST, 0, 0);
}

void move_window(int x, int y)
{
    inject_window_event(SDL_WINDOWEVENT_MOVED, x, y);
}

void expose_window()
{
    inject_window_event(SDL_WINDOWEVENT_EXPOSED, 0, 0);
}

int read_game_frame(std::vector<uint32_t> *pixels, int *width, int *height)
{
    return read_presented_frame(pixels, width, height);
}

uint32_t presented_pixel(int x, int y)
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // The value for a missing frame or a point outside it cannot be mistaken for a colour, because
    // real pixels are cut to 24 bits.
    if (!read_game_frame(&pixels, &w, &h) || x < 0 || y < 0 || x >= w || y >= h)
        return 0xFFFFFFFF;
    return pixels[(size_t)y * w + x] & 0xFFFFFF;
}

// Changes the settings record in memory and writes nothing to the registry.
void use_instant_text_settings()
{
    config_values.values[CONFIG_MSG_SPEED] = 4;
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    config_values.values[CONFIG_MSG_POS_X] = 0;
    config_values.values[CONFIG_MSG_POS_Y] = 400;
    config_values.values[CONFIG_FONT_EDGE] = 0;
    config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
    strcpy(config_values.FontName, "FakeMing");
}
