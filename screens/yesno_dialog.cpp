// The yes/no dialog: loading its image set, drawing and fading it over the
// frame, the hit test and the selection, and the decision that the frame
// timers carry out. Owns yesno_dialog.
#include "screens/yesno_dialog.h"

#include <cstdio>
#include <cstring>

#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/effect_renderer.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "script/compose.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/cursor.h"
#include "text/keyword_windows.h"

YesNoDialog yesno_dialog;

// The still dialog over the scene under it, made once and copied onto the
// frame pass after pass (a question waits for long): made again when the
// selection, the scene under it or its pictures change. Its plane follows the
// dialog's five pictures.
enum { YESNO_PICTURE_PLANE = YESNO_FIRST_PLANE + YESNO_IMAGE_COUNT };

struct YesNoPicture {
    int made;
    Rect area;              // on the frame
    int32_t selection;
    int front_plane;
    SurfaceWatch scene_changes; // of the front plane under area
    const Surface *planes[YESNO_IMAGE_COUNT + 1]; // the pictures, then the made plane
    uint64_t stamps[YESNO_IMAGE_COUNT + 1];
    KeptCopy onto_frame;
};
static YesNoPicture yesno_picture;

static void forget_yesno_picture()
{
    YesNoPicture &p = yesno_picture;
    unwatch_surface(&p.scene_changes);
    forget_kept_copy(&p.onto_frame);
    release_plane(YESNO_PICTURE_PLANE);
    p = YesNoPicture{};
}

// The screens that keep the game clock paused themselves.
static int screen_keeps_clock_paused();

void free_yesno()
{
    YesNoDialog &d = yesno_dialog;
    for (int i = 0; i < YESNO_IMAGE_COUNT; i++) {
        release_plane(YESNO_FIRST_PLANE + i);
        free_mask_buffer(&d.masks[i]);
    }
    forget_yesno_picture();
    free_mask_buffer(&d.hit_map);
    d.hit_width = d.hit_height = 0;
    d.fade_active = 0;
    free_yesno_sprites();
}

// Step 4 of opening: the five images of set k into planes 721..725 with their
// masks. A set needs all five (the dialog cannot be answered without its
// buttons); further images are not used.
static int load_yesno_images(int kind)
{
    YesNoDialog &d = yesno_dialog;
    char images[16], masks[16];
    format_interface_file(INTERFACE_YESNO_PICTURES, kind, images, sizeof images);
    format_interface_file(INTERFACE_YESNO_MASKS, kind, masks, sizeof masks);
    const char *image_archive = select_image_archive(images);
    const char *mask_archive = select_image_archive(masks);
    if (count_container_images(image_archive, images) < YESNO_IMAGE_COUNT)
        return 0;
    for (int i = 0; i < YESNO_IMAGE_COUNT; i++) {
        int bits = 0;
        if (!load_image_to_plane_with_info(images, YESNO_FIRST_PLANE + i, i + 1, &d.placements[i], &bits,
                                           image_archive) ||
            !load_mask_buffer(mask_archive, masks, i + 1, &d.masks[i]))
            return 0;
    }
    return 1;
}

int open_yesno(int32_t initial_selection, int32_t kind)
{
    YesNoDialog &d = yesno_dialog;
    // 1.
    if (kind == YESNO_LOAD && system_requests.load_slot >= 101 && system_requests.load_slot <= 199)
        kind = YESNO_QUICK_LOAD;
    if (kind == YESNO_TITLE && read_script_var(VAR_NO_SAVING))
        kind = YESNO_TITLE_NO_SAVING;
    // 2. Without the dialog the answer is yes, carried out on the next pass.
    if (!config_values.values[CONFIG_DIALOG]) {
        d.selection = YESNO_YES;
        d.finished = 1;
        return 0;
    }
    // 3. While the Direct3D transition effect runs its own dialog opens
    //    instead of the planes' pictures.
    free_yesno();
    int drawn_3d = effect_running();
    if (drawn_3d && !open_yesno_3d(kind, config_values.values[CONFIG_EFFECT_SKIP] && !input_locked)) {
        free_yesno();
        system_requests = SystemRequests{};
        return 0;
    }
    // 4.-5.
    if ((!drawn_3d && !load_yesno_images(kind)) || !load_hit_map(interface_file(INTERFACE_YESNO_HIT_MAP), &d.hit_map)) {
        free_yesno();
        // Nobody can answer a dialog that is not shown: the request is dropped.
        system_requests = SystemRequests{};
        return 0;
    }
    d.hit_width = d.hit_map.width;
    d.hit_height = d.hit_map.height;
    // 6.
    d.selection = initial_selection;
    d.open = 1;
    d.dirty = 1;
    if (config_values.values[CONFIG_EFFECT_SKIP] && !input_locked) {
        d.fade_active = 0;
    } else {
        d.fade_active = 1;
        d.fade_direction = 1;
        d.fade_step = 1;
    }
    // 7. Under the script's input lock the sounds pause until the decision.
    if (input_locked) {
        pause_all_sounds(1);
        d.sounds_held = 1;
    }
    return 1;
}

int ask_yesno(int32_t kind, int32_t by_key, int32_t warp_back)
{
    if (by_key)
        return open_yesno(YESNO_YES, kind);
    if (!open_yesno(YESNO_NONE, kind))
        return 0;
    start_cursor_warp(YESNO_CURSOR_X, YESNO_CURSOR_Y);
    if (warp_back)
        system_requests.warp_back = 1;
    return 1;
}

// Image i (0..4) of the dialog over plane through mask, at its place less
// origin (the plane's place on the frame).
static void blend_yesno_image(int plane, Point origin, int i, const MaskBuffer *mask)
{
    const ImageEntry &e = yesno_dialog.placements[i];
    Point at = {YESNO_X + (int32_t)e.x - origin.x, YESNO_Y + (int32_t)e.y - origin.y};
    blend_planes(plane, plane, YESNO_FIRST_PLANE + i, at, at, {0, 0}, {(int32_t)e.width, (int32_t)e.height}, 255, mask,
                 BLEND_MASK);
}

// The images drawn for the selection: the base, then each button in its
// selected or normal look.
static void shown_yesno_images(int shown[3])
{
    const int sel = yesno_dialog.selection;
    shown[0] = 0;
    shown[1] = sel == YESNO_YES ? 3 : 1;
    shown[2] = sel == YESNO_NO ? 4 : 2;
}

// The dialog over plane, whose top-left lies at origin on the frame; masks[i]
// is the mask image i is drawn through.
static void draw_yesno_images(int plane, Point origin, const MaskBuffer *const masks[YESNO_IMAGE_COUNT])
{
    int shown[3];
    shown_yesno_images(shown);
    for (int i : shown)
        blend_yesno_image(plane, origin, i, masks[i]);
}

// What the still dialog covers of the frame; empty when nothing.
static Rect yesno_area()
{
    int shown[3];
    shown_yesno_images(shown);
    Rect a = {0, 0, 0, 0};
    for (int i : shown) {
        const ImageEntry &e = yesno_dialog.placements[i];
        Rect r = {YESNO_X + (int32_t)e.x, YESNO_Y + (int32_t)e.y, YESNO_X + (int32_t)(e.x + e.width),
                  YESNO_Y + (int32_t)(e.y + e.height)};
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        a = a.right <= a.left ? r : rect_union(a, r);
    }
    cut_rect(&a, SCREEN_WIDTH, SCREEN_HEIGHT);
    return a;
}

// What the made picture is checked against: the dialog's pictures (i below
// YESNO_IMAGE_COUNT), then the made plane itself.
static const Surface *yesno_picture_source(int i)
{
    return plane_surface(i < YESNO_IMAGE_COUNT ? YESNO_FIRST_PLANE + i : YESNO_PICTURE_PLANE);
}

// 1 while the made picture still shows what drawing the dialog over the
// front plane's area would.
static int yesno_picture_holds(const Rect &area)
{
    const YesNoPicture &p = yesno_picture;
    const Surface *front = plane_surface(transition_state.front_plane);
    if (!p.made || p.selection != yesno_dialog.selection || p.front_plane != transition_state.front_plane ||
        !same_rect(p.area, area) || p.scene_changes.surface != front || p.scene_changes.whole)
        return 0;
    for (int i = 0; i < p.scene_changes.count; i++)
        if (rects_overlap(p.scene_changes.rects[i], area))
            return 0;
    for (int i = 0; i <= YESNO_IMAGE_COUNT; i++) {
        const Surface *s = yesno_picture_source(i);
        if (s != p.planes[i] || !s || s->write_stamp != p.stamps[i])
            return 0;
    }
    return 1;
}

// Makes the picture: the front plane's area, the dialog blended over it.
static int make_yesno_picture(const Rect &area, const MaskBuffer *const masks[YESNO_IMAGE_COUNT])
{
    YesNoPicture &p = yesno_picture;
    p.made = 0;
    const int w = area.right - area.left, h = area.bottom - area.top;
    Surface *front = plane_surface(transition_state.front_plane);
    if (!front || !create_plane(YESNO_PICTURE_PLANE, w, h))
        return 0;
    Surface *picture = plane_surface(YESNO_PICTURE_PLANE);
    if (!blit_surface(picture, 0, 0, front, &area, 0))
        return 0;
    draw_yesno_images(YESNO_PICTURE_PLANE, {area.left, area.top}, masks);
    p.area = area;
    p.selection = yesno_dialog.selection;
    p.front_plane = transition_state.front_plane;
    if (p.scene_changes.surface != front)
        watch_surface(&p.scene_changes, front);
    p.scene_changes.changes_only = 1;
    clear_surface_watch(&p.scene_changes);
    for (int i = 0; i <= YESNO_IMAGE_COUNT; i++) {
        p.planes[i] = yesno_picture_source(i);
        p.stamps[i] = p.planes[i] ? p.planes[i]->write_stamp : 0;
    }
    p.made = 1;
    return 1;
}

// The still dialog onto plane 1: from its made picture where plane 1 shows
// the front plane under it, so that only what changed is copied; else drawn
// there at once.
static void show_still_yesno(const MaskBuffer *const masks[YESNO_IMAGE_COUNT])
{
    Rect area = yesno_area();
    if (area.right <= area.left)
        return;
    if (plane_of_scene_under(&area) == transition_state.front_plane &&
        (yesno_picture_holds(area) || make_yesno_picture(area, masks))) {
        Rect src = {0, 0, area.right - area.left, area.bottom - area.top};
        BlitListEntry list[2] = {{PLANE_COMPOSITION, YESNO_PICTURE_PLANE, &src, &area, 0},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_kept(&yesno_picture.onto_frame, list);
        return;
    }
    yesno_picture.made = 0;
    draw_yesno_images(PLANE_COMPOSITION, {0, 0}, masks);
}

void draw_yesno(int32_t ticks)
{
    YesNoDialog &d = yesno_dialog;
    if (d.fade_active) {
        fade_yesno(ticks);
        return;
    }
    if (!d.open || !d.masks[0].bytes)
        return;
    const MaskBuffer *masks[YESNO_IMAGE_COUNT];
    for (int i = 0; i < YESNO_IMAGE_COUNT; i++)
        masks[i] = &d.masks[i];
    show_still_yesno(masks);
    d.dirty = 0;
}

int fade_yesno(int32_t ticks)
{
    YesNoDialog &d = yesno_dialog;
    if (!d.fade_active || !d.masks[0].bytes)
        return 0;
    const double f = d.fade_direction ? d.fade_step * 0.1 : 1 - d.fade_step * 0.1;
    // Each mask is scaled on a copy, so the dialog's own masks stay whole.
    MaskBuffer scaled[YESNO_IMAGE_COUNT] = {};
    const MaskBuffer *masks[YESNO_IMAGE_COUNT];
    for (int i = 0; i < YESNO_IMAGE_COUNT; i++) {
        const MaskBuffer &m = d.masks[i];
        masks[i] = &scaled[i];
        if (!m.bytes || !create_mask_buffer(&scaled[i], m.width, m.height))
            continue;
        size_t n = (size_t)m.width * m.height;
        for (size_t k = 0; k < n; k++)
            scaled[i].bytes[k] = (uint8_t)(m.bytes[k] * f);
    }
    draw_yesno_images(PLANE_COMPOSITION, {0, 0}, masks);
    for (MaskBuffer &m : scaled)
        free_mask_buffer(&m);
    d.fade_step += ticks;
    if (d.fade_step > YESNO_FADE_STEPS) {
        d.fade_active = 0;
        if (!d.fade_direction)
            free_yesno();
    }
    return 1;
}

int yesno_button_at(int32_t x, int32_t y)
{
    const YesNoDialog &d = yesno_dialog;
    if (x <= YESNO_X - 1 || y <= YESNO_Y - 1)
        return -1;
    int v = hit_map_byte(&d.hit_map, x - YESNO_X, y - YESNO_Y);
    return v ? v - 1 : -1;
}

void decide_yesno()
{
    YesNoDialog &d = yesno_dialog;
    // 1.
    if (input_locked)
        pause_all_sounds(0);
    d.sounds_held = 0;
    // 2.
    fade_out_voice_sample();
    // 3.
    if ((config_values.values[CONFIG_EFFECT_SKIP] && !input_locked) ||
        (d.selection == YESNO_YES && system_requests.quit)) {
        free_yesno();
    } else if (yesno_3d_shown()) {
        close_yesno_3d();
    } else {
        d.fade_active = 1;
        d.fade_step = 1;
        d.fade_direction = 0;
    }
    // 4.
    d.finished = 1;
    d.open = 0;
    // 5. A dialog opened from the story gives the clock back, also when the
    //    menus' tint is missing and no background was taken for it.
    if (!screen_keeps_clock_paused() && (menu_snapshot_taken || d.paused_clock)) {
        resume_game_clock(0);
        menu_snapshot_taken = 0;
        redraw_scene(0, 0);
    }
    d.paused_clock = 0;
}

void hover_yesno(int32_t x, int32_t y)
{
    YesNoDialog &d = yesno_dialog;
    int selection = yesno_button_at(x, y);
    if (selection == d.selection)
        return;
    if (selection >= 0)
        play_system_sound(SOUND_CURSOR);
    d.selection = selection;
    d.dirty = 1;
}

void step_yesno_selection(int toward_no)
{
    YesNoDialog &d = yesno_dialog;
    int selection = d.selection;
    if (selection < YESNO_YES || selection > YESNO_NO)
        selection = YESNO_YES;
    else if (toward_no)
        selection = YESNO_NO;
    else
        selection = YESNO_YES;
    if (selection == d.selection)
        return;
    play_system_sound(SOUND_CURSOR);
    d.selection = selection;
    d.dirty = 1;
}

void cancel_yesno()
{
    yesno_dialog.selection = YESNO_CANCELLED;
    decide_yesno();
}

void fade_out_voice_sample()
{
    if (SoundChannel *channel = get_slot_channel(VOICE_SLOT_BASE + VOICE_SAMPLE_CHANNEL))
        fade_out_channel(channel, VOICE_FADE_MS);
}

int yesno_visible()
{
    return yesno_dialog.open || yesno_dialog.fade_active;
}

static int screen_keeps_clock_paused()
{
    return save_load_screen.open || config_screen.open || keyword_list_open;
}
