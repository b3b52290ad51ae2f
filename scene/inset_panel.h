// The inset panel (a framed window in plane 2034 onto a larger picture, which
// scrolls inside it and glides across the screen) and the top image (a masked
// picture in plane 2041 over the whole scene, which glides to a new place),
// with their saved layouts. Owns `inset_panel` and `top_image`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    INSET_RECORD_SIZE = 172,
    TOP_IMAGE_RECORD_SIZE = 76,
    INSET_NAME_BYTES = 16,
    TOP_IMAGE_NAME_BYTES = 16,
    PLANE_TOP_IMAGE = 2041,
    INSET_HIDE_AT_END = -1,  // glide_end: the panel is hidden when it arrives
};

struct InsetPanel {
    int32_t panel_shown;
    uint32_t panel_diff_mask;
    Rect bounds;             // (0, 0, picture width, picture height)
    Rect panel_src;          // the part of the picture shown
    Rect panel_dst;          // the window on screen
    char panel_name[INSET_NAME_BYTES];
    ImageEntry panel_entry;  // image 1 of the picture
    MaskBuffer panel_mask;   // the picture's mask, none without a mask file (saved as two pointer slots)
    int32_t scroll_on;
    int32_t scroll_from_x, scroll_from_y, scroll_dx, scroll_dy;
    uint32_t scroll_ms, scroll_start;
    int32_t glide_on;
    int32_t glide_from_x, glide_from_y, glide_dx, glide_dy;
    uint32_t glide_ms, glide_start;
    int32_t glide_easing;    // as the motion slots' easing
    int32_t glide_end;       // -1 hides the panel at the end; with glide_fade_ms the draw's fade
    uint32_t glide_fade_ms;
};

struct TopImage {
    int32_t top_shown;
    char top_name[TOP_IMAGE_NAME_BYTES];
    int32_t top_x, top_y;
    int32_t top_width, top_height;
    MaskBuffer top_mask;     // saved as two pointer slots
    int32_t reserved;        // written 0 by every show
    int32_t top_moving;
    int32_t top_from_x, top_from_y, top_to_x, top_to_y;
    uint32_t top_ms, top_start;
};

extern InsetPanel inset_panel;
extern TopImage top_image;

// Shows image 1 of "<name>.gux" (with its diff images and "<name>.msk" when
// there is one) as the panel at (x, y); the same picture and diffs stay
// loaded. 1, or 0 when the picture cannot be loaded.
int load_inset_panel(const char *name, int x, int y, uint32_t diff_mask);

// Shows or hides the panel; a movie playing in the panel is closed, with
// the panel's mask and plane.
void show_inset_panel(int on);

// A movie starts in the panel (plane 2034 holds its frames): the panel
// shows the whole frame with its window at (x, y), and takes the mask named
// after the movie's file without its last extension, when there is one.
void show_movie_in_inset_panel(const Rect *frame, const char *movie_file_name, int x, int y);

// The part of the picture shown, the window taking its size. 0 when it
// reaches past the picture (the panel is hidden; the caller's box says so).
int set_inset_rect(int x, int y, int width, int height);

// The window moves by (dx, dy) over ms from now with the easing; skipping
// shortens it (hurry mode 0 a third, 2 at once); end -1 hides the panel on
// arrival, and with fade_ms the draw fades it.
void glide_inset_panel(int dx, int dy, uint32_t ms, int easing, int hurry_mode, int end, uint32_t fade_ms,
                       uint32_t now);

// The picture scrolls inside the window to source corner (x, y) over ms.
void scroll_inset_panel(int x, int y, uint32_t ms, uint32_t now);

// 1 while the panel glides or scrolls (the interpreter waits).
int inset_panel_moving();

// One frame of the scroll and the glide.
void step_inset_panel(uint32_t now);

// The scene's draw of the panel onto the plane (with the glide's fade).
void draw_inset_panel(int plane, uint32_t now);

// The panel's glide ends at its next step (a click while it moves). 1 when it moved.
int end_inset_glide();

// After a slot load: the picture of a panel with a name and its mask when
// there is one. 1, or 0 when the picture cannot be loaded.
int restore_inset_panel();

// Frees the panel's mask and releases its plane; the record stays.
void release_inset_panel();

// Image 1 of "<name>.gux" into plane 2041 with "<name>.msk" as its mask, at
// (x, y). 1; 0 when either fails (plane released, nothing shown).
int show_top_image(int x, int y, const char *name);
void hide_top_image();

// The top image glides from where it is to (x, y) over ms from now.
void move_top_image(int x, int y, uint32_t ms, uint32_t now);

// The top image over plane 1, moved on by the clock.
void draw_top_image(uint32_t now);

// After a slot load: a shown top image comes back at its saved place. 1 or 0.
int restore_top_image();

// What restore_inset_panel and restore_top_image would load from the records
// *p and *t, checked without touching the shown ones: 1, or 0 with the failing
// file's name in failed (CHECKED_NAME_BYTES of archive/image_loader.h).
int check_inset_files(const InsetPanel *p, const TopImage *t, char *failed);

// The paused interval added to the glide, the scroll and the top image's move.
void shift_inset_timers(uint32_t interval);

// Saved records (pointer slots 0); the readers refuse (0, record untouched)
// names that are not plain and terminated and rectangles or sizes past what
// a picture can hold.
void write_inset_record(const InsetPanel *panel, uint8_t out[INSET_RECORD_SIZE]);
int read_inset_record(const uint8_t in[INSET_RECORD_SIZE], InsetPanel *panel);
void write_top_image_record(const TopImage *top, uint8_t out[TOP_IMAGE_RECORD_SIZE]);
int read_top_image_record(const uint8_t in[TOP_IMAGE_RECORD_SIZE], TopImage *top);
