// The fairy dust: a burst of glittering 8 x 8 sparks laid along a curve
// through four points, each drifting left and down while it fades out over
// two seconds. Owns `fairy_effect` (made at game start, null without memory).
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "common/progress_counter.h"
#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    FAIRY_PLANE = 2006,
    FAIRY_LIFE_MS = 2000,
    FAIRY_CELL = 8,
    FAIRY_PATH_VALUES = 8,
    // A burst's sparks are kept in memory all at once: the count is capped so
    // that a script's total and interval cannot ask for billions of them.
    FAIRY_MAX_SPARKS = 65536,
};

struct FairyParticle {
    int32_t alive;
    int32_t x, y;           // start point
    ProgressCounter life;   // run once over 2000 ms after its start offset
};

struct FairyEffect {
    int32_t error;          // 0 usable; -1 the picture failed to load; -2 its mask
    int32_t running;
    int32_t mirror;         // each spark also drawn at 800 - x
    int32_t cell_column;    // the spark cell at (column x 8, 0)
    int32_t interval_ms;
    int32_t life_ms;
    int32_t path[FAIRY_PATH_VALUES]; // x1, y1 .. x4, y4
    int32_t plane;
    ImageEntry image;
    MaskBuffer mask;        // rows of the picture's width
    int32_t count;
    FairyParticle **particles; // count entries, owned; an entry may be null
};

extern FairyEffect *fairy_effect;

// Makes fairy_effect and loads "fairy.gux" and "fairy.msk" from "effect.arc"
// (a failure leaves it broken, error -1 or -2). 0 only without memory.
int create_fairy_effect();
void destroy_fairy_effect();

// A new burst of total / interval sparks (interval 0 counts as 15 ms) along
// the path. 1, or 0 when the effect is broken or missing.
int start_fairy_effect(int32_t column, uint32_t total_ms, uint32_t interval_ms, const int32_t path[8],
                       int32_t mirror);
void stop_fairy_effect();

// Draws the sparks onto plane 1 and advances them by elapsed ms. 0 when broken.
int draw_fairy_effect(uint32_t elapsed_ms);

// The spark's point and alpha now; 0 when it has not started or has ended.
int fairy_particle_state(const FairyParticle *spark, Point *point, int *alpha);

// The cubic through (0, v0), (0.25, v1), (0.7, v2), (1, v3) at t.
double lagrange_4(const double values[4], double t);
