// Sessions played twice, as the program runs and redrawn whole on every pass.
#include "tests/support/full_redraw.h"

#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "script/transition.h"
#include "text/message_window.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"

void forget_kept_frame()
{
    // The message window's planes too: its text is cleared and its picture
    // made again from the window's background only where they were drawn.
    for (int plane : {(int)PLANE_COMPOSITION, transition_state.front_plane, (int)PLANE_FRAME_TEXTURE,
                      (int)PLANE_BACK_BUFFER, (int)WINDOW_BASE_PLANE, (int)WINDOW_TEXT_PLANE,
                      (int)WINDOW_COMPOSITE_PLANE})
        note_surface_write(plane_surface(plane), nullptr);
}

// A frame shown 1:1 from plane 1 (800 x 600 at 32 bits, plane 0 standing for
// it) holds plane 1's pixels, however little of it was uploaded.
static int shown_unlike_plane1()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    Surface *frame = plane_surface(PLANE_COMPOSITION);
    if (!read_game_frame(&pixels, &w, &h) || w != 800 || h != 600 || !frame || graphics_device.use_cv ||
        !graphics_device.frame_texture_behind || graphics_device.bits_per_pixel != 32)
        return 0;
    int pitch = 0;
    const uint8_t *rows = lock_surface_to_read(frame, &pitch);
    int unlike = 0;
    for (int y = 0; rows && y < 600 && !unlike; y++) {
        const uint32_t *row = (const uint32_t *)(rows + (size_t)y * pitch);
        for (int x = 0; x < 800 && !unlike; x++)
            unlike = ((pixels[(size_t)y * 800 + x] ^ row[x]) & 0xFFFFFF) != 0;
    }
    unlock_surface(frame);
    return unlike;
}

uint64_t presented_frame_hash()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!read_game_frame(&pixels, &w, &h))
        return 0;
    uint64_t hash = 1469598103934665603ull ^ (uint64_t)w ^ ((uint64_t)h << 20);
    for (uint32_t p : pixels)
        hash = (hash ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return hash;
}

// The hashes of the session's frames; *unlike_plane1 the first pass whose 1:1
// frame differs from plane 1 (-1 for none).
static std::vector<uint64_t> play_hashing(const std::function<void(const PassRunner &)> &session, int forget,
                                          int *unlike_plane1)
{
    reset_engine_state();
    std::vector<uint64_t> hashes;
    *unlike_plane1 = -1;
    session([&](int n) {
        int done = 0;
        for (; done < n && game_running(); done++) {
            if (forget)
                forget_kept_frame();
            if (run_game_frames(1) != 1)
                break;
            hashes.push_back(presented_frame_hash());
            if (*unlike_plane1 < 0 && shown_unlike_plane1())
                *unlike_plane1 = (int)hashes.size() - 1;
        }
        return done;
    });
    if (game_running())
        stop_game();
    return hashes;
}

testing::AssertionResult passes_match_full_redraws(const std::function<void(const PassRunner &)> &session)
{
    int unlike_kept = -1, unlike_full = -1;
    std::vector<uint64_t> kept = play_hashing(session, 0, &unlike_kept);
    std::vector<uint64_t> full = play_hashing(session, 1, &unlike_full);
    if (kept.empty())
        return testing::AssertionFailure() << "no pass presented a frame";
    if (unlike_kept >= 0 || unlike_full >= 0)
        return testing::AssertionFailure() << "pass " << (unlike_kept >= 0 ? unlike_kept : unlike_full)
                                           << (unlike_kept >= 0 ? "" : " redrawn whole") << " shows other pixels than plane 1";
    for (size_t i = 0; i < kept.size() && i < full.size(); i++)
        if (kept[i] != full[i])
            return testing::AssertionFailure() << "pass " << i << " of " << kept.size()
                                               << " differs from its full redraw";
    if (kept.size() != full.size())
        return testing::AssertionFailure() << kept.size() << " passes, redrawn whole " << full.size();
    return testing::AssertionSuccess() << kept.size() << " passes alike";
}
