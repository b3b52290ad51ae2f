// Hostile and broken installs against the real program: each data file, the
// system save, the settings, a slot and each archive or loose file a running
// script opens replaced by a FIFO, a link to a device, a folder, a link to
// nothing, an empty file, a file whose reads fail or give more than its size,
// or a file one byte over its bound. Each start gives its box or goes on
// without the file, each script's open gives the box of a missing file,
// within seconds (a hang fails through the hang guard), and a refused slot
// leaves the running game as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/little_endian.h"
#include "common/game_data.h"
#include "common/script_vars.h"
#include "media/pan_table.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "script/script_file.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"
#include "text/glossary_texts.h"

namespace {

enum Hostile { FIFO, DEVICE_LINK, RANDOM_LINK, FOLDER, DANGLING_LINK, EMPTY, UNREADABLE, SIZE_LIE, OVER_BOUND };
const struct {
    Hostile kind;
    const char *name;
} hostile_kinds[] = {
    {FIFO, "a FIFO"},
    {DEVICE_LINK, "a link to /dev/zero"},
    {RANDOM_LINK, "a link to /dev/urandom"},
    {FOLDER, "a folder"},
    {DANGLING_LINK, "a link to nothing"},
    {EMPTY, "an empty file"},
    {UNREADABLE, "a link to /proc/self/mem (its reads fail)"},
    // A regular file whose reads give more than its size says, as a file
    // that grows between the look and the read.
    {SIZE_LIE, "a link to /proc/self/status"},
    {OVER_BOUND, "one byte over its bound"},
};

// What is at path (a file, a link, a folder) is removed.
void remove_any(const std::string &path)
{
    unlink(path.c_str());
    rmdir(path.c_str());
}

// Puts the hostile thing at path; over_bound writes the file of that kind
// from the good file that is there now.
void make_hostile(const std::string &path, Hostile kind, const std::function<void(const std::string &)> &over_bound)
{
    if (kind == OVER_BOUND) {
        over_bound(path);
        return;
    }
    remove_any(path);
    if (kind == FIFO)
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (kind == DEVICE_LINK)
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    else if (kind == RANDOM_LINK)
        ASSERT_EQ(symlink("/dev/urandom", path.c_str()), 0);
    else if (kind == EMPTY)
        write_test_file(path, "");
    else if (kind == UNREADABLE)
        ASSERT_EQ(symlink("/proc/self/mem", path.c_str()), 0);
    else if (kind == SIZE_LIE)
        ASSERT_EQ(symlink("/proc/self/status", path.c_str()), 0);
    else if (kind == FOLDER)
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    else
        ASSERT_EQ(symlink((path + ".gone").c_str(), path.c_str()), 0);
}

// The good file with size - keep_tail bytes, then zeros up to size bytes,
// then its last keep_tail bytes.
void pad_file(const std::string &path, uint64_t size, size_t keep_tail)
{
    std::string data = read_test_file(path);
    ASSERT_GE(data.size(), keep_tail);
    ASSERT_LE(data.size(), size);
    std::string tail = data.substr(data.size() - keep_tail);
    data.resize(data.size() - keep_tail);
    data.resize((size_t)size - keep_tail, '\0');
    write_test_file(path, data + tail);
}

std::string saves_folder()
{
    return test_root() + "/data/Varnholt/sorvane";
}

std::string config_file()
{
    return get_registry_key_file("software\\Varnholt\\sorvane_c");
}

std::string display_file()
{
    return get_registry_key_file("software\\Varnholt\\sorvane_c_Disp");
}

// A started game with the file gone or refused: what it shows for that.
using StartedCheck = std::function<void()>;

struct DataFile {
    const char *name;
    std::function<std::string(const std::string &dir)> path; // where it lies
    std::function<void(const std::string &path)> write_good;  // before the start
    std::function<void(const std::string &path)> over_bound;
    const char *refusal;       // the box that ends the start; null: the game runs
    int missing_refused;       // a link to nothing (a missing file) is refused too
    StartedCheck started;      // what the running game shows without the file
    // Kinds whose box is another (null: the game runs), as a file read whole
    // whose text holds nothing the start needs.
    std::vector<std::pair<Hostile, const char *>> other_refusals = {};
};

// Each data file, checked apart (a test of its own, so that they run side by side).
const std::vector<DataFile> &data_files()
{
    static const std::vector<DataFile> files = {
        {"tips.dat", [](const std::string &dir) { return dir + "/tips.dat"; },
         [](const std::string &path) {
             std::string err;
             ASSERT_EQ(run_command({"tips", "pack", std::string(SORVANE_SOURCE_DIR) + "/demo/tips.txt", path},
                                   nullptr, &err), 0) << err;
         },
         // Bytes between the tables and the block length are not read.
         [](const std::string &path) { pad_file(path, TIPS_FILE_MAX_BYTES + 1, 4); },
         nullptr, 0,
         [] {
             for (int c = 0; c < KEYWORD_CATEGORY_COUNT; c++)
                 EXPECT_EQ(keyword_texts.count[c], 0);
         }},
        {"pan.dat", [](const std::string &dir) { return dir + "/pan.dat"; },
         [](const std::string &path) {
             uint8_t record[4 + PAN_RECORD_BYTES] = {};
             write_u32_le(record, 1);
             write_u32_le(record + 4, 200);
             memcpy(record + 8, "bg", 2);
             memcpy(record + 8 + PAN_IMAGE_BYTES, "ali_", 4);
             write_test_file(path, std::string((const char *)record, sizeof record));
         },
         // Bytes after the records are ignored.
         [](const std::string &path) { pad_file(path, PAN_FILE_MAX_BYTES + 1, 0); },
         nullptr, 0, [] { EXPECT_EQ(find_pan_record("bg"), nullptr); }},
        {"gamedata.txt", [](const std::string &dir) { return dir + "/gamedata.txt"; },
         [](const std::string &path) { write_test_file(path, "# the demo's values\n"); },
         [](const std::string &path) { write_test_file(path, std::string(GAME_DATA_MAX_BYTES + 1, '\n')); },
         // An empty file holds the defaults, as the good one does.
         "Application formatting error\r\n", 0, [] {}, {{EMPTY, nullptr}}},
        {"START.ryk", [](const std::string &dir) { return dir + "/START.ryk"; }, [](const std::string &) {},
         // The body grows behind the code the script runs; the trailer stays last.
         [](const std::string &path) { pad_file(path, SCRIPT_FILE_MAX_BYTES + 1, SCRIPT_TRAILER_BYTES); },
         "Application formatting error\r\n", 1, [] {}},
        {"CHIP.ARC", [](const std::string &dir) { return dir + "/CHIP.ARC"; }, [](const std::string &) {},
         // Sparse: the archive as packed, its length past what 32-bit offsets reach.
         [](const std::string &path) { ASSERT_EQ(truncate(path.c_str(), (off_t)ARCHIVE_MAX_BYTES + 1), 0); },
         "Application formatting error\r\n", 1, [] {}},
        {"save000", [](const std::string &) { return saves_folder() + "/save000"; },
         [](const std::string &path) {
             std::string bytes(SYSTEM_SAVE_BYTES, '\0');
             bytes[4] = 5; // variable 1000
             write_test_file(path, bytes);
         },
         [](const std::string &path) { write_test_file(path, read_test_file(path) + '\0'); }, nullptr, 0,
         [] { EXPECT_EQ(script_vars[1000], 0); }},
        {"the display settings", [](const std::string &) { return display_file(); }, [](const std::string &) {},
         [](const std::string &path) {
             std::string text = read_test_file(path) + ";";
             text.resize(SETTINGS_FILE_MAX_BYTES, ' ');
             write_test_file(path, text + "\n");
         },
         nullptr, 0, [] {}},
        {"the settings", [](const std::string &) { return config_file(); }, [](const std::string &) {},
         // A comment line of blanks fills it.
         [](const std::string &path) {
             std::string text = read_test_file(path) + ";";
             text.resize(SETTINGS_FILE_MAX_BYTES, ' ');
             write_test_file(path, text + "\n");
         },
         "Registry error\r\n", 1, [] {},
         // A key without InstallDir: the start finds none of the game's files.
         {{EMPTY, "Application formatting error\r\n"}, {SIZE_LIE, "Application formatting error\r\n"}}},
    };
    return files;
}

// A file's name as a test's: what is no letter or digit becomes '_'.
std::string test_name_of(std::string name)
{
    for (char &c : name)
        if (!isalnum((unsigned char)c))
            c = '_';
    return name;
}

class HostileInstallFiles : public testing::TestWithParam<int> {};

// A file the running script opens, at its place in the install folder.
struct ScriptOpenedFile {
    const char *name;   // the file in the install folder
    const char *lines;  // the start script's lines that open it
    std::function<void(const std::string &dir)> write_good;
    const char *missing; // the name the box of a missing file gives; null: no box
    int closes;          // that box also ends the game
};

// An archive of the demo game, as the build made it.
std::function<void(const std::string &)> demo_archive(const char *name)
{
    return [name](const std::string &dir) {
        write_test_file(dir + "/" + name, read_test_file(std::string(SORVANE_BINARY_DIR) + "/game/" + name));
    };
}

// A script archive holding OTHER, which sets variable 100 and idles.
void write_script_archive(const std::string &path)
{
    std::string src = path + ".src";
    make_directories(src);
    write_test_file(path + ".txt", "    var 1 100 0 1\nidle:\n    yield\n    jump idle\n");
    std::string err;
    ASSERT_EQ(run_command({"ryk", "asm", path + ".txt", src + "/OTHER.ryk"}, nullptr, &err), 0) << err;
    ASSERT_EQ(run_command({"arc", "pack", path, src}, nullptr, &err), 0) << err;
}

// An effect archive holding the animation spark: one frame of one picture.
void write_effect_archive(const std::string &dir)
{
    std::string src = dir + "/effect.src";
    make_directories(src);
    write_test_file(src + "/spark.txt", "end_mode 2\nframe 0 100\n");
    write_test_png(src + "/spark.png", solid_picture(4, 4, 3, 0x60));
    encode_test_container({src + "/spark.gux", src + "/spark.png"});
    write_test_png(src + "/spark_m.png", solid_picture(4, 4, 1, 0xFF));
    encode_test_container({"--bits", "8", src + "/spark.msk", src + "/spark_m.png"});
    std::string err;
    ASSERT_EQ(run_command({"mat", "encode", src + "/spark.txt", src + "/spark.mat"}, nullptr, &err), 0) << err;
    for (const char *source : {"spark.txt", "spark.png", "spark_m.png"})
        unlink((src + "/" + source).c_str());
    ASSERT_EQ(run_command({"arc", "pack", dir + "/effect.arc", src}, nullptr, &err), 0) << err;
}

const std::vector<ScriptOpenedFile> &script_opened_files()
{
    static const std::vector<ScriptOpenedFile> files = {
        {"bgm.arc", "    bgm 0 0 5 -1 0 \"title\"\n", demo_archive("bgm.arc"), "title.ogg", 0},
        {"se.arc", "    se 0 -1 0 0 0 10 0 0 0 \"bell\"\n", demo_archive("se.arc"), "bell.ogg", 0},
        {"voice.arc", "    voice 0 -1 0 0 0 0 \"ali_0012\"\n", demo_archive("voice.arc"), "ali_0012.ogg", 0},
        {"Chip_a.arc", "    sprite 0 0 0 0 0 0 \"ali01\"\n", demo_archive("Chip_a.arc"), "ali01.gux", 1},
        {"effect.arc", "    mat_load 0 \"spark\"\n", write_effect_archive, "spark.mat", 1},
        {"ORU.ARC", "    call \"OTHER\"\n", [](const std::string &dir) { write_script_archive(dir + "/ORU.ARC"); }, "OTHER", 1},
        // The patch archives stand aside: the base archive's file is used.
        {"ORU+.ARC", "    call \"OTHER\"\n",
         [](const std::string &dir) {
             write_script_archive(dir + "/ORU+.ARC");
             write_script_archive(dir + "/ORU.ARC");
         },
         nullptr, 0},
        {"CHIP+.ARC", "    bg 0 0 0 0 \"light\"\n",
         [](const std::string &dir) { write_test_file(dir + "/CHIP+.ARC", read_test_file(dir + "/CHIP.ARC")); },
         nullptr, 0},
        {"op.mpg", "    movie 0 \"op.mpg\"\n",
         [](const std::string &dir) {
             std::string err;
             ASSERT_EQ(run_command({tool_path("moviegen"), dir + "/op.mpg", "--size", "160x120", "--frames", "2"},
                                   nullptr, &err), 0) << err;
         },
         // The box names the movie by its path.
         "\\op.mpg", 0},
    };
    return files;
}

class HostileScriptFiles : public testing::TestWithParam<int> {};

} // namespace

TEST_P(HostileInstallFiles, EachDataFileGivesItsBoxOrGoesOnWithoutIt)
{
    make_directories(saves_folder());
    const DataFile &file = data_files()[GetParam()];
    int game = 0;
    for (const auto &hostile : hostile_kinds) {
        std::string name = std::string(file.name) + " as " + hostile.name;
        SCOPED_TRACE(name);
        std::string dir = make_test_game("hostile-" + std::to_string(game++));
        install_test_game(dir);
        std::string path = file.path(dir);
        file.write_good(path);
        make_hostile(path, hostile.kind, file.over_bound);

        {
            HangGuard guard(name, 60);
            begin_message_box_capture();
            int started = start_game();
            std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
            const char *refusal = hostile.kind != DANGLING_LINK || file.missing_refused ? file.refusal : nullptr;
            for (const auto &other : file.other_refusals)
                if (other.first == hostile.kind)
                    refusal = other.second;
            EXPECT_EQ(started, !refusal);
            EXPECT_EQ(boxes.size(), refusal ? 1u : 0u);
            if (refusal && boxes.size() == 1) {
                EXPECT_EQ(boxes[0].text, refusal);
            }
            if (started) {
                run_game_frames(3);
                file.started();
                EXPECT_EQ(stop_game(), 0);
            }
        }
        remove_any(path);
        remove_any(path + ".gone");
    }
}

INSTANTIATE_TEST_SUITE_P(DataFiles, HostileInstallFiles, testing::Range(0, (int)data_files().size()),
                         [](const testing::TestParamInfo<int> &info) {
                             return test_name_of(data_files()[info.param].name);
                         });

// A slot file that is no slot: the loaders refuse it at once and the
// running game goes on as it was; named at the start, it ends the start.
TEST(HostileInstall, AHostileSlotIsRefusedAndTheGameGoesOnAsItWas)
{
    install_test_game(make_test_game("hostile-slot", "    var 1 5 0 3\nidle:\n    yield\n    jump idle\n"));
    ASSERT_TRUE(start_game());
    run_game_frames(3);
    // A good slot, thumbnail first, saved while variable 5 was 8.
    script_vars[5] = 8;
    capture_scene_thumbnail();
    ASSERT_TRUE(save_game(2, 0));
    drop_scene_thumbnail();
    script_vars[5] = 3;
    const std::string good = read_test_file(saves_folder() + "/save002.sorvaneSave-Varnholt");
    ASSERT_EQ(read_u32_le((const uint8_t *)good.data()), (uint32_t)CONTAINER_MAGIC_GUXF);
    const uint32_t packed = read_u32_le((const uint8_t *)good.data() + THUMBNAIL_HEADER_BYTES - 4);

    const std::string slot = saves_folder() + "/save001.sorvaneSave-Varnholt";
    // The same slot with a thumbnail stream one byte longer than any the coder
    // makes: the file is one byte over the bound, its records still whole.
    auto over_bound = [&](const std::string &path) {
        remove_any(path);
        const uint32_t longer = SLOT_FILE_MAX_BYTES + 1 - THUMBNAIL_HEADER_BYTES - SLOT_RECORDS_BYTES;
        std::string file = good.substr(0, THUMBNAIL_HEADER_BYTES + packed);
        write_u32_le((uint8_t *)&file[THUMBNAIL_HEADER_BYTES - 4], longer);
        file.resize(THUMBNAIL_HEADER_BYTES + longer, '\0');
        write_test_file(path, file + good.substr(THUMBNAIL_HEADER_BYTES + packed));
    };
    std::vector<uint32_t> before;
    int width = 0, height = 0;
    ASSERT_TRUE(read_game_frame(&before, &width, &height));
    for (const auto &hostile : hostile_kinds) {
        SCOPED_TRACE(hostile.name);
        HangGuard guard(std::string("slot as ") + hostile.name, 60);
        make_hostile(slot, hostile.kind, over_bound);
        char caption[SLOT_CAPTION_BYTES];
        uint32_t stamp = 1;
        EXPECT_FALSE(read_slot_caption(1, 0, caption));
        EXPECT_FALSE(read_slot_stamp(1, &stamp, 0));
        EXPECT_FALSE(load_slot_thumbnail(1, 0, 2030));
        const uint32_t pc = script_file.pc;
        EXPECT_FALSE(load_game(1, 0));
        run_game_frames(2);
        EXPECT_EQ(script_vars[5], 3);
        EXPECT_STREQ(script_file.name, "START");
        EXPECT_EQ(script_file.pc, pc);
        std::vector<uint32_t> after;
        ASSERT_TRUE(read_game_frame(&after, &width, &height));
        EXPECT_TRUE(after == before) << "the presented frame changed";
    }
    EXPECT_EQ(stop_game(), 0);

    // Named on the command line, it ends the start with string 10.
    for (const auto &hostile : hostile_kinds) {
        SCOPED_TRACE(std::string("/l of ") + hostile.name);
        HangGuard guard(std::string("/l of a slot as ") + hostile.name, 60);
        make_hostile(slot, hostile.kind, over_bound);
        begin_message_box_capture();
        EXPECT_FALSE(start_game({"/lsave001.sorvaneSave-Varnholt"}));
        std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
        EXPECT_EQ(boxes.size(), 1u);
        if (boxes.size() == 1) {
            EXPECT_EQ(boxes[0].text, "Application formatting error\r\n");
        }
    }
    remove_any(slot);
}

// Each file a running script opens, good and then hostile: the good one is
// used without a box; the hostile one gives the box of a missing file (or,
// for a patch archive, the base archive's file is used), and the game goes
// on or closes as for a missing file, within seconds.
TEST_P(HostileScriptFiles, EachFileTheScriptOpensGivesTheBoxOfAMissingFile)
{
    make_directories(saves_folder());
    const ScriptOpenedFile &file = script_opened_files()[GetParam()];
    int game = 0;
    for (int round = -1; round < (int)(sizeof hostile_kinds / sizeof hostile_kinds[0]); round++) {
        std::string name =
            std::string(file.name) + (round < 0 ? " when good" : std::string(" as ") + hostile_kinds[round].name);
        SCOPED_TRACE(name);
        std::string dir = make_test_game("hostile-script-" + std::to_string(game++),
                                         std::string(file.lines) + "    var 1 100 0 1\nidle:\n    yield\n    jump idle\n");
        install_test_game(dir);
        file.write_good(dir);
        std::string path = dir + "/" + file.name;
        // Over the bound: the good file made sparse to a terabyte, past the
        // bound of every archive and movie.
        auto over_bound = [](const std::string &p) { ASSERT_EQ(truncate(p.c_str(), (off_t)1 << 40), 0); };
        if (round >= 0)
            make_hostile(path, hostile_kinds[round].kind, over_bound);
        {
            HangGuard guard(name, 60);
            begin_message_box_capture();
            ASSERT_TRUE(start_game());
            run_game_frames(10);
            std::vector<CapturedMessageBox> boxes = take_captured_message_boxes();
            const int refused = round >= 0 && file.missing;
            EXPECT_EQ(boxes.size(), refused ? 1u : 0u);
            if (refused && boxes.size() == 1) {
                const std::string missing = (file.missing[0] == '\\' ? dir : "") + file.missing;
                EXPECT_EQ(boxes[0].text, "File[" + missing + "] could not be opened\r\n");
            }
            EXPECT_EQ(game_running(), !(refused && file.closes));
            if (game_running()) {
                EXPECT_EQ(script_vars[100], 1);
                EXPECT_EQ(stop_game(), 0);
            }
        }
        remove_any(path);
        remove_any(path + ".gone");
    }
}

INSTANTIATE_TEST_SUITE_P(ScriptFiles, HostileScriptFiles, testing::Range(0, (int)script_opened_files().size()),
                         [](const testing::TestParamInfo<int> &info) {
                             return test_name_of(script_opened_files()[info.param].name);
                         });
