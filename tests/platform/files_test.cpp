// The path resolver, plain-name check, atomic writes and Big5 handling.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>

#include "platform/big5.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "tests/support/test_support.h"

#include <cctype>
#include <sys/stat.h>
#include <unistd.h>

TEST(Files, ResolverMatchesComponentsIgnoringCase)
{
    std::string dir = make_test_folder("resolve");
    make_directories(dir + "/Data/Sub");
    write_test_file(dir + "/Data/Sub/File.GUX", "x");
    std::string native;
    EXPECT_TRUE(resolve_game_path((dir + "\\data\\SUB\\file.gux").c_str(), &native));
    EXPECT_EQ(native, dir + "/Data/Sub/File.GUX");
    EXPECT_FALSE(resolve_game_path((dir + "/data/none/new.txt").c_str(), &native));
    EXPECT_EQ(native, dir + "/Data/none/new.txt");
    FILE *f = open_game_file((dir + "/DATA/sub/FILE.gux").c_str(), 1);
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_EQ(open_game_file((dir + "/missing").c_str(), 1), nullptr);
}

// What the checked open makes of each kind of file: only a regular file
// within its bound is read, and nothing blocks (a FIFO without a writer would
// hold a plain open for ever).
TEST(Files, CheckedOpenTakesOnlyRegularFilesWithinTheirBound)
{
    std::string dir = make_test_folder("checked");
    write_test_file(dir + "/ten", "0123456789");
    make_directory(dir + "/folder");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/fifo").c_str(), (dir + "/to-fifo").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/ten").c_str(), (dir + "/to-ten").c_str()), 0);
    struct Case {
        const char *name;
        uint64_t bound;
        int check;
    } cases[] = {
        {"ten", 10, FILE_CHECK_OK},           {"ten", 9, FILE_CHECK_DAMAGED},
        {"to-ten", 10, FILE_CHECK_OK},        {"absent", 10, FILE_CHECK_MISSING},
        {"dangling", 10, FILE_CHECK_MISSING}, {"ten/below", 10, FILE_CHECK_MISSING},
        {"folder", 1 << 20, FILE_CHECK_DAMAGED}, {"fifo", 1 << 20, FILE_CHECK_DAMAGED},
        {"to-fifo", 1 << 20, FILE_CHECK_DAMAGED}, {"zero", UINT64_MAX, FILE_CHECK_DAMAGED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.bound));
        std::string path = dir + "/" + c.name;
        std::string data = "left over";
        EXPECT_EQ(read_checked_file(path, c.bound, &data), c.check);
        EXPECT_EQ(data, c.check == FILE_CHECK_OK ? "0123456789" : "");
        int check = 99;
        uint64_t size = 99;
        FILE *f = open_checked_file(path, c.bound, &size, &check);
        EXPECT_EQ(check, c.check);
        EXPECT_EQ(f != nullptr, c.check == FILE_CHECK_OK);
        EXPECT_EQ(size, c.check == FILE_CHECK_OK ? 10u : 0u);
        if (f) {
            char text[16] = {};
            EXPECT_EQ(fread(text, 1, sizeof text, f), 10u);
            fclose(f);
        }
        // The same through the resolver, the name in another case.
        std::string upper = dir + "/" + c.name;
        for (size_t i = dir.size(); i < upper.size(); i++)
            upper[i] = (char)toupper((unsigned char)upper[i]);
        check = 99;
        f = open_game_file(upper.c_str(), c.bound, &check);
        EXPECT_EQ(check, c.check);
        if (f)
            fclose(f);
    }
}

// Files whose size says one thing and whose reads give another: the whole
// read keeps to its bound whatever the size said, and a read that fails
// fails it; the open believes the size and leaves the reads to the caller.
TEST(Files, WholeReadsKeepToTheBoundAndFailOnAFailedRead)
{
    std::string dir = make_test_folder("reads");
    write_test_file(dir + "/empty", "");
    ASSERT_EQ(symlink("/dev/urandom", (dir + "/random").c_str()), 0);
    ASSERT_EQ(symlink("/proc/self/status", (dir + "/grows").c_str()), 0); // size 0, reads give text
    ASSERT_EQ(symlink("/proc/self/mem", (dir + "/fails").c_str()), 0);    // size 0, reads fail
    write_test_file(dir + "/locked", "secret");
    ASSERT_EQ(chmod((dir + "/locked").c_str(), 0), 0);
    struct Case {
        const char *name;
        uint64_t bound;
        int read_check; // of the whole read
        int open_check;
    } cases[] = {
        {"empty", 0, FILE_CHECK_OK, FILE_CHECK_OK},
        {"random", UINT64_MAX, FILE_CHECK_DAMAGED, FILE_CHECK_DAMAGED},
        {"grows", 10, FILE_CHECK_DAMAGED, FILE_CHECK_OK},
        {"grows", 1 << 20, FILE_CHECK_OK, FILE_CHECK_OK},
        {"fails", 1 << 20, FILE_CHECK_DAMAGED, FILE_CHECK_OK},
        // Root reads it all the same.
        {"locked", 10, geteuid() == 0 ? FILE_CHECK_OK : FILE_CHECK_DAMAGED,
         geteuid() == 0 ? FILE_CHECK_OK : FILE_CHECK_DAMAGED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(c.bound));
        std::string data = "left over";
        EXPECT_EQ(read_checked_file(dir + "/" + c.name, c.bound, &data), c.read_check);
        if (c.read_check == FILE_CHECK_OK)
            EXPECT_LE(data.size(), c.bound);
        else
            EXPECT_EQ(data, "");
        int check = 99;
        FILE *f = open_checked_file(dir + "/" + c.name, c.bound, nullptr, &check);
        EXPECT_EQ(check, c.open_check);
        if (f)
            fclose(f);
    }
    std::string text;
    ASSERT_EQ(read_checked_file(dir + "/grows", 1 << 20, &text), FILE_CHECK_OK);
    EXPECT_EQ(text.substr(0, 5), "Name:");
}

TEST(Files, NamesCompareIgnoringAsciiCaseOnly)
{
    struct Case {
        std::string a;
        const char *b;
        int equal;
    } cases[] = {
        {"File.GUX", "file.gux", 1},
        {"MingLiu", "MINGLIU", 1},
        {"", "", 1},
        {"abc", "abcd", 0},
        {"abcd", "abc", 0},
        {"a@[", "A`{", 0},          // the bytes beside the letters do not fold
        {"\xC1\xA4", "\xE1\xA4", 0}, // nor do bytes above ASCII (Latin-1 would)
        {std::string("ab\0c", 4), "ab", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.b;
    EXPECT_EQ(ascii_lower('Q'), 'q');
    EXPECT_EQ(ascii_lower(0xC4), 0xC4);
}

TEST(Files, Big5TrailBackslashIsNotASeparator)
{
    std::string dir = make_test_folder("big5");
    // A4 5C is a Big5 character whose trail byte is a backslash.
    std::string name = std::string("\xA4\x5C") + ".txt";
    std::string on_disk = big5_to_utf8(name.c_str());
    write_test_file(dir + "/" + on_disk, "y");
    std::string native;
    EXPECT_TRUE(resolve_game_path((dir + "/" + name).c_str(), &native));
    EXPECT_EQ(native, dir + "/" + on_disk);
    EXPECT_TRUE(is_plain_file_name(name.c_str()));
}

TEST(Files, PlainNames)
{
    struct { const char *name; int plain; } cases[] = {
        {"save001", 1}, {"", 0}, {".", 0}, {"..", 0}, {"a/b", 0}, {"a\\b", 0}, {"c:x", 0}, {"..x", 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(is_plain_file_name(c.name), c.plain) << c.name;
}

TEST(Files, AtomicWriteReplacesWholeFile)
{
    std::string dir = make_test_folder("atomic");
    std::string path = dir + "/save000";
    ASSERT_TRUE(write_file_atomically(path, "old", 3));
    ASSERT_TRUE(write_file_atomically(path, "newer", 5));
    EXPECT_EQ(read_test_file(path), "newer");
    // A folder that does not exist fails and leaves nothing behind.
    EXPECT_FALSE(write_file_atomically(dir + "/no/such", "x", 1));
}

static int is_kept_slot(const char *name)
{
    return strcmp(name, "slot") == 0 || strcmp(name, "save000") == 0;
}

TEST(Files, OnlyTemporariesOfKeptFilesAreRemoved)
{
    std::string dir = make_test_folder("temporaries");
    struct {
        const char *name;
        int removed;
    } cases[] = {
        {"slot.tmp-Ab12Cd", 1},
        {"save000.tmp-zzzzzz", 1},
        {"slot.tmp-Ab12C", 0},     // five letters: not mkstemp's
        {"slot.tmp-Ab12Cde", 0},   // seven
        {"slot.tmp-Ab_2Cd", 0},    // not a letter or digit
        {"slot.tmp-Ab12Cd.x", 0},
        {"other.tmp-Ab12Cd", 0},   // a file the caller does not keep
        {"slot", 0},
        {".tmp-Ab12Cd", 0},
    };
    for (auto &c : cases)
        write_test_file(dir + "/" + c.name, "x");
    // A folder and a link of the temporaries' name are not the writer's.
    make_directory(dir + "/save000.tmp-Folder");
    ASSERT_EQ(symlink((dir + "/slot").c_str(), (dir + "/slot.tmp-Linked").c_str()), 0);
    EXPECT_EQ(remove_write_temporaries(dir, is_kept_slot), 2);
    for (auto &c : cases)
        EXPECT_EQ(access((dir + "/" + c.name).c_str(), F_OK) != 0, c.removed) << c.name;
    EXPECT_EQ(access((dir + "/save000.tmp-Folder").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/slot.tmp-Linked").c_str(), F_OK), 0);
    EXPECT_EQ(remove_write_temporaries(dir + "/none", is_kept_slot), 0);
}

TEST(Big5, ClassifierAndConversion)
{
    EXPECT_TRUE(is_big5_lead(0x81));
    EXPECT_FALSE(is_big5_lead(0x80));
    EXPECT_TRUE(is_big5_trail(0x5C));
    EXPECT_FALSE(is_big5_trail(0x7F));
    EXPECT_EQ(big5_char_bytes("\xA4", 1), 1u);
    EXPECT_EQ(big5_char_bytes("\xA4\xA4", 2), 2u);
    EXPECT_EQ(big5_to_utf8("\xA4\xA4\xA4\xE5"), "中文");
    EXPECT_EQ(big5_to_utf8("\xA1\x69\xA1\x6A\xA1\xBD"), "【】■");
    EXPECT_EQ(utf8_to_big5("中文"), "\xA4\xA4\xA4\xE5");
    // The user-defined area is refused by iconv: replaced, the rest kept.
    EXPECT_EQ(big5_to_utf8("a\x81\x40" "b"), "a\xEF\xBF\xBD" "b");
}

TEST(Clock, VirtualClockMovesOnlyWhenTold)
{
    enable_virtual_clock(1, 0xfffffff0u);
    EXPECT_EQ(get_clock_ms(), 0xfffffff0u);
    sleep_ms(15);
    advance_virtual_clock(16);
    EXPECT_EQ(get_clock_ms(), 15u); // wrapped
    EXPECT_EQ(get_clock_ms() - 0xfffffff0u, 31u);
    enable_virtual_clock(0, 0);
}

TEST(Random, RunTimeSequence)
{
    // The classic run time's first values after srand(1).
    seed_random(1);
    EXPECT_EQ(next_random(), 41);
    EXPECT_EQ(next_random(), 18467);
    EXPECT_EQ(next_random(), 6334);
}
