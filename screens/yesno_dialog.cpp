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
#include "script/vm.h"
#include "shell/cursor.h"
#include "text/keyword_windows.h"

YesNoDialog yesno_dialog;

// The screens that keep the game clock paused themselves.
static int screen_keeps_clock_paused();

void free_yesno()
{
    YesNoDialog &d = yesno_dialog;
    for (int i = 0; i < YESNO_IMAGE_COUNT; i++) {
        release_plane(YESNO_FIRST_PLANE + i);
        free_mask_buffer(&d.masks[i]);
    }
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

// Image i (0..4) of the dialog over plane 1 through mask, at its place.
static void blend_yesno_image(int i, const MaskBuffer *mask)
{
    const ImageEntry &e = yesno_dialog.placements[i];
    Point at = {YESNO_X + (int32_t)e.x, YESNO_Y + (int32_t)e.y};
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, YESNO_FIRST_PLANE + i, at, at, {0, 0},
                 {(int32_t)e.width, (int32_t)e.height}, 255, mask, BLEND_MASK);
}

// The base, then each button in its selected or normal look; masks[i] is
// the mask image i is drawn through.
static void draw_yesno_images(const MaskBuffer *const masks[YESNO_IMAGE_COUNT])
{
    const int sel = yesno_dialog.selection;
    blend_yesno_image(0, masks[0]);
    int yes = sel == YESNO_YES ? 3 : 1, no = sel == YESNO_NO ? 4 : 2;
    blend_yesno_image(yes, masks[yes]);
    blend_yesno_image(no, masks[no]);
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
    draw_yesno_images(masks);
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
    draw_yesno_images(masks);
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
