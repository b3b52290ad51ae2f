// The settings store keeps registry types and read rules across a round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "platform/registry.h"
#include "tests/support/test_support.h"

// Exercises the settings store through its public calls: open a key, write or read values by name,
// close it, then open it again, so that what is checked comes from a fresh handle and not from the
// one that wrote it. Some tests put the key's text file in place by hand first, at the path
// get_registry_key_file gives, to fix how hand edits are read and what survives a rewrite. Each
// test uses a key path of its own. The second argument of open_registry_key decides whether an
// absent key is created; with 0 the open gives null and leaves no key behind.
TEST(Registry, MissingKeyIsNotCreatedWithoutCreate)
{
    EXPECT_EQ(open_registry_key("software\\Test\\absent", 0), nullptr);
    EXPECT_FALSE(registry_key_exists("software\\Test\\absent"));
}

TEST(Registry, RoundTripKeepsTypesAndBytes)
{
    const char *path = "software\\Test\\round";
    RegistryKey *key = open_registry_key(path, 1);
    ASSERT_NE(key, nullptr);
    uint32_t dword = 0x1234abcd;
    unsigned char mute[92];
    // The product passes 255 and wraps (i = 37 gives 259, stored as 3), so the block holds zero, a
    // line feed (i = 38) and bytes above ASCII, which a text file has to encode.
    for (int i = 0; i < 92; i++)
        mute[i] = (unsigned char)(i * 7);
    // A long string with spaces, escapes and Big5 text (中文 in Big5).
    std::string face(600, 'x');
    face += " a;b#c%d \xA4\xA4\xA4\xE5 ";
    ASSERT_TRUE(write_registry_value(key, "Adapter", REGISTRY_DWORD, &dword, 4));
    ASSERT_TRUE(write_registry_value(key, "Mute", REGISTRY_BINARY, mute, sizeof mute));
    // The size counts the terminator: 600 + 14 bytes of text + 1 = 615, and the read below must
    // report the same.
    ASSERT_TRUE(write_registry_value(key, "FontName", REGISTRY_SZ, face.c_str(), (uint32_t)face.size() + 1));
    // An empty value still exists: it must read back as REGISTRY_READ with size 0, not as
    // REGISTRY_MISSING.
    ASSERT_TRUE(write_registry_value(key, "Size_Full.Width", REGISTRY_BINARY, "", 0));
    ASSERT_TRUE(close_registry_key(key));

    // The path differs in case from the one written, as "adapter" does from "Adapter" below;
    // neither key nor value names depend on case.
    key = open_registry_key("SOFTWARE\\test\\ROUND", 0);
    ASSERT_NE(key, nullptr);
    uint32_t type = 0, size = 0;
    uint32_t got = 0;
    EXPECT_EQ(read_registry_value(key, "adapter", &type, &got, 4, &size), REGISTRY_READ);
    EXPECT_EQ(type, (uint32_t)REGISTRY_DWORD);
    EXPECT_EQ(got, dword);
    unsigned char mute_back[92] = {};
    EXPECT_EQ(read_registry_value(key, "Mute", &type, mute_back, sizeof mute_back, &size), REGISTRY_READ);
    EXPECT_EQ(size, 92u);
    EXPECT_EQ(memcmp(mute, mute_back, 92), 0);
    char face_back[1024];
    EXPECT_EQ(read_registry_value(key, "FontName", &type, face_back, sizeof face_back, &size), REGISTRY_READ);
    EXPECT_EQ(type, (uint32_t)REGISTRY_SZ);
    EXPECT_EQ(size, face.size() + 1);
    EXPECT_STREQ(face_back, face.c_str());
    EXPECT_EQ(read_registry_value(key, "Size_Full.Width", &type, &got, 4, &size), REGISTRY_READ);
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(close_registry_key(key));
}

TEST(Registry, ReadRules)
{
    const char *path = "software\\Test\\rules";
    RegistryKey *key = open_registry_key(path, 1);
    ASSERT_NE(key, nullptr);
    // Two little-endian 32-bit numbers, 1 and 2. They fill 8 of the 56 bytes of volume, so
    // volume[2] keeps the zero it was initialised with.
    unsigned char eight[8] = {1, 0, 0, 0, 2, 0, 0, 0};
    ASSERT_TRUE(write_registry_value(key, "Volume", REGISTRY_BINARY, eight, 8));
    ASSERT_TRUE(close_registry_key(key));
    key = open_registry_key(path, 0);
    ASSERT_NE(key, nullptr);
    int32_t volume[14] = {};
    uint32_t size = 0;
    // A shorter value fills the leading bytes only.
    EXPECT_EQ(read_registry_value(key, "Volume", nullptr, volume, sizeof volume, &size), REGISTRY_READ);
    EXPECT_EQ(volume[0], 1);
    EXPECT_EQ(volume[1], 2);
    EXPECT_EQ(volume[2], 0);
    // A longer one is not taken.
    int32_t small = 77;
    // Eight stored bytes do not fit in four: the result is REGISTRY_TOO_LONG and the buffer keeps
    // its 77, with no partial copy.
    EXPECT_EQ(read_registry_value(key, "Volume", nullptr, &small, 4, &size), REGISTRY_TOO_LONG);
    EXPECT_EQ(small, 77);
    EXPECT_EQ(read_registry_value(key, "Missing", nullptr, &small, 4, &size), REGISTRY_MISSING);
    close_registry_key(key);
}

TEST(Registry, HandWrittenFileAndBrokenValues)
{
    const char *path = "software\\Test\\hand";
    std::string file = get_registry_key_file(path);
    std::string folder = file.substr(0, file.rfind('/'));
    // make_test_folder takes a name relative to test_root(), so the root and the slash after it
    // are cut off.
    make_test_folder(folder.substr(test_root().size() + 1));
    // Covers a string with a space, a dword without leading zeros, a byte with a digit that is not
    // hexadecimal, and a list that a trailing comma carries on to the next line.
    write_test_file(file, "InstallDir = sz:/games/x y\nAutoSkip = dword:1\nBad = hex:0g\nLong = hex:01,02,\n    03\n");
    RegistryKey *key = open_registry_key(path, 0);
    ASSERT_NE(key, nullptr);
    char dir[260];
    uint32_t size = 0;
    EXPECT_EQ(read_registry_value(key, "InstallDir", nullptr, dir, sizeof dir, &size), REGISTRY_READ);
    EXPECT_STREQ(dir, "/games/x y");
    int32_t v = 0;
    EXPECT_EQ(read_registry_value(key, "AutoSkip", nullptr, &v, 4, &size), REGISTRY_READ);
    EXPECT_EQ(v, 1);
    // A value that cannot be parsed counts as missing, and the lines after it are still read.
    EXPECT_EQ(read_registry_value(key, "Bad", nullptr, &v, 4, &size), REGISTRY_MISSING);
    unsigned char three[3];
    EXPECT_EQ(read_registry_value(key, "Long", nullptr, three, 3, &size), REGISTRY_READ);
    EXPECT_EQ(three[2], 3);
    close_registry_key(key);
}

TEST(Registry, LineWithoutANameIsNoValueAndTheRewriteKeepsTheOthers)
{
    // A hand edit left a line with an empty name after a value of two lines:
    // a rewritten key keeps that value whole.
    const char *path = "software\\Test\\nameless";
    std::string file = get_registry_key_file(path);
    std::string folder = file.substr(0, file.rfind('/'));
    make_test_folder(folder.substr(test_root().size() + 1));
    write_test_file(file, "Long = hex:01,02,\n    03\n= dword:00000008\nAfter = dword:2\n");
    RegistryKey *key = open_registry_key(path, 0);
    ASSERT_NE(key, nullptr);
    uint32_t size = 0;
    int32_t v = 0;
    EXPECT_EQ(read_registry_value(key, "", nullptr, &v, 4, &size), REGISTRY_MISSING);
    // A key opened without the create flag can still be written; this addition is what makes the
    // file be rewritten.
    ASSERT_TRUE(write_registry_value(key, "Added", REGISTRY_DWORD, &v, 4));
    ASSERT_TRUE(close_registry_key(key));

    key = open_registry_key(path, 0);
    ASSERT_NE(key, nullptr);
    unsigned char three[3] = {};
    EXPECT_EQ(read_registry_value(key, "Long", nullptr, three, 3, &size), REGISTRY_READ);
    // Losing the continuation line in the rewrite would leave two bytes here instead of three.
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(three[2], 3);
    EXPECT_EQ(read_registry_value(key, "After", nullptr, &v, 4, &size), REGISTRY_READ);
    EXPECT_EQ(v, 2);
    close_registry_key(key);
}

// A string value is its text up to the terminator, as the game writes it:
// a hand edit that escapes a NUL into it reads the same before and after the
// key is written back, which keeps only that text.
TEST(Registry, AStringReadsUpToItsTerminatorBeforeAndAfterTheRewrite)
{
    const char *path = "software\\Test\\terminated";
    std::string file = get_registry_key_file(path);
    std::string folder = file.substr(0, file.rfind('/'));
    make_test_folder(folder.substr(test_root().size() + 1));
    // Read past the escaped NUL, the string would take 8 + 1 + 300 + 1 = 310 bytes and not fit the
    // 260 of dir; stopping there gives 8 characters and the terminator, the 9 expected below.
    write_test_file(file, "InstallDir = sz:/games/a%00" + std::string(300, 'x') + "\nAutoSkip = dword:1\n");
    for (int rewritten = 0; rewritten < 2; rewritten++) {
        SCOPED_TRACE(rewritten ? "after the rewrite" : "as written by hand");
        RegistryKey *key = open_registry_key(path, 0);
        ASSERT_NE(key, nullptr);
        char dir[260] = {};
        uint32_t size = 0;
        EXPECT_EQ(read_registry_value(key, "InstallDir", nullptr, dir, sizeof dir, &size), REGISTRY_READ);
        EXPECT_STREQ(dir, "/games/a");
        EXPECT_EQ(size, 9u);
        int32_t v = 2;
        // The first pass changes AutoSkip from 1 to 2 so that the key is written back, and the
        // second pass reads the result.
        ASSERT_TRUE(write_registry_value(key, "AutoSkip", REGISTRY_DWORD, &v, 4));
        ASSERT_TRUE(close_registry_key(key));
    }
}

// A key file whose reads fail is no key, not an empty one: it is not opened,
// even to be created, so nothing is written over it.
TEST(Registry, AKeyFileThatCannotBeReadIsRefused)
{
    const char *path = "software\\Test\\unreadable";
    std::string file = get_registry_key_file(path);
    std::string folder = file.substr(0, file.rfind('/'));
    make_test_folder(folder.substr(test_root().size() + 1));
    // This link can be opened, but reading from its start fails, even for root, which file
    // permissions would not ensure.
    ASSERT_EQ(symlink("/proc/self/mem", file.c_str()), 0);
    EXPECT_EQ(open_registry_key(path, 0), nullptr);
    EXPECT_EQ(open_registry_key(path, 1), nullptr);
    char target[32] = {};
    // readlink adds no terminator, so the zeroed buffer and the byte held back provide it. The
    // link still being there shows that no new file took its place.
    EXPECT_GT(readlink(file.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "/proc/self/mem");
    unlink(file.c_str());
}
