// Game start-up and shut-down: game_init prepares the planes, images, buffers
// and engine objects of a run and starts the story from a script label or a
// save slot named on the command line; game_shutdown writes back what a run
// keeps and frees what game_init made.
#pragma once
#include <cstdint>

// Start-up of the game after the window and the devices exist. label is the
// start label ("START") or, with from_command_line, the save file named by /l.
// 1 when the first script or the save is loaded; 0 on any failure (the caller
// shows string 10 and ends the program).
int32_t game_init(const char *label, int32_t from_command_line);

// At the confirmed close: the system save file and the display settings are
// written, and what game_init made is freed. Does nothing when game_init has
// not succeeded (or after it ran once).
void game_shutdown();

// The records of one play-through at their first values (message, choice,
// music and effect slots, voices, timers and waits, motions, screen effects
// and tint, weather, call stack, layers and their animations, backlog, rule
// mask, top image, inset panel, overlay, face picture, auto mode, page
// record), as game start-up and the return to the title begin from them.
// What they hold (planes, masks, sounds) must have been let go before; the
// weather's bitmap and the rule mask are freed here.
void zero_story_records();

// Start-up step 11 before the system save file is read: the chapter title,
// the script variables, the read flags and the glossary states at zero.
void zero_persistent_records();

// Start-up step 12: every record of a game at its first value (the story's
// records, the transition, the key repeats, the glossary windows, the
// screens' state) and no script loaded.
void zero_game_state();

// The slot that /l names: the file title of label (after the last '\' or
// '/', Big5-aware) cut at its first '.'; "save" followed by a decimal number
// (any case) names a normal slot (1..90, or a quick slot 101..105), "asave"
// followed by one an auto slot (1..5). 1 with *slot and *is_auto, or 0 for
// any other name, a missing number or a slot outside its range.
int parse_load_label(const char *label, int32_t *slot, int32_t *is_auto);

// The save/load screen's first page for the newest normal slot n (1..106):
// (n - 1) div 10, page 10 becoming 9.
int32_t save_page_of_slot(int32_t slot);
