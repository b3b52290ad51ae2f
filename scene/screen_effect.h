// The script's full-screen effects over the finished scene: the screen
// effect of eight types (scroll, waves, flash, line jitter, shake, window
// jitter, coloured wave) and the tint pulse. Owns `screen_effect`,
// `tint_pulse`, the tint's counter and the coloured wave's mask "fog.msk".
#pragma once
#include <cstdint>

#include "graphics/mask.h"

enum {
    SCREEN_EFFECT_JOLTS = 256,
    SCREEN_EFFECT_BYTES = 1060,
    TINT_PULSE_BYTES = 28,
    PLANE_EFFECT_SNAPSHOT = 2038,  // the scene as it was before this frame's effect
    PLANE_TINT_COLOURS = 2002,     // blue 64, green 32, red 0 (filled at game start)
    PLANE_COLOURED_WAVE = 2003,    // the coloured wave's work plane
};

enum ScreenEffectType {
    SCREEN_EFFECT_NONE = 0,
    SCREEN_EFFECT_SCROLL = 1,
    SCREEN_EFFECT_ROW_WAVE = 2,
    SCREEN_EFFECT_COLUMN_WAVE = 3,
    SCREEN_EFFECT_FLASH = 4,
    SCREEN_EFFECT_LINE_JITTER = 5,
    SCREEN_EFFECT_SHAKE = 6,
    SCREEN_EFFECT_WINDOW_JITTER = 7,
    SCREEN_EFFECT_COLOURED_WAVE = 8,
};

struct ScreenEffect {
    int32_t effect_type;
    int32_t repeats;  // left; 0 ending; negative endless (type 4 toggles -1, -2; type 5 -2 is one jolt)
    int32_t ticks;    // of the current cycle
    int32_t p0, p1, p3, p4;
    int32_t p2;       // stored, not read
    int32_t level;    // the waves' amplitude now
    int32_t jolts[SCREEN_EFFECT_JOLTS];  // type 5: jitter alpha per tick of the cycle
};

struct TintPulse {
    int32_t active;
    int32_t tint_additive;
    uint8_t peak;          // alpha at the top of the pulse
    int32_t reserved;
    int32_t alpha;         // for the next draw
    uint32_t period_tenths;
    uint32_t colour;       // 0x00BBGGRR
};

extern ScreenEffect screen_effect;
extern TintPulse tint_pulse;
extern MaskBuffer coloured_wave_mask;  // "fog.msk", loaded at game start

// Starts an effect. 1 when the instruction yields (it started with count
// above 0, or as type 5 with count -2), 0 when the script goes on. While
// effects are skipped only count -1 starts; otherwise a running effect stops.
int start_screen_effect(int32_t type, int32_t count, int32_t w0, int32_t w1, int32_t w2, int32_t w3, int32_t w4);

// No effect; the message window back home and redrawn.
void stop_screen_effect();

// 1 while an effect runs with repeats left (the script waits), resp. with a
// count of 0 or more (the decide input and a click stop it).
int screen_effect_waits();
int screen_effect_stoppable();

void start_tint_pulse(uint32_t period_tenths, uint8_t peak, int32_t additive, uint32_t colour);
void update_tint_pulse(uint32_t period_tenths, uint8_t peak, int32_t additive, uint32_t colour);
void stop_tint_pulse();

// A game is loaded: the tint's counter stops while the records are read, and
// an active tint restarts its endless counter from its period afterwards.
void stop_tint_counter();
void restart_tint_counter();

// One frame of both over plane 1; ticks are the frame's capped 15 ms steps.
void run_screen_effect(int32_t ticks);

// Game start: "fog.msk" from its image archive. 1 or 0.
int load_coloured_wave_mask();
void free_coloured_wave_mask();

// Both records off (game start, the return to the title).
void reset_screen_effects();

// The saved forms. The readers refuse values no run could have made (an
// unknown type, a cycle tick past its table); *out is written only on success.
void write_screen_effect(const ScreenEffect *effect, uint8_t out[SCREEN_EFFECT_BYTES]);
int read_screen_effect(const uint8_t in[SCREEN_EFFECT_BYTES], ScreenEffect *out);
void write_tint_pulse(const TintPulse *tint, uint8_t out[TINT_PULSE_BYTES]);
void read_tint_pulse(const uint8_t in[TINT_PULSE_BYTES], TintPulse *out);
