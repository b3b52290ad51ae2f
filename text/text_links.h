// The interpreter's state that message text reads: script variables and the
// script's input lock, in one place.
#pragma once

int script_variable(int index);
void set_script_variable(int index, int value);

// 1 while the script locks input.
int message_input_locked();

// 1 when effects are skipped: the EffectSkip setting while the script does
// not lock input.
int message_effects_skipped();
