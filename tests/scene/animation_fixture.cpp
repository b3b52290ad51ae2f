// Fixture pictures and animation files of the scene tests.
#include "tests/scene/animation_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "scene/sprite_draw.h"
#include "script/transition.h"
#include "text/message_window.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_start_pictures.h"
#include "tests/support/test_support.h"

// Frame lines give an image number and a time in milliseconds. Image numbers count from 0, so
// "frame 1" shows the container's second picture, achr2. Track 2's number 0 draws nothing, since
// the base picture is not a track frame.
const char *const ACHR_ANM = "set achr\n"
                             "track 0 loop\n"
                             "  frame 1 100\n"
                             "  frame 2 100\n"
                             "track 1\n"
                             "  frame 2 50\n"
                             "track 2\n"
                             "  frame 0 10\n";

// The third number of a frame is the share of its time spent cross-fading, in percent: with 100 of
// 1000 ms, the fade stands at 0.5 after 500 ms.
const char *const ABG_ANM = "set abg\n"
                            "track 0\n"
                            "  frame 1 1000 100\n";

// Numbers the folders anm0, anm1 and so on, so that several files made in one process keep their
// sources and results apart.
static int anm_count = 0;

std::string make_anm_file(const std::string &text)
{
    std::string dir = make_test_folder("anm" + std::to_string(anm_count++));
    write_test_file(dir + "/in.txt", text);
    run_fixture_tool({tool_path("anm"), "make", dir + "/out.anm", dir + "/in.txt"});
    return read_test_file(dir + "/out.anm");
}

uint32_t screen_pixel(uint32_t rgb)
{
    // Swaps red and blue, because colour_to_pixel takes red in the low byte: 0xFF8000 becomes
    // 0x0080FF. The top byte of rgb must be 0, or the unmasked shift would mix it into green.
    return colour_to_pixel(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | (rgb >> 16));
}

// One picture of a container: its PNG and where gux places it.
struct FixturePicture {
    const char *file;
    int width, height, grey;
    // Gives the colour at (x, y) as 0xRRGGBB, or a level 0..255 when grey is set.
    std::function<uint32_t(int, int)> pixel;
    const char *placement;  // "" or "@x,y" with an optional "+key"
};

// Writes each picture as a PNG into work, then has gux join them into out in list order, which
// sets their image numbers. The list must not be empty.
static void encode(const std::string &work, const std::string &out, const std::vector<FixturePicture> &images)
{
    std::vector<std::string> argv = {tool_path("gux"), "encode"};
    // The first picture decides the depth of the whole container, so colour and grey pictures
    // cannot share one.
    if (images[0].grey) {
        argv.push_back("--bits");
        argv.push_back("8");
    }
    argv.push_back(out);
    for (const FixturePicture &p : images) {
        std::string png = work + "/" + p.file + ".png";
        write_fixture_png(png, p.width, p.height, p.grey, p.pixel);
        // The placement is joined straight to the path, as in "achr2.png@5,5".
        argv.push_back(png + p.placement);
    }
    run_fixture_tool(argv);
}

static std::function<uint32_t(int, int)> solid(uint32_t c)
{
    // The colour is captured by value, since the function returned outlives the parameter.
    return [c](int, int) { return c; };
}

void add_animation_archives(const std::string &game)
{
    // The loose PNGs stay in a folder of their own, which keeps them out of the packed archives.
    std::string work = make_test_folder("anim_sources");
    std::string chip = make_test_folder("anim_chip"), chip_a = make_test_folder("anim_chip_a");
    // The scene archive of the background keeps its pictures too.
    add_scene_archives(game);
    // Unpacked after add_scene_archives has made it and before the pack below writes the same
    // path, so the new CHIP.ARC holds the old pictures and the added ones.
    run_fixture_tool({tool_path("arc"), "extract", game + "/CHIP.ARC", chip});
    encode(work, chip_a + "/achr.gux",
           {{"achr1", 40, 40, 0, solid(ANIM_BASE), ""},
            {"achr2", 10, 10, 0, solid(ANIM_FRAME1), "@5,5"},
            {"achr3", 10, 10, 0, [](int x, int) { return x == 0 ? 0x00FF00u : (uint32_t)ANIM_FRAME2; }, "@20,20+key"}});
    // One mask of the base picture's size, 40 x 40, serves the set.
    encode(work, chip_a + "/achr.msk", {{"achrm", 40, 40, 1, solid(255), ""}});
    write_test_file(chip_a + "/achr.anm", make_anm_file(ACHR_ANM));
    encode(work, chip_a + "/aover.gux", {{"aover", 800, 600, 0, solid(OVERLAY_COLOUR), ""}});
    encode(work, chip_a + "/aover.msk", {{"aoverm", 800, 600, 1, [](int, int y) { return y < 100 ? 255u : 0u; }, ""}});
    encode(work, chip_a + "/abad.gux", {{"abad", 800, 599, 0, solid(OVERLAY_COLOUR), ""}});
    encode(work, chip_a + "/abad.msk", {{"abadm", 800, 599, 1, solid(255), ""}});
    encode(work, chip + "/abg.gux",
           {{"abg1", 800, 600, 0, solid(ANIM_BG), ""}, {"abg2", 100, 100, 0, solid(ANIM_BG_FRAME), "@100,100"}});
    write_test_file(chip + "/abg.anm", make_anm_file(ABG_ANM));
    encode(work, chip + "/apart.gux", {{"apart", 20, 20, 0, solid(PARTS_COLOUR), ""}});
    encode(work, chip + "/apart.msk", {{"apartm", 20, 20, 1, solid(255), ""}});
    encode(work, chip + "/inset1.gux",
           {{"inset1", 200, 150, 0, [](int x, int) { return x < 100 ? (uint32_t)INSET_LEFT : INSET_RIGHT; }, ""}});
    encode(work, chip + "/inset1.msk", {{"inset1m", 200, 150, 1, solid(255), ""}});
    // Left without a mask, as top2 is below: the panel copies such a picture whole, while the top
    // image refuses it.
    encode(work, chip + "/inset2.gux", {{"inset2", 200, 150, 0, solid(INSET_LEFT), ""}});
    encode(work, chip + "/top1.gux", {{"top1", 50, 50, 0, solid(TOP_COLOUR), ""}});
    encode(work, chip + "/top1.msk", {{"top1m", 50, 50, 1, solid(255), ""}});
    encode(work, chip + "/top2.gux", {{"top2", 50, 50, 0, solid(TOP_COLOUR), ""}});
    encode(work, chip + "/chatwnd.gux", {{"chatwnd", 272, 288, 0, solid(CHAT_FRAME_COLOUR), ""}});
    encode(work, chip + "/chatwnd.msk",
           {{"chatwndm", 272, 288, 1, [](int x, int) { return x < 136 ? 255u : 0u; }, ""}});
    encode(work, chip + "/chatns.gux", {{"chatns", 800, 600, 0, solid(CHAT_NOISE_COLOUR), ""}});
    run_fixture_tool({tool_path("arc"), "pack", game + "/CHIP.ARC", chip});
    run_fixture_tool({tool_path("arc"), "pack", game + "/Chip_a.arc", chip_a});
}

std::string make_animation_game(const std::string &name)
{
    std::string game = make_test_folder(name);
    add_animation_archives(game);
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", game.c_str());
    // EXPECT and not ASSERT, which returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_EQ(chdir(game.c_str()), 0);
    return game;
}

// A failed ASSERT here leaves only this function; the calling test goes on unless it checks for
// the failure.
void open_scene_test(uint32_t start_ms)
{
    enable_virtual_clock(1, start_ms);
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    // Zeroing frees nothing, so buffers of an earlier test must already have been released by
    // close_scene_test.
    memset(layers, 0, sizeof layers);
    // The zeroed zoom would scale a layer to nothing; 1.0 is its natural size.
    for (Layer &l : layers)
        l.zoom_x = l.zoom_y = 1.0;
    memset(layer_animations, 0, sizeof layer_animations);
    memset(parts_images, 0, sizeof parts_images);
    inset_panel = InsetPanel{};
    top_image = TopImage{};
    overlay_picture = OverlayPicture{};
    face_picture = FaceRecord{};
    reset_layer_motions();
    reset_transition_state();
    // The casts give the list a single type, which the loop needs to deduce it.
    for (int plane : {(int)PLANE_SCREEN_A, (int)PLANE_SCREEN_B, 1125, 1132, 2015})
        ASSERT_EQ(create_plane(plane, 800, 600), 1);
}

void close_scene_test()
{
    free_chat_frame_mask();
    free_overlay_picture();
    free_face_picture();
    release_inset_panel();
    hide_top_image();
    free_mask_buffer(&top_image.top_mask);
    for (PartsImage &p : parts_images)
        free_mask_buffer(&p.mask);
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    // Comes after the releases above, so that layers and pictures give up their planes while the
    // device still exists.
    release_device();
    // Returns the process to the real clock for the tests that follow.
    enable_virtual_clock(0, 0);
}
