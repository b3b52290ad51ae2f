// Sprite drawing: compose the work plane, apply the looks of colour filters
// 18 to 20 and the transform, and blend through the mask.
// Owns `chat_frame_mask`.
#include "scene/sprite_draw.h"

#include "common/config_record.h"
#include "graphics/blend.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "platform/random.h"
#include "scene/layer.h"

MaskBuffer chat_frame_mask;

enum {
    FILTER_NOISE = 18,       // noise over the whole sprite, new rows every frame
    FILTER_CHAT_NOISE = 19,  // chat frame below, a noise square above
    FILTER_CHAT = 20,        // chat frame only
    NOISE_ALPHA = 64,
};

// Tiles the noise plane over (0, 0, width, height) of the plane, starting at
// a random row of the noise picture.
static void tile_noise(int plane, int width, int height)
{
    int nw, nh;
    if (!get_plane_size(PLANE_NOISE, &nw, &nh))
        return;
    int r = next_random() % 600;
    for (int y = 0, row = r; y < height; y += 600 - row, row = 0) {
        int th = 600 - row;
        for (int x = 0; x < width; x += 800) {
            int tw = width - x < 800 ? width - x : 800;
            blend_planes(plane, plane, PLANE_NOISE, {x, y}, {x, y}, {0, row}, {tw, th < height - y ? th : height - y},
                         NOISE_ALPHA, nullptr, BLEND_MIX);
        }
    }
}

void draw_sprite_layer(int plane, int n, uint32_t now, int grouped)
{
    (void)now;
    (void)grouped;  // the move fade belongs to motion slot A (layer motions)
    if (n < 0 || n >= SPRITE_COUNT)
        return;
    int L = n + 1;
    Layer &l = layers[L];
    if (!l.visible)
        return;
    int base = layer_base_plane(L), work = LAYER_WORK_PLANE + L;
    // 1. The work plane: the base picture through src (the running animation
    //    tracks follow it in the same list, layer animations).
    BlitListEntry list[2] = {{work, base, &l.src, &l.src, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
    // 2. Noise over the whole sprite.
    if (l.colour_filter == FILTER_NOISE)
        tile_noise(work, l.src.right, l.src.bottom);
    int mode = l.additive ? (BLEND_MASK | BLEND_ADDITIVE) : BLEND_MASK;
    if (l.transformed) {
        // 3. Through the transform plane.
        if (!l.transform_valid)
            return;
        int tw = l.t_dst.right - l.t_dst.left, th = l.t_dst.bottom - l.t_dst.top;
        int transform = LAYER_TRANSFORM_PLANE + L;
        if (l.transform_dirty) {
            free_mask_buffer(&l.t_mask);
            l.transform_dirty = 0;
            if (!create_plane(transform, tw, th) || !create_mask_buffer(&l.t_mask, tw, th))
                return;
            // The plain zoom stretches the work plane and its mask; a turn
            // goes through the turning filter about the layer's pivot.
            Rect whole = {0, 0, tw, th};
            int smooth = config_values.values[CONFIG_USE_FILT];
            if (l.angle == 0.0)
                stretch_blit(&l.t_src, plane_surface(transform), plane_surface(work), &whole, &l.t_mask, &l.mask,
                             smooth, 0);
            else
                rotate_zoom_plane(&whole, transform, work, &l.t_mask, &l.mask, smooth, l.zoom_x, l.angle, l.pivot_x,
                                  l.pivot_y, l.half_src_w, l.half_src_h);
        }
        blend_planes(plane, plane, transform, {l.t_dst.left, l.t_dst.top}, {l.t_dst.left, l.t_dst.top}, {0, 0},
                     {tw, th}, 0, &l.t_mask, mode);
        return;
    }
    // 4. The chat frame below the sprite, the sprite, the noise square above.
    if ((l.colour_filter == FILTER_CHAT_NOISE || l.colour_filter == FILTER_CHAT) && chat_frame_mask.bytes &&
        plane_surface(PLANE_CHAT_FRAME))
        blend_planes(plane, plane, PLANE_CHAT_FRAME, {l.dst.left - 28, l.dst.top - 40}, {l.dst.left - 28, l.dst.top - 40},
                     {0, 0}, {272, 288}, 0, &chat_frame_mask, BLEND_MASK);
    if (l.mask.bytes)
        blend_planes(plane, plane, work, {l.dst.left, l.dst.top}, {l.dst.left, l.dst.top}, {l.src.left, l.src.top},
                     {l.src.right - l.src.left, l.src.bottom - l.src.top}, 0, &l.mask, mode);
    if (l.colour_filter == FILTER_CHAT_NOISE && plane_surface(PLANE_NOISE))
        blend_planes(plane, plane, PLANE_NOISE, {l.dst.left, l.dst.top}, {l.dst.left, l.dst.top},
                     {0, next_random() % 380}, {220, 220}, NOISE_ALPHA, nullptr, BLEND_MIX);
    // 6. The overlay picture bound to this sprite follows (overlay picture).
}
