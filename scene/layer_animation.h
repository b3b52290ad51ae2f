// Layer animations: the ".anm" files (an image set and up to 100 tracks of up
// to 100 frames), the `LayerAnimation` record of each layer with its saved
// byte layout, and the per-frame track clock. Owns `layer_animations`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/planes.h"
#include "scene/layer.h"

enum {
    ANIM_TRACK_COUNT = 100,
    ANIM_FRAME_COUNT = 100,          // frames a track holds at most
    ANIM_PLACEMENT_COUNT = 100,      // images of a set at most
    ANIM_SET_NAME_BYTES = 13,        // the name field of the file
    ANIM_SET_NAME_CAPACITY = 16,     // the field with the record's padding: always terminated
    ANM_FILE_BYTES = 120413,
    ANM_TRACK_BYTES = 1204,
    LAYER_ANIMATION_RECORD_SIZE = 126832,
    ANIM_IMAGE_END = -1,             // the image number that ends a track
};

// One track as the file gives it (the file interleaves the three values per frame).
struct AnimTrack {
    uint32_t loop;                           // 0 plays once, else repeats
    int32_t image[ANIM_FRAME_COUNT];         // -1 ends the track; 0 shows nothing; h shows file image h + 1
    uint32_t duration_ms[ANIM_FRAME_COUNT];
    uint32_t blend_percent[ANIM_FRAME_COUNT]; // the background's cross-fade share of the frame
};

struct TrackState {
    int32_t frame_count;   // index of the first -1, else 100
    int32_t current;       // frame shown now
    double crossfade;      // the background's cross-fade done; 1.0 = none running
    int32_t looped;        // wrapped at least once since its start
    int32_t running;
    int32_t wait;          // the script waits until the track finishes
    int32_t stop_at_end;   // a looping track finishes at its next end
    int32_t finished;      // ran to its end; its last frame stays shown
    uint32_t start_ms;     // clock time of frame 0 of the current pass
};

struct LayerAnimation {
    char set_name[ANIM_SET_NAME_CAPACITY];   // image set base name ("" none)
    AnimTrack tracks[ANIM_TRACK_COUNT];
    int32_t redraw;        // a placement changed or a track stopped: the next tick reports it
    int32_t load_x, load_y; // position operands of the load (not read)
    ImageEntry placements[ANIM_PLACEMENT_COUNT]; // entry h: the image of image number h
    TrackState states[ANIM_TRACK_COUNT];
};

extern LayerAnimation layer_animations[LAYER_COUNT];

// Reads the bytes of an ".anm" file (size bytes; a short file leaves the rest
// zero) into the set name and tracks of *out, with every frame count set and
// everything else zero. 0, with *out untouched, when the name is no plain
// file name ended within its field, an image number before a track's end is
// outside -1..99, or the file is longer than the format.
int parse_anm(const uint8_t *bytes, size_t size, LayerAnimation *out);

// Reads the file (through the archive, or a loose file for an empty archive)
// into entry L, then loads its images (load_layer_images). 0 when the file
// cannot be opened or read, or the images fail.
int load_anm(const char *file_name, const char *archive, int layer);

// The image set of entry L into the layer's planes, image k into base plane
// + k - 1 and its entry into placement k - 1. 0 for no images, more images
// than the placements hold, or at the first failure (earlier planes stay).
int load_layer_images(int layer);

// What load_layer_images would load for layer L from the record *a, checked
// without planes: 1 with image 1's entry, or 0 with the failing file's name
// in failed (CHECKED_NAME_BYTES).
int check_layer_images(int layer, const LayerAnimation *a, ImageEntry *first, char *failed);

// The images of layer L's set (its ".gux"), at most 100; 0 without a set.
int count_animation_images(int layer);

// Releases the planes of the set's images; keep 0 also zeroes the record.
void release_layer_images(int layer, int keep);

// The script's animation load of layer L: "<name>.anm" with its image set
// shown from (x, y). LAYER_LOAD_OK, or the LayerLoadResult of what failed
// (LAYER_LOAD_IMAGE_FAILED stands for the ".anm" file and its images).
int load_layer_animation(int layer, const char *name, int x, int y);

// What load_layer_animation would read for layer and name (the ".anm" file,
// its image set and a sprite's mask), checked without touching the layer: 1,
// or 0 with the failing file's name in failed (CHECKED_NAME_BYTES).
int check_layer_animation_files(int layer, const char *name, char *failed);

// The track operations of the script (a layer or track outside its range
// changes nothing and returns 0; 1 otherwise).
int finish_track(int layer, int track, int wait);  // stop_at_end 1, wait as given
int start_track(int layer, int track);             // runs from frame 0 now
int stop_track(int layer, int track);              // idle again, drawn no more
// Placement of image number image + 1 (the script counts from -1).
int place_animation_image(int layer, int image, int x, int y);

// A voice's mouth track: started now and not stopped at its end; ended
// after its current pass when the voice has ended.
void start_mouth_track(int layer, int track);
void end_mouth_track(int layer, int track);

// The state of one track, or null outside the ranges.
TrackState *find_track_state(int layer, int track);

// The frame track t of layer L shows after e ms, with the background's
// cross-fade fraction, or -1 when it has passed its last frame. Never more
// than one frame past the current one.
int track_frame_at(int track, int layer, uint32_t elapsed, double *crossfade);

// Advances the tracks of layers first..6 on the clock; the bits of the layers
// that changed (7 after a redraw request), 0 when nothing did.
int tick_layer_animations(int first);

// 1 while any track makes the script wait.
int any_track_waited();

// Every track's wait flag cleared (the script's abort).
void clear_track_waits();

// The paused interval added to the start of every running track of a visible layer.
void shift_layer_animation_timers(uint32_t interval);

// Each track of layer L that runs or has finished and shows an image: the
// image number (1..99) in draw order. Returns how many (at most 100).
int list_shown_track_images(int layer, int images[ANIM_TRACK_COUNT], double crossfades[ANIM_TRACK_COUNT]);

// One fast-copy entry per shown track image of layer L (list_shown_track_images)
// onto target at the placement moved by offset, keyed when the placement's
// green key is set; srcs and dsts hold the rectangles. Returns how many (the
// caller ends the list).
int list_track_blits(int layer, int target, Point offset, BlitListEntry list[ANIM_TRACK_COUNT],
                     Rect srcs[ANIM_TRACK_COUNT], Rect dsts[ANIM_TRACK_COUNT]);

// The saved record: 126,832 bytes, little-endian, padding 0.
void write_layer_animation_record(const LayerAnimation *anim, uint8_t out[LAYER_ANIMATION_RECORD_SIZE]);

// Reads a saved record into *anim. 0, with *anim untouched, when the name is
// not a plain name ended within its field and padding, an image number before
// a track's end, a frame count or a current frame is out of range, a
// cross-fade is no number in 0..1, or a placement lies beyond what a picture
// can hold.
int read_layer_animation_record(const uint8_t in[LAYER_ANIMATION_RECORD_SIZE], LayerAnimation *anim);

// After a slot load rebuilt layer L from its saved records: the placement
// offsets read from the file are put back (the image file may hold others)
// and every running track starts again from frame 0 at now + 500.
void resume_layer_animation(int layer, const int32_t saved_offsets[ANIM_PLACEMENT_COUNT][2], uint32_t now);
