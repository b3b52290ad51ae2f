// The page mode: the per-frame drawing of the revealed text over the whole
// screen, the page break fade-out, the redraw from the log, the show and
// hide fade of the page image, and the page line drawer.
// Owns page_coverage and page_image_mask.
#include "text/page_mode.h"

#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "platform/clock.h"
#include "scene/mask_rect.h"
#include "script/frame_timers.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/keywords.h"
#include "text/layout.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"
#include "text/ruby.h"
#include "text/text_links.h"
#include "text/window_buttons.h"

MaskBuffer page_coverage;
MaskBuffer page_image_mask;

enum { SCREEN_WIDTH = 800, SCREEN_HEIGHT = 600, PAGE_FADE_STEPS = 10, PAGE_NAME_BYTES = MESSAGE_TEXT_BYTES + 8 };

// Frames the page's reveal has gathered since its last step.
static int32_t page_reveal_frames;
// The rectangle of the running page fade-out, restored when it ends.
static Rect page_fade_rect;

int create_page_buffers()
{
    return create_mask_buffer(&page_coverage, SCREEN_WIDTH, SCREEN_HEIGHT);
}

int load_page_image_mask()
{
    free_mask_buffer(&page_image_mask);
    const char *name = interface_file(INTERFACE_PAGE_MASK);
    return load_mask_buffer(select_image_archive(name), name, 1, &page_image_mask);
}

void free_page_buffers()
{
    free_mask_buffer(&page_coverage);
    free_mask_buffer(&page_image_mask);
}

int chars_per_page_line(int p)
{
    if (p == 100)
        return 52;
    int h = (int)(p * 0.01 * 28);
    return 1456 / (h < 1 ? 1 : h);
}

// The current message has a log entry of its own (mode 3 and empty messages
// are not logged).
static int current_message_logged() { return message_state.mode != 3 && !message_state.empty; }

// Ring index of the i-th (from 0) of the page's n logged messages.
static int page_entry_index(int i, int n)
{
    int behind = message_state.complete || !current_message_logged() ? 0 : 1;
    int k = backlog.write_index - n + i - behind;
    return ((k % BACKLOG_ENTRY_COUNT) + BACKLOG_ENTRY_COUNT) % BACKLOG_ENTRY_COUNT;
}

// How many of the page's messages the log still holds.
static int page_entries_in_log()
{
    int behind = message_state.complete || !current_message_logged() ? 0 : 1;
    int n = page_record.page_messages;
    int held = backlog.count - behind;
    if (n > held)
        n = held;
    return n < 0 ? 0 : n;
}

// 52, then the logged messages [first, first + n) of the ring and the page
// lines they do not cover.
static int y_below_entries(int first, int n)
{
    int y = PAGE_TOP, covered = 0;
    for (int i = 0; i < n; i++) {
        const BacklogEntry &e = backlog.entries[(first + i) % BACKLOG_ENTRY_COUNT];
        y += (9 + (int)(e.size_percent * 0.28)) * e.line_count;
        covered += e.line_count;
    }
    int uncovered = page_record.page_lines - covered;
    if (uncovered > 0)
        y += PAGE_LINE_STEP * uncovered;
    return y;
}

int first_page_line_y()
{
    int n = page_entries_in_log();
    return y_below_entries(n > 0 ? page_entry_index(0, n) : 0, n);
}

// Where the current message's text starts: below the page's messages
// before it. Once complete, the message counts among the page's messages,
// and first_page_line_y would lie below its own text.
static int message_text_y()
{
    if (!message_state.complete || !current_message_logged())
        return first_page_line_y();
    int n = page_entries_in_log() - 1;
    if (n <= 0)
        return y_below_entries(0, 0);
    int first = ((backlog.write_index - 1 - n) % BACKLOG_ENTRY_COUNT + BACKLOG_ENTRY_COUNT) % BACKLOG_ENTRY_COUNT;
    return y_below_entries(first, n);
}

int page_message_y() { return message_text_y(); }

static void start_new_page()
{
    message_state.full_redraw = 1;
    page_record.page_lines = 0;
    page_record.page_messages = 0;
}

void start_page_if_full(int previous_mode)
{
    if ((page_record.page_lines > PAGE_LINE_LIMIT || last_log_entry_breaks_page()) && previous_mode != 3)
        start_new_page();
}

void start_page_for_lines(int lines)
{
    if (lines + page_record.page_lines > PAGE_LINE_LIMIT)
        start_new_page();
}

// Blends rectangle r of plane 6 over plane 7 into plane 5 through the coverage.
static void blend_page_rect(Rect r)
{
    if (!clip_rect(&r, SCREEN_WIDTH, SCREEN_HEIGHT))
        return;
    Point at = {r.left, r.top};
    blend_planes(PAGE_COMPOSITE_PLANE, PAGE_BACKGROUND_PLANE, PAGE_TEXT_PLANE, at, at, at,
                 {r.right - r.left, r.bottom - r.top}, 255, &page_coverage, BLEND_MASK);
}

int draw_page_line(const char *text, int len, const int16_t *links, int plane, int x, int y, int colour_index,
                   int cw, int ch, uint8_t *coverage, const uint8_t *colours, int special_font)
{
    if (cw <= 0 || ch <= 0 || len <= 0)
        return 0;
    const char *face = get_message_face(special_font);
    int height = 0;
    for (int i = 0; i < len;) {
        int j = i + 1;
        while (j < len && links[j] == links[i])
            j++;
        char run[MESSAGE_TEXT_BYTES];
        int n = j - i < MESSAGE_TEXT_BYTES - 1 ? j - i : MESSAGE_TEXT_BYTES - 1;
        memcpy(run, text + i, (size_t)n);
        run[n] = '\0';
        int rx = x + i * cw;
        int link = links[i];
        int h;
        if (link < 0 || link >= KEYWORD_COUNT) {
            h = draw_text(plane, colour_index, rx, y, cw, ch, face, run, coverage, colours ? colours + i : nullptr);
        } else {
            int colour = keyword_state[link] == 2 ? 15 : 7;
            h = draw_text(plane, colour, rx, y, cw, ch, face, run, coverage, nullptr);
            memset(run, '_', (size_t)n);
            draw_text(plane, colour, rx, y, cw, ch, face, run, coverage, nullptr);
            add_link_hotspot(link, {rx, y, rx + cw * n, y + ch});
        }
        if (h > height)
            height = h;
        i = j;
    }
    return height;
}

// x of a page line of `bytes` bytes by its alignment, never left of 50.
static int page_line_x(int align, int bytes, int cells, int cw)
{
    int x = PAGE_TEXT_LEFT;
    if (align == 1)
        x += cells * cw / 2 - bytes * cw / 2;
    else if (align == 2)
        x += (cells - bytes) * cw;
    return x < PAGE_TEXT_LEFT ? PAGE_TEXT_LEFT : x;
}

static int is_marker(const char *text, int p, int length)
{
    return text[p] == '\\' && p + 1 < length && text[p + 1] == 'n';
}

// The end of the line that starts at `from` (a newline marker, or `cells`
// bytes without splitting a character) and where the next one starts.
static void cut_page_line(const char *text, int length, int from, int cells, int *end, int *next)
{
    int p = from;
    while (p < length && !is_marker(text, p, length)) {
        int step = (int)big5_char_bytes(text + p, (size_t)(length - p));
        if (p + step - from > cells && p > from)
            break;
        p += step;
    }
    *end = p;
    *next = p < length && is_marker(text, p, length) ? p + 2 : p;
}

// Draws each ruby entry whose last base byte lies in [first, end) over the
// line that starts at byte line_first and x.
static void draw_line_ruby(const RubyTable &ruby, int first, int end, int line_first, int x, int y, int cw,
                           int colour, int blend_now)
{
    for (int k = 0; k < ruby.count && k < RUBY_ENTRY_LIMIT; k++) {
        const RubyEntry &e = ruby.entries[k];
        int last = e.basePos + e.baseBytes - 1;
        if (last < first || last >= end)
            continue;
        Rect r;
        draw_ruby(&r, PAGE_TEXT_PLANE, colour, x + cw * (e.basePos - line_first), y - 9, e.rubyChars,
                  e.baseBytes * cw, e.ruby, page_coverage.bytes, SCREEN_WIDTH);
        if (blend_now && r.right > r.left)
            blend_page_rect(r);
    }
}

// The name line "【name】" at (50, y); its height.
static int draw_page_name(const char *name, int colour, int y, int cw, int ch, const char *face, int blend_now)
{
    char line[PAGE_NAME_BYTES];
    snprintf(line, sizeof line, "\xA1\x69%s\xA1\x6A", name);
    int h = draw_text(PAGE_TEXT_PLANE, colour, PAGE_TEXT_LEFT, y, cw, ch, face, line, page_coverage.bytes, nullptr);
    if (blend_now && h > 0)
        blend_page_rect(grow_by_font_edge({PAGE_TEXT_LEFT, y, PAGE_TEXT_LEFT + (int)strlen(line) * cw, y + h}));
    return h;
}

static int blend_at_once() { return smooth_text_enabled && !plain_redraw_requested; }

// Step 5: the newly revealed bytes, piece by piece.
static void draw_page_pieces(int from, int to, int instant)
{
    MessageState &m = message_state;
    PageRecord &page = page_record;
    const int length = (int)strnlen(m.text, MESSAGE_TEXT_BYTES - 1);
    const int cw = page_cell_width(m.size_percent), ch = page_cell_height(m.size_percent);
    const int cells = chars_per_page_line(m.size_percent);
    const int text_y = message_text_y();
    int p = from;
    while (p < to && p < length) {
        if (m.current_line >= PAGE_MESSAGE_LINES || page.page_lines + m.current_line > PAGE_LINE_LIMIT)
            return;
        if (is_marker(m.text, p, length)) {
            m.current_line++;
            m.line_cells = 0;
            p += 2;
            continue;
        }
        int end = p;
        while (end < to && end < length && !is_marker(m.text, end, length)) {
            int step = (int)big5_char_bytes(m.text + end, (size_t)(length - end));
            if (m.line_cells + end + step - p > cells && (end > p || m.line_cells > 0))
                break;
            end += step;
        }
        if (end == p) {
            m.current_line++;
            m.line_cells = 0;
            continue;
        }
        int line = m.current_line;
        int x = page_line_x(m.line_align[line], m.line_bytes[line], cells, cw);
        page.page_text_x = x;
        int y = text_y + line * (ch + 9);
        draw_line_ruby(m.ruby, p, end, p - m.line_cells, x, y, cw, m.text_colour, blend_at_once());
        int px = x + cw * m.line_cells;
        int h = draw_page_line(m.text + p, end - p, m.link + p, PAGE_TEXT_PLANE, px, y, m.text_colour, cw, ch,
                               page_coverage.bytes, m.colour + p, m.special_font);
        if (h > 0) {
            Rect r = grow_by_font_edge({px, y, px + (end - p) * cw, y + h});
            if (blend_at_once())
                blend_page_rect(r);
            int group = end < MESSAGE_TEXT_BYTES ? m.group[end] : 0;
            queue_glyph_fade(get_message_speed(), r, instant, message_effects_skipped(), 0, group, cw,
                             text_colour_value(text_colours_top[m.colour[0] & 15]), 1);
        }
        m.line_cells += end - p;
        p = end;
    }
}

// Plane 7 from the scene, with the page image over it for page type 1.
static void rebuild_page_background()
{
    Rect all = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
    blit_surface(plane_surface(PAGE_BACKGROUND_PLANE), 0, 0, plane_surface(1), &all, 0);
    if (page_record.page_window_type == 1 && plane_surface(PAGE_IMAGE_PLANE))
        blend_planes(PAGE_BACKGROUND_PLANE, PAGE_BACKGROUND_PLANE, PAGE_IMAGE_PLANE, {0, 0}, {0, 0}, {0, 0},
                     {SCREEN_WIDTH, SCREEN_HEIGHT}, 255, page_image_mask.bytes ? &page_image_mask : nullptr,
                     page_image_mask.bytes ? BLEND_MASK : BLEND_MIX);
}

static void clear_page_text()
{
    fill_plane(PAGE_TEXT_PLANE, 0);
    memset(page_coverage.bytes, 0, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
}

// Restores an area of plane 5 from the page background and clears its text.
static void restore_page_area(Rect r)
{
    if (!clip_rect(&r, SCREEN_WIDTH, SCREEN_HEIGHT))
        return;
    blit_surface(plane_surface(PAGE_COMPOSITE_PLANE), r.left, r.top, plane_surface(PAGE_BACKGROUND_PLANE), &r, 0);
    clear_plane_rect(PAGE_TEXT_PLANE, &r);
    for (int y = r.top; y < r.bottom; y++)
        memset(page_coverage.bytes + (size_t)y * SCREEN_WIDTH + r.left, 0, (size_t)(r.right - r.left));
}

// The lines of the current message on the page (a final newline marker
// opens no line of its own).
static int message_page_lines()
{
    const MessageState &m = message_state;
    int length = (int)strnlen(m.text, MESSAGE_TEXT_BYTES - 1);
    int ends_with_marker = length >= 2 && m.text[length - 2] == '\\' && m.text[length - 1] == 'n';
    return m.current_line + (ends_with_marker ? 0 : 1);
}

// Step 6: a pending page break fades the message's lines out once nothing
// holds it.
static void start_page_break_fade()
{
    MessageState &m = message_state;
    if (!m.page_break_pending || (m.click_wait && m.waiting) || glyph_fades_pending() || is_voice_playing() == 1)
        return;
    const int cw = page_cell_width(m.size_percent), ch = page_cell_height(m.size_percent);
    const int top = message_text_y();
    int bottom = top + message_page_lines() * (ch + 9);
    Rect r = {PAGE_TEXT_LEFT, top - 9, PAGE_TEXT_LEFT + chars_per_page_line(m.size_percent) * cw,
              bottom > SCREEN_HEIGHT ? SCREEN_HEIGHT : bottom};
    page_fade_rect = r;
    // The fade always runs, even where effects are skipped, so that its end
    // restores the page; when it cannot be queued the area is restored now.
    if (queue_glyph_fade(0, r, 0, 0, -1, 0, 0, 0, 1) == 1)
        m.page_fade_running = 1;
    else
        restore_page_area(r);
    m.page_break_pending = 0;
    if (!m.click_wait)
        m.waiting = 0;
}

void fade_page_window(int frames)
{
    MessageWindowState &w = message_window_state;
    double p = w.fade_step * 0.1;
    if (!w.fade_in)
        p = 1 - p;
    if (p < 0)
        p = 0;
    if (p > 1)
        p = 1;
    if (page_record.page_window_type == 1 && plane_surface(PAGE_IMAGE_PLANE)) {
        int alpha = (int)(p * 255);
        if (page_image_mask.bytes) {
            Rect all = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
            MaskRectBackup backup;
            scale_mask_rect(&all, &backup, alpha, &page_image_mask);
            blend_planes(1, 1, PAGE_IMAGE_PLANE, {0, 0}, {0, 0}, {0, 0}, {SCREEN_WIDTH, SCREEN_HEIGHT}, 255,
                         &page_image_mask, BLEND_MASK);
            restore_mask_rect(&backup);
        } else {
            blend_planes(1, 1, PAGE_IMAGE_PLANE, {0, 0}, {0, 0}, {0, 0}, {SCREEN_WIDTH, SCREEN_HEIGHT},
                         (uint16_t)alpha, nullptr, BLEND_MIX);
        }
    }
    fade_window_parts(p);
    w.fade_step += frames;
    if (w.fade_step > PAGE_FADE_STEPS)
        w.fading = 0;
}

// The end of a message that needs no click: its lines join the page once.
static void count_ended_message()
{
    MessageState &m = message_state;
    if (!page_record.lines_counted) {
        page_record.page_lines += m.current_line + (m.empty ? 0 : 1);
        page_record.lines_counted = 1;
    }
    empty_glyph_fade_queue();
}

void update_page_mode_text(int frames, int forced, uint32_t elapsed)
{
    MessageState &m = message_state;
    PageRecord &page = page_record;
    if (!page_coverage.bytes || !plane_surface(PAGE_COMPOSITE_PLANE) || !plane_surface(PAGE_TEXT_PLANE) ||
        !plane_surface(PAGE_BACKGROUND_PLANE))
        return; // the page's planes and buffer are made at game start-up
    // 1. A running fade is all that is drawn: the bottom window's while the
    //    display switches to the page, else the page's own.
    if (!start_message_frame(frames, forced, !page.mode_switch_fade, &page_reveal_frames))
        return;
    const int was_complete = m.complete;
    const int instant = m.reveal_at_once || m.reveal_all || m.skip_mode;
    if (m.revealed_bytes == 0 && !m.page_fade_running)
        empty_glyph_fade_queue();
    // 2. A new scene under the page: the text already on it is blended again.
    if (m.full_redraw) {
        rebuild_page_background();
        m.full_redraw = 0;
        if (page.page_messages > 0 || m.revealed_bytes > 0)
            plain_redraw_requested = 1;
    }
    // 3.
    if (m.revealed_bytes == 0) {
        m.current_line = 0;
        m.line_cells = 0;
        if (page.page_messages == 0 && !m.page_fade_running) {
            clear_page_text();
            blit_surface(plane_surface(PAGE_COMPOSITE_PLANE), 0, 0, plane_surface(PAGE_BACKGROUND_PLANE), nullptr, 0);
        }
    }
    // 4. The reveal; the name line goes on the page with the first byte.
    if (!m.complete) {
        int before = m.revealed_bytes;
        run_page_reveal_step(&page_reveal_frames, frames, elapsed);
        if (before == 0 && m.revealed_bytes > 0 && m.has_name) {
            int p = m.size_percent;
            draw_page_name(m.name, m.name_colour, message_text_y(), page_cell_width(p), page_cell_height(p),
                           get_message_face(m.special_font), blend_at_once());
            page.page_lines++;
        }
        // 5.
        draw_page_pieces(before, m.revealed_bytes, instant);
        if (!was_complete && m.complete) {
            auto_mode.timing = 1;
            auto_mode.start_ms = get_clock_ms();
            if (m.mode != 3 && !page.lines_counted)
                page.page_messages++;
        }
    }
    // 6.
    start_page_break_fade();
    // Smooth text off: the text plane over the composite, black transparent.
    if (!smooth_text_enabled)
        blit_surface(plane_surface(PAGE_COMPOSITE_PLANE), 0, 0, plane_surface(PAGE_TEXT_PLANE), nullptr, 1);
    if (plain_redraw_requested) {
        if (smooth_text_enabled)
            blend_planes(PAGE_COMPOSITE_PLANE, PAGE_BACKGROUND_PLANE, PAGE_TEXT_PLANE, {0, 0}, {0, 0}, {0, 0},
                         {SCREEN_WIDTH, SCREEN_HEIGHT}, 255, &page_coverage, BLEND_MASK);
        else
            blit_surface(plane_surface(PAGE_COMPOSITE_PLANE), 0, 0, plane_surface(PAGE_TEXT_PLANE), nullptr, 1);
        plain_redraw_requested = 0;
    }
    // 8. (The fades are drawn before the end of the message is judged.)
    if (draw_glyph_fades(PAGE_COMPOSITE_PLANE, PAGE_BACKGROUND_PLANE, PAGE_TEXT_PLANE, &page_coverage)) {
        m.page_fade_running = m.reveal_all = m.shown = 0;
        restore_page_area(m.page_fade_from_empty ? Rect{PAGE_TEXT_LEFT, PAGE_TOP, SCREEN_WIDTH, SCREEN_HEIGHT}
                                                 : page_fade_rect);
    }
    // 7. (A page break's fade-out is not a message's end.)
    if (m.complete) {
        int waiting_before = m.waiting;
        run_message_end(was_complete, elapsed);
        if (waiting_before && !m.waiting && !m.click_wait && !m.page_fade_running)
            count_ended_message();
    }
    // 9.
    finish_message_frame(PAGE_COMPOSITE_PLANE, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, frames, elapsed);
}

// Step 2d of the redraw: the page lines of a text, each (k, first byte, end)
// handed to draw until it returns 0.
template <typename Draw> static void for_each_page_line(const char *text, int length, int cells, Draw draw)
{
    int from = 0;
    for (int k = 0; from < length || k == 0; k++) {
        int end, next;
        cut_page_line(text, length, from, cells, &end, &next);
        if (!draw(k, from, end))
            return;
        if (next <= from)
            return;
        from = next;
    }
}

// The colours of len bytes of a logged text from byte s: the entry keeps
// them for its first 165 bytes, the rest take its text colour.
static void logged_colours(const BacklogEntry &e, int s, int len, uint8_t *out)
{
    for (int i = 0; i < len; i++)
        out[i] = s + i < BACKLOG_CELL_BYTES ? e.colour[s + i] : (uint8_t)e.text_colour;
}

// Step 2: one logged message of the page; y and the running line move on.
static void redraw_logged_message(const BacklogEntry &e, int draws, int *y, int *running)
{
    // a.
    if (e.page_line > *running) {
        *y += PAGE_LINE_STEP * (e.page_line - *running);
        *running = e.page_line;
    }
    int counter = e.page_line;
    // b.
    const int cw = page_cell_width(e.size_percent), ch = page_cell_height(e.size_percent);
    const int cells = chars_per_page_line(e.size_percent);
    // c.
    if (e.has_name) {
        if (draws)
            draw_page_name(e.name, e.name_colour, PAGE_TOP + PAGE_LINE_STEP * e.page_line, cw, ch,
                           get_message_face(e.special_font), 0);
        counter++;
        (*running)++;
        *y += ch + 9;
    }
    // d.-f.
    int length = (int)strnlen(e.text, sizeof e.text);
    for_each_page_line(e.text, length, cells, [&](int k, int s, int end) {
        int len = end - s;
        if (draws && k <= 2 && counter < PAGE_LINE_LIMIT + 1) {
            int x = page_line_x(e.align[k < 3 ? k : 2], len, cells, cw);
            draw_line_ruby(e.ruby, s, end, s, x, *y, cw, e.text_colour, 0);
            uint8_t colours[BACKLOG_TEXT_BYTES];
            logged_colours(e, s, len, colours);
            draw_page_line(e.text + s, len, e.link + s, PAGE_TEXT_PLANE, x, *y, e.text_colour, cw, ch,
                           page_coverage.bytes, colours, e.special_font);
        }
        counter++;
        (*running)++;
        *y += ch + 9;
        return 1;
    });
}

// Step 3: the revealed part of the current message.
static void redraw_current_message()
{
    const MessageState &m = message_state;
    const int y0 = first_page_line_y();
    const int cw = page_cell_width(m.size_percent), ch = page_cell_height(m.size_percent);
    const int cells = chars_per_page_line(m.size_percent);
    if (m.has_name)
        draw_page_name(m.name, m.name_colour, y0 - ch - 9, cw, ch, get_message_face(m.special_font), 0);
    int revealed = m.revealed_bytes;
    for_each_page_line(m.text, revealed, cells, [&](int k, int s, int end) {
        if (k >= PAGE_MESSAGE_LINES)
            return 0;
        int len = end - s;
        int bytes = k == m.current_line ? m.line_bytes[k] : len;
        int x = page_line_x(m.line_align[k], bytes, cells, cw);
        int y = y0 + k * (ch + 9);
        draw_line_ruby(m.ruby, s, end, s, x, y, cw, m.text_colour, 0);
        draw_page_line(m.text + s, len, m.link + s, PAGE_TEXT_PLANE, x, y, m.text_colour, cw, ch,
                       page_coverage.bytes, m.colour + s, m.special_font);
        return 1;
    });
}

void redraw_page_text()
{
    const MessageState &m = message_state;
    if (!page_coverage.bytes)
        return;
    clear_link_hotspots();
    // 1.
    if (plane_surface(PAGE_TEXT_PLANE))
        fill_plane(PAGE_TEXT_PLANE, 0);
    memset(page_coverage.bytes, 0, (size_t)SCREEN_WIDTH * SCREEN_HEIGHT);
    int y = PAGE_TOP, running = 0;
    // 2. Entries whose page break has faded out take their room but draw
    //    nothing, but for the newest one while its break is still pending.
    int n = page_entries_in_log();
    for (int i = 0; i < n; i++) {
        const BacklogEntry &e = backlog.entries[page_entry_index(i, n)];
        int draws = !e.page_break || (i == n - 1 && m.complete && m.page_break_pending);
        redraw_logged_message(e, draws, &y, &running);
    }
    // 3. (A message with nothing revealed has no line on the page yet.)
    int visible_mode_3 = m.complete && m.mode == 3 && !m.empty;
    if ((!m.complete || visible_mode_3) && m.revealed_bytes > 0)
        redraw_current_message();
}
