// The instruction handlers, by family, as the opcode table names them. A
// family's file defines its handlers; its owner declares them here and puts
// each name into the handler column of its rows in script/opcode_table.cpp.
#pragma once
#include "script/opcode_table.h"

// Flow, variable and timer instructions (script/flow_instructions.cpp).
InstructionResult run_conditional(const Instruction *ins);     // 0x01
InstructionResult run_variable_op(const Instruction *ins);     // 0x03
InstructionResult run_end_game(const Instruction *ins);        // 0x04
InstructionResult run_wait_timer(const Instruction *ins);      // 0x05
InstructionResult run_jump(const Instruction *ins);            // 0x06
InstructionResult run_goto_script(const Instruction *ins);     // 0x07
InstructionResult run_yield(const Instruction *ins);           // 0x08, 0xE6
InstructionResult run_call_script(const Instruction *ins);     // 0x09
InstructionResult run_return_script(const Instruction *ins);   // 0x0A
InstructionResult run_set_timer(const Instruction *ins);       // 0x0B
InstructionResult run_test_timer(const Instruction *ins);      // 0x0C
InstructionResult run_fill_vars(const Instruction *ins);       // 0x0D
InstructionResult run_lock_input(const Instruction *ins);      // 0x0E
InstructionResult run_nothing(const Instruction *ins);         // 0x81, 0xAB
InstructionResult run_wait_ms(const Instruction *ins);         // 0x82
InstructionResult run_status_vars(const Instruction *ins);     // 0x86
InstructionResult run_test_skip(const Instruction *ins);       // 0x87
InstructionResult run_test_motion(const Instruction *ins);     // 0x88
InstructionResult run_end_marker(const Instruction *ins);      // 0xFF

// Background and sprite instructions (script/picture_instructions.cpp).
InstructionResult run_load_background(const Instruction *ins);      // 0x46
InstructionResult run_show_background(const Instruction *ins);      // 0x47
InstructionResult run_load_sprite(const Instruction *ins);          // 0x48
InstructionResult run_show_sprite(const Instruction *ins);          // 0x49
InstructionResult run_sprite_additive(const Instruction *ins);      // 0x63
InstructionResult run_place_background(const Instruction *ins);     // 0xA0
InstructionResult run_place_sprite(const Instruction *ins);         // 0xA1
InstructionResult run_sprite_colour_filter(const Instruction *ins); // 0xB9
InstructionResult run_layer_filter(const Instruction *ins);         // 0xBC
InstructionResult run_swap_sprites(const Instruction *ins);         // 0xBE

// A load that the game cannot go on without, by its LayerLoadResult:
// string 15 with "<name>.gux" or "<name>.msk", or the memory box; then the
// game closes. Returns INSTRUCTION_STOP.
InstructionResult stop_on_failed_load(int result, const char *name);

// Animation, motion, top image, inset panel, face, parts image and overlay
// instructions (script/scene_instructions.cpp).
InstructionResult run_load_layer_animation(const Instruction *ins);   // 0x43
InstructionResult run_finish_track(const Instruction *ins);           // 0x44
InstructionResult run_start_track(const Instruction *ins);            // 0x45
InstructionResult run_layer_move(const Instruction *ins);             // 0x4B
InstructionResult run_start_motion(const Instruction *ins);           // 0x4C, 0x67, 0x70
InstructionResult run_stop_track(const Instruction *ins);             // 0x4F
InstructionResult run_top_image(const Instruction *ins);              // 0x53
InstructionResult run_hide_top_image(const Instruction *ins);         // 0x56
InstructionResult run_move_top_image(const Instruction *ins);         // 0x57
InstructionResult run_place_animation_image(const Instruction *ins);  // 0x58
InstructionResult run_sprite_zoom(const Instruction *ins);            // 0x64
InstructionResult run_transform_centre(const Instruction *ins);       // 0x65
InstructionResult run_layer_zoom(const Instruction *ins);             // 0x66
InstructionResult run_background_zoom(const Instruction *ins);        // 0x68
InstructionResult run_transform_mode(const Instruction *ins);         // 0x69
InstructionResult run_face_picture(const Instruction *ins);           // 0x71
InstructionResult run_free_face_picture(const Instruction *ins);      // 0x72
InstructionResult run_inset_panel(const Instruction *ins);            // 0x73
InstructionResult run_show_inset_panel(const Instruction *ins);       // 0x74
InstructionResult run_inset_rect(const Instruction *ins);             // 0x75
InstructionResult run_inset_glide(const Instruction *ins);            // 0x76
InstructionResult run_inset_scroll(const Instruction *ins);           // 0x77
InstructionResult run_background_zoom_target(const Instruction *ins); // 0xB1
InstructionResult run_parts_image(const Instruction *ins);            // 0xB7
InstructionResult run_show_parts_image(const Instruction *ins);       // 0xB8
InstructionResult run_stick_pan(const Instruction *ins);              // 0xBD
InstructionResult run_overlay_picture(const Instruction *ins);        // 0xEA
InstructionResult run_free_overlay_picture(const Instruction *ins);   // 0xEB

// Message, choice and read-flag instructions (script/message_instructions.cpp).
InstructionResult run_choice(const Instruction *ins);          // 0x02
InstructionResult run_message(const Instruction *ins);         // 0x41
InstructionResult run_message_name(const Instruction *ins);    // 0x42
InstructionResult run_clear_log(const Instruction *ins);       // 0x89
InstructionResult run_backlog(const Instruction *ins);         // 0x8A
InstructionResult run_read_block(const Instruction *ins);      // 0x8C
InstructionResult run_append_message(const Instruction *ins);  // 0xB6
InstructionResult run_page_mode(const Instruction *ins);       // 0xE4
InstructionResult run_new_page(const Instruction *ins);        // 0xE5
InstructionResult run_keyword_met(const Instruction *ins);     // 0xE7
InstructionResult run_redraw_text(const Instruction *ins);     // 0xE8, 0xE9

// Sound instructions (script/sound_instructions.cpp).
InstructionResult run_bgm(const Instruction *ins);             // 0x21
InstructionResult run_bgm_stop(const Instruction *ins);        // 0x22
InstructionResult run_voice(const Instruction *ins);           // 0x23, 0x27
InstructionResult run_voice_stop(const Instruction *ins);      // 0x24
InstructionResult run_se(const Instruction *ins);              // 0x25
InstructionResult run_se_stop(const Instruction *ins);         // 0x26
InstructionResult run_se_volume(const Instruction *ins);       // 0x28
InstructionResult run_se_fade(const Instruction *ins);         // 0x29
InstructionResult run_bgm_mix(const Instruction *ins);         // 0x30
InstructionResult run_se_wait(const Instruction *ins);         // 0x31, 0x32
InstructionResult run_bgm_position(const Instruction *ins);    // 0x33

// Movie instructions (script/movie_instructions.cpp).
InstructionResult run_movie(const Instruction *ins);           // 0x61
InstructionResult run_movie_stop(const Instruction *ins);      // 0xA6

// System-screen instructions (script/screen_instructions.cpp).
InstructionResult run_load_screen(const Instruction *ins);       // 0x83
InstructionResult run_save_screen(const Instruction *ins);       // 0x84
InstructionResult run_save_lock(const Instruction *ins);         // 0x85
InstructionResult run_config_screen(const Instruction *ins);     // 0x8B
InstructionResult run_quit_question(const Instruction *ins);     // 0x8D
InstructionResult run_request_auto_save(const Instruction *ins); // 0x8E
InstructionResult run_quick_load(const Instruction *ins);        // 0xE2
InstructionResult run_quick_save(const Instruction *ins);        // 0xE3

// The script's quit question (0x8D, and 0x04 with variable 992 set): the quit
// request and the dialog of kind 3, starting on no from a key; from the mouse
// with no selection and the cursor moving onto it.
void ask_quit_from_script();

// Effect instructions (script/effect_instructions.cpp).
InstructionResult run_weather(const Instruction *ins);           // 0x4E
InstructionResult run_weather_mask(const Instruction *ins);      // 0x59
InstructionResult run_weather_mask_free(const Instruction *ins); // 0x60
InstructionResult run_crosshair(const Instruction *ins);         // 0xA2
InstructionResult run_crosshair_move(const Instruction *ins);    // 0xA3
InstructionResult run_crosshair_lock(const Instruction *ins);    // 0xA4
InstructionResult run_crosshair_hide(const Instruction *ins);    // 0xA5
InstructionResult run_chapter_show(const Instruction *ins);      // 0xA7
InstructionResult run_fog(const Instruction *ins);               // 0xA8
InstructionResult run_fog_stop(const Instruction *ins);          // 0xA9
InstructionResult run_clock(const Instruction *ins);             // 0xAA
InstructionResult run_skip_captions(const Instruction *ins);     // 0xAC
InstructionResult run_fairy(const Instruction *ins);             // 0xAD
InstructionResult run_fairy_stop(const Instruction *ins);        // 0xAE
InstructionResult run_mat_load(const Instruction *ins);          // 0xB2
InstructionResult run_mat_unload(const Instruction *ins);        // 0xB3
InstructionResult run_mat_start(const Instruction *ins);         // 0xB4
InstructionResult run_mat_stop(const Instruction *ins);          // 0xB5
InstructionResult run_ticker(const Instruction *ins);            // 0xBA
InstructionResult run_ticker_stop(const Instruction *ins);       // 0xBB
InstructionResult run_chapter_title(const Instruction *ins);     // 0xE0

// Click-map instructions (script/click_map_instructions.cpp).
InstructionResult run_load_click_map(const Instruction *ins);    // 0x50
InstructionResult run_click_map_result(const Instruction *ins);  // 0x51
InstructionResult run_free_click_map(const Instruction *ins);    // 0x52

// Transition and rule-mask instructions (script/transition_instructions.cpp).
InstructionResult run_transition(const Instruction *ins);      // 0x4A
InstructionResult run_rule_mask(const Instruction *ins);       // 0x54
InstructionResult run_free_rule_mask(const Instruction *ins);  // 0x55

// Screen effect and tint pulse instructions (script/screen_effect_instructions.cpp).
InstructionResult run_screen_effect_start(const Instruction *ins); // 0x4D
InstructionResult run_screen_effect_stop(const Instruction *ins);  // 0x62
InstructionResult run_tint_pulse(const Instruction *ins);          // 0x78
InstructionResult run_tint_pulse_stop(const Instruction *ins);     // 0x79
InstructionResult run_tint_pulse_update(const Instruction *ins);   // 0xBF
