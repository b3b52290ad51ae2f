// The layer operations that load images: background and sprite still images,
// the sprite swap and the restore of a layer read from a slot file.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/caption_label.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "script/transition.h"

// "name.ext" into out; 0 when the name does not fit a layer's name field.
static int file_name_of(const char *name, const char *extension, char *out, size_t size)
{
    if (!name || strnlen(name, LAYER_NAME_CAPACITY) >= LAYER_NAME_CAPACITY)
        return 0;
    return snprintf(out, size, "%s%s", name, extension) < (int)size;
}

int load_sprite_mask(int layer, const char *name, int filter, int width, int height)
{
    Layer &l = layers[layer];
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    if (!file_name_of(name, ".msk", file, sizeof file))
        return LAYER_LOAD_MASK_FAILED;
    select_image_archive_by_initial(file, archive, sizeof archive);
    ImageEntry entry;
    int bits = 0;
    if (!read_image_info(file, archive, &entry, &bits, 1, 1) || bits != 8)
        return LAYER_LOAD_MASK_FAILED;
    // A mask of another size than its image would be read past its end.
    if ((int)entry.width != width || (int)entry.height != height)
        return LAYER_LOAD_MASK_FAILED;
    free_mask_buffer(&l.mask);
    if (!create_mask_buffer(&l.mask, width, height))
        return LAYER_LOAD_NO_MEMORY;
    if (!load_mask_image(file, archive, &entry, l.mask.bytes, (size_t)width * height, 1, filter)) {
        free_mask_buffer(&l.mask);
        return LAYER_LOAD_MASK_FAILED;
    }
    if (!create_plane(LAYER_WORK_PLANE + layer, width, height))
        return LAYER_LOAD_NO_MEMORY;
    return LAYER_LOAD_OK;
}

// The archive of a layer's still image: the background's by its name, a
// sprite's by its initial.
static void layer_image_archive(int layer, const char *file, char *archive, size_t size)
{
    if (layer == 0)
        snprintf(archive, size, "%s", select_image_archive(file));
    else
        select_image_archive_by_initial(file, archive, size);
}

// Image 1 of name.gux with its diff images into the layer's base plane.
static int load_layer_still(int layer, const char *name, uint32_t diff_mask, int filter)
{
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    if (!file_name_of(name, ".gux", file, sizeof file))
        return 0;
    layer_image_archive(layer, file, archive, sizeof archive);
    return load_image_with_diffs(layer_base_plane(layer), diff_mask, archive, file, filter);
}

static void store_name(Layer &l, const char *name)
{
    size_t n = strnlen(name, LAYER_NAME_CAPACITY - 1);
    memcpy(l.name, name, n);
    l.name[n] = 0;
}

int load_background_image(const char *name, int x, int y, uint32_t diff_mask)
{
    Layer &bg = layers[0];
    if (!name || strnlen(name, LAYER_NAME_CAPACITY) >= LAYER_NAME_CAPACITY)
        return LAYER_LOAD_IMAGE_FAILED;
    // 1. A still image replaces an animation.
    int forced = bg.animated != 0;
    if (forced)
        release_layer_images(0, 0);
    bg.animated = 0;
    // 2.
    bg.src = Rect{x, y, x + 800, y + 600};
    bg.dst = Rect{0, 0, 800, 600};
    // 3. The same image with the same diffs and no filter stays loaded.
    if (forced || strcasecmp(bg.name, name) != 0 || bg.diff_mask != diff_mask || bg.filter_strength != 0) {
        bg.diff_mask = diff_mask;
        store_name(bg, name);
        if (!load_layer_still(0, name, diff_mask, 0))
            return LAYER_LOAD_IMAGE_FAILED;
        bg.filter_strength = 0;
        bg.changed = 1;
        stop_caption_label(&chapter_title_label);
        stop_caption_label(&clock_label);
    }
    // 4. Drawn 1 : 1 and shown; the zoom centre and its target back in the middle.
    bg.zoom_x = bg.zoom_y = 1.0;
    bg.angle = 0;
    bg.transformed = 0;
    bg.visible = 1;
    transform_centres[1] = transform_centres[2] = TransformCentre{400, 300};
    return LAYER_LOAD_OK;
}

int load_sprite_image(int n, const char *name, int x, int y, uint32_t diff_mask, int unfiltered)
{
    if (n < 0 || n >= SPRITE_COUNT || !name || strnlen(name, LAYER_NAME_CAPACITY) >= LAYER_NAME_CAPACITY)
        return LAYER_LOAD_IMAGE_FAILED;
    int L = n + 1;
    Layer &l = layers[L];
    // 1.
    int forced = l.animated != 0;
    if (forced)
        release_layer_images(L, 0);
    l.animated = 0;
    // 2. The filter of this load; the same image, diffs and filter stay loaded.
    int filter = unfiltered ? 0 : sprite_colour_filters[n];
    int reload = forced || strcasecmp(l.name, name) != 0 || l.diff_mask != diff_mask || l.filter_strength != 0 ||
                 l.colour_filter != filter;
    if (reload)
        free_mask_buffer(&l.mask);
    // 3. The image's size places it.
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    file_name_of(name, ".gux", file, sizeof file);
    select_image_archive_by_initial(file, archive, sizeof archive);
    ImageEntry entry;
    int bits = 0;
    if (!read_image_info(file, archive, &entry, &bits, 1, 0))
        return LAYER_LOAD_IMAGE_FAILED;
    int w = (int)entry.width, h = (int)entry.height;
    l.dst = Rect{x, y, x + w, y + h};
    l.src = Rect{0, 0, w, h};
    // 4. Image, diffs and mask with the filter.
    if (reload) {
        l.diff_mask = diff_mask;
        store_name(l, name);
        if (!load_layer_still(L, name, diff_mask, filter))
            return LAYER_LOAD_IMAGE_FAILED;
        int mask = load_sprite_mask(L, name, filter, w, h);
        if (mask != LAYER_LOAD_OK)
            return mask;
        l.filter_strength = 0;
        l.changed = 1;
    }
    // 5. Shown 1 : 1; the sprite's redraw over transitions is dropped.
    parts_image_flags[L] = 0;
    l.visible = 1;
    l.transformed = 0;
    free_mask_buffer(&l.t_mask);
    release_plane(LAYER_TRANSFORM_PLANE + L);
    l.zoom_x = l.zoom_y = 1.0;
    l.angle = 0;
    l.colour_filter = filter;
    return LAYER_LOAD_OK;
}

// Steps 2 to 5 of restore_layer on a layer whose pointer fields are empty.
static int reload_layer(int layer)
{
    Layer &l = layers[layer];
    // 2. An animated layer loads its image set; a sprite its mask from the set.
    if (l.animated) {
        if (!load_layer_images(layer))
            return 0;
        if (layer > 0) {
            int w = 0, h = 0;
            get_plane_size(layer_base_plane(layer), &w, &h);
            if (load_sprite_mask(layer, layer_animations[layer].set_name, 0, w, h) != LAYER_LOAD_OK)
                return 0;
        }
    }
    // 3. The still image with its diffs and filter; a sprite's mask and work plane.
    if (!l.animated && l.name[0]) {
        if (!load_layer_still(layer, l.name, l.diff_mask, l.colour_filter))
            return 0;
        if (layer > 0) {
            int w = 0, h = 0;
            get_plane_size(layer_base_plane(layer), &w, &h);
            if (load_sprite_mask(layer, l.name, l.colour_filter, w, h) != LAYER_LOAD_OK)
                return 0;
        }
    }
    // 4. A filtered layer is filtered once with its summed strength.
    if (l.filter_strength != 0 && !apply_layer_filter(layer, l.filter_kind, l.filter_strength, 1))
        return 0;
    return 1;
}

// What load_sprite_mask would read: name.msk, 8-bit, of its image's size.
static int check_sprite_mask(const char *name, const ImageEntry &image, char *failed)
{
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    snprintf(file, sizeof file, "%s.msk", name);
    select_image_archive_by_initial(file, archive, sizeof archive);
    ImageEntry mask;
    if (!check_mask_file(archive, file, 1, &mask, failed))
        return 0;
    if (mask.width != image.width || mask.height != image.height) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
        return 0;
    }
    return 1;
}

int check_layer_files(int layer, const Layer *l, const LayerAnimation *a, char *failed)
{
    ImageEntry image;
    // 2. The image set; a sprite's mask from the set.
    if (l->animated)
        return check_layer_images(layer, a, &image, failed) &&
               (layer == 0 || check_sprite_mask(a->set_name, image, failed));
    // 3. The still image with its diffs; a sprite's mask.
    if (!l->name[0])
        return 1;
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    if (!file_name_of(l->name, ".gux", file, sizeof file)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.gux", l->name);
        return 0;
    }
    layer_image_archive(layer, file, archive, sizeof archive);
    return check_image_with_diffs(l->diff_mask, archive, file, &image, failed) &&
           (layer == 0 || check_sprite_mask(l->name, image, failed));
}

int restore_layer(int layer)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return 0;
    Layer &l = layers[layer];
    // 1. Whatever the pointer fields held is not ours: they start empty.
    l.mask = MaskBuffer{};
    l.t_mask = MaskBuffer{};
    if (l.transformed)
        l.transform_dirty = 1;
    // 2.-5. The image file rewrites the placements: the saved offsets are
    //       put back and the running tracks start again shortly.
    static int32_t offsets[ANIM_PLACEMENT_COUNT][2];
    for (int h = 0; h < ANIM_PLACEMENT_COUNT; h++) {
        offsets[h][0] = (int32_t)layer_animations[layer].placements[h].x;
        offsets[h][1] = (int32_t)layer_animations[layer].placements[h].y;
    }
    if (!reload_layer(layer))
        return 0;
    resume_layer_animation(layer, offsets, get_clock_ms());
    return 1;
}

void swap_sprite_layers(int a, int b)
{
    if (a < 0 || a >= SPRITE_COUNT || b < 0 || b >= SPRITE_COUNT)
        return;
    int A = a + 1, B = b + 1;
    // 1. The records change places, their animations with them.
    Layer t = layers[A];
    layers[A] = layers[B];
    layers[B] = t;
    static LayerAnimation kept;
    kept = layer_animations[A];
    layer_animations[A] = layer_animations[B];
    layer_animations[B] = kept;
    // 2. Their buffers and animation planes are given back; the planes are
    //    loaded again from the names.
    for (int L : {A, B}) {
        free_mask_buffer(&layers[L].mask);
        free_mask_buffer(&layers[L].t_mask);
        if (layers[L].animated)
            release_layer_images(L, 1);
    }
    // 3. A failure stops the swap without a message.
    for (int L : {A, B}) {
        if (layers[L].transformed)
            layers[L].transform_dirty = 1;
        if (!reload_layer(L))
            return;
    }
}
