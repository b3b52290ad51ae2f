// The game window and its message queue: what the Win32 window, its class, the
// message loop with PostMessage/PostQuitMessage and the input method manager
// gave the design. SDL's events are turned into the few window messages the
// game's window procedure handles; every SDL event is also offered to the input
// layer (feed_input_event), so keys and the mouse reach the game only through
// the input snapshot. State that SDL would only learn from the system (focus,
// minimised, the cursor position) is tracked from the events themselves, so
// events injected by tests act exactly like real ones.
#pragma once
#include <cstdint>

struct PlatformWindow;

// Starts the window system for the whole run (SDL video and events) with the
// given class name as the window's class hint. 1, or 0 when no video driver
// could be started (the program then reports it; stop_window_system is still
// to be called).
int start_window_system(const char *class_name);

// Stops everything SDL started (what CoUninitialize at the very end was).
void stop_window_system();

// 1 once start_window_system succeeded and until stop_window_system.
int window_system_running();

// Creates the window with a Big5 title. Windowed: a captioned window whose
// client area is width x height with its top-left at (x, y) (positions are
// the client area's throughout: the window system adds its frame around it).
// Full screen: a window covering display display_index; with exclusive the
// display switches to width x height (safe mode), else the window takes the
// display's own size. Null on failure.
PlatformWindow *create_platform_window(const char *title, int full_screen, int exclusive, int display_index,
                                       int x, int y, int width, int height);

// Destroys the window (null is fine). Its queued events are dropped.
void destroy_platform_window(PlatformWindow *window);

// Switches an existing window to windowed mode (client width x height at
// (x, y) as above) or to full screen on a display. 1 or 0.
int set_platform_window_windowed(PlatformWindow *window, int x, int y, int width, int height);
int set_platform_window_full_screen(PlatformWindow *window, int exclusive, int display_index, int width, int height);

void show_platform_window(PlatformWindow *window);

// Restores the window when it is minimised; raise_platform_window also brings
// it to the front.
void restore_platform_window(PlatformWindow *window);
void raise_platform_window(PlatformWindow *window);

// Minimises the window (its events then report it minimised).
void minimise_platform_window(PlatformWindow *window);

// Keeps the window above all others, or lets it go back to normal stacking.
// SDL carries this out for a windowed window only; a full-screen window is
// kept above the others by its full-screen state. The request is kept either
// way, and leaving full screen (set_platform_window_windowed) ends it.
void set_platform_window_topmost(PlatformWindow *window, int topmost);

// 1 while the window is asked to stay above the others.
int platform_window_topmost(PlatformWindow *window);

// One picture of the window's icon: size x size ARGB pixels, rows from the top.
struct WindowIcon {
    int size;
    const uint32_t *argb;
};

// Gives the window its icon in every size of icons (the desktop shows the
// size it needs; a window system that takes one picture gets the largest).
// 1, or 0 when the window or the pictures are missing.
int set_platform_window_icon(PlatformWindow *window, const WindowIcon *icons, int count);

// The position of the window's client area's top-left on the desktop.
void get_platform_window_position(PlatformWindow *window, int *x, int *y);

// 1 while the window is minimised (as its events last said).
int platform_window_minimised(PlatformWindow *window);

// SDL's id of the window (for tests that inject events for it).
uint32_t platform_window_id(PlatformWindow *window);

// Window messages (the WM_ values the window procedure handles).
enum WindowMessageType {
    WINDOW_MESSAGE_ACTIVATE = 1,   // WM_ACTIVATE: active, click_activated, minimised
    WINDOW_MESSAGE_MOVE,           // WM_MOVE: x, y (the client area's top-left on the desktop)
    WINDOW_MESSAGE_PAINT,          // WM_PAINT: the window was exposed
    WINDOW_MESSAGE_CLOSE,          // WM_CLOSE: the player or the game asks to close;
                                   // value 1: a termination signal, which is not asked about
    WINDOW_MESSAGE_DISPLAY_CHANGE, // WM_DISPLAYCHANGE: value = new bits per pixel
    WINDOW_MESSAGE_COMMAND,        // WM_COMMAND: value = command id
    WINDOW_MESSAGE_IME_COMPOSITION,// input method composition: text (empty when it ended), value = caret
    WINDOW_MESSAGE_IME_RESULT,     // input method result: text
    WINDOW_MESSAGE_QUIT,           // WM_QUIT: value = exit code
};

// Commands of the window (WM_COMMAND ids).
enum {
    COMMAND_TOGGLE_FULL_SCREEN = 40001, // F5 through the accelerator table
    COMMAND_COPY_POSITION = 40002,
};

struct WindowMessage {
    int type;
    int active;          // ACTIVATE: 1 activated, 0 deactivated
    int click_activated; // ACTIVATE: activated by a mouse click (WA_CLICKACTIVE)
    int minimised;       // ACTIVATE: the window is (or was, for this activation) minimised
    int x, y;            // MOVE
    int value;           // COMMAND id, DISPLAY_CHANGE depth, QUIT code, IME caret
    char text[64];       // IME texts, Big5, NUL-terminated
};

// Takes the next message: posted messages first, then the window system's
// events (each also offered to the input layer; events that are no window
// message are consumed here). F5 without Shift, Ctrl or Alt becomes the
// command COMMAND_TOGGLE_FULL_SCREEN (the accelerator table); the key still
// reaches the input layer, as the hardware keyboard did in the design. A
// request of a second instance to raise the window is carried out here.
// Returns 1 with *out filled, or 0 when nothing is waiting.
int take_window_message(WindowMessage *out);

// 1 when a close or quit message is posted, or a close of a window or a
// termination signal waits among the window system's events, not yet taken
// by take_window_message. With pump the system's events are pumped first; they
// stay queued, so nothing else changes: this lets a script that runs on
// without giving the frame back still let the program end.
int window_close_waiting(int pump);

// PostMessage: queues a message (CLOSE, COMMAND, ...) behind those waiting.
void post_window_message(int type, int value);

// PostQuitMessage.
void post_quit_message(int code);

// The input method guard: turns SDL's text input (and with it the input
// method) off for the window; returns 1 when it was on (a context to give
// back). restore_input_method turns it on again.
int detach_input_method(PlatformWindow *window);
void restore_input_method(PlatformWindow *window);

// 1 while the input method (SDL's text input) is on.
int input_method_on();

// Caps Lock as the keyboard's modifier state says (0/1).
int caps_lock_on();
