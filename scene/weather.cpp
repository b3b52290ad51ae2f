// The weather record with its saved layout, the start of a type, the ".fil"
// occlusion bitmap and its zoomed copy, the occluded particle masks and the
// particle pictures' masks. Owns `weather_state` and `weather_pictures`.
#include "scene/weather.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/game_data.h"
#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/clock.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "screens/save_files.h"
#include "text/message_state.h"

// Holds the single weather record and works out, pixel by pixel, which parts of a particle stay
// visible behind scenery and sprites. start_weather sets the flags and clears, keeps or pre-fills
// the particle slots, and the record functions carry the same state to and from a fixed byte
// layout. A bitmap loaded by name marks scenery and can be resampled for a zoomed background.
// build_particle_mask needs the masks of load_weather_masks: it copies one cell into a work
// buffer, then takes away what the bitmap, sprites and panel cover. The bitmap's buffers belong to
// weather_state and are not saved, so reading a record back requires loading the bitmap again.
WeatherState weather_state;

WeatherPicture weather_pictures[WEATHER_PICTURE_COUNT] = {
    {2045, {}, {}}, {2043, {}, {}}, {2044, {}, {}}, {2001, {}, {}}, {2007, {}, {}},
    {2004, {}, {}}, {1998, {}, {}}, {1999, {}, {}}, {2000, {}, {}},
};

// The masks loaded at game start: name (null: the petal picture of the game
// data), and whether a work buffer for the occluded copy goes with it (the
// sun is scaled in place, the light has no mask, rain2 uses rain's).
struct WeatherMaskFile {
    int picture;
    InterfaceFileId file;
    // Goes to format_interface_file together with the file id: the three petal rows share one id
    // and differ only in this number.
    int petal;
    int with_work;
};

static const WeatherMaskFile weather_mask_files[] = {
    {WEATHER_PICTURE_SNOW, INTERFACE_SNOW_MASK, 0, 1},       {WEATHER_PICTURE_RAIN, INTERFACE_RAIN_MASK, 0, 1},
    {WEATHER_PICTURE_RAIN3, INTERFACE_RAIN3_MASK, 0, 1},     {WEATHER_PICTURE_SUN, INTERFACE_SUN_MASK, 0, 0},
    {WEATHER_PICTURE_PETAL_L, INTERFACE_PETAL_MASKS, 0, 1}, {WEATHER_PICTURE_PETAL_M, INTERFACE_PETAL_MASKS, 1, 1},
    {WEATHER_PICTURE_PETAL_S, INTERFACE_PETAL_MASKS, 2, 1},
};

// The saved record's offsets.
enum {
    OFF_ACTIVE = 0,
    OFF_TYPE = 4,
    OFF_DENSE = 8,
    OFF_BURST = 12,
    OFF_LAST_SPAWN = 16,
    OFF_FIL_WIDTH = 28,
    OFF_FIL_HEIGHT = 32,
    OFF_FIL_ROW_BYTES = 36,
    // The four pointer slots take four bytes each in the record, whatever a pointer's size in
    // WeatherState.
    OFF_FIL_RAW = 40,
    OFF_FIL_BITS = 44,
    OFF_ZOOMED_RAW = 48,
    OFF_ZOOMED_BITS = 52,
    OFF_FIL_NAME = 56,
    // The name ends at 56 + 13 = 69; three padding bytes bring the particles to a multiple of
    // four.
    OFF_PARTICLES = 72,
    // Particle fields.
    P_VARIANT = 0,
    P_FRAME = 4,
    P_ALIVE = 8,
    P_PHASE = 12,
    P_SIZE = 16,
    P_COUNTER = 20,
    P_X = 24,
    P_Y = 28,
    P_X0 = 32,
    P_Y0 = 36,
    P_RESERVED = 40,
    // Values a running weather never leaves.
    MAX_POSITION = 1 << 20,
    PHASES = 240,
    PETAL_VARIANTS = 6,
    PETAL_MAX_FRAMES = 15,
    // The bitmap's sides as the image files allow.
    FIL_MAX_SIDE = IMAGE_MAX_SIDE,
};
static_assert(OFF_FIL_WIDTH == OFF_LAST_SPAWN + 4 * WEATHER_DEPTHS);
static_assert(OFF_FIL_NAME == OFF_ZOOMED_BITS + 4 && OFF_PARTICLES == OFF_FIL_NAME + (int)WEATHER_NAME_BYTES + 3);
static_assert(P_RESERVED + 4 == WEATHER_PARTICLE_BYTES);
// 72 + 3 x 70 x 44 = 9312, so a change to the depths, slots or particle size stops the build
// instead of shifting old saves.
static_assert(OFF_PARTICLES + WEATHER_DEPTHS * WEATHER_GROUP_SLOTS * WEATHER_PARTICLE_BYTES == WEATHER_RECORD_BYTES);

// The cast keeps the bit pattern, so a negative coordinate comes back unchanged through get.
static void put(uint8_t *p, int32_t v) { write_u32_le(p, (uint32_t)v); }
static int32_t get(const uint8_t *p) { return (int32_t)read_u32_le(p); }

void write_weather_record(const WeatherState *s, uint8_t out[WEATHER_RECORD_BYTES])
{
    memset(out, 0, WEATHER_RECORD_BYTES);  // the pointer slots, padding and reserved bytes stay 0
    put(out + OFF_ACTIVE, s->active);
    put(out + OFF_TYPE, s->type);
    put(out + OFF_DENSE, s->dense);
    put(out + OFF_BURST, s->burst);
    for (int d = 0; d < WEATHER_DEPTHS; d++)
        write_u32_le(out + OFF_LAST_SPAWN + 4 * d, s->last_spawn[d]);
    // These three hold their place in the layout; read_weather_record does not take them back.
    write_u32_le(out + OFF_FIL_WIDTH, s->fil_width);
    write_u32_le(out + OFF_FIL_HEIGHT, s->fil_height);
    write_u32_le(out + OFF_FIL_ROW_BYTES, s->fil_row_bytes);
    memcpy(out + OFF_FIL_NAME, s->fil_name, WEATHER_NAME_BYTES);
    for (int d = 0; d < WEATHER_DEPTHS; d++)
        for (int i = 0; i < WEATHER_GROUP_SLOTS; i++) {
            const WeatherParticle &p = s->particles[d][i];
            // Depth by depth, 70 slots each: depth 1, slot 2 starts at 72 + (70 + 2) x 44 = 3240.
            uint8_t *o = out + OFF_PARTICLES + (d * WEATHER_GROUP_SLOTS + i) * WEATHER_PARTICLE_BYTES;
            put(o + P_VARIANT, p.variant);
            put(o + P_FRAME, p.frame);
            put(o + P_ALIVE, p.alive);
            put(o + P_PHASE, p.phase);
            put(o + P_SIZE, p.size);
            put(o + P_COUNTER, p.counter);
            put(o + P_X, p.x);
            put(o + P_Y, p.y);
            put(o + P_X0, p.x0);
            put(o + P_Y0, p.y0);
        }
}

// Both ends are included, hence the - 1 on the table sizes passed below.
static int within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Fills *p before judging it, so a refused particle is still written; the caller reads into a
// scratch record for that reason.
static int read_particle(const uint8_t *in, WeatherParticle *p)
{
    p->variant = get(in + P_VARIANT);
    p->frame = get(in + P_FRAME);
    p->alive = get(in + P_ALIVE);
    p->phase = get(in + P_PHASE);
    p->size = get(in + P_SIZE);
    p->counter = get(in + P_COUNTER);
    p->x = get(in + P_X);
    p->y = get(in + P_Y);
    p->x0 = get(in + P_X0);
    p->y0 = get(in + P_Y0);
    return within(p->alive, 0, 1) && within(p->variant, 0, PETAL_VARIANTS - 1) &&
           within(p->frame, 0, PETAL_MAX_FRAMES - 1) && within(p->phase, 0, PHASES - 1) &&
           within(p->size, 0, MAX_POSITION) && within(p->counter, 0, MAX_POSITION) &&
           within(p->x, -MAX_POSITION, MAX_POSITION) && within(p->y, -MAX_POSITION, MAX_POSITION) &&
           within(p->x0, -MAX_POSITION, MAX_POSITION) && within(p->y0, -MAX_POSITION, MAX_POSITION);
}

// out changes only after every check has passed. Its pointers are then overwritten with null, so
// buffers it still owns have to be freed beforehand.
int read_weather_record(const uint8_t *in, size_t size, WeatherState *out)
{
    if (size < WEATHER_RECORD_BYTES)
        return 0;
    // Zeroed memory gives the null pointers and zero bitmap size that a record read back starts
    // with.
    WeatherState *s = (WeatherState *)calloc(1, sizeof(WeatherState));
    if (!s)
        return 0;
    s->active = get(in + OFF_ACTIVE);
    s->type = get(in + OFF_TYPE);
    s->dense = get(in + OFF_DENSE);
    s->burst = get(in + OFF_BURST);
    for (int d = 0; d < WEATHER_DEPTHS; d++)
        s->last_spawn[d] = read_u32_le(in + OFF_LAST_SPAWN + 4 * d);
    memcpy(s->fil_name, in + OFF_FIL_NAME, WEATHER_NAME_BYTES);
    // The terminator is looked for before is_plain_file_name, which gets no length. An empty name
    // is accepted and means no bitmap.
    int ok = within(s->active, 0, 1) && within(s->type, 0, 255) && within(s->dense, 0, 1) &&
             within(s->burst, 0, 127) && memchr(s->fil_name, 0, WEATHER_NAME_BYTES) &&
             (!s->fil_name[0] || is_plain_file_name(s->fil_name));
    for (int d = 0; ok && d < WEATHER_DEPTHS; d++)
        for (int i = 0; ok && i < WEATHER_GROUP_SLOTS; i++)
            ok = read_particle(in + OFF_PARTICLES + (d * WEATHER_GROUP_SLOTS + i) * WEATHER_PARTICLE_BYTES,
                               &s->particles[d][i]);
    // The bitmap is loaded again from its name: its size and buffers come with it.
    if (ok)
        *out = *s;
    free(s);
    return ok;
}

static void clear_particles()
{
    memset(weather_state.particles, 0, sizeof weather_state.particles);
}

// The x of a pre-filled particle by type.
static int prefill_x(int type)
{
    // The remainder is taken before the offset: for type 3 a draw of 950 gives 50 - 100 = -50,
    // left of the screen.
    switch (type) {
    case 14: case 15: case 16:
        return next_random() % 800 + 400;
    case 4:
        return next_random() % 900;
    case 3: case 5:
        return next_random() % 900 - 100;
    case 7: case 12: case 13:
        return next_random() % 2000;
    case 8:
        return next_random() % 2000 - 1200;
    default:  // 1, 2, 6, 11
        return next_random() % 800;
    }
}

// The y of a pre-filled particle by type.
static int prefill_y(int type)
{
    // Types 3, 4, 5, 7 and 8 also end in the default.
    switch (type) {
    case 2:
        return next_random() % 600 - 298;
    case 12: case 13:
        return next_random() % 600 - 259;
    case 1: case 11:
        return next_random() % 600 - 14;
    case 6:
        return next_random() % 600 - 118;
    case 14: case 15: case 16:
        return next_random() % 500;
    default:
        return next_random() % 600 - 28;
    }
}

// Pre-fills each depth of a type started with a seed.
static void prefill_particles(int type, int level)
{
    // Expects cleared particles: the slots beyond each count, and the fields skipped below, keep
    // their zeros.
    static const int counts[2][WEATHER_DEPTHS] = {{17, 11, 8}, {11, 8, 7}};
    static const int snowflake_caps[WEATHER_DEPTHS] = {1, 9, 17};
    static const int petal_caps[WEATHER_DEPTHS] = {1, 5, 9};
    int petals = type >= 14 && type <= 16;
    for (int d = 0; d < WEATHER_DEPTHS; d++) {
        // The lowest bit keeps the row index at 0 or 1 for bursts too: level 4 reads row 0, level
        // 5 row 1.
        int n = counts[level & 1][d];
        // At an even level type 6 gets 1, 9 and 8 particles instead of 17, 11 and 8; the cap of 17
        // does not bite with these counts.
        if (type == 6 && n > snowflake_caps[d])
            n = snowflake_caps[d];
        // Petals get 1, 5 and 8 at an even level, 1, 5 and 7 at an odd one.
        if (petals && n > petal_caps[d])
            n = petal_caps[d];
        for (int i = 0; i < n; i++) {
            WeatherParticle &p = weather_state.particles[d][i];
            p.alive = 1;
            p.x = prefill_x(type);
            p.y = prefill_y(type);
            // Types 2, 12 and 13 keep phase 0.
            if (type != 2 && type != 12 && type != 13)
                p.phase = next_random() % PHASES;
            if (petals) {
                p.variant = next_random() % PETAL_VARIANTS;
                p.frame = 0;
                p.counter = 0;
            }
            p.size = next_random() % 3;
        }
    }
}

// seed is only tested for zero; its value does not reach the random generator. The sun and the
// lights ignore it and begin afresh on every call, even when already running.
void start_weather(int type, int level, int seed)
{
    // A negative level lies outside the instruction's range: taken as the sparse row.
    if (level < 0)
        level = 0;
    // 1.
    if (type == WEATHER_SUN || type == WEATHER_LIGHTS) {
        clear_particles();
        // For these two types entry 0 is a running sum, so it has to restart from zero with the
        // effect.
        weather_state.last_spawn[0] = 0;
        if (type == WEATHER_LIGHTS)
            for (int k = 0; k < 4; k++) {
                WeatherParticle &p = weather_state.particles[0][k];
                // The script variables lie in groups of three per light: light 2 reads VAR_LIGHTS
                // + 7 and + 8. Position and path start are set equal, so the first path begins
                // where the light stands.
                p.x = p.x0 = read_script_var(VAR_LIGHTS + 1 + 3 * k);
                p.y = p.y0 = read_script_var(VAR_LIGHTS + 2 + 3 * k);
            }
    } else {
        // 2. Stopping leaves the particles in the record.
        int keep = type == 0 || (!weather_state.active && seed == 0) || type == weather_state.type ||
                   (type >= 3 && type <= 5 && weather_state.type >= 3 && weather_state.type <= 5);
        // Kept are the particles on a stop, on a start from idle without a seed, on a repeat of
        // the same type and on a change among types 3 to 5. So 3 to 5 keeps the slots, 3 to 6
        // clears them, and repeating a type with a seed does not pre-fill again. The test reads
        // the old active and type and must run before step 3 replaces them.
        if (!keep) {
            clear_particles();
            if (seed)
                prefill_particles(type, level);
        }
    }
    // 3.
    weather_state.active = type != 0;
    weather_state.type = type;
    // Levels 0 and 1 choose the row with a burst of 1; level 5 gives row 1 with a burst of 5. A
    // level has to stay within 127 for read_weather_record to accept the saved burst.
    if (level > 1) {
        weather_state.dense = 1;
        weather_state.burst = level;
    } else {
        weather_state.dense = level;
        weather_state.burst = 1;
    }
    if (type == 0)
        message_state.full_redraw = 1;
}

// Only the raw pointers came from the allocator; the bits pointers lie up to seven bytes inside
// the same blocks. Nulling all four lets a second call pass without effect.
static void free_bitmaps()
{
    free(weather_state.zoomed_raw);
    free(weather_state.fil_raw);
    weather_state.zoomed_raw = weather_state.zoomed_bits = nullptr;
    weather_state.fil_raw = weather_state.fil_bits = nullptr;
}

void free_weather_mask()
{
    free_bitmaps();
    // The width, height and row size stay as they were; load_weather_mask zeroes them itself.
    weather_state.fil_name[0] = 0;
}

const char *select_weather_mask_archive(const char *name)
{
    char picture[WEATHER_NAME_BYTES + 8];
    // The bounded length lets a name field without a terminator be passed: at most 13 characters,
    // ".gux" and the terminator make 18 of the 21 bytes.
    snprintf(picture, sizeof picture, "%.*s.gux", (int)strnlen(name, WEATHER_NAME_BYTES), name);
    return select_image_archive(picture);
}

// Reads "name.fil" into a new bit buffer: *raw to free, *bits its 8-aligned
// start, with its width and height. 1, or 0 with nothing allocated.
static int read_occlusion_file(const char *name, const char *archive, uint8_t **raw, uint8_t **bits,
                               uint32_t *width, uint32_t *height)
{
    *raw = *bits = nullptr;
    // The name is kept for the reload of a saved game: it must fit its field
    // and be an archive entry's plain name.
    size_t length = name ? strlen(name) : 0;
    // Twelve characters is the longest name accepted, as the thirteenth byte is the terminator. A
    // null name counts as empty and is refused.
    if (length == 0 || length >= WEATHER_NAME_BYTES || !is_plain_file_name(name))
        return 0;
    // 2.
    char file[WEATHER_NAME_BYTES + 4];
    snprintf(file, sizeof file, "%s.fil", name);
    ArchiveEntry entry = open_image_entry(archive, file);
    if (!entry.file)
        return 0;
    uint8_t header[8];
    // The file starts with width and height, four bytes each. A short read sets both to 0.
    int ok = fread(header, 1, sizeof header, entry.file) == sizeof header;
    *width = ok ? read_u32_le(header) : 0;
    *height = ok ? read_u32_le(header + 4) : 0;
    // Bounds the sides before they size the allocation.
    ok = ok && *width >= 1 && *height >= 1 && *width <= FIL_MAX_SIDE && *height <= FIL_MAX_SIDE;
    // Rows are padded to whole bytes: 801 pixels take 101 bytes, so 600 rows need 60600.
    size_t bytes = ((size_t)*width + 7) / 8 * *height;
    // 3.
    *raw = ok ? (uint8_t *)calloc(bytes + 7, 1) : nullptr;
    // The seven spare bytes leave room for the full bitmap after the start has moved up to a
    // multiple of 8.
    if (*raw) {
        void *aligned;
        align_pointer_8(*raw, &aligned);
        *bits = (uint8_t *)aligned;
        // The header has already been consumed, so the file is rewound and read_fil_mask gets it
        // from its first byte.
        ok = fseek(entry.file, 0, SEEK_SET) == 0 && read_fil_mask(entry.file, *bits, bytes);
    } else {
        ok = 0;
    }
    // Reached by each path once the entry is open, also when the header or the allocation failed.
    close_archive_entry(&entry);
    if (!ok) {
        // *raw is null if the allocation was not made, which free accepts.
        free(*raw);
        *raw = *bits = nullptr;
    }
    return ok;
}

// The old bitmap goes before the new one is read, so a failure leaves none loaded. name must not
// point at weather_state.fil_name, which is emptied first: a reload from the saved name needs a
// copy.
int load_weather_mask(const char *name, const char *archive)
{
    // 1.
    if (weather_state.fil_raw || weather_state.zoomed_raw || weather_state.fil_name[0])
        free_weather_mask();
    weather_state.fil_width = weather_state.fil_height = weather_state.fil_row_bytes = 0;
    // 2.-4.
    uint32_t width, height;
    if (!read_occlusion_file(name, archive, &weather_state.fil_raw, &weather_state.fil_bits, &width, &height))
        return 0;
    weather_state.fil_width = width;
    weather_state.fil_height = height;
    weather_state.fil_row_bytes = (width + 7) / 8;
    snprintf(weather_state.fil_name, sizeof weather_state.fil_name, "%s", name);
    return 1;
}

int check_weather_mask_file(const char *name, const char *archive, char *failed)
{
    uint8_t *raw, *bits;
    uint32_t width, height;
    if (!read_occlusion_file(name, archive, &raw, &bits, &width, &height)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.fil", name);
        return 0;
    }
    // bits points into the same block and is not freed separately.
    free(raw);
    return 1;
}

static int bit_at(const uint8_t *bits, uint32_t row_bytes, uint32_t x, uint32_t y)
{
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5. Nothing is
    // checked here, so callers keep x and y inside the bitmap.
    return (bits[(size_t)y * row_bytes + x / 8] >> (7 - (x & 7))) & 1;
}

void zoom_weather_mask(const Rect *rect, const uint8_t *bits, uint8_t *zoomed, uint32_t row_bytes, uint32_t width,
                       uint32_t height)
{
    // Sides and products are 64-bit, so a large rectangle cannot overflow them. With left 200 and
    // right 600, x = 799 maps to 200 + 799 x 400 / 800 = 599, the last column inside.
    int64_t tw = (int64_t)rect->right - rect->left, th = (int64_t)rect->bottom - rect->top;
    // Bits are only ever set below, so the last zoom has to be wiped first.
    memset(zoomed, 0, WEATHER_ZOOMED_BYTES);
    for (int y = 0; y < 600; y++) {
        int64_t sy = rect->top + y * th / 600;
        if (sy < 0 || sy >= height)
            continue;
        uint8_t *out = zoomed + (size_t)y * WEATHER_ZOOMED_ROW_BYTES;
        for (int x = 0; x < 800; x++) {
            int64_t sx = rect->left + x * tw / 800;
            if (sx >= 0 && sx < width && bit_at(bits, row_bytes, (uint32_t)sx, (uint32_t)sy))
                out[x / 8] |= (uint8_t)(0x80 >> (x & 7));
        }
    }
}

void rebuild_zoomed_weather_mask(const Rect *t_src)
{
    // Without a loaded bitmap nothing is allocated.
    if (!weather_state.fil_bits)
        return;
    // The buffer has the screen's size whatever the bitmap's, so later zooms reuse it. It needs no
    // clearing here, since zoom_weather_mask does that.
    if (!weather_state.zoomed_raw) {
        weather_state.zoomed_raw = (uint8_t *)malloc(WEATHER_ZOOMED_BYTES + 7);
        if (!weather_state.zoomed_raw)
            return;
        void *aligned;
        align_pointer_8(weather_state.zoomed_raw, &aligned);
        weather_state.zoomed_bits = (uint8_t *)aligned;
    }
    zoom_weather_mask(t_src, weather_state.fil_bits, weather_state.zoomed_bits, weather_state.fil_row_bytes,
                      weather_state.fil_width, weather_state.fil_height);
}

// Over the part of cell (screen coordinates) inside rect, the out bytes become 0.
static void clear_under_rect(MaskBuffer *out, Point out_origin, const Rect &cell, const Rect &rect)
{
    // Right and bottom edges are exclusive, so rectangles that merely touch give an empty overlap.
    int left = cell.left > rect.left ? cell.left : rect.left, right = cell.right < rect.right ? cell.right : rect.right;
    int top = cell.top > rect.top ? cell.top : rect.top, bottom = cell.bottom < rect.bottom ? cell.bottom : rect.bottom;
    for (int y = top; y < bottom; y++)
        if (left < right)
            memset(out->bytes + (size_t)(y - out_origin.y) * out->width + (left - out_origin.x), 0,
                   (size_t)(right - left));
}

// How much of a shape hides: all of it, or a fading sprite's part s x n >> 8
// (s x (255 - n) >> 8 when it fades out).
struct ShapeFade {
    int fading;
    // 0 to 255, how far the fade has run.
    int n;
    int out;
};

static const ShapeFade WHOLE_SHAPE = {0, 0, 0};

// Over the part of cell (screen coordinates) inside shape_rect, every out byte
// under a non-zero shape byte s becomes (255 - s') x o >> 8, s' the part of s
// the fade leaves (with every_byte, zero bytes count too). The shape mask is
// addressed from shape_origin (the screen point of its byte (0, 0)).
static void hide_under_shape(MaskBuffer *out, Point out_origin, const Rect &cell, const MaskBuffer *shape,
                             const Rect &shape_rect, Point shape_origin, ShapeFade fade = WHOLE_SHAPE,
                             int every_byte = 0)
{
    int left = cell.left > shape_rect.left ? cell.left : shape_rect.left;
    int right = cell.right < shape_rect.right ? cell.right : shape_rect.right;
    int top = cell.top > shape_rect.top ? cell.top : shape_rect.top;
    int bottom = cell.bottom < shape_rect.bottom ? cell.bottom : shape_rect.bottom;
    // The shape's own bytes bound what it can hide.
    if (left < shape_origin.x)
        left = shape_origin.x;
    if (top < shape_origin.y)
        top = shape_origin.y;
    if (right > shape_origin.x + shape->width)
        right = shape_origin.x + shape->width;
    if (bottom > shape_origin.y + shape->height)
        bottom = shape_origin.y + shape->height;
    for (int y = top; y < bottom; y++) {
        // Both pointers start at the same screen pixel, each counted from its own buffer's origin;
        // the clipping above keeps the shape's offset from going negative.
        const uint8_t *s = shape->bytes + (size_t)(y - shape_origin.y) * shape->width + (left - shape_origin.x);
        uint8_t *o = out->bytes + (size_t)(y - out_origin.y) * out->width + (left - out_origin.x);
        for (int i = 0; i < right - left; i++) {
            // A zero byte is skipped because the formula would still dim the pixel: 255 x 255 >> 8
            // = 254. With every_byte that small loss is taken.
            if (!s[i] && !every_byte)
                continue;
            // For s = 255 and n = 128, fading in leaves 127 and fading out 126. A part of 255
            // makes the pixel 0, a part of 127 turns 255 into 128 x 255 >> 8 = 127.
            int part = !fade.fading ? s[i] : fade.out ? (s[i] * (255 - fade.n)) >> 8 : (s[i] * fade.n) >> 8;
            o[i] = (uint8_t)(((255 - part) * o[i]) >> 8);
        }
    }
}

// Step 3.2: a sprite fading in motion slot A hides by its fade.
static ShapeFade sprite_fade(const Layer &l, uint32_t now)
{
    // Without a running fade the sprite hides by its full mask.
    if (!motion_slot_past_delay(&layer_move_timer) || !l.move_on || l.move_fade == 0 || l.move_fade_ms == 0)
        return WHOLE_SHAPE;
    // The unsigned difference read as signed stays right when the clock wraps: start 0xFFFFFFF0
    // and now 0x10 give 32 ms.
    int64_t e = (int64_t)(int32_t)(now - layer_move_timer.start_ms) - l.move_delay;
    if (e <= 0)
        return WHOLE_SHAPE;
    double f = (double)e / l.move_fade_ms * 255;
    // A move_fade of 1 waits one whole move_fade_ms at n = 0 and rises during the next: with 500
    // ms, e = 750 gives 382.5 - 255, so 127. Other values rise at once, and e = 250 gives 127.
    double n = l.move_fade == 1 ? f - 255 : f;
    int clamped = n <= 0 ? 0 : n >= 255 ? 255 : (int)n;
    return {1, clamped, l.move_fade < 0};
}

// The particle's own mask is only read. bits_width and bits_height clip the cell even when bits is
// null, so they must be set in either case. When 0 is returned, cell has not been written.
int build_particle_mask(Size size, Point src_pos, Point dst_pos, const uint8_t *bits, int bits_width,
                        int bits_height, int bits_row_bytes, MaskBuffer *out_mask, const MaskBuffer *particle_mask,
                        int occlude, int screen_coords, ParticleCell *cell)
{
    // 1. The cell clipped to the bitmap's area, and to the particle's mask.
    int64_t left = dst_pos.x, top = dst_pos.y, right = left + size.width, bottom = top + size.height;
    // A 20-pixel cell at x = -5 loses 5 columns: its source starts 5 further right and 15 remain.
    int64_t cut_left = left < 0 ? -left : 0, cut_top = top < 0 ? -top : 0;
    if (right > bits_width)
        right = bits_width;
    if (bottom > bits_height)
        bottom = bits_height;
    // A source corner left of the mask raises the cut until reading starts at column 0.
    if (src_pos.x + cut_left < 0)
        cut_left = -(int64_t)src_pos.x;
    if (src_pos.y + cut_top < 0)
        cut_top = -(int64_t)src_pos.y;
    int64_t w = right - left - cut_left, h = bottom - top - cut_top;
    if (!particle_mask || !particle_mask->bytes || !mask_fits(out_mask, particle_mask->width, particle_mask->height))
        return 0;
    if (src_pos.x + cut_left + w > particle_mask->width)
        w = particle_mask->width - src_pos.x - cut_left;
    if (src_pos.y + cut_top + h > particle_mask->height)
        h = particle_mask->height - src_pos.y - cut_top;
    if (w <= 0 || h <= 0)
        return 0;
    int sx = (int)(src_pos.x + cut_left), sy = (int)(src_pos.y + cut_top);
    int bx = (int)(left + cut_left), by = (int)(top + cut_top);
    // Both buffers are walked with this width, while the hiding steps use out_mask's own, so the
    // two widths must be equal.
    int stride = particle_mask->width;
    // 2.
    for (int y = 0; y < h; y++) {
        const uint8_t *from = particle_mask->bytes + (size_t)(sy + y) * stride + sx;
        uint8_t *to = out_mask->bytes + (size_t)(sy + y) * stride + sx;
        // The cell is copied afresh on each call, so what hid an earlier particle does not carry
        // over.
        memcpy(to, from, (size_t)w);
        if (bits)
            for (int x = 0; x < w; x++)
                if (bit_at(bits, (uint32_t)bits_row_bytes, (uint32_t)(bx + x), (uint32_t)(by + y)))
                    to[x] = 0;
    }
    *cell = {(int)cut_left, (int)cut_top, (int)w, (int)h};
    // 3. The sprites in front, in screen coordinates.
    if (occlude || bits) {
        // Bitmap positions become screen positions by taking off the background's scroll: bx = 500
        // with src.left = 300 lands at 200.
        int ox = screen_coords ? 0 : layers[0].src.left, oy = screen_coords ? 0 : layers[0].src.top;
        Rect screen = {bx - ox, by - oy, bx - ox + (int)w, by - oy + (int)h};
        // The screen point where out_mask's byte (0, 0) would fall: a cell at 200 with sx = 32
        // gives 168, so screen column 200 finds byte 32.
        Point out_origin = {screen.left - sx, screen.top - sy};
        // One reading serves all sprites, so their fades are taken at the same moment.
        uint32_t now = get_clock_ms();
        // Starts at 1 because layer 0 is the background the particles fall in front of.
        for (int L = 1; L < LAYER_COUNT; L++) {
            const Layer &l = layers[L];
            if (!l.visible)
                continue;
            // 3.1-3.2
            ShapeFade fade = sprite_fade(l, now);
            // A transformed sprite has a separate mask whose first byte sits at t_dst's corner.
            // Without a mask a sprite hides nothing.
            if (l.transformed) {
                if (l.t_mask.bytes)
                    hide_under_shape(out_mask, out_origin, screen, &l.t_mask, l.t_dst, {l.t_dst.left, l.t_dst.top},
                                     fade);
            } else if (l.mask.bytes) {
                // The mask covers the whole picture, of which src is the shown part: dst.left =
                // 100 and src.left = 20 put its column 0 at 80, so screen column 100 reads column
                // 20.
                hide_under_shape(out_mask, out_origin, screen, &l.mask, l.dst,
                                 {l.dst.left - l.src.left, l.dst.top - l.src.top}, fade);
            }
        }
        // 3.3 The shown parts images of the visible sprites, at the sprite's
        //     origin plus their offset.
        for (int n = 0; n < PARTS_IMAGE_COUNT && n < SPRITE_COUNT; n++) {
            // Image n belongs to layer n + 1, as layer 0 is not a sprite. It hides by its full
            // mask even while its sprite fades.
            const PartsImage &p = parts_images[n];
            const Layer &l = layers[n + 1];
            if (!l.visible || !p.shown || !p.mask.bytes)
                continue;
            Point at = {l.dst.left + p.x, l.dst.top + p.y};
            hide_under_shape(out_mask, out_origin, screen, &p.mask,
                             {at.x, at.y, at.x + p.mask.width, at.y + p.mask.height}, at);
        }
        // 4. So does the inset panel while it is shown: wholly without a mask.
        const InsetPanel &panel = inset_panel;
        if (panel.panel_shown) {
            Point at = {panel.panel_dst.left - panel.panel_src.left, panel.panel_dst.top - panel.panel_src.top};
            if (panel.panel_mask.bytes)
                hide_under_shape(out_mask, out_origin, screen, &panel.panel_mask, panel.panel_dst, at, WHOLE_SHAPE, 1);
            else
                clear_under_rect(out_mask, out_origin, screen, panel.panel_dst);
        }
    }
    // 5.
    return 1;
}

// Rain2's own record gets no mask from the load table, so it is redirected. A number outside the
// table gives null.
WeatherPicture *weather_mask_owner(int picture)
{
    if (picture == WEATHER_PICTURE_RAIN2)
        picture = WEATHER_PICTURE_RAIN;
    return picture >= 0 && picture < WEATHER_PICTURE_COUNT ? &weather_pictures[picture] : nullptr;
}

// Also clears up after a load that stopped halfway, when later records are still empty.
void free_weather_masks()
{
    for (WeatherPicture &p : weather_pictures) {
        free_mask_buffer(&p.work);
        free_mask_buffer(&p.mask);
    }
}

int load_weather_masks()
{
    for (const WeatherMaskFile &f : weather_mask_files) {
        char name[GAME_NAME_BYTES + 4];
        WeatherPicture &p = weather_pictures[f.picture];
        // The order matters: the name is needed for the load, and the work buffer takes its size
        // from the mask just loaded.
        if (!format_interface_file(f.file, f.petal, name, sizeof name) || !load_mask_buffer(select_image_archive(name), name, 1, &p.mask) ||
            (f.with_work && !create_mask_buffer(&p.work, p.mask.width, p.mask.height))) {
            free_weather_masks();
            return 0;
        }
    }
    return 1;
}

int weather_keeps_spawn_times(const WeatherState *state)
{
    // The sun and the lights keep a tick-time sum there, not a time.
    return state->active && state->type != WEATHER_SUN && state->type != WEATHER_LIGHTS;
}

// Moving the start times by the pause leaves the elapsed time unchanged: a spawn at 1000 becomes
// 1300 after 300 ms. Sun and lights are skipped, since their sum would grow by the pause.
void shift_weather_timers(uint32_t interval_ms)
{
    if (!weather_keeps_spawn_times(&weather_state))
        return;
    for (uint32_t &t : weather_state.last_spawn)
        t += interval_ms;
}
