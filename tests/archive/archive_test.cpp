// Archive lookup, the openers, the bounded entry stream, damaged archives and
// the arc tool.
#include <gtest/gtest.h>

#include "archive/archive.h"
#include "common/config_record.h"
#include "platform/files.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

// Opens entry in archive (a native path split into folder and name) and
// returns its contents, or "<none>".
static std::string read_entry(const std::string &archive, const char *entry)
{
    size_t slash = archive.rfind('/');
    std::string folder = archive.substr(0, slash);
    std::string name = archive.substr(slash + 1);
    ArchiveEntry e = open_archive_entry(name.c_str(), entry, folder.c_str());
    if (!e.file) {
        EXPECT_EQ(e.size, 0u);
        return "<none>";
    }
    std::string data = read_stream(e.file);
    EXPECT_EQ(data.size(), e.size);
    close_archive_entry(&e);
    return data;
}

TEST(ArchiveLookup, TableOfCases)
{
    std::string archive = pack_test_archive("lookup", {
        {"Bg01.gux", "bg01"}, {"bg.gux", "bg"}, {"bg02.gux", "bg02"},
        {"中.gux", "big5"}, {"\x01.gux", "one"}, {"_x.gux", "under"},
        {"readme", "text"}, {"a.msk", "mask"}, {"b.ogg", "sound"},
    });
    // The Big5 name sorts first (0xA4 is negative as a signed byte), then 0x01.
    std::string listing;
    ASSERT_EQ(run_command({"arc", "list", archive}, &listing), 0);
    EXPECT_EQ(listing, "readme. 4\n中.gux 4\n\x01.gux 3\nbg.gux 2\nBg01.gux 4\nbg02.gux 4\n_x.gux 5\na.msk 4\nb.ogg 5\n");

    struct { const char *wanted; const char *found; } cases[] = {
        {"BG01.GUX", "bg01"}, {"bg01.gux", "bg01"}, {"bG02.Gux", "bg02"},
        {"bg0.gux", "<none>"},   // a prefix of bg01 is not bg01
        {"bg.gux", "bg"},        // both neighbours of bg0 are still found
        {"\xA4\xA4.gux", "big5"}, {"\x01.gux", "one"}, {"_X.GUX", "under"},
        {"readme", "<none>"},    // the key is "readme." and a shorter name sorts first
        {"readme.", "text"},
        {"bg01.x.gux", "<none>"}, // two dots: the extension is x.gux
        {"bg01", "<none>"}, {"a.gux", "<none>"}, {"a.MSK", "mask"}, {"zz.gux", "<none>"},
        {"", "<none>"}, {".", "<none>"},
    };
    for (auto &c : cases)
        EXPECT_EQ(read_entry(archive, c.wanted), c.found) << c.wanted;

    // Without an empty-extension group a name without a dot finds nothing.
    std::string plain = pack_test_archive("lookup-noext", {{"x.gux", "x"}});
    EXPECT_EQ(read_entry(plain, "x"), "<none>");
    EXPECT_EQ(read_entry(plain, "x."), "<none>");

    // A group with file_count 0 finds nothing; an extension found only in a
    // second group of the same ext is not found.
    long ogg = find_group_record(archive, "ogg");
    long msk = find_group_record(archive, "msk");
    ASSERT_GE(ogg, 0);
    ASSERT_GE(msk, 0);
    patch_u32(archive, ogg + 4, 0);
    patch_file(archive, msk, std::string("gux", 4));
    EXPECT_EQ(read_entry(archive, "b.ogg"), "<none>");
    EXPECT_EQ(read_entry(archive, "a.gux"), "<none>");
    EXPECT_EQ(read_entry(archive, "bg01.gux"), "bg01");
}

TEST(ArchiveLookup, ComparisonOrder)
{
    struct { const char *a; const char *b; int sign; } cases[] = {
        {"abc", "ABC", 0}, {"a", "ab", -1}, {"ab", "a", 1}, {"A", "_", -1}, {"a", "_", -1},
        {"\xA4", "\x01", -1}, {"\x7F", "\x80", 1}, {"bg0.gux", "bg01.gux", -1}, {"", "", 0},
    };
    for (auto &c : cases) {
        int r = compare_archive_key(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
}

TEST(ArchiveOpeners, FoldersLooseFilesAndInstallDir)
{
    std::string archive = pack_test_archive("openers", {{"a.gux", "AAAA"}, {"b.gux", "BBBB"}});
    std::string folder = test_root();
    // With and without a trailing separator, either kind; the archive name's case does not matter.
    for (std::string f : {folder, folder + "/", folder + "\\"}) {
        ArchiveEntry e = open_archive_entry("OPENERS.ARC", "b.gux", f.c_str());
        ASSERT_NE(e.file, nullptr) << f;
        EXPECT_EQ(e.size, 4u);
        EXPECT_EQ(read_stream(e.file), "BBBB");
        EXPECT_EQ(close_archive_entry(&e), 0);
        EXPECT_EQ(e.file, nullptr);
    }
    // No folder: the current directory; an empty folder: the name alone, relative to it.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    for (const char *f : {(const char *)nullptr, ""}) {
        ArchiveEntry e = open_archive_entry("openers.arc", "a.gux", f);
        ASSERT_NE(e.file, nullptr);
        EXPECT_EQ(read_stream(e.file), "AAAA");
        close_archive_entry(&e);
    }
    // Loose files: size 0; missing ones and names with folders give nothing.
    write_test_file(folder + "/Loose.TXT", "loose");
    ArchiveEntry loose = open_archive_entry(nullptr, "loose.txt", nullptr);
    ASSERT_NE(loose.file, nullptr);
    EXPECT_EQ(loose.size, 0u);
    EXPECT_EQ(read_stream(loose.file), "loose");
    close_archive_entry(&loose);
    for (const char *name : {"missing.txt", "../loose.txt", "openers/a.gux", ""}) {
        ArchiveEntry e = open_archive_entry(nullptr, name, nullptr);
        EXPECT_EQ(e.file, nullptr) << name;
        EXPECT_EQ(e.size, 0u);
    }
    EXPECT_EQ(open_archive_entry("../openers.arc", "a.gux", nullptr).file, nullptr);
    EXPECT_EQ(open_archive_entry("missing.arc", "a.gux", nullptr).file, nullptr);
    ArchiveEntry none = {7, nullptr};
    EXPECT_EQ(close_archive_entry(&none), 0);
    EXPECT_EQ(none.size, 7u);

    // The install folder's archive; failure leaves the size untouched and no
    // loose file is ever opened.
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", folder.c_str());
    ASSERT_EQ(chdir("/"), 0);
    uint32_t size = 1234;
    FILE *f = open_install_archive_entry("openers.arc", "B.GUX", &size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(read_stream(f), "BBBB");
    fclose(f);
    size = 1234;
    EXPECT_EQ(open_install_archive_entry("openers.arc", "c.gux", &size), nullptr);
    EXPECT_EQ(open_install_archive_entry("missing.arc", "loose.txt", &size), nullptr);
    EXPECT_EQ(size, 1234u);
}

TEST(ArchiveOpeners, EntryStreamIsBounded)
{
    std::string archive = pack_test_archive("bounded", {{"a.gux", "0123456789"}, {"b.gux", "next entry"}});
    std::string folder = test_root();
    ArchiveEntry e = open_archive_entry("bounded.arc", "a.gux", folder.c_str());
    ASSERT_NE(e.file, nullptr);
    EXPECT_EQ(ftell(e.file), 0);
    char buffer[64] = {};
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, e.file), 10u);
    EXPECT_STREQ(buffer, "0123456789");
    EXPECT_EQ(fgetc(e.file), EOF);
    EXPECT_EQ(fseek(e.file, 0, SEEK_END), 0);
    EXPECT_EQ(ftell(e.file), 10);
    EXPECT_EQ(fseek(e.file, -3, SEEK_END), 0);
    EXPECT_EQ(read_stream(e.file), "789");
    EXPECT_EQ(fseek(e.file, 2, SEEK_SET), 0);
    EXPECT_EQ(fgetc(e.file), '2');
    EXPECT_EQ(fseek(e.file, 1, SEEK_CUR), 0);
    EXPECT_EQ(fgetc(e.file), '4');
    EXPECT_NE(fseek(e.file, -1, SEEK_SET), 0);
    // Past the end reads nothing of the next entry.
    EXPECT_EQ(fseek(e.file, 100, SEEK_SET), 0);
    EXPECT_EQ(fgetc(e.file), EOF);
    EXPECT_EQ(fwrite("x", 1, 1, e.file), 0u);
    close_archive_entry(&e);

    // Two entries open at once read independently.
    ArchiveEntry a = open_archive_entry("bounded.arc", "a.gux", folder.c_str());
    ArchiveEntry b = open_archive_entry("bounded.arc", "b.gux", folder.c_str());
    EXPECT_EQ(fgetc(a.file), '0');
    EXPECT_EQ(fgetc(b.file), 'n');
    EXPECT_EQ(fgetc(a.file), '1');
    close_archive_entry(&a);
    close_archive_entry(&b);
}

TEST(ArchiveOpeners, ArchiveReplacedOnDiskIsReadAgain)
{
    std::string folder = test_root();
    std::string path = folder + "/replaced.arc";
    pack_test_archive("replaced-1", {{"a.gux", "first"}}, path);
    EXPECT_EQ(read_entry(path, "a.gux"), "first");
    pack_test_archive("replaced-2", {{"a.gux", "second!"}, {"b.gux", "b"}}, path);
    EXPECT_EQ(read_entry(path, "a.gux"), "second!");
    EXPECT_EQ(read_entry(path, "b.gux"), "b");
}

// The archive's file renamed to another case, given other entries, and then
// gone: each open finds what is on disk under the name now.
TEST(ArchiveOpeners, ArchiveRenamedOrRemovedIsLookedForAgain)
{
    std::string folder = test_root();
    pack_test_archive("moved-1", {{"a.gux", "first"}}, folder + "/moved.arc");
    EXPECT_EQ(read_entry(folder + "/MOVED.ARC", "a.gux"), "first");
    ASSERT_EQ(rename((folder + "/moved.arc").c_str(), (folder + "/Moved.Arc").c_str()), 0);
    EXPECT_EQ(read_entry(folder + "/MOVED.ARC", "a.gux"), "first");
    pack_test_archive("moved-2", {{"b.gux", "second"}}, folder + "/Moved.Arc");
    EXPECT_EQ(read_entry(folder + "/MOVED.ARC", "a.gux"), "<none>");
    EXPECT_EQ(read_entry(folder + "/MOVED.ARC", "b.gux"), "second");
    ASSERT_EQ(unlink((folder + "/Moved.Arc").c_str()), 0);
    EXPECT_EQ(read_entry(folder + "/MOVED.ARC", "b.gux"), "<none>");
}

// An archive cut short in place while an entry is open: the open entry reads
// what is left of it and then ends, and the next lookup reads the tables
// again and finds the entry gone past the end.
TEST(ArchiveOpeners, ArchiveCutShortUnderAnOpenEntry)
{
    std::string folder = test_root();
    std::string path = pack_test_archive("shrinks", {{"a.gux", "AAAA"}, {"b.gux", "BBBBBBBB"}});
    std::string name = path.substr(path.rfind('/') + 1);
    ArchiveEntry b = open_archive_entry(name.c_str(), "b.gux", folder.c_str());
    ASSERT_NE(b.file, nullptr);
    ASSERT_EQ(b.size, 8u);
    const std::string whole = read_test_file(path);
    ASSERT_EQ(whole.substr(whole.size() - 8), "BBBBBBBB");
    ASSERT_EQ(truncate(path.c_str(), (off_t)whole.size() - 5), 0);
    EXPECT_EQ(read_stream(b.file), "BBB");
    EXPECT_TRUE(feof(b.file));
    close_archive_entry(&b);
    ArchiveEntry again = open_archive_entry(name.c_str(), "a.gux", folder.c_str());
    EXPECT_EQ(again.file, nullptr);
    close_archive_entry(&again);
}

TEST(ArchiveOpeners, DamagedArchivesFindNothing)
{
    // The valid fixture: 4-byte count, one group (4..15), its table of two
    // records (16..57), then the data "AAAA" "BBBB" (58..65).
    std::string source = pack_test_archive("damaged-source", {{"a.gux", "AAAA"}, {"b.gux", "BBBB"}});
    std::string good = read_test_file(source);
    ASSERT_EQ(good.size(), 66u);
    struct { const char *what; long offset; std::string bytes; long truncate; } cases[] = {
        {"empty file", 0, "", 0},
        {"short count", 0, "", 2},
        {"cut in the group records", 0, "", 10},
        {"cut in the table", 0, "", 30},
        {"cut in the data", 0, "", 62},
        {"huge group_count", 0, "\xff\xff\xff\xff", -1},
        {"group_count past the file", 0, std::string("\x06\0\0\0", 4), -1},
        {"huge file_count", 8, "\xff\xff\xff\xff", -1},
        {"file_count past the file", 8, std::string("\x03\0\0\0", 4), -1},
        {"table past the file", 12, std::string("\x40\0\0\0", 4), -1},
        {"ext without terminator", 4, "guxx", -1},
        {"name without terminator", 16, "abcdefghijklm", -1},
        {"size past the file", 16 + 13, std::string("\x09\0\0\0", 4), -1},
        {"offset + size wraps", 16 + 17, "\xf0\xff\xff\xff", -1},
    };
    std::string folder = test_root();
    for (auto &c : cases) {
        std::string data = good;
        if (c.truncate >= 0)
            data.resize((size_t)c.truncate);
        data.replace((size_t)c.offset, c.bytes.size(), c.bytes);
        std::string name = "damaged-" + std::to_string(&c - cases) + ".arc";
        write_test_file(folder + "/" + name, data);
        for (const char *entry : {"a.gux", "b.gux"}) {
            ArchiveEntry e = open_archive_entry(name.c_str(), entry, folder.c_str());
            EXPECT_EQ(e.file, nullptr) << c.what << " " << entry;
            EXPECT_EQ(e.size, 0u);
            close_archive_entry(&e);
        }
        std::string err;
        EXPECT_EQ(run_command({"arc", "list", folder + "/" + name}, nullptr, &err), 1) << c.what;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(ArcTool, PacksListsAndExtracts)
{
    std::string archive = pack_test_archive("tool", {{"b.gux", "bee"}, {"A.gux", "ay"}, {"noext", "plain"}, {"s.ogg", ""}});
    std::string out;
    ASSERT_EQ(run_command({"arc", "list", archive}, &out), 0);
    EXPECT_EQ(out, "noext. 5\nA.gux 2\nb.gux 3\ns.ogg 0\n");

    std::string all = test_root() + "/tool-all";
    ASSERT_EQ(run_command({"arc", "extract", archive, all}), 0);
    EXPECT_EQ(read_test_file(all + "/A.gux"), "ay");
    EXPECT_EQ(read_test_file(all + "/b.gux"), "bee");
    EXPECT_EQ(read_test_file(all + "/noext"), "plain");
    EXPECT_EQ(read_test_file(all + "/s.ogg"), "");

    std::string some = make_test_folder("tool-some");
    ASSERT_EQ(run_command({"arc", "extract", archive, some, "a.GUX"}), 0);
    EXPECT_EQ(read_test_file(some + "/A.gux"), "ay");
    EXPECT_EQ(read_test_file(some + "/b.gux"), "");

    // Packing the extracted folder gives the same archive.
    std::string again = test_root() + "/again.arc";
    ASSERT_EQ(run_command({"arc", "pack", again, all}), 0);
    EXPECT_EQ(read_test_file(again), read_test_file(archive));
}

TEST(ArcTool, FailuresExitOneWithOneLine)
{
    std::string root = test_root();
    struct { const char *what; std::vector<std::pair<std::string, std::string>> files; } bad_folders[] = {
        {"name too long", {{"abcdefghijklm.gux", ""}}},
        {"extension too long", {{"a.guxx", ""}}},
        {"two dots", {{"a.b.gux", ""}}},
        {"same name in another case", {{"a.gux", ""}, {"A.GUX", ""}}},
        {"same key with and without a dot", {{"x", ""}, {"x.", ""}}},
    };
    for (auto &c : bad_folders) {
        std::string dir = make_test_folder("bad");
        for (auto &f : c.files)
            write_test_file(dir + "/" + f.first, f.second);
        std::string err;
        EXPECT_EQ(run_command({"arc", "pack", root + "/bad.arc", dir}, nullptr, &err), 1) << c.what;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(access((root + "/bad.arc").c_str(), F_OK), -1) << c.what;
    }
    std::string archive = pack_test_archive("fine", {{"a.gux", "a"}});
    std::vector<std::vector<std::string>> commands = {
        {"arc"}, {"arc", "pack", root + "/x.arc"}, {"arc", "pack", root + "/x.arc", root + "/missing"},
        {"arc", "list", root + "/missing.arc"}, {"arc", "extract", archive, root + "/ex", "b.gux"},
        {"arc", "frobnicate", archive},
    };
    for (auto &argv : commands) {
        std::string err;
        EXPECT_EQ(run_command(argv, nullptr, &err), 1) << argv.size();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }

    // Entry names of a crafted archive that would leave the folder: the name
    // field of a one-entry archive (offset 16) rewritten after packing.
    struct { const char *packed; std::string name; } crafted[] = {
        {"abcde.gux", "../ab"},               // "../ab.gux"
        {"abcde", std::string("..\0", 3)},   // the empty extension: ".."
    };
    for (auto &c : crafted) {
        std::string data = read_test_file(pack_test_archive("crafted", {{c.packed, "x"}}));
        data.replace(16, c.name.size(), c.name);
        std::string path = root + "/crafted.arc";
        write_test_file(path, data);
        std::string into = make_test_folder("crafted-out");
        std::string err;
        EXPECT_EQ(run_command({"arc", "extract", path, into}, nullptr, &err), 1) << c.packed;
        EXPECT_NE(err.find("not a plain file name"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(access((root + "/ab.gux").c_str(), F_OK), -1) << c.packed;
    }
}
