// The screen frame: letterbox bars or a framing picture over the whole screen,
// chosen by script variable 991 and faded in or out with the next screen
// transition. Owns `screen_frame` (the picture in plane 2013).
#pragma once
#include <cstdint>

#include "common/progress_counter.h"
#include "graphics/mask.h"

enum {
    SCREEN_FRAME_PLANE = 2013,
    SCREEN_FRAME_NONE = 0,
    SCREEN_FRAME_BARS = 1,
    SCREEN_FRAME_SEPIA = 2,  // "sepfrm"
    SCREEN_FRAME_TV = 3,     // "tvfrm"
};

struct ScreenFrame {
    int32_t frame;       // the kind shown
    int32_t previous;    // the kind shown before the last change (drawn while it fades out)
    int32_t direction;   // 1 fading in, -1 the previous kind fading out
    int32_t fading;      // a fade is pending or running
    MaskBuffer mask;     // the picture frame's mask (800 x 600)
    ProgressCounter fade; // run once, started by the next transition
};

extern ScreenFrame screen_frame;

// Selects frame kind f (numbers outside 0..3 show none). 1, or 0 when the
// picture or its mask cannot be loaded (no frame is then shown).
int select_screen_frame(int32_t frame);

// A transition of duration ms starts: a pending fade starts with it.
void start_screen_frame_fade(uint32_t duration_ms);

// A running transition was shortened to duration ms: a running fade follows.
void shorten_screen_frame_fade(uint32_t duration_ms);

// Draws the frame onto plane 1. 1 while a fade is pending or running (the
// message text is then drawn again over it), else 0.
int draw_screen_frame(uint32_t elapsed_ms);

// The clean-up at process exit: the picture's plane and the mask.
void free_screen_frame();
