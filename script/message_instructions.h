// Carrying out a chosen item of the choice list (the click and key dispatch
// call it after the choice window's selection), and the mode of the last
// message instruction.
#pragma once
#include <cstdint>

#include "platform/window.h"

extern int32_t last_message_mode;

// Runs item index of choice_state: its variable operation, jump or script
// load, marks it read and fades the window out. 0 when its script could not
// be loaded (the game then closes), else 1.
int32_t run_choice_item(int32_t index, PlatformWindow *window);
