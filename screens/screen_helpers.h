// What the system screens share: the planes of their interface images, the
// scene redraw for a menu, the pre-composed buttons, the dimmed menu
// background and the cross-fade back to the game, the screen transitions and
// the hit maps. Owns `menu_snapshot_taken` and `menu_tint_mask`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    SCREEN_IMAGE_PLANE = 923,  // image k of the open full-screen menu in plane 923 + k
    SCREEN_IMAGE_LIMIT = 101,  // planes 923..1023
    PLANE_MENU_BACKGROUND = 2028, // the dimmed scene behind a dialog opened from the story
    PLANE_MENU_TINT = 2029,    // the tint picture "tdfilt.gux"
    SCREEN_WIDTH = 800,
    SCREEN_HEIGHT = 600,
    TRANSITION_FADE = 25,      // cross-fade
    TRANSITION_LOAD = 43,      // the line jitter after a load
    TRANSITION_MENU = 142,     // the rule fade through "SaveEf.msk"
};

// The dimmed background of the current menu exists (cleared when a menu is
// left or the planes come back).
extern int32_t menu_snapshot_taken;

// The mask of the tint picture, "tdfilt.msk" (loaded by the game's start-up).
extern MaskBuffer menu_tint_mask;

// 1 while a system screen is up or a menu is closing (the frame composition
// draws the screen instead of the story).
int system_screen_open();

// Game start-up, after the tint picture (plane 2029) and the "new" mark
// (plane 2027) were loaded: their masks "tdfilt.msk" and "new.msk"; a
// missing one leaves the menus undimmed or the mark away.
void load_menu_images();

// Game start-up: every screen record, request and save record of this
// subsystem from zero (what they held is freed).
void zero_screen_state();

// Shut-down: what the screens and the save records hold.
void free_screen_buffers();

// After the planes came back: each open screen rebuilds its pre-composed
// buttons over a fresh scene and asks to be painted.
void rebuild_open_screens();

// Loads every image of a container into planes 923.. with its placement,
// at most limit images. 1 with *count, or 0 when the container is missing or
// an image cannot be loaded (what was loaded stays for the caller to release).
int load_screen_images(const char *name, ImageEntry *placements, int limit, int *count);

// Releases planes 923..1023.
void release_screen_images();

// Image 1 of name (8 bits deep) as a new buffer. 1, or 0 with the buffer empty.
int load_hit_map(const char *name, MaskBuffer *map);

// The byte of an 8-bit map at (x, y), 0 outside it.
int hit_map_byte(const MaskBuffer *map, int x, int y);

// Blends every image of the open menu over the scene in plane 1 through the
// masks of mask_file (image k through mask k + 1), so that each becomes an
// opaque cut that is later copied without a mask. 1, or 0 when a mask is
// missing or not 8 bits deep (nothing is blended then).
int build_menu_buttons(const ImageEntry *placements, int count, const char *mask_file);

// Composes the scene into the back plane, puts it on screen (front plane and
// plane 1) and draws the effects over plane 1 without advancing them; with
// with_text also the windows of the story.
void redraw_scene(int32_t reload_mask, int32_t with_text);

// Makes the dimmed menu background once per menu (plane 2028) and sets the
// screen planes so that a transition fades the scene into it. Returns the
// plane that received plane 2028, 0 when the tint mask is missing.
int snapshot_menu_background();

// Leaves a menu: the scene with its windows comes back through transition
// 142; the next frame finishes (menu_closing).
void close_menu_transition();

// Starts a screen transition from the front plane to the back plane.
void start_screen_transition(int32_t type, uint32_t duration_ms);

// Plane 1 into plane 2040 (the picture on screen before a menu opens). 1 or 0.
int keep_screen_picture();

// Plane 2040 into the front plane, 2040 released, transition 142 over 300 ms:
// the kept picture changes into the menu painted in the back plane.
void show_screen_from_kept_picture();

// Copies a whole 800 x 600 plane, and a rectangle of one plane to (x, y) of another.
void copy_screen_plane(int dst_plane, int src_plane);
void copy_plane_rect(int dst_plane, int x, int y, int src_plane, const Rect *src_rect);
