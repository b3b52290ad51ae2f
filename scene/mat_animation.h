// Effect animations: frame sequences defined by ".mat" files in "effect.arc",
// three definitions loaded at a time (slots 0..2) and sixteen instances that
// play them over the scene. Owns `mat_animator` (made at game start-up), the
// ".mat" layout with its checking reader, and the saved block of the state.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    MAT_SLOT_COUNT = 3,
    MAT_INSTANCE_COUNT = 16,
    MAT_MAX_FRAMES = 100,
    MAT_MAX_IMAGES = 30,
    MAT_FILE_BYTES = 820,         // 205 little-endian i32
    MAT_FIRST_PLANE = 1139,       // + 30 x slot
    MAT_SAVED_NAME_BYTES = 13,
    MAT_SAVED_INSTANCE_BYTES = 56,
    MAT_STATE_BYTES = 947,        // 3 x (4 + 13) + 16 x 56
    MAT_NAME_CAPACITY = 16,
};

// End behaviours of the last frame.
enum {
    MAT_END_FADE_OUT = 1,
    MAT_END_HOLD = 2,
};

// The ".mat" file.
struct MatDefinition {
    int32_t loops;          // 0 or 1 once, n > 1 n times, negative endless
    int32_t draw_mode;      // blend mode bits; exactly 2 loads the ".msk" masks
    int32_t frame_count;    // 1..100
    int32_t first_fade_in;  // 1: the first frame fades in over its duration
    int32_t end_mode;       // MAT_END_FADE_OUT, MAT_END_HOLD, or none
    int32_t image[MAT_MAX_FRAMES];    // per frame, the slot's image (0-based)
    int32_t duration[MAT_MAX_FRAMES]; // per frame, ms
};

struct MatSlot {
    int32_t first_plane;
    int32_t error;          // 0, or -1 after a failed load
    MatDefinition def;
    int32_t image_count;    // images of the container, 1..30
    MaskBuffer mask[MAT_MAX_IMAGES];
    ImageEntry entries[MAT_MAX_IMAGES];
    char name[MAT_NAME_CAPACITY];
};

struct MatInstance {
    int32_t slot;
    int32_t frame;
    int32_t loops_left;
    int32_t finished;       // stopped since the last draw: its last rectangle is refreshed once
    int32_t playing;
    int32_t hold;           // the frame stays
    int32_t delaying;
    uint32_t total_ms;      // sum of the frame durations
    uint32_t delay_ms;
    int32_t x, y;
    uint32_t start_ms;
    uint32_t elapsed_ms;    // time into the pass at the last draw
    double alpha;           // 0..1
    int32_t fading_out;
    uint32_t fade_ms;
};

struct MatAnimator {
    int32_t paused;         // the game clock is paused by a menu
    Rect last_rect[MAT_INSTANCE_COUNT];
    MatSlot *slots[MAT_SLOT_COUNT];
    MatInstance instances[MAT_INSTANCE_COUNT];
};

// Null until create_mat_animator and after destroy_mat_animator.
extern MatAnimator *mat_animator;

// The file's 820 bytes from a definition, and back. The reader refuses a
// frame count outside 1..100, draw-mode bits beyond the blend modes, a frame
// image outside 0..29, a negative duration and a total beyond 2^31 ms.
void write_mat_definition(const MatDefinition *def, uint8_t out[MAT_FILE_BYTES]);
int read_mat_definition(const uint8_t *bytes, size_t size, MatDefinition *out);

// Makes mat_animator (no slots, every instance idle); 1, or 0 without memory.
int create_mat_animator();
void destroy_mat_animator();

// Loads name's definition into slot 0..2 (the old one freed). 1, or 0 with
// the slot empty.
int load_mat_slot(int slot, const char *name);

// Fills the slot from "name.mat" and the images of "name.gux" (masks
// "name.msk" for draw mode 2) in "effect.arc"; error -1 on any failure.
void load_mat_slot_files(MatSlot *slot, int number, const char *name);

// Releases the slot's 30 planes and its masks / also frees the record.
void release_mat_slot(MatSlot *slot);
void free_mat_slot(MatSlot *slot);

// Stops every instance of slot 0..2 and frees the slot.
void unload_mat_slot(int slot);

// Every slot unloaded and every instance and rectangle back to what
// create_mat_animator gives them; the pause follows the game clock as before
// (the return to the title). Nothing without mat_animator.
void clear_mat_animator();

// Starts instance 0..15 on a loaded slot at (x, y) after delay ms; with hold
// the last frame shows at once. Nothing for bad numbers or an empty slot.
void start_mat_instance(int instance, int slot, int x, int y, uint32_t delay_ms, int hold);

// With fade, a playing instance holds its frame and fades out over fade_ms;
// without, it stops at once.
void stop_mat_instance(int instance, uint32_t fade_ms, int fade);

// The skip's stop: a playing instance ends at once, its fade-out cleared.
void end_mat_instance(int instance);

// The frame decision of one draw: the image to show, or -1.
int mat_instance_frame(MatInstance *instance, uint32_t now);

// Draws every instance onto plane 1; bit 1, 2, 4 set when a drawn rectangle,
// or the last one of an instance that finished since, meets the first,
// second or third rectangle (each may be null).
int draw_mat_animations(const Rect *first, const Rect *second, const Rect *third);

// Adds a paused interval to the start time of every playing instance.
void shift_mat_timers(uint32_t interval_ms);

// The saved block: the slots' names and the instances.
struct MatSavedState {
    int32_t present[MAT_SLOT_COUNT];
    char name[MAT_SLOT_COUNT][MAT_SAVED_NAME_BYTES + 1];
    MatInstance instances[MAT_INSTANCE_COUNT];
};

// Writes the block (947 bytes). Instances are written without total_ms,
// which the load takes again from the definition.
void save_mat_state(uint8_t out[MAT_STATE_BYTES]);

// Reads and checks a block: flags 0/1, names plain and not empty when present,
// an instance's slot present, its frame inside 0..99, alpha within 0..1.
// 1, or 0 with nothing used.
int read_mat_state(const uint8_t *bytes, size_t size, MatSavedState *out);

// Frees the slots, reloads each present one, takes the instances and lets
// the playing ones go on from where they were drawn last. 0 when a slot
// fails to load (the slots stay empty, the instances idle).
int load_mat_state(const MatSavedState *state);

// What loading the effect animation name into a slot would read ("name.mat",
// the images of "name.gux" and, for draw mode 2, "name.msk"), checked without
// planes: 1, or 0 with the failing file's name in failed (CHECKED_NAME_BYTES
// of archive/image_loader.h).
int check_mat_slot_files(const char *name, char *failed);

// What load_mat_state would load, checked without touching the loaded slots:
// 1, or 0 with the failing file's name in failed (CHECKED_NAME_BYTES of
// archive/image_loader.h).
int check_mat_files(const MatSavedState *state, char *failed);
