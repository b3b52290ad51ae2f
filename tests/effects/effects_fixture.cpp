// The effect tests' fixtures.
#include "tests/effects/effects_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/font.h"
#include "platform/random.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_support.h"

// Gives the effect tests a repeatable headless engine and builds their game data from short
// descriptions. SetUp fixes the clock at 1000 ms and the random seed before it creates the device
// and its planes; TearDown releases the device and then turns the virtual clock off. The make_
// functions for pictures, animations and bitmaps write their input into a new test folder, run the
// matching tool and return the bytes of its output, which make_effects_game packs into archives.
void EffectsTest::SetUp()
{
    enable_virtual_clock(1, 1000);
    seed_random(1);
    use_fake_fonts(1);
    ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
    for (int plane : {1, 9, 10, 14})
        ASSERT_EQ(create_plane(plane, 800, 600), 1);
}

void EffectsTest::TearDown()
{
    release_device();
    enable_virtual_clock(0, 0);
}

// Counted up by every fixture maker and never reset, so no two calls in one process share a folder
// name.
static int fixture_counter;

std::string make_container(const std::vector<FixturePicture> &pictures, int mask)
{
    std::string dir = make_test_folder("pictures" + std::to_string(++fixture_counter));
    std::vector<std::string> args;
    if (mask)
        args = {"--bits", "8"};
    // The output path comes after the options and before the pictures, whose order gives the image
    // numbers in the container.
    args.push_back(dir + "/out.gux");
    for (size_t i = 0; i < pictures.size(); i++) {
        const FixturePicture &p = pictures[i];
        TestPicture t;
        t.width = p.width;
        t.height = p.height;
        t.channels = mask ? 1 : 3;
        for (int y = 0; y < p.height; y++)
            for (int x = 0; x < p.width; x++) {
                uint32_t c = p.pixel(x, y);
                // A mask keeps only the low byte, so 255u is a full mask pixel. A colour is split
                // from the top: 0x336699 becomes the bytes 33, 66, 99.
                if (mask)
                    t.pixels.push_back((uint8_t)c);
                else
                    t.pixels.insert(t.pixels.end(), {(uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c});
            }
        std::string png = dir + "/" + std::to_string(i) + ".png";
        write_test_png(png, t);
        std::string arg = png;
        // A picture placed at (5, 3) is passed as "1.png@5,3"; one at the origin gets no suffix.
        if (p.x || p.y)
            arg += "@" + std::to_string(p.x) + "," + std::to_string(p.y);
        args.push_back(arg);
    }
    encode_test_container(args);
    return read_test_file(dir + "/out.gux");
}

std::string make_mat_file(const std::string &text)
{
    std::string dir = make_test_folder("mat" + std::to_string(++fixture_counter));
    write_test_file(dir + "/in.txt", text);
    std::string err;
    // Throws because gtest's ASSERT macros work only in functions that return void.
    if (run_command({tool_path("mat"), "encode", dir + "/in.txt", dir + "/out.mat"}, nullptr, &err) != 0)
        throw std::runtime_error("mat: " + err);
    return read_test_file(dir + "/out.mat");
}

std::string make_fil_file(int width, int height, const std::function<int(int, int)> &set)
{
    // A grey picture whose alpha marks the pixels, made a ".fil" by the fil tool.
    TestPicture picture;
    picture.width = width;
    picture.height = height;
    picture.channels = 2;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            picture.pixels.insert(picture.pixels.end(), {128, (uint8_t)(set(x, y) ? 255 : 0)});
    std::string dir = make_test_folder("fil" + std::to_string(++fixture_counter));
    write_test_png(dir + "/in.png", picture);
    std::string err;
    if (run_command({tool_path("fil"), "encode", dir + "/in.png", dir + "/out.fil"}, nullptr, &err) != 0)
        throw std::runtime_error("fil: " + err);
    return read_test_file(dir + "/out.fil");
}

std::string make_effects_game(const std::string &name, const std::vector<std::pair<std::string, ArchiveFiles>> &archives)
{
    std::string dir = make_install_folder(name);
    // The first argument joins both names, such as game_CHIP.ARC, so it differs for each archive
    // of a game.
    for (const auto &a : archives)
        pack_test_archive(name + "_" + a.first, a.second, dir + "/" + a.first);
    return dir;
}

uint32_t frame_pixel(int x, int y)
{
    Surface *s = plane_surface(1);
    uint32_t v = read_surface_pixel(s, x, y);
    // Drops the top byte so that the result compares directly with a 0xRRGGBB value.
    return v & 0xFFFFFF;
}

// Swaps red and blue and leaves green in place: 0x336699 is passed on as 0x996633.
void fill_plane_rgb(int plane, uint32_t rgb)
{
    // 0xRRGGBB as the planes' 0x00BBGGRR.
    fill_plane(plane, (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}
