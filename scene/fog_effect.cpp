// The fog: its counters, strength and drift, the tiled draw through the
// mask, and its slot-file record. Owns `fog_effect`.
#include "scene/fog_effect.h"

#include <cmath>
#include <cstdlib>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "scene/mask_rect.h"

// Covers a plane with one flat colour seen through a mask, and makes that mask drift and pulse
// with time. Starting the fog stores its settings, restarts three counters and asks for a refill
// of the colour plane. Advancing moves the counters, and the next draw turns their ratios into one
// strength and two offsets. Each drawn piece scales the shared mask and puts it back, so no frame
// builds on the one before. Start, stop, fog_strength and fog_offsets need fog_effect to exist;
// destroy, clear, advance, draw and load do nothing without it, and save writes an idle record.
FogEffect *fog_effect = nullptr;

enum {
    FOG_WIDTH = 800,
    FOG_HEIGHT = 600,
    // The record's offsets.
    REC_RUNNING = 0,
    REC_ALPHA_LOW = 4,
    REC_ALPHA_HIGH = 8,
    REC_COLOUR = 12,
    REC_X_AMPLITUDE = 16,
    REC_Y_AMPLITUDE = 20,
    REC_X_PERIOD = 24,
    REC_Y_PERIOD = 28,
    REC_ALPHA_PERIOD = 32,
};
// The last field closes the record: 32 + 4 = 36 bytes. A field added after it has to move this
// check and FOG_RECORD_BYTES together.
static_assert(REC_ALPHA_PERIOD + 4 == FOG_RECORD_BYTES);

int create_fog_effect()
{
    // Zeroed memory is the idle state: not running, no counter active, and a mask without bytes,
    // which draw_fog_effect takes as nothing to draw.
    fog_effect = (FogEffect *)calloc(1, sizeof(FogEffect));
    if (!fog_effect)
        return 0;
    fog_effect->plane = FOG_PLANE;
    create_plane(FOG_PLANE, FOG_WIDTH, FOG_HEIGHT);
    // The mask is tiled over the screen by offsets into 800 x 600.
    const InterfaceFile &mask = interface_files[INTERFACE_FOG_MASK];
    // Extra rows are accepted, since drawing reads only rows 0 to 599; any other width is refused.
    // The function returns 1 either way.
    if (load_mask_buffer(mask.archive, mask.name, 1, &fog_effect->mask) &&
        (fog_effect->mask.width != FOG_WIDTH || fog_effect->mask.height < FOG_HEIGHT))
        free_mask_buffer(&fog_effect->mask);
    return 1;
}

void destroy_fog_effect()
{
    if (!fog_effect)
        return;
    release_plane(FOG_PLANE);
    // The mask goes before the struct that holds it, and the pointer is cleared last so that later
    // calls find no fog.
    free_mask_buffer(&fog_effect->mask);
    free(fog_effect);
    fog_effect = nullptr;
}

// An endless counter over period, running only with a period.
static void restart_counter(ProgressCounter *c, int32_t period)
{
    *c = {-1, period != 0, 0, (uint32_t)period, 1, 0, 0};
}

void start_fog_effect(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha_low, uint8_t alpha_high,
                      int16_t alpha_period, int16_t x_amplitude, int16_t x_period, int16_t y_amplitude,
                      int16_t y_period)
{
    FogEffect &f = *fog_effect;
    // Blue comes first here; the refill in draw_fog_effect and the saved bytes both depend on this
    // order.
    f.colour[0] = blue;
    f.colour[1] = green;
    f.colour[2] = red;
    f.alpha_low = alpha_low;
    f.alpha_high = alpha_high;
    f.alpha_period = alpha_period;
    f.x_amplitude = x_amplitude;
    f.x_period = x_period;
    f.y_amplitude = y_amplitude;
    f.y_period = y_period;
    f.running = 1;
    f.refill = 1;
    // A period of 0 leaves its counter inactive, so that one drift or the pulse stands still while
    // the others run.
    restart_counter(&f.alpha_counter, f.alpha_period);
    restart_counter(&f.x_counter, f.x_period);
    restart_counter(&f.y_counter, f.y_period);
}

// Only the counters lose their periods. The fog's own period, amplitude, colour and limit fields
// stay, so a save after this still writes them, with running 0.
void stop_fog_effect()
{
    FogEffect &f = *fog_effect;
    f.running = 0;
    for (ProgressCounter *c : {&f.x_counter, &f.y_counter, &f.alpha_counter}) {
        c->active = 0;
        c->value = 0;
        c->period = 0;
    }
}

void clear_fog_effect()
{
    if (!fog_effect)
        return;
    // The mask buffer is carried over the reset by value; without this its memory would be lost
    // and the fog could not be drawn again.
    MaskBuffer mask = fog_effect->mask;
    *fog_effect = FogEffect{};
    fog_effect->plane = FOG_PLANE;
    fog_effect->mask = mask;
}

void advance_fog_timers(uint32_t elapsed_ms)
{
    if (!fog_effect || !fog_effect->running)
        return;
    for (ProgressCounter *c : {&fog_effect->x_counter, &fog_effect->y_counter, &fog_effect->alpha_counter})
        if (c->active)
            advance_counter(c, elapsed_ms);
}

// Rises from alpha_low to alpha_high in the first half of the period and falls back in the second.
// With limits 40 and 200, a ratio of 0.25 gives 40 + 160 x 0.5 = 120, and 0.75 gives 200 - 160 x
// 0.5 = 120.
int fog_strength()
{
    const FogEffect &f = *fog_effect;
    double p = counter_ratio(&f.alpha_counter);
    double span = f.alpha_high - f.alpha_low;
    double a = p <= 0.5 ? f.alpha_low + span * 2 * p : f.alpha_high - span * (p - 0.5) * 2;
    return (int)std::trunc(a);
}

// One drift: out to the amplitude in the first half of the period and back,
// brought into 0..size - 1.
static int drift_offset(const ProgressCounter *c, int amplitude, int size)
{
    double q = counter_ratio(c);
    int v = q <= 0.5 ? (int)std::trunc(2 * q * amplitude) : (int)std::trunc(amplitude - amplitude * (q - 0.5) * 2);
    // The remainder keeps the sign of v, so a negative drift needs size added: -50 over 800
    // becomes 750. An amplitude above the size wraps too: 1000 becomes 200.
    v %= size;
    return v < 0 ? v + size : v;
}

void fog_offsets(int *ox, int *oy)
{
    *ox = drift_offset(&fog_effect->x_counter, fog_effect->x_amplitude, FOG_WIDTH);
    *oy = drift_offset(&fog_effect->y_counter, fog_effect->y_amplitude, FOG_HEIGHT);
}

void draw_fog_effect(int plane)
{
    if (!fog_effect || !fog_effect->running)
        return;
    FogEffect &f = *fog_effect;
    // 1.
    if (f.refill) {
        // Blue lands in the high byte and red in the low one: blue 0x10, green 0x20, red 0x30 give
        // 0x102030.
        fill_surface(plane_surface(FOG_PLANE), f.colour[0] << 16 | f.colour[1] << 8 | f.colour[2]);
        f.refill = 0;
    }
    if (!f.mask.bytes)
        return;
    // 2.-3.
    int alpha = fog_strength();
    int ox, oy;
    fog_offsets(&ox, &oy);
    // 4. Fog point (ox, oy) at the plane's corner: up to two row bands and two
    //    column pieces in each.
    const int rows[2][2] = {{oy, FOG_HEIGHT - oy}, {0, oy}};      // first source row, count
    // With ox 100 and oy 50 the pieces are 700 x 550 at (0, 0), 100 x 550 at (700, 0), 700 x 50 at
    // (0, 550) and 100 x 50 at (700, 550). With an offset of 0 the second band is empty and
    // skipped.
    const int columns[2][2] = {{ox, FOG_WIDTH - ox}, {0, ox}};
    // py takes the current band's height before b moves on; the other order would read the wrong
    // band and then past the table.
    for (int b = 0, py = 0; b < 2; py += rows[b][1], b++) {
        if (rows[b][1] <= 0)
            continue;
        for (int c = 0, px = 0; c < 2; px += columns[c][1], c++) {
            if (columns[c][1] <= 0)
                continue;
            int sx = columns[c][0], sy = rows[b][0], w = columns[c][1], h = rows[b][1];
            Rect piece = {sx, sy, sx + w, sy + h};
            MaskRectBackup backup;
            scale_mask_rect(&piece, &backup, alpha, &f.mask);
            blend_planes(plane, plane, FOG_PLANE, {px, py}, {px, py}, {sx, sy}, {w, h}, 255, &f.mask, BLEND_MASK);
            // Must follow every scaled piece, or the mask would keep the reduced strength and grow
            // fainter each frame.
            restore_mask_rect(&backup);
        }
    }
}

void save_fog_effect(uint8_t out[FOG_RECORD_BYTES])
{
    FogEffect idle = {};
    const FogEffect &f = fog_effect ? *fog_effect : idle;
    write_u32_le(out + REC_RUNNING, (uint32_t)f.running);
    write_u32_le(out + REC_ALPHA_LOW, (uint32_t)f.alpha_low);
    write_u32_le(out + REC_ALPHA_HIGH, (uint32_t)f.alpha_high);
    for (int i = 0; i < 4; i++)
        out[REC_COLOUR + i] = f.colour[i];
    write_u32_le(out + REC_X_AMPLITUDE, (uint32_t)f.x_amplitude);
    write_u32_le(out + REC_Y_AMPLITUDE, (uint32_t)f.y_amplitude);
    write_u32_le(out + REC_X_PERIOD, (uint32_t)f.x_period);
    write_u32_le(out + REC_Y_PERIOD, (uint32_t)f.y_period);
    write_u32_le(out + REC_ALPHA_PERIOD, (uint32_t)f.alpha_period);
}

static int is_i16(int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

// Works on a local record and copies it out only when every check has passed, so a refused record
// leaves *out untouched.
int read_fog_record(const uint8_t *in, size_t size, FogRecord *out)
{
    if (size < FOG_RECORD_BYTES)
        return 0;
    FogRecord r;
    r.running = (int32_t)read_u32_le(in + REC_RUNNING);
    r.alpha_low = (int32_t)read_u32_le(in + REC_ALPHA_LOW);
    r.alpha_high = (int32_t)read_u32_le(in + REC_ALPHA_HIGH);
    for (int i = 0; i < 4; i++)
        r.colour[i] = in[REC_COLOUR + i];
    r.x_amplitude = (int32_t)read_u32_le(in + REC_X_AMPLITUDE);
    r.y_amplitude = (int32_t)read_u32_le(in + REC_Y_AMPLITUDE);
    r.x_period = (int32_t)read_u32_le(in + REC_X_PERIOD);
    r.y_period = (int32_t)read_u32_le(in + REC_Y_PERIOD);
    r.alpha_period = (int32_t)read_u32_le(in + REC_ALPHA_PERIOD);
    if ((r.running != 0 && r.running != 1) || r.alpha_low < 0 || r.alpha_low > 255 || r.alpha_high < 0 ||
        r.alpha_high > 255)
        return 0;
    if (!is_i16(r.x_amplitude) || !is_i16(r.y_amplitude) || !is_i16(r.x_period) || !is_i16(r.y_period) ||
        !is_i16(r.alpha_period))
        return 0;
    *out = r;
    return 1;
}

// Expects values already checked by read_fog_record. Counter positions are not part of the record,
// so a running fog begins its cycles anew.
void load_fog_effect(const FogRecord *r)
{
    if (!fog_effect)
        return;
    FogEffect &f = *fog_effect;
    f.running = r->running;
    f.alpha_low = r->alpha_low;
    f.alpha_high = r->alpha_high;
    for (int i = 0; i < 4; i++)
        f.colour[i] = r->colour[i];
    f.x_amplitude = r->x_amplitude;
    f.y_amplitude = r->y_amplitude;
    f.x_period = r->x_period;
    f.y_period = r->y_period;
    f.alpha_period = r->alpha_period;
    if (f.running) {
        restart_counter(&f.x_counter, f.x_period);
        restart_counter(&f.y_counter, f.y_period);
        restart_counter(&f.alpha_counter, f.alpha_period);
        f.refill = 1;
    }
}
