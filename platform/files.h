// Files and folders: the one resolver every game file open goes through (what
// the case-insensitive Windows file system with backslash separators gave the
// design), the one check every game, data and save file read passes, atomic
// writes for the files the engine keeps, and the XDG folders that stand in for
// the registry's and the Saved Games folder's places.
// Engine-side paths are Big5 text; on disk names are UTF-8 (converted here).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Maps an engine path to a path on disk: '\' and '/' separate components (a
// Big5 trail byte 0x5C does not), each component is converted to UTF-8 and
// matched against the folder's entries without regard to ASCII letter case.
// Returns 1 when the whole path exists; 0 otherwise, with out holding the
// matched prefix followed by the rest as given (a place to create a file).
int resolve_game_path(const char *path, std::string *out);

// The lower case of an ASCII letter; any other byte (Big5 bytes included) as
// it is, whatever the locale.
int ascii_lower(int c);

// 1 when a and b hold the same bytes but for ASCII letter case: how file
// names, registry value names and face names are matched.
int equal_ignoring_ascii_case(const std::string &a, const char *b);

// What the check of a file to read found.
enum FileCheck {
    FILE_CHECK_DAMAGED = -1, // something is there, but no readable regular file within its bound
    FILE_CHECK_MISSING = 0,  // nothing is there (a link to nothing included)
    FILE_CHECK_OK = 1,
};

// The one check every game, data and save file read goes through (the tools'
// inputs too): native_path must name a regular file (links followed) of at
// most max_bytes. A folder, device or FIFO is refused without being read and
// never blocks the caller: it is looked at before the open, the open does not
// wait, and the opened descriptor is checked again. Returns FILE_CHECK_OK with
// *fd (read-only, close-on-exec, blocking reads) and *size, else another
// FileCheck with *fd -1.
int open_checked_descriptor(const std::string &native_path, uint64_t max_bytes, int *fd, uint64_t *size);

// open_checked_descriptor as a buffered stream for reading ("rb"); null unless
// the check passed. *check (when given) receives the FileCheck, *size (when
// given) the file's size.
FILE *open_checked_file(const std::string &native_path, uint64_t max_bytes, uint64_t *size, int *check);

// The whole checked file into *data. Never more than max_bytes are read, even
// of a file that grows meanwhile, and an allocation that fails counts as a
// damaged file. Returns the FileCheck; *data is empty unless FILE_CHECK_OK.
int read_checked_file(const std::string &native_path, uint64_t max_bytes, std::string *data);

// open_checked_file of an engine path through resolve_game_path (a path that
// does not resolve is missing).
FILE *open_game_file(const char *path, uint64_t max_bytes, int *check = nullptr);

// 1 when name is a plain file name: not empty, not "." or "..", and without
// '/', '\' (outside Big5 pairs) or ':'. Names from scripts and save files must
// pass before they become paths.
int is_plain_file_name(const char *name);

// Writes data to a temporary file beside native_path, flushes and syncs it and
// renames it over native_path. Returns 1, or 0 with the old file left whole.
// The folder is synced after the rename, so that the new file outlasts a crash.
int write_file_atomically(const std::string &native_path, const void *data, size_t size);

// Removes what write_file_atomically leaves when the program is killed while
// it writes: the regular files of native_folder named like its temporaries
// ("<name>.tmp-" and six letters or digits) whose <name> is_kept_file accepts.
// Returns how many were removed.
int remove_write_temporaries(const std::string &native_folder, int (*is_kept_file)(const char *name));

// Creates a folder on disk (a native path); an existing folder is fine. 1 or 0.
int make_directory(const std::string &native_path);

// Creates native_path and every missing folder above it. 1 or 0.
int make_directories(const std::string &native_path);

// $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else ~/.local/share;
// $XDG_RUNTIME_DIR, else /tmp. Empty when no home folder can be found.
std::string get_config_home();
std::string get_data_home();
std::string get_runtime_dir();

// The process's current directory (native) and changing it. 1 or 0.
int get_current_directory(std::string *out);
int set_current_directory(const char *path);
