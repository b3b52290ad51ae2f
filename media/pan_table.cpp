// The pan table's reader with its checks, the load from the install folder
// and the lookup by image name (strcasecmp: the program keeps the C locale, so
// only ASCII letters fold).
#include "media/pan_table.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "archive/little_endian.h"
#include "common/config_record.h"
#include "platform/files.h"

// Loading first empties the shared table, then reads the whole file and has the parser copy its
// records into one malloc'd array that the table owns. Lookups return pointers into that array, so
// they dangle after the next load or free.
PanTable pan_table = {0, nullptr};

static_assert(sizeof(PanRecord) == PAN_RECORD_BYTES);
static_assert(offsetof(PanRecord, image) == 4 && offsetof(PanRecord, prefix) == 17);

// Overwrites out without freeing its old records, so the caller clears it first; on failure it
// stays empty.
int parse_pan_table(const uint8_t *data, size_t size, PanTable *out)
{
    out->count = 0;
    out->records = nullptr;
    if (size < 4)
        return 0;
    int32_t count = (int32_t)read_u32_le(data);
    // Dividing the bytes left, rather than multiplying count, cannot overflow; extra trailing
    // bytes are accepted.
    if (count < 0 || (uint64_t)count > (size - 4) / PAN_RECORD_BYTES)
        return 0;
    PanRecord *records = count ? static_cast<PanRecord *>(malloc((size_t)count * sizeof(PanRecord))) : nullptr;
    if (count && !records)
        return 0;
    for (int32_t i = 0; i < count; i++) {
        const uint8_t *at = data + 4 + (size_t)i * PAN_RECORD_BYTES;
        PanRecord *r = &records[i];
        r->x = (int32_t)read_u32_le(at);
        memcpy(r->image, at + 4, PAN_IMAGE_BYTES);
        memcpy(r->prefix, at + 4 + PAN_IMAGE_BYTES, PAN_PREFIX_BYTES);
        // The lookup's strcasecmp reads up to a terminator, so one unterminated name rejects the
        // whole table.
        if (!memchr(r->image, 0, PAN_IMAGE_BYTES) || !memchr(r->prefix, 0, PAN_PREFIX_BYTES)) {
            free(records);
            return 0;
        }
    }
    out->count = count;
    out->records = records;
    return 1;
}

void clear_pan_table(PanTable *table)
{
    free(table->records);
    table->records = nullptr;
    table->count = 0;
}

int load_pan_table()
{
    free_pan_table();
    char path[sizeof config_values.InstallDir + 16];
    // The precision bounds the read should InstallDir fill its array with no terminator.
    snprintf(path, sizeof path, "%.*s\\%s", (int)strnlen(config_values.InstallDir, sizeof config_values.InstallDir),
             config_values.InstallDir, "pan.dat");
    std::string native;
    if (!resolve_game_path(path, &native))
        return 1;
    std::string data;
    int check = read_checked_file(native, PAN_FILE_MAX_BYTES, &data);
    // A missing file counts as success with an empty table; other read failures return 0.
    if (check != FILE_CHECK_OK)
        return check == FILE_CHECK_MISSING;
    return parse_pan_table(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &pan_table);
}

void free_pan_table()
{
    clear_pan_table(&pan_table);
}

const PanRecord *find_pan_record(const char *image)
{
    // With duplicate names, the earliest record wins.
    for (int32_t i = 0; i < pan_table.count; i++)
        if (strcasecmp(pan_table.records[i].image, image) == 0)
            return &pan_table.records[i];
    return nullptr;
}
