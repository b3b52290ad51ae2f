// Weather: the record `weather_state` (saved raw in slot files) with its
// particles, starting and stopping a weather type, the ".fil" occlusion
// bitmap with its zoomed copy, the occluded particle masks, and the particle
// pictures' masks loaded at game start. The sixteen types' motion and drawing
// are draw_weather's (scene/weather_types.cpp).
// Owns `weather_state` and `weather_pictures`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    WEATHER_DEPTHS = 3,
    WEATHER_GROUP_SLOTS = 70,
    WEATHER_NAME_BYTES = 13,
    WEATHER_PARTICLE_BYTES = 44,
    WEATHER_RECORD_BYTES = 9312,
    WEATHER_MAX_TYPE = 16,
    WEATHER_SUN = 9,
    WEATHER_LIGHTS = 10,
    WEATHER_ZOOMED_ROW_BYTES = 100,  // 800 pixels of the zoomed bitmap
    WEATHER_ZOOMED_BYTES = WEATHER_ZOOMED_ROW_BYTES * 600,
};

struct WeatherParticle {
    int32_t variant;   // petals: shape 0..5
    int32_t frame;     // petals: animation frame
    int32_t alive;
    int32_t phase;     // 0..239: offset into the sway table
    int32_t size;      // added to the fall speed; sun: age in ticks; light: turning direction
    int32_t counter;   // petals: distance fallen since the last frame change
    int32_t x, y;
    int32_t x0, y0;    // light: start of the current path
};

struct WeatherState {
    int32_t active;
    int32_t type;      // 1..16
    int32_t dense;     // row of the spawn intervals, 0 or 1
    int32_t burst;     // drops spawned at once by the rain types
    uint32_t last_spawn[WEATHER_DEPTHS]; // sun and lights: the tick-time sum in entry 0
    uint32_t fil_width, fil_height, fil_row_bytes;
    uint8_t *fil_raw, *fil_bits;         // the ".fil" bitmap, aligned to 8
    uint8_t *zoomed_raw, *zoomed_bits;   // 800 x 600 bits through the background's zoom
    char fil_name[WEATHER_NAME_BYTES];   // base name of the loaded ".fil"; "" for none
    WeatherParticle particles[WEATHER_DEPTHS][WEATHER_GROUP_SLOTS]; // depth 0 nearest
};

extern WeatherState weather_state;

// The particle pictures: plane (loaded at game start), mask and the work
// buffer the occluded copy of a cell is built in (the mask's size).
enum WeatherPictureId {
    WEATHER_PICTURE_SNOW,
    WEATHER_PICTURE_RAIN,
    WEATHER_PICTURE_RAIN2,   // rain's second colour, drawn through rain's mask
    WEATHER_PICTURE_RAIN3,
    WEATHER_PICTURE_SUN,
    WEATHER_PICTURE_LIGHT,
    WEATHER_PICTURE_PETAL_L,
    WEATHER_PICTURE_PETAL_M,
    WEATHER_PICTURE_PETAL_S,
    WEATHER_PICTURE_COUNT,
};

struct WeatherPicture {
    int plane;
    MaskBuffer mask;
    MaskBuffer work;
};

extern WeatherPicture weather_pictures[WEATHER_PICTURE_COUNT];

// The masks of the particle pictures with their work buffers (game start).
// 1, or 0 when one cannot be loaded (what was loaded is freed again).
int load_weather_masks();
void free_weather_masks();

// The mask and work buffer a picture is drawn through (rain2 shares rain's).
WeatherPicture *weather_mask_owner(int picture);

// The saved record, pointer slots written as 0. The reader refuses flags
// other than 0/1, a type above 255, a spawn row other than 0/1, a burst
// outside 0..127, a name without its terminator or with a path in it, and particle fields
// that could index past a table (shape, frame, phase) or positions beyond
// +-2^20; the pointers and the bitmap size come back empty.
void write_weather_record(const WeatherState *state, uint8_t out[WEATHER_RECORD_BYTES]);
int read_weather_record(const uint8_t *bytes, size_t size, WeatherState *out);

// Starts, changes or (type 0) stops the weather.
void start_weather(int type, int level, int seed);

// The archive of "name.fil": the one its picture "name.gux" routes to (a
// static string, as select_image_archive gives).
const char *select_weather_mask_archive(const char *name);

// Loads "name.fil" from archive as the occlusion bitmap. 1, or 0 with no
// bitmap loaded.
int load_weather_mask(const char *name, const char *archive);

// What load_weather_mask would load, checked without touching the loaded
// bitmap: 1, or 0 with "name.fil" in failed (CHECKED_NAME_BYTES of
// archive/image_loader.h).
int check_weather_mask_file(const char *name, const char *archive, char *failed);

// Frees the bitmap and its zoomed copy and empties the name.
void free_weather_mask();

// The zoomed bitmap of the screen through rect (the background's t_src):
// bit (x, y) = bit (rect.left + x tw / 800, rect.top + y th / 600) of the
// width x height bitmap; bits outside it read as clear.
void zoom_weather_mask(const Rect *rect, const uint8_t *bits, uint8_t *zoomed, uint32_t row_bytes, uint32_t width,
                       uint32_t height);

// Rebuilds the zoomed copy when a ".fil" is loaded (the compositor, after it
// rebuilt the zoomed background), allocating it first when there is none.
void rebuild_zoomed_weather_mask(const Rect *t_src);

// What build_particle_mask left to draw: the clipped cell's offset from the
// cell's corner and its size.
struct ParticleCell {
    int dx, dy;
    int width, height;
};

// Copies the particle's mask cell (size at src_pos of particle_mask) into the
// same place of out_mask (same size), clipped to bits_width x bits_height at
// dst_pos; clears the pixels the bitmap (when given) sets, and, when occlude
// is set or a bitmap is given, hides what the visible sprites cover (the
// cell in screen coordinates: dst_pos minus the background's origin unless
// screen_coords). 0 when nothing of the cell is left.
int build_particle_mask(Size size, Point src_pos, Point dst_pos, const uint8_t *bits, int bits_width,
                        int bits_height, int bits_row_bytes, MaskBuffer *out_mask, const MaskBuffer *particle_mask,
                        int occlude, int screen_coords, ParticleCell *cell);

// Moves and draws the running weather onto plane 1 (ticks: the capped frame
// count). 0 when nothing was drawn.
int draw_weather(int ticks);

// 1 when the record's last_spawn holds clock times (running weather but the
// sun and the lights, which keep a tick-time sum there).
int weather_keeps_spawn_times(const WeatherState *state);

// Adds a paused interval to the spawn times while weather runs.
void shift_weather_timers(uint32_t interval_ms);

// The sway of depth d at index i (0..479).
int weather_sway(int depth, int index);
