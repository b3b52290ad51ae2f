// Interface images made with the engine's container writer and LZSS coder,
// packed by the arc tool; the headless device of the screen tests.
#include "tests/support/screen_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "archive/image_container.h"
#include "archive/lzss.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "tests/support/effect_scene.h"
#include "tests/support/game_driver.h"
#include "tests/support/screen_pictures.h"
#include "screens/clock_pause.h"
#include "screens/save_files.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/support/test_support.h"
#include "text/fonts.h"
#include "text/message_state.h"

// The planes lie one after another, not interleaved: bits 16 to 23 (blue) fill the first n bytes,
// then come green and red. 0x00203040 gives a plane of 0x20, one of 0x30 and one of 0x40.
FixtureImage colour_image(int width, int height, int x, int y, uint32_t colour)
{
    FixtureImage image{width, height, x, y, {}};
    size_t n = (size_t)width * height;
    image.planes.resize(n * 3);
    memset(image.planes.data(), (int)((colour >> 16) & 0xFF), n);
    memset(image.planes.data() + n, (int)((colour >> 8) & 0xFF), n);
    memset(image.planes.data() + 2 * n, (int)(colour & 0xFF), n);
    return image;
}

FixtureImage mask_image(int width, int height, uint8_t value, int x, int y)
{
    FixtureImage image{width, height, x, y, {}};
    image.planes.assign((size_t)width * height, value);
    return image;
}

// A mask of 255 for each image, at the image's placement.
static std::vector<FixtureImage> opaque_masks(const std::vector<FixtureImage> &images)
{
    std::vector<FixtureImage> masks;
    // Size and placement are copied now, so an image moved or replaced after this call would no
    // longer match its mask. Callers finish their images first.
    for (const FixtureImage &i : images)
        masks.push_back(mask_image(i.width, i.height, 255, i.x, i.y));
    return masks;
}

// The container is built in a temporary file, because the header writer and the coder both write
// to a FILE, and is then read back whole. The planes' length is not checked against the entry: an
// image needs width * height bytes for bits 8 and three times that for 24.
std::string make_container(int bits, const std::vector<FixtureImage> &images)
{
    FILE *f = tmpfile();
    if (!f)
        throw std::runtime_error("no temporary file");
    std::vector<ImageEntry> entries;
    for (const FixtureImage &i : images)
        entries.push_back({(uint32_t)i.width, (uint32_t)i.height, (uint32_t)i.x, (uint32_t)i.y, 0, 0});
    // The header keeps a pointer into entries, so the vector has to be complete here; another
    // push_back could move its storage.
    ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, (uint16_t)images.size(), (uint16_t)bits, entries.data()};
    // The packed sizes are still 0 in this first header. It takes up the room before the image
    // data and is written again once the coder has returned the sizes.
    write_container_header(f, &header);
    for (size_t k = 0; k < images.size(); k++) {
        if (bits == 8) {
            // Each 8-bit image carries its own palette, uncompressed, ahead of its packed data.
            // Entry v is the bytes v, v, v, 0, so value 128 reads as mid grey.
            uint8_t palette[CONTAINER_PALETTE_BYTES];
            for (int v = 0; v < 256; v++)
                memset(palette + 4 * v, v, 3), palette[4 * v + 3] = 0;
            fwrite(palette, 1, sizeof palette, f);
        }
        entries[k].packed_size = encode_lzss(images[k].planes.data(), f, (uint32_t)images[k].planes.size());
    }
    write_container_header(f, &header);
    // The header was written last, so the position is moved to the end before it is taken as the
    // size.
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    std::string bytes((size_t)size, '\0');
    fseek(f, 0, SEEK_SET);
    size_t got = fread(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    bytes.resize(got);
    return bytes;
}

// The archive is packed anew from the whole folder, so repeated calls on one dir add up. A failed
// pack throws with the tool's error text.
void pack_chip_archive(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &chip)
{
    // The archive's sources live in dir/chip beside what the folder has there.
    std::string src = dir + "/chip";
    make_directories(src);
    for (const auto &f : chip)
        write_test_file(src + "/" + f.first, f.second);
    std::string err;
    if (run_command({"arc", "pack", dir + "/CHIP.ARC", src}, nullptr, &err) != 0)
        throw std::runtime_error("arc pack failed: " + err);
}

// With an empty chip list no archive is made. The process stays in the new folder after the
// return, so relative paths of the test then start there.
std::string install_game_files(const std::string &name, const std::vector<std::pair<std::string, std::string>> &chip,
                               const std::vector<std::pair<std::string, std::string>> &loose)
{
    std::string dir = make_test_folder(name);
    if (!chip.empty())
        pack_chip_archive(dir, chip);
    for (const auto &f : loose)
        write_test_file(dir + "/" + f.first, f.second);
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", dir.c_str());
    if (chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    return dir;
}

std::vector<std::pair<std::string, std::string>> yesno_files()
{
    // The order is the image numbering: base, yes, no, yes selected, no selected. Each selected
    // image covers exactly its normal one.
    std::vector<FixtureImage> images = {
        colour_image(418, 240, 0, 0, YESNO_BASE_COLOUR),
        colour_image(100, 40, 59, 170, YESNO_YES_COLOUR),
        colour_image(100, 40, 259, 170, YESNO_NO_COLOUR),
        colour_image(100, 40, 59, 170, YESNO_YES_SELECTED_COLOUR),
        colour_image(100, 40, 259, 170, YESNO_NO_SELECTED_COLOUR),
    };
    std::vector<FixtureImage> masks = opaque_masks(images);
    FixtureImage hit = mask_image(418, 240, 0);
    for (int y = 170; y < 210; y++)
        for (int x = 0; x < 100; x++) {
            // The map is row-major and 418 wide. Id 1 covers x 59 to 158 and id 2 x 259 to 358, in
            // rows 170 to 209; everywhere else stays 0.
            hit.planes[(size_t)y * 418 + 59 + x] = 1;
            hit.planes[(size_t)y * 418 + 259 + x] = 2;
        }
    std::string gux = make_container(24, images), msk = make_container(8, masks);
    std::vector<std::pair<std::string, std::string>> files = {{"yesnoip.msk", make_container(8, {hit})}};
    // All six sets share the same bytes, so a test cannot tell from the pixels which set was
    // loaded.
    for (int k = 1; k <= 6; k++) {
        files.push_back({"yesno" + std::to_string(k) + ".gux", gux});
        files.push_back({"yesno" + std::to_string(k) + ".msk", msk});
    }
    return files;
}

void write_script_file(const std::string &dir, const std::string &name, const std::string &text)
{
    write_test_file(dir + "/" + name + ".txt", text);
    std::string err;
    const std::string source = dir + "/" + name + ".txt", script = dir + "/" + name + ".ryk";
    if (run_cached_tool({"ryk", "asm", source, script}, script, {source}, &err) != 0)
        throw std::runtime_error("ryk: " + err);
}

std::string slot_file_path(int slot, int is_auto)
{
    char path[300];
    make_slot_path(slot, is_auto, path, sizeof path);
    std::string native;
    resolve_game_path(path, &native);
    return native;
}

// The point lies 100 right and 40 down from the cell's corner. Items 0 to 4 are the left column, 5
// to 9 the right: j = 7 gives (506, 316), inside the cell that starts at (406, 276).
void slot_item_point(int j, int *x, int *y)
{
    *x = 30 + (j < 5 ? 0 : 376) + 100;
    *y = 100 + 88 * (j % 5) + 40;
}

// Ids 11 to 20 are the tabs, the others are taken as buttons 21 to 29. Id 20 gives (465, 50) and
// id 23 gives (190, 575). Ids 1 to 10 are the slot items and need slot_item_point; here they would
// give a negative x.
void save_load_button_point(int id, int *x, int *y)
{
    if (id >= 11 && id <= 20) {
        int r = id - 11;
        *x = 20 + (r <= 8 ? 49 * r : 435) + 10;
        *y = 50;
        return;
    }
    *x = 20 + 70 * (id - 21) + 30;
    *y = 575;
}

std::vector<std::pair<std::string, std::string>> save_load_files()
{
    // All 25 entries have to be filled below: 0 is the base, 1 to 10 and 17 to 24 are button
    // pairs, 11 to 16 the sheets and tab strips. One left out would stay a 0 x 0 image.
    std::vector<FixtureImage> images(25);
    images[0] = colour_image(800, 600, 0, 0, SL_BASE);
    // Stores a button's two looks at normal and normal + 1. The id is in the colour's low byte, so
    // a pixel tells both button and look: button 21 is 0x00700015, then 0x00800015.
    auto button = [&](int id, int normal) {
        int x = 20 + 70 * (id - 21);
        images[normal] = colour_image(60, 30, x, 560, 0x00700000 + id);
        images[normal + 1] = colour_image(60, 30, x, 560, 0x00800000 + id);
    };
    for (int i = 0; i < 5; i++)
        button(21 + i, 2 * i + 1);
    // Buttons 26 to 29 continue at image 17, after the sheets and tabs: button 27 has images 19
    // and 20.
    for (int i = 0; i < 4; i++)
        button(26 + i, 2 * i + 17);
    images[11] = colour_image(736, 434, 30, 100, SL_SHEET_PAGE9_SAVE);
    images[12] = colour_image(736, 434, 30, 100, SL_SHEET);
    images[13] = colour_image(736, 434, 30, 100, SL_SHEET_HOVERED);
    images[14] = colour_image(577, 36, 20, 40, SL_TAB);
    images[15] = colour_image(577, 36, 20, 40, SL_TAB_HOVERED);
    images[16] = colour_image(577, 36, 20, 40, SL_TAB_CURRENT);
    std::vector<FixtureImage> masks = opaque_masks(images);
    FixtureImage hit = mask_image(800, 600, 0);
    // Writes without clipping, so a rectangle must lie inside 800 x 600. Where two overlap, the
    // later one wins.
    auto paint = [&](int x, int y, int w, int h, int id) {
        for (int r = y; r < y + h; r++)
            memset(&hit.planes[(size_t)r * 800 + x], id, (size_t)w);
    };
    for (int j = 0; j < 10; j++)
        paint(30 + (j < 5 ? 0 : 376), 100 + 88 * (j % 5), 360, 82, j + 1);
    // Tabs 0 to 8 are 44 wide at steps of 49; tab 9 is 142 wide and starts at x 455. Tab 8 ends on
    // that same column, which therefore belongs to tab 9, id 20.
    for (int r = 0; r < 10; r++)
        paint(20 + (r <= 8 ? 49 * r : 435), 40, r <= 8 ? 44 : 142, 36, 11 + r);
    for (int id = 21; id <= 29; id++)
        paint(20 + 70 * (id - 21), 560, 60, 30, id);
    std::string gux = make_container(24, images), msk = make_container(8, masks), ip = make_container(8, {hit});
    return {{"save.gux", gux}, {"load.gux", gux}, {"save.msk", msk},
            {"load.msk", msk}, {"saveip.msk", ip},  {"loadip.msk", ip}};
}

std::vector<std::pair<std::string, std::string>> shortcut_files()
{
    std::vector<FixtureImage> images(19);
    images[0] = colour_image(800, 600, 0, 0, 0x00101010);
    for (int r = 0; r < 9; r++) {
        // Image k has colour 0x00100000 + k, so one pixel read back names the image: row 2 is
        // image 5 normally and image 6 when hovered.
        images[2 * r + 1] = colour_image(100, 40, 300, 60 + 50 * r, 0x00100000 + 2 * r + 1);
        images[2 * r + 2] = colour_image(100, 40, 300, 60 + 50 * r, 0x00100000 + 2 * r + 2);
    }
    // Image 18 is also item 6's disabled look: it lies over item 6.
    images[18].y = 60 + 50 * 5;
    // Made after image 18 was moved, so that its mask lies over item 6 as well.
    std::vector<FixtureImage> masks = opaque_masks(images);
    FixtureImage hit = mask_image(800, 600, 0);
    for (int r = 0; r < 9; r++)
        for (int y = 60 + 50 * r; y < 100 + 50 * r; y++)
            memset(&hit.planes[(size_t)y * 800 + 300], r + 1, 100);
    return {{"shortcut.gux", make_container(24, images)},
            {"shortcut.msk", make_container(8, masks)},
            {"shortip.msk", make_container(8, {hit})}};
}

// Gives the middle of the id's 8 x 8 square, with a hundred ids to a row: id 57 is at (460, 504),
// id 105 at (44, 512).
void config_id_point(int id, int *x, int *y)
{
    *x = 8 * (id % 100) + 4;
    *y = 500 + 8 * (id / 100) + 4;
}

std::vector<std::pair<std::string, std::string>> config_files()
{
    std::vector<FixtureImage> images;
    images.push_back(colour_image(800, 600, 0, 0, 0x00080808));
    for (int k = 1; k < 52; k++)
        images.push_back(colour_image(20, 20, 0, 0, 0x00000100 * (uint32_t)k));
    // These replace two of the small squares, before the masks are made, so that the masks get the
    // slider's size too.
    images[19] = colour_image(237, 30, 100, 300, CFG_EMPTY);
    images[20] = colour_image(237, 30, 100, 300, CFG_FILLED);
    std::vector<FixtureImage> masks = opaque_masks(images);
    // One map serves all three pages. It holds every id from 1 to 110, whether or not a page uses
    // it, and the squares have nothing to do with where the images lie.
    FixtureImage hit = mask_image(800, 600, 0);
    for (int id = 1; id <= 110; id++) {
        int x, y;
        config_id_point(id, &x, &y);
        for (int r = y - 4; r < y + 4; r++)
            memset(&hit.planes[(size_t)r * 800 + x - 4], id, 8);
    }
    std::string ip = make_container(8, {hit});
    return {{"cfgbg.gux", make_container(24, images)},
            {"cfgbg.msk", make_container(8, masks)},
            {"cfgalpha.GUX", make_container(24, {colour_image(540, 210, 0, 0, 0x00404040)})},
            {"cfgalpha.MSK", make_container(8, {mask_image(540, 210, 255)})},
            {"cfg_p1m.msk", ip},
            {"cfg_p2m.msk", ip},
            {"cfg_p3m.msk", ip}};
}

void enable_dialog_without_fades()
{
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    // EffectSkip 2: no fades, and the screens' transitions switch at once.
    uint32_t one = 1, two = 2;
    write_registry_value(key, "Dialog", REGISTRY_BINARY, &one, 4);
    write_registry_value(key, "EffectSkip", REGISTRY_BINARY, &two, 4);
    close_registry_key(key);
}

// Swaps the outer two bytes and clears the top one: 0x00203040 becomes 0x00403020. Applying it
// twice gives the 24-bit colour back.
uint32_t xrgb(uint32_t bbggrr)
{
    return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF);
}

// The screens keep their state in globals, so each one is put back by hand; state that a new
// screen adds needs a line here, or it carries over to the next test in the process. The message
// queue is emptied last, so that no message queued before reaches the test.
void ScreenTest::SetUp()
{
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    reset_transition_state();
    for (int p : {1, 9, 10})
        ASSERT_EQ(create_plane(p, 800, 600), 1);
    config_values.values[CONFIG_DIALOG] = 1;
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    message_state = MessageState{};
    yesno_dialog = YesNoDialog{};
    system_requests = SystemRequests{};
    clock_pause = ClockPause{};
    menu_snapshot_taken = 0;
    menu_closing = 0;
    screen_redraw = 0;
    // A game played before closed itself: its close is not this test's.
    close_allowed = 0;
    WindowMessage message;
    while (take_window_message(&message)) {
    }
}

// SetUp overwrites the dialog's state without freeing anything, so what a test left there has to
// be released here.
void ScreenTest::TearDown()
{
    // The faces the texts were drawn with go with the caches.
    free_glyph_caches();
    free_yesno();
    free_mask_buffer(&menu_tint_mask);
    release_device();
}

uint32_t ScreenTest::pixel(int plane, int x, int y)
{
    return read_surface_pixel(plane_surface(plane), x, y);
}

void ScreenTest::fill(int plane, uint32_t colour)
{
    fill_plane(plane, colour);
}

// Does nothing when no transition is active, so it can be called after any screen change.
// Otherwise the type is cleared first, and a single step then finishes the transition.
void ScreenTest::end_transition()
{
    if (!transition_state.active)
        return;
    transition_state.type = 0;
    transition_step();
}

// The slot file's clock fields.
enum : size_t {
    // Offsets count from the start of a slot file saved without a thumbnail. A change to the saved
    // layout has to be carried over here, or comparisons would skip the wrong bytes.
    SLOT_PLAY_TIME_AT = 2030930,
    SLOT_LAYERS_AT = 21205,
    SLOT_LAYER_BYTES = 127168,
    SLOT_TRACK_STATES_AT = 336 + 122832, // in a layer's records
    SLOT_TRACK_STATE_BYTES = 40,
    SLOT_TRACK_START_AT = 36,            // in a track's state
};

// Bytes 0 to 3 are the save stamp. The seven layer records run from 21205 up to, but not
// including, 911381; outside them only the play time counts.
int slot_byte_holds_clock(size_t at)
{
    if (at < 4 || (at >= SLOT_PLAY_TIME_AT && at < SLOT_PLAY_TIME_AT + 4))
        return 1;
    if (at < SLOT_LAYERS_AT || at >= SLOT_LAYERS_AT + 7 * SLOT_LAYER_BYTES)
        return 0;
    size_t in_layer = (at - SLOT_LAYERS_AT) % SLOT_LAYER_BYTES;
    if (in_layer < SLOT_TRACK_STATES_AT)
        return 0;
    // The track states begin at 123168 in a layer and fill its last 4000 bytes, exactly 100 states
    // of 40, so no upper bound is needed. Only the last four bytes of each count: the first
    // layer's first start time is at file bytes 144409 to 144412.
    return (in_layer - SLOT_TRACK_STATES_AT) % SLOT_TRACK_STATE_BYTES >= SLOT_TRACK_START_AT;
}

std::string make_seam_game(const std::string &name, const std::vector<std::pair<std::string, std::string>> &more_files)
{
    std::string game = make_effect_scene_game(name, "");
    std::vector<std::pair<std::string, std::string>> files = config_files();
    for (auto &set : {save_load_files(), yesno_files(), shortcut_files()})
        files.insert(files.end(), set.begin(), set.end());
    files.push_back({"tdfilt.gux", make_container(24, {colour_image(800, 600, 0, 0, 0x00302010)})});
    files.push_back({"tdfilt.msk", make_container(8, {mask_image(800, 600, 128)})});
    files.insert(files.end(), more_files.begin(), more_files.end());
    // These go straight into the chip folder and not through the file list, so they have to be
    // written before the archive is packed.
    write_text_screen_pictures(game + "/chip");
    pack_chip_archive(game, files);
    // The glossary is compiled to tips.dat in the game folder itself, not into the archive.
    write_test_file(game + "/tips.txt", "keyword 4 lake\npage the lake\nlist 2 4\n");
    std::string err;
    if (run_command({tool_path("tips"), "pack", game + "/tips.txt", game + "/tips.dat"}, nullptr, &err) != 0)
        throw std::runtime_error("tips: " + err);
    return game;
}
