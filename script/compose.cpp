// Frame composition: the order and conditions of everything drawn per frame.
// The drawing of each element belongs to its own code.
// Owns `screen_redraw`, `screen_dirty`, `menu_closing`.
#include "script/compose.h"

#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/effect_renderer.h"
#include "graphics/filters.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "scene/screen_effect.h"
#include "scene/mat_animation.h"
#include "scene/screen_frame.h"
#include "scene/sprite_draw.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/keyword_windows.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_mode.h"
#include "text/page_record.h"
#include "text/window_buttons.h"
#include "text/window_fade.h"

int32_t screen_redraw;
int32_t screen_dirty;
int32_t menu_closing;

enum {
    FRAME_MS = 15,
    MAX_EFFECT_FRAMES = 8,
    FILTER_NOISE = 18,
    FILTER_CHAT_NOISE = 19,
    // Scene filters of variable 999.
    SCENE_FILTER_INVERT = 1,
    SCENE_FILTER_GREY = 2,
    SCENE_FILTER_SEPIA = 3,
    SCENE_FILTER_DARK = 4,
    SCENE_FILTER_TINT = 5,
    SCENE_FILTER_GLOW = 6,
    SCENE_FILTER_NOISE = 7,
};

// The rectangle filter of each scene filter value (step 11); 0 for none.
struct SceneFilter {
    int value;
    int kind;   // 0 invert, 1 recolour, 2 tint
    int type;   // recolour type, or the tint's alpha (-1: from variable 980)
};

static const SceneFilter scene_filters[] = {
    {SCENE_FILTER_INVERT, 0, 0},
    {SCENE_FILTER_GREY, 1, 0},
    {SCENE_FILTER_SEPIA, 1, 1},
    {SCENE_FILTER_DARK, 2, 2},
    {SCENE_FILTER_TINT, 2, -1},
    {SCENE_FILTER_GLOW, 1, 2},
};

static const Rect FULL_SCREEN = {0, 0, 800, 600};

int frames_of_pass(uint32_t elapsed)
{
    int frames = (int)(elapsed / FRAME_MS);
    return frames < 1 ? 1 : frames;
}

int capped_frames_of_pass(uint32_t elapsed)
{
    int frames = frames_of_pass(elapsed);
    return frames > MAX_EFFECT_FRAMES ? MAX_EFFECT_FRAMES : frames;
}

static void copy_plane_whole(int dst, int src)
{
    BlitListEntry list[2] = {{dst, src, &FULL_SCREEN, &FULL_SCREEN, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

// Plane 1 is the front plane with the windows and effects drawn over it.
// While the front plane keeps its pixels, what was drawn over plane 1 since
// the last copy (drawn_over_front) is all that differs, and it is copied back
// only where plane 1 is next read or written, or at the end of the frame: a
// window copied over the same place again needs nothing copied under it.
static SurfaceWatch drawn_over_front;
static const Surface *copied_front;
static uint64_t copied_front_stamp;

struct FrontCopyBack {
    Surface *front, *frame;
    Rect rects[SURFACE_WATCH_RECTS];  // of plane 1, still to come from front
    int count;
    int copying;
    SurfaceWatch on_frame, on_front;
};
static FrontCopyBack front_copy_back;

// Copies back the waiting rectangles that r meets (null: all of them); of
// one that a covering write of r sets in part only the rest is copied.
static void copy_back_front_where(const Rect *r, int covers)
{
    FrontCopyBack &f = front_copy_back;
    if (f.copying || f.count == 0)
        return;
    f.copying = 1;
    int kept = 0;
    for (int i = 0; i < f.count; i++) {
        const Rect p = f.rects[i];
        if (r && !rects_overlap(*r, p)) {
            f.rects[kept++] = p;
            continue;
        }
        // All of p, or what r's covering write leaves of it.
        Rect parts[4] = {p};
        int n = r && covers ? rect_outside(p, *r, parts) : 1;
        // What is copied back matches the front plane again: not drawn over.
        for (int j = 0; j < n; j++)
            blit_surface_unseen(f.frame, parts[j].left, parts[j].top, f.front, &parts[j], &drawn_over_front);
    }
    f.count = kept;
    f.copying = 0;
}

static void copy_back_before_frame_write(SurfaceWatch *, const Rect *r, int covers)
{
    copy_back_front_where(r, covers);
}

static void copy_back_before_frame_read(SurfaceWatch *)
{
    copy_back_front_where(nullptr, 0);
}

static void copy_back_before_front_write(SurfaceWatch *, const Rect *, int)
{
    copy_back_front_where(nullptr, 0);
}

static void copy_front_to_composition()
{
    Surface *front = plane_surface(transition_state.front_plane), *frame = plane_surface(PLANE_COMPOSITION);
    FrontCopyBack &f = front_copy_back;
    copy_back_front_where(nullptr, 0);
    int same_front = front && front == copied_front && front->write_stamp == copied_front_stamp;
    if (same_front && frame && drawn_over_front.surface == frame && !drawn_over_front.whole) {
        f.front = front;
        f.frame = frame;
        f.count = drawn_over_front.count;
        memcpy(f.rects, drawn_over_front.rects, sizeof f.rects);
        SurfaceWatch *watches[2] = {&f.on_frame, &f.on_front};
        Surface *watched[2] = {frame, front};
        for (int i = 0; i < 2; i++)
            if (watches[i]->surface != watched[i])
                watch_surface(watches[i], watched[i]);
        f.on_frame.before_write = copy_back_before_frame_write;
        f.on_frame.before_read = copy_back_before_frame_read;
        f.on_front.before_write = copy_back_before_front_write;
    } else {
        copy_plane_whole(PLANE_COMPOSITION, transition_state.front_plane);
    }
    if (frame && drawn_over_front.surface != frame)
        watch_surface(&drawn_over_front, frame);
    clear_surface_watch(&drawn_over_front);
    copied_front = front;
    copied_front_stamp = front ? front->write_stamp : 0;
}

int plane_of_scene_under(const Rect *r)
{
    const Surface *front = plane_surface(transition_state.front_plane), *frame = plane_surface(PLANE_COMPOSITION);
    if (!front || !frame || front != copied_front || front->write_stamp != copied_front_stamp ||
        drawn_over_front.surface != frame || drawn_over_front.whole)
        return PLANE_COMPOSITION;
    for (int i = 0; i < drawn_over_front.count; i++)
        if (rects_overlap(*r, drawn_over_front.rects[i]))
            return PLANE_COMPOSITION;
    return transition_state.front_plane;
}

// A sprite whose look changes every frame (the noise filters) keeps the scene
// being recomposed.
static int sprite_changes_every_frame()
{
    for (int L = 1; L < LAYER_COUNT; L++)
        if (layers[L].visible &&
            (layers[L].colour_filter == FILTER_NOISE || layers[L].colour_filter == FILTER_CHAT_NOISE))
            return 1;
    return 0;
}

// The end of every frame: plane 1 to the frame texture and through the
// scaler, or the CPU stretch at 32 bits with UseCV; safe mode copies plane 1
// straight to the back buffer.
static void present_tail()
{
    copy_back_front_where(nullptr, 0);
    int cpu_stretch = graphics_device.bits_per_pixel == 32 && graphics_device.use_cv;
    if (!cpu_stretch)
        copy_composed_frame();
    if (!graphics_device.windowed)
        return;
    if (cpu_stretch)
        stretch_frame_to_back_buffer();
    else if (graphics_device.renderer)
        draw_frame_quad();
}

// The rectangles the effects tell the windows they touched: the message
// window at its position (the whole screen in page mode), the choice window
// and the face picture.
struct WindowRects {
    Rect window, choice, face;
};

static WindowRects window_rects()
{
    WindowPoint at = get_message_window_position();
    WindowRects r;
    r.window = page_record.page_mode ? FULL_SCREEN : Rect{at.x, at.y, at.x + 800, at.y + 200};
    r.choice = {78, 118, 742, 379};
    r.face = {at.x - 47, at.y + 8, at.x + 125, at.y + 180};
    return r;
}

// The message text goes over what an effect drew across it.
static void redraw_text_over_effect()
{
    redraw_message_text(1);
    message_state.full_redraw = 1;
}

// The choice window's two redraw flags as steps 7.2-7.4 leave them for its
// drawing: 1 while no effect touched it.
struct ChoiceRedraw {
    int texts = 1, window = 1;
};

// An effect drew over a part of the choice window: that part is built again
// over the new scene, and its old flag tells whether its text must be drawn
// again too or only blended over once more.
static void touch_choice_part(int32_t *dirty, int *remembered)
{
    *remembered = *dirty;
    *dirty = 1;
}

// Steps 7.1-7.5: the effects over plane 1. redrawn tells whether plane 1 got
// a new scene this frame (the text then goes over it again). Returns 1 when a
// screen effect with repeats left runs while variable 996 keeps the window
// (the windows then wait as on any timed thing).
static int draw_effects(int capped, uint32_t elapsed, int redrawn, ChoiceRedraw *choice)
{
    // 7.1
    if (fairy_effect && fairy_effect->running) {
        draw_fairy_effect(elapsed);
        redrawn = 1;
    }
    if (draw_weather(capped))
        redrawn = 1;
    // 7.2
    WindowRects rects = window_rects();
    int message_shown = message_state.shown;
    int kept_window = script_vars[VAR_KEEP_WINDOW] && message_window_state.visible;
    if (mat_animator) {
        int bits = draw_mat_animations(&rects.window, &rects.choice, &rects.face);
        if (message_shown || choice_state.shown || kept_window) {
            if (bits & 1) {
                if (message_shown || kept_window)
                    redraw_text_over_effect();
                touch_choice_part(&choice_state.window_dirty, &choice->window);
            }
            if ((bits & 2) && choice_state.shown)
                touch_choice_part(&choice_state.items_dirty, &choice->texts);
            if (bits & 4)
                face_picture.drawn = 0;
        }
    }
    // 7.3
    if (ticker) {
        advance_ticker(capped);
        int bits = draw_ticker(&rects.window, &rects.choice, &rects.face);
        if ((bits & 1) && message_shown)
            redraw_text_over_effect();
        if ((bits & 1) && choice_state.shown)
            touch_choice_part(&choice_state.window_dirty, &choice->window);
        if ((bits & 2) && choice_state.shown)
            touch_choice_part(&choice_state.items_dirty, &choice->texts);
        if (bits & 4)
            face_picture.drawn = 0;
    }
    // 7.4
    int drew = 0;
    for (int i = 0; i < CROSSHAIR_COUNT; i++) {
        drew |= draw_crosshair(i);
        advance_counter(&crosshairs[i].move, elapsed);
    }
    if (redrawn || drew) {
        choice->texts = choice_state.items_dirty;
        choice->window = choice_state.window_dirty;
        redraw_text_over_effect();
        face_picture.drawn = 0;
    }
    // 7.5 The screen effect, then the frame.
    int effect_waits = screen_effect_waits() && script_vars[VAR_KEEP_WINDOW];
    run_screen_effect(capped);
    if (draw_screen_frame(elapsed) && !message_state.full_redraw) {
        redraw_text_over_effect();
        face_picture.drawn = 0;
    }
    return effect_waits;
}

// Step 7.7: the captions, after the mode indicators.
static void draw_captions(uint32_t elapsed)
{
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]})
        draw_caption_label(label, elapsed);
}

void draw_effects_still()
{
    // The window's place as a menu sees it: x at most 0, y at most 400.
    WindowPoint at = get_message_window_position();
    if (at.x > 0)
        at.x = 0;
    if (at.y > 400)
        at.y = 400;
    Rect window = {at.x, at.y, at.x + 800, at.y + 200};
    Rect face = {at.x - 47, at.y + 8, at.x + 125, at.y + 180};
    draw_weather(0);
    if (fairy_effect && fairy_effect->running)
        draw_fairy_effect(0);
    draw_mat_animations(&window, nullptr, &face);
    draw_ticker(&window, nullptr, &face);
    for (int i = 0; i < CROSSHAIR_COUNT; i++)
        draw_crosshair(i);
    run_screen_effect(0);
    draw_screen_frame(0);
    draw_captions(0);
}

// The message text of the story: the page in the page mode, else the window.
static void draw_message_text(int frames, int forced, uint32_t elapsed)
{
    if (page_record.page_mode)
        update_page_mode_text(frames, forced, elapsed);
    else
        draw_message_window(frames, forced, elapsed);
}

// Step 7.6: while the script waits on a timed thing only a fading window,
// a window the script keeps up (variable 996), the window beside a motion
// that lets the script go on, and the choice fade are drawn; otherwise the
// choice window, the message text, the face picture and the click-wait icon.
// scene_runs is 0 over a full-screen movie, which holds the transition, the
// motions and the inset panel where they stand: they keep nothing waiting.
// window_kept: a transition ran this frame with variable 996 set; the window
// it kept is drawn whole over the frame that ends it.
static void draw_story_windows(int frames, int capped, uint32_t elapsed, int effect_waits, int scene_runs,
                               int window_kept, ChoiceRedraw choice)
{
    const MotionTimer &a = layer_move_timer, &b = layer_zoom_timer;
    int transition = scene_runs && transition_state.active;
    int motion_a = scene_runs && a.running, motion_b = scene_runs && b.running;
    int timed_wait = transition || motion_a || motion_b || (scene_runs && inset_panel.glide_on) || effect_waits ||
                     script_wait.active || vm_timer.waiting || any_script_se_wait_set();
    if (timed_wait) {
        int drawn = 0;
        if (message_window_state.fading) {
            draw_message_text(frames, 0, elapsed);
            drawn = 1;
        }
        if (script_vars[VAR_KEEP_WINDOW] && message_window_state.visible) {
            if (backlog.count >= 1) {
                plain_redraw_requested = 1;
                draw_message_text(capped, 1, elapsed);
                if (!page_record.page_mode)
                    draw_face_picture();
            }
        } else if (!drawn && !transition && ((motion_a && a.no_wait) || (motion_b && b.no_wait))) {
            plain_redraw_requested = 1;
            draw_message_text(frames, 0, elapsed);
            draw_face_picture();
            draw_click_wait_icon();
        }
        if (choice_fade.running)
            draw_choice_window(frames, 1, 1);
        return;
    }
    draw_choice_window(capped, choice.texts, choice.window);
    if (window_kept)
        draw_message_text(frames, 1, elapsed);
    else
        draw_message_text(capped, 0, elapsed);
    draw_face_picture();
    draw_click_wait_icon();
}

// Step 7: the effects and windows over plane 1 (redrawn: plane 1 got a new
// scene this frame; scene_runs: 0 over a full-screen movie; window_kept: as
// for draw_story_windows).
static void draw_story_overlays(int frames, int capped, uint32_t elapsed, int redrawn, int scene_runs,
                                int window_kept, int32_t skip_held)
{
    // 7.1-7.5
    ChoiceRedraw choice;
    int effect_waits = draw_effects(capped, elapsed, redrawn, &choice);
    // 7.6
    draw_story_windows(frames, capped, elapsed, effect_waits, scene_runs, window_kept, choice);
    // 7.7
    draw_mode_indicators(elapsed, skip_held);
    draw_captions(elapsed);
    // 7.8
    if (effect_waits && !screen_effect_waits())
        message_state.full_redraw = 1;
}

// Step 4: an open system screen draws itself. 1 when plane 1 holds the
// screen's frame (the overlays of step 8 follow), 0 when the story branch
// runs (no screen, or the frame after a menu closed).
static int compose_screens()
{
    if (!system_screen_open())
        return 0;
    // 4.1 A running transition draws plane 1.
    if (transition_state.active) {
        transition_step();
        return 1;
    }
    // 4.2
    int config_drew = 0;
    if (config_screen.open) {
        config_drew = draw_config_screen(screen_dirty);
        screen_dirty = 0;
        config_screen.dirty = 0;
    }
    // 4.3 The first open screen that applies.
    if (save_load_screen.open) {
        if (screen_redraw) {
            draw_save_load_screen();
            swap_screen_buffers();
            screen_redraw = 0;
        }
    } else if (menu_closing) {
        menu_closing = 0;
        compose_scene(0);
        swap_screen_buffers();
        resume_game_clock(0);
        return 0;
    } else if (shortcut_menu_open) {
        if (screen_redraw) {
            draw_shortcut_menu();
            swap_screen_buffers();
            screen_redraw = 0;
        }
    } else if (keyword_detail_open || keyword_list_open) {
        if (screen_redraw) {
            if (keyword_detail_open)
                draw_keyword_detail();
            else
                draw_keyword_list();
            swap_screen_buffers();
            screen_redraw = 0;
        }
    } else {
        if (config_drew)
            swap_screen_buffers();
        if (backlog.open && screen_redraw) {
            draw_backlog();
            swap_screen_buffers();
            screen_redraw = 0;
        }
        if (yesno_dialog.open && !config_screen.open && !backlog.open && screen_redraw) {
            if (snapshot_menu_background() == transition_state.back_plane)
                copy_plane_whole(transition_state.front_plane, transition_state.back_plane);
            screen_redraw = 0;
        }
    }
    // 4.4
    copy_front_to_composition();
    return 1;
}

// Step 5: a full-screen movie fills plane 1; at its end the scene comes back.
static void compose_full_screen_movie(int no_rewind)
{
    if (update_movie_frame(PLANE_COMPOSITION, &FULL_SCREEN, no_rewind)) {
        movie_mode = MOVIE_MODE_NONE;
        close_movie();
        compose_scene(0);
        swap_screen_buffers();
        copy_front_to_composition();
    }
}

// Steps 6 and 7: the story's scene and the effects and windows over it.
static void compose_story(int frames, int capped, uint32_t elapsed, uint32_t now, int scene_movie,
                          int32_t skip_held)
{
    // 6. Story branch.
    int changed = 0;
    int per_frame = 0;
    int redrawn = 0;
    int window_kept = 0;
    if (transition_state.active) {
        // 6.1 A movie in the scene is composed under the transition. A window
        //     the script keeps up is built again over each of its pictures.
        if (scene_movie)
            compose_scene(0);
        transition_step();
        if (script_vars[VAR_KEEP_WINDOW]) {
            redrawn = 1;
            window_kept = 1;
        }
    } else {
        // 6.2 The layers the animations changed; sprites whose look changes every frame.
        changed = tick_layer_animations(0);
        per_frame = sprite_changes_every_frame();
    }
    // 6.3 The inset panel's glide and scroll.
    int inset_moved = 0;
    if (inset_panel_moving()) {
        step_inset_panel(now);
        inset_moved = 1;
    }
    // 6.4 During a transition only the inset panel's move recomposes. Else
    //     the motion slots ask for it; a movie in the scene, a running fog
    //     (unless the glow filter stands) and the noise filter change every
    //     frame.
    int recompose = inset_moved;
    if (!transition_state.active) {
        if (layer_move_timer.running && step_layer_moves(now))
            recompose = 1;
        if (layer_zoom_timer.running && step_layer_zooms(now))
            recompose = 1;
        if (scene_movie || (fog_effect && fog_effect->running && script_vars[VAR_SCENE_FILTER] != SCENE_FILTER_GLOW) ||
            script_vars[VAR_SCENE_FILTER] == SCENE_FILTER_NOISE) {
            recompose = 1;
            redrawn = 1;
        }
    }
    if (recompose) {
        compose_scene(0);
        swap_screen_buffers();
    }
    // 6.5 Recompose only when something in the scene changed (not while a
    //     motion or the inset panel moves it).
    if (!transition_state.active) {
        int moving = layer_move_timer.running || layer_zoom_timer.running || inset_panel_moving();
        if ((changed || per_frame) && !moving) {
            if (changed)
                for (int L = 0; L < LAYER_COUNT; L++)
                    if (layers[L].visible && layers[L].transformed)
                        layers[L].transform_dirty = 1;
            compose_scene(0);
            swap_screen_buffers();
            redrawn = 1;
        }
        copy_front_to_composition();
    }
    // 6.6
    advance_fog_timers(elapsed);
    draw_story_overlays(frames, capped, elapsed, redrawn, 1, window_kept, skip_held);
}

void compose_frame(uint32_t elapsed, uint32_t now, int32_t skip_held)
{
    // 1.
    int frames = frames_of_pass(elapsed);
    int capped = capped_frames_of_pass(elapsed);
    begin_frame_composition(effect_running() || transition_reads_frame_texture());
    // 2. While the Direct3D effect runs it renders plane 0 alone.
    if (effect_running()) {
        render_effects(elapsed);
        if (graphics_device.windowed)
            draw_frame_quad();
        return;
    }
    // 3. Movies drawn into the scene pull their frame.
    int scene_movie = movie_mode == MOVIE_MODE_BACKGROUND || movie_mode == MOVIE_MODE_INSET;
    update_scene_movie_frame();
    // 4.-7. A full-screen movie goes over any open screen, with no
    //       transition, motion or inset activity.
    if (movie_mode == MOVIE_MODE_FULL_SCREEN || movie_mode == MOVIE_MODE_SKIPPABLE) {
        compose_full_screen_movie(script_vars[VAR_MOVIE_NO_REWIND]);
        draw_story_overlays(frames, capped, elapsed, 0, 0, 0, skip_held);
    } else if (!compose_screens()) {
        compose_story(frames, capped, elapsed, now, scene_movie, skip_held);
    }
    // 8. The top image (not over the save/load and config screens), then the
    //    yes/no dialog.
    if (!save_load_screen.open && !config_screen.open)
        draw_top_image(now);
    if (yesno_visible())
        draw_yesno(capped);
    // 9.
    present_tail();
}

// Step 1 of compose_scene: the background's source window clipped to plane 14
// and copied onto the target.
static void draw_background(int target)
{
    Layer &bg = layers[0];
    int base = layer_base_plane(0);
    int pw = 0, ph = 0;
    if (!get_plane_size(base, &pw, &ph)) {
        fill_plane(target, 0);
        return;
    }
    Rect src = bg.src, dst = bg.dst;
    int clipped = 0;
    if (src.left < 0) {
        dst.left -= src.left;
        src.left = 0;
        clipped = 1;
    }
    if (src.top < 0) {
        dst.top -= src.top;
        src.top = 0;
        clipped = 1;
    }
    if (src.right > pw) {
        dst.right = pw - src.right + 800;
        src.right = pw;
        clipped = 1;
    }
    if (src.bottom > ph) {
        dst.bottom = ph - src.bottom + 600;
        src.bottom = ph;
        clipped = 1;
    }
    if (clipped || bg.src.left >= pw || bg.src.top >= ph)
        fill_plane(target, bg.move_fade == FADE_OUT_WHITE ? 0x00FFFFFF : 0);
    // The animation's shown images follow at their placements on the screen;
    // one in the middle of its cross-fade is blended over what the list drew so far.
    BlitListEntry list[ANIM_TRACK_COUNT + 2];
    Rect srcs[ANIM_TRACK_COUNT], dsts[ANIM_TRACK_COUNT];
    int images[ANIM_TRACK_COUNT];
    double crossfades[ANIM_TRACK_COUNT];
    int n = 0;
    list[n++] = {target, base, &src, &dst, 0};
    int count = list_shown_track_images(0, images, crossfades);
    for (int i = 0; i < count; i++) {
        const ImageEntry &p = layer_animations[0].placements[images[i]];
        int x = (int32_t)p.x - bg.src.left, y = (int32_t)p.y - bg.src.top;
        if (crossfades[i] < 1.0) {
            list[n] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
            blt_fast_list(list);
            n = 0;
            blend_planes(target, target, base + images[i], {x, y}, {x, y}, {0, 0}, {(int)p.width, (int)p.height},
                         (uint16_t)(crossfades[i] * 255), nullptr, p.green_key ? BLEND_COLOUR_KEY : BLEND_MIX);
            continue;
        }
        srcs[i] = Rect{0, 0, (int)p.width, (int)p.height};
        dsts[i] = Rect{x, y, x + (int)p.width, y + (int)p.height};
        list[n++] = {target, base + images[i], &srcs[i], &dsts[i], p.green_key ? BLT_SRC_COLOUR_KEY : 0};
    }
    list[n] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(list);
}

// The alpha of a slot's fade of the background at now: the time past the
// layer's delay over the fade time, reversed for a fade-out; -1 when none runs.
static int background_fade_alpha(const MotionTimer &slot, int on, int fade, uint32_t delay, uint32_t fade_ms,
                                 uint32_t now)
{
    if (!motion_slot_past_delay(&slot) || !on || fade == 0 || fade_ms == 0)
        return -1;
    int64_t e = (int64_t)(int32_t)(now - slot.start_ms) - delay;
    if (e <= 0)
        return -1;
    int alpha = e >= fade_ms ? 255 : (int)((double)e / fade_ms * 255);
    return fade < 0 ? 255 - alpha : alpha;
}

// The background's fade from plane 2015 (the old screen or the colour it
// fades to, alpha 0) towards the new picture in plane (alpha 255).
static void fade_from_motion_screen(int dst, int plane, int alpha)
{
    blend_planes(dst, PLANE_MOTION_SCREEN, plane, {0, 0}, {0, 0}, {0, 0}, {800, 600}, (uint16_t)alpha, nullptr,
                 BLEND_MIX);
}

// Step 4: the zoomed background from the work plane into the back plane.
static void draw_transformed_background(int back, int reload_mask)
{
    Layer &bg = layers[0];
    if (bg.transform_dirty) {
        Rect s = {bg.t_src.left - bg.src.left, bg.t_src.top - bg.src.top, bg.t_src.right - bg.src.left,
                  bg.t_src.bottom - bg.src.top};
        int w = 0, h = 0;
        get_plane_size(PLANE_BACKGROUND_WORK, &w, &h);
        cut_rect(&s, w, h);
        stretch_plane(PLANE_BACKGROUND_ZOOM, PLANE_BACKGROUND_WORK, &bg.t_dst, &s, nullptr, nullptr,
                      config_values.values[CONFIG_USE_FILT]);
        if (!reload_mask)
            bg.transform_dirty = 0;
        // A loaded weather occlusion mask follows the zoom.
        rebuild_zoomed_weather_mask(&bg.t_src);
    }
    if (!bg.visible)
        return;
    // Slot B's zoom fade blends from plane 2015 towards the zoomed picture.
    int alpha = background_fade_alpha(layer_zoom_timer, bg.zoom_on, bg.zoom_fade, bg.zoom_delay, bg.zoom_fade_ms,
                                      get_clock_ms());
    if (alpha >= 0) {
        fade_from_motion_screen(back, PLANE_BACKGROUND_ZOOM, alpha);
        return;
    }
    BlitListEntry list[2] = {{back, PLANE_BACKGROUND_ZOOM, &bg.dst, &bg.dst, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

// Step 7: the sprites 5 down to 0. Sprites fading in and out together are
// drawn into two pictures (without and with the ones fading in, plane 2039
// the new one) and cross-faded by the fade time of the last one fading in.
static void draw_sprites(int back, uint32_t t)
{
    static const int order[SPRITE_COUNT] = {5, 4, 3, 2, 1, 0};
    int codes[SPRITE_COUNT];
    if (!classify_sprite_fades(t, order, codes) || !create_plane(PLANE_SCRATCH_2039, 800, 600)) {
        for (int n : order)
            draw_sprite_layer(back, n, t, 0);
        return;
    }
    copy_plane_whole(PLANE_SCRATCH_2039, back);
    int timing = 0;
    for (int i = 0; i < SPRITE_COUNT; i++) {
        if (codes[i] != 1)
            draw_sprite_layer(back, order[i], t, 1);
        if (codes[i] != -1)
            draw_sprite_layer(PLANE_SCRATCH_2039, order[i], t, 1);
        if (codes[i] == 1)
            timing = order[i];
    }
    if (layers[timing + 1].move_fade_ms != 0) {
        int alpha = move_fade_progress(timing + 1, t);
        blend_planes(back, back, PLANE_SCRATCH_2039, {0, 0}, {0, 0}, {0, 0}, {800, 600}, (uint16_t)alpha, nullptr,
                     BLEND_MIX);
    }
    release_plane(PLANE_SCRATCH_2039);
}



// Step 11: the rectangle filter chosen by variable 999 over the whole back plane.
static void apply_scene_filter(int back)
{
    int value = script_vars[VAR_SCENE_FILTER];
    for (const SceneFilter &f : scene_filters) {
        if (f.value != value)
            continue;
        Rect r = FULL_SCREEN;
        if (f.kind == 0) {
            invert_plane_rect(&r, back);
        } else if (f.kind == 1) {
            filter_plane_rect(back, &r, f.type);
        } else if (f.type >= 0) {
            tint_plane_rect(&r, f.type, back, 0, 0, 0);
        } else {
            tint_plane_rect(&r, script_vars[VAR_TINT_MODE], back, script_vars[VAR_TINT_MODE + 1],
                            script_vars[VAR_TINT_MODE + 2], script_vars[VAR_TINT_MODE + 3]);
        }
    }
}

// Step 12: the zoom of variable 984 about (variable 985, variable 986), the
// glow of filter 6 and the noise bands of filter 7.
static void draw_scene_extras(int back)
{
    int smooth = config_values.values[CONFIG_USE_FILT];
    if (script_vars[VAR_SCENE_ZOOM] > 1000) {
        double z = script_vars[VAR_SCENE_ZOOM] * 0.001;
        int w = (int)(800 * (1 / z) + 0.5), h = (int)(600 * (1 / z) + 0.5);
        int left = script_vars[VAR_SCENE_ZOOM + 1] - w / 2, top = script_vars[VAR_SCENE_ZOOM + 2] - h / 2;
        left = left < 0 ? 0 : left + w > 800 ? 800 - w : left;
        top = top < 0 ? 0 : top + h > 600 ? 600 - h : top;
        Rect window = {left, top, left + w, top + h};
        if (create_plane(PLANE_SCENE_ZOOM, 800, 600)) {
            copy_plane_whole(PLANE_SCENE_ZOOM, back);
            stretch_plane(back, PLANE_SCENE_ZOOM, &FULL_SCREEN, &window, nullptr, nullptr, smooth);
            release_plane(PLANE_SCENE_ZOOM);
        }
    }
    int value = script_vars[VAR_SCENE_FILTER];
    if (value == SCENE_FILTER_GLOW && create_plane(PLANE_SCENE_ZOOM, 800, 600)) {
        static const Rect inner = {10, 10, 790, 590};
        stretch_plane(PLANE_SCENE_ZOOM, back, &FULL_SCREEN, &inner, nullptr, nullptr, smooth);
        blur_plane(PLANE_SCENE_ZOOM, nullptr, 1);
        blend_planes(back, back, PLANE_SCENE_ZOOM, {0, 0}, {0, 0}, {0, 0}, {800, 600}, 128, nullptr, BLEND_MIX);
        release_plane(PLANE_SCENE_ZOOM);
    }
    if (value == SCENE_FILTER_NOISE) {
        int r = next_random() % 600;
        int w = layers[0].src.right, h = layers[0].src.bottom;
        if (r + h > 600)
            h = 600 - r;
        blend_planes(back, back, PLANE_NOISE, {0, 0}, {0, 0}, {0, r}, {w, h}, 64, nullptr, BLEND_MIX);
        if (h < 600)
            blend_planes(back, back, PLANE_NOISE, {0, h}, {0, h}, {0, 0}, {w, 600 - h}, 64, nullptr, BLEND_MIX);
    }
}

// Step 3: the background's ".mos" mask, when there is one, lightens the
// picture towards white through the mask.
static void apply_background_highlight(int target)
{
    Layer &bg = layers[0];
    // An animated background's mask is named after its image set.
    char file[LAYER_NAME_CAPACITY + 8];
    snprintf(file, sizeof file, "%s.mos", bg.animated ? layer_animations[0].set_name : bg.name);
    const char *archive = select_image_archive(file);
    ImageEntry entry;
    int bits = 0;
    int w = 0, h = 0;
    if (!read_image_info(file, archive, &entry, &bits, 1, 1) || bits != 8 ||
        !get_plane_size(layer_base_plane(0), &w, &h))
        return;
    MaskBuffer mask;
    if (!load_mask_buffer(archive, file, 1, &mask))
        return;
    if (create_plane(PLANE_MOS_WHITE, w, h)) {
        fill_plane(PLANE_MOS_WHITE, 0x00FFFFFF);
        blend_planes(target, target, PLANE_MOS_WHITE, {bg.dst.left, bg.dst.top}, {bg.dst.left, bg.dst.top},
                     {bg.src.left, bg.src.top}, {800, 600}, 0, &mask, BLEND_MASK);
        release_plane(PLANE_MOS_WHITE);
    }
    free_mask_buffer(&mask);
    if (bg.transformed)
        bg.transform_dirty = 1;
}

void compose_scene(int32_t reload_mask)
{
    int back = transition_state.back_plane;
    Layer &bg = layers[0];
    int target = bg.transformed ? PLANE_BACKGROUND_WORK : back;
    uint32_t t = get_clock_ms();
    // 1. The background, or its backdrop colour while it is hidden.
    if (bg.visible)
        draw_background(target);
    else
        fill_plane(back, bg.backdrop);
    // 2. Slot A's fade of the background (not while slot B fades it too).
    int zoom_fading = background_fade_alpha(layer_zoom_timer, bg.zoom_on, bg.zoom_fade, bg.zoom_delay,
                                            bg.zoom_fade_ms, t) >= 0;
    int move_alpha = background_fade_alpha(layer_move_timer, bg.move_on, bg.move_fade, bg.move_delay,
                                           bg.move_fade_ms, t);
    if (move_alpha >= 0 && !zoom_fading)
        fade_from_motion_screen(target, target, move_alpha);
    // 3.
    if (reload_mask)
        apply_background_highlight(target);
    // 4.
    if (bg.transformed)
        draw_transformed_background(back, reload_mask);
    // 5.
    if (fog_effect && script_vars[VAR_NO_FOG] == 0)
        draw_fog_effect(back);
    // 6.
    draw_overlay_picture(back, OVERLAY_BELOW_SPRITES);
    // 7.
    draw_sprites(back, t);
    // 8.
    draw_parts_images(back);
    // 9.
    draw_inset_panel(back, t);
    // 10. The windows are drawn again over the new scene.
    face_picture.drawn = 0;
    message_state.full_redraw = 1;
    // 11.
    apply_scene_filter(back);
    // 12.
    draw_scene_extras(back);
}

void redraw_after_restore()
{
    // 1.-2. The texts of the ticker and the captions are rasterised again,
    //       the fog's and the tint's colour planes filled again.
    menu_snapshot_taken = 0;
    face_picture.drawn = 0;
    transition_state.active = 0;
    // The swap below ends a running Direct3D transition as it ends the others.
    note_effect_screens_exchanged();
    if (ticker && ticker->active)
        ticker->render = 1;
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]})
        if (label->active)
            label->render = 1;
    if (fog_effect)
        fog_effect->refill = 1;
    fill_plane(PLANE_TINT_COLOUR_PLANE, 0x00402000);  // red 0, green 32, blue 64
    // 3. Filtered layers are filtered again; transformed ones rebuilt.
    for (int L = 0; L < LAYER_COUNT; L++) {
        if (layers[L].filter_strength != 0)
            apply_layer_filter(L, layers[L].filter_kind, layers[L].filter_strength, 1);
        if (layers[L].transformed)
            layers[L].transform_dirty = 1;
    }
    // The window fade's kept heights went with plane 8: made again now, so
    // that the next fade does not make them in its own passes.
    prepare_window_fade();
    // A choice's bars and the window behind it were drawn on their planes,
    // which came back black: both are built again on their next draw.
    if (choice_state.shown)
        choice_state.items_dirty = choice_state.window_dirty = 1;
    // 4. With no screen open.
    if (!system_screen_open()) {
        compose_scene(0);
        swap_screen_buffers();
        return;
    }
    // 5. The open screens build themselves again over the scene movie's frame.
    update_scene_movie_frame();
    screen_dirty = 1;
    rebuild_open_screens();
    swap_screen_buffers();
}
