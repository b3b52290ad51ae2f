// The single-instance lock with its raise request, the display getters, the
// clipboard's conversion at the boundary and the render textures' device resets.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clipboard.h"
#include "platform/displays.h"
#include "platform/instance_lock.h"
#include "platform/render.h"
#include "platform/render_textures.h"
#include "platform/window.h"

// The result of acquire_instance_lock in a child process.
static int acquire_in_child(const char *name)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(acquire_instance_lock(name) == INSTANCE_FIRST ? 10 : 20);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceLock, SecondInstanceAsksTheFirstToRaise)
{
    const char *name = "\xC3\xFA\xA4\xA7/x"; // Big5, with a slash made harmless
    ASSERT_EQ(acquire_instance_lock(name), INSTANCE_FIRST);
    EXPECT_EQ(take_raise_request(), 0);
    EXPECT_EQ(acquire_in_child(name), 20);
    EXPECT_EQ(acquire_in_child(name), 20);
    // Both requests are taken at once.
    EXPECT_EQ(take_raise_request(), 1);
    EXPECT_EQ(take_raise_request(), 0);
    // Another name is another game.
    EXPECT_EQ(acquire_in_child("other"), 10);
    release_instance_lock();
    EXPECT_EQ(acquire_in_child(name), 10);
    // Taken again after a release (as a new run in the same process does).
    EXPECT_EQ(acquire_instance_lock(name), INSTANCE_FIRST);
    release_instance_lock();
}

TEST(Displays, GettersRefuseBadIndices)
{
    ASSERT_TRUE(start_window_system("sorvane_c"));
    ASSERT_EQ(get_display_count(), 1);
    DisplayRect r = {7, 7, 7, 7};
    char name[8] = "keep";
    for (int index : {-1, -100, 1}) {
        EXPECT_FALSE(get_display_bounds(index, &r)) << index;
        EXPECT_FALSE(get_display_usable_bounds(index, &r)) << index;
        EXPECT_FALSE(get_display_name(index, name, sizeof name)) << index;
        EXPECT_EQ(get_display_bits_per_pixel(index), 0) << index;
    }
    EXPECT_EQ(r.x, 7);
    EXPECT_STREQ(name, "keep");
    // The dummy driver's one display: 1024 x 768 XRGB8888 (counted as 32 bits).
    ASSERT_TRUE(get_display_bounds(0, &r));
    EXPECT_EQ(r.width, 1024);
    EXPECT_EQ(r.height, 768);
    EXPECT_EQ(get_display_bits_per_pixel(0), 32);
    EXPECT_TRUE(get_display_name(0, name, sizeof name));

    // Big5 in the engine, UTF-8 on the system's clipboard.
    EXPECT_TRUE(set_clipboard_text("a\t\xA4\xA4\xA4\xE5\n"));
    EXPECT_EQ(get_clipboard_text(), "a\t\xA4\xA4\xA4\xE5\n");
    stop_window_system();
}

// A device reset marks the live textures lost, in every run of the window
// system in the process (stopping it drops SDL's event watches).
TEST(RenderTextures, ADeviceResetMarksTheTexturesLostInEachWindowSystemRun)
{
    for (int run = 0; run < 2; run++) {
        ASSERT_TRUE(start_window_system("sorvane_c"));
        PlatformWindow *window = create_platform_window("t", 0, 0, 0, 0, 0, 64, 64);
        ASSERT_NE(window, nullptr);
        RenderDevice *device = create_render_device(window, 0);
        ASSERT_NE(device, nullptr);
        RenderTexture *texture = create_render_texture(device, TEXTURE_A8R8G8B8, 8, 8);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(render_texture_lost(texture), 0);
        SDL_Event reset = {};
        reset.type = SDL_RENDER_DEVICE_RESET;
        SDL_PushEvent(&reset);
        EXPECT_EQ(render_texture_lost(texture), 1) << "run " << run;
        destroy_render_texture(texture);
        destroy_render_device(device);
        destroy_platform_window(window);
        stop_window_system();
    }
}
