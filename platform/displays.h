// The monitors: what EnumDisplayMonitors, GetMonitorInfo, EnumDisplayDevices
// and GetDeviceCaps gave the design. Displays are numbered 0.. in the order
// the window system lists them; every getter refuses an index outside
// 0..count-1 (negative ones included) and then leaves its output untouched.
#pragma once
#include <cstddef>

struct DisplayRect {
    int x, y, width, height; // desktop pixels
};

// Number of displays (0 when the window system is not running).
int get_display_count();

// The display's whole area and its usable area (without panels and docks). 1 or 0.
int get_display_bounds(int index, DisplayRect *out);
int get_display_usable_bounds(int index, DisplayRect *out);

// The display's name as Big5 text, cut on a character boundary to fit size
// bytes with its terminator. 1 or 0.
int get_display_name(int index, char *out, size_t size);

// Bits per pixel of the display's desktop mode as the design counted them
// (32 for XRGB8888, whose depth SDL names 24); 0 for a bad index.
int get_display_bits_per_pixel(int index);
