// The parts images of the sprites: load, show and draw over their sprites.
#include "scene/parts_image.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "scene/layer.h"

// The picture's and the mask's file names (PARTS_IMAGE_NAME_BYTES + 8 each);
// 0 for a name that does not fit the record or is no plain name.
static int parts_files(const char *name, char *image, char *mask)
{
    if (!name || strnlen(name, PARTS_IMAGE_NAME_BYTES) >= PARTS_IMAGE_NAME_BYTES || !is_plain_file_name(name))
        return 0;
    snprintf(image, PARTS_IMAGE_NAME_BYTES + 8, "%s.gux", name);
    snprintf(mask, PARTS_IMAGE_NAME_BYTES + 8, "%s.msk", name);
    return 1;
}

// The picture and mask of parts image n from its name.
static int load_parts_picture(int n, const char *name)
{
    PartsImage &p = parts_images[n];
    char image[PARTS_IMAGE_NAME_BYTES + 8], mask[PARTS_IMAGE_NAME_BYTES + 8];
    if (!parts_files(name, image, mask))
        return LAYER_LOAD_IMAGE_FAILED;
    free_mask_buffer(&p.mask);
    // The archives the slot load takes them from again.
    ImageEntry entry;
    int bits = 0;
    if (!load_image_to_plane_with_info(image, PLANE_PARTS_IMAGE + n, 1, &entry, &bits, select_image_archive(image)))
        return LAYER_LOAD_IMAGE_FAILED;
    p.width = (int)entry.width;
    p.height = (int)entry.height;
    if (!load_mask_buffer(select_image_archive(mask), mask, 1, &p.mask))
        return LAYER_LOAD_MASK_FAILED;
    return LAYER_LOAD_OK;
}

int load_parts_image(int n, int x, int y, const char *name)
{
    // Only the six records exist; another number loads nothing.
    if (n < 0 || n >= PARTS_IMAGE_COUNT || !name)
        return LAYER_LOAD_IMAGE_FAILED;
    PartsImage &p = parts_images[n];
    p.x = x;
    p.y = y;
    if (strcasecmp(name, p.name) != 0 || !p.mask.bytes) {
        int result = load_parts_picture(n, name);
        if (result != LAYER_LOAD_OK)
            return result;
        memset(p.name, 0, sizeof p.name);
        memcpy(p.name, name, strlen(name));
    }
    p.shown = 1;
    return LAYER_LOAD_OK;
}

int check_parts_image_files(const char *name, char *failed)
{
    char image[PARTS_IMAGE_NAME_BYTES + 8], mask[PARTS_IMAGE_NAME_BYTES + 8];
    if (!parts_files(name, image, mask)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.gux", name ? name : "");
        return 0;
    }
    return check_image_file(image, 1, select_image_archive(image), 1, nullptr, failed) &&
           check_mask_file(select_image_archive(mask), mask, 1, nullptr, failed);
}

void show_parts_image(int n, int on)
{
    if (n >= 0 && n < PARTS_IMAGE_COUNT)
        parts_images[n].shown = on != 0;
}

void draw_parts_images(int plane)
{
    for (int n = 0; n < PARTS_IMAGE_COUNT; n++) {
        const PartsImage &p = parts_images[n];
        const Layer &l = layers[n + 1];
        if (!l.visible || !p.shown || !p.mask.bytes)
            continue;
        Point at = {l.dst.left + p.x, l.dst.top + p.y};
        blend_planes(plane, plane, PLANE_PARTS_IMAGE + n, at, at, {0, 0}, {p.width, p.height}, 0, &p.mask, BLEND_MASK);
    }
}
