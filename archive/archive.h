// ARC archives: named entries grouped by extension, each group with a table
// sorted for a binary search. The openers hand back a stream positioned at the
// entry's first byte; it cannot be read past the entry's end.
#pragma once
#include <cstdint>
#include <cstdio>

struct ArchiveEntry {
    uint32_t size; // the entry's length; 0 when nothing was found and for a loose file
    FILE *file;    // positioned at the entry's first byte; null when nothing was found
};

// Opens entry_name ("name.ext") in archive_name, found in folder (or, with
// folder null, the current directory). With archive_name null, opens the loose
// file entry_name itself (size 0). On failure {0, null}.
ArchiveEntry open_archive_entry(const char *archive_name, const char *entry_name, const char *folder);

// Closes the entry's stream when open; returns fclose's result, or 0 when
// nothing was open.
int close_archive_entry(ArchiveEntry *entry);

// The same lookup in InstallDir's archive_name; never opens loose files.
// Returns the stream and stores the size, or null leaving *size untouched.
FILE *open_install_archive_entry(const char *archive_name, const char *entry_name, uint32_t *size);
