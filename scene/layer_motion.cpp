// Layer motion: the motion slots and their per-frame steps, the hurry modes,
// the immediate zooms and the transform geometry, the background's pan.
// Owns `layer_move_timer`, `layer_zoom_timer`, `transform_centres`,
// `transform_mode`, `stick_pan_enabled`.
#include "scene/layer_motion.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "media/voice.h"
#include "platform/random.h"
#include "scene/layer.h"
#include "script/compose.h"
#include "script/transition.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/text_links.h"

// Motions are prepared in the layer records and then driven by two shared timers. set_layer_move
// and set_layer_zoom_animation fill a layer's fields and raise its move_on or zoom_on,
// start_motion_slots or start_motions_at_reveal sets the timers running, and the step functions
// derive each frame from the elapsed time. A motion that ends lowers its flag, and a slot with no
// flag left stops. Moves change src of the background or dst of a sprite, and the transform
// functions derive t_src and t_dst from these, so they have to run again after such a change. The
// immediate zooms use the same geometry without a timer.
MotionTimer layer_move_timer;
MotionTimer layer_zoom_timer;
TransformCentre transform_centres[TRANSFORM_CENTRE_COUNT];
int32_t transform_mode;
// The pan functions at the end do not test this flag themselves.
int32_t stick_pan_enabled;

enum {
    HURRY_THIRD = 0,
    HURRY_FINISH = 2,
    HURRIED_MS = 100,
};

static const double DEGREES_TO_RADIANS = 0.017453292519943295;

// Factors and angles may come from save files: a result past any screen
// saturates instead of overflowing the integer.
static int32_t trunc_to_int(double v)
{
    // 2^29 leaves headroom: the difference of two saturated results is at most 2^30 and still fits
    // an int32_t. NaN fails the first comparison, so it is sorted out there and becomes 0.
    const double limit = 1 << 29;
    if (!(v > -limit))
        return v != v ? 0 : -(1 << 29);
    return v < limit ? (int32_t)v : (1 << 29);
}

static int32_t round_to_int(double v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return trunc_to_int(floor(v + 0.5));
}
// Script coordinates are 16-bit: saved centres beyond this are no game's.
static const int32_t CENTRE_LIMIT = 1 << 20;

void reset_layer_motions()
{
    layer_move_timer = MotionTimer{};
    layer_zoom_timer = MotionTimer{};
    // The sprites' centre returns to the screen's origin, the two background centres to the middle
    // of 800 x 600.
    transform_centres[0] = TransformCentre{0, 0};
    transform_centres[1] = transform_centres[2] = TransformCentre{400, 300};
    transform_mode = 0;
    stick_pan_enabled = 0;
}

double ease_progress(int easing, double t)
{
    // Both curves keep 0 and 1 fixed. Halfway, at t = 0.5, EASING_OUT is already at 0.75 and
    // EASING_IN only at 0.25.
    if (easing == EASING_OUT)
        return 1 - (1 - t) * (1 - t);
    if (easing == EASING_IN)
        return t * t;
    return t;
}

int motion_slot_past_delay(const MotionTimer *slot)
{
    return slot->running && !slot->delaying;
}

// Elapsed ms since a start, 0 for a start still ahead.
static uint32_t elapsed_since(uint32_t now, uint32_t start)
{
    // The unsigned difference survives a wrap of the clock: start 0xFFFFFFFB and now 5 give 10.
    // Read as signed, a start 50 ms ahead gives -50 and so 0.
    int32_t e = (int32_t)(now - start);
    return e < 0 ? 0 : (uint32_t)e;
}

void set_layer_move(int code, int dx, int dy, uint32_t ms, int fade_mode, uint32_t fade_ms, uint32_t delay)
{
    int L, shake;
    // Code 100 is refused, so the background can move but not shake.
    if (code >= 0 && code < LAYER_COUNT) {
        L = code;
        shake = 0;
    } else if (code >= 101 && code < 100 + LAYER_COUNT) {
        L = code - 100;
        shake = 1;
    } else {
        return;
    }
    Layer &l = layers[L];
    // 1.-3.
    l.shake = shake;
    l.reserved = 0;
    l.move_on = 1;
    l.move_dx = (int16_t)dx;
    l.move_dy = (int16_t)dy;
    l.move_ms = ms;
    l.move_fade = (int16_t)fade_mode;
    l.move_fade_ms = fade_ms;
    l.move_delay = delay;
    // Each step adds its offset to this saved rectangle and not to the last frame's, so rounding
    // does not build up. The background moves by its window into the picture, a sprite by its
    // place on the screen.
    l.move_from = L == 0 ? l.src : l.dst;
    // 4.
    if (ms == 0)
        l.move_on = 0;
    // This also holds for a duration of 0, which fills the fields but takes the move out again, so
    // the layer keeps its place.
    if (code == 0)
        l.visible = 1;
}

// Step 3 of the start: the background's fade blends from plane 2015, which
// holds the screen as it is (fading in) or the colour it fades out to.
static void prepare_motion_fade_plane(int slots)
{
    const Layer &bg = layers[0];
    for (int slot : {MOTION_SLOT_A, MOTION_SLOT_B}) {
        if (!(slots & slot))
            continue;
        // Both slots use the one plane. Slot B is handled last, so where both have a fade, B's
        // content is what stays.
        int fade = slot == MOTION_SLOT_A ? bg.move_fade : bg.zoom_fade;
        if (fade > 0) {
            static const Rect screen = {0, 0, 800, 600};
            if (create_plane(PLANE_MOTION_SCREEN, 800, 600)) {
                BlitListEntry list[2] = {{PLANE_MOTION_SCREEN, transition_state.front_plane, &screen, &screen, 0},
                                         {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
                blt_fast_list(list);
            }
        } else if (plane_surface(PLANE_MOTION_SCREEN)) {
            // A fade-out only fills a plane that already exists; only a fade-in creates it.
            if (fade == FADE_OUT_BLACK)
                fill_plane(PLANE_MOTION_SCREEN, 0);
            else if (fade == FADE_OUT_WHITE)
                fill_plane(PLANE_MOTION_SCREEN, 0x00FFFFFF);
        }
    }
}

static void run_motion_slots(int slots, int no_wait, int easing, uint32_t delay, uint32_t now)
{
    for (int slot : {MOTION_SLOT_A, MOTION_SLOT_B}) {
        if (!(slots & slot))
            continue;
        MotionTimer &m = slot == MOTION_SLOT_A ? layer_move_timer : layer_zoom_timer;
        m.delay_ms = delay;
        // With no common delay the slot counts as past it from the start, and pass_common_delay
        // then brings no hidden layer into view.
        m.delaying = delay != 0;
        m.running = 1;
        m.start_ms = now;
        m.no_wait = no_wait != 0;
        m.easing = (int8_t)easing;
    }
}

static void clear_layer_changes()
{
    for (Layer &l : layers)
        l.changed = 0;
}

void start_motion_slots(int slots, int no_wait, int easing, int hurry_mode, uint32_t delay, uint32_t now)
{
    // 1.
    run_motion_slots(slots, no_wait, easing, delay, now);
    // 2. Skipping hurries the motions.
    if (message_state.skip_mode || message_state.read_skip || message_effects_skipped())
        hurry_layer_motion(hurry_mode, slots);
    // 3.
    prepare_motion_fade_plane(slots);
    // 4.
    if (!script_vars[VAR_KEEP_WINDOW])
        hide_message_window(0);
    // 5.
    clear_layer_changes();
}

void start_motions_at_reveal(uint32_t now)
{
    // The slots are found from the flags raised when the motions were prepared. A slot without any
    // taking-part layer is not started.
    int slots = 0;
    for (const Layer &l : layers) {
        if (l.move_on)
            slots |= MOTION_SLOT_A;
        if (l.zoom_on)
            slots |= MOTION_SLOT_B;
    }
    if (!slots)
        return;
    run_motion_slots(slots, 1, script_vars[VAR_MOTION_EASING], 0, now);
    // Unlike start_motion_slots, this hurries without asking whether the player skips; a mode
    // other than 0 or 2 leaves the times as they are. There is no common delay here, but each
    // layer's own delay still counts.
    hurry_layer_motion(script_vars[VAR_MOTION_HURRY], slots);
    prepare_motion_fade_plane(slots);
    clear_layer_changes();
}

// Step 2.3 of slot A: a transformed layer that moved gets its transform
// again; its plane is rebuilt only when what it shows changed.
static void follow_move_with_transform(int L)
{
    Layer &l = layers[L];
    if (!l.transformed)
        return;
    // The old rectangles are copied first because the calls below overwrite them. For an unturned
    // sprite t_src changes when the screen edge cuts it differently: gliding across the middle
    // keeps its plane, sliding over the edge rebuilds it. A turned sprite has the whole of src as
    // t_src, so there the size of the clipped box decides.
    Rect old_src = l.t_src, old_dst = l.t_dst;
    int changed;
    if (L == 0) {
        compute_background_zoom(l.zoom_x, l.zoom_y, transform_centres[1].x, transform_centres[1].y);
        changed = !same_rect(old_src, l.t_src);
    } else {
        compute_sprite_transform(L - 1, l.zoom_x, l.zoom_y, l.angle);
        if (l.angle == 0.0)
            changed = !same_rect(old_src, l.t_src);
        else
            changed = old_dst.right - old_dst.left != l.t_dst.right - l.t_dst.left ||
                      old_dst.bottom - old_dst.top != l.t_dst.bottom - l.t_dst.top;
    }
    if (l.transform_valid && changed)
        l.transform_dirty = 1;
}

// A shake offset on one axis: 0..amplitude, centred (a negative amplitude
// counts by its size; -1 would otherwise divide by zero).
static int shake_offset(int amplitude)
{
    if (amplitude < 0)
        amplitude = -amplitude;
    // Amplitude 10 gives -5..5. An odd one leans to the positive side: 5 gives -2..3.
    return next_random() % (amplitude + 1) - (amplitude >> 1);
}

// The end of a fade-out: the layer is hidden over a black or white backdrop.
static void hide_after_fade_out(Layer &l, int fade)
{
    l.visible = 0;
    // Callers come here for any negative fade mode, so each one other than FADE_OUT_BLACK leaves
    // white.
    l.backdrop = fade == FADE_OUT_BLACK ? 0 : 0x00FFFFFF;
    l.name[0] = 0;
}

// Step 1 of a slot: 0 while its common delay runs. When it has passed, the
// hidden layers taking part come into view and the time counts from the
// delay's end. *e is the time since then.
static int pass_common_delay(MotionTimer *slot, int32_t Layer::*on, uint32_t now, uint32_t *e)
{
    *e = elapsed_since(now, slot->start_ms);
    if (!slot->delaying)
        return 1;
    if (*e < slot->delay_ms)
        return 0;
    slot->delaying = 0;
    // This happens once, in the frame in which the delay ends. It has to come before the zoom step
    // looks at the layers, since that drops hidden ones.
    for (Layer &l : layers)
        if (!l.visible && l.*on)
            l.visible = 1;
    // The start moves to the exact end of the delay, so a late frame loses no time: start 1000,
    // delay 500 and now 1520 give start 1500 and 20 ms elapsed.
    slot->start_ms += slot->delay_ms;
    *e -= slot->delay_ms;
    return 1;
}

// The slot stops by itself once no layer takes part any more.
static void stop_when_done(MotionTimer *slot, int32_t Layer::*on)
{
    for (const Layer &l : layers)
        if (l.*on)
            return;
    slot->running = 0;
}

int step_layer_moves(uint32_t now)
{
    // Returns 1 also in the frame in which the last move ends and the slot stops, so that the
    // final positions still count as a step.
    MotionTimer &slot = layer_move_timer;
    uint32_t e;
    // 1.
    if (!pass_common_delay(&slot, &Layer::move_on, now, &e))
        return 0;
    // 2.
    for (int L = 0; L < LAYER_COUNT; L++) {
        Layer &l = layers[L];
        // A layer's own delay counts from the end of the common one.
        if (!l.move_on || e < l.move_delay)
            continue;
        // The sum is taken in 64 bits because delay plus duration could wrap in 32. With a
        // duration of 0 the test fails, so the division below never meets a zero.
        if ((uint64_t)e < (uint64_t)l.move_delay + l.move_ms) {
            double t = ease_progress(slot.easing, (double)(e - l.move_delay) / l.move_ms);
            // For example dx 100, delay 200, duration 1000 and e 450 give 0.25 of the way: u is 25
            // when linear and 43 with EASING_OUT, as the fraction is cut off.
            int u = (int)(t * l.move_dx), v = (int)(t * l.move_dy);
            if (L == 0) {
                l.src = Rect{l.move_from.left + u, l.move_from.top + v, l.move_from.right + u, l.move_from.bottom + v};
            } else if (!l.shake) {
                l.dst = Rect{l.move_from.left + u, l.move_from.top + v, l.move_from.right + u, l.move_from.bottom + v};
            } else {
                // A shake ignores the progress: each frame draws a new offset from the saved place
                // at full strength until the time is up. An axis with amplitude 0 draws no random
                // number and is left alone.
                if (l.move_dx != 0) {
                    int r = shake_offset(l.move_dx);
                    l.dst.left = l.move_from.left + r;
                    l.dst.right = l.move_from.right + r;
                }
                if (l.move_dy != 0) {
                    int r = shake_offset(l.move_dy);
                    l.dst.top = l.move_from.top + r;
                    l.dst.bottom = l.move_from.bottom + r;
                }
            }
        } else {
            // The last step sets the full distance itself, however late the frame comes. A shake
            // ends exactly where it began.
            const Rect &f = l.move_from;
            Rect moved = {f.left + l.move_dx, f.top + l.move_dy, f.right + l.move_dx, f.bottom + l.move_dy};
            if (L == 0)
                l.src = moved;
            else
                l.dst = l.shake ? f : moved;
            if (l.move_fade < 0)
                hide_after_fade_out(l, l.move_fade);
            l.move_on = 0;
        }
        // This has to follow the change of src or dst, and it runs in the last frame too, so that
        // a transformed layer ends in its final place.
        follow_move_with_transform(L);
    }
    // 3.
    update_voice_pan();
    // 4.
    stop_when_done(&slot, &Layer::move_on);
    return 1;
}

// Step 2.1 of slot B for the background: its zoom centre travels to the
// target, scaled so that the point under the target stays in view.
static int travelling_centre(int from, int target, double t, double zoom_from, double zoom_to, double zoom)
{
    // From 400 to 600 with the zoom going from 1 to 2, halfway gives 400 + 100 x 2 / 1.5 = 533 and
    // not 500. At the end zoom equals zoom_to and the result is the target. Equal factors need no
    // correction, and taking the plain way also avoids dividing by a factor of 0.
    if (zoom_from == zoom_to || target == from)
        return trunc_to_int(from + t * (target - from));
    return trunc_to_int(from + t * (target - from) * zoom_to / zoom);
}

int step_layer_zooms(uint32_t now)
{
    MotionTimer &slot = layer_zoom_timer;
    uint32_t e;
    // 1.
    if (!pass_common_delay(&slot, &Layer::zoom_on, now, &e))
        return 0;
    // 2.
    for (int L = 0; L < LAYER_COUNT; L++) {
        Layer &l = layers[L];
        if (!l.zoom_on)
            continue;
        // Checked before the layer's own delay, so a hidden layer cannot keep the slot running
        // while it waits.
        if (!l.visible) {
            l.zoom_on = 0;
            continue;
        }
        if (e < l.zoom_delay)
            continue;
        if ((uint64_t)e < (uint64_t)l.zoom_delay + l.zoom_ms) {
            double t = ease_progress(slot.easing, (double)(e - l.zoom_delay) / l.zoom_ms);
            // The factors come first: travelling_centre divides by this frame's zoom, not the last
            // one's.
            l.zoom_x = l.zoom_x_from + t * (l.zoom_x_to - l.zoom_x_from);
            l.zoom_y = l.zoom_y_from + t * (l.zoom_y_to - l.zoom_y_from);
            if (L == 0) {
                // The target is read anew in every frame, so a change to centre 2 during the
                // animation takes effect at once.
                const TransformCentre &target = transform_centres[2];
                transform_centres[1].x =
                    travelling_centre(l.centre_from[0], target.x, t, l.zoom_x_from, l.zoom_x_to, l.zoom_x);
                transform_centres[1].y =
                    travelling_centre(l.centre_from[1], target.y, t, l.zoom_y_from, l.zoom_y_to, l.zoom_y);
            } else if (l.angle_amount != 0) {
                // The amount is a turn relative to the starting angle, not a target angle, and it
                // may pass 360.
                l.angle = l.angle_up ? l.angle_from + t * l.angle_amount : l.angle_from - t * l.angle_amount;
            }
        } else {
            // The targets are copied, not interpolated, so a zoom to 100 % arrives at exactly 1
            // and can pass the comparison with 1 below.
            l.zoom_x = l.zoom_x_to;
            l.zoom_y = l.zoom_y_to;
            if (l.zoom_fade < 0)
                hide_after_fade_out(l, l.zoom_fade);
            l.zoom_on = 0;
            if (L == 0)
                transform_centres[1] = transform_centres[2];
            else if (l.angle_amount != 0)
                l.angle = l.angle_up ? l.angle_from + l.angle_amount : l.angle_from - l.angle_amount;
        }
        // 3. A whole turn at 1 : 1 ends the transform.
        if (l.zoom_x != 1 || l.zoom_y != 1 || fmod(trunc(l.angle * 10), 3600.0) != 0) {
            // The angle was compared in whole tenths of a degree: 360.04 becomes 3600 and counts
            // as a full turn, 360.1 does not.
            l.transformed = 1;
            if (L == 0)
                compute_background_zoom(l.zoom_x, l.zoom_y, transform_centres[1].x, transform_centres[1].y);
            else
                compute_sprite_transform(L - 1, l.zoom_x, l.zoom_y, l.angle);
            if (l.transform_valid)
                l.transform_dirty = 1;
        } else {
            // The angle is not brought back to 0 here: after a full turn it stays at 360, and the
            // next animation starts from there.
            l.transformed = 0;
            if (L > 0) {
                free_mask_buffer(&l.t_mask);
                release_plane(LAYER_TRANSFORM_PLANE + L);
            }
        }
    }
    // 3.
    stop_when_done(&slot, &Layer::zoom_on);
    return 1;
}

void hurry_layer_motion(int mode, int slots)
{
    // Any other mode, such as 1, leaves the motions at full length.
    if (mode != HURRY_THIRD && mode != HURRY_FINISH)
        return;
    for (int slot : {MOTION_SLOT_A, MOTION_SLOT_B}) {
        if (!(slots & slot))
            continue;
        MotionTimer &m = slot == MOTION_SLOT_A ? layer_move_timer : layer_zoom_timer;
        int a = slot == MOTION_SLOT_A;
        // Whole division: 100 ms become 33, and 2 ms become 0, which ends the motion at its first
        // step. The delaying flag stays up in this mode, so hidden layers are still shown when the
        // shortened delay ends.
        if (mode == HURRY_THIRD)
            m.delay_ms /= 3;
        else
            m.delaying = 0;
        for (Layer &l : layers) {
            int32_t &on = a ? l.move_on : l.zoom_on;
            uint32_t &delay = a ? l.move_delay : l.zoom_delay;
            uint32_t &ms = a ? l.move_ms : l.zoom_ms;
            if (mode == HURRY_THIRD) {
                delay /= 3;
                ms /= 3;
            } else {
                // With the common delay cancelled, pass_common_delay will not bring hidden layers
                // into view any more, so their motions are taken out here.
                if (!l.visible)
                    on = 0;
                delay = 0;
                ms = HURRIED_MS;
            }
        }
    }
}

int hurry_motion_by_player()
{
    const MotionTimer &a = layer_move_timer, &b = layer_zoom_timer;
    // A press during the common delay does nothing. Slot A can be hurried even when the script
    // does not wait for it, as long as no message is shown; slot B only when the script waits.
    int hurry = (motion_slot_past_delay(&a) && (!a.no_wait || !message_state.shown)) ||
                (motion_slot_past_delay(&b) && !b.no_wait);
    if (!hurry)
        return 0;
    // Both slots' times are cleared, whichever slot allowed the hurry. Each layer then takes the
    // end branch of its step, so it reaches its full target and its fade-out hides it. A slot
    // still in its common delay goes on waiting for that.
    for (Layer &l : layers)
        l.move_ms = l.move_delay = l.zoom_ms = l.zoom_delay = 0;
    return 1;
}

void set_layer_zoom_animation(int layer, int zoom_x_percent, int zoom_y_percent, int angle_up, int angle_tenths,
                              uint32_t ms, int fade_mode, uint32_t fade_ms, uint32_t delay)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return;
    Layer &l = layers[layer];
    // 1.
    l.zoom_on = 1;
    // The animation starts from the present zoom and angle, so one can be chained to another.
    l.zoom_x_from = l.zoom_x;
    l.zoom_y_from = l.zoom_y;
    // Percent to factor, 150 to 1.5; the angle comes in tenths of a degree, 450 to 45.
    l.zoom_x_to = zoom_x_percent * 0.01;
    l.zoom_y_to = zoom_y_percent * 0.01;
    l.angle_from = l.angle;
    l.angle_up = (int8_t)angle_up;
    l.angle_amount = angle_tenths * 0.1;
    // 2.
    l.zoom_ms = ms;
    // Stored for each layer, but the step reads it for the background only.
    l.centre_from[0] = transform_centres[1].x;
    l.centre_from[1] = transform_centres[1].y;
    l.zoom_fade = (int16_t)fade_mode;
    l.zoom_fade_ms = fade_ms;
    l.zoom_delay = delay;
    // 3. The background comes into view whichever layer zooms; a hidden
    // sprite stays hidden and drops out when the slot runs.
    layers[0].visible = 1;
    // A duration of 0 prepares nothing: zoom and angle keep their present values.
    if (ms == 0)
        l.zoom_on = 0;
}

// A sprite back at 1 : 1 gives its transform plane and mask back.
static void drop_sprite_transform(int L)
{
    Layer &l = layers[L];
    l.transformed = 0;
    free_mask_buffer(&l.t_mask);
    // The transform planes are numbered by layer, so a caller with a sprite number has to add 1
    // first.
    release_plane(LAYER_TRANSFORM_PLANE + L);
    l.zoom_x = l.zoom_y = 1.0;
    l.angle = 0;
}

void zoom_sprite(int n, int zoom_x_percent, int zoom_y_percent, int angle_tenths)
{
    if (n < 0 || n >= SPRITE_COUNT)
        return;
    Layer &l = layers[n + 1];
    double zx = zoom_x_percent * 0.01, zy = zoom_y_percent * 0.01, a = angle_tenths * 0.1;
    // The geometry is computed from the arguments before anything is stored, because its
    // transform_valid decides which branch follows.
    compute_sprite_transform(n, zx, zy, a);
    if (l.transform_valid && (zx != 1 || zy != 1 || a != 0)) {
        l.transformed = 1;
        l.transform_dirty = 1;
        l.zoom_x = zx;
        l.zoom_y = zy;
        l.angle = a;
    } else {
        // A sprite that lies wholly off the screen at this zoom also ends here: the requested
        // factors are not kept and it goes back to 1 : 1.
        drop_sprite_transform(n + 1);
    }
}

void set_transform_centre(int x, int y)
{
    transform_centres[0] = TransformCentre{x, y};
    for (int n = 0; n < SPRITE_COUNT; n++) {
        Layer &l = layers[n + 1];
        if (!l.visible || !l.transformed)
            continue;
        // The stored factors are used again. The centre enters the result only in transform mode
        // 1; in other modes the same rectangles come out.
        compute_sprite_transform(n, l.zoom_x, l.zoom_y, l.angle);
        l.transform_dirty = 1;
    }
}

int zoom_background(int zoom_x_percent, int zoom_y_percent, int cx, int cy)
{
    Layer &bg = layers[0];
    // 1. The background is never made smaller.
    double zx = zoom_x_percent * 0.01, zy = zoom_y_percent * 0.01;
    int kept = 1;
    // One factor below 1 resets both: 150 % by 90 % becomes 100 % by 100 %.
    if (zx < 1.0 || zy < 1.0) {
        zx = zy = 1.0;
        kept = 0;
    }
    // 2.
    transform_centres[1] = TransformCentre{cx, cy};
    compute_background_zoom(zx, zy, cx, cy);
    // 3.
    if (bg.transform_valid && (zx != 1 || zy != 1)) {
        bg.zoom_x = zx;
        bg.zoom_y = zy;
        bg.transformed = 1;
        bg.transform_dirty = 1;
    } else {
        bg.transformed = 0;
        bg.zoom_x = bg.zoom_y = 1.0;
        // At 1 : 1 the given centre is dropped for the middle of the screen, from which a later
        // animation will start.
        transform_centres[1] = TransformCentre{400, 300};
    }
    // 4.
    bg.angle = 0;
    // With target and centre equal, a later zoom animation does not travel unless a new target is
    // set.
    transform_centres[2] = transform_centres[1];
    return kept;
}

void set_transform_mode(int mode)
{
    transform_mode = mode;
}

void set_background_zoom_target(int x, int y)
{
    // zoom_background overwrites this target, so it has to be set after that call.
    transform_centres[2] = TransformCentre{x, y};
}

Rect scale_rect(double zx, double zy, const Rect *r)
{
    // Edges are rounded, not sizes, so rectangles that touch still touch: 0..3 and 3..5 at 1.5
    // become 0..5 and 5..8. The width can therefore differ by a pixel with the position.
    return Rect{round_to_int(r->left * zx), round_to_int(r->top * zy), round_to_int(r->right * zx),
                round_to_int(r->bottom * zy)};
}

void compute_background_zoom(double zx, double zy, int cx, int cy)
{
    Layer &bg = layers[0];
    // 1.
    Rect s = scale_rect(zx, zy, &bg.src);
    int sw = s.right - s.left, sh = s.bottom - s.top;
    if (sw <= 0 || sh <= 0) {
        bg.transform_valid = 0;
        return;
    }
    // 2. The window of the picture that fills the screen at this zoom.
    int tw = trunc_to_int(800.0 / sw * (bg.src.right - bg.src.left));
    int th = trunc_to_int(600.0 / sh * (bg.src.bottom - bg.src.top));
    // 3.
    Rect t;
    // The centre is a screen point; adding src turns it into a picture coordinate. With src at 0,
    // centre 400 and tw 400, the window is 200..600.
    t.left = cx + bg.src.left - (tw >> 1);
    t.top = cy + bg.src.top - (th >> 1);
    t.right = t.left + tw;
    t.bottom = t.top + th;
    if (tw <= 0 || th <= 0) {
        bg.transform_valid = 0;
        return;
    }
    // 4. Kept inside the picture.
    int pw = 0, ph = 0;
    if (!get_plane_size(layer_base_plane(0), &pw, &ph)) {
        bg.transform_valid = 0;
        return;
    }
    // The window is pushed back, not cut, so its size and thus the zoom stay the same: centre 100
    // with tw 400 gives -100..300, which becomes 0..400.
    if (t.left < 0) {
        t.left = 0;
        t.right = tw;
    }
    if (t.top < 0) {
        t.top = 0;
        t.bottom = th;
    }
    if (t.right > pw) {
        t.left -= t.right - pw;
        t.right = pw;
    }
    if (t.bottom > ph) {
        t.top -= t.bottom - ph;
        t.bottom = ph;
    }
    // 5.
    bg.t_src = t;
    // The background always fills the whole screen; its zoom shows only in t_src.
    bg.t_dst = Rect{0, 0, 800, 600};
    bg.transform_valid = 1;
}

void compute_sprite_transform(int n, double zx, double zy, double angle)
{
    if (n < 0 || n >= SPRITE_COUNT)
        return;
    Layer &l = layers[n + 1];
    // 1.
    l.t_src = l.src;
    // Only the size of this scaled rectangle is used; its place comes from dst below.
    Rect d = scale_rect(zx, zy, &l.src);
    int w = d.right - d.left, h = d.bottom - d.top;
    // 2. About the sprites' centre, or the middle of the sprite's top edge.
    if (transform_mode == 1) {
        double cx = transform_centres[0].x, cy = transform_centres[0].y;
        // The distance from the centre is scaled with the sprite: left 500 about centre 400 at
        // zoom 2 goes to 600.
        d.left = l.dst.left - trunc_to_int((l.dst.left - cx) - zx * (l.dst.left - cx));
        d.top = l.dst.top - trunc_to_int((l.dst.top - cy) - zy * (l.dst.top - cy));
    } else {
        // The middle of the width stays put and the sprite grows downwards: 100..300 at zoom 2
        // becomes 0..400 with the same top.
        d.left = l.dst.left + ((l.dst.right - l.dst.left) >> 1) - (w >> 1);
        d.top = l.dst.top;
    }
    d.right = d.left + w;
    d.bottom = d.top + h;
    // 3. A turn: the bounding box of the turned rectangle about its centre.
    int rotated = angle != 0;
    if (rotated) {
        // With y running down the screen, positive angles turn clockwise. A 100 x 50 sprite at (0,
        // 0) turned by 90 degrees about (50, 25) gets the box 25..75 by -25..75.
        double mx = d.left + w / 2.0, my = d.top + h / 2.0;
        double c = cos(angle * DEGREES_TO_RADIANS), s = sin(angle * DEGREES_TO_RADIANS);
        double xs[4] = {(double)d.left, (double)d.right, (double)d.right, (double)d.left};
        double ys[4] = {(double)d.top, (double)d.top, (double)d.bottom, (double)d.bottom};
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (int i = 0; i < 4; i++) {
            double x = mx + c * (xs[i] - mx) - s * (ys[i] - my);
            double y = my + s * (xs[i] - mx) + c * (ys[i] - my);
            x0 = fmin(x0, x);
            x1 = fmax(x1, x);
            y0 = fmin(y0, y);
            y1 = fmax(y1, y);
        }
        d = Rect{round_to_int(x0), round_to_int(y0), round_to_int(x1), round_to_int(y1)};
        // The pivot is measured from the corner of the box, while the half sizes are in unscaled
        // source pixels.
        l.pivot_x = (d.right - d.left) / 2;
        l.pivot_y = (d.bottom - d.top) / 2;
        l.half_src_w = (l.t_src.right - l.t_src.left) * 0.5;
        l.half_src_h = (l.t_src.bottom - l.t_src.top) * 0.5;
    }
    // 4. Clipped to the screen.
    Rect c = d;
    if (c.left < 0)
        c.left = 0;
    if (c.top < 0)
        c.top = 0;
    if (c.right > 800)
        c.right = 800;
    if (c.bottom > 600)
        c.bottom = 600;
    // Nothing on the screen, or an empty size. t_dst keeps its former value, so transform_valid
    // must be checked before it is used. Past this point w and h of an unturned sprite are above
    // 0, which the divisions below need.
    if (c.left >= c.right || c.top >= c.bottom) {
        l.transform_valid = 0;
        return;
    }
    // 5. The turn's centre follows a clipped corner; a plain zoom takes the
    //    matching part of the source.
    if (rotated) {
        // A corner is only ever clipped to 0, so d.left is negative here and the pivot becomes
        // relative to the visible corner. In the 90 degree example the top is -25, and pivot_y
        // goes from 50 to 25.
        if (c.left != d.left)
            l.pivot_x += d.left;
        if (c.top != d.top)
            l.pivot_y += d.top;
    } else {
        int sw = l.t_src.right - l.t_src.left, sh = l.t_src.bottom - l.t_src.top;
        double dw = w, dh = h;
        // The cut is turned back into source pixels: a sprite 100 wide drawn 200 wide with 50 off
        // the left edge loses 50 / 200 x 100 = 25 source columns.
        l.t_src.left += trunc_to_int((c.left - d.left) / dw * sw);
        l.t_src.top += trunc_to_int((c.top - d.top) / dh * sh);
        l.t_src.right -= trunc_to_int((d.right - c.right) / dw * sw);
        l.t_src.bottom -= trunc_to_int((d.bottom - c.bottom) / dh * sh);
    }
    // 6.
    l.t_dst = c;
    l.transform_valid = 1;
}

void shift_motion_timers(uint32_t interval)
{
    // Moving the start along with the clock keeps the elapsed time unchanged over the pause. An
    // idle slot's start is left alone.
    if (layer_move_timer.running)
        layer_move_timer.start_ms += interval;
    if (layer_zoom_timer.running)
        layer_zoom_timer.start_ms += interval;
}

void write_motion_timer(const MotionTimer *slot, uint32_t now, uint8_t out[MOTION_TIMER_RECORD_SIZE])
{
    // An idle slot's start means nothing: it is kept as it is, so that the
    // record does not depend on the clock of the run that saves it.
    const uint32_t elapsed = slot->running ? now - slot->start_ms : slot->start_ms;
    // The order of these words is the record's layout and has to match the offsets in
    // read_motion_timer.
    const uint32_t words[6] = {(uint32_t)slot->easing,  (uint32_t)slot->delaying, (uint32_t)slot->running,
                               (uint32_t)slot->no_wait, slot->delay_ms,           elapsed};
    for (int i = 0; i < 6; i++)
        write_u32_le(out + 4 * i, words[i]);
}

int read_motion_timer(const uint8_t in[MOTION_TIMER_RECORD_SIZE], MotionTimer *slot)
{
    MotionTimer m;
    // The easing is taken unchecked, since ease_progress treats unknown values as linear.
    m.easing = (int32_t)read_u32_le(in);
    m.delaying = (int32_t)read_u32_le(in + 4);
    m.running = (int32_t)read_u32_le(in + 8);
    m.no_wait = (int32_t)read_u32_le(in + 12);
    m.delay_ms = read_u32_le(in + 16);
    m.start_ms = read_u32_le(in + 20);  // the elapsed time until resume_motion_timer
    for (int32_t flag : {m.delaying, m.running, m.no_wait})
        if (flag != 0 && flag != 1)
            return 0;
    *slot = m;
    return 1;
}

void resume_motion_timer(MotionTimer *slot, uint32_t now)
{
    // To be called once after reading and before the first step: 300 ms elapsed at now 5000 give
    // start 4700, while a second call would turn that back into an elapsed time. The arithmetic
    // wraps, so a start that was still ahead when saved comes back with the same lead.
    if (slot->running)
        slot->start_ms = now - slot->start_ms;
}

void write_transform_centre(const TransformCentre *centre, uint8_t out[8])
{
    write_u32_le(out, (uint32_t)centre->x);
    write_u32_le(out + 4, (uint32_t)centre->y);
}

int read_transform_centre(const uint8_t in[8], TransformCentre *centre)
{
    TransformCentre c = {(int32_t)read_u32_le(in), (int32_t)read_u32_le(in + 4)};
    if (c.x < -CENTRE_LIMIT || c.x > CENTRE_LIMIT || c.y < -CENTRE_LIMIT || c.y > CENTRE_LIMIT)
        return 0;
    *centre = c;
    return 1;
}

// One axis of the pan: the window moves by delta and stops at the picture's
// edges (0, or the picture's side).
static void pan_axis(int32_t *low, int32_t *high, int delta, int window, int side)
{
    *low += delta;
    *high += delta;
    // The window is set back at full size, not cut at the edge. With a picture 1000 wide and a
    // window of 800, 195..995 moved by 10 would reach 1005 and becomes 200..1000.
    if (*low < 0) {
        *low = 0;
        *high = window;
    } else if (*high > side) {
        *high = side;
        *low = side - window;
    }
}

int pan_background_by_stick(int stick_x, int stick_y)
{
    int pw = 0, ph = 0;
    if (!get_plane_size(layer_base_plane(0), &pw, &ph) || (stick_x == 0 && stick_y == 0))
        return 0;
    Rect &src = layers[0].src;
    // Whole division leaves a small dead zone: values from -99 to 99 move nothing, and -250 moves
    // by -2.
    if (stick_x != 0)
        pan_axis(&src.left, &src.right, stick_x / 100, 800, pw);
    if (stick_y != 0)
        pan_axis(&src.top, &src.bottom, stick_y / 100, 600, ph);
    // This reports a non-zero stick on an existing picture, also when the window already stood at
    // the edge or the value was too small to move it.
    return 1;
}

int pan_background_by_wheel(int wheel)
{
    int pw = 0, ph = 0;
    if (!get_plane_size(layer_base_plane(0), &pw, &ph) || wheel == 0)
        return 0;
    Rect &src = layers[0].src;
    // The wheel pans only vertically, and its size does not matter: one call moves 8 pixels,
    // whatever the value.
    pan_axis(&src.top, &src.bottom, wheel > 0 ? -8 : 8, 600, ph);
    return 1;
}
