// The bottom message window: show and hide fades, the per-frame drawing of
// the revealed text into planes 4 (background), 3 (text) and 2 (composite),
// the redraw, the hit test and the face picture. Owns window_skin,
// message_window_state, face_picture, message_coverage and
// plain_redraw_requested.
#include "text/message_window.h"

#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "scene/mask_rect.h"
#include "scene/screen_effect.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/layout.h"
#include "text/message_state.h"
#include "text/page_record.h"
#include "text/record_bytes.h"
#include "text/reveal.h"
#include "text/ruby.h"
#include "text/link_hotspots.h"
#include "text/page_mode.h"
#include "text/text_links.h"
#include "text/window_buttons.h"
#include "text/window_fade.h"

WindowSkin window_skin = {-1, 0, {}, {}, {}, {}};
MessageWindowState message_window_state;
FaceRecord face_picture;
MaskBuffer message_coverage;
int32_t plain_redraw_requested;
int32_t stop_skip_requested;

enum { WINDOW_WIDTH = 800, WINDOW_HEIGHT = 200, FACE_SIZE = 172 };

// Plane 2 is made again from plane 4, and plane 3 cleared, for every new
// message (each pass of the skip mode): only what was drawn on them since,
// or what changed in plane 4, is copied or cleared again.
static KeptCopy composite_from_base;
static SurfaceWatch text_drawn;

int create_message_window_buffers()
{
    if (!create_mask_buffer(&message_coverage, WINDOW_WIDTH, WINDOW_HEIGHT))
        return 0;
    if (!create_mask_buffer(&choice_coverage, CHOICE_AREA_WIDTH, CHOICE_AREA_HEIGHT)) {
        free_mask_buffer(&message_coverage);
        return 0;
    }
    return 1;
}

void free_message_window_buffers()
{
    unwatch_surface(&text_drawn);
    forget_kept_copy(&composite_from_base);
    forget_window_fade();
    free_mask_buffer(&choice_coverage);
    free_mask_buffer(&message_coverage);
}

int window_alpha()
{
    int a = config_values.values[CONFIG_MSG_ALPHA];
    a = a < 1 ? 1 : a > 11 ? 11 : a;
    return (int)((a - 1) * 25.5);
}

int line_start_x(int align, int width)
{
    int x = align == 1 ? 361 - width / 2 : align == 2 ? 673 - width : 49;
    return x < 49 ? 49 : x;
}

static int frame_exists(int frame)
{
    return frame >= 0 && frame < window_skin.frame_count && plane_surface(SKIN_FIRST_PLANE + frame);
}

void blend_skin_frame(int dst_plane, int frame, int x, int y, int alpha)
{
    if (!frame_exists(frame))
        return;
    SkinFrame &f = window_skin.frames[frame];
    Rect all = {0, 0, f.width, f.height};
    // The mask scaled into a copy, not in place and back: the whole window's
    // frame is blended for every new message under the skip mode.
    const MaskBuffer *scaled = scale_mask_rect_into_copy(&all, alpha, &f.mask);
    Point at = {x, y};
    blend_planes(dst_plane, dst_plane, SKIN_FIRST_PLANE + frame, at, at, {0, 0}, {f.width, f.height}, 255,
                 f.mask.bytes ? (scaled ? scaled : &f.mask) : nullptr, f.mask.bytes ? BLEND_MASK : BLEND_MIX);
}

static int effects_are_skipped() { return message_effects_skipped(); }

void show_message_window()
{
    MessageWindowState &w = message_window_state;
    if (!message_state.read_skip && !message_state.skip_mode && !w.visible && !effects_are_skipped()) {
        w.fading = 1;
        w.fade_in = 1;
        w.fade_step = 1;
        refresh_window_button_states();
    }
    w.visible = 1;
    w.page_mode_at_show = page_record.page_mode;
    w.face_refresh = 0;
}

void hide_message_window(int forced)
{
    MessageWindowState &w = message_window_state;
    if (message_state.read_skip || message_state.skip_mode || !w.visible || effects_are_skipped() || forced) {
        w.fading = 0;
        page_record.mode_switch_fade = 0;
    } else {
        w.fading = 1;
        w.fade_in = 0;
        w.fade_step = 1;
    }
    w.visible = 0;
    w.face_refresh = 0;
}

void fade_message_window(int frames)
{
    MessageWindowState &w = message_window_state;
    int steps = window_fade_steps();
    double p = window_fade_progress(w.fade_step, steps, w.fade_in);
    if (p < 0)
        p = 0;
    int height = window_fade_height(p);
    if (height <= 0) {
        w.fading = 0;
        return;
    }
    WindowPoint origin = get_message_window_position();
    blend_squeezed_window(Point{origin.x, origin.y + (200 - height) / 2}, height, p, w.fade_in, steps,
                          w.fade_step == 1);
    fade_window_parts(p);
    w.fade_step += frames;
    if (w.fade_step > steps) {
        w.fading = 0;
        w.face_refresh = 1;
    }
}

// Blends rectangle r of the text plane over plane 2 through the coverage.
static void blend_text_rect(Rect r)
{
    if (!clip_rect(&r, WINDOW_WIDTH, WINDOW_HEIGHT))
        return;
    Point at = {r.left, r.top};
    blend_planes(WINDOW_COMPOSITE_PLANE, WINDOW_COMPOSITE_PLANE, WINDOW_TEXT_PLANE, at, at, at,
                 {r.right - r.left, r.bottom - r.top}, 255, &message_coverage, BLEND_MASK);
}

Rect grow_by_font_edge(Rect r)
{
    if (config_values.values[CONFIG_FONT_EDGE])
        r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
    return r;
}

// A skin frame over plane dst at (x, y) at the window alpha. While the window
// jitter runs it is blended twice, moved right and then left by the effect's
// ticks, at a half and then three quarters of that alpha: the window shakes
// with a ghost of itself.
static void blend_window_frame(int dst_plane, int frame, int x, int y)
{
    int alpha = window_alpha();
    if (screen_effect.effect_type != SCREEN_EFFECT_WINDOW_JITTER) {
        blend_skin_frame(dst_plane, frame, x, y, alpha);
        return;
    }
    int shift = screen_effect.ticks;
    blend_skin_frame(dst_plane, frame, x + shift, y, alpha / 2);
    blend_skin_frame(dst_plane, frame, x - shift, y, alpha * 3 / 4);
}

// Copies src of one plane to (x, y) of another through a blit list, which
// clips both to the destination: the window may stand partly off the screen
// (moved left or up by the window jitter, or placed so by MsgPos).
static void copy_plane_rect(int dst_plane, int x, int y, int src_plane, Rect src)
{
    Rect dst = {x, y, x + src.right - src.left, y + src.bottom - src.top};
    BlitListEntry list[2] = {{dst_plane, src_plane, &src, &dst, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

// Plane 4: the scene under the window with frame 0 over it. Where the window
// lies off the screen plane 4 keeps what it held; that part is never shown.
static void rebuild_window_background()
{
    WindowPoint origin = get_message_window_position();
    if (!create_plane(WINDOW_BASE_PLANE, WINDOW_WIDTH, WINDOW_HEIGHT))
        return;
    copy_plane_rect(WINDOW_BASE_PLANE, 0, 0, PLANE_COMPOSITION,
                    Rect{origin.x, origin.y, origin.x + WINDOW_WIDTH, origin.y + WINDOW_HEIGHT});
    blend_window_frame(WINDOW_BASE_PLANE, 0, 0, 0);
}

// Plane 2 from plane 4, with the name plate for a named message.
static void start_window_composite(int has_name)
{
    copy_kept(&composite_from_base, plane_surface(WINDOW_COMPOSITE_PLANE), 0, 0, plane_surface(WINDOW_BASE_PLANE),
              nullptr);
    if (has_name && frame_exists(SKIN_NAME_PLATE_FRAME)) {
        const SkinFrame &f = window_skin.frames[SKIN_NAME_PLATE_FRAME];
        blend_window_frame(WINDOW_COMPOSITE_PLANE, SKIN_NAME_PLATE_FRAME, f.x, f.y);
    }
}

static void clear_window_text()
{
    Surface *text = plane_surface(WINDOW_TEXT_PLANE);
    if (text && text_drawn.surface == text && !text_drawn.whole) {
        for (int i = 0; i < text_drawn.count; i++)
            clear_plane_rect(WINDOW_TEXT_PLANE, &text_drawn.rects[i]);
    } else {
        fill_plane(WINDOW_TEXT_PLANE, 0);
        if (text)
            watch_surface(&text_drawn, text);
    }
    clear_surface_watch(&text_drawn);
    if (message_coverage.bytes)
        memset(message_coverage.bytes, 0, (size_t)WINDOW_WIDTH * WINDOW_HEIGHT);
}

// The speaker's name at its centred place; blended at once unless held for
// a plain redraw.
static void draw_window_name(int blend_now)
{
    const MessageState &m = message_state;
    int length = (int)strlen(m.name);
    int x = name_x(length);
    int h = draw_text(WINDOW_TEXT_PLANE, m.name_colour, x, 22, 10, 24, get_font_face_in_use(), m.name,
                      message_coverage.bytes, nullptr);
    if (blend_now && h > 0)
        blend_text_rect(grow_by_font_edge({x, 22, x + length * 12, 22 + h}));
}

int draw_window_line(const char *text, const int16_t *links, const uint32_t *words, int len, int x, int y,
                     int colour_index, uint8_t *coverage, const uint8_t *colours, int special_font, Rect *rect)
{
    const int page = page_record.page_mode != 0;
    const char *face = get_message_face(special_font);
    int largest_offset = 0;
    *rect = {x, y, x, y};
    int drawn_width = 0;
    for (int i = 0; i < len;) {
        // A run: equal link, then equal cell size.
        int size = layout_word_size(words[i]);
        int j = i + 1;
        while (j < len && links[j] == links[i] && layout_word_size(words[j]) == size)
            j++;
        int cw = (int)(size * 0.01 * (page ? 14 : 12));
        int ch = (int)(size * 0.01 * (page ? 28 : 24));
        int offset = layout_word_y(words[i]);
        if (cw > 0 && ch > 0) {
            char run[MESSAGE_TEXT_BYTES];
            memcpy(run, text + i, (size_t)(j - i));
            run[j - i] = '\0';
            int rx = x + drawn_width, ry = y + offset;
            int h = draw_text(WINDOW_TEXT_PLANE, colour_index, rx, ry, cw, ch, face, run, coverage, colours + i);
            if (offset > largest_offset)
                largest_offset = offset;
            if (rect->right == rect->left) {
                *rect = {rx, ry, rx, ry};
            }
            if (rx < rect->left)
                rect->left = rx;
            if (ry < rect->top)
                rect->top = ry;
            if (rx + (j - i) * cw > rect->right)
                rect->right = rx + (j - i) * cw;
            if (ry + h > rect->bottom)
                rect->bottom = ry + h;
        }
        drawn_width += (j - i) * cw;
        i = j;
    }
    return largest_offset;
}

// What the line drawer reads: the current message, or a logged one drawn
// behind a choice. One layout word and one colour byte per text byte.
struct WindowText {
    const char *text;
    const uint32_t *layout;
    const uint8_t *colour;
    const int16_t *link;
    const RubyTable *ruby;
    const int32_t *align; // lines 0..2
    int text_colour;
    int special_font;
};

static WindowText current_message_text()
{
    const MessageState &m = message_state;
    return {m.text, m.layout, m.colour, m.link, &m.ruby, m.line_align, m.text_colour, m.special_font};
}

// Line tops of the window: 86 + the heights (plus 9) of the lines before.
static int window_line_top(const WindowText &t, int line)
{
    int top = 86;
    for (int k = 0; k < line && top < WINDOW_HEIGHT; k++) {
        int w, h;
        measure_layout_line(t.text, k & 7, &w, &h, t.layout);
        top += h + 9;
    }
    return top;
}

// The x offset in its line of the byte at pos, the line's bytes beginning at
// line_first: the advances of the bytes before it (a newline marker at the
// line's start has size 0 and takes no room).
static int x_in_line(const WindowText &t, int line_first, int pos)
{
    int x = 0;
    for (int b = line_first; b < pos; b++)
        x += (int)(layout_word_size(t.layout[b]) * 0.01 * 12);
    return x;
}

// Ruby entries whose last base byte lies in [first, end), 9 pixels above;
// the piece starts `cells` bytes into its line.
static void draw_piece_ruby(const WindowText &t, int first, int end, int cells, int x0, int top, int blend_now)
{
    int line_first = first - cells;
    for (int k = 0; k < t.ruby->count && k < RUBY_ENTRY_LIMIT; k++) {
        const RubyEntry &e = t.ruby->entries[k];
        int last = e.basePos + e.baseBytes - 1;
        if (last < first || last >= end || e.basePos < line_first)
            continue;
        int base_width = 0;
        for (int b = e.basePos; b <= last; b++)
            base_width += (int)(layout_word_size(t.layout[b]) * 0.12);
        Rect r;
        int x = x0 + x_in_line(t, line_first, e.basePos);
        draw_ruby(&r, WINDOW_TEXT_PLANE, t.text_colour, x, top - 9, e.rubyChars, base_width, e.ruby,
                  message_coverage.bytes, WINDOW_WIDTH);
        if (blend_now && smooth_text_enabled && r.right > r.left)
            blend_text_rect(r);
    }
}

// Draws bytes [from, to) of a text piece by piece into plane 3 and the
// coverage, from line *line_at, *cells_at bytes into it, which move on. With
// fade_in (the current message) each piece is queued for its fade-in and,
// with smooth text outside a plain redraw, blended over plane 2 at once.
static void draw_text_pieces(const WindowText &t, int from, int to, int32_t *line_at, int32_t *cells_at,
                             int fade_in, int instant)
{
    const int length = (int)strnlen(t.text, MESSAGE_TEXT_BYTES - 1);
    int p = from;
    while (p < to && p < length) {
        int line = *line_at;
        int width, height;
        int line_bytes = measure_layout_line(t.text, line & 7, &width, &height, t.layout);
        int room = line_bytes - *cells_at;
        if (room <= 0)
            room = to - p; // past the lines the words can tell apart
        int end = p;
        // A newline marker ends the line it closes. At the start of a line it
        // closes nothing (it follows a line that ended at the window's width,
        // or another marker) and the line's bytes go on after it.
        int marker = 0, ends_line = 0;
        while (end < to && end - p < room) {
            if (t.text[end] == '\\' && end + 1 < length && t.text[end + 1] == 'n') {
                if (end == p) {
                    end += 2;
                    marker = 1;
                    ends_line = *cells_at > 0;
                }
                break;
            }
            int step = (int)big5_char_bytes(t.text + end, (size_t)(length - end));
            if (end > p && end + step - p > room)
                break;
            end += step;
        }
        int top = window_line_top(t, line);
        if (!marker && top < WINDOW_HEIGHT) {
            int align = t.align[line < 3 ? line : 2];
            int x0 = line_start_x(align, width);
            int blend_now = fade_in && smooth_text_enabled && !plain_redraw_requested;
            draw_piece_ruby(t, p, end, *cells_at, x0, top, blend_now);
            Rect r;
            draw_window_line(t.text + p, t.link + p, t.layout + p, end - p,
                             x0 + x_in_line(t, p - *cells_at, p), top, t.text_colour,
                             message_coverage.bytes, t.colour + p, t.special_font, &r);
            if (fade_in && r.right > r.left) {
                const MessageState &m = message_state;
                r = grow_by_font_edge(r);
                int group = end < MESSAGE_TEXT_BYTES ? m.group[end] : 0;
                queue_glyph_fade(get_message_speed(), {r.left, r.top, r.right, r.bottom}, instant,
                                 effects_are_skipped(), 0, group, 0, text_colour_value(text_colours_top[m.colour[0] & 15]),
                                 0);
                if (blend_now)
                    blend_text_rect(r);
            }
        }
        *cells_at += end - p;
        if (ends_line || (!marker && *cells_at >= line_bytes)) {
            ++*line_at;
            *cells_at = 0;
        }
        p = end;
    }
}

// Draws the bytes of the current message revealed in this frame.
static void draw_revealed_pieces(int from, int to, int instant)
{
    MessageState &m = message_state;
    draw_text_pieces(current_message_text(), from, to, &m.current_line, &m.line_cells, 1, instant);
}

// Width of the text area blended behind a choice: 636 at 100 %, else 12 and
// as many cells of the current size as the 1248 half-cells of a line hold.
static int logged_text_width()
{
    int s = message_state.size_percent;
    int half_cell = (int)(s * 0.24);
    int cells = 1248 / (half_cell > 1 ? half_cell : 1);
    return 12 + cells * (int)(s * 0.12);
}

void draw_window_from_log_entry(const BacklogEntry *e, int redraw_text)
{
    rebuild_window_background();
    start_window_composite(e->has_name);
    if (redraw_text) {
        clear_window_text();
        if (e->has_name) {
            const char *name = e->name;
            draw_text(WINDOW_TEXT_PLANE, e->name_colour, name_x((int)strlen(name)), 22, 10, 24,
                      get_message_face(e->special_font), name, message_coverage.bytes, nullptr);
        }
        // The entry keeps layout words and colours for its first bytes only:
        // its text is drawn up to there, whole characters.
        char text[BACKLOG_CELL_BYTES + 1];
        size_t length = strnlen(e->text, sizeof e->text - 1);
        int n = (int)big5_fit_length(e->text, length, BACKLOG_CELL_BYTES);
        memcpy(text, e->text, (size_t)n);
        text[n] = '\0';
        WindowText t = {text, e->layout, e->colour, e->link, &e->ruby, e->align, e->text_colour, e->special_font};
        int32_t line = 0, cells = 0;
        draw_text_pieces(t, 0, n, &line, &cells, 0, 1);
    }
    Rect area = {41, 22, 41 + logged_text_width(), 22 + 178};
    if (smooth_text_enabled)
        blend_text_rect(area);
    else if (clip_rect(&area, WINDOW_WIDTH, WINDOW_HEIGHT))
        blit_surface(plane_surface(WINDOW_COMPOSITE_PLANE), area.left, area.top, plane_surface(WINDOW_TEXT_PLANE),
                     &area, 1);
}

int start_message_frame(int frames, int forced, int page_fade, int32_t *reveal_counter)
{
    MessageWindowState &w = message_window_state;
    MessageState &m = message_state;
    if (w.fading) {
        if (page_fade)
            fade_page_window(frames);
        else
            fade_message_window(frames);
        if (!w.fading)
            page_record.mode_switch_fade = 0;
        return 0;
    }
    if (w.face_refresh) {
        face_picture.drawn = 0;
        w.face_refresh = 0;
    }
    if (choice_state.shown && m.shown)
        return 0;
    *reveal_counter += frames;
    return (m.shown || forced) && !m.hidden_by_player;
}

void copy_window_to_scene(int composite_plane, int x, int y, int width, int height)
{
    // The window goes onto the scene frame after frame: only what changed in
    // it, or was drawn over it on the scene, is copied again.
    static KeptCopy window_on_scene;
    Rect src = {0, 0, width, height}, dst = {x, y, x + width, y + height};
    BlitListEntry list[2] = {{PLANE_COMPOSITION, composite_plane, &src, &dst, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_kept(&window_on_scene, list);
}

void finish_message_frame(int composite_plane, int x, int y, int width, int height, int frames, uint32_t elapsed)
{
    copy_window_to_scene(composite_plane, x, y, width, height);
    update_window_buttons();
    advance_glyph_fades(frames, elapsed);
    step_window_button_timers(frames);
}

void draw_message_window(int frames, int forced, uint32_t elapsed)
{
    MessageWindowState &w = message_window_state;
    MessageState &m = message_state;
    if (!message_coverage.bytes)
        return; // the window's buffers are made at game start-up
    // 1.-3. A running fade is all that is drawn: the page's while the display
    //    leaves the page mode, else the window's own.
    if (!start_message_frame(frames, forced, page_record.mode_switch_fade || (w.page_mode_at_show && !w.visible),
                             &reveal_frames))
        return;
    const int was_complete = m.complete;
    const int instant = m.reveal_at_once || m.reveal_all || m.skip_mode;
    // 4.
    if (m.revealed_bytes == 0)
        empty_glyph_fade_queue();
    if (m.revealed_bytes == 0 || plain_redraw_requested) {
        // 5.
        if (m.full_redraw) {
            rebuild_window_background();
            m.full_redraw = 0;
        }
        // 6.
        start_window_composite(m.has_name);
        // 7.
        if (m.revealed_bytes == 0) {
            m.current_line = 0;
            m.line_cells = 0;
            clear_window_text();
            if (m.has_name)
                draw_window_name(!plain_redraw_requested);
        }
    }
    // 8.
    if (!m.complete) {
        int before = m.revealed_bytes;
        run_reveal_step(frames, elapsed);
        draw_revealed_pieces(before, m.revealed_bytes, instant);
    }
    // 9.
    if (!smooth_text_enabled)
        blit_surface(plane_surface(WINDOW_COMPOSITE_PLANE), 0, 0, plane_surface(WINDOW_TEXT_PLANE), nullptr, 1);
    if (plain_redraw_requested) {
        // Plane 2 was rebuilt from plane 4 with the name plate above: the
        // text goes over it, so that the plate stays.
        if (smooth_text_enabled)
            blend_planes(WINDOW_COMPOSITE_PLANE, WINDOW_COMPOSITE_PLANE, WINDOW_TEXT_PLANE, {0, 0}, {0, 0}, {0, 0},
                         {WINDOW_WIDTH, WINDOW_HEIGHT}, 255, &message_coverage, BLEND_MASK);
        plain_redraw_requested = 0;
    }
    // 10.
    draw_glyph_fades(WINDOW_COMPOSITE_PLANE, WINDOW_BASE_PLANE, WINDOW_TEXT_PLANE, &message_coverage);
    // 11.
    if (m.complete)
        run_message_end(was_complete, elapsed);
    // 12.
    WindowPoint origin = get_message_window_position();
    finish_message_frame(WINDOW_COMPOSITE_PLANE, origin.x, origin.y, WINDOW_WIDTH, WINDOW_HEIGHT, frames, elapsed);
}

// Draws the name and every revealed line again from the first byte. Nothing
// is queued: the glyphs still fading in keep their places in the fade queue,
// which blends them from the text drawn here at the levels they had reached.
static void redraw_revealed_text()
{
    MessageState &m = message_state;
    clear_window_text();
    clear_link_hotspots();
    if (m.has_name)
        draw_window_name(0);
    int revealed = m.revealed_bytes;
    m.current_line = 0;
    m.line_cells = 0;
    draw_text_pieces(current_message_text(), 0, revealed, &m.current_line, &m.line_cells, 0, 1);
}

void redraw_message_text(int keep)
{
    MessageState &m = message_state;
    if (yesno_dialog.open)
        yesno_dialog.dirty = 1;
    if (!m.shown)
        return;
    plain_redraw_requested = 1;
    if (page_record.page_mode) {
        if (!keep)
            redraw_page_text();
        m.full_redraw = 1;
        return;
    }
    if (!keep)
        redraw_revealed_text();
}

int hit_test_message_window(int y, int x)
{
    WindowPoint origin = get_message_window_position();
    if (!frame_exists(0) || !window_skin.hit_map.bytes)
        return -1;
    const SkinFrame &f = window_skin.frames[0];
    // In 64 bits: the position is the configuration's, whatever it holds.
    int64_t dx = (int64_t)x - origin.x, dy = (int64_t)y - origin.y;
    if (dx < 0 || dy < 0 || dx >= f.width || dy >= f.height || dx >= window_skin.hit_map.width ||
        dy >= window_skin.hit_map.height)
        return -1;
    return window_skin.hit_map.bytes[(size_t)dy * window_skin.hit_map.width + dx];
}

int consume_stop_skip_request()
{
    if (stop_skip_requested)
        message_state.skip_mode = 0;
    stop_skip_requested = 0;
    return message_state.skip_mode || message_state.read_skip || auto_mode.on;
}

void write_face_record(const FaceRecord *record, uint8_t *out)
{
    RecordWriter w = {out, 0};
    put_i32(&w, record->loaded);
    put_i32(&w, record->drawn);
    put_u32(&w, 0);
    put_u32(&w, 0);
    put_bytes(&w, record->name, sizeof record->name);
}

int read_face_record(const uint8_t *bytes, size_t size, FaceRecord *out)
{
    RecordReader r = {bytes, size, 0, 0};
    FaceRecord f = {};
    f.loaded = get_i32(&r);
    f.drawn = get_i32(&r);
    get_u32(&r);
    get_u32(&r);
    get_bytes(&r, f.name, sizeof f.name);
    if (r.failed || !field_is_terminated(f.name, sizeof f.name) || (f.loaded != 0 && f.loaded != 1))
        return 0;
    if (f.name[0] && !is_plain_file_name(f.name))
        return 0;
    f.drawn = 0;
    *out = f;
    return 1;
}

// The part of the 172 x 172 face square at (x, y) that lies on the scene:
// the scene rectangle and where it starts inside the face planes.
static int face_on_scene(int x, int y, Rect *scene, Point *inside)
{
    *scene = {x < 0 ? 0 : x, y < 0 ? 0 : y, x + FACE_SIZE > 800 ? 800 : x + FACE_SIZE,
              y + FACE_SIZE > 600 ? 600 : y + FACE_SIZE};
    *inside = {scene->left - x, scene->top - y};
    return scene->left < scene->right && scene->top < scene->bottom;
}

void draw_face_picture()
{
    const MessageState &m = message_state;
    const MessageWindowState &w = message_window_state;
    int wanted = m.shown || choice_state.shown || (script_variable(996) && w.visible);
    // Behind a choice the face stays only for the message logged before it.
    int newest = newest_backlog_entry();
    int behind_choice = choice_state.shown && (newest < 0 || backlog.entries[newest].is_choice);
    if (!wanted || m.hidden_by_player || !face_picture.loaded || w.fading || behind_choice)
        return;
    WindowPoint origin = get_message_window_position();
    Rect scene;
    Point inside;
    if (!face_on_scene(origin.x - 47, origin.y + 8, &scene, &inside))
        return;
    Surface *composite = plane_surface(FACE_COMPOSITE_PLANE);
    if (!composite || !plane_surface(FACE_IMAGE_PLANE))
        return;
    // A kept window goes over a new picture on every pass of a transition.
    if (!face_picture.drawn || (script_variable(VAR_KEEP_WINDOW) && transition_state.active)) {
        blit_surface(composite, inside.x, inside.y, plane_surface(1), &scene, 0);
        blend_planes(FACE_COMPOSITE_PLANE, FACE_COMPOSITE_PLANE, FACE_IMAGE_PLANE, inside, inside, inside,
                     {scene.right - scene.left, scene.bottom - scene.top}, 255,
                     face_picture.mask.bytes ? &face_picture.mask : nullptr,
                     face_picture.mask.bytes ? BLEND_MASK : BLEND_MIX);
        face_picture.drawn = 1;
    }
    Rect part = {inside.x, inside.y, inside.x + scene.right - scene.left, inside.y + scene.bottom - scene.top};
    blit_surface(plane_surface(1), scene.left, scene.top, composite, &part, 0);
}

void free_face_picture()
{
    free_mask_buffer(&face_picture.mask);
    memset(&face_picture, 0, sizeof face_picture);
}
