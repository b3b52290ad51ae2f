// The screen frame's selection, its fade with the transitions and its draw.
// Owns `screen_frame`.
#include "scene/screen_frame.h"

#include <cstdio>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "scene/mask_rect.h"

// Keeps one overlay for the 800 x 600 screen and blends it over the composed picture. A selection
// only prepares the new kind and marks a fade as pending; the counter begins to run when the next
// transition starts, and each draw advances it and turns its value into an opacity. The kind
// before the change is remembered so that it can still be drawn while it fades to nothing. The
// methods share one record, so a selection made during a fade cancels that fade.
ScreenFrame screen_frame;

enum {
    FRAME_FADE_STEP_MS = 120,  // a frame advances the fade by its elapsed time mod this
    FRAME_WIDTH = 800,
    FRAME_HEIGHT = 600,
};

// The picture and mask of the kinds that have one (2 and 3).
static const InterfaceFileId frame_files[][2] = {
    {INTERFACE_SEPIA_FRAME_PICTURE, INTERFACE_SEPIA_FRAME_MASK},
    {INTERFACE_TV_FRAME_PICTURE, INTERFACE_TV_FRAME_MASK},
};

// The parts of the screen each kind covers.
static const Rect bar_rects[] = {{0, 0, 800, 87}, {0, 513, 800, 600}};
static const Rect sepia_rects[] = {{0, 0, 800, 600}};
// Four strips that meet but do not overlap: the side strips, 18 wide, run only from row 38 to row
// 528. Shared pixels would be blended twice.
static const Rect tv_rects[] = {{0, 0, 800, 38}, {0, 528, 800, 600}, {0, 38, 18, 528}, {782, 38, 800, 528}};

static void stop_fade()
{
    // A period of 0 marks a fade that has not begun; draw_screen_frame relies on it to keep such a
    // fade pending.
    screen_frame.fade.active = 0;
    screen_frame.fade.value = 0;
    screen_frame.fade.period = 0;
}

// Loads the picture and the mask of kind f; 1 or 0.
static int load_frame_picture(int f)
{
    // f must be 2 or 3, which the subtraction turns into rows 0 and 1 of frame_files.
    const char *picture = interface_file(frame_files[f - SCREEN_FRAME_SEPIA][0]);
    const char *mask = interface_file(frame_files[f - SCREEN_FRAME_SEPIA][1]);
    free_mask_buffer(&screen_frame.mask);
    int w = 0, h = 0;
    // The draw takes each rectangle from the same position in the picture as on the screen, so a
    // picture of another size is refused even when it loads.
    if (!load_image_to_plane(picture, SCREEN_FRAME_PLANE, 1, select_image_archive(picture), 0) ||
        !get_plane_size(SCREEN_FRAME_PLANE, &w, &h) || w != FRAME_WIDTH || h != FRAME_HEIGHT)
        return 0;
    // The mask is drawn over the whole screen, so it must cover it exactly.
    if (!load_mask_buffer(select_image_archive(mask), mask, 1, &screen_frame.mask) ||
        !mask_fits(&screen_frame.mask, FRAME_WIDTH, FRAME_HEIGHT)) {
        free_mask_buffer(&screen_frame.mask);
        return 0;
    }
    return 1;
}

int select_screen_frame(int32_t f)
{
    if (f < SCREEN_FRAME_NONE || f > SCREEN_FRAME_TV)
        f = SCREEN_FRAME_NONE;
    // 1.-2.
    stop_fade();
    // Choosing the current kind again keeps its plane and mask and ends a fade-in early, so the
    // frame stands at full strength from the next draw.
    if (f == screen_frame.frame) {
        screen_frame.fading = 0;
        return 1;
    }
    // 3.
    screen_frame.previous = screen_frame.frame;
    // The kind is none until the new one has loaded. If loading fails it stays so, and with the
    // counter stopped the next draw shows nothing and clears fading.
    screen_frame.frame = SCREEN_FRAME_NONE;
    release_plane(SCREEN_FRAME_PLANE);
    // 4.
    if (f <= SCREEN_FRAME_BARS) {
        // The bars need a plane because they fade by being mixed from it. The mask is not freed
        // here, so a picture frame on its way out can still use it.
        create_plane(SCREEN_FRAME_PLANE, FRAME_WIDTH, FRAME_HEIGHT);
    } else if (!load_frame_picture(f)) {
        return 0;
    }
    // 5.
    screen_frame.frame = f;
    screen_frame.fading = 1;
    // Replacing one kind with another is a fade-in of the new one; only a change to none fades the
    // previous kind out.
    screen_frame.direction = f != SCREEN_FRAME_NONE ? 1 : -1;
    return 1;
}

void start_screen_frame_fade(uint32_t duration_ms)
{
    if (screen_frame.fading && !screen_frame.fade.active)
        screen_frame.fade = {0, duration_ms != 0, 0, duration_ms, 1, 0, 0};
}

void shorten_screen_frame_fade(uint32_t duration_ms)
{
    // The value reached is kept, so the opacity jumps: at value 300, cutting the period from 1000
    // to 600 moves a fade-in from alpha 76 to 127.
    if (screen_frame.fading && screen_frame.fade.active)
        screen_frame.fade.period = duration_ms;
}

// Blends the rectangles of plane 2013 onto plane 1 through the frame mask,
// scaled by alpha while fading.
static void draw_picture_frame(const Rect *rects, int count, int alpha, int fading)
{
    if (!screen_frame.mask.bytes)
        return;
    for (int i = 0; i < count; i++) {
        const Rect &r = rects[i];
        MaskRectBackup backup = {};
        if (fading)
            scale_mask_rect(&r, &backup, alpha, &screen_frame.mask);
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, SCREEN_FRAME_PLANE, {r.left, r.top}, {r.left, r.top},
                     {r.left, r.top}, {r.right - r.left, r.bottom - r.top}, 255, &screen_frame.mask, BLEND_MASK);
        // The scaling alters the shared mask, so it must be undone after each blend; otherwise the
        // next fading frame would scale values that are already scaled.
        restore_mask_rect(&backup);
    }
}

int draw_screen_frame(uint32_t elapsed_ms)
{
    ScreenFrame &s = screen_frame;
    // 1.
    if (s.frame == SCREEN_FRAME_NONE && !s.fade.active) {
        // A change to none that no transition has picked up ends here, and a transition started
        // later finds no pending fade.
        s.fading = 0;
        return 0;
    }
    // 2.
    advance_counter(&s.fade, elapsed_ms % FRAME_FADE_STEP_MS);
    // 3.
    int alpha = 255;
    // A new frame still waiting for its transition is drawn at 255. Once the counter runs, value
    // 250 of 1000 gives 63, which a fade-out reverses to 192.
    if (s.fading && s.fade.active)
        alpha = (int)((double)s.fade.value / s.fade.period * 255);
    if (s.direction < 0)
        alpha = 255 - alpha;
    // 4.
    int kind = s.frame == SCREEN_FRAME_NONE && s.fade.active ? s.previous : s.frame;
    // 5.-7.
    if (kind == SCREEN_FRAME_BARS) {
        for (const Rect &r : bar_rects) {
            if (s.fading) {
                clear_plane_rect(SCREEN_FRAME_PLANE, &r);
                blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, SCREEN_FRAME_PLANE, {r.left, r.top},
                             {r.left, r.top}, {r.left, r.top}, {r.right - r.left, r.bottom - r.top}, (uint16_t)alpha,
                             nullptr, BLEND_MIX);
            } else {
                clear_plane_rect(PLANE_COMPOSITION, &r);
            }
        }
    } else if (kind == SCREEN_FRAME_SEPIA) {
        draw_picture_frame(sepia_rects, 1, alpha, s.fading);
    } else if (kind == SCREEN_FRAME_TV) {
        draw_picture_frame(tv_rects, 4, alpha, s.fading);
    }
    // 8.
    if (!s.fading)
        return 0;
    // A pending fade has value 0 and period 0; without the period test it would count as finished
    // before its transition starts.
    if (s.fade.period != 0 && s.fade.value >= s.fade.period)
        s.fading = 0;
    // The draw that finishes the fade still returns 1, so the text is put back over that frame
    // too.
    return 1;
}

void free_screen_frame()
{
    release_plane(SCREEN_FRAME_PLANE);
    free_mask_buffer(&screen_frame.mask);
}
