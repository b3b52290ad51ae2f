// The Direct3D effect object over the renderer of the real program (headless,
// SDL's software renderer): texture sprites from surfaces and from DOVF
// images, the shatter at its start, the Direct3D yes/no dialog over an ending
// shatter, the fatal texture error with its device report.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/effect_renderer.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/render_textures.h"
#include "screens/yesno_dialog.h"
#include "script/transition.h"
#include "shell/game_window.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

namespace {

// An RGBA picture whose texel (x, y) is a pattern of its position.
TestPicture rgba_picture(int w, int h, int seed)
{
    // Rows are packed without padding, four bytes a texel, so texel (x, y) starts at (y * w + x) *
    // 4; the tests index the picture the same way for their expected values.
    TestPicture p;
    p.width = w;
    p.height = h;
    p.channels = 4;
    p.pixels.resize((size_t)w * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t *px = &p.pixels[((size_t)y * w + x) * 4];
            // Channels wrap at 256. With seed 3 the texel (260, 5) has red 1823 mod 256 = 31,
            // green 28, blue 265 mod 256 = 9 and alpha 210.
            px[0] = (uint8_t)(x * 7 + seed);
            px[1] = (uint8_t)(y * 5 + seed);
            px[2] = (uint8_t)(x + y);
            // Alpha runs from 200 to 249 and is never 0, so a picture texel can't be mistaken for
            // the transparent black around it.
            px[3] = (uint8_t)(200 + x % 50);
        }
    return p;
}

// Runs each test inside a started game, because the effect renderer and its SDL renderer exist
// once start() has succeeded. A test calls start() first, then works on the global device,
// transition and dialog state.
class EffectRendererTest : public testing::Test {
protected:
    // Capture begins before the game starts, so a fatal error's box can be read back by the test.
    void SetUp() override { begin_message_box_capture(); }
    void TearDown() override
    {
        // A fatal error closes the game by itself, so it may be gone by now.
        if (game_running())
            stop_game();
        // The sprite tests leave this global at 1 after their second pass; without the reset,
        // later tests would get 16-bit textures.
        config_values.values[CONFIG_D3D_TEX16] = 0;
    }
    // A game whose Chip_3D.arc holds "pic.dov" (300 x 10 at (7, 9)) and,
    // with yesno, the dialog's "YesNo1.dov" and "tdfilt.dov".
    void start(const std::string &script, int yesno)
    {
        // The order matters: the pictures are encoded into the pack folder, the folder is packed
        // into the game's Chip_3D.arc, and then the game is installed and started.
        game = make_test_game("game", script);
        std::string src = make_test_folder("d3d_src"), pack = make_test_folder("d3d_pack");
        write_test_png(src + "/pic.png", rgba_picture(300, 10, 3));
        encode_test_container({"--dovf", pack + "/pic.dov", src + "/pic.png@7,9"});
        if (yesno) {
            std::vector<std::string> args = {"--dovf", pack + "/YesNo1.dov"};
            // The base, then yes and no (and their selected pictures) at
            // (20, 120) and (170, 120).
            const char *const placements[5] = {"", "@20,120", "@170,120", "@20,120", "@170,120"};
            // Picture i is also drawn with seed i, so yes (1) and selected yes (3) share a place
            // and size but differ in red and green by 2 at every texel.
            for (int i = 0; i < 5; i++) {
                std::string png = src + "/yn" + std::to_string(i) + ".png";
                write_test_png(png, rgba_picture(i == 0 ? 400 : 100, i == 0 ? 200 : 40, i));
                png += placements[i];
                args.push_back(png);
            }
            encode_test_container(args);
            write_test_png(src + "/filt.png", rgba_picture(16, 16, 9));
            encode_test_container({"--dovf", pack + "/tdfilt.dov", src + "/filt.png"});
        }
        std::string err;
        ASSERT_EQ(run_command({tool_path("arc"), "pack", game + "/Chip_3D.arc", pack}, nullptr, &err), 0) << err;
        install_test_game(game);
        ASSERT_TRUE(start_game({}, 1000));
        // The tests pass this renderer straight to the sprite and scene functions, so a game that
        // started without one would make them meaningless.
        ASSERT_NE(graphics_device.renderer, nullptr);
        ASSERT_NE(effect_renderer, nullptr);
    }
    // Reads one 32-bit texel through the texture's lock. The pitch is in bytes and may exceed the
    // width times 4, so rows are stepped by it.
    uint32_t texel32(RenderTexture *t, int x, int y)
    {
        int pitch = 0;
        uint8_t *p = lock_render_texture(t, &pitch);
        uint32_t v;
        memcpy(&v, p + (size_t)y * pitch + (size_t)x * 4, 4);
        return v;
    }
    // The same for 16-bit textures, with two bytes a texel.
    uint16_t texel16(RenderTexture *t, int x, int y)
    {
        int pitch = 0;
        uint8_t *p = lock_render_texture(t, &pitch);
        uint16_t v;
        memcpy(&v, p + (size_t)y * pitch + (size_t)x * 2, 2);
        return v;
    }
    // Folder of the running game, kept because the device report is read from it afterwards.
    std::string game;
};

TEST_F(EffectRendererTest, SurfaceSpritesCutIntoTilesWithTransparentEdges)
{
    // The script just yields in a loop, so the test itself decides what plane 9 holds.
    start("idle:\n    yield\n    jump idle\n", 0);
    Surface *screen = plane_surface(9);
    fill_random_pixels(screen, 5);
    for (int tex16 : {0, 1}) {
        config_values.values[CONFIG_D3D_TEX16] = tex16;
        TextureSprite sprite{};
        create_sprite_from_surface(&sprite, graphics_device.renderer, screen, 32);
        ASSERT_EQ(sprite.error, SPRITE_OK);
        // An 800 x 600 screen in tiles of 256 needs 4 columns (3 * 256 = 768, 32 left) and 3 rows
        // (2 * 256 = 512, 88 left), 12 textures in all.
        EXPECT_EQ(sprite.tiles_x, 4);
        EXPECT_EQ(sprite.tiles_y, 3);
        EXPECT_EQ(sprite.texture_count, 12);
        EXPECT_EQ(sprite.from_surface, 1);
        // The last column holds 32 columns of picture, the last row 88 rows.
        RenderTexture *corner = sprite_tile(&sprite, 3, 2);
        // 768 + 31 = 799 and 512 + 87 = 599: the bottom right pixel of the screen, the last one
        // with picture in the corner tile.
        uint32_t p = read_surface_pixel(screen, 768 + 31, 512 + 87);
        if (tex16) {
            // Each channel keeps its upper four bits below an opaque alpha of 15: pixel 0x12AB7F
            // becomes 0xF1A7.
            uint16_t expect = (uint16_t)(0xF000 | ((p >> 20 & 15) << 8) | ((p >> 12 & 15) << 4) | (p >> 4 & 15));
            EXPECT_EQ(texel16(corner, 31, 87), expect);
            // One texel further right or down lies past the screen, where alpha must be 0 as well
            // as the colour.
            EXPECT_EQ(texel16(corner, 32, 87), 0);
            EXPECT_EQ(texel16(corner, 31, 88), 0);
        } else {
            EXPECT_EQ(texel32(corner, 31, 87), 0xFF000000u | (p & 0xFFFFFF));
            EXPECT_EQ(texel32(corner, 32, 87), 0u);
            EXPECT_EQ(texel32(corner, 31, 88), 0u);
            // The last texel of a full tile is pixel (255, 255), so tiles meet without a border or
            // an overlap. The OR also covers whatever the pixel's top byte holds.
            EXPECT_EQ(texel32(sprite_tile(&sprite, 0, 0), 255, 255), 0xFF000000u | read_surface_pixel(screen, 255, 255));
        }
        release_texture_sprite(&sprite);
        EXPECT_EQ(sprite.textures, nullptr);
    }
}

TEST_F(EffectRendererTest, DovfSpritesKeepTheirPlanesAndPlacement)
{
    start("idle:\n    yield\n    jump idle\n", 0);
    TestPicture pic = rgba_picture(300, 10, 3);
    for (int tex16 : {0, 1}) {
        config_values.values[CONFIG_D3D_TEX16] = tex16;
        TextureSprite sprite{};
        load_texture_sprite(&sprite, graphics_device.renderer, "pic.dov", 0);
        ASSERT_EQ(sprite.error, SPRITE_OK);
        // 300 columns take two tiles, the second holding 300 - 256 = 44 of them; the 10 rows fit
        // in one.
        EXPECT_EQ(sprite.tiles_x, 2);
        EXPECT_EQ(sprite.tiles_y, 1);
        EXPECT_EQ(sprite.offset_x, 7);
        EXPECT_EQ(sprite.offset_y, 9);
        EXPECT_EQ(sprite.from_surface, 0);
        // Column 260 is texel 260 - 256 = 4 of the second tile.
        const uint8_t *px = &pic.pixels[((size_t)5 * 300 + 260) * 4];  // in the second tile
        if (tex16) {
            // Bytes in RGBA order become alpha, red, green, blue from the top bit down. Here 210,
            // 31, 28, 9 give 0xD110, and 0xD21F1C09 in the 32-bit case below.
            EXPECT_EQ(texel16(sprite_tile(&sprite, 1, 0), 4, 5),
                      (uint16_t)((px[3] >> 4) << 12 | (px[0] >> 4) << 8 | (px[1] >> 4) << 4 | px[2] >> 4));
        } else {
            EXPECT_EQ(texel32(sprite_tile(&sprite, 1, 0), 4, 5),
                      (uint32_t)px[3] << 24 | (uint32_t)px[0] << 16 | (uint32_t)px[1] << 8 | px[2]);
        }
        // Outside the picture the texels are transparent black.
        EXPECT_EQ(tex16 ? texel16(sprite_tile(&sprite, 1, 0), 44, 5) : texel32(sprite_tile(&sprite, 1, 0), 44, 5), 0u);
        // After a device reset the lost textures are decoded again.
        int pitch = 0;
        // Spoils the first texels, so that a reload which merely cleared the lost flag would leave
        // 0x5A5A5A5A behind in the 32-bit pass.
        memset(lock_render_texture(sprite_tile(&sprite, 0, 0), &pitch), 0x5A, 16);
        SDL_Event reset{};
        reset.type = SDL_RENDER_DEVICE_RESET;
        SDL_PushEvent(&reset);
        // No game frame runs after the push, so the loss must be noticed without the main loop.
        EXPECT_EQ(render_texture_lost(sprite_tile(&sprite, 0, 0)), 1);
        EXPECT_EQ(reload_texture_sprite(&sprite, graphics_device.renderer), 1);
        EXPECT_EQ(render_texture_lost(sprite_tile(&sprite, 0, 0)), 0);
        const uint8_t *first = &pic.pixels[0];
        if (!tex16) {
            // Texel (0, 0) has red 3, green 3, blue 0 and alpha 200, so a proper reload gives
            // 0xC8030300.
            EXPECT_EQ(texel32(sprite_tile(&sprite, 0, 0), 0, 0),
                      (uint32_t)first[3] << 24 | (uint32_t)first[0] << 16 | (uint32_t)first[1] << 8 | first[2]);
        }
        release_texture_sprite(&sprite);
    }
    // A fatal texture error sets close_allowed, so 0 means that none was raised on the way.
    EXPECT_EQ(close_allowed, 0);
}

TEST_F(EffectRendererTest, ShatterAtItsStartIsTheWholeOldScreen)
{
    start("idle:\n    yield\n    jump idle\n", 0);
    Surface *old_screen = plane_surface(9);
    fill_random_pixels(old_screen, 8);
    TextureSprite sprite{};
    create_sprite_from_surface(&sprite, graphics_device.renderer, old_screen, 32);
    ASSERT_EQ(sprite.error, SPRITE_OK);
    // The scene is read back into a plane of its own, leaving the old screen intact for the
    // comparison.
    ASSERT_EQ(create_plane(2001, 800, 600), 1);
    ASSERT_EQ(begin_effect_scene(graphics_device.renderer, 800, 600), 1);
    draw_shatter(&sprite, 0.0);
    ASSERT_EQ(end_effect_scene(graphics_device.renderer, plane_surface(2001)), 1);
    // SDL's software renderer fills triangles (other than the two halves of a
    // rectangle) up to one texel off toward the top left: each pixel shows
    // its own texel or that neighbour.
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 5) {
            uint32_t shown = read_surface_pixel(plane_surface(2001), x, y) & 0xFFFFFF;
            int near = 0;
            // Tries the pixel's own texel, then the ones to the left, above and diagonal. The
            // bounds check drops neighbours outside the screen at x = 0 or y = 0.
            for (int dy = 0; dy <= 1 && !near; dy++)
                for (int dx = 0; dx <= 1 && !near; dx++)
                    near = x >= dx && y >= dy && shown == (read_surface_pixel(old_screen, x - dx, y - dy) & 0xFFFFFF);
            ASSERT_TRUE(near) << x << "," << y;
        }
    // Late on, the centre is gone: black shows where nothing lies.
    ASSERT_EQ(begin_effect_scene(graphics_device.renderer, 800, 600), 1);
    // The plane still held the complete picture from the first scene, so black at the centre also
    // shows that the new scene replaced it.
    draw_shatter(&sprite, 0.9);
    ASSERT_EQ(end_effect_scene(graphics_device.renderer, plane_surface(2001)), 1);
    EXPECT_EQ(read_surface_pixel(plane_surface(2001), 400, 300) & 0xFFFFFF, 0u);
    release_texture_sprite(&sprite);
}

TEST_F(EffectRendererTest, YesNoOverAnEndingShatterExchangesThePlanesOnce)
{
    start("    transition 47 300 0\n    var 1 7 0 1\nidle:\n    yield\n    jump idle\n", 1);
    run_game_frames(1);
    ASSERT_EQ(effect_running(), 1);
    // Taken before the shatter ends, since the exchange changes it.
    int front = transition_state.front_plane;
    // The yes/no dialog opened during the shatter shows the Direct3D one.
    ASSERT_EQ(open_yesno_3d(1, 1), 1);
    // The test opens the 3D part directly, so it sets the dialog's own state by hand.
    yesno_dialog.open = 1;
    yesno_dialog.selection = YESNO_NONE;
    for (int slot = EFFECT_YESNO_FIRST; slot <= EFFECT_YESNO_FILTER; slot++)
        EXPECT_NE(effect_renderer->sprites[slot], nullptr) << slot;
    // The slots follow the picture order in YesNo1.dov: the second picture is yes, placed at x 20.
    EXPECT_EQ(effect_renderer->sprites[EFFECT_YESNO_FIRST + 1]->offset_x, 20);
    EXPECT_EQ(yesno_3d_shown(), 1);
    run_game_frames(30);
    // The shatter is over: the planes changed roles, the dialog keeps the effect.
    EXPECT_EQ(transition_state.active, 0);
    // The two screen planes are 9 and 10, so 19 minus one gives the other.
    EXPECT_EQ(transition_state.front_plane, 19 - front);
    EXPECT_EQ(effect_running(), 1);
    // The selected button shows its own picture (drawn here into a scene of
    // its own: the game's hover sets the selection every frame).
    auto yes_button_pixel = [](int selection) {
        yesno_dialog.selection = selection;
        create_plane(2001, 800, 600);
        begin_effect_scene(graphics_device.renderer, 800, 600);
        draw_yesno_3d();
        end_effect_scene(graphics_device.renderer, plane_surface(2001));
        // The offsets 25 and 125 are the yes button's placement (20, 120) plus five each way, well
        // inside its 100 x 40 picture.
        return read_surface_pixel(plane_surface(2001), 191 + 25, 180 + 125);
    };
    uint32_t unselected = yes_button_pixel(YESNO_NONE);
    EXPECT_NE(yes_button_pixel(YESNO_YES), unselected);
    // Selecting no swaps the picture of the other button, so this pixel must stay as it was.
    EXPECT_EQ(yes_button_pixel(YESNO_NO), unselected);
    run_game_frames(5);
    // A second exchange would bring back the original front plane: 19 - (19 - front) = front.
    EXPECT_EQ(transition_state.front_plane, 19 - front);
    // The answer closes it; the effect ends without a second exchange.
    yesno_dialog.open = 0;
    close_yesno_3d();
    EXPECT_EQ(yesno_3d_shown(), 0);
    // The effect ends in the frames after the close, so the sprite slots are checked once these
    // have run.
    run_game_frames(2);
    EXPECT_EQ(effect_running(), 0);
    EXPECT_EQ(effect_renderer->sprites[EFFECT_YESNO_FIRST], nullptr);
    EXPECT_EQ(effect_renderer->sprites[EFFECT_NEW_SCREEN], nullptr);
    EXPECT_EQ(transition_state.front_plane, 19 - front);
    EXPECT_EQ(close_allowed, 0);
}

TEST_F(EffectRendererTest, AMissingImageIsFatalWithItsBoxAndTheDeviceReport)
{
    // Without yesno the archive has no YesNo1.dov, which makes opening the dialog fail.
    start("    transition 47 300 0\nidle:\n    yield\n    jump idle\n", 0);
    run_game_frames(1);
    // Drops boxes captured so far, so the last one below comes from the failed open.
    take_captured_message_boxes();
    EXPECT_EQ(open_yesno_3d(1, 0), 0);
    std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes.back().caption, "D3D Error(Chip)");
    EXPECT_NE(boxes.back().text.find("[YesNo1.dov]のオープンに失敗しました"), std::string::npos);
    EXPECT_EQ(close_allowed, 1);
    std::string report = read_test_file(game + "/info.txt");
    // rfind from position 0 finds the text just at the very start, so this checks that the report
    // begins with it.
    EXPECT_EQ(report.rfind("DEVICEIDENTIFIER ---", 0), 0u);
    EXPECT_NE(report.find("D3DDEVICEDESC ---"), std::string::npos);
    EXPECT_NE(report.find("deviceGUID       : RGB"), std::string::npos);
    EXPECT_NE(report.find("VRAM ---"), std::string::npos);
    // The close that follows takes no question.
    run_game_frames(3);
    EXPECT_EQ(game_running(), 0);
}

TEST(DeviceReport, WithoutARendererOnlyTheIdentifierAndTheMemory)
{
    std::string dir = make_test_folder("report");
    std::string previous;
    // The report goes to the current directory, so the test moves into its own folder and back
    // again afterwards.
    ASSERT_TRUE(get_current_directory(&previous));
    ASSERT_TRUE(set_current_directory(dir.c_str()));
    // With no window there is no renderer, yet the report must still be written, with zeros for
    // the vendor and the memory and no D3DDEVICEDESC section.
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    write_device_report();
    release_device();
    set_current_directory(previous.c_str());
    std::string report = read_test_file(dir + "/info.txt");
    EXPECT_EQ(report.rfind("DEVICEIDENTIFIER ---", 0), 0u);
    EXPECT_NE(report.find("VendorId         : 0x00000000\n"), std::string::npos);
    EXPECT_EQ(report.find("D3DDEVICEDESC"), std::string::npos);
    EXPECT_NE(report.find("VRAM -----"), std::string::npos);
    EXPECT_NE(report.find("Total           : 0\nFree            : 0\n"), std::string::npos);
}

}  // namespace
