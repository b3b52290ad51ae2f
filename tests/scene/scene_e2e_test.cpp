// End to end: scripts animate, move and fade sprites, wait for tracks and
// motions, show the top image, the inset panel and the overlay, and a game
// saved with all of it loads back. The real program runs headless on the
// virtual clock; pictures are made with gux, animations with anm, scripts
// with ryk.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/script_vars.h"
#include "graphics/device.h"
#include "media/movie.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "screens/save_files.h"
#include "script/transition.h"
#include "tests/scene/animation_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

static std::vector<uint32_t> frame_pixels()
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    return frame;
}

static uint32_t rgb_at(const std::vector<uint32_t> &frame, int x, int y)
{
    return frame[(size_t)y * 800 + x] & 0xFFFFFF;
}

// Frames until variable v becomes 1; the number of frames that took, or -1.
static int frames_until_set(int v, int limit)
{
    for (int n = 0; n < limit; n++) {
        if (script_vars[v] == 1)
            return n;
        if (run_game_frames(1) != 1)
            return -1;
    }
    return -1;
}

static std::string start_scene_game(const std::string &script)
{
    std::string game = make_test_game("game", script);
    add_animation_archives(game);
    install_test_game(game);
    EXPECT_TRUE(start_game({}, 1000));
    return game;
}

TEST(SceneEndToEnd, TheScriptWaitsForAMoveAndATrackAndShowsItsPictures)
{
    start_scene_game("    layer_anim 1 100 50 0 \"achr\"\n"
                     "    track_start 1 0 0\n"
                     "    layer_move 1 200 0 300 0 0 0\n"
                     "    motion_a 0 0 0 0\n"
                     "    var 1 500 0 1\n"
                     "    top_image 0 10 10 \"top1\"\n"
                     "    inset 300 400 0 0 \"inset1\"\n"
                     "    track_finish 1 0 1\n"
                     "    var 1 501 0 1\n"
                     "idle:\n"
                     "    yield\n"
                     "    jump idle\n");
    ASSERT_EQ(run_game_frames(10), 10);
    // Half way: the sprite is on its way and the script still waits.
    EXPECT_EQ(script_vars[500], 0);
    int x = layers[1].dst.left;
    EXPECT_GT(x, 150);
    EXPECT_LT(x, 250);
    std::vector<uint32_t> frame = frame_pixels();
    EXPECT_EQ(rgb_at(frame, x + 1, 51), ANIM_BASE);
    EXPECT_EQ(rgb_at(frame, x - 2, 51), 0u);
    // The move ends after 300 ms; the script goes on and waits for the track.
    int waited = frames_until_set(500, 40);
    EXPECT_GE(waited, 8);
    EXPECT_LE(waited, 14);
    EXPECT_EQ(layers[1].dst.left, 300);
    EXPECT_EQ(script_vars[501], 0);
    ASSERT_EQ(any_track_waited(), 1);
    // The looping track ends its pass (200 ms at most) and lets the script on.
    EXPECT_LE(frames_until_set(501, 20), 15);
    EXPECT_EQ(layer_animations[1].states[0].finished, 1);
    ASSERT_EQ(run_game_frames(1), 1);
    frame = frame_pixels();
    EXPECT_EQ(rgb_at(frame, 12, 12), TOP_COLOUR);
    EXPECT_EQ(rgb_at(frame, 310, 410), INSET_LEFT);
    EXPECT_EQ(rgb_at(frame, 301, 51), ANIM_BASE);
    EXPECT_EQ(rgb_at(frame, 321, 71), ANIM_FRAME2);  // the last frame of the pass stays
    stop_game();
}

TEST(SceneEndToEnd, MotionWithoutWaitLetsOnlyItsListRun)
{
    start_scene_game("    sprite 0 0 0 0 0 0 \"chr02\"\n"
                     "    layer_move 1 0 100 600 0 0 0\n"
                     "    motion_a 1 0 0 0\n"
                     "    var 1 500 0 1\n"   // on the no-wait list: runs at once
                     "    test_motion\n"
                     "    sprite_show 1 1\n" // not on it: waits for the motion's end
                     "    var 1 501 0 1\n"
                     "idle:\n"
                     "    yield\n"
                     "    jump idle\n");
    ASSERT_EQ(run_game_frames(3), 3);
    EXPECT_EQ(script_vars[500], 1);
    EXPECT_EQ(script_vars[VAR_MOTION_A_RUNS], 1);
    EXPECT_EQ(script_vars[501], 0);
    int waited = frames_until_set(501, 60);
    EXPECT_GE(waited, 30);
    EXPECT_LE(waited, 42);
    EXPECT_EQ(layers[1].dst.top, 100);
    stop_game();
}

TEST(SceneEndToEnd, SavedAnimationAndPicturesLoadBack)
{
    start_scene_game("    bg 0 0 0 0 \"bg01\"\n"
                     "    layer_anim 1 100 50 0 \"achr\"\n"
                     "    track_start 1 0 0\n"
                     "    anim_image 1 0 0 12 3\n"
                     "    overlay 6 \"aover\"\n"
                     "    top_image 0 600 500 \"top1\"\n"
                     "    sprite_zoom 0 200 200 0\n"
                     "idle:\n"
                     "    yield\n"
                     "    jump idle\n");
    ASSERT_EQ(run_game_frames(3), 3);
    ASSERT_EQ(layers[1].transformed, 1);
    ASSERT_TRUE(save_game(1, 0));
    // The game goes on elsewhere: another picture in the sprite, no overlay.
    ASSERT_EQ(load_sprite_image(0, "chr02", 0, 0, 0, 0), LAYER_LOAD_OK);
    free_overlay_picture();
    hide_top_image();
    ASSERT_TRUE(load_game(1, 0));
    EXPECT_EQ(layers[1].animated, 1);
    EXPECT_EQ(layers[1].transformed, 1);
    EXPECT_EQ((int32_t)layer_animations[1].placements[1].x, 12);  // the saved placement
    EXPECT_EQ(layer_animations[1].states[0].running, 1);
    EXPECT_EQ(overlay_picture.shown, 1);
    EXPECT_EQ(top_image.top_shown, 1);
    // The load's transition (a line jitter over 500 ms) ends first.
    for (int n = 0; n < 60 && transition_state.active; n++)
        ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(transition_state.active, 0);
    ASSERT_EQ(run_game_frames(1), 1);
    std::vector<uint32_t> frame = frame_pixels();
    EXPECT_EQ(rgb_at(frame, 610, 510), TOP_COLOUR);
    EXPECT_EQ(rgb_at(frame, 10, 300), FIXTURE_LEFT);     // the background where the overlay's mask is 0
    EXPECT_EQ(rgb_at(frame, 700, 10), OVERLAY_COLOUR);   // the overlay over the background
    // The sprite at twice its size about its top edge's middle: 80 x 80 from (80, 50).
    EXPECT_EQ(rgb_at(frame, 82, 120), ANIM_BASE);
    EXPECT_EQ(rgb_at(frame, 82, 135), FIXTURE_LEFT);
    stop_game();
}

TEST(SceneEndToEnd, AMovieInTheInsetPanelIsShownAndEndsWithThePanel)
{
    std::string game = make_test_game("game", "    var 1 970 0 200\n"
                                              "    var 1 971 0 100\n"
                                              "    movie 3 \"in.mpg\"\n"
                                              "    wait_ms 300\n"
                                              "    inset_show 0\n"
                                              "idle:\n"
                                              "    yield\n"
                                              "    jump idle\n");
    std::string err;
    ASSERT_EQ(run_command({tool_path("moviegen"), game + "/in.mpg", "--size", "160x120", "--frames", "5", "--silent"},
                          nullptr, &err),
              0)
        << err;
    install_test_game(game);
    ASSERT_TRUE(start_game({}, 1000));
    ASSERT_EQ(run_game_frames(5), 5);
    EXPECT_EQ(movie_mode, MOVIE_MODE_INSET);
    EXPECT_EQ(inset_panel.panel_shown, 1);
    EXPECT_EQ(inset_panel.panel_dst.left, 200);
    EXPECT_EQ(inset_panel.panel_src.right, 160);
    std::vector<uint32_t> frame = frame_pixels();
    EXPECT_EQ(rgb_at(frame, 150, 150), 0u);  // beside the panel
    // Inside: a movie frame (blue 90 in every frame, red and green by frame).
    uint32_t in = rgb_at(frame, 280, 160);
    EXPECT_NEAR((int)(in & 0xFF), 90, 12);
    EXPECT_GT((int)((in >> 8) & 0xFF), 60);
    // Hiding the panel ends its movie.
    ASSERT_EQ(run_game_frames(25), 25);
    EXPECT_EQ(movie_mode, MOVIE_MODE_NONE);
    EXPECT_EQ(inset_panel.panel_shown, 0);
    stop_game();
}

// A digest of the presented frame: the frames of two plays are compared by it.
static uint64_t frame_digest()
{
    std::vector<uint32_t> frame = frame_pixels();
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : frame)
        h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

// What a play shows pass by pass: the frame's digest, the panel's picture
// rectangle and window, the top image's place.
struct ScenePass {
    uint64_t digest;
    Rect src, dst;
    int top_x, top_y;
    bool operator==(const ScenePass &o) const
    {
        return digest == o.digest && memcmp(&src, &o.src, sizeof src) == 0 && memcmp(&dst, &o.dst, sizeof dst) == 0 &&
               top_x == o.top_x && top_y == o.top_y;
    }
};

static std::vector<ScenePass> play_passes(int n)
{
    std::vector<ScenePass> passes;
    for (int i = 0; i < n && run_game_frames(1) == 1; i++)
        passes.push_back({frame_digest(), inset_panel.panel_src, inset_panel.panel_dst, top_image.top_x,
                          top_image.top_y});
    return passes;
}

// A game saved in the middle of an inset scroll and a top-image move, loaded
// by a new run of the program whose clock is much younger than the saving
// run's: once the load's transition is over, every frame is the one the
// uninterrupted play showed at the same time, through the scroll, the glide
// the script starts after it, and the move.
TEST(SceneEndToEnd, AGameLoadedByAYoungerClockMovesOnAsTheUninterruptedPlay)
{
    std::string game = make_test_game("game", "    bg 0 0 0 0 \"bg01\"\n"
                                              "    top_image 0 600 500 \"top1\"\n"
                                              "    top_move 100 80 2500\n"
                                              "    inset 100 100 0 0 \"inset1\"\n"
                                              "    inset_rect 0 0 100 150\n"
                                              "    inset_scroll 100 0 1500\n"
                                              "    inset_glide 300 200 1500 0 0 0 0\n"
                                              "idle:\n"
                                              "    yield\n"
                                              "    jump idle\n");
    add_animation_archives(game);
    install_test_game(game);
    ASSERT_TRUE(start_game({}, 3000000));
    for (int n = 0; n < 10 && !inset_panel.scroll_on; n++)
        ASSERT_EQ(run_game_frames(1), 1);
    ASSERT_EQ(inset_panel.scroll_on, 1);
    ASSERT_EQ(run_game_frames(40), 40);
    ASSERT_TRUE(save_game(1, 0));
    const int PASSES = 200, TRANSITION_PASSES = 35;
    std::vector<ScenePass> uninterrupted = play_passes(PASSES);
    ASSERT_EQ(inset_panel.glide_on, 0) << "the glide has ended";
    ASSERT_EQ(stop_game(), 0);

    ASSERT_TRUE(start_game({"/lsave001.sorvaneSave-Varnholt"}, 1000));
    std::vector<ScenePass> loaded = play_passes(PASSES);
    ASSERT_EQ(loaded.size(), uninterrupted.size());
    for (int i = TRANSITION_PASSES; i < PASSES; i++)
        ASSERT_TRUE(loaded[i] == uninterrupted[i])
            << "pass " << i << ": panel picture at " << loaded[i].src.left << " (uninterrupted "
            << uninterrupted[i].src.left << "), window at " << loaded[i].dst.left << " ("
            << uninterrupted[i].dst.left << "), top image at " << loaded[i].top_x << " ("
            << uninterrupted[i].top_x << ")";
    stop_game();
}
