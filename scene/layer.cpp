// Layer records, their saved layout and the layer operations that need no
// image loading. Owns `layers`, `sprite_colour_filters`, `image_filter_routines`.
#include "scene/layer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "archive/little_endian.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "scene/layer_animation.h"

// Holds the layer records and turns them into a fixed 336-byte saved form and back. Four tables
// pair record offsets with `Layer` members, and writer and reader walk the same tables, so both
// sides agree on the layout. The reader fills a local copy, checks it and hands it over only when
// everything passes. The placing and filtering operations change the record or the planes and set
// `transform_dirty` on a transformed layer. Animated layers lean on the layer animation code for
// the number of images to filter and for releasing their planes, which has to happen while their
// set name is still known.
Layer layers[LAYER_COUNT];
int32_t sprite_colour_filters[SPRITE_COUNT];
// Indexed directly by `filter_kind`, so the order has to follow `LayerFilterKind`: entry 0
// sharpens, entry 1 blurs. A kind outside 0 and 1 must be refused before it gets here.
const ImageFilterRoutine image_filter_routines[2] = {sharpen_plane, blur_plane};

// The saved layout: every field at its offset, pointer slots 4 bytes wide.
enum LayerOffset {
    // These offsets are the saved format itself. Moving one makes records already written
    // unreadable, whatever order the members of `Layer` have in memory.
    OFF_CHANGED = 0,
    OFF_VISIBLE = 4,
    OFF_ANIMATED = 8,
    OFF_ADDITIVE = 12,
    OFF_DIFF_MASK = 16,
    OFF_SRC = 20,
    OFF_DST = 36,
    OFF_MASK_RAW = 52,
    OFF_MASK = 56,
    OFF_BACKDROP = 60,
    OFF_NAME = 64,
    OFF_COLOUR_FILTER = 80,
    OFF_FILTER_KIND = 84,
    OFF_FILTER_STRENGTH = 88,
    OFF_MOVE_FADE = 92,
    OFF_MOVE_ON = 96,
    OFF_SHAKE = 100,
    OFF_RESERVED = 104,
    OFF_MOVE_DX = 108,
    OFF_MOVE_DY = 110,
    OFF_MOVE_FROM = 112,
    OFF_MOVE_MS = 128,
    OFF_MOVE_FADE_MS = 132,
    OFF_MOVE_DELAY = 136,
    OFF_ZOOM_X = 144,
    OFF_ZOOM_Y = 152,
    OFF_ANGLE = 160,
    OFF_TRANSFORMED = 168,
    OFF_ZOOM_FADE = 172,
    OFF_TRANSFORM_DIRTY = 176,
    OFF_TRANSFORM_VALID = 180,
    OFF_T_SRC = 184,
    OFF_T_DST = 200,
    OFF_T_MASK_RAW = 216,
    OFF_T_MASK = 220,
    OFF_HALF_SRC_W = 224,
    OFF_HALF_SRC_H = 232,
    OFF_PIVOT_X = 240,
    OFF_PIVOT_Y = 248,
    OFF_ZOOM_ON = 256,
    OFF_ZOOM_X_FROM = 264,
    OFF_ZOOM_X_TO = 272,
    OFF_ZOOM_Y_FROM = 280,
    OFF_ZOOM_Y_TO = 288,
    OFF_CENTRE_FROM = 296,
    OFF_ZOOM_MS = 304,
    OFF_ZOOM_FADE_MS = 308,
    OFF_ZOOM_DELAY = 312,
    OFF_ANGLE_UP = 316,
    OFF_ANGLE_FROM = 320,
    OFF_ANGLE_AMOUNT = 328,
};

// Each field ends where the next begins (padding only where the layout has it).
static_assert(OFF_DST == OFF_SRC + 16 && OFF_MASK_RAW == OFF_DST + 16 && OFF_BACKDROP == OFF_MASK + 4);
static_assert(OFF_COLOUR_FILTER == OFF_NAME + 16 && OFF_MOVE_DX == OFF_RESERVED + 4);
static_assert(OFF_MOVE_FROM == OFF_MOVE_DY + 2 && OFF_MOVE_MS == OFF_MOVE_FROM + 16);
// The delay at 136 ends at 140; the first double starts at 144, the next multiple of 8.
static_assert(OFF_ZOOM_X == OFF_MOVE_DELAY + 4 + 4, "4 bytes of padding before the doubles");
static_assert(OFF_T_DST == OFF_T_SRC + 16 && OFF_T_MASK_RAW == OFF_T_DST + 16 && OFF_HALF_SRC_W == OFF_T_MASK + 4);
static_assert(OFF_ZOOM_X_FROM == OFF_ZOOM_ON + 4 + 4, "4 bytes of padding before the doubles");
static_assert(OFF_ZOOM_MS == OFF_CENTRE_FROM + 8 && OFF_ANGLE_FROM == OFF_ANGLE_UP + 4);
// The last double starts at 328 and ends at 336, the size of the whole record.
static_assert((int)LAYER_RECORD_SIZE == OFF_ANGLE_AMOUNT + 8 && (int)LAYER_NAME_CAPACITY == 16);

// Script coordinates are 16-bit; images at most 16384 pixels wide.
static const int32_t LAYER_COORDINATE_LIMIT = 1 << 20;

static void put_i32(uint8_t *out, int offset, int32_t v)
{
    write_u32_le(out + offset, (uint32_t)v);
}

static int32_t get_i32(const uint8_t *in, int offset)
{
    return (int32_t)read_u32_le(in + offset);
}

// Copies the bits out with memcpy, as reading a double through an integer pointer would break the
// aliasing rules. The low word goes first: 1.0 is written as the words 0 and 0x3FF00000.
static void put_double(uint8_t *out, int offset, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, 8);
    write_u32_le(out + offset, (uint32_t)bits);
    write_u32_le(out + offset + 4, (uint32_t)(bits >> 32));
}

static double get_double(const uint8_t *in, int offset)
{
    // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    uint64_t bits = read_u32_le(in + offset) | ((uint64_t)read_u32_le(in + offset + 4) << 32);
    double v;
    memcpy(&v, &bits, 8);
    return v;
}

static void put_rect(uint8_t *out, int offset, const Rect &r)
{
    put_i32(out, offset, r.left);
    put_i32(out, offset + 4, r.top);
    put_i32(out, offset + 8, r.right);
    put_i32(out, offset + 12, r.bottom);
}

static Rect get_rect(const uint8_t *in, int offset)
{
    return Rect{get_i32(in, offset), get_i32(in, offset + 4), get_i32(in, offset + 8), get_i32(in, offset + 12)};
}

// The 32-bit fields of the record, in one table for the writer and the reader.
struct LayerWord {
    int offset;
    // A pointer to member names the field without a record, so the writer can apply it to its
    // source and the reader to its local copy.
    int32_t Layer::*field;
};

// A new 32-bit field needs one row here and an offset above, and is then both saved and loaded.
// Fields of another shape (the name, the 16-bit move distances, the centre pair) are handled by
// hand in both functions.
static const LayerWord layer_words[] = {
    {OFF_CHANGED, &Layer::changed},
    {OFF_VISIBLE, &Layer::visible},
    {OFF_ANIMATED, &Layer::animated},
    {OFF_ADDITIVE, &Layer::additive},
    {OFF_COLOUR_FILTER, &Layer::colour_filter},
    {OFF_FILTER_KIND, &Layer::filter_kind},
    {OFF_FILTER_STRENGTH, &Layer::filter_strength},
    {OFF_MOVE_FADE, &Layer::move_fade},
    {OFF_MOVE_ON, &Layer::move_on},
    {OFF_SHAKE, &Layer::shake},
    {OFF_RESERVED, &Layer::reserved},
    {OFF_TRANSFORMED, &Layer::transformed},
    {OFF_ZOOM_FADE, &Layer::zoom_fade},
    {OFF_TRANSFORM_DIRTY, &Layer::transform_dirty},
    {OFF_TRANSFORM_VALID, &Layer::transform_valid},
    {OFF_ZOOM_ON, &Layer::zoom_on},
    {OFF_ANGLE_UP, &Layer::angle_up},
};

struct LayerUnsigned {
    int offset;
    uint32_t Layer::*field;
};

static const LayerUnsigned layer_unsigned_words[] = {
    {OFF_DIFF_MASK, &Layer::diff_mask},       {OFF_BACKDROP, &Layer::backdrop},
    {OFF_MOVE_MS, &Layer::move_ms},           {OFF_MOVE_FADE_MS, &Layer::move_fade_ms},
    {OFF_MOVE_DELAY, &Layer::move_delay},     {OFF_ZOOM_MS, &Layer::zoom_ms},
    {OFF_ZOOM_FADE_MS, &Layer::zoom_fade_ms}, {OFF_ZOOM_DELAY, &Layer::zoom_delay},
};

struct LayerDouble {
    int offset;
    double Layer::*field;
};

// The reader also uses this table for its finiteness check, so a double added here is checked as
// well as loaded.
static const LayerDouble layer_doubles[] = {
    {OFF_ZOOM_X, &Layer::zoom_x},           {OFF_ZOOM_Y, &Layer::zoom_y},
    {OFF_ANGLE, &Layer::angle},             {OFF_HALF_SRC_W, &Layer::half_src_w},
    {OFF_HALF_SRC_H, &Layer::half_src_h},   {OFF_PIVOT_X, &Layer::pivot_x},
    {OFF_PIVOT_Y, &Layer::pivot_y},         {OFF_ZOOM_X_FROM, &Layer::zoom_x_from},
    {OFF_ZOOM_X_TO, &Layer::zoom_x_to},     {OFF_ZOOM_Y_FROM, &Layer::zoom_y_from},
    {OFF_ZOOM_Y_TO, &Layer::zoom_y_to},     {OFF_ANGLE_FROM, &Layer::angle_from},
    {OFF_ANGLE_AMOUNT, &Layer::angle_amount},
};

struct LayerRect {
    int offset;
    Rect Layer::*field;
};

// The reader's range check runs over these rows too; a rectangle saved outside the table would go
// unchecked.
static const LayerRect layer_rects[] = {
    {OFF_SRC, &Layer::src},
    {OFF_DST, &Layer::dst},
    {OFF_MOVE_FROM, &Layer::move_from},
    {OFF_T_SRC, &Layer::t_src},
    {OFF_T_DST, &Layer::t_dst},
};

void write_layer_record(const Layer *layer, uint8_t out[LAYER_RECORD_SIZE])
{
    memset(out, 0, LAYER_RECORD_SIZE);  // padding and the four pointer slots stay 0
    for (const LayerWord &w : layer_words)
        put_i32(out, w.offset, layer->*w.field);
    for (const LayerUnsigned &w : layer_unsigned_words)
        write_u32_le(out + w.offset, layer->*w.field);
    for (const LayerDouble &d : layer_doubles)
        put_double(out, d.offset, layer->*d.field);
    for (const LayerRect &r : layer_rects)
        put_rect(out, r.offset, layer->*r.field);
    memcpy(out + OFF_NAME, layer->name, LAYER_NAME_CAPACITY);
    // The signed distance keeps its 16 bits: -1 is stored as 0xFFFF, and the reader's cast to
    // int16_t makes it -1 again.
    write_u16_le(out + OFF_MOVE_DX, (uint16_t)layer->move_dx);
    write_u16_le(out + OFF_MOVE_DY, (uint16_t)layer->move_dy);
    put_i32(out, OFF_CENTRE_FROM, layer->centre_from[0]);
    put_i32(out, OFF_CENTRE_FROM + 4, layer->centre_from[1]);
}

// Works on a zeroed local record, which is why the mask pointers come out empty: their slots are
// in none of the tables. The single assignment at the end keeps a refused record from leaving a
// half-filled layer behind.
int read_layer_record(const uint8_t in[LAYER_RECORD_SIZE], Layer *layer)
{
    Layer l = {};
    for (const LayerWord &w : layer_words)
        l.*w.field = get_i32(in, w.offset);
    for (const LayerUnsigned &w : layer_unsigned_words)
        l.*w.field = read_u32_le(in + w.offset);
    for (const LayerDouble &d : layer_doubles)
        l.*d.field = get_double(in, d.offset);
    for (const LayerRect &r : layer_rects)
        l.*r.field = get_rect(in, r.offset);
    memcpy(l.name, in + OFF_NAME, LAYER_NAME_CAPACITY);
    l.move_dx = (int16_t)read_u16_le(in + OFF_MOVE_DX);
    l.move_dy = (int16_t)read_u16_le(in + OFF_MOVE_DY);
    l.centre_from[0] = get_i32(in, OFF_CENTRE_FROM);
    l.centre_from[1] = get_i32(in, OFF_CENTRE_FROM + 4);
    // A name must end inside its field; a filtered layer has a known kind and
    // a positive strength, or the restore would run an unknown routine.
    if (memchr(l.name, 0, LAYER_NAME_CAPACITY) == nullptr)
        return 0;
    // With a strength of 0 the kind is not looked at, because an unfiltered layer takes whatever
    // kind is applied next.
    if (l.filter_strength < 0 || (l.filter_strength > 0 && l.filter_kind != LAYER_FILTER_SHARPEN &&
                                  l.filter_kind != LAYER_FILTER_BLUR))
        return 0;
    // Rectangles far beyond anything a script can place, or factors that are
    // no numbers, would overflow the clipping and the transforms.
    for (const LayerRect &r : layer_rects) {
        const Rect &v = l.*r.field;
        // Each edge is tested by itself and the limit is inclusive: 1048576 passes, 1048577 is
        // refused. The order of the edges is not checked, so right may lie left of left.
        for (int32_t c : {v.left, v.top, v.right, v.bottom})
            if (c < -LAYER_COORDINATE_LIMIT || c > LAYER_COORDINATE_LIMIT)
                return 0;
    }
    for (const LayerDouble &d : layer_doubles)
        if (!std::isfinite(l.*d.field))
            return 0;
    *layer = l;
    return 1;
}

int layer_base_plane(int layer)
{
    // Image k of a layer lies in plane base + k - 1. Layer 1 starts at 14 + 101 = 115 and layer 2
    // at 216, so the blocks follow each other without a gap.
    return PLANE_LAYER_BASE + LAYER_IMAGE_PLANES * layer;
}

static int valid_layer(int layer)
{
    return layer >= 0 && layer < LAYER_COUNT;
}

static int valid_sprite(int n)
{
    return n >= 0 && n < SPRITE_COUNT;
}

// The backdrop is reset on hiding as well as on showing, so a colour meant to stay behind a hidden
// background has to be set after this call.
void show_background_layer(int on)
{
    layers[0].visible = on != 0;
    layers[0].backdrop = 0;
}

// Sprite n lives in record n + 1, as record 0 is the background. A sprite number out of range is
// ignored.
void show_sprite_layer(int n, int on)
{
    if (valid_sprite(n))
        layers[n + 1].visible = on != 0;
}

void set_sprite_additive(int n, int on)
{
    if (valid_sprite(n))
        layers[n + 1].additive = on != 0;
}

// The background moves by its source window, always 800 x 600, while its destination stays as it
// is. Nothing is clipped here: the window may reach past the picture.
void place_background(int x, int y)
{
    Layer &l = layers[0];
    l.src = Rect{x, y, x + 800, y + 600};
    // A transformed layer is drawn from its transform plane, which would go on showing the old
    // window until it is rebuilt.
    if (l.transformed)
        l.transform_dirty = 1;
}

// Takes the size from the sprite's base plane, so the image has to be loaded first. A 200 x 300
// image placed at (50, 40) gets the destination (50, 40, 250, 340).
void place_sprite(int n, int x, int y)
{
    if (!valid_sprite(n))
        return;
    Layer &l = layers[n + 1];
    int w = 0, h = 0;
    get_plane_size(layer_base_plane(n + 1), &w, &h);
    l.dst = Rect{x, y, x + w, y + h};
    if (l.transformed)
        l.transform_dirty = 1;
}

void set_sprite_colour_filter(int n, int filter)
{
    // The cast keeps the low byte with its sign, so 255 is stored as -1. The image already loaded
    // does not change.
    if (valid_sprite(n))
        sprite_colour_filters[n] = (int8_t)filter;
}

// Filters the pixels in place, so strengths add up in the planes as they do in the record. With
// `restoring` set, the record already holds the kind and the sum: the check for another kind is
// passed over and the sum is left alone.
int apply_layer_filter(int layer, int kind, int strength, int restoring)
{
    if (!valid_layer(layer) || (kind != LAYER_FILTER_SHARPEN && kind != LAYER_FILTER_BLUR) || strength <= 0)
        return 0;
    Layer &l = layers[layer];
    // 1. One kind per layer.
    if (!restoring && l.filter_strength != 0 && l.filter_kind != kind)
        return 0;
    // 2. The base plane, through the sprite's mask.
    ImageFilterRoutine routine = image_filter_routines[kind];
    // The background and a sprite without mask bytes are filtered without a mask.
    MaskBuffer *mask = (layer > 0 && l.mask.bytes) ? &l.mask : nullptr;
    if (!routine(layer_base_plane(layer), mask, strength))
        return 0;
    // 3.-4. An animation's frames (images 2 onward) without a mask.
    if (l.animated) {
        // Image 1 was handled above as the base plane, so the loop starts at 2, which is plane
        // base + 1.
        int count = count_animation_images(layer);
        for (int k = 2; k <= count; k++)
            if (!routine(layer_base_plane(layer) + k - 1, nullptr, strength))
                return 0;
    }
    // 5.-6.
    if (!restoring) {
        // Strength 2 followed by 3 leaves 5. A sum other than 0 also fixes the kind for later
        // calls.
        l.filter_strength += strength;
        l.filter_kind = kind;
    }
    // The transform plane still holds the unfiltered pixels.
    if (l.transformed)
        l.transform_dirty = 1;
    return 1;
}

// Name, visibility and rectangles stay in the record, and the base plane of a still image is not
// released here.
void release_layer(int layer)
{
    if (!valid_layer(layer))
        return;
    free_mask_buffer(&layers[layer].mask);
    free_mask_buffer(&layers[layer].t_mask);
    // The flag is read before it is cleared below. With keep 0 the animation record is zeroed
    // along with the release of its planes, so tracks and placements are gone afterwards.
    if (layers[layer].animated)
        release_layer_images(layer, 0);
    layers[layer].animated = 0;
}
