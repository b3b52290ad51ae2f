// The mouse glue: mode switching, cursor tracking, auto-hide, warps.
// Owns `cursor_state`, `input_mode`, `cursor_handles`, `cursor_shape`.
#include "shell/cursor.h"

#include "common/config_record.h"
#include "platform/clock.h"
#include "screens/click_map.h"
#include "script/key_dispatch.h"
#include "script/mouse_dispatch.h"
#include "shell/display_scaler.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "text/link_hotspots.h"

CursorState cursor_state;
int32_t input_mode = 1;
PlatformCursor *cursor_handles[2];
int32_t cursor_shape;

enum {
    CURSOR_HIDE_AFTER_MS = 10000,
    WARP_MS = 250,
    MOUSE_MODE_MOTION = 2,  // units of motion or wheel that mean the mouse is in use
    PAD_SKIP_BIT = 1u << 13,
};

static void map_client_point(int x, int y, int32_t *lx, int32_t *ly)
{
    int mx = x, my = y;
    window_to_logical(&mx, &my);
    *lx = mx;
    *ly = my;
}

int handle_mouse_input(const ButtonInput *key, const ButtonInput *pad, uint32_t now, int *skip_held)
{
    // 1. A key or a button puts the game into keyboard mode and stops a warp where it is.
    if (key->pressed || pad->pressed) {
        input_mode = 0;
        cursor_state.warping = 0;
    }
    // 2. Movement, the wheel or a mouse button put it back into mouse mode.
    const MouseInput &m = mouse_input;
    if (m.dx > MOUSE_MODE_MOTION || m.dx < -MOUSE_MODE_MOTION || m.dy > MOUSE_MODE_MOTION ||
        m.dy < -MOUSE_MODE_MOTION || m.wheel > MOUSE_MODE_MOTION || m.wheel < -MOUSE_MODE_MOTION || m.pressed)
        input_mode = 1;
    // 3.
    dispatch_keys(main_window, now, key, pad);
    // 4.
    *skip_held = (key->bits & (KEY_LEFT_CTRL | KEY_RIGHT_CTRL)) != 0 || (pad->bits & PAD_SKIP_BIT) != 0;
    // 5.
    if (!input_mode)
        return 0;
    if (cursor_state.warping) {
        step_cursor_warp(now, main_window);
        return 0;
    }
    // 6. The cursor in client and logical pixels.
    int cx = 0, cy = 0;
    get_cursor_client_position(main_window, &cx, &cy);
    cursor_state.client_x = cx;
    cursor_state.client_y = cy;
    map_client_point(cx, cy, &cursor_state.logical_x, &cursor_state.logical_y);
    // 7. Outside the logical screen (the bars included) nothing is hovered or clicked.
    int x = cursor_state.logical_x, y = cursor_state.logical_y;
    if (x < 0 || x > 799 || y < 0 || y > 599)
        return 0;
    // 8.
    dispatch_hover(x, y, mouse_input.wheel);
    int result = (mouse_input.buttons & MOUSE_PRIMARY) != 0;
    // 9. The pressed bits are read afresh before each test: a dispatcher may
    //    clear them.
    if (mouse_input.pressed & MOUSE_PRIMARY)
        dispatch_click(main_window, x, y);
    if (mouse_input.pressed & MOUSE_SECONDARY) {
        dispatch_right_click();
        result = 1;
    }
    if (mouse_input.pressed & (MOUSE_MIDDLE | MOUSE_EXTRA_1))
        result = 1;
    // 10. Without a pressed button a loaded click map's input code becomes 0.
    if (!(mouse_input.pressed & (MOUSE_PRIMARY | MOUSE_SECONDARY | MOUSE_MIDDLE | MOUSE_EXTRA_1)) && click_map.loaded)
        click_map.input_code = CLICK_INPUT_NONE;
    return result;
}

void update_cursor_autohide(uint32_t elapsed, int active)
{
    // 1.
    CursorState &c = cursor_state;
    update_link_cursor(c.logical_x, c.logical_y);
    // 2. Movement, a point outside the client area or activity keep it shown.
    if (c.client_x < 0 || c.client_x >= client_width || c.client_y < 0 || c.client_y >= client_height ||
        c.client_x != c.previous_client_x || c.client_y != c.previous_client_y || active) {
        c.idle = 0;
        if (!c.visible) {
            show_system_cursor(1);
            c.visible = 1;
        }
    } else if (c.visible) {
        // 3.
        c.idle += elapsed;
        if (c.idle > CURSOR_HIDE_AFTER_MS && config_values.values[CONFIG_CURSOR_HIDE]) {
            show_system_cursor(0);
            c.visible = 0;
        }
    }
    // 4.
    c.previous_client_x = c.client_x;
    c.previous_client_y = c.client_y;
}

// Warps only move the cursor by themselves when the settings let them.
static int warps_allowed()
{
    return !config_values.values[CONFIG_DISABLE_CURSOR] && config_values.values[CONFIG_DIALOG];
}

static void begin_warp(int target_x, int target_y)
{
    cursor_state.visible = 1;  // the system cursor itself is not shown by this
    cursor_state.warp_target_x = target_x;
    cursor_state.warp_target_y = target_y;
    cursor_state.warp_start_x = cursor_state.client_x;
    cursor_state.warp_start_y = cursor_state.client_y;
    cursor_state.warp_start_time = get_clock_ms();
    cursor_state.warp_duration = WARP_MS;
    cursor_state.warping = 1;
}

void start_cursor_warp(int x, int y)
{
    if (!warps_allowed())
        return;
    logical_to_window(&x, &y);
    begin_warp(x, y);
}

void start_cursor_warp_back()
{
    if (!warps_allowed())
        return;
    begin_warp(cursor_state.warp_start_x, cursor_state.warp_start_y);
}

void step_cursor_warp(uint32_t now, PlatformWindow *window)
{
    CursorState &c = cursor_state;
    uint32_t t = now - c.warp_start_time;
    int x, y;
    if (t < c.warp_duration) {
        double f = (double)t / (double)c.warp_duration;
        x = c.warp_start_x + (int)(f * (c.warp_target_x - c.warp_start_x));
        y = c.warp_start_y + (int)(f * (c.warp_target_y - c.warp_start_y));
    } else {
        x = c.warp_target_x;
        y = c.warp_target_y;
        c.warping = 0;
    }
    c.client_x = x;
    c.client_y = y;
    map_client_point(x, y, &c.logical_x, &c.logical_y);
    warp_cursor(window, x, y);
}

PlatformCursor *load_hand_cursor()
{
    // The system's hand; where it has none, the arrow.
    PlatformCursor *hand = create_system_cursor(SYSTEM_CURSOR_HAND);
    return hand ? hand : create_system_cursor(SYSTEM_CURSOR_ARROW);
}

void free_hand_cursor(PlatformCursor *cursor)
{
    free_system_cursor(cursor);
}
