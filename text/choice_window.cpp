// The choice window's drawing and fade. Owns choice_coverage.
#include "text/choice_window.h"

#include <cstring>

#include "graphics/blend.h"
#include "graphics/planes.h"
#include "scene/mask_rect.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/read_flags.h"
#include "text/text_links.h"
#include "text/window_buttons.h"

MaskBuffer choice_coverage;

int choice_item_colour(int i)
{
    const ChoiceItem &item = choice_state.items[i];
    if (item.hovered)
        return 12;
    return is_message_read(item.message_id, 0) ? 13 : 15;
}

void start_choice_fade()
{
    if (message_effects_skipped() || message_state.read_skip || message_state.skip_mode)
        return;
    choice_fade = {1, 1, 1};
}

void start_choice_fade_out() { choice_fade = {1, 0, 1}; }

// The shown items in order: their indices in choice_state.items.
static int shown_items(int out[CHOICE_ITEM_LIMIT])
{
    int n = 0;
    int count = choice_state.count < CHOICE_ITEM_LIMIT ? choice_state.count : CHOICE_ITEM_LIMIT;
    for (int i = 0; i < count; i++)
        if (choice_state.items[i].enabled)
            out[n++] = i;
    return n;
}

// Blends a bar into plane dst at (x, y) through its mask scaled by alpha.
static void blend_bar(int dst, int hovered, int x, int y, int alpha)
{
    int bar_plane = hovered ? CHOICE_BAR_HOVER_PLANE : CHOICE_BAR_PLANE;
    MaskBuffer &mask = window_skin.choice_masks[hovered ? 1 : 0];
    int w, h;
    if (!get_plane_size(bar_plane, &w, &h))
        return;
    Rect all = {0, 0, w, h};
    MaskRectBackup backup;
    scale_mask_rect(&all, &backup, alpha, &mask);
    Point at = {x, y};
    blend_planes(dst, dst, bar_plane, at, at, {0, 0}, {w, h}, 255, mask.bytes ? &mask : nullptr,
                 mask.bytes ? BLEND_MASK : BLEND_MIX);
    restore_mask_rect(&backup);
}

void step_choice_fade(int frames)
{
    double p = choice_fade.step * 0.1;
    if (!choice_fade.fade_in)
        p = 1 - p;
    if (p < 0)
        p = 0;
    int items[CHOICE_ITEM_LIMIT];
    int n = shown_items(items);
    int alpha = (int)(p * 256);
    for (int k = 0; k < n; k++)
        blend_bar(1, 0, CHOICE_AREA_X, CHOICE_AREA_Y + choice_bar_y(n, k), alpha > 256 ? 256 : alpha);
    choice_fade.step += frames;
    if (choice_fade.step >= 11)
        choice_fade.running = 0;
}

// Bars and texts into plane 2032 over a copy of the scene.
static void compose_choice_area(int redraw_texts)
{
    if (redraw_texts) {
        fill_plane(CHOICE_TEXT_PLANE, 0);
        if (choice_coverage.bytes)
            memset(choice_coverage.bytes, 0, (size_t)CHOICE_AREA_WIDTH * CHOICE_AREA_HEIGHT);
    }
    Rect area = {CHOICE_AREA_X, CHOICE_AREA_Y, CHOICE_AREA_X + CHOICE_AREA_WIDTH, CHOICE_AREA_Y + CHOICE_AREA_HEIGHT};
    blit_surface(plane_surface(CHOICE_AREA_PLANE), 0, 0, plane_surface(1), &area, 0);
    int items[CHOICE_ITEM_LIMIT];
    int n = shown_items(items);
    for (int k = 0; k < n; k++) {
        const ChoiceItem &item = choice_state.items[items[k]];
        int y = choice_bar_y(n, k);
        blend_bar(CHOICE_AREA_PLANE, item.hovered != 0, 0, y, 256);
        if (redraw_texts)
            draw_text(CHOICE_TEXT_PLANE, choice_item_colour(items[k]), choice_text_x((int)strlen(item.text)), y + 22,
                      12, 24, get_font_face_in_use(), item.text, choice_coverage.bytes, nullptr);
    }
    if (smooth_text_enabled)
        blend_planes(CHOICE_AREA_PLANE, CHOICE_AREA_PLANE, CHOICE_TEXT_PLANE, {0, 0}, {0, 0}, {0, 0},
                     {CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT}, 255, &choice_coverage, BLEND_MASK);
    else
        blit_surface(plane_surface(CHOICE_AREA_PLANE), 0, 0, plane_surface(CHOICE_TEXT_PLANE), nullptr, 1);
}

void draw_choice_window(int frames, int redraw_texts, int redraw_window)
{
    if (!choice_coverage.bytes)
        return; // made with the window's buffers at game start-up
    // The newest log entry: a logged message is what the bottom window keeps
    // showing behind the choice.
    int index = newest_backlog_entry();
    const BacklogEntry *newest = index >= 0 ? &backlog.entries[index] : nullptr;
    const int after_choice = newest && newest->is_choice;
    const BacklogEntry *logged = after_choice ? nullptr : newest;
    // 1. The fade's last step has blended the bars into the scene: the area
    //    is built from the scene on the next frame, so that they are not
    //    blended twice.
    const int fading = choice_fade.running;
    if (fading) {
        step_choice_fade(frames);
        if (!message_window_state.visible && choice_state.shown && !after_choice)
            show_message_window();
    }
    // 2.
    if (!choice_state.shown || message_state.hidden_by_player)
        return;
    // 3.
    if (choice_state.items_dirty && !fading) {
        compose_choice_area(redraw_texts);
        choice_state.items_dirty = 0;
    }
    // 4.
    if (!fading) {
        Rect all = {0, 0, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT};
        blit_surface(plane_surface(1), CHOICE_AREA_X, CHOICE_AREA_Y, plane_surface(CHOICE_AREA_PLANE), &all, 0);
    }
    // The window's own fade draws it while it runs: plane 2 copied under the
    // fade would show the whole window at once.
    if (message_window_state.fading || !plane_surface(WINDOW_COMPOSITE_PLANE))
        return;
    // 5.
    if (logged && choice_state.window_dirty) {
        draw_window_from_log_entry(logged, redraw_window);
        choice_state.window_dirty = 0;
    }
    // 6.
    WindowPoint origin = get_message_window_position();
    copy_window_to_scene(WINDOW_COMPOSITE_PLANE, origin.x, origin.y, 800, 200);
    update_window_buttons();
    step_window_button_timers(frames);
}

int hit_test_choice_window(int x, int y)
{
    if (!choice_state.shown)
        return -1;
    int items[CHOICE_ITEM_LIMIT];
    int n = shown_items(items);
    for (int k = 0; k < n; k++) {
        int top = CHOICE_AREA_Y + choice_bar_y(n, k);
        if (x >= CHOICE_AREA_X && x < CHOICE_AREA_X + CHOICE_AREA_WIDTH && y >= top && y < top + CHOICE_BAR_HEIGHT)
            return items[k];
    }
    return -1;
}
