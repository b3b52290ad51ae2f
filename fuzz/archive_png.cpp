// Fuzzes the PNG reader (header only and complete) and the plane split.
#include "archive/png_image.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Each input is read twice, each time from a fresh memory stream, and a small enough image from
// the complete pass is split into planes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (int header_only : {1, 0}) {
        PngImage png = {};
        png.entry.file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
        if (!png.entry.file)
            return 0;
        read_png_entry(&png, header_only);
        // Capping the image at 1 << 20 pixels keeps the three-byte-per-pixel buffer within 3 MiB.
        if (png.error == PNG_OK && !header_only && (size_t)png.width * png.height <= (1 << 20)) {
            std::vector<uint8_t> planes((size_t)png.width * png.height * 3);
            split_png_planes(&png, planes.data());
        }
        release_png_image(&png);
    }
    return 0;
}
