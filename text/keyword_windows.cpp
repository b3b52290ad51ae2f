// The keyword list and keyword detail windows: opening over the scene,
// drawing into the transition's back plane, the hit tests, the keyboard
// cursor and the commands. Owns keyword_list_open, keyword_category,
// keyword_first_row, keyword_list_hover, the keyword_detail_ state and
// keyword_detail_page.
#include "text/keyword_windows.h"

#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "common/interface_files.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/big5.h"
#include "screens/clock_pause.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/link_hotspots.h"
#include "text/message_window.h"
#include "text/page_mode.h"

// Opens, draws and drives two full-screen windows over the paused scene, a list of keyword names
// and the pages of one keyword. Opening loads the button images into consecutive planes, with a
// hit map and a text plane; each draw then composes background, buttons and text into the
// transition's back plane. The mouse (hit map) and the keyboard (button grids) both yield a button
// id, which the choose functions turn into scrolling, page turns or a change of window. Both
// windows use the planes from 923 up, so one must be closed before the other opens. The text plane
// is redrawn just when page_dirty or the shared screen_dirty is set.
int32_t keyword_list_open;
int32_t keyword_category;
// Index, in the category's list, of the keyword on the top row. It survives close_keyword_list,
// which is how the detail window finds its way back to the same row.
int32_t keyword_first_row;
int32_t keyword_list_hover;

int32_t keyword_detail_open;
int32_t keyword_current;
// Category and index are both -1 when the keyword stands in no list.
int32_t keyword_detail_category;
int32_t keyword_detail_index;
// Counted from 0; the counter on screen shows it plus one.
int32_t keyword_page;
int32_t keyword_page_total;
int32_t keyword_detail_from_list;
int32_t keyword_detail_hover;
KeywordPage keyword_detail_page;

enum {
    // The drawing code uses fixed image numbers: 0 background, 1-3 and 7-8 plain buttons, 4-6 and
    // 9-10 the same hovered, 11-21 hovered rows, 22-31 hovered tabs, 32-41 the current tab.
    LIST_IMAGE_LIMIT = 42,   // planes 923..964; plane 965 holds the names
    // Image 0 is the background, 1-4 plain buttons, 5-8 the same hovered, 9 and 10 the plain page
    // buttons, 11 and 12 those hovered.
    DETAIL_IMAGE_LIMIT = 13, // planes 923..935; plane 936 holds the page
    LIST_ROW_Y = 48,
    LIST_ROW_STEP = 42,
    LIST_NAME_X = 140,
    LIST_MARK_X = 108,
    DETAIL_LINE_X = 52,
    DETAIL_LINE_Y = 138,
    DETAIL_LINE_STEP = 30,
    // Lines start at 138, 168 and so on up to 438; the next would be 468, so a page shows at most
    // 11 lines.
    DETAIL_LAST_LINE_Y = 467,
    // At 12 pixels a byte a full line is 624 pixels wide, from x 52 to 676.
    DETAIL_LINE_BYTES = 52,
    CELL_WIDTH = 12,
    CELL_HEIGHT = 24,
};

// Rows top to bottom, columns left to right.
const ButtonGrid keyword_list_grid = {{
    {6, 16, 4},
    {7, 17},
    {8, 18},
    {9, 19},
    {10, 20},
    {11, 21},
    {12, 22},
    {13, 23},
    {14, 24},
    {15, 25},
    {0, 26, 5},
    {1, 2, 3},
}};
// The zeros are cells without a button, which keeps Previous and Next at the outer ends of the
// upper row.
const ButtonGrid keyword_detail_grid = {{{5, 0, 0, 6}, {4, 1, 2, 3}}};

// What an open window holds besides its state.
struct KeywordScreen {
    // Entry k gives size and position of the image in plane SCREEN_IMAGE_PLANE + k. Sized for the
    // list; the detail fills the first 13.
    ImageEntry placements[LIST_IMAGE_LIMIT];
    // 0 once released, which makes the draw functions return early.
    int32_t image_count;
    MaskBuffer hit_map;
    // One coverage byte per pixel of the text plane; the two must be cleared together.
    MaskBuffer alpha; // 800 x 600
    GridCursor cursor;
    // Set whenever the shown text changes; hover changes leave it alone, since they affect just
    // the button images.
    int32_t page_dirty;
};

static KeywordScreen list_screen;
static KeywordScreen detail_screen;

// Runs both on a normal close and after an opening that stopped halfway, so any part of the window
// may not have been built yet.
static void release_keyword_screen(KeywordScreen *s, int text_plane)
{
    release_screen_images();
    release_plane(text_plane);
    free_mask_buffer(&s->hit_map);
    free_mask_buffer(&s->alpha);
    s->image_count = 0;
}

// Steps 2 and 3 of opening: the kept picture, the paused clock, the images
// pre-composed over a fresh scene, the hit map, the text plane and its
// coverage. 0 when anything cannot be had (then nothing stays but what the
// caller releases).
static int build_keyword_screen(KeywordScreen *s, const char *images, const char *masks, const char *hit_map,
                                int limit, int text_plane, int *kept, int *was_paused)
{
    *was_paused = clock_pause.paused;
    *kept = keep_screen_picture();
    // Pausing has to follow the read of clock_pause.paused above, or was_paused would be 1 every
    // time and a failed opening would never restart the clock. Likewise the picture is kept before
    // the scene is redrawn over it.
    pause_game_clock();
    redraw_scene(0, 0);
    // Stops at the first failure, so the order counts: the buttons are built from the placements
    // just loaded. The count must equal limit exactly because drawing picks images by fixed
    // number. Both out parameters are set by now, so the caller can use was_paused after a
    // failure.
    return *kept && load_screen_images(images, s->placements, limit, &s->image_count) && s->image_count == limit &&
           build_menu_buttons(s->placements, s->image_count, masks) && load_hit_map(hit_map, &s->hit_map) &&
           create_plane(text_plane, SCREEN_WIDTH, SCREEN_HEIGHT) &&
           create_mask_buffer(&s->alpha, SCREEN_WIDTH, SCREEN_HEIGHT);
}

// A failed opening gives everything back, the kept picture and the clock too.
static void undo_keyword_screen(KeywordScreen *s, int text_plane, int was_paused)
{
    release_keyword_screen(s, text_plane);
    release_plane(PLANE_SCRATCH_2040);
    // A clock that was already paused before the opening stays paused.
    if (!was_paused)
        resume_game_clock(0);
}

// Copies image k of the open window to its stored place in the back plane.
static void copy_screen_image(const KeywordScreen &s, int k)
{
    // Numbers outside the loaded images are ignored.
    if (k < 0 || k >= s.image_count)
        return;
    const ImageEntry &e = s.placements[k];
    Rect src = {0, 0, (int32_t)e.width, (int32_t)e.height};
    copy_plane_rect(transition_state.back_plane, (int32_t)e.x, (int32_t)e.y, SCREEN_IMAGE_PLANE + k, &src);
}

// The text plane over the screen: colour-keyed, or through its coverage.
static void put_text_plane(int text_plane, MaskBuffer *alpha)
{
    int back = transition_state.back_plane;
    // Smoothed glyphs have partly covered edge pixels that a colour key cannot express, so they
    // are blended by coverage. The other path is a one-entry blit list closed by PLANE_LIST_END.
    if (smooth_text_enabled) {
        blend_planes(back, back, text_plane, {0, 0}, {0, 0}, {0, 0}, {SCREEN_WIDTH, SCREEN_HEIGHT}, 255, alpha,
                     BLEND_MASK);
    } else {
        static const Rect all = {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
        BlitListEntry list[2] = {{back, text_plane, &all, &all, BLT_SRC_COLOUR_KEY},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
    }
}

// Leaving old coverage behind would let the shapes of the previous text show through in the smooth
// mode.
static void clear_text_plane(int text_plane, MaskBuffer *alpha)
{
    fill_plane(text_plane, 0);
    if (alpha->bytes)
        memset(alpha->bytes, 0, (size_t)alpha->width * alpha->height);
}

// An unknown category counts as empty, which also keeps row_keyword from indexing past the ids
// array.
static int category_count(int category)
{
    return category >= 0 && category < KEYWORD_CATEGORY_COUNT ? keyword_texts.count[category] : 0;
}

// Keyword id on a visible row, or -1 for an empty one. With 12 keywords and first row 5, row 3 is
// index 8, while row 8 would be index 13 and gives -1.
static int row_keyword(int row)
{
    int i = keyword_first_row + row;
    if (row < 0 || i < 0 || i >= category_count(keyword_category))
        return -1;
    return (int)keyword_texts.ids[keyword_category][i];
}

// A name as the windows show it: folded, within the page buffer.
static void folded_name(int id, char *out)
{
    // Folding works in place, so it needs a private copy and not the glossary's own text. The out
    // buffer must hold KEYWORD_PAGE_BYTES; longer names are cut.
    snprintf(out, KEYWORD_PAGE_BYTES, "%s", get_keyword_name(id));
    fold_fullwidth_punctuation(out, KEYWORD_PAGE_BYTES);
}

// Keyword list.

int is_keyword_list_button_enabled(int id)
{
    int count = category_count(keyword_category);
    if (id == KEYWORD_LIST_SCROLL_UP)
        return keyword_first_row != 0;
    // Scrolling ends when the last keyword is on the top row: with 20 keywords the first row goes
    // up to 19. In an empty category 0 < -1 fails, so the button is off.
    if (id == KEYWORD_LIST_SCROLL_DOWN)
        return keyword_first_row < count - 1;
    // The tab already showing cannot be chosen again.
    if (id >= KEYWORD_LIST_FIRST_TAB && id < KEYWORD_LIST_FIRST_TAB + (int)KEYWORD_CATEGORY_COUNT)
        return id - KEYWORD_LIST_FIRST_TAB != keyword_category;
    // A row counts as enabled as soon as it holds a keyword, even one never met;
    // choose_keyword_list_button turns those down.
    if (id >= KEYWORD_LIST_FIRST_ROW && id < KEYWORD_LIST_FIRST_ROW + KEYWORD_LIST_ROWS)
        return keyword_first_row + (id - KEYWORD_LIST_FIRST_ROW) < count;
    return 1;
}

int keyword_list_button_at(int x, int y)
{
    int id = hit_map_byte(&list_screen.hit_map, x, y);
    // A disabled button reads as 0, the same as no button. The test for 0 is needed here because
    // is_keyword_list_button_enabled answers 1 for ids it does not know.
    return id && is_keyword_list_button_enabled(id) ? id : 0;
}

// Frees the window without returning to the game, so it also serves when switching to the detail.
// Category and first row are kept.
void close_keyword_list()
{
    release_keyword_screen(&list_screen, KEYWORD_LIST_TEXT_PLANE);
    clear_link_hotspots();
    keyword_list_open = 0;
}

int open_keyword_list(int category, int first_row)
{
    // 1.
    if (keyword_list_open)
        close_keyword_list();
    // A bad category falls back to 0 and a negative row to 0. A row past the end is not cut; it
    // just shows empty rows.
    keyword_category = category < 0 || category >= KEYWORD_CATEGORY_COUNT ? 0 : category;
    keyword_first_row = first_row < 0 ? 0 : first_row;
    keyword_list_hover = 0;
    // 2.-3.
    int kept, was_paused;
    if (!build_keyword_screen(&list_screen, interface_file(INTERFACE_KEYWORD_LIST_PICTURES), interface_file(INTERFACE_KEYWORD_LIST_MASKS),
                              interface_file(INTERFACE_KEYWORD_LIST_HIT_MAP), LIST_IMAGE_LIMIT,
                              KEYWORD_LIST_TEXT_PLANE, &kept, &was_paused)) {
        undo_keyword_screen(&list_screen, KEYWORD_LIST_TEXT_PLANE, was_paused);
        return 0;
    }
    // 4. (A Direct3D picture over the scene is released here, effects.)
    keyword_list_open = 1;
    screen_redraw = 1;
    list_screen.page_dirty = 1;
    list_screen.cursor = {0, 0};
    // Needs the open flag and page_dirty set above, otherwise it would return at once or leave the
    // names out. The back plane must hold the finished window before show_screen_from_kept_picture
    // runs.
    draw_keyword_list();
    show_screen_from_kept_picture();
    return 1;
}

void draw_keyword_list()
{
    KeywordScreen &s = list_screen;
    if (!keyword_list_open || s.image_count < LIST_IMAGE_LIMIT)
        return;
    const int back = transition_state.back_plane;
    // 1.
    copy_screen_plane(back, SCREEN_IMAGE_PLANE);
    // Each triple is button id, plain image, hovered image.
    static const int buttons[][3] = {{1, 1, 4}, {2, 2, 5}, {3, 3, 6}, {4, 7, 9}, {5, 8, 10}};
    for (const auto &b : buttons)
        copy_screen_image(s, keyword_list_hover == b[0] ? b[2] : b[1]);
    int h = keyword_list_hover;
    // Tab ids 6..15 map to images 22..31, and row ids 16..26 below to images 11..21.
    if (h >= KEYWORD_LIST_FIRST_TAB && h < KEYWORD_LIST_FIRST_TAB + (int)KEYWORD_CATEGORY_COUNT)
        copy_screen_image(s, h + 16);
    if (h >= KEYWORD_LIST_FIRST_ROW && h < KEYWORD_LIST_FIRST_ROW + KEYWORD_LIST_ROWS)
        copy_screen_image(s, h - 5);
    // Copied after the hover image, so a tab just clicked and still under the cursor shows as the
    // current one.
    copy_screen_image(s, 32 + keyword_category);
    // 2. The "new" mark beside a keyword met but not viewed.
    for (int k = 0; k < KEYWORD_LIST_ROWS; k++) {
        int id = row_keyword(k);
        // The id is tested first because -1 would index before keyword_state. The mark goes
        // straight into the back plane, so it is blended again on each draw.
        if (id >= 0 && keyword_state[id] == 1 && plane_surface(KEYWORD_MARK_PLANE)) {
            Point at = {LIST_MARK_X, LIST_ROW_Y + LIST_ROW_STEP * k};
            blend_planes(back, back, KEYWORD_MARK_PLANE, at, at, {0, 0}, {18, 15}, 255,
                         new_mark_mask.bytes ? &new_mark_mask : nullptr, new_mark_mask.bytes ? BLEND_MASK : BLEND_MIX);
        }
    }
    // 3. A keyword never met shows one "?" per byte of its name.
    if (s.page_dirty || screen_dirty) {
        clear_text_plane(KEYWORD_LIST_TEXT_PLANE, &s.alpha);
        for (int k = 0; k < KEYWORD_LIST_ROWS; k++) {
            int id = row_keyword(k);
            if (id < 0)
                continue;
            char name[KEYWORD_PAGE_BYTES];
            folded_name(id, name);
            // Done after folding, so a punctuation mark reduced to one byte counts as one "?".
            if (keyword_state[id] == 0)
                memset(name, '?', strlen(name));
            draw_text(KEYWORD_LIST_TEXT_PLANE, 15, LIST_NAME_X, LIST_ROW_Y + LIST_ROW_STEP * k, CELL_WIDTH, CELL_HEIGHT,
                      get_font_face_in_use(), name, s.alpha.bytes, nullptr);
        }
        // Cleared once the names are in the text plane; later draws reuse that plane until
        // something sets a flag again.
        s.page_dirty = screen_dirty = 0;
    }
    // 4.
    put_text_plane(KEYWORD_LIST_TEXT_PLANE, &s.alpha);
}

// Just the sign of step matters: -3 moves up one row, and 0 or more moves down one.
int scroll_keyword_list(int step)
{
    int id = step < 0 ? KEYWORD_LIST_SCROLL_UP : KEYWORD_LIST_SCROLL_DOWN;
    if (!is_keyword_list_button_enabled(id))
        return 0;
    keyword_first_row += step < 0 ? -1 : 1;
    list_screen.page_dirty = 1;
    screen_redraw = screen_dirty = 1;
    return 1;
}

// Leaves a window for the game: the message window comes back through the
// menu transition.
static void leave_to_game()
{
    // Both callers have closed their window before coming here.
    redraw_message_text(0);
    close_menu_transition();
}

// The title or quit question over the window, from a key or the mouse alike.
static void ask_title_or_quit(int id)
{
    // The window stays open beneath the question; the request flag records what is being asked
    // for.
    if (id == KEYWORD_LIST_TITLE) {
        system_requests.title = 1;
        ask_yesno(YESNO_TITLE, 0, 0);
    } else {
        system_requests.quit = 1;
        ask_yesno(YESNO_QUIT, 0, 0);
    }
}

void cancel_keyword_list()
{
    close_keyword_list();
    leave_to_game();
}

void choose_keyword_list_button(int id, int by_key)
{
    (void)by_key;
    if (id == KEYWORD_LIST_BACK) {
        cancel_keyword_list();
    } else if (id == KEYWORD_LIST_TITLE || id == KEYWORD_LIST_QUIT) {
        ask_title_or_quit(id);
    } else if (id == KEYWORD_LIST_SCROLL_UP || id == KEYWORD_LIST_SCROLL_DOWN) {
        scroll_keyword_list(id == KEYWORD_LIST_SCROLL_UP ? -1 : 1);
    } else if (id >= KEYWORD_LIST_FIRST_TAB && id < KEYWORD_LIST_FIRST_TAB + (int)KEYWORD_CATEGORY_COUNT) {
        keyword_category = id - KEYWORD_LIST_FIRST_TAB;
        // A row index from the old category means nothing in the new one.
        keyword_first_row = 0;
        list_screen.page_dirty = 1;
        screen_redraw = screen_dirty = 1;
    } else if (id >= KEYWORD_LIST_FIRST_ROW && id < KEYWORD_LIST_FIRST_ROW + KEYWORD_LIST_ROWS) {
        int keyword = row_keyword(id - KEYWORD_LIST_FIRST_ROW);
        if (keyword < 0 || keyword_state[keyword] == 0)
            return;
        // The list goes first because the detail loads its images into the same planes, and its
        // text plane 936 is the list's image 13. The 1 passed on makes the way back use the row
        // kept in keyword_first_row.
        close_keyword_list();
        open_keyword_detail(keyword, 1);
    }
}

// Keyword detail.

// Step 1 of opening: the keyword viewed, its page tokenised.
static void take_keyword_page(int id, int page)
{
    // Indexes without a check, so callers must have validated the id. State 2 ends both the
    // question marks and the "new" mark in the list.
    keyword_state[id] = 2;
    keyword_current = id;
    keyword_page = page;
    // The hovered page button may not exist on the new page.
    keyword_detail_hover = 0;
    find_keyword(id, &keyword_detail_category, &keyword_detail_index);
    keyword_page_total = (int32_t)keyword_texts.page_count[id];
    char text[KEYWORD_PAGE_BYTES];
    snprintf(text, sizeof text, "%s", get_keyword_page_text(keyword_detail_category, keyword_detail_index, page));
    // Two 0xFF bytes make an int16_t of -1, the value for no link.
    memset(keyword_detail_page.link, 0xFF, sizeof keyword_detail_page.link);
    // Folding shortens the text, so it must come before tokenising; afterwards the colour and link
    // entries would no longer line up with their bytes.
    fold_fullwidth_punctuation(text, sizeof text);
    parse_keyword_text(text, &keyword_detail_page);
}

static int page_exists(int page) { return page >= 0 && page < keyword_page_total; }

int keyword_detail_button_at(int x, int y)
{
    int id = hit_map_byte(&detail_screen.hit_map, x, y);
    // Page buttons that lead nowhere read as no button; detail_cell_enabled applies the same rule
    // to the keyboard.
    if ((id == KEYWORD_DETAIL_PREVIOUS && !page_exists(keyword_page - 1)) ||
        (id == KEYWORD_DETAIL_NEXT && !page_exists(keyword_page + 1)))
        return 0;
    return id;
}

void close_keyword_detail()
{
    release_keyword_screen(&detail_screen, KEYWORD_DETAIL_TEXT_PLANE);
    clear_link_hotspots();
    keyword_detail_open = 0;
}

int open_keyword_detail(int id, int from_list)
{
    // Checked before take_keyword_page, which writes keyword_state[id].
    if (id < 0 || id >= KEYWORD_COUNT)
        return 0;
    // 1.
    take_keyword_page(id, 0);
    // Closing a detail that is already open, just below, leaves this flag and the page taken above
    // untouched, so the window can be reopened on another keyword.
    keyword_detail_from_list = from_list;
    // 2.
    if (keyword_detail_open)
        close_keyword_detail();
    int kept, was_paused;
    if (!build_keyword_screen(&detail_screen, interface_file(INTERFACE_KEYWORD_DETAIL_PICTURES), interface_file(INTERFACE_KEYWORD_DETAIL_MASKS),
                              interface_file(INTERFACE_KEYWORD_DETAIL_HIT_MAP), DETAIL_IMAGE_LIMIT,
                              KEYWORD_DETAIL_TEXT_PLANE, &kept, &was_paused)) {
        undo_keyword_screen(&detail_screen, KEYWORD_DETAIL_TEXT_PLANE, was_paused);
        return 0;
    }
    keyword_detail_open = 1;
    screen_redraw = 1;
    detail_screen.page_dirty = 1;
    detail_screen.cursor = {0, 0};
    draw_keyword_detail();
    show_screen_from_kept_picture();
    return 1;
}

// Swaps the text and keeps the loaded images. The page number is not checked here; the page
// buttons test page_exists first.
void turn_keyword_page(int id, int page)
{
    if (id < 0 || id >= KEYWORD_COUNT)
        return;
    take_keyword_page(id, page);
    detail_screen.page_dirty = 1;
    screen_redraw = 1;
}

// Step 2: the name, the page counter and the page's lines with their links.
static void draw_detail_page()
{
    KeywordScreen &s = detail_screen;
    clear_text_plane(KEYWORD_DETAIL_TEXT_PLANE, &s.alpha);
    // Link areas of the previous page must go before new lines are drawn, or they would still
    // react where their text is gone.
    clear_link_hotspots();
    const char *face = get_font_face_in_use();
    char name[KEYWORD_PAGE_BYTES];
    folded_name(keyword_current, name);
    draw_text(KEYWORD_DETAIL_TEXT_PLANE, 15, 82, 50, CELL_WIDTH, CELL_HEIGHT, face, name, s.alpha.bytes, nullptr);
    char counter[32];
    snprintf(counter, sizeof counter, "%d/%d", keyword_page + 1, keyword_page_total);
    // Right-aligned to x 700: "2/10" has 4 characters, 48 pixels, and starts at 652.
    draw_text(KEYWORD_DETAIL_TEXT_PLANE, 15, 700 - CELL_WIDTH * (int)strlen(counter), 50, CELL_WIDTH, CELL_HEIGHT,
              face, counter, s.alpha.bytes, nullptr);
    const KeywordPage &p = keyword_detail_page;
    int length = (int)strlen(p.text);
    int y = DETAIL_LINE_Y;
    // A line break is the two characters backslash and n in the text, not a newline byte.
    auto marker_at = [&](int i) { return p.text[i] == '\\' && i + 1 < length && p.text[i + 1] == 'n'; };
    // Text that does not fit above the last line position is not drawn.
    for (int from = 0; from < length && y <= DETAIL_LAST_LINE_Y; y += DETAIL_LINE_STEP) {
        int end = from;
        while (end < length && !marker_at(end)) {
            // Steps by whole characters, since the second byte of a Big5 character can equal a
            // backslash and would look like a marker. A two-byte character at offset 51 would end
            // at 53, past 52, so the line breaks before it. The end > from test guarantees at
            // least one character per line.
            int step = (int)big5_char_bytes(p.text + end, (size_t)(length - end));
            if (end + step - from > DETAIL_LINE_BYTES && end > from)
                break;
            end += step;
        }
        // Text, link and colour are parallel arrays and must be passed from the same offset.
        draw_page_line(p.text + from, end - from, p.link + from, KEYWORD_DETAIL_TEXT_PLANE, DETAIL_LINE_X, y, 15,
                       CELL_WIDTH, CELL_HEIGHT, s.alpha.bytes, p.colour + from, 0);
        // Skips the marker that ended the line; a wrapped line continues at end. Two markers in a
        // row give an empty line, and a marker right after a full 52-byte line is consumed with
        // it, adding none.
        from = end < length && marker_at(end) ? end + 2 : end;
    }
    s.page_dirty = 0;
}

void draw_keyword_detail()
{
    KeywordScreen &s = detail_screen;
    if (!keyword_detail_open || s.image_count < DETAIL_IMAGE_LIMIT)
        return;
    // 1.
    copy_screen_plane(transition_state.back_plane, SCREEN_IMAGE_PLANE);
    for (int id = 1; id <= 4; id++)
        copy_screen_image(s, keyword_detail_hover == id ? id + 4 : id);
    // The page buttons break the id + 4 pattern, since 5 + 4 is already the plain Previous image.
    copy_screen_image(s, keyword_detail_hover == KEYWORD_DETAIL_PREVIOUS ? 11 : 9);
    copy_screen_image(s, keyword_detail_hover == KEYWORD_DETAIL_NEXT ? 12 : 10);
    // 2.
    if (s.page_dirty || screen_dirty) {
        draw_detail_page();
        screen_dirty = 0;
    }
    // 3.
    put_text_plane(KEYWORD_DETAIL_TEXT_PLANE, &s.alpha);
}

// Back from the detail to the list: at the row the list was left at, or at
// the keyword's own row when the detail came from a link.
static void detail_back_to_list()
{
    // Both values are worked out before the windows change. A keyword in no list returns to the
    // category last shown; one reached by a link at index 7 gets row 7 on top.
    int category = keyword_detail_category < 0 ? keyword_category : keyword_detail_category;
    int first = keyword_detail_from_list ? keyword_first_row : keyword_detail_index < 0 ? 0 : keyword_detail_index;
    close_keyword_detail();
    open_keyword_list(category, first);
}

void cancel_keyword_detail() { detail_back_to_list(); }

void choose_keyword_detail_button(int id, int by_key)
{
    (void)by_key;
    if (id == KEYWORD_DETAIL_BACK) {
        close_keyword_detail();
        leave_to_game();
    } else if (id == KEYWORD_DETAIL_TITLE || id == KEYWORD_DETAIL_QUIT) {
        ask_title_or_quit(id);
    } else if (id == KEYWORD_DETAIL_LIST) {
        // Unlike Back, which closes the window and returns to the game, this leads to the list,
        // just as cancelling does.
        detail_back_to_list();
    } else if (id == KEYWORD_DETAIL_PREVIOUS && page_exists(keyword_page - 1)) {
        turn_keyword_page(keyword_current, keyword_page - 1);
    } else if (id == KEYWORD_DETAIL_NEXT && page_exists(keyword_page + 1)) {
        turn_keyword_page(keyword_current, keyword_page + 1);
    }
}

// Keyboard cursors.

static int list_cell_enabled(int id) { return is_keyword_list_button_enabled(id); }

static int detail_cell_enabled(int id)
{
    if (id == KEYWORD_DETAIL_PREVIOUS)
        return page_exists(keyword_page - 1);
    if (id == KEYWORD_DETAIL_NEXT)
        return page_exists(keyword_page + 1);
    return 1;
}

// With first set, the cursor goes to the grid's starting cell and direction is ignored, hence the
// GRID_UP the nav_first functions pass. Otherwise the move starts from the hovered id. The result
// becomes the hover, so keyboard and mouse share one highlight.
static int keyword_nav(const ButtonGrid *grid, GridEnabledTest enabled, KeywordScreen *s, int32_t *hover,
                       int direction, int first)
{
    *hover = first ? grid_nav_first(grid, enabled, &s->cursor)
                   : grid_nav_move(grid, &menu_grid_rules, enabled, enabled, *hover, (GridDirection)direction,
                                   &s->cursor);
    return *hover;
}

int keyword_list_nav_first()
{
    return keyword_nav(&keyword_list_grid, list_cell_enabled, &list_screen, &keyword_list_hover, GRID_UP, 1);
}
int keyword_list_nav_up()
{
    return keyword_nav(&keyword_list_grid, list_cell_enabled, &list_screen, &keyword_list_hover, GRID_UP, 0);
}
int keyword_list_nav_left()
{
    return keyword_nav(&keyword_list_grid, list_cell_enabled, &list_screen, &keyword_list_hover, GRID_LEFT, 0);
}
int keyword_list_nav_down()
{
    return keyword_nav(&keyword_list_grid, list_cell_enabled, &list_screen, &keyword_list_hover, GRID_DOWN, 0);
}
int keyword_list_nav_right()
{
    return keyword_nav(&keyword_list_grid, list_cell_enabled, &list_screen, &keyword_list_hover, GRID_RIGHT, 0);
}
int keyword_detail_nav_first()
{
    return keyword_nav(&keyword_detail_grid, detail_cell_enabled, &detail_screen, &keyword_detail_hover, GRID_UP, 1);
}
int keyword_detail_nav_up()
{
    return keyword_nav(&keyword_detail_grid, detail_cell_enabled, &detail_screen, &keyword_detail_hover, GRID_UP, 0);
}
int keyword_detail_nav_left()
{
    return keyword_nav(&keyword_detail_grid, detail_cell_enabled, &detail_screen, &keyword_detail_hover, GRID_LEFT,
                       0);
}
int keyword_detail_nav_down()
{
    return keyword_nav(&keyword_detail_grid, detail_cell_enabled, &detail_screen, &keyword_detail_hover, GRID_DOWN,
                       0);
}
int keyword_detail_nav_right()
{
    return keyword_nav(&keyword_detail_grid, detail_cell_enabled, &detail_screen, &keyword_detail_hover, GRID_RIGHT,
                       0);
}

void rebuild_keyword_window()
{
    if (keyword_list_open) {
        // Placements and image count are still those from the opening; page_dirty makes the next
        // draw fill the text plane again.
        build_menu_buttons(list_screen.placements, list_screen.image_count, interface_file(INTERFACE_KEYWORD_LIST_MASKS));
        list_screen.page_dirty = 1;
    }
    if (keyword_detail_open) {
        build_menu_buttons(detail_screen.placements, detail_screen.image_count, interface_file(INTERFACE_KEYWORD_DETAIL_MASKS));
        detail_screen.page_dirty = 1;
    }
}

void zero_keyword_windows()
{
    if (keyword_list_open)
        close_keyword_list();
    if (keyword_detail_open)
        close_keyword_detail();
    // Any buffers must be freed before the assignments below overwrite their pointers.
    free_mask_buffer(&list_screen.hit_map);
    free_mask_buffer(&list_screen.alpha);
    free_mask_buffer(&detail_screen.hit_map);
    free_mask_buffer(&detail_screen.alpha);
    list_screen = KeywordScreen{};
    detail_screen = KeywordScreen{};
    keyword_list_open = keyword_category = keyword_first_row = keyword_list_hover = 0;
    keyword_detail_open = keyword_current = keyword_page = keyword_page_total = 0;
    // -1 means in no list; 0 would point at the first keyword of category 0.
    keyword_detail_category = keyword_detail_index = -1;
    keyword_detail_from_list = keyword_detail_hover = 0;
    memset(&keyword_detail_page, 0, sizeof keyword_detail_page);
}
