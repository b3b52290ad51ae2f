// Loading the message window's skin and the face picture from the image
// archives.
#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "text/choice_window.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/window_buttons.h"

static int skin_masks_present()
{
    if (!window_skin.hit_map.bytes || window_skin.frame_count <= 0)
        return 0;
    for (int f = 0; f < window_skin.frame_count; f++)
        if (!window_skin.frames[f].mask.bytes)
            return 0;
    return 1;
}

void free_window_skin()
{
    for (int f = 0; f < SKIN_FRAME_LIMIT; f++)
        free_mask_buffer(&window_skin.frames[f].mask);
    free_mask_buffer(&window_skin.hit_map);
    for (MaskBuffer &m : window_skin.choice_masks)
        free_mask_buffer(&m);
    free_mask_buffer(&window_skin.choice_work);
    free_window_buttons();
}

// Image n of an 8-bit file of the skin into mask.
static int load_skin_mask(const char *name, int n, MaskBuffer *mask)
{
    return load_mask_buffer(select_image_archive(name), name, n, mask);
}

int load_window_skin(int n)
{
    if (window_skin.number == n && skin_masks_present())
        return 1;
    // 1. The old skin goes, its frame planes with it.
    free_window_skin();
    for (int f = 0; f < window_skin.frame_count; f++)
        release_plane(SKIN_FIRST_PLANE + f);
    window_skin.frame_count = 0;
    window_skin.number = -1;
    // 2. The frames, as many as the skin's planes can hold.
    char name[64];
    snprintf(name, sizeof name, "WinBase%d.gux", n);
    const char *archive = select_image_archive(name);
    int count = count_container_images(archive, name);
    if (count <= 0)
        return 0;
    if (count > SKIN_FRAME_LIMIT)
        count = SKIN_FRAME_LIMIT;
    for (int k = 0; k < count; k++) {
        ImageEntry entry;
        int bits;
        if (!load_image_to_plane_with_info(name, SKIN_FIRST_PLANE + k, k + 1, &entry, &bits, archive)) {
            window_skin.frame_count = k;
            free_window_skin();
            return 0;
        }
        SkinFrame &f = window_skin.frames[k];
        f.width = (int32_t)entry.width;
        f.height = (int32_t)entry.height;
        f.x = (int32_t)entry.x;
        f.y = (int32_t)entry.y;
    }
    window_skin.frame_count = count;
    // 3. One 8-bit mask per frame and the hit map.
    char mask_name[64], hit_name[64];
    snprintf(mask_name, sizeof mask_name, "WinBase%d.msk", n);
    snprintf(hit_name, sizeof hit_name, "Winip%d.msk", n);
    int ok = 1;
    for (int k = 0; k < count && ok; k++)
        ok = load_skin_mask(mask_name, k + 1, &window_skin.frames[k].mask);
    ok = ok && load_skin_mask(hit_name, 1, &window_skin.hit_map);
    message_state.full_redraw = 1;
    // 4.
    if (ok)
        create_window_buttons();
    // 5. The choice bars with their masks, and the choice work buffer.
    for (int i = 0; i < 2 && ok; i++) {
        char bar[64], bar_mask[64];
        snprintf(bar, sizeof bar, "SelWnd%d%d.gux", n, i);
        snprintf(bar_mask, sizeof bar_mask, "SelWnd%d%d.msk", n, i);
        ok = load_image_to_plane(bar, i == 0 ? CHOICE_BAR_PLANE : CHOICE_BAR_HOVER_PLANE, 1,
                                 select_image_archive(bar), 0) &&
             load_skin_mask(bar_mask, 1, &window_skin.choice_masks[i]);
    }
    ok = ok && create_mask_buffer(&window_skin.choice_work, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT);
    // 6.
    if (!ok) {
        free_window_skin();
        return 0;
    }
    window_skin.number = n;
    return 1;
}

int load_face_picture(const char *name)
{
    char wanted[FACE_NAME_BYTES] = {};
    strncpy(wanted, name, FACE_NAME_BYTES - 1);
    if (face_picture.loaded && strcmp(wanted, face_picture.name) == 0)
        return 1;
    free_face_picture();
    if (!is_plain_file_name(wanted))
        return 0;
    char image[FACE_NAME_BYTES + 8], mask[FACE_NAME_BYTES + 8];
    snprintf(image, sizeof image, "%s.gux", wanted);
    snprintf(mask, sizeof mask, "%s.msk", wanted);
    if (!load_image_to_plane(image, FACE_IMAGE_PLANE, 1, select_image_archive(image), 0) ||
        !load_mask_buffer(select_image_archive(mask), mask, 1, &face_picture.mask)) {
        free_face_picture();
        return 0;
    }
    face_picture.loaded = 1;
    memcpy(face_picture.name, wanted, sizeof wanted);
    return 1;
}
