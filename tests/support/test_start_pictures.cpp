// The test games' start-up pictures.
#include "tests/support/test_start_pictures.h"

#include "platform/files.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"

// Writes the small pictures and masks that a test game loads at start-up.
// write_test_start_pictures has them made once per process through copy_fixture_made_once and then
// copied; each one is first written as a PNG under the .start folder and then encoded into
// pack_dir. The two full-screen masks follow the small ones, since tests rely on their values.
static void make_test_start_pictures(const std::string &pack_dir)
{
    static const char *const names[] = {"clkwait", "snow",    "rain",    "rain2",  "rain3",  "sun",   "petal_l",
                                        "petal_m", "petal_s", "light",   "novel",  "tdfilt", "new",   "chatns",
                                        "chatwnd"};
    std::string src = pack_dir + ".start";
    make_directories(src);
    make_directories(pack_dir);
    for (const char *name : names) {
        std::string png = src + "/" + name + ".png";
        write_test_png(png, solid_picture(4, 4, 3, 0x60));
        encode_test_container({pack_dir + "/" + name + ".gux", png});
    }
    // The masks read with their pictures at start-up: the weather's, the
    // page image's, the click-wait icon's and the chat frame's.
    static const char *const masks[] = {"snow",    "rain",  "rain3",   "sun",    "petal_l",
                                        "petal_m", "petal_s", "novel", "clkwait", "chatwnd"};
    // The _m suffix keeps a mask's source from overwriting the picture source of the same name in
    // the shared folder.
    for (const char *name : masks) {
        std::string png = src + "/" + name + "_m.png";
        write_test_png(png, solid_picture(4, 4, 1, 0xFF));
        encode_test_container({"--bits", "8", pack_dir + "/" + name + ".msk", png});
    }
    TestPicture rule = solid_picture(800, 600, 1, 0);
    // Every row holds the same ramp in whole numbers: column 0 gives 0, column 399 gives 101745 /
    // 799 = 127 and column 799 gives 255.
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            rule.pixels[(size_t)y * 800 + x] = (uint8_t)test_rule_mask_value(x);
    write_test_png(src + "/SaveEf.png", rule);
    encode_test_container({"--bits", "8", pack_dir + "/SaveEf.msk", src + "/SaveEf.png"});
    write_test_png(src + "/fog.png", solid_picture(800, 600, 1, 128));
    encode_test_container({"--bits", "8", pack_dir + "/fog.msk", src + "/fog.png"});
}

void write_test_start_pictures(const std::string &pack_dir)
{
    copy_fixture_made_once("start-pictures", pack_dir, make_test_start_pictures);
}
