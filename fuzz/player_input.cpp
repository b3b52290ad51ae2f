// Fuzz target: arbitrary bytes read as a player's actions on a new game of
// the demo, started at its title with its first settings as a player's start
// has it: keys the game reads pressed, held and let go, the pointer moved
// over the 800 x 600 window, clicks, the wheel, the window losing and
// regaining focus, minimised, moved, resized or closed, and waits, each
// action followed by passes of the frame loop. A cap on passes keeps an
// input short; a game the player ends (the quit question answered yes) ends
// the input.
//
// Each action is one byte, its low nibble the kind, then its arguments:
//   0 tap KEY          1 press KEY          2 release KEY
//   3 move X Y         4 click BUTTON X Y   5 BUTTON_EDGE (bit 0 down, bits 1-3 button - 1)
//   6 wheel NOTCHES    7 wait PASSES        8 window WHAT [X Y]
//   9 resize W H
// Others wait one pass. KEY indexes player_keys, X and Y are a 256th of the
// window's width and height, NOTCHES a signed byte; a window moved goes to
// 4 X, 4 Y on the desktop, a resize makes the window 1 + 4 W by 1 + 4 H.
#include <SDL2/SDL.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "fuzz/support/fuzz_game.h"

// Every key the game reads (F5 switches full screen through the window).
static const SDL_Scancode player_keys[] = {
    SDL_SCANCODE_RETURN, SDL_SCANCODE_SPACE,  SDL_SCANCODE_UP,       SDL_SCANCODE_DOWN,     SDL_SCANCODE_LEFT,
    SDL_SCANCODE_RIGHT,  SDL_SCANCODE_LCTRL,  SDL_SCANCODE_RCTRL,    SDL_SCANCODE_TAB,      SDL_SCANCODE_ESCAPE,
    SDL_SCANCODE_F1,     SDL_SCANCODE_F2,     SDL_SCANCODE_F3,       SDL_SCANCODE_F4,       SDL_SCANCODE_F5,
    SDL_SCANCODE_F6,     SDL_SCANCODE_F7,     SDL_SCANCODE_F8,       SDL_SCANCODE_F9,       SDL_SCANCODE_F10,
    SDL_SCANCODE_F11,    SDL_SCANCODE_F12,    SDL_SCANCODE_LALT,     SDL_SCANCODE_KP_0,     SDL_SCANCODE_KP_1,
    SDL_SCANCODE_HOME,   SDL_SCANCODE_END,    SDL_SCANCODE_PAGEUP,   SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_ENTER,
};

enum {
    WINDOW_WIDTH = 800,
    WINDOW_HEIGHT = 600,
    MAX_PASSES = 1500, // 22.5 s of the game per input
    MAX_WAIT = 256,
};

enum Action {
    ACTION_TAP, ACTION_PRESS, ACTION_RELEASE, ACTION_MOVE, ACTION_CLICK,
    ACTION_BUTTON, ACTION_WHEEL, ACTION_WAIT, ACTION_WINDOW, ACTION_RESIZE,
};

// The window events a player's desktop sends, by WHAT.
static const int window_events[] = {
    SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
    SDL_WINDOWEVENT_RESTORED,   SDL_WINDOWEVENT_MOVED,        SDL_WINDOWEVENT_EXPOSED,
    SDL_WINDOWEVENT_CLOSE,      SDL_WINDOWEVENT_LEAVE,        SDL_WINDOWEVENT_ENTER,
};

struct ActionReader {
    const uint8_t *data;
    size_t size, at;
};

// The next byte; past the end 0.
static int next_byte(ActionReader *in)
{
    return in->at < in->size ? in->data[in->at++] : 0;
}

struct Play {
    int passes;
    int over;
};

static void run_passes(Play *play, int n)
{
    if (n > MAX_PASSES - play->passes)
        n = MAX_PASSES - play->passes;
    if (n <= 0) {
        play->over = 1;
        return;
    }
    play->passes += n;
    if (!run_fuzz_player_frames(n))
        play->over = 1;
}

static int window_x(int byte)
{
    return byte * WINDOW_WIDTH / 256;
}

static int window_y(int byte)
{
    return byte * WINDOW_HEIGHT / 256;
}

static void play_action(ActionReader *in, Play *play)
{
    int kind = next_byte(in) & 0x0F;
    switch (kind) {
    case ACTION_TAP: {
        SDL_Scancode key = player_keys[next_byte(in) % std::size(player_keys)];
        push_fuzz_key(key, 1);
        run_passes(play, 1);
        push_fuzz_key(key, 0);
        break;
    }
    case ACTION_PRESS:
    case ACTION_RELEASE:
        push_fuzz_key(player_keys[next_byte(in) % std::size(player_keys)], kind == ACTION_PRESS);
        break;
    case ACTION_MOVE: {
        int x = window_x(next_byte(in));
        push_fuzz_mouse_motion(x, window_y(next_byte(in)));
        break;
    }
    case ACTION_CLICK: {
        int button = 1 + next_byte(in) % 5;
        int x = window_x(next_byte(in));
        push_fuzz_mouse_motion(x, window_y(next_byte(in)));
        run_passes(play, 1);
        if (play->over)
            return;
        push_fuzz_mouse_button(button, 1);
        run_passes(play, 1);
        push_fuzz_mouse_button(button, 0);
        break;
    }
    case ACTION_BUTTON: {
        int edge = next_byte(in);
        push_fuzz_mouse_button(1 + (edge >> 1) % 5, edge & 1);
        break;
    }
    case ACTION_WHEEL:
        push_fuzz_mouse_wheel((int8_t)next_byte(in));
        break;
    case ACTION_WAIT:
        run_passes(play, 1 + next_byte(in) % MAX_WAIT);
        return;
    case ACTION_WINDOW: {
        int event = window_events[next_byte(in) % std::size(window_events)];
        int x = 0, y = 0;
        if (event == SDL_WINDOWEVENT_MOVED) {
            x = next_byte(in) * 4;
            y = next_byte(in) * 4;
        }
        push_fuzz_window_event(event, x, y);
        break;
    }
    case ACTION_RESIZE: {
        int width = 1 + 4 * next_byte(in);
        resize_fuzz_window(width, 1 + 4 * next_byte(in));
        break;
    }
    default:
        break;
    }
    if (!play->over)
        run_passes(play, 1);
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game_with_first_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (restart_fuzz_game("START")) {
        ActionReader in = {data, size, 0};
        Play play = {0, 0};
        while (in.at < in.size && !play.over)
            play_action(&in, &play);
    }
    end_fuzz_game();
    return 0;
}
