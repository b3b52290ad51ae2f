// Save data: the system file's layout and its refusals, slot files with and
// without a thumbnail written and loaded back, a failed write that keeps the
// old file, damaged slots refused before the running game changes, the
// newest-slot rules, the quick-slot rotation and the auto save.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "media/movie.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/overlay_picture.h"
#include "scene/weather.h"
#include "screens/click_map.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"
#include "platform/font.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/fonts.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/keywords.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/read_flags.h"

class SaveFiles : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        enable_virtual_clock(1, 5000);
        dir = install_game_files("save-game", {});
        ASSERT_TRUE(setup_save_folder());
        // Nothing from another test's folder.
        std::string native = slot_file_path(1, 0);
        system(("rm -f '" + native.substr(0, native.rfind('/')) + "'/*").c_str());
        write_script_file(dir, "START", "    yield\n    yield\n    yield\n    yield\n    end\n");
        ASSERT_TRUE(load_script("START"));
        script_file.pc = 2;
        memset(script_vars, 0, sizeof script_vars);
        save_load_screen = SaveLoadScreen{};
        auto_save_requested = auto_save_deferred = 0;
        drop_scene_thumbnail();
        memset(chapter_title, 0, sizeof chapter_title);
        for (Layer &l : layers)
            l = Layer{};
    }
    void TearDown() override
    {
        unload_script();
        enable_virtual_clock(0, 0);
        ScreenTest::TearDown();
    }
    static long file_size(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
    }
    // Sets a file's last write time (seconds, nanoseconds).
    static void set_write_time(const std::string &path, time_t sec, long nsec)
    {
        struct timespec t[2] = {{sec, nsec}, {sec, nsec}};
        utimensat(AT_FDCWD, path.c_str(), t, 0);
    }
    std::string dir;
};

TEST_F(SaveFiles, SystemFileKeepsItsLayoutAndRefusesAnotherSize)
{
    play_time_total = 123456;
    script_vars[1000] = -2;
    script_vars[2999] = 77;
    script_vars[999] = 5; // not persistent
    clear_read_flags();
    message_state.read_block = 3;
    mark_message_read(15, 0);
    keyword_state[256] = 2;
    ASSERT_TRUE(write_system_save());
    char path[300];
    snprintf(path, sizeof path, "%s\\save000", save_folder);
    std::string native;
    resolve_game_path(path, &native);
    std::string bytes = read_test_file(native);
    ASSERT_EQ(bytes.size(), (size_t)SYSTEM_SAVE_BYTES);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bytes.data());
    EXPECT_EQ(read_u32_le(b), 123456u);
    EXPECT_EQ((int16_t)read_u16_le(b + 4), -2);
    EXPECT_EQ((int16_t)read_u16_le(b + 4 + 2 * 1999), 77);
    EXPECT_EQ(b[4004 + 3001], 0x80); // block 3, id 15: byte 3001 bit 7
    EXPECT_EQ(b[1012004 + 256], 2);

    play_time_total = 0;
    memset(script_vars, 0, sizeof script_vars);
    keyword_state[256] = 0;
    clear_read_flags();
    ASSERT_TRUE(read_system_save());
    EXPECT_EQ(play_time_total, 123456u);
    EXPECT_EQ(script_vars[1000], -2);
    EXPECT_EQ(script_vars[2999], 77);
    EXPECT_EQ(script_vars[999], 0);
    EXPECT_EQ(read_flags[3001], 0x80);
    EXPECT_EQ(keyword_state[256], 2);

    // A file of another size changes nothing.
    write_test_file(native, bytes.substr(0, bytes.size() - 1));
    play_time_total = 9;
    EXPECT_FALSE(read_system_save());
    EXPECT_EQ(play_time_total, 9u);
    write_test_file(native, bytes + "x");
    EXPECT_FALSE(read_system_save());
}

TEST_F(SaveFiles, SlotWithoutThumbnailStartsWithItsStampAndLoadsBack)
{
    script_vars[5] = 42;
    script_vars[1500] = 8; // persistent: not in slots
    save_load_locked = 1;
    play_time_game = 999;
    memset(chapter_title, 'A', CHAPTER_TITLE_BYTES); // 120 bytes, no terminator
    message_state.shown = 1;
    message_state.skin_number = 0;
    snprintf(message_state.text, sizeof message_state.text, "hello");
    layers[2].visible = 1;
    layers[2].dst = {10, 20, 110, 220};
    ASSERT_TRUE(save_game(7, 0));
    std::string path = slot_file_path(7, 0);
    EXPECT_NE(path.find("save007.sorvaneSave-Varnholt"), std::string::npos);
    ASSERT_EQ(file_size(path), (long)SLOT_RECORDS_BYTES);
    std::string bytes = read_test_file(path);
    EXPECT_EQ(read_u32_le(reinterpret_cast<const uint8_t *>(bytes.data())), 5000u); // the save stamp
    EXPECT_EQ(bytes.substr(4, 6), std::string("START\0", 6));
    EXPECT_EQ(bytes.substr(bytes.size() - CHAPTER_TITLE_BYTES), std::string(CHAPTER_TITLE_BYTES, 'A'));

    script_vars[5] = 0;
    save_load_locked = 0;
    play_time_game = 0;
    memset(chapter_title, 0, sizeof chapter_title);
    layers[2] = Layer{};
    message_state.shown = 0;
    script_file.pc = 0;
    ASSERT_TRUE(load_game(7, 0));
    EXPECT_EQ(script_vars[5], 42);
    EXPECT_EQ(script_vars[1500], 8);
    EXPECT_EQ(save_load_locked, 1);
    EXPECT_EQ(play_time_game, 999u);
    EXPECT_EQ(strlen(chapter_title), (size_t)CHAPTER_TITLE_BYTES);
    EXPECT_EQ(script_file.pc, 2u);
    EXPECT_STREQ(message_state.text, "hello");
    EXPECT_EQ(message_state.already_read, 1);
    EXPECT_EQ(layers[2].visible, 1);
    EXPECT_EQ(layers[2].dst.bottom, 220);
    EXPECT_EQ(save_load_screen.quick_saved_during_text, 0);
}

// The times the records keep for running timers are written as the time
// elapsed since them and read back against the loading clock, here a clock
// far younger than the saving one; idle timers keep their values, and the sun
// keeps its tick sum.
TEST_F(SaveFiles, RunningTimesComeBackAgainstTheLoadingClock)
{
    struct Case {
        const char *what;
        int running;
    } cases[] = {{"running", 1}, {"idle", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        enable_virtual_clock(1, 4000000);
        inset_panel = InsetPanel{};
        inset_panel.scroll_on = inset_panel.glide_on = c.running;
        inset_panel.scroll_start = 4000000 - 300;
        inset_panel.glide_start = 4000000 - 70;
        top_image = TopImage{};
        top_image.top_moving = c.running;
        top_image.top_start = 4000000 - 1200;
        weather_state = WeatherState{};
        weather_state.active = c.running;
        weather_state.type = 1;
        weather_state.last_spawn[0] = 4000000 - 20;
        weather_state.last_spawn[2] = 0; // never spawned: as long ago as the clock goes
        message_state.voice_reveal = c.running;
        message_state.voice_reveal_ms = 5000;
        message_state.voice_reveal_start = 4000000 - 900;
        ASSERT_TRUE(save_game(8, 0));
        enable_virtual_clock(1, 2000);
        ASSERT_TRUE(load_game(8, 0));
        if (c.running) {
            EXPECT_EQ(inset_panel.scroll_start, 2000u - 300);
            EXPECT_EQ(inset_panel.glide_start, 2000u - 70);
            EXPECT_EQ(top_image.top_start, 2000u - 1200);
            EXPECT_EQ(weather_state.last_spawn[0], 2000u - 20);
            EXPECT_EQ(weather_state.last_spawn[2], 2000u - 4000000u);
            EXPECT_EQ(message_state.voice_reveal_start, 2000 - 900);
        } else {
            EXPECT_EQ(inset_panel.scroll_start, 4000000u - 300);
            EXPECT_EQ(top_image.top_start, 4000000u - 1200);
            EXPECT_EQ(weather_state.last_spawn[0], 4000000u - 20);
            EXPECT_EQ(message_state.voice_reveal_start, 4000000 - 900);
        }
    }
    // The sun keeps a tick-time sum in its first spawn entry.
    enable_virtual_clock(1, 4000000);
    weather_state = WeatherState{};
    weather_state.active = 1;
    weather_state.type = WEATHER_SUN;
    weather_state.last_spawn[0] = 345;
    ASSERT_TRUE(save_game(8, 0));
    enable_virtual_clock(1, 2000);
    ASSERT_TRUE(load_game(8, 0));
    EXPECT_EQ(weather_state.last_spawn[0], 345u);
    inset_panel = InsetPanel{};
    top_image = TopImage{};
    weather_state = WeatherState{};
    message_state = MessageState{};
}

TEST_F(SaveFiles, ThumbnailLeadsTheFileAndDecodesIntoAPlane)
{
    scene_thumbnail.pixels = static_cast<uint8_t *>(malloc(THUMBNAIL_BYTES));
    for (int i = 0; i < THUMBNAIL_BYTES; i++)
        scene_thumbnail.pixels[i] = (uint8_t)(i / (88 * 66) * 100 + i % 7);
    scene_thumbnail.ready = 1;
    ASSERT_TRUE(save_game(3, 0));
    std::string bytes = read_test_file(slot_file_path(3, 0));
    ASSERT_EQ(bytes.substr(0, 4), "GUXF");
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bytes.data());
    EXPECT_EQ(read_u16_le(b + 4), 1);
    EXPECT_EQ(read_u16_le(b + 6), 24);
    EXPECT_EQ(read_u32_le(b + 8), 88u);
    EXPECT_EQ(read_u32_le(b + 12), 66u);
    uint32_t packed = read_u32_le(b + 28);
    EXPECT_EQ(bytes.size(), 32 + packed + (size_t)SLOT_RECORDS_BYTES);
    // The records after it are read the same: the stamp, then the name.
    uint32_t stamp = 0;
    ASSERT_TRUE(read_slot_stamp(3, &stamp, 0));
    EXPECT_EQ(stamp, 5000u);

    ASSERT_TRUE(load_slot_thumbnail(3, 0, 957));
    int w = 0, h = 0;
    ASSERT_TRUE(get_plane_size(957, &w, &h));
    EXPECT_EQ(w, 88);
    EXPECT_EQ(h, 66);
    // Pixel (5, 0): blue 5 % 7, green 100 + ..., red 200 + ... of the planes.
    uint32_t p = read_surface_pixel(plane_surface(957), 5, 0);
    EXPECT_EQ(p & 0xFF, 5u);          // blue
    EXPECT_EQ((p >> 8) & 0xFF, 100u + (88 * 66 + 5) % 7);
    EXPECT_EQ((p >> 16) & 0xFF, 200u + (2 * 88 * 66 + 5) % 7);
    ASSERT_TRUE(load_game(3, 0));
    drop_scene_thumbnail();
}

TEST_F(SaveFiles, DamagedSlotsAreRefusedBeforeTheGameChanges)
{
    ASSERT_TRUE(save_game(9, 0));
    std::string path = slot_file_path(9, 0);
    const std::string good = read_test_file(path);
    struct {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"short", good.substr(0, good.size() - 1)},
        {"long", good + "x"},
        {"empty", ""},
        {"thumbnail size past the end", "GUXF" + std::string(24, '\0') + std::string("\xFF\xFF\xFF\x7F", 4) + good},
        {"script name unterminated", good.substr(0, 4) + std::string(17, 'S') + good.substr(21)},
        {"script name with a separator", good.substr(0, 4) + std::string("a/b\0", 4) + good.substr(8)},
        {"call stack depth 9", good.substr(0, 25) + std::string("\x09\0\0\0", 4) + good.substr(29)},
        {"negative program counter", good.substr(0, 21) + std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(25)},
    };
    script_vars[5] = 11;
    for (const auto &c : cases) {
        write_test_file(path, c.bytes);
        EXPECT_FALSE(load_game(9, 0)) << c.what;
        EXPECT_EQ(script_vars[5], 11) << c.what;
        EXPECT_STREQ(script_file.name, "START") << c.what;
        EXPECT_EQ(script_file.pc, 2u) << c.what;
    }
    // A missing file is refused too; a saved script that is gone fails the load.
    EXPECT_FALSE(load_game(10, 0));
    write_test_file(path, good);
    unlink((dir + "/START.ryk").c_str());
    EXPECT_FALSE(load_game(9, 0));
}

TEST_F(SaveFiles, NewestSlotByWriteTimeThenStampThenNumber)
{
    EXPECT_EQ(find_newest_slot(0, 0), -1);
    EXPECT_EQ(next_quick_slot(), 101);
    ASSERT_TRUE(save_game(12, 0));
    advance_virtual_clock(10);
    ASSERT_TRUE(save_game(5, 0));
    advance_virtual_clock(10);
    ASSERT_TRUE(save_game(103, 0));
    // Later write time wins; quick slots count for the normal range.
    set_write_time(slot_file_path(12, 0), 1000, 0);
    set_write_time(slot_file_path(5, 0), 2000, 0);
    set_write_time(slot_file_path(103, 0), 3000, 0);
    EXPECT_EQ(find_newest_slot(0, 0), 103);
    EXPECT_EQ(newest_quick_slot(), 103);
    EXPECT_EQ(next_quick_slot(), 104);
    // Equal times: the greater stamp (slot 103's) wins over 12's.
    set_write_time(slot_file_path(12, 0), 3000, 0);
    EXPECT_EQ(find_newest_slot(0, 0), 103);
    // Equal stamps keep the lower number.
    std::string twelve = read_test_file(slot_file_path(12, 0));
    write_test_file(slot_file_path(104, 0), twelve);
    set_write_time(slot_file_path(104, 0), 3000, 0);
    set_write_time(slot_file_path(103, 0), 1000, 0);
    EXPECT_EQ(find_newest_slot(0, 0), 12);
    EXPECT_EQ(find_newest_slot(1, 0), 104);
    // After 105 the rotation starts again at 101.
    ASSERT_TRUE(save_game(105, 0));
    set_write_time(slot_file_path(105, 0), 4000, 0);
    EXPECT_EQ(next_quick_slot(), 101);
    // A quick save sets the quick-saved flags.
    EXPECT_EQ(save_load_screen.quick_saved, 1);
}

TEST_F(SaveFiles, AutoSaveRotatesAndSkipsTheSamePlace)
{
    auto_save_requested = 1;
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 0);
    EXPECT_GT(file_size(slot_file_path(1, 1)), 0);
    EXPECT_NE(slot_file_path(1, 1).find("asave1.sorvaneSave-Varnholt"), std::string::npos);

    // The same script (any case) at the same place writes nothing.
    strcpy(script_file.name, "start");
    auto_save_requested = 1;
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 0);
    EXPECT_LT(file_size(slot_file_path(2, 1)), 0);
    // Cut short by a byte, that slot is no save of the place (its header is
    // still whole): the next slot is written.
    const std::string whole = read_test_file(slot_file_path(1, 1));
    write_test_file(slot_file_path(1, 1), whole.substr(0, whole.size() - 1));
    auto_save_requested = 1;
    run_auto_save();
    EXPECT_GT(file_size(slot_file_path(2, 1)), 0);
    unlink(slot_file_path(2, 1).c_str());
    write_test_file(slot_file_path(1, 1), whole);

    // Elsewhere: slots 2..5, then 1 again (each written later than the last).
    set_write_time(slot_file_path(1, 1), 100, 0);
    int k = 2;
    for (int target : {2, 3, 4, 5, 1}) {
        script_file.pc++;
        advance_virtual_clock(1000);
        auto_save_requested = 1;
        run_auto_save();
        EXPECT_GT(file_size(slot_file_path(target, 1)), 0) << target;
        set_write_time(slot_file_path(target, 1), 100 * k++, 0);
    }
    uint32_t stamp = 0;
    read_slot_stamp(1, &stamp, 1);
    EXPECT_EQ(stamp, 10000u);

    // The request waits for a message being revealed and a transition.
    auto_save_requested = 1;
    message_state.shown = 1;
    message_state.complete = 0;
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 1);
    message_state.complete = 1;
    transition_state.active = 1;
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 1);
    transition_state.active = 0;
    // A choice fading in defers it by one more frame.
    choice_state.shown = 1;
    choice_fade = ChoiceFade{1, 1, 1};
    run_auto_save();
    choice_fade.running = 0;
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 1);
    run_auto_save();
    EXPECT_EQ(auto_save_requested, 0);
    choice_state.shown = 0;
}

// Makes writing a file past bytes fail (EFBIG instead of the signal), also
// for root, while it is in scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_limit);
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = {bytes, old_limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_limit);
        signal(SIGXFSZ, old_handler);
    }

  private:
    rlimit old_limit;
    void (*old_handler)(int);
};

// The names in a folder, sorted.
static std::vector<std::string> folder_names(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SaveFiles, FailedSlotWriteLeavesTheOldFile)
{
    ASSERT_TRUE(save_game(20, 0));
    std::string path = slot_file_path(20, 0);
    std::string before = read_test_file(path);
    std::string folder = path.substr(0, path.rfind('/'));
    std::vector<std::string> names = folder_names(folder);
    // The slot cannot be written: the folder is read-only (root writes
    // anyway), or the new file cannot grow past half of the old one's size.
    enum { READ_ONLY_FOLDER, FILE_SIZE_LIMIT };
    for (int cause : {READ_ONLY_FOLDER, FILE_SIZE_LIMIT}) {
        if (cause == READ_ONLY_FOLDER && geteuid() == 0)
            continue;
        script_vars[5] = (int16_t)(cause + 1);
        int saved;
        if (cause == READ_ONLY_FOLDER) {
            chmod(folder.c_str(), 0500);
            saved = save_game(20, 0);
            chmod(folder.c_str(), 0700);
        } else {
            FileSizeLimit limit(before.size() / 2);
            saved = save_game(20, 0);
        }
        EXPECT_FALSE(saved) << cause;
        EXPECT_EQ(read_test_file(path), before) << cause;
        EXPECT_EQ(folder_names(folder), names) << cause; // no temporary file stays
    }
}

// A child process saves the same slot over and over and is killed at moments
// spread over a few saves: the slot is always the one before or the one the
// save makes, whole, and what a killed write left beside it is removed as the
// next start removes it.
TEST_F(SaveFiles, AKilledSaveLeavesTheOldOrTheNewSlotWhole)
{
    script_vars[5] = 1;
    ASSERT_TRUE(save_game(31, 0));
    const std::string new_slot = read_test_file(slot_file_path(31, 0));
    script_vars[5] = 0;
    ASSERT_TRUE(save_game(30, 0));
    const std::string path = slot_file_path(30, 0);
    const std::string old_slot = read_test_file(path);
    ASSERT_NE(old_slot, new_slot);
    const std::string folder = path.substr(0, path.rfind('/'));
    std::vector<std::string> names = folder_names(folder);
    script_vars[5] = 1;
    int left_behind = 0;
    for (int round = 0; round < 16; round++) {
        write_test_file(path, old_slot);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;)
                save_game(30, 0);
        }
        usleep(300 + 700 * round);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        std::string kept = read_test_file(path);
        EXPECT_TRUE(kept == old_slot || kept == new_slot) << "round " << round << ", " << kept.size() << " bytes";
        left_behind += remove_save_temporaries();
        EXPECT_EQ(folder_names(folder), names) << round;
    }
    RecordProperty("temporaries_left_by_kills", left_behind);
}

TEST_F(SaveFiles, SlotBringsBackItsSkinAndFace)
{
    // Skins 0 and 1 (a copy of 0) and a face picture in the game's CHIP.ARC.
    write_test_skin(dir + "/chip");
    std::vector<std::pair<std::string, std::string>> files = {
        {"kao.gux", make_container(24, {colour_image(120, 160, 0, 0, 0x00406080)})},
        {"kao.msk", make_container(8, {mask_image(120, 160, 255)})},
    };
    for (const char *pattern : {"WinBase%d.gux", "WinBase%d.msk", "Winip%d.msk", "SelWnd%d0.gux", "SelWnd%d0.msk",
                                "SelWnd%d1.gux", "SelWnd%d1.msk"}) {
        char zero[32], one[32];
        snprintf(zero, sizeof zero, pattern, 0);
        snprintf(one, sizeof one, pattern, 1);
        files.push_back({one, read_test_file(dir + "/chip/" + zero)});
    }
    pack_chip_archive(dir, files);
    ASSERT_TRUE(load_window_skin(1));
    script_vars[VAR_WINDOW_SKIN] = 1;
    message_state.skin_number = 1;
    ASSERT_TRUE(load_face_picture("kao"));
    ASSERT_TRUE(save_game(4, 0));

    ASSERT_TRUE(load_window_skin(0));
    script_vars[VAR_WINDOW_SKIN] = 0;
    message_state.skin_number = 0;
    free_face_picture();
    ASSERT_TRUE(load_game(4, 0));
    EXPECT_EQ(window_skin.number, 1);
    EXPECT_EQ(message_state.skin_number, 1);
    EXPECT_EQ(face_picture.loaded, 1);
    EXPECT_STREQ(face_picture.name, "kao");
    EXPECT_NE(face_picture.mask.bytes, nullptr);
    EXPECT_EQ(pixel(FACE_IMAGE_PLANE, 10, 10), xrgb(0x00406080) & 0xFFFFFF);
    // A slot of the skin in use loads nothing again.
    ASSERT_TRUE(load_game(4, 0));
    EXPECT_EQ(window_skin.number, 1);
    free_face_picture();
    free_window_skin();
}

// A slot saved with a choice on screen: after loading, the item bars and
// texts and the logged message behind them are drawn again from the slot's
// records, not left from the game played before the load.
TEST_F(SaveFiles, SlotLoadedWithAChoiceDrawsItsItemsAndTheLoggedMessageAgain)
{
    write_test_skin(dir + "/chip");
    pack_chip_archive(dir, {});
    ASSERT_TRUE(load_window_skin(0));
    for (int p : {2, 3, 4})
        ASSERT_EQ(create_plane(p, 800, 200), 1);
    ASSERT_EQ(create_plane(CHOICE_AREA_PLANE, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT), 1);
    ASSERT_EQ(create_plane(CHOICE_TEXT_PLANE, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT), 1);
    ASSERT_EQ(create_message_window_buffers(), 1);
    use_fake_fonts(1);
    config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
    config_values.values[CONFIG_MSG_ALPHA] = 11;
    config_values.values[CONFIG_MSG_POS_Y] = 400;
    message_window_home = {0, 400};
    strcpy(config_values.FontName, "FakeMing");
    create_standard_glyph_caches();
    clear_backlog();

    // A game with a logged message and a choice on screen, drawn, then saved;
    // another one drawn over it before the load.
    auto play = [](const char *name, const char *text, const char *item) {
        clear_backlog();
        reset_message_for_text(text);
        message_state.has_name = name != nullptr;
        strcpy(message_state.name, name ? name : "");
        message_state.name_colour = message_state.text_colour = 15;
        parse_ruby(message_state.text, 0);
        parse_message_codes(15, message_state.text, 0, 0);
        layout_message_text();
        record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
        choice_state = ChoiceState{};
        choice_state.shown = 1;
        choice_state.count = choice_state.enabled_count = 1;
        choice_state.items[0].enabled = 1;
        choice_state.items[0].type = 6;
        strcpy(choice_state.items[0].text, item);
        choice_state.items_dirty = choice_state.window_dirty = 1;
        fill_plane(1, 0);
        draw_choice_window(1, 1, 1);
        ASSERT_EQ(choice_state.items_dirty, 0);
        ASSERT_EQ(choice_state.window_dirty, 0);
    };
    play("N", "ab", "yes");
    ASSERT_TRUE(save_game(6, 0));
    play(nullptr, "z", "x");

    ASSERT_TRUE(load_game(6, 0));
    EXPECT_EQ(choice_state.items_dirty, 1);
    EXPECT_EQ(choice_state.window_dirty, 1);
    fill_plane(1, 0);
    draw_choice_window(1, 1, 1);
    const uint32_t white = 0xFFFFFF;
    // "yes" centred on 332 in the bar at y 99 of the area; "x" would start
    // 12 pixels further right.
    EXPECT_EQ(pixel(1, CHOICE_AREA_X + choice_text_x(3) + 1, CHOICE_AREA_Y + choice_bar_y(1, 0) + 22 + 1) & white,
              white);
    EXPECT_EQ(pixel(1, name_x(1) + 1, 400 + 22 + 1) & white, white) << "the logged name";
    EXPECT_EQ(pixel(1, 49 + 12 + 1, 400 + 86 + 1) & white, white) << "the logged text's second byte";

    clear_backlog();
    choice_state = ChoiceState{};
    message_state = MessageState{};
    use_fake_fonts(0);
    free_message_window_buffers();
    free_window_skin();
}

// A save made where a choice closes its script stands at the body's end; it
// loads there, as a jump there would.
TEST_F(SaveFiles, SlotSavedAtTheScriptsEndLoadsThere)
{
    script_file.pc = (uint32_t)script_file.body_size;
    ASSERT_TRUE(save_game(8, 0));
    script_file.pc = 0;
    ASSERT_TRUE(load_game(8, 0));
    EXPECT_EQ(script_file.pc, (uint32_t)script_file.body_size);
    EXPECT_STREQ(load_failed_file, "");
}

// Everything a load needs is found before the running game is released: a
// slot that names a script, a caller or a picture that is missing or damaged
// is refused with that file's name, and the running game writes the same
// records afterwards as before.
TEST_F(SaveFiles, RefusedLoadsNameTheFileAndLeaveTheGameAsItWas)
{
    pack_chip_archive(dir, {
                               {"bga.gux", make_container(24, {colour_image(800, 600, 0, 0, 0x00304050)})},
                               {"bad.gux", "GUXF\x01\x00\x18\x00 not a picture"},
                           });
    // Sprites come from the archive of their initial.
    std::string sprites = make_test_folder("save-game-sprites");
    write_test_file(sprites + "/spa.gux", make_container(24, {colour_image(40, 40, 0, 0, 0x00102030)}));
    write_test_file(sprites + "/spa.msk", make_container(8, {mask_image(30, 30, 255)}));
    ASSERT_EQ(run_command({"arc", "pack", dir + "/Chip_s.arc", sprites}), 0);
    ASSERT_EQ(load_background_image("bga", 0, 0, 0), LAYER_LOAD_OK);
    const uint32_t background = pixel(layer_base_plane(0), 10, 10);
    script_vars[5] = 11;
    struct Case {
        const char *what;
        std::function<void()> name_it; // changes the running game into the slot's
        const char *file;
    } cases[] = {
        {"saved script gone", [] { strcpy(script_file.name, "GONE"); }, "GONE.ryk"},
        {"program counter past the end", [] { script_file.pc = (uint32_t)script_file.body_size + 1; }, "START.ryk"},
        {"caller gone",
         [] {
             script_call_stack.depth = 1;
             script_call_stack.frames[0] = CallFrame{0, 0, "GONE2"};
         },
         "GONE2.ryk"},
        {"caller's return offset past its end",
         [] {
             script_call_stack.depth = 1;
             script_call_stack.frames[0] = CallFrame{0, 1000, "START"};
         },
         "START.ryk"},
        {"background missing", [] { strcpy(layers[0].name, "nobg"); }, "nobg.gux"},
        {"background damaged", [] { strcpy(layers[0].name, "bad"); }, "bad.gux"},
        {"sprite mask of another size", [] { strcpy(layers[1].name, "spa"); }, "spa.msk"},
        {"animation set missing",
         [] {
             layers[2].animated = 1;
             strcpy(layer_animations[2].set_name, "noanim");
         },
         "noanim.gux"},
        {"overlay missing",
         [] {
             overlay_picture.shown = 1;
             strcpy(overlay_picture.name, "noov");
         },
         "noov.gux"},
        {"rule mask missing",
         [] {
             script_rule_mask.active = 1;
             strcpy(script_rule_mask.name, "norule");
         },
         "norule.msk"},
        {"inset picture missing", [] { strcpy(inset_panel.panel_name, "noinset"); }, "noinset.gux"},
        {"top image missing",
         [] {
             top_image.top_shown = 1;
             strcpy(top_image.top_name, "notop");
         },
         "notop.gux"},
        {"face missing",
         [] {
             face_picture.loaded = 1;
             strcpy(face_picture.name, "noface");
         },
         "noface.gux"},
        {"weather mask missing", [] { strcpy(weather_state.fil_name, "nofil"); }, "nofil.fil"},
        {"click map missing",
         [] {
             click_map.loaded = 1;
             strcpy(click_map.file_name, "nomap.tbl");
         },
         "nomap.tbl"},
        {"parts image missing", [] { strcpy(parts_images[0].name, "nopart"); }, "nopart.gux"},
        {"scene movie missing",
         [] {
             movie_mode = MOVIE_MODE_BACKGROUND;
             strcpy(scene_movie_name, "none.mpg");
         },
         "none.mpg"},
        {"window skin missing",
         [] {
             message_state.skin_number = 1;
             script_vars[VAR_WINDOW_SKIN] = 1;
         },
         "WinBase1.gux"},
    };
    // The running game's records as a slot writes them, without the stamp;
    // the offset of the first byte that differs from before, or -1.
    auto running_records = [this] {
        EXPECT_TRUE(save_game(50, 0));
        return read_test_file(slot_file_path(50, 0)).substr(4);
    };
    const std::string before = running_records();
    auto changed_at = [&] {
        std::string now = running_records();
        auto d = std::mismatch(before.begin(), before.end(), now.begin(), now.end());
        return d.first == before.end() && d.second == now.end() ? -1L : (long)(d.first - before.begin());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The slot is the running game with one record naming the file.
        Layer layers_kept[LAYER_COUNT];
        memcpy(layers_kept, layers, sizeof layers);
        const ScriptFile script_kept = script_file;
        c.name_it();
        ASSERT_TRUE(save_game(9, 0));
        memcpy(layers, layers_kept, sizeof layers);
        script_file = script_kept;
        script_call_stack = ScriptCallStack{};
        memset(layer_animations, 0, sizeof layer_animations);
        overlay_picture = OverlayPicture{};
        script_rule_mask = ScriptRuleMask{};
        inset_panel = InsetPanel{};
        top_image = TopImage{};
        face_picture = FaceRecord{};
        memset(weather_state.fil_name, 0, sizeof weather_state.fil_name);
        click_map = ClickMap{};
        parts_images[0] = PartsImage{};
        movie_mode = MOVIE_MODE_NONE;
        memset(scene_movie_name, 0, sizeof scene_movie_name);
        message_state.skin_number = 0;
        script_vars[VAR_WINDOW_SKIN] = 0;

        EXPECT_FALSE(load_game(9, 0));
        EXPECT_STREQ(load_failed_file, c.file);
        EXPECT_EQ(changed_at(), -1L);
        EXPECT_EQ(pixel(layer_base_plane(0), 10, 10), background);
    }
    // A slot file that cannot be read names itself.
    write_test_file(slot_file_path(9, 0), "short");
    EXPECT_FALSE(load_game(9, 0));
    EXPECT_STREQ(load_failed_file, "save009.sorvaneSave-Varnholt");
    EXPECT_EQ(changed_at(), -1L);
    release_layer(0);
}
