// arc: the game maker's archive tool. Packs a folder into an ARC archive whose
// tables are sorted by the engine's own lookup comparison, lists an archive and
// extracts its entries through the engine's table reader and entry streams.
//   arc pack OUT.arc DIR
//   arc list A.arc
//   arc extract A.arc DIR [NAME...]
// Names are listed as the lookup's keys ("name.ext"; "name." for a name packed
// without a dot, which extract writes back without the dot).
// Exit status 0 on success, 1 with a one-line message on standard error.
#include "archive/archive.h"
#include "archive/little_endian.h"
#include "platform/big5.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Packing works in two phases: the folder is scanned and every offset computed in memory, then the
// header, tables and file data are written in that same order. Listing and extracting share one
// opening step, which yields a descriptor and a parsed table whose groups are slices of one flat
// record array. Names are UTF-8 on disk and on the command line but Big5 inside the archive, so
// they are converted at each crossing. Errors end the process through exit(1), so callers carry on
// without checking for failure.
static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("arc: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

// One file to pack: its name on disk, its archive name split at the first ".".
struct PackFile {
    // Kept in its UTF-8 form because the file is opened again by this name when its data is
    // copied; the three fields below hold Big5.
    std::string disk_name;
    std::string name;
    std::string ext;
    std::string key; // name "." ext, the lookup's key
    // Taken once during the scan. The offsets are computed from it, so the copy must later deliver
    // exactly this many bytes.
    uint64_t size;
};

// A less-than test for std::sort, not a three-way result: equal keys give 0, as a strict ordering
// requires.
static int compare_keys_for_sort(const PackFile &a, const PackFile &b)
{
    return compare_archive_key(a.key.c_str(), b.key.c_str()) < 0;
}

static std::vector<PackFile> collect_pack_files(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (!d)
        fail("cannot read folder %s", dir.c_str());
    std::vector<PackFile> files;
    while (dirent *e = readdir(d)) {
        std::string disk_name = e->d_name;
        struct stat st;
        // Leaves out "." and "..", subfolders and other non-regular entries. stat follows links,
        // so a link to a regular file is packed as that file.
        if (stat((dir + "/" + disk_name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        std::string big5 = utf8_to_big5(disk_name.c_str());
        // Converting back and comparing catches characters lost on the way to Big5, which would
        // otherwise store a different name.
        if (big5_to_utf8(big5.c_str()) != disk_name)
            fail("%s: the name has no Big5 form", disk_name.c_str());
        PackFile f;
        f.disk_name = disk_name;
        // A byte search is enough, since the second byte of a Big5 character is never ".". For
        // example "a.b.c" splits into "a" and "b.c", while "readme" has an empty extension and the
        // key "readme.".
        size_t dot = big5.find('.');
        f.name = big5.substr(0, dot);
        f.ext = dot == std::string::npos ? "" : big5.substr(dot + 1);
        if (f.name.size() > ARCHIVE_NAME_BYTES - 1)
            fail("%s: the name before the first dot is longer than %d bytes", disk_name.c_str(), ARCHIVE_NAME_BYTES - 1);
        if (f.ext.size() > ARCHIVE_EXT_BYTES - 1)
            fail("%s: the extension after the first dot is longer than %d bytes", disk_name.c_str(), ARCHIVE_EXT_BYTES - 1);
        if ((uint64_t)st.st_size > UINT32_MAX)
            fail("%s: too large for an archive", disk_name.c_str());
        f.key = f.name + "." + f.ext;
        f.size = (uint64_t)st.st_size;
        files.push_back(f);
    }
    closedir(d);
    if (files.size() > ARCHIVE_MAX_RECORDS)
        fail("more than %d files do not go into one archive", (int)ARCHIVE_MAX_RECORDS);
    return files;
}

static void write_all(int fd, const void *data, size_t size, const char *what)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        ssize_t w = write(fd, p, size);
        if (w < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure; otherwise the loop could repeat forever without
        // progress.
        if (w <= 0)
            fail("cannot write %s", what);
        p += w;
        size -= (size_t)w;
    }
}

static void pack_archive(const std::string &out, const std::string &dir)
{
    std::vector<PackFile> files = collect_pack_files(dir);

    // Groups by extension without regard to case, each table in lookup order.
    std::vector<std::vector<PackFile>> groups;
    // Extension first, so that each group is one contiguous run, then the full key within the run.
    std::sort(files.begin(), files.end(), [](const PackFile &a, const PackFile &b) {
        int order = compare_archive_key(a.ext.c_str(), b.ext.c_str());
        return order != 0 ? order < 0 : compare_keys_for_sort(a, b);
    });
    for (const PackFile &f : files) {
        // groups.back()[0] always exists here, because a new group receives its first file in the
        // same pass.
        if (groups.empty() || compare_archive_key(groups.back()[0].ext.c_str(), f.ext.c_str()) != 0)
            groups.emplace_back();
        std::vector<PackFile> &g = groups.back();
        // Sorting has put equal keys side by side, so comparing with the previous file finds every
        // clash. "readme" and "readme." clash, for instance, both having the key "readme.".
        if (!g.empty() && compare_archive_key(g.back().key.c_str(), f.key.c_str()) == 0)
            fail("%s and %s have the same archive name", g.back().disk_name.c_str(), f.disk_name.c_str());
        g.push_back(f);
    }

    // Layout: header, group records, the tables one after another, the data.
    uint64_t position = 4 + (uint64_t)groups.size() * ARCHIVE_GROUP_BYTES;
    std::vector<uint8_t> head(position);
    write_u32_le(head.data(), (uint32_t)groups.size());
    uint64_t data_start = position + (uint64_t)files.size() * ARCHIVE_RECORD_BYTES;
    uint64_t data_position = data_start;
    std::vector<uint8_t> tables;
    for (size_t g = 0; g < groups.size(); g++) {
        uint8_t *record = head.data() + 4 + g * ARCHIVE_GROUP_BYTES;
        // The group carries the spelling of its first file's extension, with the terminating zero
        // included.
        memcpy(record, groups[g][0].ext.c_str(), groups[g][0].ext.size() + 1);
        write_u32_le(record + 4, (uint32_t)groups[g].size());
        // An offset from the start of the archive. It must be taken before this group's records
        // are appended, while tables.size() still marks where they begin.
        write_u32_le(record + 8, (uint32_t)(position + tables.size()));
        for (const PackFile &f : groups[g]) {
            // Zeroed first, so the shorter name copied in stays terminated.
            uint8_t entry[ARCHIVE_RECORD_BYTES] = {};
            memcpy(entry, f.name.c_str(), f.name.size());
            write_u32_le(entry + 13, (uint32_t)f.size);
            write_u32_le(entry + 17, (uint32_t)data_position);
            tables.insert(tables.end(), entry, entry + sizeof entry);
            // Sizes 10, 0 and 5 get the offsets data_start, data_start + 10 and data_start + 10.
            // The sum is 64-bit, so passing the 32-bit limit is noticed rather than wrapping, and
            // before any file is created.
            data_position += f.size;
            if (data_position > UINT32_MAX)
                fail("the files do not fit in one archive (4 GB)");
        }
    }

    // Written beside OUT and renamed over it, so a failed pack leaves no half archive.
    std::vector<char> temp(out.begin(), out.end());
    const char suffix[] = ".tmp-XXXXXX";
    // sizeof counts the terminating zero, which mkstemp needs; it also replaces the X's in place,
    // hence a writable buffer.
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    int fd = mkstemp(temp.data());
    if (fd < 0)
        fail("cannot create %s", out.c_str());
    write_all(fd, head.data(), head.size(), out.c_str());
    write_all(fd, tables.data(), tables.size(), out.c_str());
    std::vector<uint8_t> buffer(1 << 16);
    // Must walk groups and files in the order used for the offsets, since the data is simply
    // appended.
    for (const std::vector<PackFile> &g : groups) {
        for (const PackFile &f : g) {
            FILE *in = open_checked_file(dir + "/" + f.disk_name, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
            if (!in) {
                unlink(temp.data());
                fail("cannot read %s", f.disk_name.c_str());
            }
            uint64_t copied = 0;
            size_t n;
            while (copied < f.size && (n = fread(buffer.data(), 1, buffer.size(), in)) > 0) {
                // Never writes past the recorded size, which would shift all later entries. With a
                // size of 70000, a full first read leaves at most 4464 bytes to take from the
                // second.
                n = (size_t)std::min<uint64_t>(n, f.size - copied);
                write_all(fd, buffer.data(), n, out.c_str());
                copied += n;
            }
            fclose(in);
            if (copied != f.size) {
                unlink(temp.data());
                fail("%s changed while it was packed", f.disk_name.c_str());
            }
        }
    }
    // mkstemp creates the file readable by its owner alone.
    fchmod(fd, 0644);
    // The order matters: the data is flushed to disk before the rename puts it in place of an
    // existing archive.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temp.data(), out.c_str()) != 0) {
        unlink(temp.data());
        fail("cannot write %s", out.c_str());
    }
}

// Returns only on success, with the table filled; the caller closes the descriptor.
static int open_archive_file(const std::string &path, ArchiveTable *table)
{
    int fd = -1;
    uint64_t size = 0;
    if (open_checked_descriptor(path, ARCHIVE_MAX_BYTES, &fd, &size) != FILE_CHECK_OK)
        fail("cannot open %s", path.c_str());
    if (!read_archive_table(fd, size, table))
        fail("%s is not an archive or is damaged", path.c_str());
    return fd;
}

static void list_archive(const std::string &path)
{
    ArchiveTable table;
    int fd = open_archive_file(path, &table);
    char key[ARCHIVE_KEY_BYTES];
    for (const ArchiveGroup &g : table.groups) {
        for (uint32_t i = 0; i < g.file_count; i++) {
            const ArchiveRecord &r = table.records[g.first_record + i];
            build_archive_key(&r, &g, key);
            printf("%s %u\n", big5_to_utf8(key).c_str(), r.size);
        }
    }
    close(fd);
}

static void extract_record(int fd, const ArchiveTable &table, size_t index, const std::string &dir)
{
    const ArchiveRecord &r = table.records[index];
    const ArchiveGroup *group = nullptr;
    for (const ArchiveGroup &g : table.groups)
        if (index >= g.first_record && index < (size_t)g.first_record + g.file_count)
            group = &g;
    char key[ARCHIVE_KEY_BYTES];
    build_archive_key(&r, group, key);
    // An entry of the empty extension was packed from a name without a dot.
    const char *stored = group->ext[0] ? key : r.name;
    std::string disk_name = big5_to_utf8(stored);
    // Names of a crafted archive must not leave the folder.
    if (!is_plain_file_name(stored))
        fail("%s: not a plain file name", disk_name.c_str());
    FILE *in = open_bounded_stream(fd, r.offset, r.size);
    std::string out_path = dir + "/" + disk_name;
    FILE *out = fopen(out_path.c_str(), "wb");
    if (!in || !out)
        fail("cannot write %s", out_path.c_str());
    std::vector<uint8_t> buffer(1 << 16);
    size_t n;
    uint64_t copied = 0;
    while ((n = fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        if (fwrite(buffer.data(), 1, n, out) != n)
            fail("cannot write %s", out_path.c_str());
        copied += n;
    }
    fclose(in);
    // Buffered output may fail only at closing, so that result counts too; the byte count catches
    // an entry that ended early.
    if (fclose(out) != 0 || copied != r.size)
        fail("cannot write %s", out_path.c_str());
}

static void extract_archive(const std::string &path, const std::string &dir, int count, char **names)
{
    ArchiveTable table;
    int fd = open_archive_file(path, &table);
    if (!make_directories(dir))
        fail("cannot create folder %s", dir.c_str());
    if (count == 0) {
        for (size_t i = 0; i < table.records.size(); i++)
            extract_record(fd, table, i, dir);
    }
    for (int i = 0; i < count; i++) {
        // Keys in the table are Big5, so the argument is converted before the lookup. Names are
        // handled in turn, and those before a missing one have already been extracted.
        int index = find_archive_record(&table, utf8_to_big5(names[i]).c_str());
        if (index < 0)
            fail("%s: not in %s", names[i], path.c_str());
        extract_record(fd, table, (size_t)index, dir);
    }
    close(fd);
}

int main(int argc, char **argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "pack" && argc == 4)
        pack_archive(argv[2], argv[3]);
    else if (command == "list" && argc == 3)
        list_archive(argv[2]);
    else if (command == "extract" && argc >= 4)
        extract_archive(argv[2], argv[3], argc - 4, argv + 4);
    else
        fail("usage: arc pack OUT.arc DIR | arc list A.arc | arc extract A.arc DIR [NAME...]");
    return 0;
}
