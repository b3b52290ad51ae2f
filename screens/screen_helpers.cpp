// The screens' shared drawing: interface images into planes 923.., hit maps,
// pre-composed buttons, the menu's scene redraw, its dimmed background, the
// way back to the game and the screen transitions.
// Owns menu_snapshot_taken and menu_tint_mask.
#include "screens/screen_helpers.h"

#include <cstdio>
#include <cstring>

#include "archive/image_loader.h"
#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "script/compose.h"
#include "scene/screen_frame.h"
#include "screens/click_map.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/transition.h"
#include "text/backlog_screen.h"
#include "text/choice_window.h"
#include "text/keyword_windows.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_mode.h"
#include "text/page_record.h"
#include "text/window_buttons.h"

// Puts menus on screen by mixing the scene with interface images held in consecutive planes, and
// by moving pictures between the front plane, the back plane and plane 1. Plane 1 is the shared
// work surface: redraw_scene fills it, then build_menu_buttons and snapshot_menu_background read
// what it left there, so the redraw has to come first. Because a redraw overwrites plane 1, a
// caller that wants to fade from the current picture calls keep_screen_picture before it and
// show_screen_from_kept_picture once the back plane is painted. The remaining functions load,
// free, reset and rebuild the resources of the separate screens.
int32_t menu_snapshot_taken;
MaskBuffer menu_tint_mask;

static const Rect FULL_SCREEN = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};

int system_screen_open()
{
    return save_load_screen.open || config_screen.open || yesno_dialog.open || shortcut_menu_open || menu_closing ||
           backlog.open || keyword_list_open || keyword_detail_open;
}

void load_menu_images()
{
    static const struct {
        InterfaceFileId mask;
        MaskBuffer *buffer;
    } masks[] = {
        {INTERFACE_MENU_TINT_MASK, &menu_tint_mask},
        {INTERFACE_NEW_MARK_MASK, &new_mark_mask},
    };
    for (const auto &m : masks) {
        const char *name = interface_file(m.mask);
        free_mask_buffer(m.buffer);
        load_mask_buffer(select_image_archive(name), name, 1, m.buffer);
    }
}

void free_screen_buffers()
{
    free_yesno();
    free_save_load_screen();
    if (config_screen.open)
        close_config_screen(1);
    // With no_action set, closing only frees: no sound, no next screen and no transition start
    // during a shut-down.
    if (shortcut_menu_open)
        close_shortcut_menu(1, 0);
    if (backlog.open)
        release_backlog_screen();
    zero_keyword_windows();
    free_click_map();
    free_mask_buffer(&script_rule_mask.mask);
    for (PartsImage &p : parts_images)
        free_mask_buffer(&p.mask);
    drop_scene_thumbnail();
    free_mask_buffer(&menu_tint_mask);
    free_mask_buffer(&new_mark_mask);
}

void zero_screen_state()
{
    // The two start-up masks are moved aside and the globals emptied, so that free_screen_buffers
    // finds nothing to free in them. The copies still own the pixel data and go back afterwards.
    MaskBuffer tint = menu_tint_mask, mark = new_mark_mask;
    menu_tint_mask = new_mark_mask = MaskBuffer{};
    free_screen_buffers();
    menu_tint_mask = tint;
    new_mark_mask = mark;
    // The records are cleared only after the freeing above, since they hold the buffer pointers it
    // needs.
    yesno_dialog = YesNoDialog{};
    system_requests = SystemRequests{};
    save_load_screen = SaveLoadScreen{};
    save_screen_open = load_screen_open = save_load_switch_locked = 0;
    shortcut_menu = ShortcutMenu{};
    shortcut_menu_open = shortcut_action = 0;
    config_screen = ConfigScreen{};
    script_rule_mask = ScriptRuleMask{};
    memset(parts_images, 0, sizeof parts_images);
    memset(scene_movie_name, 0, sizeof scene_movie_name);
    clock_pause = ClockPause{};
    menu_snapshot_taken = menu_closing = 0;
    save_load_locked = auto_save_requested = auto_save_deferred = 0;
}

void rebuild_open_screens()
{
    // The tests are independent, not an else chain, because a dialog can lie over another screen.
    // Each rebuild starts with redraw_scene, since the buttons are blended over whatever plane 1
    // holds.
    if (save_load_screen.open) {
        redraw_scene(0, 0);
        build_menu_buttons(save_load_screen.placements, save_load_screen.image_count,
                           interface_file(save_load_screen.mode == SAVE_MODE ? INTERFACE_SAVE_MASKS
                                                                             : INTERFACE_LOAD_MASKS));
        reload_slot_thumbnails();
        draw_save_load_screen();
    }
    if (shortcut_menu_open) {
        redraw_scene(0, 0);
        build_menu_buttons(shortcut_menu.placements, shortcut_menu.image_count, interface_file(INTERFACE_SHORTCUT_MASKS));
        screen_redraw = 1;
    }
    if (config_screen.open) {
        redraw_scene(0, 0);
        build_menu_buttons(config_screen.placements, config_screen.image_count, interface_file(INTERFACE_CONFIG_MASKS));
    }
    if (backlog.open) {
        redraw_scene(0, 0);
        build_menu_buttons(backlog_screen.placements, backlog_screen.image_count, interface_file(INTERFACE_BACKLOG_MASKS));
        screen_redraw = 1;
    }
    if (keyword_list_open || keyword_detail_open) {
        redraw_scene(0, 0);
        rebuild_keyword_window();
        screen_redraw = 1;
    }
    if (yesno_dialog.open) {
        // Clearing the flag makes the next snapshot_menu_background build plane 2028 anew instead
        // of reusing its old content.
        menu_snapshot_taken = 0;
        screen_redraw = 1;
    }
}

void copy_plane_rect(int dst_plane, int x, int y, int src_plane, const Rect *src_rect)
{
    // The target takes its size from the source, so nothing is scaled: {100, 50, 300, 90} copied
    // to (10, 20) fills {10, 20, 210, 60}.
    Rect dst = {x, y, x + src_rect->right - src_rect->left, y + src_rect->bottom - src_rect->top};
    BlitListEntry list[2] = {{dst_plane, src_plane, src_rect, &dst, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

void copy_screen_plane(int dst_plane, int src_plane)
{
    copy_plane_rect(dst_plane, 0, 0, src_plane, &FULL_SCREEN);
}

int load_screen_images(const char *name, ImageEntry *placements, int limit, int *count)
{
    const char *archive = select_image_archive(name);
    int n = count_container_images(archive, name);
    *count = 0;
    if (n <= 0)
        return 0;
    // Surplus images are dropped without an error, so a caller that needs an exact number must
    // check *count itself.
    if (n > limit)
        n = limit;
    // Container images count from 1, planes from k = 0. *count grows after each success: if the
    // third image fails, it stays 2 and planes 923 and 924 remain filled.
    for (int k = 0; k < n; k++) {
        int bits = 0;
        if (!load_image_to_plane_with_info(name, SCREEN_IMAGE_PLANE + k, k + 1, &placements[k], &bits, archive))
            return 0;
        *count = k + 1;
    }
    return 1;
}

void release_screen_images()
{
    // Walks the whole range instead of a stored count, so it also clears what a failed load left
    // behind.
    for (int k = 0; k < SCREEN_IMAGE_LIMIT; k++)
        release_plane(SCREEN_IMAGE_PLANE + k);
}

int load_hit_map(const char *name, MaskBuffer *map)
{
    return load_mask_buffer(select_image_archive(name), name, 1, map);
}

int hit_map_byte(const MaskBuffer *map, int x, int y)
{
    if (!map->bytes || x < 0 || y < 0 || x >= map->width || y >= map->height)
        return 0;
    // Rows follow each other without padding: in a map 800 wide, point (5, 2) is byte 2 * 800 + 5
    // = 1605.
    return map->bytes[(size_t)y * map->width + x];
}

int build_menu_buttons(const ImageEntry *placements, int count, const char *mask_file)
{
    // Every mask is read first: a missing or non-8-bit one fails the whole build.
    static MaskBuffer masks[SCREEN_IMAGE_LIMIT];
    const char *archive = select_image_archive(mask_file);
    if (count > SCREEN_IMAGE_LIMIT)
        count = SCREEN_IMAGE_LIMIT;
    int loaded = 0, ok = count > 0;
    // The counter also steps past a mask that failed, so the clean-up below covers its buffer too:
    // if the third mask fails, loaded ends at 3 and masks 0..2 are freed. A count of 0 fails
    // without loading anything.
    for (; ok && loaded < count; loaded++)
        ok = load_mask_buffer(archive, mask_file, loaded + 1, &masks[loaded]);
    if (ok) {
        // The base over the scene becomes plane 923.
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, SCREEN_IMAGE_PLANE, {0, 0}, {0, 0}, {0, 0},
                     {(int32_t)placements[0].width, (int32_t)placements[0].height}, 255, &masks[0], BLEND_MASK);
        // From here plane 923 holds base and scene together. The build overwrites its own source
        // images, so running it again needs the plain images back in the planes, or the old scene
        // would be mixed in.
        copy_screen_plane(SCREEN_IMAGE_PLANE, PLANE_COMPOSITION);
        // Each further image over the base at its place, cut back out of plane 1.
        for (int k = 1; k < count; k++) {
            const ImageEntry &e = placements[k];
            Point at = {(int32_t)e.x, (int32_t)e.y};
            // The background comes from plane 923, not from plane 1, which already carries the
            // earlier images. Two images at the same place, such as a button's normal and hovered
            // forms, therefore each lie over the clean base and not over one another.
            blend_planes(PLANE_COMPOSITION, SCREEN_IMAGE_PLANE, SCREEN_IMAGE_PLANE + k, at, at, {0, 0},
                         {(int32_t)e.width, (int32_t)e.height}, 255, &masks[k], BLEND_MASK);
            Rect cut = {at.x, at.y, at.x + (int32_t)e.width, at.y + (int32_t)e.height};
            copy_plane_rect(SCREEN_IMAGE_PLANE + k, 0, 0, PLANE_COMPOSITION, &cut);
        }
    }
    for (int k = 0; k < loaded; k++)
        free_mask_buffer(&masks[k]);
    return ok;
}

void redraw_scene(int32_t reload_mask, int32_t with_text)
{
    // The scene is composed into the back plane, so the swap must come before the copy: only then
    // does front_plane name the fresh picture.
    compose_scene(reload_mask);
    swap_screen_buffers();
    copy_screen_plane(PLANE_COMPOSITION, transition_state.front_plane);
    // The effects with an elapsed time of 0, so that nothing advances.
    draw_effects_still();
    if (with_text && !transition_state.active) {
        draw_choice_window(0, 1, 1);
        // The window can stay up between messages: it is drawn without a shown message when the
        // script asks for that and it is visible already.
        int keep_window = read_script_var(VAR_KEEP_WINDOW) && message_window_state.visible;
        if (message_state.shown || keep_window) {
            if (page_record.page_mode)
                update_page_mode_text(0, keep_window, 0);
            else
                draw_message_window(0, keep_window, 0);
        }
        draw_face_picture();
        draw_click_wait_icon();
    }
    draw_mode_indicators(0, 0);
}

int snapshot_menu_background()
{
    const int untinted = read_script_var(VAR_ASK_BEFORE_QUIT) != 0;
    // A later call within the same menu reuses plane 2028. A failed attempt leaves the flag clear,
    // so the next call tries again.
    if (!menu_snapshot_taken) {
        // The mask is required even when the background will stay untinted.
        if (!menu_tint_mask.bytes)
            return 0;
        redraw_scene(0, 1);
        if (!create_plane(PLANE_MENU_BACKGROUND, SCREEN_WIDTH, SCREEN_HEIGHT))
            return 0;
        // The tint is blended into this copy only. Plane 1 keeps the plain scene, which later goes
        // to the front plane as the start of the fade.
        copy_screen_plane(PLANE_MENU_BACKGROUND, PLANE_COMPOSITION);
        if (!untinted)
            blend_planes(PLANE_MENU_BACKGROUND, PLANE_MENU_BACKGROUND, PLANE_MENU_TINT, {0, 0}, {0, 0}, {0, 0},
                         {SCREEN_WIDTH, SCREEN_HEIGHT}, 255, &menu_tint_mask, BLEND_MASK);
        menu_snapshot_taken = 1;
    }
    // The caller's transition fades the scene into its tinted form; untinted,
    // the background goes on screen as it is.
    if (untinted) {
        copy_screen_plane(transition_state.front_plane, PLANE_MENU_BACKGROUND);
        return transition_state.front_plane;
    }
    copy_screen_plane(transition_state.back_plane, PLANE_MENU_BACKGROUND);
    copy_screen_plane(transition_state.front_plane, PLANE_COMPOSITION);
    return transition_state.back_plane;
}

void close_menu_transition()
{
    menu_closing = 1;
    // Must precede the redraw, which overwrites the menu picture in plane 1. If plane 2040 cannot
    // be made, the redraw has already put the bare scene in the front plane, so the menu
    // disappears at once and the transition only brings in what was drawn over plane 1.
    int kept = keep_screen_picture();
    redraw_scene(0, 1);
    copy_screen_plane(transition_state.back_plane, PLANE_COMPOSITION);
    if (kept)
        show_screen_from_kept_picture();
    else
        start_screen_transition(TRANSITION_MENU, 300);
}

void start_screen_transition(int32_t type, uint32_t duration_ms)
{
    // The transition driver mixes the two screen planes over the duration
    // and re-arms an idle screen-frame fade to run with it.
    transition_start(type, duration_ms, 0);
}

int keep_screen_picture()
{
    if (!create_plane(PLANE_SCRATCH_2040, SCREEN_WIDTH, SCREEN_HEIGHT))
        return 0;
    // There is one such plane, so a second keep replaces the first picture. A caller that gives up
    // before show_screen_from_kept_picture has to release it itself, as open_shortcut_menu does.
    copy_screen_plane(PLANE_SCRATCH_2040, PLANE_COMPOSITION);
    return 1;
}

void show_screen_from_kept_picture()
{
    // The back plane must be painted by now, because the transition starts at the end of this
    // function.
    copy_screen_plane(transition_state.front_plane, PLANE_SCRATCH_2040);
    release_plane(PLANE_SCRATCH_2040);
    start_screen_transition(TRANSITION_MENU, 300);
}
