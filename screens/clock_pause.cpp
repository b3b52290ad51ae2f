// pause_game_clock, resume_game_clock and shift_game_timers over the timed
// records of the game. Owns clock_pause.
#include "screens/clock_pause.h"

#include "media/movie.h"
#include "platform/clock.h"
#include "scene/inset_panel.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/mat_animation.h"
#include "scene/weather.h"
#include "script/frame_timers.h"
#include "script/transition.h"

ClockPause clock_pause;

static int scene_movie_playing()
{
    return (movie_mode == MOVIE_MODE_BACKGROUND || movie_mode == MOVIE_MODE_INSET) && movie_stream_open();
}

void pause_game_clock()
{
    if (clock_pause.paused)
        return;
    // A background or inset movie stops its stream and keeps its time; the
    // effect animator stands still.
    if (scene_movie_playing())
        pause_movie();
    if (mat_animator)
        mat_animator->paused = 1;
    clock_pause.paused_at = get_clock_ms();
    clock_pause.paused = 1;
}

void resume_game_clock(uint32_t extra)
{
    if (!clock_pause.paused)
        return;
    // A background or inset movie seeks back to its kept time and runs again.
    if (scene_movie_playing())
        resume_movie();
    uint32_t interval = get_clock_ms() - clock_pause.paused_at;
    shift_game_timers(interval, extra);
    // The animator stood still while the clock was paused (shift_game_timers
    // leaves it alone then): its times move by the whole pause, so that it
    // goes on from the frame it showed.
    shift_mat_timers(interval + extra);
    if (mat_animator)
        mat_animator->paused = 0;
    clock_pause.paused = 0;
}

void shift_game_timers(uint32_t interval, uint32_t extra)
{
    const uint32_t shift = interval + extra;
    // 1. The script timer while it is armed and has not elapsed.
    if (vm_timer.armed && !vm_timer.expired)
        vm_timer.deadline_ms += shift;
    // The script's timed wait stands still with it: a wait ended by the
    // time a screen was up went on at once after the screen closed.
    if (script_wait.active && script_wait.duration_ms > 0)
        script_wait.start_ms += shift;
    // 2. The running tracks of every visible layer's animation.
    shift_layer_animation_timers(shift);
    // 3. The two motion slots.
    shift_motion_timers(shift);
    // 4.-5. The inset panel's move and scroll, the top image's move.
    shift_inset_timers(shift);
    // 6. The running transition.
    if (transition_state.active)
        transition_state.start_ms += shift;
    // 7.
    if (!clock_pause.paused)
        shift_mat_timers(shift);
    // 8. The auto-mode wait.
    if (auto_mode.on && auto_mode.timing)
        auto_mode.start_ms += shift;
    // 9.
    shift_weather_timers(shift);
}

uint32_t game_clock_now()
{
    return clock_pause.paused ? clock_pause.paused_at : get_clock_ms();
}
