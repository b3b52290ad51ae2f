// Fuzzes the checks of a slot file: the input patches a valid file (no
// thumbnail, script "START", every other record zero) at the offset its first
// four bytes name, and the check must refuse or accept it without a fault;
// with bit 31 of the offset set, the patch goes before the records as a
// thumbnail instead.
#include "archive/little_endian.h"
#include "screens/save_files.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    static std::vector<uint8_t> base;
    if (base.empty()) {
        base.assign(SLOT_RECORDS_BYTES, 0);
        memcpy(&base[4], "START", 5);
    }
    uint32_t where = read_u32_le(data);
    const uint8_t *patch = data + 4;
    size_t n = size - 4;
    std::vector<uint8_t> file;
    if (where & 0x80000000u) {
        file.assign(patch, patch + n);
        file.insert(file.end(), base.begin(), base.end());
    } else {
        file = base;
        size_t at = where % SLOT_RECORDS_BYTES;
        memcpy(&file[at], patch, n < SLOT_RECORDS_BYTES - at ? n : SLOT_RECORDS_BYTES - at);
    }
    check_slot_file(file.data(), file.size());
    return 0;
}
