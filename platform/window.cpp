// The game window over SDL, its message queue and the event translation.
// Owns the one game window record (game_window) and the posted-message queue.
#include "platform/window.h"

#include "platform/big5.h"
#include "platform/displays.h"
#include "platform/instance_lock.h"
#include "platform/sdl_bridge.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

// Turns 1 only after SDL_Init has succeeded. While it is 0 no window can be created and SDL's
// queue is not polled, but messages already posted are still handed out.
static int window_system_on = 0;
// The window whose events are translated; window events carrying another id are dropped. It does
// not keep the window alive: destroy_platform_window clears it when it frees this one.
static PlatformWindow *game_window = nullptr;
// First in, first out, and served ahead of SDL's events. It has no lock, so posting and taking
// belong on one thread.
static std::deque<WindowMessage> posted_messages;
// Set as a window close or a quit enters SDL's queue (events may be pushed
// from any thread); cleared once take_window_message has emptied the queue.
static std::atomic<int> close_event_queued{0};

SDL_Window *sdl_window_of(PlatformWindow *window)
{
    return window ? window->sdl : nullptr;
}

// Answers without opening anything: the driver asked for in the environment comes first, then the
// driver in use if video is already started, then whether an X11 or Wayland display is named. An
// empty DISPLAY counts as none.
int sdl_display_available()
{
    const char *driver = getenv("SDL_VIDEODRIVER");
    if (driver && (strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0))
        return 0;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        const char *current = SDL_GetCurrentVideoDriver();
        return current && strcmp(current, "dummy") != 0 && strcmp(current, "offscreen") != 0;
    }
    const char *x11 = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && x11[0]) || (wayland && wayland[0]);
}

// SDL calls this as an event is added, on the thread that adds it, which is why the flag is
// atomic. SDL ignores the result of an event watch, so no event is held back here.
static int SDLCALL watch_close_events(void *, SDL_Event *e)
{
    if (e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE))
        close_event_queued.store(1);
    return 1;
}

int start_window_system(const char *class_name)
{
    // The window class name becomes the class hint (X11 WM_CLASS, Wayland app id).
    setenv("SDL_VIDEO_X11_WMCLASS", class_name, 0);
    // The last argument 0 keeps a value the user has already set. These names have to be in place
    // before SDL_Init starts the video driver, which reads them.
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", class_name, 0);
    SDL_SetHint(SDL_HINT_APP_NAME, class_name);
    // Closing the window is a close request the game answers, not a quit.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "window system: %s\n", SDL_GetError());
        return 0;
    }
    // Cleared before the watch is added, so that a close arriving right after is not wiped out.
    close_event_queued.store(0);
    SDL_AddEventWatch(watch_close_events, nullptr);
    window_system_on = 1;
    return 1;
}

// Destroy the window before calling this: game_window is not reset here, and SDL_Quit takes SDL's
// own windows down with it.
void stop_window_system()
{
    SDL_DelEventWatch(watch_close_events, nullptr);
    SDL_Quit();
    window_system_on = 0;
}

int window_system_running()
{
    return window_system_on;
}

// Puts the window on the display, full screen at the display's size or, with
// exclusive, in the display mode closest to width x height.
static int enter_full_screen(PlatformWindow *window, int exclusive, int display_index, int width, int height)
{
    DisplayRect bounds;
    if (!get_display_bounds(display_index, &bounds) && !get_display_bounds(0, &bounds))
        return 0;
    // The window is moved first because SDL goes full screen on the display that the window is on.
    SDL_SetWindowPosition(window->sdl, bounds.x, bounds.y);
    if (exclusive) {
        // The zeroed format and refresh rate leave those to SDL, which looks for a mode at least
        // width x height. If there is none, the window's display mode is left as it was.
        SDL_DisplayMode want = {};
        want.w = width;
        want.h = height;
        SDL_DisplayMode closest;
        if (SDL_GetClosestDisplayMode(display_index, &want, &closest))
            SDL_SetWindowDisplayMode(window->sdl, &closest);
        SDL_SetWindowSize(window->sdl, width, height);
        return SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN) == 0;
    }
    // This kind of full screen keeps the desktop's display mode, so the requested width and height
    // are not used.
    SDL_SetWindowSize(window->sdl, bounds.width, bounds.height);
    return SDL_SetWindowFullscreen(window->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

PlatformWindow *create_platform_window(const char *title, int full_screen, int exclusive, int display_index,
                                       int x, int y, int width, int height)
{
    if (!window_system_on || width <= 0 || height <= 0)
        return nullptr;
    std::string title_utf8 = big5_to_utf8(title);
    SDL_Window *sdl = SDL_CreateWindow(title_utf8.c_str(), x, y, width, height, SDL_WINDOW_SHOWN);
    if (!sdl) {
        fprintf(stderr, "window: %s\n", SDL_GetError());
        return nullptr;
    }
    PlatformWindow *window = new PlatformWindow;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    // When full screen fails the new window is taken down again, and game_window is set only after
    // this point, so a failed call leaves the earlier value in place.
    if (full_screen && !enter_full_screen(window, exclusive, display_index, width, height)) {
        SDL_DestroyWindow(sdl);
        delete window;
        return nullptr;
    }
    game_window = window;
    return window;
}

void destroy_platform_window(PlatformWindow *window)
{
    if (!window)
        return;
    if (game_window == window)
        game_window = nullptr;
    SDL_DestroyWindow(window->sdl);
    delete window;
}

// Full screen is left first, so that border, size and position apply to the ordinary window. The
// later steps run even if that fails, and the result reports only the leaving. Topmost is dropped
// both in SDL and in the record.
int set_platform_window_windowed(PlatformWindow *window, int x, int y, int width, int height)
{
    if (!window || width <= 0 || height <= 0)
        return 0;
    int ok = SDL_SetWindowFullscreen(window->sdl, 0) == 0;
    SDL_SetWindowBordered(window->sdl, SDL_TRUE);
    SDL_SetWindowAlwaysOnTop(window->sdl, SDL_FALSE);
    window->topmost = 0;
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, x, y);
    SDL_ShowWindow(window->sdl);
    return ok;
}

// Unlike at creation, a failure keeps the window and still shows it; the caller learns of it from
// the result.
int set_platform_window_full_screen(PlatformWindow *window, int exclusive, int display_index, int width, int height)
{
    if (!window || width <= 0 || height <= 0)
        return 0;
    int ok = enter_full_screen(window, exclusive, display_index, width, height);
    SDL_ShowWindow(window->sdl);
    return ok;
}

void show_platform_window(PlatformWindow *window)
{
    if (window)
        SDL_ShowWindow(window->sdl);
}

// Goes by the minimised flag, which changes only as take_window_message translates events; a
// minimise still waiting in the queue is not seen yet.
void restore_platform_window(PlatformWindow *window)
{
    if (window && window->minimised)
        SDL_RestoreWindow(window->sdl);
}

void minimise_platform_window(PlatformWindow *window)
{
    if (window)
        SDL_MinimizeWindow(window->sdl);
}

void raise_platform_window(PlatformWindow *window)
{
    if (!window)
        return;
    restore_platform_window(window);
    SDL_RaiseWindow(window->sdl);
}

void set_platform_window_topmost(PlatformWindow *window, int topmost)
{
    if (!window)
        return;
    window->topmost = topmost != 0;
    SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
}

int platform_window_topmost(PlatformWindow *window)
{
    return window ? window->topmost : 0;
}

void get_platform_window_position(PlatformWindow *window, int *x, int *y)
{
    *x = 0;
    *y = 0;
    if (window)
        SDL_GetWindowPosition(window->sdl, x, y);
}

int platform_window_minimised(PlatformWindow *window)
{
    return window ? window->minimised : 0;
}

uint32_t platform_window_id(PlatformWindow *window)
{
    return window ? window->id : 0;
}

// The fields other than type and value are zero. The message goes behind those already posted but
// is taken before any waiting SDL event.
void post_window_message(int type, int value)
{
    WindowMessage message = {};
    message.type = type;
    message.value = value;
    posted_messages.push_back(message);
}

void post_quit_message(int code)
{
    post_window_message(WINDOW_MESSAGE_QUIT, code);
}

static void copy_event_text(char *out, size_t size, const char *utf8)
{
    std::string big5 = utf8_to_big5(utf8);
    // The limit of size - 1 keeps a byte for the terminator: a 16-byte buffer takes at most 15
    // bytes of text. size must be at least 1, or the subtraction wraps round.
    size_t n = big5_fit_length(big5.data(), big5.size(), size - 1);
    memcpy(out, big5.data(), n);
    out[n] = '\0';
}

static int is_game_window_event(uint32_t window_id)
{
    // Key and text events without a window come from the focused window.
    return game_window && (window_id == game_window->id || window_id == 0);
}

// Window events of the game window: focus and minimising become activation
// messages the way Windows pairs them (a deactivation by minimising is
// answered, at the restore, by an activation that also reports minimised).
static int translate_window_event(const SDL_WindowEvent &e, WindowMessage *out)
{
    PlatformWindow *w = game_window;
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A repeated gain is swallowed, so activations and deactivations alternate.
        if (w->focused)
            return 0;
        w->focused = 1;
        out->type = WINDOW_MESSAGE_ACTIVATE;
        out->active = 1;
        // The mask 0x1f covers SDL's five mouse buttons: one held down as the focus arrives counts
        // as activation by a click.
        out->click_activated = (SDL_GetGlobalMouseState(nullptr, nullptr) & 0x1f) != 0;
        // Example: a minimise while focused sets both flags, the restore clears minimised, and the
        // focus gain then reports 0 || 1 = 1. The second flag is cleared after use, so the next
        // plain activation reports 0.
        out->minimised = w->minimised || w->deactivated_minimised;
        w->deactivated_minimised = 0;
        return 1;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!w->focused)
            return 0;
        w->focused = 0;
        out->type = WINDOW_MESSAGE_ACTIVATE;
        out->active = 0;
        out->minimised = w->minimised;
        w->deactivated_minimised = w->minimised;
        return 1;
    case SDL_WINDOWEVENT_MINIMIZED:
        w->minimised = 1;
        // The focus loss has already sent the deactivation, so a second one is not made.
        if (!w->focused)
            return 0;
        w->focused = 0;
        w->deactivated_minimised = 1;
        out->type = WINDOW_MESSAGE_ACTIVATE;
        out->active = 0;
        out->minimised = 1;
        return 1;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        // Only the flag changes here; the activation message follows with the focus gain.
        w->minimised = 0;
        return 0;
    case SDL_WINDOWEVENT_MOVED:
        out->type = WINDOW_MESSAGE_MOVE;
        out->x = e.data1;
        out->y = e.data2;
        return 1;
    case SDL_WINDOWEVENT_EXPOSED:
        out->type = WINDOW_MESSAGE_PAINT;
        return 1;
    case SDL_WINDOWEVENT_CLOSE:
        out->type = WINDOW_MESSAGE_CLOSE;
        return 1;
    case SDL_WINDOWEVENT_ENTER:
        w->cursor_outside = 0;
        return 0;
    case SDL_WINDOWEVENT_LEAVE:
        w->cursor_outside = 1;
        return 0;
    default:
        return 0;
    }
}

// One SDL event into a window message; 0 when it is none.
static int translate_event(const SDL_Event &e, WindowMessage *out)
{
    *out = WindowMessage{};
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (!game_window || e.window.windowID != game_window->id)
            return 0;
        return translate_window_event(e.window, out);
    case SDL_QUIT:
        // A termination signal (SIGINT, SIGTERM): a close nobody is asked about.
        if (!game_window)
            return 0;
        // The value 1 tells this close from a window close event, whose value stays 0.
        out->type = WINDOW_MESSAGE_CLOSE;
        out->value = 1;
        return 1;
    case SDL_DISPLAYEVENT:
        if (!game_window)
            return 0;
        out->type = WINDOW_MESSAGE_DISPLAY_CHANGE;
        // Asked anew each time, for the display the window is on now.
        out->value = get_display_bits_per_pixel(SDL_GetWindowDisplayIndex(game_window->sdl));
        return 1;
    case SDL_KEYDOWN:
        // The accelerator table: F5 alone toggles full screen.
        if (!is_game_window_event(e.key.windowID) || e.key.repeat)
            return 0;
        // Caps Lock and Num Lock are not in the mask, so F5 still works with them on.
        if (e.key.keysym.scancode != SDL_SCANCODE_F5 || (e.key.keysym.mod & (KMOD_SHIFT | KMOD_CTRL | KMOD_ALT)))
            return 0;
        out->type = WINDOW_MESSAGE_COMMAND;
        out->value = COMMAND_TOGGLE_FULL_SCREEN;
        return 1;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse events only update the cursor tracking and never become window messages.
        if (game_window)
            track_cursor_event(game_window, &e);
        return 0;
    case SDL_TEXTEDITING:
        if (!is_game_window_event(e.edit.windowID))
            return 0;
        out->type = WINDOW_MESSAGE_IME_COMPOSITION;
        // SDL's start is passed on as it came; it is not recalculated for the converted Big5 text.
        out->value = e.edit.start;
        copy_event_text(out->text, sizeof out->text, e.edit.text);
        return 1;
    case SDL_TEXTINPUT:
        if (!is_game_window_event(e.text.windowID))
            return 0;
        out->type = WINDOW_MESSAGE_IME_RESULT;
        copy_event_text(out->text, sizeof out->text, e.text.text);
        return 1;
    default:
        return 0;
    }
}

// Posted messages go first, then SDL events are polled until one translates. A 0 means nothing is
// left to take, so callers can loop until they get it.
int take_window_message(WindowMessage *out)
{
    if (!posted_messages.empty()) {
        *out = posted_messages.front();
        posted_messages.pop_front();
        return 1;
    }
    if (!window_system_on)
        return 0;
    if (game_window && take_raise_request())
        raise_platform_window(game_window);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Input sees every polled event before translation, including those that give no message.
        feed_input_event(&e);
        if (translate_event(e, out))
            return 1;
    }
    // Reached only when polling has run dry. The early return above leaves the flag set, since a
    // close may still be queued behind the event just taken.
    close_event_queued.store(0);
    return 0;
}

// Only looks: nothing is removed from either queue. The flag may still be 1 after the close itself
// was taken, until take_window_message has found the queue empty.
int window_close_waiting(int pump)
{
    for (const WindowMessage &m : posted_messages)
        if (m.type == WINDOW_MESSAGE_CLOSE || m.type == WINDOW_MESSAGE_QUIT)
            return 1;
    if (!window_system_on)
        return 0;
    // Also turns a termination signal caught by SDL into its quit event.
    if (pump)
        SDL_PumpEvents();
    return close_event_queued.load();
}

// Returns whether text input was on, so the caller knows whether to call restore_input_method
// later. SDL's text input state is global; the window is only checked for null.
int detach_input_method(PlatformWindow *window)
{
    if (!window)
        return 0;
    int was_on = SDL_IsTextInputActive() == SDL_TRUE;
    SDL_StopTextInput();
    return was_on;
}

// Starts text input whatever the state was before, so call it only when detach_input_method
// returned 1 if the old state is to come back.
void restore_input_method(PlatformWindow *window)
{
    if (window)
        SDL_StartTextInput();
}

int input_method_on()
{
    return SDL_IsTextInputActive() == SDL_TRUE;
}

int caps_lock_on()
{
    // Tells whether the lock is on, not whether the key is held down.
    return (SDL_GetModState() & KMOD_CAPS) != 0;
}
