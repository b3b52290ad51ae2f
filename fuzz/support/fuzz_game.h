// A started game for the fuzz targets that need one: the demo game the fuzz
// build makes (<build>/game), seen through a private install folder of links
// beside private settings, save and runtime folders, started headless on the
// virtual clock as the program starts it. Each input then begins from a new
// game, so no input inherits another's state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The private folders of this process, made at the first call and removed at
// exit: settings, data (saves) and runtime folders (the XDG variables point
// there) and the install folder; the window and the sound run headless. The
// folders' root is returned.
const std::string &prepare_fuzz_folders();

// The install folder made (once): every file of the demo and of the fuzz
// game's scripts linked into it, InstallDir of the settings in memory naming
// it, and the current directory there. For targets that read game files
// without starting the game.
void open_fuzz_install_folder();

// Writes an input into a file of the fuzz folders (aborts when it cannot).
void write_fuzz_file(const std::string &path, const uint8_t *data, size_t size);

// Starts the program once (start-up steps 1-15 with the start label "START").
// Aborts when the game cannot start: the target cannot run without it. With
// SORVANE_FUZZ_SILENT set in the environment every sound is muted, so that
// no stream runs beside the game.
void start_fuzz_game();

// start_fuzz_game as a player's start has it: the demo's first settings
// (the build's demo-settings, as the play command runs it after the
// installer) written before the program reads them.
void start_fuzz_game_with_first_settings();

// The private install folder (the current directory once started).
const std::string &fuzz_install_folder();

// Ends the running game and starts a new one from the script label (none
// for null), as game start-up begins one, on the virtual clock set back to
// its start time: what the game held is let go (pictures, masks, sounds, the
// movie, the window's flags, messages and boxes), its records start from
// zero as start-up has them, then the system save file is read when one was
// put in the save folder, and the values the run keeps go back to those of
// the start. The pictures start-up loads stay loaded. 1 when the script is
// loaded.
int restart_fuzz_game(const char *label);

// restart_fuzz_game with the player's settings in place of the start's (as a
// new start reads the settings the last game wrote back), before anything
// made from them (the glyph caches) is made again.
struct ConfigRecord;
int restart_fuzz_game_with_settings(const char *label, const ConfigRecord *settings);

// Lets go of what the running game holds (its pictures, masks, sounds, movie)
// and empties the save folder; the window goes back to how the start left it
// (windowed at its size, shown, focused, the pointer inside at its place,
// nothing held, no event queued). A target ends each input with it, so that the
// release is counted with the input whose game made it.
void end_fuzz_game();

// Runs n frames of the game's frame loop without the player and without its
// pacing: timers, script, composition, presentation, auto save. A quit the
// script asks for is taken back, so the game stays up for the next input.
void run_fuzz_frames(int n);

// The player's hand on the running game: SDL events queued for the game's
// window as the window system gives them (keys by SDL scancode, the pointer
// and window positions in client pixels, buttons SDL's: 1 left, 2 middle,
// 3 right, 4 and 5 the extra ones; window events SDL_WINDOWEVENT_*). They
// reach the game at the next pass of run_fuzz_player_frames.
void push_fuzz_key(int scancode, int down);
void push_fuzz_mouse_motion(int x, int y);
void push_fuzz_mouse_button(int button, int down);
void push_fuzz_mouse_wheel(int notches);
void push_fuzz_window_event(int event, int data1, int data2);

// The window's client area made width x height by the desktop (its window
// manager), with the events SDL sends for it.
void resize_fuzz_window(int width, int height);

// The player lets go and comes back as the start had it, through events the
// game sees at the next pass: every key and button held is let go, the window
// is made windowed at its start size, restored, focused and entered, and the
// pointer moves to (x, y).
void let_go_fuzz_player(int x, int y);

// What the player queued that no pass has taken yet (the last actions before
// a cap on passes) is dropped, so that nothing of it reaches what comes next,
// but for the keys and buttons let go, which the game still sees let go.
void drop_unseen_fuzz_events();

// Runs up to n passes of the frame loop with the player, as the program runs
// them on the virtual clock: the input snapshot and the game's frame, then
// the window's messages into the window procedure. 1, or 0 once a close the
// program would carry out came (the quit question answered yes, the script's
// end): the game is over then, and nothing more is to be played before
// end_fuzz_game.
int run_fuzz_player_frames(int n);
