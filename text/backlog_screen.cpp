// The backlog screen: its lines built from the log, scrolling, the voice
// groups of its lines and their replay, opening, drawing and closing.
// Owns backlog_screen and the backlog_ state.
#include "text/backlog_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "screens/clock_pause.h"
#include "screens/screen_helpers.h"
#include "script/compose.h"
#include "script/transition.h"
#include "text/choice_state.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_window.h"
#include "text/page_mode.h"
#include "text/ruby.h"

// Turns the log ring into a flat array of text lines when the screen opens, and shows a page of
// seventeen of them from backlog_top_line on. The hover value ties input to drawing: it selects a
// scroll button or a page line, and the line leads back to a log entry and a voice group, which
// both the highlight and the replay use. The page text is kept in its own plane and redrawn only
// when marked dirty, while buttons and highlight are drawn anew on each pass. Closing, a failed
// opening and a jump to a keyword all go through release_backlog_screen.
BacklogScreen backlog_screen;
// 1 to 4 are the scroll buttons; BACKLOG_HOVER_LINE plus n is line n of the page, counted from the
// top visible one; 0 is set when nothing is hovered yet.
int32_t backlog_hover;
int32_t backlog_top_line;
int32_t backlog_total_lines;
// Remembers that a replay was asked for from this screen, so that leaving it stops the voice only
// in that case.
int32_t backlog_voice_replayed;
// Allocated by build_backlog_lines and null while there are no lines, which the functions that
// take a line number rely on.
BacklogLine *backlog_lines;

enum {
    LINES_PER_MESSAGE = 4, // a name line and three text lines
    LINE_X = 49,
    LINE_Y = 24,
    LINE_STEP = 33,
    RUBY_Y = 15,
    HIGHLIGHT_X = 38,
    HIGHLIGHT_Y = 14,
    HIGHLIGHT_WIDTH = 648,
    COLOUR_VOICED = 12,
    COLOUR_NAME = 14,
    COLOUR_PLAIN = 15,
    COLOUR_CHOSEN = 12,
};

// Can be called again without harm. With the total at 0, range checks on line numbers fail until
// the lines are built anew.
void free_backlog_lines()
{
    free(backlog_lines);
    backlog_lines = nullptr;
    backlog_total_lines = 0;
    backlog_top_line = 0;
}

static void make_blank_line(BacklogLine *l)
{
    memset(l, 0, sizeof *l);
    // An entry of -1 marks a line that belongs to no log entry. The links need -1 too, since a
    // zero would mean keyword 0.
    l->entry = -1;
    l->index = -1;
    l->colour = COLOUR_PLAIN;
    for (int16_t &k : l->links)
        k = -1;
}

// Does not check for room; build_backlog_lines allocates for the largest case beforehand.
static BacklogLine *new_line(BacklogLine *lines, int *count)
{
    BacklogLine *l = &lines[(*count)++];
    make_blank_line(l);
    return l;
}

// "】name【": the two brackets (Big5 A16A and A169) around the text.
static void frame_name(char *out, const char *name)
{
    snprintf(out, BACKLOG_LINE_TEXT_BYTES, "\xA1\x6A%.52s\xA1\x69", name);
}

// A message takes at least four lines: its name, up to three text lines, and blanks for the rest.
// One with a single text line gets two blanks.
static void add_message_lines(BacklogLine *lines, int *count, int index)
{
    const BacklogEntry &e = backlog.entries[index];
    const int first = *count;
    BacklogLine *name = new_line(lines, count);
    name->kind = BACKLOG_LINE_NAME;
    name->entry = index;
    name->font = e.special_font;
    name->colour = e.has_name ? COLOUR_NAME : COLOUR_PLAIN;
    // Without a name the brackets enclose nothing, so the row keeps its place and shows no text.
    frame_name(name->text, e.has_name ? e.name : "");
    for (int k = 0; k < e.line_count && k < BACKLOG_SHOWN_LINES; k++) {
        int start, end;
        // The stored count can exceed the lines of the stored text, so the text decides.
        if (!get_wrapped_line(k, e.text, &start, &end))
            break;
        BacklogLine *l = new_line(lines, count);
        l->kind = BACKLOG_LINE_TEXT;
        l->entry = index;
        l->index = k;
        l->font = e.special_font;
        l->colour = e.has_voice ? COLOUR_VOICED : COLOUR_PLAIN;
        // Byte positions in the entry's text, kept so that ruby, which is stored by text position,
        // can be placed on this line.
        l->span[0] = start;
        l->span[1] = end;
        // One byte is left free; the line was zeroed when created, so the text stays terminated.
        int n = end - start < BACKLOG_LINE_LINKS - 1 ? end - start : BACKLOG_LINE_LINKS - 1;
        memcpy(l->text, e.text + start, (size_t)n);
        // Links are stored by position in the whole text and are shifted here to positions within
        // the line.
        for (int i = 0; i < n; i++)
            l->links[i] = e.link[start + i];
    }
    while (*count - first < LINES_PER_MESSAGE)
        new_line(lines, count);
}

static void add_choice_lines(BacklogLine *lines, int *count, int index)
{
    const BacklogEntry &e = backlog.entries[index];
    const int first = *count;
    BacklogLine *title = new_line(lines, count);
    title->kind = BACKLOG_LINE_NAME;
    title->entry = index;
    title->colour = COLOUR_NAME;
    frame_name(title->text, "\xBF\xEF\xBE\xDC");
    for (int i = 0; i < e.choice_count && i < CHOICE_ITEM_LIMIT; i++) {
        // A disabled item gets no line but keeps its number: with only the first and third
        // enabled, the lines start with "1." and "3.".
        if (!e.choice_enabled[i])
            continue;
        BacklogLine *l = new_line(lines, count);
        l->kind = BACKLOG_LINE_TEXT;
        l->entry = index;
        l->index = i;
        l->colour = i == e.chosen ? COLOUR_CHOSEN : COLOUR_PLAIN;
        snprintf(l->text, sizeof l->text, "%c.%.54s", (char)('1' + i), e.text + i * BACKLOG_ITEM_BYTES);
    }
    // Padded like a message, though four enabled items make five lines with the title and need no
    // blanks.
    while (*count - first < LINES_PER_MESSAGE)
        new_line(lines, count);
}

int build_backlog_lines()
{
    free_backlog_lines();
    // 1. With a full ring only the newest 255 entries are shown.
    int n = backlog.count < 0 ? 0 : backlog.count >= BACKLOG_ENTRY_COUNT ? BACKLOG_ENTRY_COUNT - 1 : backlog.count;
    // At most a title and four items, and a blank line, per entry.
    size_t capacity = (size_t)n * (1 + CHOICE_ITEM_LIMIT + 1) + BACKLOG_PAGE_LINES;
    // With 255 entries this is 255 * 6 + 17 = 1547 lines. The extra page covers the blanks of a
    // short log, where fewer than seventeen lines are moved down.
    BacklogLine *lines = static_cast<BacklogLine *>(malloc(capacity * sizeof *lines));
    if (!lines)
        return 0;
    // 2.
    int count = 0;
    for (int i = 0; i < n; i++) {
        // Runs from the oldest entry to the newest and skips the slot being built. With
        // write_index 3 and 255 entries, the first is 3 - 255 = -252, which wraps to slot 4, and
        // the last is slot 2.
        int index = ((backlog.write_index - n + i) % BACKLOG_ENTRY_COUNT + BACKLOG_ENTRY_COUNT) % BACKLOG_ENTRY_COUNT;
        if (i > 0)
            new_line(lines, &count);
        if (backlog.entries[index].is_choice)
            add_choice_lines(lines, &count, index);
        else
            add_message_lines(lines, &count, index);
    }
    // 3. A short log fills the page from the bottom.
    if (count < BACKLOG_PAGE_LINES) {
        int blanks = BACKLOG_PAGE_LINES - count;
        // The two ranges may overlap: ten lines move down by seven places. That calls for memmove.
        memmove(lines + blanks, lines, (size_t)count * sizeof *lines);
        for (int i = 0; i < blanks; i++)
            make_blank_line(&lines[i]);
        count = BACKLOG_PAGE_LINES;
    }
    backlog_lines = lines;
    backlog_total_lines = count;
    // The screen opens at the newest end; scrolling goes back from there.
    backlog_top_line = count - BACKLOG_PAGE_LINES;
    return 1;
}

// Returns 0 for the entry's own voice, 1 or 2 for an appended one, and -1 for a line without a
// voice. The numbers are those voices_of_group expects.
int backlog_line_group(int line)
{
    if (!backlog_lines || line < 0 || line >= backlog_total_lines)
        return -1;
    const BacklogLine &l = backlog_lines[line];
    if (l.entry < 0)
        return -1;
    const BacklogEntry &e = backlog.entries[l.entry];
    if (e.is_choice)
        return -1;
    // A name line stands for the entry's own voices.
    if (l.kind == BACKLOG_LINE_NAME)
        return e.has_voice ? 0 : -1;
    int group = 0;
    for (int j = 0; j < e.appended_count && j < BACKLOG_APPENDED_LIMIT; j++)
        if (e.appended[j].start_line <= l.index)
            group = j + 1;
    // An appended part without a first voice gives -1 and does not fall back to the voice before
    // it.
    int voiced = group == 0 ? e.has_voice : e.appended[group - 1].has_voice;
    return voiced ? group : -1;
}

// The screen line of the hovered page line, or -1.
static int hovered_line()
{
    // With the top line at 10 and the fourth page line hovered, this gives 13.
    int line = backlog_top_line + backlog_hover - BACKLOG_HOVER_LINE;
    if (backlog_hover < BACKLOG_HOVER_LINE || !backlog_lines || line < 0 || line >= backlog_total_lines)
        return -1;
    return line;
}

// The outputs are set only when 1 is returned. replay_voice depends on this function while the
// screen is open.
int backlog_hovered_voice(int *entry, int *group)
{
    int line = hovered_line();
    if (line < 0)
        return 0;
    int g = backlog_line_group(line);
    if (g < 0)
        return 0;
    *entry = backlog_lines[line].entry;
    *group = g;
    return 1;
}

int backlog_can_scroll_down()
{
    return backlog_total_lines > BACKLOG_PAGE_LINES && backlog_top_line + BACKLOG_PAGE_LINES < backlog_total_lines;
}

void scroll_backlog_to(int top)
{
    BacklogScreen &s = backlog_screen;
    // The upper limit is applied before the lower one, so a log without a full page, where this is
    // negative, ends at 0.
    int last = backlog_total_lines - BACKLOG_PAGE_LINES;
    if (top > last)
        top = last;
    if (top < 0)
        top = 0;
    backlog_top_line = top;
    s.page_dirty = 1;
}

int backlog_button_at(int x, int y) { return hit_map_byte(&backlog_screen.hit_map, x, y); }

void focus_next_backlog_voice()
{
    if (!backlog_lines)
        return;
    int focused = hovered_line();
    // A blank line or no hovered line gives -1 here, which matches no voiced line, so the search
    // then accepts the first voice it meets.
    int from_entry = focused >= 0 ? backlog_lines[focused].entry : -1;
    int from_group = focused >= 0 ? backlog_line_group(focused) : -1;
    int start = backlog_hover >= BACKLOG_HOVER_LINE ? backlog_hover - BACKLOG_HOVER_LINE : -1;
    for (int step = 1; step <= BACKLOG_PAGE_LINES; step++) {
        int n = (start + step) % BACKLOG_PAGE_LINES;
        int line = backlog_top_line + n;
        if (line >= backlog_total_lines)
            continue;
        int group = backlog_line_group(line);
        // Lines sharing the focused voice are passed over, so each call moves to a different
        // voice. If the page has no other, the hover stays where it is.
        if (group < 0 || (backlog_lines[line].entry == from_entry && group == from_group))
            continue;
        if (backlog_hover != BACKLOG_HOVER_LINE + n)
            screen_redraw = 1;
        backlog_hover = BACKLOG_HOVER_LINE + n;
        return;
    }
}

void request_backlog()
{
    if (backlog.count >= 1 && !backlog.open)
        open_backlog(0);
}

// Also cleans up after an opening that stopped halfway. It does not give back the kept picture or
// the clock, which the callers deal with themselves.
void release_backlog_screen()
{
    BacklogScreen &s = backlog_screen;
    release_screen_images();
    release_plane(BACKLOG_PAGE_PLANE);
    release_plane(BACKLOG_HIGHLIGHT_PLANE);
    free_mask_buffer(&s.hit_map);
    free_mask_buffer(&s.page_alpha);
    free_mask_buffer(&s.highlight_mask);
    free_backlog_lines();
    s.image_count = 0;
    backlog_hover = 0;
    backlog.open = 0;
    if (backlog_voice_replayed)
        stop_voice(-1);
    backlog_voice_replayed = 0;
}

int open_backlog(int source)
{
    BacklogScreen &s = backlog_screen;
    s.source = source;
    // 1.
    const int was_paused = clock_pause.paused;
    // The kept picture has to be taken before redraw_scene draws again.
    int kept = keep_screen_picture();
    pause_game_clock();
    redraw_scene(0, 0);
    // 2.
    const char *highlight = interface_file(INTERFACE_BACKLOG_HIGHLIGHT);
    const char *highlight_mask = interface_file(INTERFACE_BACKLOG_HIGHLIGHT_MASK);
    // Each step runs only if the ones before it succeeded. The image count is checked before the
    // buttons are built from those images.
    int ok = kept &&
             load_screen_images(interface_file(INTERFACE_BACKLOG_PICTURES), s.placements, BACKLOG_IMAGE_LIMIT,
                                &s.image_count) &&
             s.image_count >= BACKLOG_IMAGE_COUNT &&
             build_menu_buttons(s.placements, s.image_count, interface_file(INTERFACE_BACKLOG_MASKS)) &&
             load_hit_map(interface_file(INTERFACE_BACKLOG_HIT_MAP), &s.hit_map) &&
             create_plane(BACKLOG_PAGE_PLANE, BACKLOG_PAGE_WIDTH, SCREEN_HEIGHT) &&
             create_mask_buffer(&s.page_alpha, BACKLOG_PAGE_WIDTH, SCREEN_HEIGHT) &&
             load_image_to_plane(highlight, BACKLOG_HIGHLIGHT_PLANE, 1, select_image_archive(highlight), 0) &&
             load_mask_buffer(select_image_archive(highlight_mask), highlight_mask, 1, &s.highlight_mask);
    // 3. The script's own source has no lines to show.
    ok = ok && source == 0 && build_backlog_lines();
    if (!ok) {
        // A failed opening gives the kept picture and the clock back too.
        release_backlog_screen();
        release_plane(PLANE_SCRATCH_2040);
        if (!was_paused)
            resume_game_clock(0);
        return 0;
    }
    // Has to be set before draw_backlog, which does nothing while the screen is closed; the dirty
    // mark makes that first call fill the page plane.
    backlog.open = 1;
    s.page_dirty = 1;
    backlog_hover = 0;
    screen_redraw = 1;
    draw_backlog();
    show_screen_from_kept_picture();
    return 1;
}

void close_backlog()
{
    // Comes first, so the log no longer counts as open when the message is redrawn.
    release_backlog_screen();
    redraw_message_text(0);
    close_menu_transition();
}

int backlog_button_usable(int button)
{
    // Buttons 1 and 2 scroll up, 3 and 4 down.
    return button <= 2 ? backlog_top_line > 0 : backlog_can_scroll_down();
}

// Step 1: the base and the four scroll buttons, each normal, hovered or
// unusable, at its stored place.
static void draw_backlog_buttons(int back)
{
    const BacklogScreen &s = backlog_screen;
    copy_screen_plane(back, SCREEN_IMAGE_PLANE);
    for (int b = 1; b <= 4; b++) {
        int usable = backlog_button_usable(b);
        // The images come in sets of four: 1 to 4 normal, 5 to 8 hovered, 9 to 12 unusable.
        // Hovered button 2 takes image 6, but image 10 when it can't be used, since that test
        // comes first.
        int k = !usable ? 8 + b : backlog_hover == b ? 4 + b : b;
        const ImageEntry &e = s.placements[k];
        Rect src = {0, 0, (int32_t)e.width, (int32_t)e.height};
        Rect dst = {(int32_t)e.x, (int32_t)e.y, (int32_t)(e.x + e.width), (int32_t)(e.y + e.height)};
        BlitListEntry list[2] = {{back, SCREEN_IMAGE_PLANE + k, &src, &dst, e.green_key ? BLT_SRC_COLOUR_KEY : 0},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
    }
}

// Step 2: the page's seventeen lines into the page plane.
static void draw_backlog_page()
{
    BacklogScreen &s = backlog_screen;
    // The hotspots belong to the lines being replaced; left in place, a click could still find a
    // keyword that has scrolled away.
    clear_link_hotspots();
    fill_plane(BACKLOG_PAGE_PLANE, 0);
    // The coverage must be cleared along with the plane, or the smooth blend would still let the
    // old letters' shapes through.
    memset(s.page_alpha.bytes, 0, (size_t)BACKLOG_PAGE_WIDTH * SCREEN_HEIGHT);
    for (int i = 0; i < BACKLOG_PAGE_LINES; i++) {
        int line = backlog_top_line + i;
        if (line < 0 || line >= backlog_total_lines)
            continue;
        const BacklogLine &l = backlog_lines[line];
        int y = LINE_Y + LINE_STEP * i;
        if (l.kind == BACKLOG_LINE_TEXT) {
            const BacklogEntry &e = backlog.entries[l.entry];
            // Recording a choice doesn't write the ruby table, so what the slot holds there is not
            // the choice's own.
            if (!e.is_choice)
                for (int k = 0; k < e.ruby.count && k < RUBY_ENTRY_LIMIT; k++) {
                    const RubyEntry &r = e.ruby.entries[k];
                    // Ruby goes to the line that holds the last byte of its base text. A base at
                    // bytes 50 to 53, with a line break at 52, is drawn on the second line at x =
                    // 49 + 12 * (50 - 52) = 25.
                    int last = r.basePos + r.baseBytes - 1;
                    if (last < l.span[0] || last >= l.span[1])
                        continue;
                    Rect drawn;
                    draw_ruby(&drawn, BACKLOG_PAGE_PLANE, l.colour, LINE_X + 12 * (r.basePos - l.span[0]),
                              RUBY_Y + LINE_STEP * i, r.rubyChars, 12 * r.baseBytes, r.ruby, s.page_alpha.bytes,
                              BACKLOG_PAGE_WIDTH);
                }
            draw_page_line(l.text, (int)strlen(l.text), l.links, BACKLOG_PAGE_PLANE, LINE_X, y, l.colour, 12, 24,
                           s.page_alpha.bytes, nullptr, l.font);
        } else if (l.kind == BACKLOG_LINE_NAME) {
            // Only the text between the two brackets is shown.
            char inner[BACKLOG_LINE_TEXT_BYTES] = {};
            size_t n = strlen(l.text);
            // Each bracket is two bytes, and the test keeps n - 4 from wrapping below zero.
            if (n >= 4)
                memcpy(inner, l.text + 2, n - 4);
            const char *face = l.font ? config_values.SpecialFontName : get_font_face_in_use();
            draw_text(BACKLOG_PAGE_PLANE, l.colour, LINE_X, y, 10, 24, face, inner, s.page_alpha.bytes, nullptr);
        }
    }
    s.page_dirty = 0;
}

// Step 3: the run of page lines that share the hovered line's voice.
static void draw_voice_highlight(int back)
{
    const BacklogScreen &s = backlog_screen;
    if (backlog_hover < BACKLOG_HOVER_LINE)
        return;
    int n = backlog_hover - BACKLOG_HOVER_LINE;
    int line = backlog_top_line + n;
    // Also rejects a page line past the end of the log, so the array is indexed only afterwards.
    int group = backlog_line_group(line);
    if (group < 0)
        return;
    int entry = backlog_lines[line].entry;
    auto same = [&](int k) {
        // The range is tested before the array is read, which also ends the run at the edges of
        // the visible page.
        return k >= backlog_top_line && k < backlog_top_line + BACKLOG_PAGE_LINES && k < backlog_total_lines &&
               backlog_lines[k].entry == entry && backlog_line_group(k) == group;
    };
    int first = line, last = line;
    while (same(first - 1))
        first--;
    while (same(last + 1))
        last++;
    int lines = last - first + 1;
    // The highlight plane holds its strips one above the other: 112 rows for three lines at 0, 79
    // rows for two at 112, and 46 rows for one at 191. Each further line adds 33 rows, the line
    // step.
    int top = lines == 2 ? 112 : lines == 3 ? 0 : 191;
    int height = lines == 2 ? 79 : lines == 3 ? 112 : 46;
    Point at = {HIGHLIGHT_X, HIGHLIGHT_Y + LINE_STEP * (first - backlog_top_line)};
    // Without a mask the strip is mixed in at full strength instead.
    blend_planes(back, back, BACKLOG_HIGHLIGHT_PLANE, at, at, {0, top}, {HIGHLIGHT_WIDTH, height}, 255,
                 s.highlight_mask.bytes ? &s.highlight_mask : nullptr,
                 s.highlight_mask.bytes ? BLEND_MASK : BLEND_MIX);
}

void draw_backlog()
{
    BacklogScreen &s = backlog_screen;
    if (!backlog.open || s.image_count < BACKLOG_IMAGE_COUNT || !s.page_alpha.bytes)
        return;
    const int back = transition_state.back_plane;
    // 1.
    draw_backlog_buttons(back);
    // 2.
    if (s.page_dirty || screen_dirty) {
        // This is the costly part, so it is skipped while neither the page nor the screen has
        // changed. A new hover alone needs only the buttons and the highlight.
        draw_backlog_page();
        screen_dirty = 0;
    }
    // 3.
    draw_voice_highlight(back);
    // 4.
    if (smooth_text_enabled) {
        // The text goes on after the highlight so that it stays on top. Smooth text is blended
        // through its coverage; otherwise a colour-keyed copy is enough.
        blend_planes(back, back, BACKLOG_PAGE_PLANE, {0, 0}, {0, 0}, {0, 0}, {BACKLOG_PAGE_WIDTH, SCREEN_HEIGHT}, 255,
                     &s.page_alpha, BLEND_MASK);
    } else {
        static const Rect page = {0, 0, BACKLOG_PAGE_WIDTH, SCREEN_HEIGHT};
        BlitListEntry list[2] = {{back, BACKLOG_PAGE_PLANE, &page, &page, BLT_SRC_COLOUR_KEY},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
    }
}

void handle_backlog_command(int silent, int click, int x, int y)
{
    // 1.
    int top = backlog_top_line;
    switch (backlog_hover) {
    case 1:
        if (top > 0)
            scroll_backlog_to(top - BACKLOG_PAGE_LINES);
        break;
    case 2:
        if (top > 0)
            scroll_backlog_to(top - 1);
        break;
    case 3:
        if (backlog_can_scroll_down())
            scroll_backlog_to(top + 1);
        break;
    case 4:
        if (backlog_can_scroll_down())
            scroll_backlog_to(top + BACKLOG_PAGE_LINES);
        break;
    default:
        break;
    }
    // Comparing positions finds out whether a button had any effect; silent suppresses only the
    // click sound.
    if (backlog_top_line != top) {
        if (!silent)
            play_system_sound(SOUND_CLICK);
        screen_redraw = 1;
        return;
    }
    // 2.
    if (backlog_hover < BACKLOG_HOVER_LINE)
        return;
    if (click) {
        // A link under the pointer takes precedence over the voice of its line, and only for a
        // real click. The keyword is looked up before the screen is released.
        int keyword = find_link_at(x, y);
        if (keyword >= 0) {
            release_backlog_screen();
            open_keyword_detail(keyword, 0);
            return;
        }
    }
    int entry, group;
    if (backlog_hovered_voice(&entry, &group)) {
        // The argument has no effect here, because with the screen open replay_voice takes the
        // group from the hovered line.
        replay_voice(0);
        // Set even if no voice started.
        backlog_voice_replayed = 1;
    }
}
