// The end-to-end driver: the real program's start-up, frame loop and
// shut-down in this process, run pass by pass on the virtual clock, with SDL
// events injected as a player's (each test runs in its own process).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

// The installer's step for a test: the configuration key with InstallDir =
// dir, and DisableDialog in the display settings so that no start waits for
// the start-up dialog.
void install_test_game(const std::string &dir);

// A game folder for tests under the test root (with window skin 0 and the
// start-up's pictures in CHIP.ARC, tests/support/test_skin.h and
// test_start_pictures.h): a loose start script
// assembled by ryk from script_text (by default one that only yields, frame
// after frame). Returns its path.
std::string make_test_game(const std::string &name, const std::string &script_text = "");

// Starts the program as `sorvane args...` would, on the virtual clock
// beginning at start_ms. Returns 1 when the frame loop runs; 0 when the
// start-up ended the program (game_exit_code() then holds its exit code).
int start_game(const std::vector<std::string> &args = {}, uint32_t start_ms = 1000);

// Runs up to n frame passes (15 virtual ms each while nothing else moves the
// clock) and returns how many ran. When the quit message is taken the program
// shuts down and game_running() becomes 0.
int run_game_frames(int n);

int game_running();
int game_exit_code();

// Ends a running game the way a fatal error does (forced close), runs it
// until it quits and returns its exit code.
int stop_game();

// Injected events, queued for the next pass's message pump. Keys are SDL
// scancodes, modifiers SDL's KMOD bits, buttons SDL's (1 left, 3 right).
void inject_sdl_event(const SDL_Event *event);
void press_key(int scancode, int modifiers = 0);
void release_key(int scancode, int modifiers = 0);
void move_mouse(int x, int y);
// The wheel turned by notches (positive away from the player).
void turn_mouse_wheel(int notches);
void press_mouse_button(int button, int x, int y);
void release_mouse_button(int button, int x, int y);

// Window events as the window system sends them.
void request_window_close();  // the player closes the window
void minimise_window();
void restore_window();
void set_window_focus(int focused);
void move_window(int x, int y);
void expose_window();

// The last presented frame (XRGB8888, width x height of the window's
// drawable area). 1, or 0 when nothing was presented yet.
int read_game_frame(std::vector<uint32_t> *pixels, int *width, int *height);

// The 0xRRGGBB pixel at (x, y) of the last presented frame; 0xFFFFFFFF (no
// colour) when nothing was presented or the point lies outside.
uint32_t presented_pixel(int x, int y);

// Settings for a running game's text tests: instant text without effects, the
// window at the bottom (y 400), no outline and the fake fonts' face.
void use_instant_text_settings();
