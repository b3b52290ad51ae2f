// The script's timers and the per-frame timer pass: the script timer, the
// timed wait, the auto-mode timer, play time and the click-wait icon's frame.
// Owns `vm_timer`, `script_wait`, `auto_mode`, `play_time_total`,
// `play_time_game`, `click_wait_frame` and `click_wait_step_ms`.
#pragma once
#include <cstdint>

// The script timer (set by 0x0B, waited for by 0x05).
struct VmTimer {
    int32_t waiting;      // the script waits for the timer; vm_tick runs nothing
    int32_t armed;        // the timer runs
    int32_t expired;      // the deadline has passed
    uint32_t start_ms;
    uint32_t deadline_ms;
};

// The timed wait of 0x82.
struct ScriptWait {
    int32_t active;
    uint32_t start_ms;
    int32_t duration_ms;  // 0: until the decide input (or five character delays in auto mode)
};

struct AutoMode {
    int32_t on;           // auto mode is switched on
    int32_t timing;       // the auto timer runs
    int32_t text_length;  // bytes of the current message text
    uint32_t start_ms;
};

extern VmTimer vm_timer;
extern ScriptWait script_wait;
extern AutoMode auto_mode;
extern uint32_t play_time_total; // ms, kept in the system save file
extern uint32_t play_time_game;  // ms of the current game, kept in slot files
extern int32_t click_wait_frame; // the click-wait icon's frame, 0..76
extern uint32_t click_wait_step_ms;

enum { CLICK_WAIT_FRAMES = 77, AUTO_MSG_STEPS = 12 };

// The auto-mode delay per character of an AutoMsg setting, in ms; a setting
// outside 0..11 reads as step 0 (never).
uint32_t auto_mode_char_delay(int32_t auto_msg);

// 1 when the auto timer has run for the current AutoMsg delay times the
// message's text length.
int auto_mode_message_due(uint32_t now);

// Once per frame-loop pass, before the interpreter: play time, the script
// timers, the click-wait icon, auto mode.
void update_frame_timers(uint32_t elapsed, uint32_t now);
