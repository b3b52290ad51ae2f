// End to end: the graphics device made again in the middle of a play (a
// display change, the switch to full screen and back, a new colour depth of
// 16 bits) leaves the frames that follow as the play without it shows them,
// whatever the scene was doing: every plane, texture and kept picture is
// rebuilt, and the text drawn on the message window's own planes too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "graphics/device.h"
#include "media/movie.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/device_remake.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

const uint32_t SEED = 4711;

struct Probe {
    const char *name;
    const char *script;  // run before the idle loop
    int before, after;   // passes before the first re-creation, and watched from it
    int first_compared;  // a transition, which a re-creation ends, shows its end from here
    int at_16;           // also made again from 32 to 16 bits
    int movie_mode = 0;  // the movie playing when the device is made again
};

const char *const IDLE = "idle:\n"
                         "    yield\n"
                         "    jump idle\n";

const Probe PROBES[] = {
    {"the scene's effects at once",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    movie 2 \"bg.mpg\"\n"
     "    weather 2 1 1\n"
     "    fog 255 0 0 96 96 0 0 0 0 0\n"
     "    ticker 0 560 12 24 15 2 0 800 \"TICKER\"\n"
     "    chapter_title \"Chapter\"\n"
     "    chapter_show\n"
     "    clock 13 5\n"
     "    mat_load 0 \"spark\"\n"
     "    mat_start 0 0 600 300 0 0\n"
     "    sprite 0 0 300 0 0 0 \"chr01\"\n"
     "    layer_anim 2 300 200 0 \"achr\"\n"
     "    track_start 2 0 0\n"
     "    inset 100 100 0 0 \"inset1\"\n"
     "    inset_rect 0 0 200 150\n"
     "    top_image 0 600 450 \"top1\"\n"
     "    top_move 100 500 9000\n"
     "    fairy 2 1000 250\n"
     "    var 1 991 0 1\n"
     "    crosshair 0 200 150\n"
     "    tint_pulse 3 200 0 0x000000FF\n"
     "    layer_move 1 300 100 4500 0 0 0\n"
     "    transition 0 0 0\n"
     "    motion_a 0 0 0 0\n",
     30, 30, 0, 1, 3},
    {"a zoomed and rotated sprite, a screen effect",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    sprite 0 200 100 0 0 0 \"chr01\"\n"
     "    sprite_zoom 0 150 150 0\n"
     "    transition 0 0 0\n"
     "    screen_effect 6 -1 0 0 0 0 0\n",
     20, 20, 0, 0},
    {"a message window fading in",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    var 1 972 0 600\n"
     "    message 1 0 15 \"hello%K\"\n",
     10, 40, 0, 0},
    {"filtered, zoomed and rotated layers, a zoomed and blurred scene",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    sprite 0 200 100 0 0 0 \"chr01\"\n"
     "    layer_anim 2 300 200 0 \"achr\"\n"
     "    track_start 2 0 0\n"
     "    transition 0 0 0\n"
     "    layer_filter 0 1 2\n"
     "    layer_filter 0 1 1\n"
     "    layer_filter 2 0 1\n"
     "    sprite_zoom 0 150 120 300\n"
     "    var 1 984 0 1500\n"
     "    var 1 985 0 400\n"
     "    var 1 986 0 300\n"
     "    var 1 999 0 6\n",
     20, 20, 0, 1},
    {"a layer's zoom and rotation under way, rain behind a mask on a zoomed background",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    bg_zoom 150 150 400 300\n"
     "    sprite 0 200 100 0 0 0 \"chr01\"\n"
     "    transition 0 0 0\n"
     "    weather_mask \"mask1\"\n"
     "    weather 2 1 1\n"
     "    layer_zoom 1 200 200 0 900 3000 0 0 0\n"
     "    motion_b 0 0 0 0\n",
     30, 30, 0, 0},
    {"a message shown whole",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    message 1 0 15 \"hello%K\"\n",
     20, 10, 0, 1},
    {"a choice shown",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    message 1 0 15 \"which%K\"\n"
     "    choice 2\n"
     "    item 1 \"one\" 0 0 6 idle\n"
     "    item 2 \"two\" 0 0 6 idle\n",
     20, 20, 0, 0},
    {"page mode",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    page_mode 1\n"
     "    message 1 0 15 \"line one%K\"\n"
     "    message 2 0 15 \"line two%K\"\n",
     20, 20, 0, 0},
    {"a transition",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    sprite 0 200 100 0 0 0 \"chr01\"\n"
     "    transition 25 600 0\n",
     10, 60, 40, 0},
    {"the Direct3D shatter",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    sprite 0 200 100 0 0 0 \"chr01\"\n"
     "    transition 47 600 0\n",
     10, 60, 40, 0},
    {"a movie in the inset panel",
     "    bg 0 0 0 0 \"bg01\"\n"
     "    transition 0 0 0\n"
     "    var 1 970 0 200\n"
     "    var 1 971 0 100\n"
     "    movie 3 \"bg.mpg\"\n",
     20, 20, 0, 0, 4},
    {"a full-screen movie",
     "    movie 0 \"bg.mpg\"\n",
     20, 20, 0, 0, 1},
};

// The device made again twice, as a display change at `before` and by the
// full screen and back half-way through the passes watched.
enum Play { KEPT, REMADE };

// A play of the probe's start script as a new program's, at 32 bits or at
// 16 (for REMADE: from 32 bits to 16 by the display change); the frames of
// the `after` passes from `before` on.
std::vector<FrameBands> play(const std::string &game, const Probe &p, Play how, int at_16)
{
    forget_effect_scene_game();
    install_test_game(game);
    force_screen_format(at_16 && how == KEPT ? &FORMAT_RGB565 : nullptr);
    EXPECT_TRUE(start_game({}, 1000));
    seed_random(SEED);
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    EXPECT_EQ(run_game_frames(p.before), p.before);
    EXPECT_EQ(movie_mode, p.movie_mode) << "the movie plays";
    std::vector<FrameBands> seen;
    if (how == REMADE) {
        DeviceRemake first = at_16 ? REMAKE_TO_16_BITS : REMAKE_DISPLAY_CHANGE;
        remake_graphics_device(first);
        seen = watch_frame_bands(1);
        EXPECT_EQ(presented_pixel(400, 300), 0u) << "the switch shows black";
        EXPECT_EQ(presented_pixel(20, 20), 0u) << "the switch shows black";
        EXPECT_EQ(graphics_device.bits_per_pixel, at_16 ? 16 : 32);
    }
    for (const FrameBands &f : watch_frame_bands(p.after / 2 - (int)seen.size()))
        seen.push_back(f);
    if (how == REMADE)
        remake_graphics_device(REMAKE_FULL_SCREEN_AND_BACK);
    for (const FrameBands &f : watch_frame_bands(p.after - (int)seen.size()))
        seen.push_back(f);
    EXPECT_EQ(graphics_device.bits_per_pixel, at_16 ? 16 : 32);
    stop_game();
    force_screen_format(nullptr);
    return seen;
}

class DeviceRecreation : public testing::Test {
  protected:
    void TearDown() override
    {
        force_screen_format(nullptr);
        forget_effect_scene_game();
    }
};

} // namespace

TEST_F(DeviceRecreation, EveryStateOfPlayShowsOnAsWithoutIt)
{
    std::string game = make_effect_scene_game("device-remade", "");
    // The rain's mask: the left half of the screen.
    TestPicture mask;
    mask.width = 800;
    mask.height = 600;
    mask.channels = 2;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            mask.pixels.insert(mask.pixels.end(), {128, (uint8_t)(x < 400 ? 255 : 0)});
    write_test_png(game + "/mask1.png", mask);
    std::string err;
    ASSERT_EQ(run_command({"fil", "encode", game + "/mask1.png", game + "/chip/mask1.fil"}, nullptr, &err), 0) << err;
    ASSERT_EQ(run_command({"arc", "pack", game + "/CHIP.ARC", game + "/chip"}, nullptr, &err), 0) << err;
    for (const Probe &p : PROBES) {
        SCOPED_TRACE(p.name);
        write_test_file(game + "/start.txt", std::string(p.script) + IDLE);
        ASSERT_EQ(run_command({"ryk", "asm", game + "/start.txt", game + "/START.ryk"}, nullptr, &err), 0) << err;
        for (int at_16 = 0; at_16 <= p.at_16; at_16++) {
            SCOPED_TRACE(at_16 ? "from 32 bits to 16" : "at 32 bits");
            std::vector<FrameBands> kept = play(game, p, KEPT, at_16), remade = play(game, p, REMADE, at_16);
            EXPECT_EQ(differing_passes(remade, kept, std::max(p.first_compared, 1)), "")
                << "the display change at pass 0, full screen and back at pass " << p.after / 2;
        }
    }
}
