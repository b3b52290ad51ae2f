// The program: start-up, the frame loop and shut-down (program_main), the
// command line, the environment check and the devices' start and end. Owns
// the shell's globals below. program_main is built from start_program,
// run_frame_pass and finish_program so that tests can drive it pass by pass.
#pragma once
#include <cstdint>

#include "platform/window.h"

// The game's built-in title (Big5): window title, single-instance lock name
// and caption of the start-up failure boxes.
extern const char window_title[];

extern PlatformWindow *main_window;

struct StartOptions {
    char start_label[260]; // "START", or the save file named by /l
    int32_t explicit_label; // the label came from /l
};
extern StartOptions start_options;

extern int32_t show_dialog_option;  // /s
extern int32_t ignore_wheel_option; // /w
extern int32_t unused_n_option;     // /n

// Window state kept by the window procedure and read by the frame loop.
extern int32_t app_active;          // first value 1
extern int32_t run_while_inactive;
extern int32_t repaint_pending;
extern int32_t quit_requested;
extern int32_t full_screen;
extern int32_t safe_mode;           // the start-up dialog's "Safemode"

// Fills options from the command line and sets the three option flags.
// Returns 0, or -1 for a lone "/" or a "/l" without a name behind it.
int parse_command_line(const char *command_line, StartOptions *options);

// Bytes of the option token at text: up to the end, a byte that is not
// printable, a blank or a comma; a Big5 pair counts as two.
int option_token_length(const char *text);

// Bytes of a quoted label at text (after its opening quote): up to the
// closing quote, the end or a byte that is not printable; a Big5 pair counts
// as two.
int quoted_label_length(const char *text);

// 1 when the platform can run the game; otherwise shows string 5 and returns 0.
int check_environment();

// Starts the input devices, the graphics device and the sound system.
// 0, or 1 (graphics), 2 (sound), 3 (input) for the one that failed.
int init_devices(int force_feedback);

// Releases the movie, the input devices, the graphics device and the sound system.
void shutdown_devices();

// Drains the window's messages into window_proc. 0 when the quit message was
// taken (its code into *quit_code), else 1 once the queue is empty.
int pump_messages(int *quit_code);

// Start-up steps 1-15. Returns 1 when the frame loop is to run; 0 when the
// start-up ended the program, with the exit code in *exit_code.
int start_program(const char *command_line, int *exit_code);

// The frame of one pass, elapsed ms after the last pass began: the input
// snapshot, the game's frame, presentation and the auto save (nothing once
// the quit is under way).
void run_game_frame(uint32_t pass_start, uint32_t elapsed);

// One pass of the frame loop: the frame, then pumping and the paced sleep up
// to 15 ms after the pass began. 0 once the quit message was taken.
int run_frame_pass();

// After the quit message: the devices released and the window system
// stopped. Returns the quit message's code.
int finish_program();

// The whole run; the process's exit code.
int program_main(const char *command_line);
