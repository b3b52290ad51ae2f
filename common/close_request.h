// The forced close after a fatal error. While close_allowed is set the window
// closes without the quit question and script error boxes are no longer
// shown. Owns `close_allowed` until the window procedure takes it over.
#pragma once
#include <cstdint>

extern int32_t close_allowed;

// Sets close_allowed and asks the window to close (WM_CLOSE); the close
// itself happens when the window's messages are next taken.
void request_quit_now();
