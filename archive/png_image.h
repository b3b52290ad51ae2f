// PNG images that replace image 1 of a ".gux" of the same base name in the
// same archive: read through libpng (8-bit RGB only) into a bottom-up pixel
// block of blue, green, red rows, or only their header.
#pragma once
#include <cstdint>

#include "archive/archive.h"

// Results of load_png_entry.
enum {
    PNG_OK = 0,
    PNG_NOT_FOUND = -1,
    PNG_NO_READER = -2,    // libpng's read or info structures could not be made
    PNG_NOT_RGB8 = -3,     // another colour type or bit depth
    PNG_NO_MEMORY = -4,    // for the pixels
    PNG_BAD_HEADER = -5,   // damaged or short before the header was accepted, or past the size caps
    PNG_BAD_DATA = -6,     // the header was accepted but the image data is damaged or short
};

struct PngImage {
    ArchiveEntry entry;  // closed again before load_png_entry returns
    int error;
    uint32_t width;
    uint32_t height;
    int bits;            // 24 for an accepted image
    uint32_t stride;     // bytes per block row, a multiple of 4
    uint8_t *pixels;     // stride x height bytes, the image's bottom row first; null in header-only mode
};

// Opens entry_name in archive (current directory; null: a loose file) and
// fills the record (header_only: size, bits and stride only). The result is in
// png->error.
void load_png_entry(const char *archive, PngImage *png, const char *entry_name, int header_only);

// The same for the entry already open in png->entry (closed on return).
void read_png_entry(PngImage *png, int header_only);

// Frees the pixel block and closes the file when either is there.
void release_png_image(PngImage *png);

// Releases the image and frees the record (made with malloc).
void delete_png_image(PngImage *png);

// Writes the pixels as three planes of width x height bytes (blue, green,
// red; rows top to bottom) into planes.
void split_png_planes(const PngImage *png, uint8_t *planes);
