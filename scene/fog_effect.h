// The fog: a solid colour seen through a large 8-bit mask that drifts
// horizontally and vertically while its strength pulses between two limits,
// drawn into the scene right after the background. Owns `fog_effect` (made
// at game start, null without memory) and the fog's slot-file record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/progress_counter.h"
#include "graphics/mask.h"

enum {
    FOG_PLANE = 2019,
    FOG_RECORD_BYTES = 36,
};

struct FogEffect {
    int32_t plane;
    int32_t running;
    int32_t refill;          // the colour plane must be filled before the next draw
    uint8_t colour[4];       // blue, green, red, spare
    int32_t alpha_low, alpha_high;
    int32_t alpha_period;
    ProgressCounter alpha_counter;
    int32_t x_amplitude;
    int32_t y_period;
    ProgressCounter x_counter;
    int32_t y_amplitude;
    int32_t x_period;
    ProgressCounter y_counter;
    MaskBuffer mask;         // "fog.msk", 800 x 600
};

extern FogEffect *fog_effect;

// Makes fog_effect with plane 2019 and the mask "fog.msk" from "chip.arc"
// (a mask that is missing or not 800 x 600 leaves the fog undrawn). 0 only
// without memory.
int create_fog_effect();
void destroy_fog_effect();

void start_fog_effect(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha_low, uint8_t alpha_high,
                      int16_t alpha_period, int16_t x_amplitude, int16_t x_period, int16_t y_amplitude,
                      int16_t y_period);
void stop_fog_effect();

// The fog stopped and every setting back to what create_fog_effect gives it,
// its mask kept (the return to the title). Nothing without fog_effect.
void clear_fog_effect();

// While running, advances the x, y and strength counters by elapsed ms.
void advance_fog_timers(uint32_t elapsed_ms);

// The fog's strength (0..255) and its offsets into the mask now.
int fog_strength();
void fog_offsets(int *ox, int *oy);

// Draws the fog into the plane while running.
void draw_fog_effect(int plane);

// The slot-file record: nine little-endian 32-bit values.
struct FogRecord {
    int32_t running;
    int32_t alpha_low, alpha_high;
    uint8_t colour[4];
    int32_t x_amplitude, y_amplitude;
    int32_t x_period, y_period;
    int32_t alpha_period;
};

void save_fog_effect(uint8_t out[FOG_RECORD_BYTES]);

// Reads and checks a record: running 0/1, strengths 0..255 and the
// amplitudes and periods within 16 bits, as the instruction sets them.
int read_fog_record(const uint8_t *bytes, size_t size, FogRecord *out);

// Takes the record into fog_effect (when it exists); a running fog restarts
// its drifts with the saved periods and refills its colour.
void load_fog_effect(const FogRecord *record);
