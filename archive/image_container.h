// Image containers: "GUXF" (24-bit colour or 8-bit paletted images) and
// "DOVF" (four planes with alpha), each image an LZSS stream of separate
// planes; the choice of the image archive that holds a name; the container
// queries, the texture reader that decodes DOVF images into locked texture
// memory, and the header writer of the save thumbnails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "archive/archive.h"
#include "platform/surface.h"

// The magics as little-endian 32-bit values of their four characters.
enum : uint32_t {
    CONTAINER_MAGIC_GUXF = 'G' | ('U' << 8) | ('X' << 16) | ((uint32_t)'F' << 24),
    CONTAINER_MAGIC_DOVF = 'D' | ('O' << 8) | ('V' << 16) | ((uint32_t)'F' << 24),
};

enum {
    CONTAINER_HEADER_BYTES = 8,  // magic, u16 image_count, u16 bits
    IMAGE_ENTRY_BYTES = 24,      // six u32
    CONTAINER_PALETTE_BYTES = 1024, // 256 x {blue, green, red, reserved}, before each 8-bit image
    // Sizes read from files are capped: a side as the surfaces allow, and the
    // decoded planes of one image.
    IMAGE_MAX_SIDE = SURFACE_MAX_SIDE,
    IMAGE_MAX_BYTES = 64 * 1024 * 1024,
};

// The placement of one image of a container (its 24 bytes in the file, in this order).
struct ImageEntry {
    uint32_t width;
    uint32_t height;
    uint32_t x;          // placement relative to the owner picture (a signed value in practice)
    uint32_t y;
    uint32_t green_key;  // non-zero: pure green pixels are transparent
    uint32_t packed_size;
};

// Container kinds.
enum {
    CONTAINER_DOVF = 0,
    CONTAINER_GUXF_COLOUR = 1, // GUXF with bits other than 8: planes blue, green, red
    CONTAINER_GUXF_INDEXED = 2, // GUXF with bits 8: a palette and one plane of indices
};

// An open container (the texture sprites' reader).
struct ImageContainer {
    ArchiveEntry entry;
    int error;  // 0; -1 not found; -2 no memory for the entries; -3 neither magic;
                // -4 the header or the entries could not be read
    int kind;
    uint32_t magic;
    uint16_t image_count;
    uint16_t bits;
    ImageEntry *entries; // image_count entries, owned (malloc)
    long data_start;     // stream position of the first image's data
};

// The header as the save thumbnail writes it.
struct ImageContainerHeader {
    uint32_t magic;
    uint16_t image_count;
    uint16_t bits;
    ImageEntry *entries;
};

// The patch archive of the pictures, probed first for every name.
extern const char IMAGE_PATCH_ARCHIVE[]; // "CHIP+.ARC"

// The archive that holds the image name (a static string): "CHIP+.ARC" when it
// holds the name (or, for a ".gux", its PNG twin), else by the name's
// extension, prefix and "l" before the first dot. The large ".gux" sprites
// of the game data's characters have archives of their own: group A
// (character_prefixes_a) "LCHIP.ARC", group B (character_prefixes_b)
// "LCHIP2.ARC" except names whose first five letters are
// character_prefix_exception's.
const char *select_image_archive(const char *name);

// The archive of a sprite image into out (out_size bytes): "CHIP+.ARC" under
// the same probes, else "Chip_%c.arc" with the name's first character as it is.
void select_image_archive_by_initial(const char *name, char *out, size_t out_size);

// The PNG twin of an image name: the name up to its last "." followed by
// ".png", into out (PNG_TWIN_NAME_BYTES). 0 when either name is longer than an
// ARC key (16 characters), so that it has no twin.
enum { PNG_TWIN_NAME_BYTES = 17 };
int make_png_twin_name(const char *name, char *out);

// Opens an image file: with a non-empty archive name through
// open_install_archive_entry, else the name as a loose file.
ArchiveEntry open_image_entry(const char *archive, const char *name);

// The image count of a GUXF file; 0 when it cannot be opened or read, or is no GUXF file.
int count_container_images(const char *archive, const char *name);

// 1 with image n's entry (n from 1) and the container's bits, or 0 when the
// file cannot be opened, is no GUXF file, a read fails, n is out of range or the
// image's size is past the caps. For image 1 of a named archive (no_png 0) an
// accepted PNG twin gives its size, bits 24 and zero placement.
int read_image_info(const char *name, const char *archive, ImageEntry *entry, int *bits, int n, int no_png);

// Opens and reads a container's header and entries (archive null or "": a loose
// file; both relative to the current directory). The result's error tells.
ImageContainer open_image_container(const char *archive, const char *name);

// Frees the entries and closes the file.
void close_image_container(ImageContainer *container);

// Reads the header and entries of the container whose entry is open in
// container->entry; sets error, kind, magic, count, bits, entries, data_start.
// 1 when error is 0.
int read_image_container(ImageContainer *container);

// Number of planes of a container kind (4, 3 or 1).
int container_plane_count(int kind);

// Bytes of the decoded planes of entry (planes x width x height), or 0 when a
// side is 0 or past IMAGE_MAX_SIDE or the total past IMAGE_MAX_BYTES.
size_t image_plane_bytes(const ImageEntry *entry, int planes);

// Decodes image index (from 0) of a read container into planes (capacity
// bytes, which must hold its planes; bytes the stream leaves short are 0) and,
// for an 8-bit image, its palette into palette (1024 bytes, or null). 1 or 0.
int read_container_image(const ImageContainer *container, int index, uint8_t *palette, uint8_t *planes,
                         size_t capacity);

// 1 with width, height and green key of image n (from 0), or 0 when n is out of range.
int get_container_image_size(int n, int *width, int *height, int *green_key, const ImageContainer *container);

// Decodes DOVF image n (from 0) into destination pixels of bits_per_pixel 32
// (or 16: each plane byte's upper four bits) with the channel masks {alpha,
// red, green, blue}, rows pitch bytes apart. With clip, only its part of the
// image is written, its right and bottom shrunk to the image and written back,
// the first pixel at destination itself. 1, or 0 (GUXF, a zero mask, a
// negative clip edge, a failed read).
int decode_container_image(ImageContainer *container, int n, const uint32_t channel_masks[4], void *destination,
                           int pitch, Rect *clip, int bits_per_pixel);

// Writes the header and entries at the start of file and leaves the stream
// after the last entry. 1 or 0.
int write_container_header(FILE *file, const ImageContainerHeader *header);

// Bytes from the stream's position to its end (the entry's end for an archive
// entry), or -1.
long long stream_bytes_left(FILE *file);
