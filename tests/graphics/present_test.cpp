// Presentation end to end: the real program headless, a frame composed by
// hand into plane 1 and read back from what the renderer showed.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <vector>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/registry.h"
#include "platform/sdl_bridge.h"
#include "shell/config.h"
#include "script/transition.h"
#include "shell/display_scaler.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

static void start_presenting_game()
{
    install_test_game(make_test_game("game"));
    ASSERT_TRUE(start_game({}, 1000));
    ASSERT_EQ(graphics_device.ready, 1);
    ASSERT_NE(graphics_device.renderer, nullptr);
    ASSERT_EQ(graphics_device.back_buffer_width, 800);
    ASSERT_EQ(graphics_device.back_buffer_height, 600);
    ASSERT_NE(plane_surface(1), nullptr);
    ASSERT_NE(display_scaler, nullptr);
}

// A picture on screen: the front screen plane, which every frame copies to plane 1.
static void put_random_frame(uint32_t seed)
{
    fill_random_pixels(plane_surface(transition_state.front_plane), seed);
}

// The presented frame equals plane 1 as SDL converts it to the window's
// pixels, at any depth; plane 1 must hold a picture, not one colour.
static testing::AssertionResult frame_matches_plane1()
{
    Surface *frame = plane_surface(1);
    if (read_surface_pixel(frame, 0, 0) == read_surface_pixel(frame, 1, 0) &&
        read_surface_pixel(frame, 0, 0) == read_surface_pixel(frame, 0, 1))
        return testing::AssertionFailure() << "plane 1 holds one colour";
    std::vector<uint32_t> shown, expected(800 * 600);
    int w = 0, h = 0;
    if (!read_game_frame(&shown, &w, &h) || w != 800 || h != 600)
        return testing::AssertionFailure() << "no 800 x 600 frame";
    int pitch = 0;
    const uint8_t *rows = lock_surface_to_read(frame, &pitch);
    if (!rows)
        return testing::AssertionFailure() << "plane 1 lost";
    int converted = SDL_ConvertPixels(800, 600, sdl_format_of(frame->format), rows, pitch, SDL_PIXELFORMAT_RGB888,
                                      expected.data(), 800 * 4) == 0;
    unlock_surface(frame);
    if (!converted)
        return testing::AssertionFailure() << "no conversion";
    for (size_t i = 0; i < shown.size(); i++)
        if (((shown[i] ^ expected[i]) & 0xFFFFFF) != 0)
            return testing::AssertionFailure() << "pixel " << i % 800 << ", " << i / 800 << " shows " << std::hex
                                               << shown[i] << ", plane 1 " << expected[i];
    return testing::AssertionSuccess();
}

TEST(Present, An800x600FrameReadsBackBitIdenticalToPlane1)
{
    start_presenting_game();
    // The quad path: plane 1 into the frame texture, drawn through the scaler.
    put_random_frame(12345);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(frame_matches_plane1());
    // Idle passes show it unchanged; a new picture in part of the front plane
    // shows in the next one.
    ASSERT_EQ(run_game_frames(3), 3);
    EXPECT_TRUE(frame_matches_plane1());
    for (int y = 200; y < 260; y++)
        for (int x = 333; x < 397; x++)
            write_surface_pixel(plane_surface(transition_state.front_plane), x, y, (uint32_t)(x * y) & 0xFFFFFF);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(frame_matches_plane1());
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 350, 250), (uint32_t)(350 * 250) & 0xFFFFFF);
    // The CPU stretch at an 800 x 600 back buffer copies plane 1 as it is.
    graphics_device.use_cv = 1;
    put_random_frame(777);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(frame_matches_plane1());
    stop_game();
}

// An idle pass moves only what changed into the window; the window's own
// surface, made again by a change of its size, gets the whole frame again.
// At every depth, as the window's pixels are converted from the frame's.
TEST(Present, AnIdlePassAfterTheWindowsSurfaceWasMadeAgainShowsTheWholeFrame)
{
    struct Restore {
        ~Restore()
        {
            stop_game();
            force_screen_format(nullptr);
        }
    } restore;
    for (const SurfaceFormat *format : {&FORMAT_XRGB8888, &FORMAT_RGB888, &FORMAT_RGB565}) {
        SCOPED_TRACE(format->bits_per_pixel);
        force_screen_format(format);
        start_presenting_game();
        ASSERT_EQ(graphics_device.bits_per_pixel, format->bits_per_pixel);
        put_random_frame(2024);
        ASSERT_EQ(run_game_frames(2), 2);
        ASSERT_TRUE(frame_matches_plane1());
        SDL_Window *window = sdl_window_of(main_window);
        ASSERT_NE(window, nullptr);
        for (int round = 0; round < 2; round++) {
            SDL_SetWindowSize(window, 900, 700);
            SDL_SetWindowSize(window, 800, 600);
            ASSERT_EQ(run_game_frames(1), 1);
            EXPECT_TRUE(frame_matches_plane1()) << "round " << round;
            // Patches scattered over the frame, more than are kept apart,
            // at odd places and of odd sizes.
            Surface *front = plane_surface(transition_state.front_plane);
            for (int k = 0; k < 12; k++)
                for (int y = 0; y < 9; y++)
                    for (int x = 0; x < 11; x++)
                        write_surface_pixel(front, 37 + k * 61 + x, 23 + k * 47 + y,
                                            read_surface_pixel(front, 799 - x, 599 - y - k));
            ASSERT_EQ(run_game_frames(1), 1);
            EXPECT_TRUE(frame_matches_plane1()) << "scattered patches, round " << round;
        }
        stop_game();
    }
}

TEST(Present, NothingIsPresentedBeforeTheDeviceIsReady)
{
    release_device();
    EXPECT_EQ(present_frame(nullptr), 0);
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    EXPECT_EQ(present_frame(nullptr), 0);  // no window: nothing to show on
    release_device();
}

TEST(Present, ARendererResetLosesOnlyTheRenderersSurfaces)
{
    start_presenting_game();
    put_random_frame(4242);
    ASSERT_EQ(create_plane(50, 16, 16), 1);
    fill_plane(50, 0x00123456);
    ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_TRUE(frame_matches_plane1());
    // The device reset comes as an event: the back buffer and the frame
    // texture come back black, the system-memory planes keep their pixels.
    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    inject_sdl_event(&reset);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_EQ(plane_surface(0)->lost, 0);
    EXPECT_EQ(read_surface_pixel(plane_surface(50), 3, 3), colour_to_pixel(0x00123456));
    // The next pass shows the frame again.
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(frame_matches_plane1());
    // Minimised, nothing is presented.
    minimise_window();
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_EQ(present_frame(main_window), 0);
    restore_window();
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_EQ(present_frame(main_window), 1);
    stop_game();
}

// The test game in a window of width x height presenting through the CPU
// stretch (UseCV).
// A window of width x height, the frame stretched onto it by the CPU
// (use_cv) or scaled by the renderer's quad.
static void start_stretching_game(uint32_t width, uint32_t height, uint32_t use_cv = 1)
{
    install_test_game(make_test_game("game"));
    RegistryKey *key = open_settings_key(DISPLAY_KEY_SUBPATH);
    write_registry_value(key, "Size_Window.Width", REGISTRY_DWORD, &width, 4);
    write_registry_value(key, "Size_Window.Height", REGISTRY_DWORD, &height, 4);
    write_registry_value(key, "UseCV", REGISTRY_DWORD, &use_cv, 4);
    close_registry_key(key);
    ASSERT_TRUE(start_game({}, 1000));
    ASSERT_EQ(graphics_device.back_buffer_width, (int)width);
    ASSERT_EQ(graphics_device.back_buffer_height, (int)height);
    ASSERT_EQ(graphics_device.use_cv, (int)use_cv);
}

// An idle pass leaves the scaled frame the window holds as it is; when the
// window's surface lost it (here painted over, then told exposed), the
// pass draws it again; a changed picture is scaled anew.
TEST(Present, AScaledFrameIsDrawnAgainWhenTheWindowLostItOrThePictureChanged)
{
    start_stretching_game(960, 720, 0);
    fill_random_pixels(plane_surface(transition_state.front_plane), 4242);
    ASSERT_EQ(run_game_frames(2), 2);
    std::vector<uint32_t> first, shown;
    int w = 0, h = 0;
    ASSERT_EQ(read_game_frame(&first, &w, &h), 1);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 720);
    auto differing = [&](const std::vector<uint32_t> &a) {
        size_t n = 0;
        for (size_t i = 0; i < a.size(); i++)
            n += ((a[i] ^ first[i]) & 0xFFFFFF) != 0;
        return n;
    };
    ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    EXPECT_EQ(differing(shown), 0u) << "an idle pass";
    SDL_Window *window = sdl_window_of(main_window);
    SDL_Surface *surface = window ? SDL_GetWindowSurface(window) : nullptr;
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x12, 0x34, 0x56));
    SDL_Event exposed = {};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.windowID = SDL_GetWindowID(window);
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    inject_sdl_event(&exposed);
    ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    EXPECT_EQ(differing(shown), 0u) << "a pass after the window lost its frame";
    for (int y = 200; y < 260; y++)
        for (int x = 333; x < 397; x++)
            write_surface_pixel(plane_surface(transition_state.front_plane), x, y, 0x00FF00FF);
    ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    EXPECT_EQ(shown[(size_t)276 * 960 + 437] & 0xFFFFFF, 0xFF00FFu) << "the changed picture is shown";
    stop_game();
}

TEST(Present, TheCpuStretchFillsAWindowLargerThanTheFrame)
{
    start_stretching_game(960, 720);
    fill_plane(transition_state.front_plane, 0x00306090);
    ASSERT_EQ(run_game_frames(2), 2);
    int w = 0, h = 0;
    ASSERT_EQ(get_plane_size(0, &w, &h), 1);
    EXPECT_EQ(w, 960);  // plane 0 is the output's size on this path
    EXPECT_EQ(h, 720);
    std::vector<uint32_t> shown;
    ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 720);
    for (int p : {0, 959, 960 * 360 + 480, 960 * 719 + 959})
        EXPECT_EQ(shown[(size_t)p] & 0xFFFFFF, 0x906030u) << p;
    // Plane 0 holds the stretched picture where the back buffer shows it, on
    // a pass that stretched and on one that found nothing changed; a quad
    // recorded in between is not what such a pass shows.
    auto plane0_differs = [] {
        int differing = 0;
        for (int y = 0; y < 720; y += 7)
            for (int x = 0; x < 960; x += 5)
                differing += (read_surface_pixel(plane_surface(0), x, y) & 0xFFFFFF) !=
                             (read_surface_pixel(graphics_device.back_buffer, x, y) & 0xFFFFFF);
        return differing;
    };
    for (int round = 0; round < 2; round++) {
        fill_random_pixels(plane_surface(transition_state.front_plane), 31 + (uint32_t)round);
        ASSERT_EQ(run_game_frames(1), 1);
        EXPECT_EQ(plane0_differs(), 0) << "a pass that stretched, round " << round;
        draw_frame_quad();
        ASSERT_EQ(run_game_frames(1), 1);
        EXPECT_EQ(graphics_device.quad_on_back_buffer, 0);
        EXPECT_EQ(plane0_differs(), 0) << "a pass with nothing changed, round " << round;
        ASSERT_EQ(read_game_frame(&shown, &w, &h), 1);
        EXPECT_NE(shown[(size_t)360 * 960 + 480] & 0xFFFFFF, 0x906030u) << "the new picture is shown";
    }
    stop_game();
}

TEST(Present, A24BitScreenPresentsItsFrameUnchangedToo)
{
    force_screen_format(&FORMAT_RGB888);
    start_presenting_game();
    ASSERT_EQ(graphics_device.bits_per_pixel, 24);
    put_random_frame(99);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(frame_matches_plane1());
    stop_game();
    force_screen_format(nullptr);
}

// The frame shown by the CPU stretch equals the back buffer as the stretch
// into it leaves it (reading it stretches plane 1 there), border and picture.
static testing::AssertionResult shown_as_back_buffer()
{
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    Surface *back = graphics_device.back_buffer;
    if (!read_game_frame(&shown, &w, &h) || w != back->width || h != back->height)
        return testing::AssertionFailure() << "no frame of the back buffer's size";
    int pitch = 0;
    const uint8_t *rows = lock_surface_to_read(back, &pitch);
    if (!rows)
        return testing::AssertionFailure() << "back buffer lost";
    for (int y = 0; y < h; y++) {
        const uint32_t *row = (const uint32_t *)(rows + (size_t)y * pitch);
        for (int x = 0; x < w; x++)
            if (((shown[(size_t)y * w + x] ^ row[x]) & 0xFFFFFF) != 0)
                return testing::AssertionFailure() << "pixel " << x << ", " << y << " shows " << std::hex
                                                   << shown[(size_t)y * w + x] << ", back buffer " << row[x];
    }
    return testing::AssertionSuccess();
}

TEST(Present, TheCpuStretchShowsThePictureOfTheBackBufferOnEveryKindOfPass)
{
    // 1100 x 700: the picture 933 x 700 between black borders left and right.
    start_stretching_game(1100, 700);
    Surface *front = plane_surface(transition_state.front_plane);
    auto shown_pixel = [](int x, int y) {
        std::vector<uint32_t> shown;
        int w = 0, h = 0;
        return read_game_frame(&shown, &w, &h) ? shown[(size_t)y * w + x] & 0xFFFFFF : 0xFFFFFFFFu;
    };
    // A changed pass, then one with nothing changed.
    fill_random_pixels(front, 5);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_EQ(shown_pixel(10, 350), 0u) << "the border is black";
    EXPECT_NE(shown_pixel(550, 350), 0u);
    EXPECT_TRUE(shown_as_back_buffer()) << "a changed pass";
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(shown_as_back_buffer()) << "an idle pass";
    // A part of the scene changed, shown on the next pass without the back
    // buffer being read in between.
    for (int y = 100; y < 180; y++)
        for (int x = 201; x < 290; x++)
            write_surface_pixel(front, x, y, (uint32_t)(x * 7 + y * 131) & 0xFFFFFF);
    ASSERT_EQ(run_game_frames(2), 2);
    EXPECT_TRUE(shown_as_back_buffer()) << "a partly changed pass";
    // The frame texture given plane 0's quad in between: an idle pass after
    // it puts the picture back.
    fill_random_pixels(front, 6);
    ASSERT_EQ(run_game_frames(1), 1);
    draw_frame_quad();
    ASSERT_EQ(present_frame(main_window), 1);
    ASSERT_EQ(run_game_frames(1), 1);
    EXPECT_TRUE(shown_as_back_buffer()) << "after a quad";
    // A renderer reset makes the texture again.
    fill_random_pixels(front, 7);
    ASSERT_EQ(run_game_frames(1), 1);
    SDL_Event reset = {};
    reset.type = SDL_RENDER_DEVICE_RESET;
    inject_sdl_event(&reset);
    ASSERT_EQ(run_game_frames(2), 2);
    EXPECT_TRUE(shown_as_back_buffer()) << "after a renderer reset";
    // The device made again for the full screen and back for the window: the
    // first pass on each shows the picture, as an idle one after it.
    for (int round = 0; round < 2; round++) {
        toggle_full_screen();
        ASSERT_EQ(run_game_frames(1), 1);
        EXPECT_TRUE(shown_as_back_buffer()) << "after a switch, round " << round;
        ASSERT_EQ(run_game_frames(1), 1);
        EXPECT_TRUE(shown_as_back_buffer()) << "an idle pass after a switch, round " << round;
    }
    EXPECT_EQ(graphics_device.back_buffer_width, 1100);
    stop_game();
}
