// The reset before every test: the plain-value records go back to the bytes
// they held when the process started (a table of them, copied before the
// first test), the game's records to their start through the engine's own
// clearing, the platform's queues and switches to their first state.
#include "tests/support/engine_reset.h"

#include <cstring>
#include <vector>

#include "archive/lzss.h"
#include "common/config_record.h"
#include "common/game_data.h"
#include "common/input_records.h"
#include "common/script_vars.h"
#include "media/movie.h"
#include "media/voice.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/window.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "screens/save_files.h"
#include "screens/screen_helpers.h"
#include "script/compose.h"
#include "script/effect_instructions.h"
#include "script/frame_timers.h"
#include "script/game_start.h"
#include "script/key_dispatch.h"
#include "script/message_instructions.h"
#include "script/mouse_dispatch.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "shell/startup_records.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/keyword_windows.h"
#include "text/keywords.h"
#include "text/markup.h"
#include "text/message_window.h"
#include "text/read_flags.h"
#include "text/reveal.h"
#include "text/window_buttons.h"

namespace {

// A global record that holds only values (no pointer, nothing to free).
struct PlainRecord {
    void *address;
    size_t size;
};

#define PLAIN(record) {&(record), sizeof(record)}

const PlainRecord plain_records[] = {
    // The shell.
    PLAIN(start_options), PLAIN(show_dialog_option), PLAIN(ignore_wheel_option), PLAIN(unused_n_option),
    PLAIN(app_active), PLAIN(run_while_inactive), PLAIN(repaint_pending), PLAIN(quit_requested),
    PLAIN(full_screen), PLAIN(safe_mode), PLAIN(close_allowed), PLAIN(close_requested), PLAIN(window_created),
    PLAIN(display_switching), PLAIN(in_size_move), PLAIN(pause_start_time), PLAIN(client_width),
    PLAIN(client_height), PLAIN(previous_window_pos), PLAIN(message_window_home), PLAIN(save_folder),
    PLAIN(save_file_extension), PLAIN(cursor_state), PLAIN(input_mode), PLAIN(cursor_shape),
    // What every part reads.
    PLAIN(config_values), PLAIN(game_data), PLAIN(script_vars), PLAIN(key_input), PLAIN(pad_input),
    PLAIN(mouse_input),
    // The interpreter and the frame.
    PLAIN(last_opcode), PLAIN(input_locked), PLAIN(vm_tick_time), PLAIN(vm_skip_held), PLAIN(vm_instruction_cap),
    PLAIN(ending_script), PLAIN(clock_text), PLAIN(last_message_mode), PLAIN(key_repeat), PLAIN(skip_key_held),
    PLAIN(vm_timer), PLAIN(script_wait), PLAIN(auto_mode), PLAIN(play_time_total), PLAIN(play_time_game),
    PLAIN(click_wait_frame), PLAIN(click_wait_step_ms), PLAIN(hovered_window_part), PLAIN(transition_state),
    PLAIN(parts_image_flags), PLAIN(screen_redraw), PLAIN(screen_dirty), PLAIN(menu_closing),
    PLAIN(last_voice_name),
    // Text.
    PLAIN(read_flags), PLAIN(read_message_counts), PLAIN(read_choice_counts), PLAIN(keyword_state),
    PLAIN(text_colours_top), PLAIN(smooth_text_enabled), PLAIN(message_voice_reveal_ms),
    PLAIN(message_window_state), PLAIN(plain_redraw_requested), PLAIN(stop_skip_requested), PLAIN(backlog_hover),
    PLAIN(backlog_top_line), PLAIN(backlog_voice_replayed), PLAIN(reveal_frames), PLAIN(char_wait_counter),
    PLAIN(pulse_counter), PLAIN(finish_all_fades), PLAIN(glyph_fade_queue), PLAIN(choice_fade),
    PLAIN(mode_indicators),
    // The scene and the media.
    PLAIN(sprite_colour_filters), PLAIN(transform_centres), PLAIN(transform_mode), PLAIN(stick_pan_enabled),
    PLAIN(movie_mode), PLAIN(movie_request_mode), PLAIN(movie_time), PLAIN(movie_file), PLAIN(movie_sample_rect),
    PLAIN(voice_bank), PLAIN(sample_speaker),
    // The archive layer.
    PLAIN(lzss_decoder),
};

#undef PLAIN

// The start bytes of plain_records, in their order.
std::vector<std::vector<uint8_t>> start_bytes;

// Before the first test: the bytes the process started with.
void keep_start_bytes()
{
    if (!start_bytes.empty())
        return;
    for (const PlainRecord &r : plain_records) {
        const uint8_t *bytes = static_cast<const uint8_t *>(r.address);
        start_bytes.emplace_back(bytes, bytes + r.size);
    }
}

void restore_plain_records()
{
    for (size_t i = 0; i < start_bytes.size(); i++)
        memcpy(plain_records[i].address, start_bytes[i].data(), plain_records[i].size);
}

// The game's records as a game start zeroes them (the transition and the key
// repeats are plain records), first letting go of the masks that the zeroing
// would drop.
void reset_game_records()
{
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    free_face_picture();
    free_mask_buffer(&overlay_picture.mask);
    free_mask_buffer(&inset_panel.panel_mask);
    free_mask_buffer(&top_image.top_mask);
    reset_startup_records();
    zero_story_records();
    zero_keyword_windows();
    zero_screen_state();
    unload_script();
    memset(chapter_title, 0, sizeof chapter_title);
}

// What the platform layer keeps between calls: queued messages, captured
// boxes and frames, the clock, the random sequence, the font backend.
void reset_platform_records()
{
    WindowMessage message;
    while (take_window_message(&message)) {
    }
    begin_message_box_capture();
    enable_frame_capture(0);
    enable_virtual_clock(0, 0);
    seed_random(1);
    use_fake_fonts(0);
}

} // namespace

void reset_window_flags()
{
    app_active = 1;
    run_while_inactive = repaint_pending = quit_requested = 0;
    close_allowed = close_requested = 0;
}

void reset_engine_state()
{
    keep_start_bytes();
    stop_game();
    reset_game_records();
    restore_plain_records();
    reset_platform_records();
    return_to_start_folder();
    use_fresh_user_folders();
}
