// The seven scene layers (0 the background, 1..6 the sprites 0..5): the
// `Layer` records in `layers`, their planes, the saved byte layout of a record,
// and the operations that show, place, filter, swap, release and restore them.
// Owns `layers`, `sprite_colour_filters` and `image_filter_routines`.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    LAYER_COUNT = 7,
    SPRITE_COUNT = 6,
    LAYER_NAME_CAPACITY = 16,   // with the terminator
    LAYER_RECORD_SIZE = 336,    // bytes of a saved record
    LAYER_IMAGE_PLANES = 101,   // planes of a layer's image block
    LAYER_WORK_PLANE = 1125,    // + L
    LAYER_TRANSFORM_PLANE = 1132,  // + L
};

// Layer filter kinds (`filter_kind`).
enum LayerFilterKind {
    LAYER_FILTER_SHARPEN = 0,
    LAYER_FILTER_BLUR = 1,
};

// `move_fade` and `zoom_fade` values below zero.
enum {
    FADE_OUT_BLACK = -1,
    FADE_OUT_WHITE = -2,
};

struct Layer {
    int32_t changed;         // an operation put a new image into the layer
    int32_t visible;
    int32_t animated;        // images come from the layer's animation
    int32_t additive;        // sprites: additive masked blend
    uint32_t diff_mask;      // diff images drawn over image 1 at load
    Rect src;                // source rectangle in the base plane
    Rect dst;                // destination on the 800 x 600 screen
    MaskBuffer mask;         // sprites: one byte per pixel of the image (saved as two pointer slots)
    uint32_t backdrop;       // 0x00BBGGRR shown while the background is hidden
    char name[LAYER_NAME_CAPACITY];  // still image base name, "" for none
    int32_t colour_filter;   // the colour filter the image and mask were loaded with
    int32_t filter_kind;     // LayerFilterKind applied by apply_layer_filter
    int32_t filter_strength; // sum of the strengths applied; 0 unfiltered
    int32_t move_fade;       // end and fade mode of the move
    int32_t move_on;         // takes part in motion slot A
    int32_t shake;           // slot A shakes instead of moving
    int32_t reserved;
    int16_t move_dx, move_dy;
    Rect move_from;
    uint32_t move_ms, move_fade_ms, move_delay;
    double zoom_x, zoom_y, angle;
    int32_t transformed;     // drawn through its zoom or rotation
    int32_t zoom_fade;
    int32_t transform_dirty; // the transform plane must be rebuilt
    int32_t transform_valid; // the transformed destination is on screen and not empty
    Rect t_src, t_dst;
    MaskBuffer t_mask;       // the transformed mask (saved as two pointer slots)
    double half_src_w, half_src_h, pivot_x, pivot_y;
    int32_t zoom_on;         // takes part in motion slot B
    double zoom_x_from, zoom_x_to, zoom_y_from, zoom_y_to;
    int32_t centre_from[2];
    uint32_t zoom_ms, zoom_fade_ms, zoom_delay;
    int32_t angle_up;
    double angle_from, angle_amount;
};

extern Layer layers[LAYER_COUNT];

// The colour filter the next still-image load of each sprite uses.
extern int32_t sprite_colour_filters[SPRITE_COUNT];

// The image filters by `filter_kind`: (plane, mask or none, strength) -> 1 or 0.
typedef int (*ImageFilterRoutine)(int plane, MaskBuffer *mask, int strength);
extern const ImageFilterRoutine image_filter_routines[2];

// First plane of layer L's image block (14 + 101 L).
int layer_base_plane(int layer);

// The saved record: pointer slots are written as 0 and never read back.
void write_layer_record(const Layer *layer, uint8_t out[LAYER_RECORD_SIZE]);

// Reads a saved record into *layer (pointer fields empty). 0, with *layer
// untouched, when the name has no terminator, the filter state is not one
// apply_layer_filter could have made, a rectangle lies beyond +-2^20 or a
// factor or angle is no finite number.
int read_layer_record(const uint8_t in[LAYER_RECORD_SIZE], Layer *layer);

// Show or hide: the background's backdrop becomes black; sprite n is layer n + 1.
void show_background_layer(int on);
void show_sprite_layer(int n, int on);
void set_sprite_additive(int n, int on);

// Move the background's source window or a sprite's destination.
void place_background(int x, int y);
void place_sprite(int n, int x, int y);

// The colour filter (a signed byte) of sprite n's next still-image load.
void set_sprite_colour_filter(int n, int filter);

// Applies image filter kind of strength to every image plane of layer L.
// 1, or 0 when refused (bad layer, kind or strength; another kind already
// applied) or when a filter fails.
int apply_layer_filter(int layer, int kind, int strength, int restoring);

// Frees the layer's masks and its animation planes (clearing `animated`).
void release_layer(int layer);

// Results of the loads: the file that failed tells the caller's message.
enum LayerLoadResult {
    LAYER_LOAD_OK = 1,
    LAYER_LOAD_IMAGE_FAILED = 0,   // name.gux (also a name too long for the record)
    LAYER_LOAD_MASK_FAILED = -1,   // name.msk (also one whose size differs from its image)
    LAYER_LOAD_NO_MEMORY = -2,
};

// Image 1 of name.gux (with the diff images of diff_mask) as the background,
// its source window at (x, y). The same image loaded again is kept.
int load_background_image(const char *name, int x, int y, uint32_t diff_mask);

// Image 1 of name.gux with its mask name.msk as sprite n at (x, y); the
// sprite's colour filter applies unless unfiltered. The same image, diffs and
// filter loaded again are kept.
int load_sprite_image(int n, const char *name, int x, int y, uint32_t diff_mask, int unfiltered);

// A sprite's mask (image 1 of name.msk, exactly width x height, darkened by
// filter) and its work plane at that size. A LayerLoadResult.
int load_sprite_mask(int layer, const char *name, int filter, int width, int height);

// Exchanges sprites a and b (0..5) with everything they show; their images
// are loaded again from their names. Stops silently at a failed load.
void swap_sprite_layers(int a, int b);

// Rebuilds the layer's planes and buffers from its record (read from a slot
// file: its pointer fields are cleared first). 1, or 0 at the first failure.
int restore_layer(int layer);

struct LayerAnimation;
// What restore_layer would load for layer from the records *l and *a,
// checked without touching the running layer: 1, or 0 with the name of the
// failing file in failed (CHECKED_NAME_BYTES of archive/image_loader.h).
int check_layer_files(int layer, const Layer *l, const LayerAnimation *a, char *failed);
