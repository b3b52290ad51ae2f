// The test games' window skin.
#include "tests/support/test_skin.h"

#include "platform/files.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_support.h"

// Makes flat test pictures and turns them into a complete window skin for a game's data folder.
// write_test_skin passes make_test_skin to copy_fixture_made_once, so the image tool runs once per
// process and later calls copy the result. Inside, each picture goes to a PNG in the .src folder
// beside pack_dir before the encoder packs it.
TestPicture solid_picture(int w, int h, int channels, uint8_t value)
{
    TestPicture p;
    p.width = w;
    p.height = h;
    p.channels = channels;
    p.pixels.assign((size_t)w * h * channels, value);
    return p;
}

static void make_test_skin(const std::string &pack_dir)
{
    std::string src = pack_dir + ".src";
    make_directories(src);
    make_directories(pack_dir);
    auto png = [&](const std::string &name, const TestPicture &p) {
        write_test_png(src + "/" + name, p);
        return src + "/" + name;
    };
    // The output container comes first and the inputs follow in frame order, so frames and masks
    // must be pushed in step.
    std::vector<std::string> frames = {pack_dir + "/WinBase0.gux"};
    std::vector<std::string> masks = {"--bits", "8", pack_dir + "/WinBase0.msk"};
    for (int f = 0; f < 30; f++) {
        int w = f == 0 ? 800 : f == 29 ? 200 : 4, h = f == 0 ? 200 : f == 29 ? 40 : 4;
        std::string n = std::to_string(f);
        frames.push_back(png("f" + n + ".png", solid_picture(w, h, 3, f == 0 ? 0x30 : 0x90)) +
                         (f == 29 ? "@20,10" : ""));
        masks.push_back(png("m" + n + ".png", solid_picture(w, h, 1, 255)));
    }
    encode_test_container(frames);
    encode_test_container(masks);
    // Rows are 800 bytes wide, so pixel (100, 50) is byte 50 * 800 + 100 = 40100; bytes outside
    // the square stay 0, no button.
    TestPicture hits = solid_picture(800, 200, 1, 0);
    for (int y = 50; y < 60; y++)
        for (int x = 100; x < 110; x++)
            hits.pixels[(size_t)y * 800 + x] = 3;
    encode_test_container({"--bits", "8", pack_dir + "/Winip0.msk", png("hits.png", hits)});
    for (int i = 0; i < 2; i++) {
        std::string n = std::to_string(i);
        encode_test_container({pack_dir + "/SelWnd0" + n + ".gux", png("bar" + n + ".png", solid_picture(664, 63, 3, 0x50))});
        encode_test_container({"--bits", "8", pack_dir + "/SelWnd0" + n + ".msk",
                               png("barmask" + n + ".png", solid_picture(664, 63, 1, 255))});
    }
}

void write_test_skin(const std::string &pack_dir)
{
    copy_fixture_made_once("skin", pack_dir, make_test_skin);
}
