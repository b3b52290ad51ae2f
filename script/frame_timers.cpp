// update_frame_timers and the timer records it ends: the script timer, the
// timed wait and auto mode, with play time and the click-wait icon's frame.
// Owns vm_timer, script_wait, auto_mode, the play times and the icon frame.
#include "script/frame_timers.h"

#include "common/config_record.h"
#include "media/voice.h"
#include "platform/window.h"
#include "script/key_dispatch.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "shell/program.h"
#include "text/backlog.h"
#include "text/message_state.h"
#include "text/page_record.h"
#include "text/reveal.h"

VmTimer vm_timer;
ScriptWait script_wait;
AutoMode auto_mode;
uint32_t play_time_total;
uint32_t play_time_game;
int32_t click_wait_frame;
uint32_t click_wait_step_ms;

// ms per character by AutoMsg; step 0 never ends a message by itself.
static const uint32_t auto_msg_delays[AUTO_MSG_STEPS] = {16777215, 75, 70, 65, 60, 55, 50, 40, 30, 20, 10, 7};

uint32_t auto_mode_char_delay(int32_t auto_msg)
{
    if (auto_msg < 0 || auto_msg >= AUTO_MSG_STEPS)
        return auto_msg_delays[0];
    return auto_msg_delays[auto_msg];
}

// The products stay in 64 bits: the "never" delay times a long text does not
// fit 32.
int auto_mode_message_due(uint32_t now)
{
    uint64_t delay = auto_mode_char_delay(config_values.values[CONFIG_AUTO_MSG]);
    uint64_t text = auto_mode.text_length > 0 ? (uint64_t)auto_mode.text_length : 0;
    return (uint64_t)(uint32_t)(now - auto_mode.start_ms) >= delay * text;
}

// Wrap-safe "now has reached deadline" for the u32 clock.
static int clock_reached(uint32_t now, uint32_t deadline)
{
    return (int32_t)(now - deadline) >= 0;
}

// 1 while nothing holds auto mode back: nobody reads a message that ends in
// a minimised window.
static int auto_mode_may_run()
{
    return auto_mode.on && !platform_window_minimised(main_window) && auto_mode.timing &&
           !transition_state.active && !message_state.hidden_by_player && !system_requests.quit &&
           !yesno_dialog.open && !menu_closing && !save_screen_open && !load_screen_open && !config_screen.open &&
           !backlog.open;
}

void update_frame_timers(uint32_t elapsed, uint32_t now)
{
    // 1. Play time.
    play_time_total += elapsed;
    play_time_game += elapsed;

    // 2.
    run_confirmed_actions(main_window);

    // 3. Script timer.
    if (vm_timer.armed && clock_reached(now, vm_timer.deadline_ms)) {
        vm_timer.armed = 0;
        vm_timer.expired = 1;
    }
    if (vm_timer.waiting && vm_timer.expired)
        vm_timer.waiting = 0;

    // 4. Click-wait icon: one frame every 33 ms or more, held by the dialog.
    if (!yesno_dialog.open && now - click_wait_step_ms > 32) {
        click_wait_step_ms = now;
        click_wait_frame = click_wait_frame >= CLICK_WAIT_FRAMES - 1 ? 0 : click_wait_frame + 1;
    }

    // 5. Auto mode: the script's wait until decide ends after five character
    //    delays; otherwise a message waiting for its click ends once its
    //    characters' delays have passed, no voice plays and its fade-in is over.
    MessageState &m = message_state;
    if (auto_mode_may_run() && script_wait.active) {
        uint64_t delay = auto_mode_char_delay(config_values.values[CONFIG_AUTO_MSG]);
        if (script_wait.duration_ms == 0 && (uint64_t)(uint32_t)(now - auto_mode.start_ms) >= 5 * delay)
            script_wait.active = 0;
    } else if (auto_mode_may_run() && auto_mode_message_due(now) && is_voice_playing() != 1 && !glyph_fades_pending()) {
        if (m.page_break_pending) {
            if (m.click_wait)
                m.waiting = 0;
        } else if (m.click_wait && m.waiting) {
            if (page_record.page_mode && !page_record.lines_counted) {
                page_record.page_lines += m.current_line + 1;
                page_record.lines_counted = 1;
            }
            m.reveal_all = m.shown = m.waiting = 0;
        }
    }

    // 6. The voice-timed reveal ends with its message.
    if (m.voice_reveal && m.complete && m.waiting)
        m.voice_reveal = 0;

    // 7. Script ms wait. A negative duration has nothing to wait for.
    if (script_wait.active && script_wait.duration_ms != 0 &&
        (int64_t)(uint32_t)(now - script_wait.start_ms) >= (int64_t)script_wait.duration_ms)
        script_wait.active = 0;

    // 8. Held keys are released for repetition.
    release_repeated_keys(now);
}
