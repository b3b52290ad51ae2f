// Loading the message window's skin and the face picture from the image
// archives.
#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/interface_files.h"
#include "graphics/planes.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "text/choice_window.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/window_buttons.h"
#include "text/window_fade.h"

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
    forget_window_fade();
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

// The file names of skin n: frames, their masks, the hit map, and the two
// choice bars with their masks.
struct SkinFiles {
    char frames[64], frame_masks[64], hit_map[64], bars[2][64], bar_masks[2][64];
};

static void name_skin_files(int n, SkinFiles *f)
{
    format_interface_file(INTERFACE_SKIN_FRAMES, n, f->frames, sizeof f->frames);
    format_interface_file(INTERFACE_SKIN_FRAME_MASKS, n, f->frame_masks, sizeof f->frame_masks);
    format_interface_file(INTERFACE_SKIN_HIT_MAP, n, f->hit_map, sizeof f->hit_map);
    format_interface_file(INTERFACE_CHOICE_BAR, n, f->bars[0], sizeof f->bars[0]);
    format_interface_file(INTERFACE_CHOICE_BAR_MASK, n, f->bar_masks[0], sizeof f->bar_masks[0]);
    format_interface_file(INTERFACE_CHOICE_BAR_HOVER, n, f->bars[1], sizeof f->bars[1]);
    format_interface_file(INTERFACE_CHOICE_BAR_HOVER_MASK, n, f->bar_masks[1], sizeof f->bar_masks[1]);
}

// The frames skin n would load: its image count, at most the skin's planes.
static int count_skin_frames(const SkinFiles &f)
{
    int count = count_container_images(select_image_archive(f.frames), f.frames);
    return count > SKIN_FRAME_LIMIT ? SKIN_FRAME_LIMIT : count;
}

int check_window_skin_files(int n, char *failed)
{
    SkinFiles f;
    name_skin_files(n, &f);
    int count = count_skin_frames(f);
    if (count <= 0) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", f.frames);
        return 0;
    }
    for (int k = 0; k < count; k++)
        if (!check_image_file(f.frames, k + 1, select_image_archive(f.frames), 0, nullptr, failed) ||
            !check_mask_file(select_image_archive(f.frame_masks), f.frame_masks, k + 1, nullptr, failed))
            return 0;
    if (!check_mask_file(select_image_archive(f.hit_map), f.hit_map, 1, nullptr, failed))
        return 0;
    for (int i = 0; i < 2; i++)
        if (!check_image_file(f.bars[i], 1, select_image_archive(f.bars[i]), 1, nullptr, failed) ||
            !check_mask_file(select_image_archive(f.bar_masks[i]), f.bar_masks[i], 1, nullptr, failed))
            return 0;
    return 1;
}

int load_window_skin(int n)
{
    if (window_skin.number == n && skin_masks_present()) {
        prepare_window_fade();
        return 1;
    }
    // 1. The old skin goes, its frame planes with it.
    free_window_skin();
    for (int f = 0; f < window_skin.frame_count; f++)
        release_plane(SKIN_FIRST_PLANE + f);
    window_skin.frame_count = 0;
    window_skin.number = -1;
    // 2. The frames, as many as the skin's planes can hold.
    SkinFiles files;
    name_skin_files(n, &files);
    const char *archive = select_image_archive(files.frames);
    int count = count_skin_frames(files);
    if (count <= 0)
        return 0;
    for (int k = 0; k < count; k++) {
        ImageEntry entry;
        int bits;
        if (!load_image_to_plane_with_info(files.frames, SKIN_FIRST_PLANE + k, k + 1, &entry, &bits, archive)) {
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
    int ok = 1;
    for (int k = 0; k < count && ok; k++)
        ok = load_skin_mask(files.frame_masks, k + 1, &window_skin.frames[k].mask);
    ok = ok && load_skin_mask(files.hit_map, 1, &window_skin.hit_map);
    message_state.full_redraw = 1;
    // 4.
    if (ok)
        create_window_buttons();
    // 5. The choice bars with their masks, and the choice work buffer.
    for (int i = 0; i < 2 && ok; i++)
        ok = load_image_to_plane(files.bars[i], i == 0 ? CHOICE_BAR_PLANE : CHOICE_BAR_HOVER_PLANE, 1,
                                 select_image_archive(files.bars[i]), 0) &&
             load_skin_mask(files.bar_masks[i], 1, &window_skin.choice_masks[i]);
    ok = ok && create_mask_buffer(&window_skin.choice_work, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT);
    // 6.
    if (!ok) {
        free_window_skin();
        return 0;
    }
    window_skin.number = n;
    // The window's fade is made here, out of the passes of the first one.
    prepare_window_fade();
    return 1;
}

// The face's picture and mask names; 0 for a name that cannot be a file.
static int face_files(const char *name, char wanted[FACE_NAME_BYTES], char image[FACE_NAME_BYTES + 8],
                      char mask[FACE_NAME_BYTES + 8])
{
    // Cut to the record's 15 bytes at a character's end: half of a Big5
    // character would name no file.
    memset(wanted, 0, FACE_NAME_BYTES);
    memcpy(wanted, name, big5_fit_length(name, strnlen(name, FACE_NAME_BYTES), FACE_NAME_BYTES - 1));
    snprintf(image, FACE_NAME_BYTES + 8, "%s.gux", wanted);
    snprintf(mask, FACE_NAME_BYTES + 8, "%s.msk", wanted);
    return is_plain_file_name(wanted);
}

int load_face_picture(const char *name)
{
    char wanted[FACE_NAME_BYTES], image[FACE_NAME_BYTES + 8], mask[FACE_NAME_BYTES + 8];
    int plain = face_files(name, wanted, image, mask);
    if (face_picture.loaded && strcmp(wanted, face_picture.name) == 0)
        return 1;
    free_face_picture();
    if (!plain)
        return 0;
    if (!load_image_to_plane(image, FACE_IMAGE_PLANE, 1, select_image_archive(image), 0) ||
        !load_mask_buffer(select_image_archive(mask), mask, 1, &face_picture.mask)) {
        free_face_picture();
        return 0;
    }
    face_picture.loaded = 1;
    memcpy(face_picture.name, wanted, sizeof wanted);
    return 1;
}

int check_face_files(const char *name, char *failed)
{
    char wanted[FACE_NAME_BYTES], image[FACE_NAME_BYTES + 8], mask[FACE_NAME_BYTES + 8];
    if (!face_files(name, wanted, image, mask)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", image);
        return 0;
    }
    return check_image_file(image, 1, select_image_archive(image), 1, nullptr, failed) &&
           check_mask_file(select_image_archive(mask), mask, 1, nullptr, failed);
}
