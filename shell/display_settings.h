// The display settings: the fifteen REG_DWORD values of the key
// "software\Varnholt\sorvane_c_Disp". There is no global copy: every user
// reads the key afresh into a local DisplaySettings.
#pragma once
#include <cstdint>

struct DisplaySettings {
    int32_t adapter;             // Adapter: monitor index (monitor list order)
    int32_t display_mode_window; // DisplayMode_Window: window-size step
    int32_t full_width;          // Size_Full.Width
    int32_t full_height;         // Size_Full.Height
    int32_t window_width;        // Size_Window.Width
    int32_t window_height;       // Size_Window.Height
    int32_t full_screen;         // FullScreen
    int32_t back_buffer_width;   // BackBuffer.Width
    int32_t back_buffer_height;  // BackBuffer.Height
    int32_t keep_aspect_ratio;   // KeepAspectRatio: zoom mode 0..2
    int32_t joy_pad;             // JoyPad: 0 none, 1, 2, 3 (with vibration)
    int32_t vsync;               // VSync
    int32_t undivide_texture;    // UnDivideTexture: stored only
    int32_t disable_dialog;      // DisableDialog
    int32_t use_cv;              // UseCV
};

struct WindowSize {
    int32_t width, height;
};

// Reads the key (created when missing). A value counts only as a REG_DWORD;
// otherwise its field takes its default (VSync 1, all others 0). Adapter
// below 0 reads as 0 and KeepAspectRatio is kept in 0..2. In safe mode both
// sizes are 800 x 600 and JoyPad is 0. Returns 1 when Adapter is stored.
int load_display_settings(DisplaySettings *out);

// Writes all fifteen values (nothing in safe mode).
void save_display_settings(const DisplaySettings *settings);

// The windowed client size of step k: (800 + 32k) x (600 + 24k).
WindowSize window_size_for_step(int32_t step);
