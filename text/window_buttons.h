// The message window's nine buttons with their cross-fades between states,
// the click-wait icon, and the skip and auto indicators at the bottom right,
// all drawn from the window skin's frames onto the scene (plane 1).
// Owns `window_buttons`, `mode_indicators` and `click_wait_mask`.
#pragma once
#include <cstdint>

#include "common/progress_counter.h"
#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    WINDOW_BUTTON_COUNT = 9,
    WINDOW_BUTTON_STATES = 4, // 0 disabled, 1 normal, 2 hovered, 3 on
    BUTTON_FADE_MS = 150,
    CLICK_WAIT_PLANE = 2046,
    CLICK_WAIT_CELL_WIDTH = 64,
    CLICK_WAIT_CELL_HEIGHT = 33,
    INDICATOR_FADE_MS = 250,
};

enum WindowButtonState {
    BUTTON_DISABLED = 0,
    BUTTON_NORMAL = 1,
    BUTTON_HOVERED = 2,
    BUTTON_ON = 3,
};

// The picture of one state of a button.
struct ButtonFrame {
    int32_t plane;      // skin plane 1024 + frame, or -1: the state draws nothing
    Rect rect;          // placement inside the window
    MaskBuffer *mask;   // the skin frame's mask (not owned)
    int32_t fade_dir;   // 1 fading in, 0 fading out
    uint8_t alpha_from;
    uint8_t alpha_range;
    ProgressCounter fade;
};

struct WindowButton {
    int32_t state;
    ButtonFrame frames[WINDOW_BUTTON_STATES];
};

// One indicator's fade: from alpha_from by alpha_range (direction 1 up,
// 0 down) while running.
struct ModeIndicator {
    int32_t shown;
    uint8_t alpha_from;
    uint8_t alpha_range;
    int32_t direction;
    int32_t running;
    ProgressCounter fade;
    int32_t kind_frame; // skip: frame 32 or 33, as chosen while it is up
};

struct ModeIndicators {
    ModeIndicator skip;
    ModeIndicator automatic;
    int32_t reset_requested; // both start over once no transition runs
};

extern WindowButton window_buttons[WINDOW_BUTTON_COUNT];
extern ModeIndicators mode_indicators;
extern MaskBuffer click_wait_mask; // "clkwait.msk"

// State 0; each state frame gets its plane, rectangle and mask, alpha from 0
// over 255, no fade running.
void init_window_button(WindowButton *button, const Rect rects[4], const int32_t planes[4], MaskBuffer *const masks[4]);

// The nine buttons from the loaded skin's frames (the skin loader).
void create_window_buttons();
// Empties the buttons (their masks belong to the skin).
void free_window_buttons();

// Changes the state of a button, cross-fading unless instant or effects are
// skipped, then draws it over the scene at the window's place.
void draw_window_button(WindowButton *button, int state, int instant, int effects_skipped);

// Every button's state from the game's state and the hover; each drawn.
void update_window_buttons();

// Every button's state at once, without hover and without fades (the window
// starts to show).
void refresh_window_button_states();

// Advances every button's fade counters by 15 ms per frame.
void step_window_button_timers(int frames);

// The window's fade: each button's current state blended through its mask
// multiplied by p (0..1).
void fade_window_parts(double p);

// The click-wait icon's current cell when a complete message waits for the
// player's click: below the window's text, or after the page's last character.
void draw_click_wait_icon();

// Advances and draws the skip and auto indicators.
void draw_mode_indicators(uint32_t elapsed, int skip_held);

// Game start-up: the icon's mask "clkwait.msk". 1 or 0.
int load_click_wait_mask();
void free_click_wait_mask();
