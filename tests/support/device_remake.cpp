// The graphics device made again for tests, and the frames compared.
#include "tests/support/device_remake.h"

#include "graphics/device.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "shell/game_window.h"
#include "tests/support/game_driver.h"

// Makes a running game's graphics device anew in a chosen way and boils shown frames down to
// digests, so that two plays can be compared without keeping their pixels. A test collects one
// list per play with watch_frame_bands and hands both to differing_passes, whose start index can
// step over the black pass that remake_shows_black_pass tells of.
const char *device_remake_name(DeviceRemake how)
{
    switch (how) {
    case REMAKE_NONE:
        return "the device kept";
    case REMAKE_DISPLAY_CHANGE:
        return "a display change";
    case REMAKE_FULL_SCREEN_AND_BACK:
        return "full screen and back";
    case REMAKE_TO_16_BITS:
        return "a display change to 16 bits";
    }
    return "?";
}

void remake_graphics_device(DeviceRemake how)
{
    switch (how) {
    case REMAKE_NONE:
        break;
    case REMAKE_DISPLAY_CHANGE:
        post_window_message(WINDOW_MESSAGE_DISPLAY_CHANGE, 32);
        break;
    case REMAKE_FULL_SCREEN_AND_BACK:
        // Two toggles end in the mode the game started from.
        toggle_full_screen();
        toggle_full_screen();
        break;
    case REMAKE_TO_16_BITS:
        // The format is forced before the message is posted, so it is already in place when the
        // game handles the display change.
        force_screen_format(&FORMAT_RGB565);
        post_window_message(WINDOW_MESSAGE_DISPLAY_CHANGE, 16);
        break;
    }
}

int remake_shows_black_pass(DeviceRemake how)
{
    return how == REMAKE_DISPLAY_CHANGE || how == REMAKE_TO_16_BITS;
}

FrameBands shown_frame_bands()
{
    FrameBands f = {};
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    // With no frame to read, all bands stay 0. A band below the bottom of a small frame holds the
    // digest's start value instead.
    if (!read_game_frame(&frame, &w, &h))
        return f;
    for (int b = 0; b < FRAME_BANDS; b++) {
        uint64_t d = 1469598103934665603ull;
        // Band b covers rows b * 50 to b * 50 + 49, so rows from 600 on are not looked at. The
        // mask drops the top byte: 0xFF102030 and 0x00102030 count as the same pixel.
        for (int y = b * 50; y < (b + 1) * 50 && y < h; y++)
            for (int x = 0; x < w; x++)
                d = (d ^ (frame[(size_t)y * w + x] & 0xFFFFFF)) * 1099511628211ull;
        f.bands[b] = d;
    }
    return f;
}

std::vector<FrameBands> watch_frame_bands(int n)
{
    std::vector<FrameBands> seen;
    // Stops at the first pass that does not run, so the list can be shorter than n.
    for (int i = 0; i < n && run_game_frames(1) == 1; i++)
        seen.push_back(shown_frame_bands());
    return seen;
}

std::string differing_passes(const std::vector<FrameBands> &a, const std::vector<FrameBands> &b, size_t from)
{
    std::string out;
    // Differing lengths are reported whatever from is; the loop below compares just the passes
    // both plays have.
    if (a.size() != b.size())
        out = "\n  " + std::to_string(a.size()) + " passes against " + std::to_string(b.size());
    int shown = 0;
    for (size_t i = from; i < a.size() && i < b.size() && shown < 4; i++) {
        std::string rows;
        // Bands are named by their first row: bands 0 and 3 differing in pass 7 give "pass 7, the
        // bands of rows from 0 150".
        for (int k = 0; k < FRAME_BANDS; k++)
            if (a[i].bands[k] != b[i].bands[k])
                rows += " " + std::to_string(k * 50);
        if (!rows.empty()) {
            out += "\n  pass " + std::to_string(i) + ", the bands of rows from" + rows;
            shown++;
        }
    }
    return out;
}
