// The game window: what the Win32 window, its class and its message loop gave
// the design. (Declared here so that other platform services can name their
// owner window; the window's own functions are added beside it.)
#pragma once

struct PlatformWindow;
