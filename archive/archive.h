// ARC archives: named entries grouped by extension, each group with a table
// sorted for a binary search. The openers hand back a stream positioned at the
// entry's first byte; it cannot be read past the entry's end.
// Owns the table cache (file-static): each archive's tables are read and
// checked once per file and kept, so a lookup costs no seek.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

struct ArchiveEntry {
    uint32_t size; // the entry's length; 0 when nothing was found and for a loose file
    FILE *file;    // positioned at the entry's first byte; null when nothing was found
};

// Opens entry_name ("name.ext") in archive_name, found in folder (or, with
// folder null, the current directory; with folder "" the archive name alone,
// relative to it). With archive_name null, opens the loose file entry_name
// itself (size 0). On failure {0, null}.
// An archive entry's stream is bounded: seek 0 is the entry's first byte, ftell
// counts from it, SEEK_END is the entry's end and reads stop there. Archive
// names and loose-file names must be plain file names (no folders).
ArchiveEntry open_archive_entry(const char *archive_name, const char *entry_name, const char *folder);

// Closes the entry's stream when open; returns fclose's result, or 0 when
// nothing was open.
int close_archive_entry(ArchiveEntry *entry);

// The same lookup in InstallDir's archive_name; never opens loose files.
// Returns the stream and stores the size, or null leaving *size untouched.
FILE *open_install_archive_entry(const char *archive_name, const char *entry_name, uint32_t *size);

// When set, told of every lookup the openers make: the archive's name (null
// for a loose file), the entry's name and whether it was found. The game
// checker (tools/gamecheck) notes where each file was looked for; the game
// leaves it null.
typedef void (*ArchiveLookupObserver)(const char *archive_name, const char *entry_name, int found);
extern ArchiveLookupObserver archive_lookup_observer;

// Tells archive_lookup_observer, when set, of one lookup (readers that probe
// loose files without the openers call it too).
void note_archive_lookup(const char *archive_name, const char *entry_name, int found);

// On-disk records of the format (little-endian, packed): a u32 group_count,
// group_count group records of 12 bytes, anywhere the 21-byte entry tables.
// Nothing of an archive lies past its last entry's 32-bit offset and 32-bit
// size, so a larger file is no archive; a loose file stands for one entry and
// is bounded as an entry's size is. The tables of one archive hold at most
// ARCHIVE_MAX_RECORDS entries (read whole, they stay a few tens of MB).
constexpr uint64_t ARCHIVE_MAX_BYTES = 2ull * UINT32_MAX;
constexpr uint64_t ARCHIVE_ENTRY_MAX_BYTES = UINT32_MAX;

enum {
    ARCHIVE_MAX_RECORDS = 1 << 20,
    ARCHIVE_GROUP_BYTES = 12,
    ARCHIVE_RECORD_BYTES = 21,
    ARCHIVE_EXT_BYTES = 4,   // up to 3 characters and the terminator
    ARCHIVE_NAME_BYTES = 13, // up to 12 characters and the terminator
    ARCHIVE_KEY_BYTES = ARCHIVE_NAME_BYTES + ARCHIVE_EXT_BYTES, // "name" "." "ext" NUL
};

struct ArchiveRecord {
    char name[ARCHIVE_NAME_BYTES]; // NUL-terminated (checked when read)
    uint32_t size;
    uint32_t offset;
};

struct ArchiveGroup {
    char ext[ARCHIVE_EXT_BYTES]; // NUL-terminated (checked when read)
    uint32_t file_count;
    uint32_t table_offset;
    uint32_t first_record; // index of the group's first record in ArchiveTable::records
};

// One archive's tables, as read and checked by read_archive_table.
struct ArchiveTable {
    std::vector<ArchiveGroup> groups;
    std::vector<ArchiveRecord> records; // every group's table, in group order
};

// The lookup's order of keys: letters a to z compare as A to Z, every other
// byte as a signed 8-bit value, and a key that is a prefix of another sorts
// first. Negative when key sorts before wanted, 0 when they are equal.
int compare_archive_key(const char *key, const char *wanted);

// Writes record's key, name "." ext, into key (ARCHIVE_KEY_BYTES).
void build_archive_key(const ArchiveRecord *record, const ArchiveGroup *group, char *key);

// Reads the tables of the archive open as fd (file_size bytes) and checks
// them: every record inside the file, every text terminated, the counts
// bounded by the file's size and by ARCHIVE_MAX_RECORDS. 1, or 0 for a
// damaged archive (also when the tables cannot be allocated).
int read_archive_table(int fd, uint64_t file_size, ArchiveTable *table);

// The lookup of entry_name: the first group whose ext equals the text after
// the name's first "." (without regard to case), searched by halving.
// Returns the record's index in table->records, or -1.
int find_archive_record(const ArchiveTable *table, const char *entry_name);

// A read-only stream over size bytes at offset of fd (which it duplicates, so
// the caller keeps fd), bounded as described at open_archive_entry. Null on
// failure.
FILE *open_bounded_stream(int fd, uint64_t offset, uint32_t size);
