// The plane table: drawing surfaces numbered 0..2047 (-1 the back buffer, -2
// ends a blit list), with `plane_info_table` (size of each plane) and
// `plane_source_table` (how its image was loaded, so that it can be rebuilt
// after the device was lost or re-created), and the blit-list runners.
#pragma once
#include <cstdint>

#include "graphics/device.h"
#include "platform/surface.h"

enum {
    PLANE_BACK_BUFFER = -1,
    PLANE_LIST_END = -2,
    PLANE_NAME_CAPACITY = 260,
};

// Planes with fixed roles (other numbers are given out by the code that owns them).
enum FixedPlane {
    PLANE_FRAME_TEXTURE = 0,    // the finished frame at back-buffer size
    PLANE_COMPOSITION = 1,      // the 800 x 600 frame of windows and screens
    PLANE_MESSAGE_WINDOW = 4,   // 800 x 200
    PLANE_SCREEN_A = 9,         // the two alternating screen buffers
    PLANE_SCREEN_B = 10,
    PLANE_OVERLAY = 13,
    PLANE_LAYER_BASE = 14,      // 14 + 101 x L: first plane of layer L's images
    PLANE_SCRATCH_2038 = 2038,
    PLANE_SCRATCH_2039 = 2039,
    PLANE_SCRATCH_2040 = 2040,
};

struct PlaneInfo {
    int allocated;
    int width, height;
};

struct PlaneSource {
    int kind;          // 0 load_image_to_plane, 1 load_image_with_diffs
    int image_number;
    int filter;
    int diff_mask;
    char archive[PLANE_NAME_CAPACITY];  // empty for a loose file
    char name[PLANE_NAME_CAPACITY];     // empty: nothing to reload
};

extern PlaneInfo plane_info_table[2048];
extern PlaneSource plane_source_table[2048];

struct BlitListEntry {
    int dst_plane;       // -1 the back buffer; -2 ends the list
    int src_plane;
    const Rect *src_rect;
    const Rect *dst_rect;
    int flags;           // BLT_SRC_COLOUR_KEY for blt_fast_list; BLT_STRETCH_KEYED for stretch_blt_list
};

enum {
    BLT_SRC_COLOUR_KEY = 1,
    BLT_STRETCH_KEYED = 0x2000,
};

// 1 for a number of the plane table (0..PLANE_COUNT - 1).
inline int is_plane_number(int plane)
{
    return plane >= 0 && plane < PLANE_COUNT;
}

// The surface of a plane number (-1 the back buffer), or null. Inline: the
// blends and copies that draw a frame look up a few hundred planes.
inline Surface *plane_surface(int plane)
{
    if (plane == PLANE_BACK_BUFFER)
        return graphics_device.back_buffer;
    return is_plane_number(plane) ? graphics_device.planes[plane] : nullptr;
}

// Creates plane (1..2047, or 0 the frame texture) at width x height; an existing
// plane of the same size stays untouched, another size is released first.
// Sets `plane_info_table`, colour key black. 1 or 0.
int create_plane(int plane, int width, int height);

// Releases the plane, clears its info and the name of its source record.
void release_plane(int plane);

// 1 and the size of an existing plane, else 0.
int get_plane_size(int plane, int *width, int *height);

// Fills the whole plane (-1 the back buffer) with a colour 0x00BBGGRR.
void fill_plane(int plane, uint32_t colour);

// Fills the part of r inside the plane with black.
void clear_plane_rect(int plane, const Rect *r);

// Fills a whole surface with a colour 0x00BBGGRR converted to its format.
void fill_surface(Surface *surface, uint32_t colour);

// Writes a decoded image (three planes blue, green, red of width x height
// bytes, rows from the top) into the plane from its top-left corner, sets the
// colour key to the image's top-left pixel and records the source (kind 0).
// 0 when the plane is missing, lost or smaller than the image.
int upload_plane_image(const uint8_t *colour_planes, int plane, int width, int height, int image_number,
                       const char *archive, const char *name, int filter);

// Writes a diff image (three colour planes of width x height) at (x, y) of the
// plane; with green_key, pure green pixels (0, 255, 0) are left out. The part
// outside the plane is clipped. Records kind 1 and the diff mask.
int write_plane_diff(const uint8_t *colour_planes, int plane, int width, int height, int x, int y,
                     int diff_mask, int green_key);

// Rebuilds every allocated plane after a device re-creation. 1 or 0.
int reload_planes();

// Loads the plane's recorded image again with its recorded arguments (diff
// images and filter included). 1 when it records none or the load succeeded.
int reload_plane_image(int plane);

// Run a blit list up to its -2 entry, clipped against the destination: the
// fast copy (keyed with BLT_SRC_COLOUR_KEY) and the software stretch.
void blt_fast_list(const BlitListEntry *entries);
void stretch_blt_list(const BlitListEntry *entries);

// blt_fast_list for a list copied again and again, its opaque copies made
// through kept (copy_kept): what is still in place is not copied again.
void blt_fast_kept(KeptCopy *kept, const BlitListEntry *entries);

// Rounds raw up to a multiple of 8 into *aligned (buffers get 7 bytes of slack). Returns 1.
int align_pointer_8(void *raw, void **aligned);
