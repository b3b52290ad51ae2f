// Fuzzes the LZSS decoder with arbitrary streams and output sizes, and checks
// that the encoder's stream of the same bytes decodes back to them.
#include "archive/lzss.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the room the decoder gets.
    size_t room = (size_t)(data[0] | (data[1] << 8)) * 4;
    std::vector<uint8_t> out(room);
    size_t produced = 0;
    decode_lzss(data + 2, size - 2, out.data(), out.size(), &produced);
    if (produced > room)
        __builtin_trap();

    char *packed = nullptr;
    size_t packed_size = 0;
    FILE *f = open_memstream(&packed, &packed_size);
    uint32_t written = encode_lzss(data, f, (uint32_t)size);
    fclose(f);
    std::vector<uint8_t> back(size);
    if (written != packed_size || !decode_lzss((const uint8_t *)packed, packed_size, back.data(), size, &produced) ||
        produced != size || memcmp(back.data(), data, size) != 0)
        __builtin_trap();
    free(packed);
    return 0;
}
