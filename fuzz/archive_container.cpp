// Fuzzes the image container reader and its decoders: header and entries,
// every image's planes (palette included), and the DOVF texture reader at 32
// and 16 bits with a clip.
#include "archive/image_container.h"

#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!file)
        return 0;
    ImageContainer c = {};
    c.entry.file = file;
    if (read_image_container(&c)) {
        int planes = container_plane_count(c.kind);
        for (int i = 0; i < c.image_count && i < 8; i++) {
            size_t bytes = image_plane_bytes(&c.entries[i], planes);
            if (bytes == 0 || bytes > (1 << 20))
                continue;
            std::vector<uint8_t> out(bytes);
            uint8_t palette[CONTAINER_PALETTE_BYTES];
            read_container_image(&c, i, palette, out.data(), bytes);
        }
        static const uint32_t masks32[4] = {0xFF000000u, 0xFF0000u, 0xFF00u, 0xFFu};
        static const uint32_t masks16[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};
        std::vector<uint32_t> texture(64 * 64);
        Rect clip = {0, 0, 64, 64};
        decode_container_image(&c, 0, masks32, texture.data(), 64 * 4, &clip, 32);
        clip = {1, 1, 64, 64};
        decode_container_image(&c, 0, masks16, texture.data(), 64 * 2, &clip, 16);
    }
    close_image_container(&c);
    return 0;
}
