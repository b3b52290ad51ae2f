// ARC archive access: the table reader and its checks, the lookup, the bounded
// entry streams and the two openers.
// Owns archive_cache: per resolved archive path, the open descriptor, the file
// identity it was read from and its checked tables; and resolved_archive_paths.
#include "archive/archive.h"

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "platform/big5.h"
#include "platform/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct CachedArchive {
    int fd;              // kept open, so the identity below stays this file's
    struct stat identity; // of fd when the tables were read
    int valid;           // 0: the file is no archive (nothing is found in it)
    ArchiveTable table;
};

// Sound stream threads open their own entries, so the cache is locked.
static std::map<std::string, CachedArchive> archive_cache;
static std::mutex archive_cache_lock;

// The archive paths found on disk, by the engine path they were asked by: an
// archive is opened for every image, script and sound, and resolving its path
// again each time looks at every folder of it. Only absolute paths are kept
// (a relative one depends on the current directory); one whose file is gone
// is resolved again. Locked with the cache.
static std::map<std::string, std::string, std::less<>> resolved_archive_paths;

ArchiveLookupObserver archive_lookup_observer;

void note_archive_lookup(const char *archive_name, const char *entry_name, int found)
{
    if (archive_lookup_observer)
        archive_lookup_observer(archive_name, entry_name, found);
}

static int upper_ascii(int c)
{
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// Compares the key pieces (name "." ext, in turn) with wanted; stops at a
// difference. Returns the order, or 2 when wanted matched every piece so far
// (the comparison goes on at wanted + *at).
static int compare_key_piece(const char *piece, const char *wanted, size_t *at)
{
    for (; *piece; piece++, (*at)++) {
        char w = wanted[*at];
        if (w == '\0')
            return 1;
        // Bytes compare as signed 8-bit values, so Big5 bytes sort before 0x01.
        int k = (int8_t)upper_ascii((uint8_t)*piece);
        int u = (int8_t)upper_ascii((uint8_t)w);
        if (k != u)
            return k < u ? -1 : 1;
    }
    return 2;
}

int compare_archive_key(const char *key, const char *wanted)
{
    size_t at = 0;
    int order = compare_key_piece(key, wanted, &at);
    if (order != 2)
        return order;
    return wanted[at] == '\0' ? 0 : -1;
}

// compare_archive_key of the record's key, without building it.
static int compare_record_key(const ArchiveRecord *record, const ArchiveGroup *group, const char *wanted)
{
    size_t at = 0;
    int order = compare_key_piece(record->name, wanted, &at);
    if (order == 2)
        order = compare_key_piece(".", wanted, &at);
    if (order == 2)
        order = compare_key_piece(group->ext, wanted, &at);
    if (order != 2)
        return order;
    return wanted[at] == '\0' ? 0 : -1;
}

void build_archive_key(const ArchiveRecord *record, const ArchiveGroup *group, char *key)
{
    snprintf(key, ARCHIVE_KEY_BYTES, "%s.%s", record->name, group->ext);
}

static int equal_ignoring_ascii_case(const char *a, const char *b)
{
    for (;; a++, b++) {
        if (upper_ascii((uint8_t)*a) != upper_ascii((uint8_t)*b))
            return 0;
        if (*a == '\0')
            return 1;
    }
}

// pread until count bytes are in, or fail.
static int read_exactly_at(int fd, void *buffer, size_t count, uint64_t offset)
{
    uint8_t *p = static_cast<uint8_t *>(buffer);
    while (count > 0) {
        ssize_t r = pread(fd, p, count, (off_t)offset);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 0;
        p += r;
        count -= (size_t)r;
        offset += (uint64_t)r;
    }
    return 1;
}

static int read_checked_tables(int fd, uint64_t file_size, ArchiveTable *table)
{
    table->groups.clear();
    table->records.clear();
    uint8_t word[4];
    if (file_size < 4 || !read_exactly_at(fd, word, 4, 0))
        return 0;
    uint64_t group_count = read_u32_le(word);
    if (group_count > (file_size - 4) / ARCHIVE_GROUP_BYTES)
        return 0;

    std::vector<uint8_t> bytes(group_count * ARCHIVE_GROUP_BYTES);
    if (!read_exactly_at(fd, bytes.data(), bytes.size(), 4))
        return 0;
    // Well-formed tables do not overlap, so all of them fit in the file; this
    // also bounds what a crafted header can make us allocate.
    uint64_t total_records = 0;
    for (uint64_t g = 0; g < group_count; g++) {
        const uint8_t *p = bytes.data() + g * ARCHIVE_GROUP_BYTES;
        ArchiveGroup group;
        if (!memchr(p, '\0', ARCHIVE_EXT_BYTES))
            return 0;
        memcpy(group.ext, p, ARCHIVE_EXT_BYTES);
        group.file_count = read_u32_le(p + 4);
        group.table_offset = read_u32_le(p + 8);
        group.first_record = (uint32_t)total_records;
        total_records += group.file_count;
        if (total_records * ARCHIVE_RECORD_BYTES > file_size || total_records > ARCHIVE_MAX_RECORDS)
            return 0;
        if (group.table_offset + (uint64_t)group.file_count * ARCHIVE_RECORD_BYTES > file_size)
            return 0;
        table->groups.push_back(group);
    }

    table->records.reserve(total_records);
    for (const ArchiveGroup &group : table->groups) {
        bytes.resize((size_t)group.file_count * ARCHIVE_RECORD_BYTES);
        if (!read_exactly_at(fd, bytes.data(), bytes.size(), group.table_offset))
            return 0;
        for (uint32_t i = 0; i < group.file_count; i++) {
            const uint8_t *p = bytes.data() + (size_t)i * ARCHIVE_RECORD_BYTES;
            ArchiveRecord record;
            if (!memchr(p, '\0', ARCHIVE_NAME_BYTES))
                return 0;
            memcpy(record.name, p, ARCHIVE_NAME_BYTES);
            record.size = read_u32_le(p + 13);
            record.offset = read_u32_le(p + 17);
            if ((uint64_t)record.offset + record.size > file_size)
                return 0;
            table->records.push_back(record);
        }
    }
    return 1;
}

int read_archive_table(int fd, uint64_t file_size, ArchiveTable *table)
{
    // The tables are bounded, but they are outside input all the same.
    int ok = 0;
    try {
        ok = read_checked_tables(fd, file_size, table);
    } catch (const std::bad_alloc &) {
        ok = 0;
    }
    if (!ok) {
        table->groups.clear();
        table->records.clear();
    }
    return ok;
}

int find_archive_record(const ArchiveTable *table, const char *entry_name)
{
    // 1. The wanted extension: the text after the first "." (a.b.gux has b.gux).
    const char *dot = strchr(entry_name, '.');
    const char *wanted_ext = dot ? dot + 1 : "";

    // 2. Only the first group with that extension is searched.
    const ArchiveGroup *group = nullptr;
    for (const ArchiveGroup &g : table->groups) {
        if (equal_ignoring_ascii_case(g.ext, wanted_ext)) {
            group = &g;
            break;
        }
    }
    if (!group)
        return -1;

    // 3. Halving over the sorted table; the midpoint is formed without overflow.
    int64_t lo = 0;
    int64_t hi = (int64_t)group->file_count - 1;
    while (lo <= hi) {
        int64_t mid = lo + (hi - lo) / 2;
        const ArchiveRecord *record = &table->records[group->first_record + (size_t)mid];
        int order = compare_record_key(record, group, entry_name);
        if (order == 0)
            return (int)(group->first_record + mid);
        if (order < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // 4. Not found.
    return -1;
}

struct BoundedStream {
    int fd;
    uint64_t start;
    uint64_t size;
    uint64_t pos; // relative to start; may lie past the end after a seek
};

static ssize_t read_bounded_stream(void *cookie, char *buffer, size_t count)
{
    BoundedStream *s = static_cast<BoundedStream *>(cookie);
    if (s->pos >= s->size)
        return 0;
    if (count > s->size - s->pos)
        count = (size_t)(s->size - s->pos);
    size_t got = 0;
    while (got < count) {
        ssize_t r = pread(s->fd, buffer + got, count - got, (off_t)(s->start + s->pos + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return got > 0 ? (ssize_t)got : -1;
        if (r == 0)
            break;
        got += (size_t)r;
    }
    s->pos += got;
    return (ssize_t)got;
}

static int seek_bounded_stream(void *cookie, off64_t *offset, int whence)
{
    BoundedStream *s = static_cast<BoundedStream *>(cookie);
    int64_t base;
    if (whence == SEEK_SET)
        base = 0;
    else if (whence == SEEK_CUR)
        base = (int64_t)s->pos;
    else if (whence == SEEK_END)
        base = (int64_t)s->size;
    else {
        errno = EINVAL;
        return -1;
    }
    if ((*offset > 0 && base > INT64_MAX - *offset) || base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    s->pos = (uint64_t)(base + *offset);
    *offset = (off64_t)s->pos;
    return 0;
}

static int close_bounded_stream(void *cookie)
{
    BoundedStream *s = static_cast<BoundedStream *>(cookie);
    int result = close(s->fd);
    free(s);
    return result;
}

FILE *open_bounded_stream(int fd, uint64_t offset, uint32_t size)
{
    BoundedStream *s = static_cast<BoundedStream *>(malloc(sizeof(BoundedStream)));
    if (!s)
        return nullptr;
    s->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    s->start = offset;
    s->size = size;
    s->pos = 0;
    if (s->fd < 0) {
        free(s);
        return nullptr;
    }
    cookie_io_functions_t functions = {read_bounded_stream, nullptr, seek_bounded_stream, close_bounded_stream};
    FILE *file = fopencookie(s, "rb", functions);
    if (!file) {
        close(s->fd);
        free(s);
    }
    return file;
}

static int same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The cached tables of the archive at native_path, read again when the file
// there is not the one they were read from. Called with the cache locked.
static CachedArchive *get_cached_archive(const std::string &native_path)
{
    struct stat now;
    if (stat(native_path.c_str(), &now) != 0 || !S_ISREG(now.st_mode))
        return nullptr;
    auto it = archive_cache.find(native_path);
    if (it != archive_cache.end() && same_file(it->second.identity, now))
        return &it->second;

    int fd = -1;
    uint64_t size = 0;
    if (open_checked_descriptor(native_path, ARCHIVE_MAX_BYTES, &fd, &size) != FILE_CHECK_OK)
        return nullptr;
    CachedArchive fresh;
    fresh.fd = fd;
    if (fstat(fd, &fresh.identity) != 0) {
        close(fd);
        return nullptr;
    }
    fresh.valid = read_archive_table(fd, (uint64_t)fresh.identity.st_size, &fresh.table);
    if (it != archive_cache.end()) {
        close(it->second.fd);
        it->second = std::move(fresh);
        return &it->second;
    }
    return &archive_cache.emplace(native_path, std::move(fresh)).first->second;
}

// Looks entry_name up in the archive at path (an engine path). Returns the
// bounded stream and stores the entry's size, or null.
static FILE *open_entry_in_archive(const std::string &path, const char *entry_name, uint32_t *size)
{
    std::lock_guard<std::mutex> hold(archive_cache_lock);
    auto known = resolved_archive_paths.find(path);
    CachedArchive *archive = known != resolved_archive_paths.end() ? get_cached_archive(known->second) : nullptr;
    if (!archive) {
        std::string native;
        if (!resolve_game_path(path.c_str(), &native))
            return nullptr;
        archive = get_cached_archive(native);
        if (archive && (path[0] == '/' || path[0] == '\\'))
            resolved_archive_paths[path] = native;
    }
    if (!archive || !archive->valid)
        return nullptr;
    int index = find_archive_record(&archive->table, entry_name);
    if (index < 0)
        return nullptr;
    // 5. Found: a stream over the entry's bytes.
    const ArchiveRecord &record = archive->table.records[(size_t)index];
    FILE *file = open_bounded_stream(archive->fd, record.offset, record.size);
    if (file)
        *size = record.size;
    return file;
}

// folder, a separator unless folder is empty or already ends in one, archive;
// into a buffer of the calling thread's, kept for its next open.
static const std::string &join_archive_path(const char *folder, const char *archive_name)
{
    thread_local std::string path;
    path.assign(folder);
    int ends_in_separator = 0;
    for (size_t i = 0; i < path.size();) {
        size_t n = big5_char_bytes(path.c_str() + i, path.size() - i);
        ends_in_separator = n == 1 && (path[i] == '\\' || path[i] == '/');
        i += n;
    }
    if (!path.empty() && !ends_in_separator)
        path += '\\';
    path += archive_name;
    return path;
}

ArchiveEntry open_archive_entry(const char *archive_name, const char *entry_name, const char *folder)
{
    ArchiveEntry entry = {0, nullptr};
    if (!entry_name)
        return entry;
    if (!archive_name) {
        if (is_plain_file_name(entry_name))
            entry.file = open_game_file(entry_name, ARCHIVE_ENTRY_MAX_BYTES);
        note_archive_lookup(nullptr, entry_name, entry.file != nullptr);
        return entry;
    }
    if (!is_plain_file_name(archive_name)) {
        note_archive_lookup(archive_name, entry_name, 0);
        return entry;
    }
    thread_local std::string current;
    if (!folder) {
        if (!get_current_directory(&current))
            return entry;
        folder = current.c_str();
    }
    uint32_t size = 0;
    entry.file = open_entry_in_archive(join_archive_path(folder, archive_name), entry_name, &size);
    if (entry.file)
        entry.size = size;
    note_archive_lookup(archive_name, entry_name, entry.file != nullptr);
    return entry;
}

int close_archive_entry(ArchiveEntry *entry)
{
    if (!entry->file)
        return 0;
    int result = fclose(entry->file);
    entry->file = nullptr;
    return result;
}

FILE *open_install_archive_entry(const char *archive_name, const char *entry_name, uint32_t *size)
{
    if (!archive_name || !entry_name)
        return nullptr;
    FILE *file = nullptr;
    if (is_plain_file_name(archive_name)) {
        thread_local std::string install;
        install.assign(config_values.InstallDir, strnlen(config_values.InstallDir, sizeof config_values.InstallDir));
        file = open_entry_in_archive(join_archive_path(install.c_str(), archive_name), entry_name, size);
    }
    note_archive_lookup(archive_name, entry_name, file != nullptr);
    return file;
}
