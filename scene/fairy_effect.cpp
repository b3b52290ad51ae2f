// The fairy dust's burst, its sparks and their drawing. Owns `fairy_effect`.
#include "scene/fairy_effect.h"

#include <cmath>
#include <cstdlib>

#include "archive/image_loader.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/random.h"
#include "scene/mask_rect.h"

// Draws a burst of falling, fading sparks strewn along a curve through four points.
// create_fairy_effect loads the picture and mask, start_fairy_effect builds one heap record per
// spark with a growing delay, and draw_fairy_effect blends the live sparks and advances their
// counters. A nonzero error makes start, stop and draw do nothing. The running flag stays set
// after the last spark has faded, until the burst is stopped or replaced.
FairyEffect *fairy_effect = nullptr;

int create_fairy_effect()
{
    // Zeroed memory means no error, no burst and no sparks. The global is overwritten, so an
    // existing effect must be destroyed first.
    fairy_effect = (FairyEffect *)calloc(1, sizeof(FairyEffect));
    if (!fairy_effect)
        return 0;
    fairy_effect->plane = FAIRY_PLANE;
    const InterfaceFile &image = interface_files[INTERFACE_FAIRY_PICTURE];
    const InterfaceFile &mask = interface_files[INTERFACE_FAIRY_MASK];
    int bits = 0;
    // A failed load still returns 1 and leaves an effect that is switched off by its error. The
    // mask is tried only after the picture, since its size is checked against the picture's.
    if (!load_image_to_plane_with_info(image.name, FAIRY_PLANE, 1, &fairy_effect->image, &bits, image.archive))
        fairy_effect->error = -1;
    else if (!load_mask_buffer(mask.archive, mask.name, 1, &fairy_effect->mask) ||
             !mask_fits(&fairy_effect->mask, (int)fairy_effect->image.width, (int)fairy_effect->image.height))
        fairy_effect->error = -2;
    return 1;
}

void destroy_fairy_effect()
{
    if (!fairy_effect)
        return;
    // Must come before the record is freed, since the sparks are reached through it. With an error
    // set it returns early, but then start_fairy_effect has made no sparks.
    stop_fairy_effect();
    free_mask_buffer(&fairy_effect->mask);
    release_plane(FAIRY_PLANE);
    free(fairy_effect);
    fairy_effect = nullptr;
}

// Deletes every spark of the burst.
static void free_sparks()
{
    // Entries may be null where a spark could not be allocated; free accepts that.
    for (int k = 0; k < fairy_effect->count; k++)
        free(fairy_effect->particles[k]);
    free(fairy_effect->particles);
    fairy_effect->particles = nullptr;
    fairy_effect->count = 0;
}

void stop_fairy_effect()
{
    if (!fairy_effect || fairy_effect->error != 0 || !fairy_effect->running)
        return;
    free_sparks();
    fairy_effect->running = 0;
}

// Cubic through four values at the times 0, 0.25, 0.7 and 1. At t = 0.25 the other three terms
// each contain a zero factor, so the result is values[1]. Between the nodes the curve may go
// beyond the given values.
double lagrange_4(const double values[4], double t)
{
    static const double nodes[4] = {0.0, 0.25, 0.7, 1.0};
    double sum = 0;
    for (int i = 0; i < 4; i++) {
        double term = values[i];
        for (int j = 0; j < 4; j++)
            if (j != i)
                term *= (t - nodes[j]) / (nodes[i] - nodes[j]);
        sum += term;
    }
    return sum;
}

int start_fairy_effect(int32_t column, uint32_t total_ms, uint32_t interval_ms, const int32_t path[8],
                       int32_t mirror)
{
    // 1.
    if (!fairy_effect || fairy_effect->error != 0)
        return 0;
    stop_fairy_effect();
    // 2.
    FairyEffect &f = *fairy_effect;
    // Also guards the division that gives the number of sparks.
    if (interval_ms == 0)
        interval_ms = 15;
    f.cell_column = column;
    f.life_ms = FAIRY_LIFE_MS;
    f.interval_ms = (int32_t)interval_ms;
    for (int i = 0; i < FAIRY_PATH_VALUES; i++)
        f.path[i] = path[i];
    f.running = 1;
    // 3.
    uint32_t count = total_ms / interval_ms;
    // For 1000 ms at 15 ms the division gives 66 before this cap. A total of 0 gives no sparks, so
    // the division by total_ms in the loop is not reached.
    if (count > FAIRY_MAX_SPARKS)
        count = FAIRY_MAX_SPARKS;
    f.particles = count ? (FairyParticle **)calloc(count, sizeof(FairyParticle *)) : nullptr;
    // If the array cannot be allocated the count is 0, and the burst runs without sparks.
    f.count = f.particles ? (int32_t)count : 0;
    // 4.
    double xs[4] = {(double)path[0], (double)path[2], (double)path[4], (double)path[6]};
    double ys[4] = {(double)path[1], (double)path[3], (double)path[5], (double)path[7]};
    for (int32_t k = 0; k < f.count; k++) {
        uint32_t offset = (uint32_t)k * interval_ms;
        double t = (double)offset / total_ms;
        // Each spark takes two random numbers, x first and then y, before its allocation is tried,
        // so a failed allocation does not shift the sequence for later sparks.
        int px = (int)std::trunc(lagrange_4(xs, t)) + next_random() % 50;
        int py = (int)std::trunc(lagrange_4(ys, t)) + next_random() % 50 - 25;
        FairyParticle *spark = (FairyParticle *)calloc(1, sizeof(FairyParticle));
        if (!spark)
            continue;  // an empty entry, skipped when drawing
        spark->alive = 1;
        spark->x = px;
        spark->y = py;
        // The delay matches the spark's place on the curve: at 15 ms apart, spark 3 waits 45 ms.
        // Spark 0 has no delay and is marked started at once.
        spark->life = {0, 1, 0, FAIRY_LIFE_MS, offset == 0, offset, 0};
        f.particles[k] = spark;
    }
    // 5.
    f.mirror = mirror;
    return 1;
}

int fairy_particle_state(const FairyParticle *spark, Point *point, int *alpha)
{
    const ProgressCounter &c = spark->life;
    // Waiting and finished sparks give 0 and leave point and alpha unwritten.
    if (!c.started || (c.period != 0 && c.value >= c.period))
        return 0;
    // Progress drifts the spark 100 left and 300 down over its life. From (300, 100), halfway
    // through, it is at (250, 250) with alpha 127.
    double p = c.active && c.period ? (double)c.value / c.period : 0.0;
    point->x = (int)std::trunc(spark->x - 100 * p);
    point->y = (int)std::trunc(spark->y + 300 * p);
    *alpha = (int)std::trunc((1 - p) * 255);
    return 1;
}

int draw_fairy_effect(uint32_t elapsed_ms)
{
    // 1.
    if (!fairy_effect || fairy_effect->error != 0)
        return 0;
    FairyEffect &f = *fairy_effect;
    if (!f.running)
        return 1;
    // 2.-3.
    int cx = f.cell_column * FAIRY_CELL;
    Rect cell = {cx, 0, cx + FAIRY_CELL, FAIRY_CELL};
    for (int32_t k = 0; k < f.count; k++) {
        FairyParticle *spark = f.particles[k];
        if (!spark)
            continue;
        Point at;
        int alpha = 0;
        if (fairy_particle_state(spark, &at, &alpha)) {
            MaskRectBackup backup;
            // All sparks share one mask, so it is scaled to this spark's alpha, used for the spark
            // and its mirror image, and restored before the next spark scales it.
            scale_mask_rect(&cell, &backup, alpha, &f.mask);
            blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, FAIRY_PLANE, at, at, {cx, 0},
                         {FAIRY_CELL, FAIRY_CELL}, 255, &f.mask, BLEND_MASK);
            if (f.mirror) {
                // Reflects the position across an 800-wide screen: 250 becomes 550. The picture
                // cell itself is not flipped.
                Point mirrored = {800 - at.x, at.y};
                blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, FAIRY_PLANE, mirrored, mirrored, {cx, 0},
                             {FAIRY_CELL, FAIRY_CELL}, 255, &f.mask, BLEND_MASK);
            }
            restore_mask_rect(&backup);
        }
        // Outside the visibility test on purpose: a waiting spark needs the elapsed time to get
        // through its delay.
        advance_counter(&spark->life, elapsed_ms);
    }
    return 1;
}
