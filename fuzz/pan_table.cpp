// Fuzzes the voice pan table reader ("pan.dat" of the install folder) and the
// lookup over what it accepts.
#include "media/pan_table.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    PanTable table;
    if (!parse_pan_table(data, size, &table))
        return 0;
    // Every accepted name is terminated inside its field.
    for (int32_t i = 0; i < table.count; i++) {
        if (strlen(table.records[i].image) >= PAN_IMAGE_BYTES || strlen(table.records[i].prefix) >= PAN_PREFIX_BYTES)
            __builtin_trap();
    }
    pan_table = table;
    static const char *names[] = {"alice", "ALICE", "", "bob_2"};
    for (const char *name : names)
        find_pan_record(name);
    free_pan_table();
    return 0;
}
