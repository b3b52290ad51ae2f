// Presentation end to end: the real program headless, a frame composed by
// hand into plane 1 and read back from what the renderer showed.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "shell/display_scaler.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

static void start_presenting_game()
{
    install_test_game(make_test_folder("game"));
    ASSERT_TRUE(start_game({}, 1000));
    ASSERT_EQ(graphics_device.ready, 1);
    ASSERT_NE(graphics_device.renderer, nullptr);
    ASSERT_EQ(graphics_device.back_buffer_width, 800);
    ASSERT_EQ(graphics_device.back_buffer_height, 600);
    if (!plane_surface(1)) {
        ASSERT_EQ(create_plane(1, 800, 600), 1);
    }
    if (!display_scaler) {
        ASSERT_EQ(create_display_scaler(0, 800, 600, 800, 600), 1);
    }
}

TEST(Present, An800x600FrameReadsBackBitIdenticalToPlane1)
{
    start_presenting_game();
    Surface *frame = plane_surface(1);
    fill_random_pixels(frame, 12345);
    // The quad path: plane 1 into the frame texture, drawn through the scaler.
    copy_composed_frame();
    draw_frame_quad();
    ASSERT_EQ(run_game_frames(1), 1);
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    int differing = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            differing += (shown[(size_t)y * 800 + x] & 0xFFFFFF) != read_surface_pixel(frame, x, y);
    EXPECT_EQ(differing, 0);

    // The CPU paths show the same picture: the copy to the back buffer
    // (safe mode's) and the stretch at an 800 x 600 back buffer.
    fill_random_pixels(frame, 777);
    stretch_frame_to_back_buffer();
    ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    differing = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            differing += (shown[(size_t)y * 800 + x] & 0xFFFFFF) != read_surface_pixel(frame, x, y);
    EXPECT_EQ(differing, 0);
    stop_game();
}

TEST(Present, NothingIsPresentedBeforeTheDeviceIsReady)
{
    release_device();
    EXPECT_EQ(present_frame(nullptr), 0);
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    EXPECT_EQ(present_frame(nullptr), 0);  // no window: nothing to show on
    release_device();
}
