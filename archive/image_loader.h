// Image loading: colour images (with their diff images) into planes, 8-bit
// images into mask buffers, colour images into three colour planes in memory,
// weather occlusion files into bit buffers; the colour-filter table and the
// mask darkening by filter number.
// A non-empty archive name opens through open_install_archive_entry; an empty
// or null one opens the image name as a loose file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"

// Image n (from 1) of name into plane, recoloured by filter; its source is
// recorded for reloads. Fails for an odd width (the plane stays created). 1 or 0.
int load_image_to_plane(const char *name, int plane, int n, const char *archive, int filter);

// The load of load_image_to_plane without its width rule, for planes rebuilt
// from their recorded source: an image that was in the plane once comes back
// (load_image_to_plane_with_info records kind 0 with any width).
int reload_image_to_plane(const char *name, int plane, int n, const char *archive, int filter);

// Image 1 into plane, then each diff image k + 2 whose bit k is set in
// diff_mask, drawn at its placement. 0 at the first failure, keeping what was
// drawn; 1 otherwise.
int load_image_with_diffs(int plane, uint32_t diff_mask, const char *archive, const char *name, int filter);

// Image n into plane without a filter or a width rule; 1 with its entry and bits, or 0.
int load_image_to_plane_with_info(const char *name, int plane, int n, ImageEntry *entry, int *bits,
                                  const char *archive);

// A new mask buffer holding 8-bit image n (no PNG twin). 1, or 0 with the
// record empty.
int load_mask_buffer(const char *archive, const char *name, int n, MaskBuffer *mask);

// The checks of a load to come (a saved game's): each reads and decodes what
// its loader would, creating no plane. On failure the name of the file goes
// into failed (CHECKED_NAME_BYTES, or null).
enum { CHECKED_NAME_BYTES = 64 };

// What load_image_to_plane (even_width 1) or reload_image_to_plane (0) of
// image n would load; 1 with its entry (or null).
int check_image_file(const char *name, int n, const char *archive, int even_width, ImageEntry *entry, char *failed);

// What load_image_with_diffs would load; 1 with image 1's entry (or null).
int check_image_with_diffs(uint32_t diff_mask, const char *archive, const char *name, ImageEntry *entry,
                           char *failed);

// What load_mask_buffer would load; 1 with its width and height in entry (or null).
int check_mask_file(const char *archive, const char *name, int n, ImageEntry *entry, char *failed);

// Image n as three colour planes blue, green, red into planes (capacity
// bytes, at least 3 x width x height), recoloured by filter; 1 with its entry,
// or 0. Image 1 of a named archive is its PNG twin when one is accepted.
int load_image_planes(ImageEntry *entry, const char *name, const char *archive, uint8_t *planes, size_t capacity,
                      int n, int filter);

// 8-bit image n into buffer (capacity bytes, at least width x height),
// darkened by filter; 1 with its entry, or 0.
int load_mask_image(const char *name, const char *archive, ImageEntry *entry, uint8_t *buffer, size_t capacity,
                    int n, int filter);

// v := trunc(255 x (v / 255) ^ (0.5 ^ (k / 100))) for each channel whose k is
// not 0, then v + offset clamped to 0..255 on all three (when offset is not 0).
void apply_channel_gamma(int width, int height, int red_k, int green_k, int blue_k, int offset, uint8_t *planes);

// The colour filter of filter (0 and unknown numbers: none) on three colour planes.
void apply_colour_filter(int filter, int width, int height, uint8_t *planes);

// Each byte v of the mask := trunc(v x the factor of filter) (numbers without
// a factor leave the mask).
void apply_mask_darkening(int filter, size_t count, uint8_t *mask);

// The LZSS data of the ".fil" file open at its start into buffer (capacity
// bytes; what the data leaves short is cleared). 1, or 0 when the stream is
// cut or decodes to more than capacity. The weather reads the width and
// height from the same stream first.
int read_fil_mask(FILE *file, uint8_t *buffer, size_t capacity);

// Writes a ".fil" file of the bitmap (height rows of (width + 7) / 8 bytes,
// bit 7 leftmost) at the stream's position. 1 or 0.
int write_fil_mask(FILE *file, uint32_t width, uint32_t height, const uint8_t *bits);
