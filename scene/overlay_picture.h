// The overlay picture: a full-screen masked picture in plane 13 drawn right
// after the background or after one of the sprites, with its saved layout.
// Owns `overlay_picture`.
#pragma once
#include <cstdint>

#include "graphics/mask.h"

enum {
    OVERLAY_RECORD_SIZE = 36,
    OVERLAY_NAME_BYTES = 20,
    OVERLAY_BELOW_SPRITES = -1,  // drawn right after the background
    OVERLAY_BOUND_BACKGROUND = 6, // the script's number for it
};

struct OverlayPicture {
    int32_t shown;
    int32_t bound;     // sprite number it lies above; -1 right after the background
    MaskBuffer mask;   // 800 x 600 or larger (saved as two pointer slots of 0)
    char name[OVERLAY_NAME_BYTES];
};

extern OverlayPicture overlay_picture;

// Image 1 of "<name>.gux" (at least 800 x 600) into plane 13 with
// "<name>.msk" as its mask, drawn after sprite bound (6: after the
// background). 1, or 0 with no overlay shown.
int load_overlay_picture(const char *name, int bound);

// What load_overlay_picture would load, checked without touching the shown
// overlay: 1, or 0 with the failing file's name in failed (CHECKED_NAME_BYTES).
int check_overlay_files(const char *name, char *failed);

// Releases plane 13 and the mask; nothing is shown.
void free_overlay_picture();

// Blends the overlay onto the plane when it is bound to position (-1 after
// the background, else the sprite just drawn).
void draw_overlay_picture(int plane, int position);

// The saved record (pointer slots 0), and its reader, which refuses (0,
// *overlay untouched) a name that is not plain and terminated; the mask is
// loaded again by name.
void write_overlay_record(const OverlayPicture *overlay, uint8_t out[OVERLAY_RECORD_SIZE]);
int read_overlay_record(const uint8_t in[OVERLAY_RECORD_SIZE], OverlayPicture *overlay);
