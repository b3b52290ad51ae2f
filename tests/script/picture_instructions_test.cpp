// The background and sprite instructions, run through the interpreter with
// scripts in the assembler's text form.
#include "tests/script/script_fixture.h"

#include <cstring>

#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "scene/layer.h"
#include "script/transition.h"
#include "shell/game_window.h"
#include "text/choice_state.h"
#include "text/message_window.h"

// Runs short scripts through the interpreter and then reads the layers, planes, filters and
// message boxes they changed. The fixture gives each test a windowed device and zeroed layers.
// run() is for bodies that are expected to keep the game going; tests that expect it to close call
// load() and frame() themselves. Boxes shown on errors are collected by the base fixture, so a
// test can check both that one appeared and that none did.
class PictureInstructions : public ScriptTest {
  protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        memset(layers, 0, sizeof layers);
        memset(sprite_colour_filters, 0, sizeof sprite_colour_filters);
    }
    void TearDown() override
    {
        // Layers are released while the device still exists, then the device, then the base
        // fixture: the reverse of SetUp.
        for (int L = 0; L < LAYER_COUNT; L++)
            release_layer(L);
        release_device();
        ScriptTest::TearDown();
    }
    void run(const std::string &body)
    {
        // The yield and end are added here so that a test names only the instructions it is about.
        // frame() returns 1 while the game goes on and 0 when it is closing.
        load("START", body + "    yield\n    end\n");
        EXPECT_EQ(frame(), 1);
    }
};

TEST_F(PictureInstructions, ShowHideAndAdditiveWithCheckedSpriteNumbers)
{
    // Layer 0 is the background and sprite n is layer n + 1, so sprite 2 is layers[3]. Sprites 6
    // and -1 don't exist and are skipped without a box. Any non-zero flag, here 7, is stored as 1.
    run("    bg_show 1\n    sprite_show 2 1\n    sprite_additive 2 7\n    sprite_show 6 1\n    sprite_show -1 1\n");
    EXPECT_EQ(layers[0].visible, 1);
    EXPECT_EQ(layers[3].visible, 1);
    EXPECT_EQ(layers[3].additive, 1);
    for (int L : {1, 2, 4, 5, 6})
        EXPECT_EQ(layers[L].visible, 0) << L;
    layers[0].backdrop = 0x00FFFFFF;
    // Hiding the background also sets its backdrop colour back to 0.
    run("    bg_show 0\n    sprite_show 2 0\n");
    EXPECT_EQ(layers[0].visible, 0);
    EXPECT_EQ(layers[0].backdrop, 0u);
    EXPECT_EQ(layers[3].visible, 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PictureInstructions, PlacesTakeLiteralsOrVariables)
{
    // Sprite 0's rectangle takes its size from this plane: top -6 plus height 200 gives the bottom
    // of 194 below.
    ASSERT_EQ(create_plane(layer_base_plane(1), 100, 200), 1);
    script_vars[40] = -30;
    script_vars[41] = 12;
    run("    bg_place 65000 20 0\n    sprite_place 0 -5 -6 0\n");
    EXPECT_EQ(layers[0].src.left, 65000);  // the background's corner is unsigned
    EXPECT_EQ(layers[0].src.bottom, 620);
    EXPECT_EQ(layers[1].dst.left, -5);
    EXPECT_EQ(layers[1].dst.bottom, 194);
    // The last operand says which coordinates are variable numbers: 3 means both, 2 only y.
    run("    bg_place 40 41 3\n    sprite_place 0 41 40 3\n");
    EXPECT_EQ(layers[0].src.left, -30);
    EXPECT_EQ(layers[0].src.top, 12);
    EXPECT_EQ(layers[1].dst.left, 12);
    EXPECT_EQ(layers[1].dst.top, -30);
    // Only y from a variable; an index past the variables reads 0.
    run("    sprite_place 0 7 -1 2\n");
    EXPECT_EQ(layers[1].dst.left, 7);
    EXPECT_EQ(layers[1].dst.top, 0);
}

TEST_F(PictureInstructions, ColourFilterChoiceAndLayerFilters)
{
    // Sprite 9 is out of range and is ignored without a box, unlike the bad layer number further
    // down.
    run("    sprite_filter 3 -2\n    sprite_filter 9 5\n");
    EXPECT_EQ(sprite_colour_filters[3], -2);
    ASSERT_EQ(create_plane(layer_base_plane(0), 8, 8), 1);
    run("    layer_filter 0 1 2\n");
    EXPECT_EQ(layers[0].filter_strength, 2);
    EXPECT_EQ(layers[0].filter_kind, LAYER_FILTER_BLUR);
    EXPECT_TRUE(boxes().empty());
    // Another kind on a filtered layer, an unknown kind, a missing layer: the box, and the script goes on.
    run("    layer_filter 0 0 1\n    layer_filter 0 5 1\n    layer_filter 9 1 1\n    var 1 10 0 1\n");
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "[0]プレーンのフィルタ適用に失敗しました\r\n");
    EXPECT_EQ(shown[2].text, "[9]プレーンのフィルタ適用に失敗しました\r\n");
    // The var instruction comes after the three failures, so its 1 proves that the script was not
    // stopped.
    EXPECT_EQ(script_vars[10], 1);
    EXPECT_EQ(layers[0].filter_strength, 2);
}

TEST_F(PictureInstructions, BackgroundMode2PutsTheCompositionOnScreen)
{
    for (int p : {1, 9, 10})
        ASSERT_EQ(create_plane(p, 800, 600), 1);
    fill_plane(1, 0x00204080);
    message_window_state.visible = message_window_state.fading = 1;
    choice_fade.running = 1;
    run("    bg_show 2\n");
    EXPECT_EQ(message_window_state.visible, 0);
    EXPECT_EQ(message_window_state.fading, 0);
    EXPECT_EQ(choice_fade.running, 0);
    // Plane 1's colour must reach the front plane, here at the centre of 800 x 600, while the back
    // plane reads 0.
    EXPECT_EQ(read_surface_pixel(plane_surface(transition_state.front_plane), 400, 300), colour_to_pixel(0x00204080));
    EXPECT_EQ(read_surface_pixel(plane_surface(transition_state.back_plane), 400, 300), 0u);
}

TEST_F(PictureInstructions, AMissingImageClosesTheGameWithItsFileName)
{
    load("START", "    bg 0 0 0 0 \"nothing\"\n    var 1 10 0 1\n    yield\n    end\n");
    script_vars[10] = 0;
    EXPECT_EQ(frame(), 0);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File[nothing.gux] could not be opened\r\n");
    EXPECT_EQ(closes_posted(), 1);
    // Still 0, because the script stops at the missing image and never reaches its var
    // instruction.
    EXPECT_EQ(script_vars[10], 0);
    // While the game closes no further box is shown.
    load("START", "    bg 0 0 0 0 \"nothing\"\n    yield\n    end\n");
    frame();
    EXPECT_TRUE(boxes().empty());
    // A sprite number outside 0..5 is refused the same way, naming its image.
    close_allowed = 0;
    load("START", "    sprite 6 0 0 0 0 0 \"chr01\"\n    yield\n    end\n");
    EXPECT_EQ(frame(), 0);
    shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "File[chr01.gux] could not be opened\r\n");
}
