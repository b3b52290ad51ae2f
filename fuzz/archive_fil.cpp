// Fuzzes the ".fil" occlusion reader, with a buffer sized from the file's own
// width and height as its caller sizes it.
#include "archive/image_loader.h"
#include "archive/little_endian.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    uint64_t row_bytes = ((uint64_t)read_u32_le(data) + 7) / 8;
    uint64_t bytes = row_bytes * read_u32_le(data + 4);
    if (bytes > (1 << 20))
        return 0;
    FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    std::vector<uint8_t> bits((size_t)bytes);
    read_fil_mask(file, bits.data(), bits.size());
    fclose(file);
    return 0;
}
