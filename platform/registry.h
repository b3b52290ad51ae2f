// The settings store: registry keys of the current user, each kept as one INI
// file under $XDG_CONFIG_HOME named after the key path without its leading
// "software\" ("software\Varnholt\sorvane_c" is Varnholt/sorvane_c.ini).
// Values keep their registry types and read rules:
//   Name = dword:0000000a          REGISTRY_DWORD, 4 bytes little-endian
//   Name = hex:01,00,00,00         REGISTRY_BINARY, raw bytes
//   Name = sz:MingLiu              REGISTRY_SZ, UTF-8 on disk, Big5 in memory,
//                                  %XX escapes for '%', ';', '#', control bytes
// Long values go on on indented continuation lines. Key paths and value names
// compare without regard to ASCII letter case, as the registry's do.
#pragma once
#include <cstdint>
#include <string>

enum {
    // A key holds a few dozen short values; a larger file is no key of ours.
    SETTINGS_FILE_MAX_BYTES = 1 << 20,
    REGISTRY_SZ = 1,
    REGISTRY_BINARY = 3,
    REGISTRY_DWORD = 4,
};

// Results of read_registry_value.
enum {
    REGISTRY_MISSING = 0,  // no such value: nothing copied
    REGISTRY_READ = 1,     // copied; *size bytes
    REGISTRY_TOO_LONG = 2, // longer than the capacity: nothing copied, *size is its length
};

struct RegistryKey;

// Opens the key; with create, a missing key is made (its file is written at
// close). Returns null when the key is missing (without create) or unreadable
// (also when its file is no regular file of at most SETTINGS_FILE_MAX_BYTES).
RegistryKey *open_registry_key(const char *key_path, int create);

// 1 when the key exists and its file passes the check of open_registry_key.
int registry_key_exists(const char *key_path);

// RegQueryValueEx: the type into *type (may be null) and, when data is not
// null, the bytes into data when they fit capacity. REGISTRY_SZ values always
// carry their terminating NUL in the bytes read.
int read_registry_value(RegistryKey *key, const char *name, uint32_t *type, void *data,
                        uint32_t capacity, uint32_t *size);

// RegSetValueEx: stores the value in the open key. 1, or 0 for a bad argument.
int write_registry_value(RegistryKey *key, const char *name, uint32_t type, const void *data, uint32_t size);

// Writes the key's file when a value was written (atomically) and frees the
// key. Returns 1, or 0 when the write failed (the old file is then kept whole).
int close_registry_key(RegistryKey *key);

// Where the key's file lives (native path); empty without a config folder.
std::string get_registry_key_file(const char *key_path);
