// The graphics device of a running game made again as the player makes it,
// and the frames before and after compared by bands of rows.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum DeviceRemake {
    REMAKE_NONE,
    REMAKE_DISPLAY_CHANGE,        // the desktop's display changed (at 32 bits)
    REMAKE_FULL_SCREEN_AND_BACK,  // the config screen's full screen, then its window
    REMAKE_TO_16_BITS,            // the desktop changed to 16 bits per pixel
};

// A name for test traces.
const char *device_remake_name(DeviceRemake how);

// Makes the running game's device again. The full screen and back happens
// at once, between passes; a display change is taken by the next pass's
// message pump, whose frame is the black one the switch shows. After
// REMAKE_TO_16_BITS new devices stay at 16 bits until force_screen_format
// (nullptr).
void remake_graphics_device(DeviceRemake how);

// 1 for a remake whose first pass after it shows only the switch's black.
int remake_shows_black_pass(DeviceRemake how);

enum { FRAME_BANDS = 12 };  // of 50 rows

// A digest of each band of the last presented frame.
struct FrameBands {
    uint64_t bands[FRAME_BANDS];
};
FrameBands shown_frame_bands();

// Runs up to n passes; the bands of each.
std::vector<FrameBands> watch_frame_bands(int n);

// The passes from `from` on that differ between two plays, with their
// differing bands, the first few of them ("" when none differs).
std::string differing_passes(const std::vector<FrameBands> &a, const std::vector<FrameBands> &b, size_t from);
