// The bottom message window: its skin (frames in planes 1024.., masks, hit
// map, the choice bars), the show and hide fades (message_window_state), the
// per-frame drawing of the revealed text, the redraw, the hit test and the
// face picture (face_picture). Owns window_skin, message_coverage and the
// plain-redraw request.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    SKIN_FIRST_PLANE = 1024,
    SKIN_FRAME_LIMIT = 101,       // planes 1024..1124 belong to the skin
    SKIN_NAME_PLATE_FRAME = 29,
    WINDOW_BASE_PLANE = 4,
    WINDOW_TEXT_PLANE = 3,
    WINDOW_COMPOSITE_PLANE = 2,
    WINDOW_FADE_PLANE = 8,
    FACE_COMPOSITE_PLANE = 2035,
    FACE_IMAGE_PLANE = 2036,
    CHOICE_BAR_PLANE = 2031,
    CHOICE_BAR_HOVER_PLANE = 2030,
    FACE_RECORD_BYTES = 32,
    FACE_NAME_BYTES = 16,
};

struct SkinFrame {
    int32_t width, height, x, y; // placement inside the window
    MaskBuffer mask;
};

struct WindowSkin {
    int32_t number;     // skin n loaded, or -1
    int32_t frame_count;
    SkinFrame frames[SKIN_FRAME_LIMIT];
    MaskBuffer hit_map;
    MaskBuffer choice_masks[2]; // normal, hovered bar
    MaskBuffer choice_work;     // 664 x 261
};

struct MessageWindowState {
    int32_t fade_step;
    int32_t visible;
    int32_t fade_in;
    int32_t fading;
    int32_t face_refresh;
    int32_t page_mode_at_show;
};

struct FaceRecord {
    int32_t loaded;
    int32_t drawn;
    MaskBuffer mask;    // saved as two pointer slots of 0
    char name[FACE_NAME_BYTES];
};

extern WindowSkin window_skin;
extern MessageWindowState message_window_state;
extern FaceRecord face_picture;
extern MaskBuffer message_coverage; // 800 x 200, pitch 800
extern int32_t plain_redraw_requested;

// Allocates the coverage buffers of the window (800 x 200) and of the choice
// window (664 x 261), zeroed (game start-up). 1 or 0.
int create_message_window_buffers();
void free_message_window_buffers();

// Loads skin n (frames into planes 1024.., their 8-bit masks, the hit map,
// the choice bars); at once when n is loaded already. 0 on any failure,
// with no skin left.
int load_window_skin(int n);

// What load_window_skin(n) would load, checked without touching the loaded
// skin: 1, or 0 with the failing file's name in failed (CHECKED_NAME_BYTES of
// archive/image_loader.h).
int check_window_skin_files(int n, char *failed);
void free_window_skin();

void show_message_window();
// One step of the window's show or hide fade (the buttons fade with it).
void fade_message_window(int frames);
void hide_message_window(int forced);
void draw_message_window(int frames, int forced, uint32_t elapsed);

// The start of a frame of the message text, the window's or the page's: a
// running fade (the page's when page_fade, else the window's) is all that is
// drawn; a face picture to refresh is marked undrawn; unless a choice box
// stands over the shown message the frames are counted into *reveal_counter.
// 1 when the text is drawn this frame: the message is shown (or forced) and
// not hidden by the player.
int start_message_frame(int frames, int forced, int page_fade, int32_t *reveal_counter);
// Copies width x height of the composite plane onto plane 1 at x, y, the
// part on the screen only (the window may stand partly off it).
void copy_window_to_scene(int composite_plane, int x, int y, int width, int height);
// The end of a frame of the message text: width x height of the composite
// plane onto plane 1 at x, y; the window's buttons, the glyph fades and the
// button timers move on.
void finish_message_frame(int composite_plane, int x, int y, int width, int height, int frames, uint32_t elapsed);
void redraw_message_text(int keep);

// The bottom window behind a choice, in plane 2, from a logged message: the
// background and the name plate as for a message; with redraw_text, plane 3
// and the coverage drawn again with the entry's name and lines; then the text
// area of plane 3 over plane 2.
struct BacklogEntry;
void draw_window_from_log_entry(const BacklogEntry *e, int redraw_text);

// Draws one line piece of len bytes into plane 3 and the coverage; returns
// the largest y offset used, *rect the area drawn.
int draw_window_line(const char *text, const int16_t *links, const uint32_t *words, int len, int x, int y,
                     int colour_index, uint8_t *coverage, const uint8_t *colours, int special_font, Rect *rect);

// The hit-map byte under a screen point, -1 outside the window.
int hit_test_message_window(int y, int x);

// Set by the key dispatch while the skip key is held; taken by
// consume_stop_skip_request.
extern int32_t stop_skip_requested;

// With the skip key held this frame skip mode stops; the request is cleared.
// 1 while skip mode still runs, read-skip applies or auto mode is on (the
// window procedure asks on deactivation).
int consume_stop_skip_request();

// A text rectangle grown by one pixel on every side with FontEdge (the
// outline reaches past the cells).
Rect grow_by_font_edge(Rect r);

// The window's opacity 0..255 from MsgAlpha 1..11 (kept within that range).
int window_alpha();

// x of a speaker name of name_bytes bytes (centred on 141).
inline int name_x(int name_bytes) { return 41 + 5 * (20 - name_bytes); }

// x of a line of width w by its alignment (never left of 49).
int line_start_x(int align, int width);

// Loads "<name>.gux" into plane 2036 and "<name>.msk" (the name cut to 15
// bytes, a plain name); 1 at once when it is the loaded one. 0 leaves the
// record empty.
int load_face_picture(const char *name);

// What load_face_picture would load, checked without touching the shown
// face: 1, or 0 with the failing file's name in failed.
int check_face_files(const char *name, char *failed);
void free_face_picture();
void draw_face_picture();

void write_face_record(const FaceRecord *record, uint8_t *out);
// Takes the loaded flag and the name (terminated, plain) from a save; the
// mask is not stored and the picture must be loaded again by name. 1 or 0.
int read_face_record(const uint8_t *bytes, size_t size, FaceRecord *out);

// Blends a skin frame over plane dst at (x, y) through its mask scaled by alpha.
void blend_skin_frame(int dst_plane, int frame, int x, int y, int alpha);
