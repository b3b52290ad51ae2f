// gamecheck on the built demo game and on copies of it whose files were
// moved between archives, removed or added (with arc, ryk, anm and moviegen):
// the report names exactly the files the engine would not find, each with
// the places it looked in, and the exit status tells whether anything is
// missing.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// One file moved: from an archive of the game, or "" for a loose file of
// its folder, into another (made when new), "" for the folder, or null to
// remove it.
struct Move {
    const char *name;
    const char *from;
    const char *to;
};

// A file made by a tool at path (in an archive's folder or the game folder).
struct MadeFile {
    const char *name;
    const char *archive; // "" for the game folder
    std::function<void(const std::string &path, const std::string &work)> make;
};

struct CheckCase {
    const char *what;
    std::vector<Move> moves;
    std::vector<MadeFile> made;
    const char *extra_script; // the text of a loose EXTRA.ryk, or null
    std::vector<std::string> expected; // the report's problem lines, up to " (for "
};

void make_animation(const std::string &path, const std::string &work)
{
    write_test_file(work + "/alianim.txt", "set ali01\ntrack 0 loop\nframe 0 100\n");
    ASSERT_EQ(run_command({"anm", "make", path, work + "/alianim.txt"}), 0);
}

void make_movie(const std::string &path, const std::string &)
{
    ASSERT_EQ(run_command({"moviegen", path, "--size", "64x48", "--frames", "3", "--silent"}), 0);
}

const CheckCase check_cases[] = {
    {"the demo as built", {}, {}, nullptr, {}},
    {"a sprite in the wrong archive and a missing screen picture",
     {{"ali01.gux", "Chip_a.arc", "CHIP.ARC"}, {"NmBase.gux", "CHIP.ARC", nullptr}},
     {},
     nullptr,
     {"missing ali01.gux: looked in CHIP+.ARC, Chip_a.arc; it is in CHIP.ARC, where the engine does not look for it",
      "missing NmBase.gux: looked in CHIP+.ARC, CHIP.ARC"}},
    {"patch archives and loose files, as the engine takes them",
     {{"bg_lake.gux", "CHIP.ARC", "CHIP+.ARC"},
      {"ali01.gux", "Chip_a.arc", "CHIP+.ARC"},
      {"ali_0012.ogg", "voice.arc", "voice+.arc"},
      {"SCENE1.ryk", "ORU.ARC", ""}},
     {{"alianim.anm", "Chip_a.arc", make_animation}, {"op.mpg", "", make_movie}},
     "    layer_anim 1 0 0 0 \"alianim\"\n"
     "    movie 0 \"op.mpg\"\n"
     "    end\n",
     {}},
    {"the title script removed",
     {{"TITLE.ryk", "ORU.ARC", nullptr}},
     {},
     nullptr,
     {"missing title.ryk: looked in the install folder, ORU+.ARC, ORU.ARC"}},
    {"what an added script names",
     {{"bel01.msk", "Chip_b.arc", nullptr}},
     {},
     "    var 1 978 0 1\n"
     "    transition 47 500 0\n"
     "    voice 0 -1 0 0 0 0 \"nobody\"\n"
     "    bgm 0 0 10 -1 0 \"silence\"\n"
     "    call \"NOWHERE\"\n"
     "    bg 0 0 1 0 \"bg_lake\"\n"
     "    layer_anim 1 0 0 0 \"ali_anim\"\n"
     "    weather_mask \"rainfil\"\n"
     "    movie 0 \"op.mpg\"\n"
     "    choice 1\n"
     "        item 1 \"去\" 0 0 7 \"THERE\"\n"
     "    end\n",
     {"missing bel01.msk: looked in CHIP+.ARC, Chip_b.arc",
      "missing nobody.ogg: looked in voice+.arc, voice.arc",
      "missing silence.ogg: looked in bgm.arc",
      "missing NOWHERE.ryk: looked in the install folder, ORU+.ARC, ORU.ARC",
      // Diff image 2 of a background with one image.
      "cannot read bg_lake.gux as the engine reads it (found in CHIP.ARC)",
      "missing ali_anim.anm: looked in CHIP+.ARC, Chip_a.arc",
      "missing rainfil.fil: looked in CHIP.ARC",
      "missing op.mpg: looked in the install folder",
      "missing THERE.ryk: looked in the install folder, ORU+.ARC, ORU.ARC",
      // Skin 1, selected through variable 978.
      "missing WinBase1.gux: looked in CHIP+.ARC, CHIP.ARC",
      "missing WinBase1.msk: looked in CHIP+.ARC, CHIP.ARC",
      "missing Winip1.msk: looked in CHIP+.ARC, CHIP.ARC",
      "missing SelWnd10.gux: looked in CHIP+.ARC, CHIP.ARC",
      "missing SelWnd10.msk: looked in CHIP+.ARC, CHIP.ARC",
      "missing SelWnd11.gux: looked in CHIP+.ARC, CHIP.ARC",
      "missing SelWnd11.msk: looked in CHIP+.ARC, CHIP.ARC",
      // The yes/no dialog of the shatter transition.
      "missing tdfilt.dov: looked in Chip_3D.arc",
      "missing YesNo1.dov: looked in Chip_3D.arc",
      "missing YesNo2.dov: looked in Chip_3D.arc",
      "missing YesNo3.dov: looked in Chip_3D.arc",
      "missing YesNo4.dov: looked in Chip_3D.arc",
      "missing YesNo5.dov: looked in Chip_3D.arc",
      "missing YesNo6.dov: looked in Chip_3D.arc"}},
};

int exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A copy of the demo game in game/ whose archives are unpacked into work/
// when a move or a made file touches them, and packed again by pack_all.
struct GameCopy {
    std::string game, work;
    std::set<std::string> unpacked;

    std::string place(const std::string &archive)
    {
        if (archive.empty())
            return game;
        std::string folder = work + "/" + archive;
        if (unpacked.insert(archive).second) {
            mkdir(folder.c_str(), 0700);
            if (exists(game + "/" + archive)) {
                EXPECT_EQ(run_command({"arc", "extract", game + "/" + archive, folder}), 0) << archive;
            }
        }
        return folder;
    }

    void pack_all()
    {
        for (const std::string &archive : unpacked)
            EXPECT_EQ(run_command({"arc", "pack", game + "/" + archive, work + "/" + archive}), 0) << archive;
    }
};

// The problem lines of a report, each cut before its " (for ...)".
std::set<std::string> problem_lines(const std::string &report)
{
    std::set<std::string> lines;
    size_t start = 0;
    while (start < report.size()) {
        size_t end = report.find('\n', start);
        std::string line = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? report.size() : end + 1;
        if (line.empty() || line.rfind("note: ", 0) == 0)
            continue;
        size_t need = line.find(" (for ");
        lines.insert(line.substr(0, need));
    }
    return lines;
}

} // namespace

TEST(GameCheck, NamesEveryFileTheEngineWouldNotFindWithWhereItLooked)
{
    int n = 0;
    for (const CheckCase &c : check_cases) {
        SCOPED_TRACE(c.what);
        std::string root = make_test_folder("game-check-" + std::to_string(n++));
        GameCopy copy{root + "/game", root + "/work", {}};
        ASSERT_EQ(run_command({"/bin/cp", "-r", SORVANE_BINARY_DIR "/game", copy.game}), 0);
        ASSERT_EQ(mkdir(copy.work.c_str(), 0700), 0);
        for (const Move &m : c.moves) {
            std::string from = copy.place(m.from) + "/" + m.name;
            ASSERT_TRUE(exists(from)) << from;
            if (m.to)
                ASSERT_EQ(rename(from.c_str(), (copy.place(m.to) + "/" + m.name).c_str()), 0);
            else
                ASSERT_EQ(remove(from.c_str()), 0);
        }
        for (const MadeFile &f : c.made)
            f.make(copy.place(f.archive) + "/" + f.name, copy.work);
        copy.pack_all();
        if (c.extra_script) {
            write_test_file(copy.work + "/EXTRA.txt", c.extra_script);
            ASSERT_EQ(run_command({"ryk", "--game-data", copy.game + "/gamedata.txt", "asm", copy.work + "/EXTRA.txt",
                                   copy.game + "/EXTRA.ryk"}),
                      0);
        }
        std::string out, err;
        int status = run_command({"gamecheck", copy.game}, &out, &err);
        std::set<std::string> expected(c.expected.begin(), c.expected.end());
        EXPECT_EQ(problem_lines(out), expected) << out;
        EXPECT_EQ(status, expected.empty() ? 0 : 1) << err;
    }
}

TEST(GameCheck, RefusesAFolderThatIsNotThere)
{
    std::string err;
    EXPECT_EQ(run_command({"gamecheck", test_root() + "/no-such-game"}, nullptr, &err), 1);
    EXPECT_NE(err.find("cannot use the folder"), std::string::npos) << err;
}
