// Interface images made with the engine's container writer and LZSS coder,
// packed by the arc tool; the headless device of the screen tests.
#include "tests/screens/screen_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "archive/image_container.h"
#include "archive/lzss.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "screens/clock_pause.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/support/test_support.h"
#include "text/message_state.h"

// Makes the game files the screen tests read and puts the program into a known state around each
// test. Pixel planes go through make_container to become container bytes, and install_game_files
// packs such bytes into CHIP.ARC and enters the folder; yesno_files supplies a ready set for the
// dialog. ScreenTest creates the device and planes first and releases them last, so pixel and fill
// belong between the two. The state it resets is global and shared by the tests of a process.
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

std::string make_container(int bits, const std::vector<FixtureImage> &images)
{
    FILE *f = tmpfile();
    if (!f)
        throw std::runtime_error("no temporary file");
    std::vector<ImageEntry> entries;
    for (const FixtureImage &i : images)
        entries.push_back({(uint32_t)i.width, (uint32_t)i.height, (uint32_t)i.x, (uint32_t)i.y, 0, 0});
    // The header points at the entries rather than holding them, so the sizes filled in below
    // reach the second write; the vector must not grow after this.
    ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, (uint16_t)images.size(), (uint16_t)bits, entries.data()};
    // Written before the sizes are known, so that the image data lands behind it.
    write_container_header(f, &header);
    for (size_t k = 0; k < images.size(); k++) {
        if (bits == 8) {
            uint8_t palette[CONTAINER_PALETTE_BYTES];
            // Each 8-bit image gets its own grey palette ahead of its data: value 128 becomes the
            // bytes 128, 128, 128, 0.
            for (int v = 0; v < 256; v++)
                memset(palette + 4 * v, v, 3), palette[4 * v + 3] = 0;
            fwrite(palette, 1, sizeof palette, f);
        }
        // The whole plane buffer is encoded and not checked against the entry, so it must hold
        // width * height bytes per plane: 418 * 240 * 3 = 300960 for the dialog's base.
        entries[k].packed_size = encode_lzss(images[k].planes.data(), f, (uint32_t)images[k].planes.size());
    }
    write_container_header(f, &header);
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    std::string bytes((size_t)size, '\0');
    fseek(f, 0, SEEK_SET);
    size_t got = fread(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    bytes.resize(got);
    return bytes;
}

std::string install_game_files(const std::string &name, const std::vector<std::pair<std::string, std::string>> &chip,
                               const std::vector<std::pair<std::string, std::string>> &loose)
{
    std::string dir = make_test_folder(name);
    // A separate source folder keeps the loose files and the archive itself out of what is packed.
    std::string src = make_test_folder(name + "-chip");
    for (const auto &f : chip)
        write_test_file(src + "/" + f.first, f.second);
    std::string err;
    // With no chip files the tool is not run and the folder has no CHIP.ARC.
    if (!chip.empty() && run_command({"arc", "pack", dir + "/CHIP.ARC", src}, nullptr, &err) != 0)
        throw std::runtime_error("arc pack failed: " + err);
    for (const auto &f : loose)
        write_test_file(dir + "/" + f.first, f.second);
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", dir.c_str());
    // The change of directory lasts for the whole process, beyond the test that asked for it.
    if (chdir(dir.c_str()) != 0)
        throw std::runtime_error("cannot enter " + dir);
    return dir;
}

std::vector<std::pair<std::string, std::string>> yesno_files()
{
    std::vector<FixtureImage> images = {
        colour_image(418, 240, 0, 0, YESNO_BASE_COLOUR),
        colour_image(100, 40, 59, 170, YESNO_YES_COLOUR),
        colour_image(100, 40, 259, 170, YESNO_NO_COLOUR),
        colour_image(100, 40, 59, 170, YESNO_YES_SELECTED_COLOUR),
        colour_image(100, 40, 259, 170, YESNO_NO_SELECTED_COLOUR),
    };
    std::vector<FixtureImage> masks;
    for (const FixtureImage &i : images)
        masks.push_back(mask_image(i.width, i.height, 255, i.x, i.y));
    // The map has the base's size, and what lies outside both buttons stays 0.
    FixtureImage hit = mask_image(418, 240, 0);
    for (int y = 170; y < 210; y++)
        for (int x = 0; x < 100; x++) {
            // Row-major index: the yes button's first pixel is 170 * 418 + 59 = 71119, the no
            // button's is 200 further on.
            hit.planes[(size_t)y * 418 + 59 + x] = 1;
            hit.planes[(size_t)y * 418 + 259 + x] = 2;
        }
    std::string gux = make_container(24, images), msk = make_container(8, masks);
    std::vector<std::pair<std::string, std::string>> files = {{"yesnoip.msk", make_container(8, {hit})}};
    for (int k = 1; k <= 6; k++) {
        files.push_back({"yesno" + std::to_string(k) + ".gux", gux});
        files.push_back({"yesno" + std::to_string(k) + ".msk", msk});
    }
    return files;
}

void ScreenTest::SetUp()
{
    // A failed assertion leaves SetUp at once; googletest then skips the test body but still runs
    // TearDown.
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    reset_transition_state();
    for (int p : {1, 9, 10})
        ASSERT_EQ(create_plane(p, 800, 600), 1);
    config_values.values[CONFIG_DIALOG] = 1;
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    // Without these resets, an open dialog or a pending request from an earlier test would carry
    // over.
    message_state = MessageState{};
    yesno_dialog = YesNoDialog{};
    system_requests = SystemRequests{};
    clock_pause = ClockPause{};
    menu_snapshot_taken = 0;
    menu_closing = 0;
    screen_redraw = 0;
}

void ScreenTest::TearDown()
{
    free_yesno();
    free_mask_buffer(&menu_tint_mask);
    release_device();
}

// The plane must exist: SetUp creates only 1, 9 and 10.
uint32_t ScreenTest::pixel(int plane, int x, int y)
{
    return read_surface_pixel(plane_surface(plane), x, y);
}

void ScreenTest::fill(int plane, uint32_t colour)
{
    fill_plane(plane, colour);
}
