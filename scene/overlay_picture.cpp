// The overlay picture in plane 13: its load, its place among the sprites and
// its saved layout. Owns `overlay_picture`.
#include "scene/overlay_picture.h"

#include <cstdio>
#include <cstring>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/files.h"

// Loads a full-screen picture with its mask by name, blends it in at one chosen point of the
// sprite order, and turns its layout into a saved record and back. One record and plane 13 are
// shared by all of it: a load empties both, fills them and sets shown last, and drawing reads
// shown, bound and mask from the record. A record that was read back carries no mask, so its name
// has to go through load_overlay_picture before it can be drawn.
OverlayPicture overlay_picture;

// The saved layout.
enum {
    OFF_SHOWN = 0,
    OFF_BOUND = 4,
    OFF_MASK_RAW = 8,
    OFF_MASK = 12,
    OFF_NAME = 16,
};
// The name ends the record: 16 + 20 = 36. Bytes 8..15 are the two mask slots.
static_assert((int)OFF_NAME + (int)OVERLAY_NAME_BYTES == (int)OVERLAY_RECORD_SIZE);

void free_overlay_picture()
{
    // The name and bound stay as they were; shown = 0 alone keeps the overlay from being drawn.
    release_plane(PLANE_OVERLAY);
    overlay_picture.shown = 0;
    free_mask_buffer(&overlay_picture.mask);
}

// The picture's and the mask's file names with their archives; 0 for a name
// that cannot be one.
static int overlay_files(const char *name, char image[OVERLAY_NAME_BYTES + 8], char mask[OVERLAY_NAME_BYTES + 8],
                         char image_archive[64], char mask_archive[64])
{
    // At most 19 characters pass, which leaves room for the terminator in the 20-byte name field.
    // With ".gux" that makes 24 bytes, inside the 28 of the file name buffers.
    if (!name || strnlen(name, OVERLAY_NAME_BYTES) >= OVERLAY_NAME_BYTES || !is_plain_file_name(name))
        return 0;
    snprintf(image, OVERLAY_NAME_BYTES + 8, "%s.gux", name);
    snprintf(mask, OVERLAY_NAME_BYTES + 8, "%s.msk", name);
    select_image_archive_by_initial(image, image_archive, 64);
    select_image_archive_by_initial(mask, mask_archive, 64);
    return 1;
}

int load_overlay_picture(const char *name, int bound)
{
    OverlayPicture &o = overlay_picture;
    // 1.
    free_overlay_picture();
    char image[OVERLAY_NAME_BYTES + 8], mask[OVERLAY_NAME_BYTES + 8], image_archive[64], mask_archive[64];
    if (!overlay_files(name, image, mask, image_archive, mask_archive))
        return 0;
    // 2. The picture covers the whole screen.
    ImageEntry entry;
    int bits = 0;
    // The size is tested after the load has succeeded, since entry is not set before that.
    if (!load_image_to_plane_with_info(image, PLANE_OVERLAY, 1, &entry, &bits, image_archive) ||
        entry.width < 800 || entry.height < 600) {
        release_plane(PLANE_OVERLAY);
        return 0;
    }
    // 3.
    if (!load_mask_buffer(mask_archive, mask, 1, &o.mask)) {
        // The picture is already in its plane here, so a missing mask has to release it again.
        release_plane(PLANE_OVERLAY);
        return 0;
    }
    // 4.
    o.bound = bound;
    o.shown = 1;
    // The whole field is cleared first because write_overlay_record copies all 20 bytes, including
    // those after the terminator. name must not point at this field.
    memset(o.name, 0, sizeof o.name);
    memcpy(o.name, name, strlen(name));
    return 1;
}

int check_overlay_files(const char *name, char *failed)
{
    char image[OVERLAY_NAME_BYTES + 8], mask[OVERLAY_NAME_BYTES + 8], image_archive[64], mask_archive[64];
    ImageEntry entry;
    if (!overlay_files(name, image, mask, image_archive, mask_archive)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.gux", name);
        return 0;
    }
    if (!check_image_file(image, 1, image_archive, 0, &entry, failed))
        return 0;
    // The picture itself passed its check, so failed is filled in here for the size rule.
    if (entry.width < 800 || entry.height < 600) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", image);
        return 0;
    }
    return check_mask_file(mask_archive, mask, 1, nullptr, failed);
}

void draw_overlay_picture(int plane, int position)
{
    OverlayPicture &o = overlay_picture;
    if (!o.shown)
        return;
    // The script's 6 is stored back as -1 at the first draw, so it never matches a sprite position
    // 6, and a save made after that holds -1.
    if (o.bound == OVERLAY_BOUND_BACKGROUND)
        o.bound = OVERLAY_BELOW_SPRITES;
    if (position == o.bound)
        blend_planes(plane, plane, PLANE_OVERLAY, {0, 0}, {0, 0}, {0, 0}, {800, 600}, 0, &o.mask, BLEND_MASK);
}

void write_overlay_record(const OverlayPicture *o, uint8_t out[OVERLAY_RECORD_SIZE])
{
    memset(out, 0, OVERLAY_RECORD_SIZE);
    write_u32_le(out + OFF_SHOWN, (uint32_t)o->shown);
    write_u32_le(out + OFF_BOUND, (uint32_t)o->bound);
    memcpy(out + OFF_NAME, o->name, OVERLAY_NAME_BYTES);
}

int read_overlay_record(const uint8_t in[OVERLAY_RECORD_SIZE], OverlayPicture *overlay)
{
    OverlayPicture o = {};
    o.shown = (int32_t)read_u32_le(in + OFF_SHOWN);
    o.bound = (int32_t)read_u32_le(in + OFF_BOUND);
    memcpy(o.name, in + OFF_NAME, OVERLAY_NAME_BYTES);
    // The terminator is looked for before the name is used as a string. An empty name passes, as
    // it stands for a record without an overlay.
    if (!memchr(o.name, 0, OVERLAY_NAME_BYTES) || (o.name[0] && !is_plain_file_name(o.name)))
        return 0;
    *overlay = o;
    return 1;
}
