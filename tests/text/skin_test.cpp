// The window skin and the face picture loaded from an image archive made
// with the project's tools.
#include "tests/text/text_fixture.h"

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/screen_effect.h"
#include "shell/config.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/message_window.h"

// Packs small pictures into an image archive, loads them as a window skin and compares pixels of
// plane 1 with blends worked out by hand. A test calls make_skin, then load_window_skin, sets up a
// message, and only then draws the window over a plane filled with a known colour. The skin, the
// face, the configuration and the message are globals, so SetUp gives them a known start and
// TearDown frees the pictures and buffers before the device goes.
class SkinTest : public TextTest {
protected:
    std::string dir, previous;
    void SetUp() override
    {
        TextTest::SetUp();
        // Read before the install folder is made, so TearDown returns to where the test began,
        // whatever the current directory is by then.
        ASSERT_TRUE(get_current_directory(&previous));
        dir = make_install_folder("skin");
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        create_plane(1, 800, 600);
        for (int p : {2, 3, 4})
            create_plane(p, 800, 200);
        create_plane(FACE_COMPOSITE_PLANE, 172, 172);
        ASSERT_EQ(create_message_window_buffers(), 1);
        memset(&message_window_state, 0, sizeof message_window_state);
        // No skin has this number, so the first load cannot be taken for a skin that is already
        // loaded.
        window_skin.number = -1;
        // The base SetUp zeroed the configuration, so x stays 0 and the window stands at (0, 400);
        // the pixel positions below count from there.
        config_values.values[CONFIG_MSG_POS_Y] = 400;
    }
    void TearDown() override
    {
        free_window_skin();
        free_face_picture();
        free_message_window_buffers();
        release_device();
        set_current_directory(previous.c_str());
        TextTest::TearDown();
    }
    std::string png(const std::string &name, const TestPicture &p)
    {
        make_directories(dir + "/src");
        std::string path = dir + "/src/" + name;
        write_test_png(path, p);
        return path;
    }
    // Skin 0 (tests/support/test_skin.h) in CHIP.ARC; with eight_bit 0 its
    // frame masks are replaced by colour images (refused); with_face adds
    // the face picture "face1".
    void make_skin(int eight_bit = 1, int with_face = 0)
    {
        write_test_skin(dir + "/pack");
        if (!eight_bit) {
            // The first entry is the container to write, the rest are its pictures. It overwrites
            // the mask file just written by write_test_skin, so this step must follow that one and
            // come before the packing.
            std::vector<std::string> masks = {dir + "/pack/WinBase0.msk"};
            // Thirty pictures of the sizes the frames have: 800 x 200 for frame 0, 200 x 40 for
            // frame 29 and 4 x 4 for the others. Three channels instead of one are what makes them
            // colour images.
            for (int f = 0; f < 30; f++)
                masks.push_back(png("c" + std::to_string(f) + ".png", solid_picture(f == 0 ? 800 : f == 29 ? 200 : 4,
                                                                           f == 0 ? 200 : f == 29 ? 40 : 4, 3, 255)));
            encode_test_container(masks);
        }
        if (with_face) {
            encode_test_container({dir + "/pack/face1.gux", png("face.png", solid_picture(172, 172, 3, 0xC0))});
            // A single channel at 8 bits, full everywhere, so the face's 0xC0 reaches the screen
            // unchanged.
            encode_test_container({"--bits", "8", dir + "/pack/face1.msk", png("facemask.png", solid_picture(172, 172, 1, 255))});
        }
        std::string err;
        // Packs the folder as it stands, so every replaced or added file has to be written by now.
        ASSERT_EQ(run_command({"arc", "pack", dir + "/CHIP.ARC", dir + "/pack"}, nullptr, &err), 0) << err;
    }
    // A message of name and text shown at once, its window's background to
    // be built on the next draw.
    static void show_at_once(const char *name, const char *text)
    {
        config_values.values[CONFIG_EFFECT_SKIP] = 1;
        config_values.values[CONFIG_MSG_SPEED] = 4;
        reset_message_for_text(text);
        message_state.has_name = 1;
        strcpy(message_state.name, name);
        // The parsers rewrite the text in place: ruby first, then the codes, and the layout
        // measures what is left.
        parse_ruby(message_state.text, 0);
        parse_message_codes(15, message_state.text, 0, 0);
        layout_message_text();
        message_state.shown = message_state.waiting = message_state.full_redraw = 1;
        show_message_window();
    }
    // The blue byte of a screen pixel.
    static int scene_blue(int x, int y) { return (int)(read_surface_pixel(plane_surface(1), x, y) & 0xFF); }
    // One channel of a skin frame of full mask blended at alpha (the mask
    // scaled by alpha / 256, then m + 1 of 256).
    static int blended(int under, int over, int alpha)
    {
        // With alpha 255 a full mask becomes 255 * 255 >> 8 = 254, not 255.
        int m = 255 * alpha >> 8;
        // The added 1 makes a full weight of 256 possible, and a zero mask stays 0 so that it
        // leaves the pixel alone. For 0x30 over 0xFF at alpha 255, a is 255 and the result (255 *
        // 1 + 48 * 255) >> 8 = 48.
        int a = m ? m + 1 : 0;
        return (under * (256 - a) + over * a) >> 8;
    }
};

TEST_F(SkinTest, LoadsFramesMasksHitMapAndBars)
{
    make_skin();
    ASSERT_EQ(load_window_skin(0), 1);
    EXPECT_EQ(window_skin.frame_count, 30);
    // Frame 29 is the name plate; the drawing tests below take their plate pixels from this place
    // and width.
    EXPECT_EQ(window_skin.frames[29].x, 20);
    EXPECT_EQ(window_skin.frames[29].y, 10);
    EXPECT_EQ(window_skin.frames[29].width, 200);
    // The screen row comes first, then the column. The result is the part's number, 0 for a point
    // of the window on no part, and -1 for a point outside the window.
    EXPECT_EQ(hit_test_message_window(400 + 55, 105), 3);
    EXPECT_EQ(hit_test_message_window(400 + 55, 115), 0);
    EXPECT_EQ(hit_test_message_window(399, 105), -1);
    // A window far up and left: nothing under the cursor, and no overflow.
    config_values.values[CONFIG_MSG_POS_X] = config_values.values[CONFIG_MSG_POS_Y] = INT32_MIN;
    // Taking INT32_MIN from 455 gives 2147484103, more than 32 signed bits hold, so the offset
    // cannot be a plain int subtraction.
    EXPECT_EQ(hit_test_message_window(400 + 55, 105), -1);
    // The window goes back to its place, so that the -1 at the end comes from the missing skin and
    // not from the position.
    config_values.values[CONFIG_MSG_POS_X] = 0;
    config_values.values[CONFIG_MSG_POS_Y] = 400;
    EXPECT_NE(plane_surface(CHOICE_BAR_PLANE), nullptr);
    EXPECT_EQ(load_window_skin(0), 1) << "the loaded skin at once";
    EXPECT_EQ(load_window_skin(5), 0) << "a missing skin";
    // A failed load also drops the skin that was there: the point that hit part 3 before now hits
    // nothing.
    EXPECT_EQ(window_skin.frame_count, 0);
    EXPECT_EQ(hit_test_message_window(400 + 55, 105), -1);
}

TEST_F(SkinTest, MasksMustBeEightBit)
{
    // One picture of the wrong depth refuses the whole skin, and the hit map must not be left
    // behind by the failed load.
    make_skin(0);
    EXPECT_EQ(load_window_skin(0), 0);
    EXPECT_EQ(window_skin.hit_map.bytes, nullptr);
}

TEST_F(SkinTest, WindowShowsTheSkinAndTheNamePlate)
{
    make_skin(1, 1);
    ASSERT_EQ(load_window_skin(0), 1);
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    config_values.values[CONFIG_MSG_SPEED] = 4;
    reset_message_for_text("ab");
    message_state.has_name = 1;
    strcpy(message_state.name, "N");
    parse_ruby(message_state.text, 0);
    parse_message_codes(15, message_state.text, 0, 0);
    layout_message_text();
    message_state.shown = message_state.waiting = message_state.full_redraw = 1;
    show_message_window();
    fill_plane(1, 0);
    draw_message_window(1, 0, 15);
    // This pixel lies right of the plate and away from the text, so it shows frame 0 alone: 0x30
    // over black at alpha 255 gives 0x2F, within the bound.
    uint32_t base = read_surface_pixel(plane_surface(1), 700, 400 + 150) & 0xFF;
    EXPECT_GE(base, 0x2E) << "frame 0 over the scene at the window alpha";
    uint32_t plate = read_surface_pixel(plane_surface(1), 25, 400 + 15) & 0xFF;
    EXPECT_GE(plate, 0x8E) << "the name plate at its placement";
    redraw_message_text(0);
    draw_message_window(1, 0, 15);
    EXPECT_GE(read_surface_pixel(plane_surface(1), 25, 400 + 15) & 0xFF, 0x8Eu) << "a plain redraw keeps the plate";
    // The text starts at (49, 86) in the window; 2 and 4 more land inside the first glyph's solid
    // box.
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 49 + 2, 400 + 86 + 4) & 0xFFFFFF, 0xFFFFFFu) << "and the text";

    EXPECT_EQ(load_face_picture("face1"), 1);
    EXPECT_EQ(face_picture.loaded, 1);
    EXPECT_EQ(load_face_picture("../x"), 0);
    // A refused name also unloads the face that was there, so it is loaded again before the
    // drawing.
    EXPECT_EQ(face_picture.loaded, 0);
    EXPECT_EQ(load_face_picture("face1"), 1);
    draw_face_picture();
    EXPECT_EQ(face_picture.drawn, 1);
    // With the window at (0, 400) the face covers x -47 to 124 and y 408 to 579, its left 47
    // columns off the screen.
    EXPECT_EQ(read_surface_pixel(plane_surface(1), 10, 400 + 100) & 0xFF, 0xC0u) << "the face at (x - 47, y + 8)";
}

// A window standing partly off the screen (the window jitter moves it up to
// 16 pixels either way) is drawn where it shows, its text with it; nothing
// of it goes outside its place.
TEST_F(SkinTest, WindowPartlyOffTheScreenIsDrawnWhereItShows)
{
    make_skin();
    ASSERT_EQ(load_window_skin(0), 1);
    const int white = 0xFF, base = blended(0xFF, 0x30, 255);
    // The place is MsgPos with x held to at most 0 and y to at most 400, so (-16, 416) shows at
    // (-16, 400) and (10, 390) at (0, 390). Negative values stand: (-700, -150) leaves a corner of
    // 100 x 50 pixels on the screen.
    struct {
        int msg_x, msg_y, x, y; // MsgPos, the window's place
    } cases[] = {{-16, 416, -16, 400}, {-5, 384, -5, 384}, {10, 390, 0, 390}, {-700, -150, -700, -150}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.msg_x << ", " << c.msg_y);
        config_values.values[CONFIG_MSG_POS_X] = c.msg_x;
        config_values.values[CONFIG_MSG_POS_Y] = c.msg_y;
        show_at_once("N", "ab");
        fill_plane(1, 0x00FFFFFF);
        draw_message_window(1, 0, 15);
        int right = c.x + 800, bottom = c.y + 200;
        // Row 180 of the window is below the plate and the text, so only frame 0 shows there.
        // Column 0 is inside the window in every case, as x is never above 0.
        EXPECT_EQ(scene_blue(0, bottom - 20), base) << "the window's left on screen";
        EXPECT_EQ(scene_blue(right - 1, bottom - 20), base) << "its right end";
        // A right end at 800 is the screen's own edge, with no pixel beyond it to read.
        if (right < 800) {
            EXPECT_EQ(scene_blue(right, bottom - 20), white) << "right of it";
        }
        if (c.y > 0) {
            EXPECT_EQ(scene_blue(400, c.y - 1), white) << "above it";
        }
        // At x -700 the text would start at -651, off the screen, so that case has no text to look
        // for.
        if (c.x + 49 >= 0) {
            EXPECT_EQ(read_surface_pixel(plane_surface(1), c.x + 49 + 2, c.y + 86 + 4) & 0xFFFFFF, 0xFFFFFFu)
                << "its text";
        }
    }
    config_values.values[CONFIG_MSG_POS_X] = 0;
    config_values.values[CONFIG_MSG_POS_Y] = 400;
}

// While the window jitter runs, frame 0 and the name plate are blended twice,
// moved right and then left by the effect's ticks, at a half and then three
// quarters of the window alpha; at the edges one blend shows alone.
TEST_F(SkinTest, WindowJitterBlendsTheBaseAndThePlateTwice)
{
    make_skin();
    ASSERT_EQ(load_window_skin(0), 1);
    const int white = 0xFF, base = 0x30, plate = 0x90, ticks = 3;
    const int half = 255 / 2, three_quarters = 255 * 3 / 4;
    // The second blend goes over the result of the first: white 255 becomes 152 at alpha 127, then
    // 74 at alpha 191. Swapping the two alphas would give another value.
    const int base_twice = blended(blended(white, base, half), base, three_quarters);
    struct Case {
        int jitter;
        int x, y; // in the window
        int expected;
        const char *what;
    };
    // The plate covers columns 20 to 219 and rows 10 to 49. Columns 18 and 221 are the second ones
    // outside it and 1 and 798 the second ones inside the window, so a shift of at least two
    // pixels leaves a single blend there.
    const Case cases[] = {
        {0, 400, 150, blended(white, base, 255), "frame 0 once at the window alpha"},
        {0, 100, 12, blended(blended(white, base, 255), plate, 255), "the plate once"},
        {1, 400, 150, base_twice, "frame 0 twice"},
        {1, 1, 150, blended(white, base, three_quarters), "the left edge: only the blend moved left"},
        {1, 798, 150, blended(white, base, half), "the right edge: only the blend moved right"},
        {1, 100, 12, blended(blended(base_twice, plate, half), plate, three_quarters), "the plate twice"},
        {1, 18, 12, blended(base_twice, plate, three_quarters), "left of the plate: moved left only"},
        {1, 221, 12, blended(base_twice, plate, half), "right of the plate: moved right only"},
    };
    for (int jitter : {0, 1}) {
        screen_effect = ScreenEffect{};
        if (jitter) {
            screen_effect.effect_type = SCREEN_EFFECT_WINDOW_JITTER;
            screen_effect.ticks = ticks;
        }
        show_at_once("N", "ab");
        fill_plane(1, 0x00FFFFFF);
        draw_message_window(1, 0, 15);
        for (const Case &c : cases) {
            // The table holds the rows of both passes; each pass checks its own.
            if (c.jitter == jitter) {
                EXPECT_EQ(scene_blue(c.x, 400 + c.y), c.expected) << c.what;
            }
        }
    }
    // SetUp does not clear this global, so the jitter would otherwise run on into the next test.
    screen_effect = ScreenEffect{};
}
