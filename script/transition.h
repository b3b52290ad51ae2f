// The screen transition driver: the running transition (`transition_state`:
// the front plane on screen, the back plane being drawn, type, times), its
// start and per-frame step with the skip rules, the progress clock, the rule
// masks with the rule alpha built from them, and `parts_image_flags`. The
// drawing routines are graphics/transition_routines.h and
// graphics/fullscreen_effects.h; type 47 is graphics/effect_renderer.h.
#pragma once
#include <cstdint>

#include "graphics/mask.h"

struct TransitionState {
    int32_t active;       // a transition is running
    int32_t step;         // the step reached on the latest pass
    int32_t type;
    int32_t front_plane;  // 9 or 10: the picture now on screen
    int32_t back_plane;   // the other: where the next picture is composed
    uint32_t start_ms;
    uint32_t duration_ms;
    uint32_t limit_ms;    // 0, or the time after the start at which it ends anyway
};

extern TransitionState transition_state;

// Transition types with a meaning of their own (the system screens name
// theirs in screens/screen_helpers.h; the others are the table's).
enum {
    TRANSITION_NONE = 0,
    TRANSITION_MOSAIC = 21,       // starts from the frame last shown (plane 0)
    TRANSITION_SHATTER = 47,      // the Direct3D effect draws and ends it
    TRANSITION_STEP_COUNT_TYPES = 47,
};

enum {
    PARTS_IMAGE_FLAG_COUNT = 7,
    PARTS_IMAGE_FLAGS_BYTES = 28,
    RULE_MASK_WIDTH = 800,
    RULE_MASK_HEIGHT = 600,
};

// Entry 0: a script-started transition runs (its sprites are redrawn over
// it); entry k (1..6): sprite layer k showed an animation at the end of the
// last script transition and is drawn again over the next one.
extern int32_t parts_image_flags[PARTS_IMAGE_FLAG_COUNT];

// The script's rule mask is `script_rule_mask` of the save files
// (screens/save_files.h); the script loads (0x54) and frees (0x55) it here.
extern MaskBuffer builtin_rule_mask;  // "SaveEf.msk", for types 127..145
extern MaskBuffer rule_alpha_buffer;  // 800 x 600, written by build_rule_mask

// Zeroes the record with front plane 9 and back plane 10 (game start).
void reset_transition_state();

// The finished back plane goes on screen: front := back, back := the other.
void swap_screen_buffers();

// Starts a transition of type over duration_ms from the picture in the front
// plane to the one composed into the back plane; limit_ms (0 for none) ends
// it that long after the start whatever its step.
void transition_start(int32_t type, uint32_t duration_ms, uint32_t limit_ms);

// 1 while a running transition reads the frame last shown from plane 0.
int transition_reads_frame_texture();

// One pass: draws this moment of the transition into plane 1 (the front
// plane once it has ended), ends it at its last step and redraws the
// animated sprites over it. Called by the frame composition every frame
// while a transition runs and by the script's abort.
void transition_step();

// The step reached now on a scale of max: trunc(elapsed / duration x max),
// 0 before the first millisecond or without a duration, max + 1 when the
// result leaves the 32-bit range.
int32_t transition_progress(int32_t max);

// rule_alpha_buffer := clamp(level - m) (inverted: clamp(level + m + 1)) for
// each byte m of the script's mask (selector 0) or "SaveEf.msk" (1). 0 when
// that mask is missing or not 800 x 600 (nothing written), else 1.
int build_rule_mask(int32_t selector, int32_t level, int32_t inverted);

// The last step of a transition type (types above 100 count as type - 100);
// 0 for types without one.
int32_t transition_step_count(int32_t type);

// Game start: the 800 x 600 rule alpha buffer, and "SaveEf.msk" loaded from
// its image archive. 1 or 0. free_transition_buffers frees both and the
// script's mask (game shut-down; fine when nothing was made).
int create_rule_alpha_buffer();
int load_builtin_rule_mask();
void free_transition_buffers();

// The script's mask: name + ".msk" from the archive of that name, replacing
// the old one (which is freed first in any case). 1, or 0 with the record
// zeroed when it cannot be loaded.
int load_script_rule_mask(const char *name);
void free_script_rule_mask();

// What load_script_rule_mask would read, checked without touching the loaded
// mask: 1, or 0 with the failing file's name in failed (CHECKED_NAME_BYTES of
// archive/image_loader.h).
int check_script_rule_mask_file(const char *name, char *failed);

// The saved form of parts_image_flags: 7 x i32, little-endian.
void write_parts_image_flags(const int32_t flags[PARTS_IMAGE_FLAG_COUNT], uint8_t out[PARTS_IMAGE_FLAGS_BYTES]);
void read_parts_image_flags(const uint8_t in[PARTS_IMAGE_FLAGS_BYTES], int32_t flags[PARTS_IMAGE_FLAG_COUNT]);
