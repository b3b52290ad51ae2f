// The display scaler: where the 800 x 600 logical frame lies in the window's
// client area or on the full-screen display (zoom modes Pillar-box, Screen-fit
// and Zoom), and the mapping of points between client and logical pixels.
// Owns `display_scaler` (null before game start-up and after shut-down).
#pragma once
#include <cstdint>

#include "platform/surface.h"

enum ZoomMode {
    ZOOM_PILLAR_BOX = 0,  // keep 4 : 3 with bars
    ZOOM_SCREEN_FIT = 1,  // fill the output
    ZOOM_CROP = 2,        // fill the output and crop the picture
};

struct ScalerPoint {
    float x, y, z, w;  // z and w are always 0
};

struct DisplayScaler {
    int32_t mode;
    int32_t output_width, output_height;
    int32_t back_buffer_width, back_buffer_height;
    ScalerPoint corners[4];  // top-left, top-right, bottom-right, bottom-left, in output pixels
    Rect source_clip;        // the part of the 800 x 600 picture that is shown
};

extern DisplayScaler *display_scaler;

// Creates `display_scaler` for an output of width x height (refused when
// either is below 1) and computes it. 1 or 0.
int create_display_scaler(int mode, int output_width, int output_height, int back_buffer_width,
                          int back_buffer_height);
void free_display_scaler();

// Recomputes corners and source clip from mode and output size.
void update_display_scaler(DisplayScaler *scaler);

// Convert a point in place through `display_scaler` (callers use the point
// unchanged when there is no scaler).
void window_to_logical(int *x, int *y);
void logical_to_window(int *x, int *y);
