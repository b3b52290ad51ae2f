// Sprite drawing: compose the work plane with the animation's frames, apply
// the looks of colour filters 18 to 20, the transform and the move fade, and
// blend through the mask; the grouped-fade test. Owns `chat_frame_mask`.
#include "scene/sprite_draw.h"

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "platform/random.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/mask_rect.h"
#include "scene/overlay_picture.h"

MaskBuffer chat_frame_mask;

int load_chat_frame_mask()
{
    free_mask_buffer(&chat_frame_mask);
    const char *name = interface_file(INTERFACE_CHAT_FRAME_MASK);
    return load_mask_buffer(select_image_archive(name), name, 1, &chat_frame_mask);
}

void free_chat_frame_mask()
{
    free_mask_buffer(&chat_frame_mask);
}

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

// Steps 4.2-4.4: the chat frame below the sprite, the sprite, the noise square above.
static void draw_plain_sprite(int plane, int L, int mode)
{
    Layer &l = layers[L];
    if ((l.colour_filter == FILTER_CHAT_NOISE || l.colour_filter == FILTER_CHAT) && chat_frame_mask.bytes &&
        plane_surface(PLANE_CHAT_FRAME))
        blend_planes(plane, plane, PLANE_CHAT_FRAME, {l.dst.left - 28, l.dst.top - 40}, {l.dst.left - 28, l.dst.top - 40},
                     {0, 0}, {272, 288}, 0, &chat_frame_mask, BLEND_MASK);
    if (l.mask.bytes)
        blend_planes(plane, plane, LAYER_WORK_PLANE + L, {l.dst.left, l.dst.top}, {l.dst.left, l.dst.top},
                     {l.src.left, l.src.top}, {l.src.right - l.src.left, l.src.bottom - l.src.top}, 0, &l.mask, mode);
    if (l.colour_filter == FILTER_CHAT_NOISE && plane_surface(PLANE_NOISE))
        blend_planes(plane, plane, PLANE_NOISE, {l.dst.left, l.dst.top}, {l.dst.left, l.dst.top},
                     {0, next_random() % 380}, {220, 220}, NOISE_ALPHA, nullptr, BLEND_MIX);
}

// The sprite takes part in a fade of slot A that has begun at now.
static int move_fade_applies(const Layer &l, uint32_t now)
{
    if (!motion_slot_past_delay(&layer_move_timer) || !l.move_on || l.move_fade == 0 || l.move_fade_ms == 0)
        return 0;
    int32_t e = (int32_t)(now - layer_move_timer.start_ms);
    return e > 0 && (uint32_t)e > l.move_delay;
}

int move_fade_progress(int layer, uint32_t now)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return 0;
    const Layer &l = layers[layer];
    if (l.move_fade_ms == 0)
        return 0;
    int64_t e = (int32_t)(now - layer_move_timer.start_ms);
    double alpha = (double)(e - (int64_t)l.move_delay) / l.move_fade_ms * 255;
    return alpha <= 0 ? 0 : alpha >= 255 ? 255 : (int)alpha;
}

int classify_sprite_fades(uint32_t now, const int order[SPRITE_COUNT], int codes[SPRITE_COUNT])
{
    int grouped = 0;
    for (int i = 0; i < SPRITE_COUNT; i++) {
        int n = order[i];
        codes[i] = 0;
        if (n < 0 || n >= SPRITE_COUNT)
            continue;
        const Layer &l = layers[n + 1];
        if (!l.visible || !move_fade_applies(l, now))
            continue;
        codes[i] = (l.move_dx != 0 || l.move_dy != 0) ? 2 : l.move_fade;
    }
    // A moving or otherwise fading sprite cannot be cross-faded with the rest.
    for (int i = 0; i < SPRITE_COUNT; i++) {
        if (codes[i] > 1)
            return 0;
        if (codes[i] != 0)
            grouped = 1;
    }
    return grouped;
}

// Step 1: the work plane gets the base picture through src, then the image of
// every shown animation track at its placement (later tracks on top).
static void compose_work_plane(int L)
{
    Layer &l = layers[L];
    int work = LAYER_WORK_PLANE + L;
    BlitListEntry list[ANIM_TRACK_COUNT + 2];
    Rect srcs[ANIM_TRACK_COUNT], dsts[ANIM_TRACK_COUNT];
    list[0] = {work, layer_base_plane(L), &l.src, &l.src, 0};
    int count = list_track_blits(L, work, {0, 0}, list + 1, srcs, dsts);
    list[count + 1] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(list);
}

// Steps 3.2-3.4: the transform plane, rebuilt when dirty, blended at t_dst.
static void draw_transformed_sprite(int plane, int L, int fade_alpha, int mode)
{
    Layer &l = layers[L];
    int tw = l.t_dst.right - l.t_dst.left, th = l.t_dst.bottom - l.t_dst.top;
    int work = LAYER_WORK_PLANE + L, transform = LAYER_TRANSFORM_PLANE + L;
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
            stretch_blit(&l.t_src, plane_surface(transform), plane_surface(work), &whole, &l.t_mask, &l.mask, smooth,
                         0);
        else
            rotate_zoom_plane(&whole, transform, work, &l.t_mask, &l.mask, smooth, l.zoom_x, l.angle, l.pivot_x,
                              l.pivot_y, l.half_src_w, l.half_src_h);
    }
    MaskRectBackup backup = {};
    Rect whole = {0, 0, tw, th};
    if (fade_alpha >= 0)
        scale_mask_rect(&whole, &backup, fade_alpha, &l.t_mask);
    blend_planes(plane, plane, transform, {l.t_dst.left, l.t_dst.top}, {l.t_dst.left, l.t_dst.top}, {0, 0}, {tw, th},
                 0, &l.t_mask, mode);
    restore_mask_rect(&backup);
}

void draw_sprite_layer(int plane, int n, uint32_t now, int grouped)
{
    if (n < 0 || n >= SPRITE_COUNT)
        return;
    int L = n + 1;
    Layer &l = layers[L];
    if (l.visible) {
        // 1.
        compose_work_plane(L);
        // 2. Noise over the whole sprite.
        if (l.colour_filter == FILTER_NOISE)
            tile_noise(LAYER_WORK_PLANE + L, l.src.right, l.src.bottom);
        int mode = l.additive ? (BLEND_MASK | BLEND_ADDITIVE) : BLEND_MASK;
        // The move fade scales the mask for this draw only.
        int fade_alpha = -1;
        if (!grouped && move_fade_applies(l, now)) {
            fade_alpha = move_fade_progress(L, now);
            if (l.move_fade < 0)
                fade_alpha = 255 - fade_alpha;
        }
        if (l.transformed) {
            // 3. Through the transform plane, unless nothing of it is on screen.
            if (l.transform_valid)
                draw_transformed_sprite(plane, L, fade_alpha, mode);
        } else {
            // 4.
            MaskRectBackup backup = {};
            if (fade_alpha >= 0)
                scale_mask_rect(&l.src, &backup, fade_alpha, &l.mask);
            draw_plain_sprite(plane, L, mode);
            // 5.
            restore_mask_rect(&backup);
        }
    }
    // 6.
    draw_overlay_picture(plane, n);
}
