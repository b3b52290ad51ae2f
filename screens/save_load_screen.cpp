// The save/load screen: opening over the scene, the pages with their slot
// thumbnails and captions, painting, the hit test and keyboard cursor, and
// the actions of its ids. Owns save_load_screen, save_screen_open,
// load_screen_open, save_load_switch_locked and new_mark_mask.
#include "screens/save_load_screen.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "shell/config.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/message_state.h"

// State shared by painting, hit test, keyboard and actions. `hovered_id` is the meeting point:
// mouse and keyboard both write it, painting highlights it and activation acts on it; 0 means
// nothing is selected. Page and cursor outlive a close, so the next open can resume on the same
// page.
SaveLoadScreen save_load_screen;
int32_t save_screen_open, load_screen_open;
// Read while the screen opens, so it has to be set beforehand. A switch between saving and loading
// keeps it; closing the screen clears it.
int32_t save_load_switch_locked;
MaskBuffer new_mark_mask;

// One column per tab. `show_save_load_page` relies on this when it writes a tab number straight
// into `cursor.column`.
#define ROW_TABS {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}
// An id repeated across columns is one wide button: slots 1..5 fill the left half and 6..10 the
// right, except that slot 5 also takes column 5 of its row. 0 marks a cell without a button.
#define ROWS_SLOTS                                                                                                 \
    {1, 1, 1, 1, 1, 6, 6, 6, 6, 6}, {2, 2, 2, 2, 2, 7, 7, 7, 7, 7}, {3, 3, 3, 3, 3, 8, 8, 8, 8, 8},                \
        {4, 4, 4, 4, 4, 9, 9, 9, 9, 9}, {5, 5, 5, 5, 5, 5, 10, 10, 10, 10}, {0, 0, 0, 0, 0, 0, 0, 26, 27, 28}
// Index 0 serves save mode and 1 load mode. They differ only in the top row, where the gap lies
// right of button 23 when saving (column 6) and left of it when loading (column 4).
const ButtonGrid save_load_grids[2] = {
    {{{21, 21, 22, 22, 23, 23, 0, 24, 24, 25}, ROW_TABS, ROWS_SLOTS}},
    {{{21, 21, 22, 22, 0, 23, 23, 24, 24, 25}, ROW_TABS, ROWS_SLOTS}},
};
#undef ROW_TABS
#undef ROWS_SLOTS

// Images of the mode's set.
enum {
    IMAGE_BASE = 0,
    // 11, 12 and 13 must stay consecutive: painting takes the chosen sheet plus 1 for a hovered
    // slot. On page 9 in save mode a hovered slot therefore shows sheet 12, the normal look of the
    // other pages.
    IMAGE_SHEET_PAGE9_SAVE = 11,
    IMAGE_SHEET = 12,
    IMAGE_SHEET_HOVERED = 13,
    IMAGE_TABS = 14,
    IMAGE_TABS_HOVERED = 15,
    IMAGE_TABS_CURRENT = 16,
    IMAGE_BACK_IN_TITLE = 24,
    // Opening fails with fewer images than this, since painting indexes the placements without
    // further checks.
    IMAGE_COUNT = 25,
};

static const InterfaceFileId mode_images[2] = {INTERFACE_SAVE_PICTURES, INTERFACE_LOAD_PICTURES};
static const InterfaceFileId mode_masks[2] = {INTERFACE_SAVE_MASKS, INTERFACE_LOAD_MASKS};
static const InterfaceFileId mode_hit_maps[2] = {INTERFACE_SAVE_HIT_MAP, INTERFACE_LOAD_HIT_MAP};

static int title_context()
{
    return read_script_var(VAR_MENUS_RESTRICTED) != 0;
}

static int current_tab()
{
    return SAVE_LOAD_TAB_FIRST + save_load_screen.page;
}

// The tests run in order and stop at the first failure, so an unset save folder or a number
// without a file name counts as "no file". Only a regular file passes; a directory of that name
// does not.
int slot_file_exists(int32_t slot, int32_t is_auto)
{
    char path[300];
    std::string native;
    struct stat st;
    return save_folder[0] && make_slot_path(slot, is_auto, path, sizeof path) && resolve_game_path(path, &native) &&
           stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Maps an item 1..10 of the current page to its slot. Pages 0..8 count straight through: page 3,
// item 4 is slot 34, and page 8, item 10 is slot 90. Page 9 looks the slot up in `page9_slots`,
// where items 1..5 are auto saves and 6..10 quick saves. An id outside 1..10 gives 0 with
// `is_auto` 0.
int save_load_item_slot(int32_t id, int32_t *is_auto)
{
    const SaveLoadScreen &s = save_load_screen;
    *is_auto = 0;
    if (id < 1 || id > SAVE_LOAD_ITEMS)
        return 0;
    if (s.page != SAVE_LOAD_PAGE_COUNT - 1)
        return s.page * 10 + id;
    *is_auto = id <= 5;
    return s.page9_slots[id - 1];
}

int read_slot_caption(int32_t slot, int32_t is_auto, char out[SLOT_CAPTION_BYTES])
{
    // Cleared before any early return, so a slot that cannot be read shows an empty caption.
    memset(out, 0, SLOT_CAPTION_BYTES);
    char path[300];
    std::string native;
    if (!save_folder[0] || !make_slot_path(slot, is_auto, path, sizeof path))
        return 0;
    resolve_game_path(path, &native);
    FILE *f = open_checked_file(native, SLOT_FILE_MAX_BYTES, nullptr, nullptr);
    if (!f)
        return 0;
    // Seeking from the end finds the title whether or not the file starts with a thumbnail, whose
    // packed length varies.
    int ok = fseek(f, -CHAPTER_TITLE_BYTES, SEEK_END) == 0 &&
             fread(out, 1, CHAPTER_TITLE_BYTES, f) == CHAPTER_TITLE_BYTES;
    fclose(f);
    // A short read may have left part of a title in the buffer.
    if (!ok)
        memset(out, 0, SLOT_CAPTION_BYTES);
    return ok;
}

// Cuts a caption into lines of at most 40 bytes, ending a line early at a backslash followed by
// "n". The result counts every line, even those beyond `max_lines` that were not stored. "AB\nC"
// with the two-character mark gives {0, 2} and {4, 1}; two marks in a row give an empty line,
// while one at the very end adds none.
int split_caption_lines(const char *caption, CaptionLine *lines, int max_lines)
{
    enum { LINE_BYTES = 40 };
    const int length = (int)strnlen(caption, CHAPTER_TITLE_BYTES);
    int count = 0, pos = 0;
    while (pos < length) {
        int i = pos, end = length, next = length;
        while (i < length) {
            // Tested before the length, so a mark right after 40 full bytes ends that line and
            // does not produce an extra empty one.
            if (caption[i] == '\\' && i + 1 < length && caption[i + 1] == 'n') {
                end = i;
                next = i + 2;
                break;
            }
            // Stepping by whole pairs also keeps the mark test correct, because the second byte of
            // a Big5 character can equal a backslash. With 39 bytes in the line, a pair would make
            // 41, so the line ends at 39 and the pair opens the next.
            int n = i + 1 < length && is_big5_pair((uint8_t)caption[i], (uint8_t)caption[i + 1]) ? 2 : 1;
            if (i + n > pos + LINE_BYTES) {
                // The cut never leaves a lead byte alone: its pair goes on.
                end = next = i;
                break;
            }
            i += n;
        }
        if (count < max_lines)
            lines[count] = CaptionLine{pos, end - pos};
        count++;
        pos = next;
    }
    return count;
}

// Page 9's slot table from the newest auto and quick slots.
static void build_page9_slots()
{
    SaveLoadScreen &s = save_load_screen;
    int d = find_newest_slot(0, 1), e = newest_quick_slot();
    for (int k = 0; k < 5; k++) {
        // Walks backwards from the newest slot around the ring of five, so the newest comes first:
        // auto slot 2 gives 2, 1, 5, 4, 3 and quick slot 102 gives 102, 101, 105, 104, 103.
        // Without an auto save the first five entries are 0; without a quick save the others are
        // `NO_QUICK_SLOT`.
        int a = d - k, q = e - k;
        s.page9_slots[k] = d < 1 ? 0 : a < 1 ? a + 5 : a;
        s.page9_slots[5 + k] = e < 0 ? NO_QUICK_SLOT : q < QUICK_SLOT_FIRST ? q + 5 : q;
    }
}

// The thumbnails and captions of the page's ten slots.
static void load_page_slots()
{
    SaveLoadScreen &s = save_load_screen;
    for (int j = 0; j < SAVE_LOAD_ITEMS; j++) {
        memset(s.captions[j], 0, SLOT_CAPTION_BYTES);
        // Released before loading, so a slot without a readable thumbnail does not keep the
        // picture of the page shown before. Painting skips a missing plane.
        release_plane(PLANE_SLOT_THUMBNAIL + j);
        int32_t is_auto;
        int slot = save_load_item_slot(j + 1, &is_auto);
        load_slot_thumbnail(slot, is_auto, PLANE_SLOT_THUMBNAIL + j);
        read_slot_caption(slot, is_auto, s.captions[j]);
    }
}

// Reads again from the slot files the thumbnails whose planes exist; items without one stay empty.
// Captions are left alone.
void reload_slot_thumbnails()
{
    for (int j = 0; j < SAVE_LOAD_ITEMS; j++) {
        if (!plane_surface(PLANE_SLOT_THUMBNAIL + j))
            continue;
        int32_t is_auto;
        int slot = save_load_item_slot(j + 1, &is_auto);
        load_slot_thumbnail(slot, is_auto, PLANE_SLOT_THUMBNAIL + j);
    }
}

// Frees the images and masks but leaves page, mode, cursor and the two open flags. It also serves
// a failed open, when only some of the resources were loaded, and the change of mode.
void free_save_load_screen()
{
    SaveLoadScreen &s = save_load_screen;
    release_screen_images();
    free_mask_buffer(&s.hit_map);
    free_mask_buffer(&s.coverage);
    s.open = 0;
}

// Opens the screen, or replaces an open one when the mode changes. Any mode other than `LOAD_MODE`
// counts as saving. Returns 0 with the resources released when a step of the loading chain fails;
// that chain stops at its first failure.
int open_save_load_screen(int32_t mode, int32_t reset_cursor)
{
    SaveLoadScreen &s = save_load_screen;
    mode = mode == LOAD_MODE ? LOAD_MODE : SAVE_MODE;
    // 1.
    if (reset_cursor || s.hovered_id == SAVE_LOAD_SWITCH || (s.hovered_id == SAVE_LOAD_BACK && title_context()))
        s.hovered_id = 0;
    // 2.
    if (s.open)
        free_save_load_screen();
    // 3.
    const int was_paused = clock_pause.paused;
    // The picture is kept before the scene is redrawn, because the final step shows the new screen
    // starting from it. The paused state was likewise noted before the clock is stopped, for the
    // failure path.
    int kept = keep_screen_picture();
    pause_game_clock();
    redraw_scene(0, 0);
    // 4.
    int ok = kept &&
             load_screen_images(interface_file(mode_images[mode]), s.placements, SAVE_LOAD_IMAGE_LIMIT,
                                &s.image_count) &&
             s.image_count >= IMAGE_COUNT &&
             build_menu_buttons(s.placements, s.image_count, interface_file(mode_masks[mode])) &&
             load_hit_map(interface_file(mode_hit_maps[mode]), &s.hit_map) &&
             create_plane(PLANE_SAVE_LOAD_TEXT, SCREEN_WIDTH, SCREEN_HEIGHT) &&
             create_mask_buffer(&s.coverage, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!ok) {
        free_save_load_screen();
        release_plane(PLANE_SCRATCH_2040);
        // A screen that does not open leaves the clock as it found it.
        if (!was_paused)
            resume_game_clock(0);
        return 0;
    }
    // 5.
    s.mode = mode;
    // Must come before the slots are loaded: on page 9 the thumbnails and captions are found
    // through this table.
    build_page9_slots();
    load_page_slots();
    // 6.
    if ((mode == SAVE_MODE || !save_load_switch_locked) && !scene_thumbnail.ready)
        capture_scene_thumbnail();
    // 7.
    message_state.skip_mode = 0;
    // Covers normal and quick slots together, so the "new" mark can fall on page 9 as well as on a
    // numbered page.
    s.newest_slot = find_newest_slot(0, 0);
    s.open = 1;
    save_screen_open = mode == SAVE_MODE;
    load_screen_open = mode == LOAD_MODE;
    // Makes the draw below rebuild the texts, which still belong to the previous page or mode.
    screen_dirty = 1;
    draw_save_load_screen();
    // 8.
    show_screen_from_kept_picture();
    return 1;
}

// A nonzero `keep_paused` leaves the clock stopped for the menu closing transition that follows; 0
// resumes it at once. Dropping the thumbnail makes a later open capture the scene afresh. A change
// of mode bypasses this function and so keeps both thumbnail and lock.
void close_save_load_screen(int32_t keep_paused)
{
    free_save_load_screen();
    drop_scene_thumbnail();
    save_load_switch_locked = 0;
    save_screen_open = load_screen_open = 0;
    if (!keep_paused)
        resume_game_clock(0);
}

// Shows a page; a number outside the range becomes page 0. `move_cursor` is set for keyboard use,
// while a mouse click leaves the cursor under the pointer.
void show_save_load_page(int32_t page, int32_t move_cursor)
{
    SaveLoadScreen &s = save_load_screen;
    s.page = page < 0 || page >= SAVE_LOAD_PAGE_COUNT ? 0 : page;
    // The current page's tab cannot be selected: the cursor goes on to the next tab.
    if (move_cursor && s.hovered_id >= SAVE_LOAD_TAB_FIRST && s.hovered_id < SAVE_LOAD_TAB_FIRST + 10) {
        // Turning to page 3 puts the cursor on the tab of page 4; turning to page 9 wraps it to
        // the tab of page 0.
        int next = (s.page + 1) % SAVE_LOAD_PAGE_COUNT;
        s.hovered_id = SAVE_LOAD_TAB_FIRST + next;
        s.cursor.column = next;
    }
    load_page_slots();
    s.open = 1;
    screen_dirty = 1;
    draw_save_load_screen();
    start_screen_transition(0, 0);
}

// ---------------------------------------------------------------------------
// Painting

// One entry of the paint list: a rectangle of a plane to a point of the target.
struct PaintList {
    // One entry more than there are rectangles, for the end marker. The entries point into `src`
    // and `dst` of this same object, so a filled list must not be copied and then used after the
    // original is gone.
    BlitListEntry entries[48];
    Rect src[47], dst[47];
    int count;
};

static void add_paint(PaintList *list, int plane, const Rect &src, int x, int y)
{
    // A full list drops further paints, which keeps the last entry free for the end marker.
    if (list->count >= 47)
        return;
    int i = list->count++;
    list->src[i] = src;
    list->dst[i] = {x, y, x + src.right - src.left, y + src.bottom - src.top};
    list->entries[i] = {transition_state.back_plane, plane, &list->src[i], &list->dst[i], 0};
}

static void add_image(PaintList *list, int image)
{
    const ImageEntry &e = save_load_screen.placements[image];
    add_paint(list, SCREEN_IMAGE_PLANE + image, Rect{0, 0, (int32_t)e.width, (int32_t)e.height}, (int32_t)e.x,
              (int32_t)e.y);
}

// A cell of a sheet image, drawn at the sheet's placement plus the cell's offset.
static void add_cell(PaintList *list, int image, const Rect &cell)
{
    const ImageEntry &e = save_load_screen.placements[image];
    add_paint(list, SCREEN_IMAGE_PLANE + image, cell, (int32_t)e.x + cell.left, (int32_t)e.y + cell.top);
}

// The image of button id 21..29: normal or hovered, with the title context's looks.
static int button_image(int id)
{
    const SaveLoadScreen &s = save_load_screen;
    // Images come in pairs, normal then hovered. Button 22 uses 3 and 4, button 27 uses 19 and 20;
    // the second formula skips the sheets and tab strips that lie between.
    int normal = id <= SAVE_LOAD_SHORTCUT ? 2 * (id - 21) + 1 : 2 * (id - 26) + 17;
    // While locked in the title context the switch cannot be selected with either device, so it
    // does not light up.
    if (id == SAVE_LOAD_SWITCH && save_load_switch_locked && title_context())
        return normal;
    if (id == SAVE_LOAD_BACK && title_context())
        return IMAGE_BACK_IN_TITLE;
    return s.hovered_id == id ? normal + 1 : normal;
}

// Here the slots are on view but cannot be saved into, so they get their own frame sheet and text
// colour.
static int page9_in_save_mode()
{
    return save_load_screen.page == SAVE_LOAD_PAGE_COUNT - 1 && save_load_screen.mode == SAVE_MODE;
}

static void draw_text_line(int x, int y, int colour, const char *text)
{
    draw_text(PLANE_SAVE_LOAD_TEXT, colour, x, y, 6, 12, get_font_face_in_use(), text, save_load_screen.coverage.bytes,
              nullptr);
}

// The texts of the ten items into plane 967 and the coverage.
static void rebuild_texts()
{
    SaveLoadScreen &s = save_load_screen;
    // Plane and coverage are cleared together: the smooth path paints through the coverage and the
    // other path uses the plane alone, so old text left in either would show.
    fill_plane(PLANE_SAVE_LOAD_TEXT, 0);
    memset(s.coverage.bytes, 0, (size_t)s.coverage.width * s.coverage.height);
    const int colour = page9_in_save_mode() ? 3 : 2;
    for (int j = 0; j < SAVE_LOAD_ITEMS; j++) {
        // Two columns of five: item 8 has j = 7, giving x = 516 and y = 111 + 88 * 2 = 287.
        int x = j < 5 ? 140 : 516, y = 111 + 88 * (j % 5);
        int32_t is_auto;
        int slot = save_load_item_slot(j + 1, &is_auto);
        char path[300], date[32] = "----/--/--", clock[16] = "--:--";
        std::string native;
        struct stat st;
        if (save_folder[0] && make_slot_path(slot, is_auto, path, sizeof path) && resolve_game_path(path, &native) &&
            stat(native.c_str(), &st) == 0) {
            // The date shown is the file's last write time in local time, not the stamp stored in
            // the save.
            struct tm t;
            localtime_r(&st.st_mtime, &t);
            snprintf(date, sizeof date, "%4d/%02d/%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
            snprintf(clock, sizeof clock, "%02d:%02d", t.tm_hour, t.tm_min);
        }
        draw_text_line(x + 54, y, colour, date);
        draw_text_line(x + 120, y, colour, clock);
        // Page 9 labels give the rank by age, so "Auto1" is the newest auto save whatever its slot
        // number. The literal is split before "Auto" because "A" is a hex digit and would
        // otherwise be read as part of the escape.
        char label[32];
        if (s.page != SAVE_LOAD_PAGE_COUNT - 1)
            snprintf(label, sizeof label, "\x81\xA1%02d", s.page * 10 + j + 1);
        else if (j < 5)
            snprintf(label, sizeof label, "\x81\xA1" "Auto%d", j + 1);
        else
            snprintf(label, sizeof label, "\x81\xA1" "Quick%d", j - 4);
        draw_text_line(x, y, colour, label);
        // Large enough for any caption: each line uses up at least one of its 120 bytes, so the
        // returned count stays within the array.
        CaptionLine lines[CHAPTER_TITLE_BYTES];
        int n = split_caption_lines(s.captions[j], lines, CHAPTER_TITLE_BYTES);
        for (int k = 0; k < n; k++) {
            // Zero-filled, so a line of at most 40 bytes is always terminated after the copy.
            char line[48] = "";
            memcpy(line, s.captions[j] + lines[k].start, (size_t)lines[k].length);
            if (lines[k].length)
                draw_text_line(x, y + 17 * (k + 1), colour, line);
        }
    }
}

void draw_save_load_screen()
{
    SaveLoadScreen &s = save_load_screen;
    if (!s.coverage.bytes || s.image_count < IMAGE_COUNT)
        return;
    // Moving the cursor sets only `screen_redraw`, so a hover repaints with the stored texts and
    // does not query the files again.
    if (screen_dirty) {
        rebuild_texts();
        screen_dirty = 0;
    }
    const int back = transition_state.back_plane;
    PaintList list = {};
    // 1.
    add_image(&list, IMAGE_BASE);
    // 2. The ten slot frames.
    const int low = page9_in_save_mode() ? IMAGE_SHEET_PAGE9_SAVE : IMAGE_SHEET;
    for (int j = 0; j < SAVE_LOAD_ITEMS; j++) {
        // The cell's position in the sheet is also its offset on screen, so the same numbers
        // select the source and place it.
        int x = j < 5 ? 0 : 376, y = 88 * (j % 5);
        add_cell(&list, s.hovered_id == j + 1 ? low + 1 : low, Rect{x, y, x + 360, y + 82});
    }
    // 3. The ten tabs.
    for (int r = 0; r < SAVE_LOAD_PAGE_COUNT; r++) {
        // The current page wins over the hover.
        int strip = r == s.page ? IMAGE_TABS_CURRENT : s.hovered_id == SAVE_LOAD_TAB_FIRST + r ? IMAGE_TABS_HOVERED
                                                                                              : IMAGE_TABS;
        // Tabs 0..8 are 44 wide at steps of 49, so tab 3 spans 147..191; tab 9 is wider, 435..577.
        int x = r <= 8 ? 49 * r : 435, w = r <= 8 ? 44 : 142;
        add_cell(&list, strip, Rect{x, 0, x + w, 36});
    }
    // 4. Buttons 21..29.
    for (int id = SAVE_LOAD_CONFIG_1; id <= SAVE_LOAD_DRAWN_ONLY; id++)
        add_image(&list, button_image(id));
    // The list is painted before the thumbnails, mark and texts, which lie on top of the slot
    // frames.
    list.entries[list.count] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(list.entries);
    // The thumbnails, the "new" mark and the texts.
    for (int j = 0; j < SAVE_LOAD_ITEMS; j++) {
        Rect thumb = {0, 0, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT};
        if (plane_surface(PLANE_SLOT_THUMBNAIL + j))
            copy_plane_rect(back, j < 5 ? 50 : 426, 110 + 88 * (j % 5), PLANE_SLOT_THUMBNAIL + j, &thumb);
    }
    int n = s.newest_slot;
    int on_page9 = s.page == SAVE_LOAD_PAGE_COUNT - 1;
    // Slot 34 gives 33 / 10 = 3, so it is marked on page 3 at m = 3. Quick slot 103 gives 92 / 10
    // = 9 and is marked on page 9.
    if (n >= 1 && (on_page9 ? (n - 10 - 1) / 10 == 9 : (n - 1) / 10 == s.page)) {
        // On page 9 the mark goes to the sixth item, because the table puts the newest quick save
        // first there.
        int m = on_page9 ? 5 : (n - 1) % 10;
        blend_planes(back, back, PLANE_NEW_MARK, {m < 5 ? 34 : 410, 110 + 88 * (m % 5)},
                     {m < 5 ? 34 : 410, 110 + 88 * (m % 5)}, {0, 0}, {38, 21}, 255, &new_mark_mask, BLEND_MASK);
    }
    Rect text = {138, 103, 770, 538};
    // Smooth text is blended by its coverage, which keeps soft edges; otherwise the plane is
    // copied with its colour key.
    if (smooth_text_enabled) {
        blend_planes(back, back, PLANE_SAVE_LOAD_TEXT, {text.left, text.top}, {text.left, text.top},
                     {text.left, text.top}, {text.right - text.left, text.bottom - text.top}, 255, &s.coverage,
                     BLEND_MASK);
    } else {
        Rect dst = text;
        BlitListEntry keyed[2] = {{back, PLANE_SAVE_LOAD_TEXT, &text, &dst, BLT_SRC_COLOUR_KEY},
                                  {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(keyed);
    }
}

// ---------------------------------------------------------------------------
// Hit test and keyboard cursor

int save_load_button_at(int32_t x, int32_t y)
{
    // The hit map stores button ids as bytes. A button that cannot be used now is reported as 0,
    // so it neither lights up nor makes a sound.
    const SaveLoadScreen &s = save_load_screen;
    int id = hit_map_byte(&s.hit_map, x, y);
    if (id == current_tab())
        return 0;
    if ((id == SAVE_LOAD_SWITCH || id == SAVE_LOAD_BACK) && save_load_switch_locked && title_context())
        return 0;
    return id;
}

static int save_load_first_enabled(int id)
{
    return id != current_tab();
}

// The hovered button itself is refused because it may span several cells: moving right from button
// 21 in column 0 must reach 22, not 21 again in column 1. The lock alone rules out the switch, but
// the back button only in the title context.
static int save_load_enabled(int id)
{
    if (!save_load_first_enabled(id) || id == save_load_screen.hovered_id)
        return 0;
    if (id == SAVE_LOAD_SWITCH && save_load_switch_locked)
        return 0;
    return !(id == SAVE_LOAD_BACK && save_load_switch_locked && title_context());
}

// With `first` set the direction is ignored and the cursor goes to the grid's starting button.
// Otherwise it moves from the hovered one, wherever mouse or keyboard left it.
static int save_load_nav(int direction, int first)
{
    SaveLoadScreen &s = save_load_screen;
    const ButtonGrid *grid = &save_load_grids[s.mode == LOAD_MODE];
    s.hovered_id = first ? grid_nav_first(grid, save_load_first_enabled, &s.cursor)
                         : grid_nav_move(grid, &menu_grid_rules, save_load_enabled, save_load_first_enabled,
                                         s.hovered_id, (GridDirection)direction, &s.cursor);
    return s.hovered_id;
}

int save_load_nav_first() { return save_load_nav(GRID_UP, 1); }
int save_load_nav_up() { return save_load_nav(GRID_UP, 0); }
int save_load_nav_left() { return save_load_nav(GRID_LEFT, 0); }
int save_load_nav_down() { return save_load_nav(GRID_DOWN, 0); }
int save_load_nav_right() { return save_load_nav(GRID_RIGHT, 0); }

// ---------------------------------------------------------------------------
// Input

void hover_save_load_screen(int32_t x, int32_t y)
{
    SaveLoadScreen &s = save_load_screen;
    int id = save_load_button_at(x, y);
    if (id == s.hovered_id)
        return;
    // Leaving a button for empty space repaints without a sound.
    if (id)
        play_system_sound(SOUND_CURSOR);
    s.hovered_id = id;
    screen_redraw = 1;
}

void move_save_load_cursor(int direction)
{
    int before = save_load_screen.hovered_id;
    if (save_load_nav(direction, 0) != before) {
        play_system_sound(SOUND_CURSOR);
        screen_redraw = 1;
    }
}

void turn_save_load_page(int32_t step)
{
    play_system_sound(SOUND_CLICK);
    // Going back adds 9 modulo 10, which avoids a negative remainder: page 0 turns to 9 and page 4
    // to 3. A step of 0 goes forward.
    int page = (save_load_screen.page + (step < 0 ? SAVE_LOAD_PAGE_COUNT - 1 : 1)) % SAVE_LOAD_PAGE_COUNT;
    show_save_load_page(page, 1);
}

void cancel_save_load_screen()
{
    play_system_sound(SOUND_CANCEL);
    close_save_load_screen(300);
    close_menu_transition();
}

// Valid on pages 0..8, where the slot follows from the page: page 2, item 5 is slot 25.
// `activate_slot` turns page 9 away before it gets here.
void save_into_item(int32_t id)
{
    int slot = save_load_screen.page * 10 + id;
    save_game(slot, 0);
    // Read back from the file, so the item shows what is stored there even when the save failed
    // and the old file stayed.
    load_slot_thumbnail(slot, 0, PLANE_SLOT_THUMBNAIL + id - 1);
    screen_dirty = 1;
    screen_redraw = 1;
    draw_save_load_screen();
    start_screen_transition(TRANSITION_FADE, 300);
}

// A slot of the page: saved, asked about or loaded.
static void activate_slot(int id, int by_key)
{
    SaveLoadScreen &s = save_load_screen;
    int32_t is_auto;
    int slot = save_load_item_slot(id, &is_auto);
    if (s.mode == SAVE_MODE) {
        if (s.page == SAVE_LOAD_PAGE_COUNT - 1)
            return;
        play_system_sound(SOUND_CLICK);
        if (slot_file_exists(slot, 0)) {
            // The request is recorded before the question is asked; nothing is written at this
            // point. An empty slot is saved without asking.
            system_requests.overwrite_save = 1;
            ask_yesno(YESNO_OVERWRITE, by_key, 1);
            return;
        }
        save_into_item(id);
        return;
    }
    // An empty slot does nothing when loading, not even a click sound.
    if (!slot_file_exists(slot, is_auto))
        return;
    play_system_sound(SOUND_CLICK);
    system_requests.load = 1;
    // One number carries both kinds of slot: auto saves are shifted by the base so they cannot be
    // taken for the normal slot of the same number.
    system_requests.load_slot = is_auto ? AUTO_LOAD_SLOT_BASE + slot : slot;
    ask_yesno(YESNO_LOAD, by_key, 1);
}

void activate_save_load_button(int32_t by_key)
{
    SaveLoadScreen &s = save_load_screen;
    // Acts on the button last hovered, so the cursor must be set before the call. The id is copied
    // because the actions below can change `hovered_id`.
    const int id = s.hovered_id;
    if (id >= 1 && id <= SAVE_LOAD_ITEMS) {
        activate_slot(id, by_key);
    } else if (id >= SAVE_LOAD_TAB_FIRST && id < SAVE_LOAD_TAB_FIRST + 10) {
        if (id == current_tab())
            return;
        play_system_sound(SOUND_CLICK);
        show_save_load_page(id - SAVE_LOAD_TAB_FIRST, by_key);
    } else if (id >= SAVE_LOAD_CONFIG_1 && id <= SAVE_LOAD_CONFIG_1 + 2) {
        play_system_sound(SOUND_CLICK);
        close_save_load_screen(0);
        // The three buttons open config pages 1..3.
        open_config_screen(id - SAVE_LOAD_CONFIG_1 + 1, title_context());
    } else if (id == SAVE_LOAD_SWITCH) {
        if (save_load_switch_locked)
            return;
        play_system_sound(SOUND_CLICK);
        // No close first: opening replaces the screen itself, and a close would drop the captured
        // scene and clear the lock.
        open_save_load_screen(s.mode == SAVE_MODE ? LOAD_MODE : SAVE_MODE, 0);
    } else if (id == SAVE_LOAD_SHORTCUT) {
        play_system_sound(SOUND_CLICK);
        close_save_load_screen(0);
        open_shortcut_menu();
    } else if (id == SAVE_LOAD_BACK) {
        if (save_load_switch_locked && title_context())
            return;
        play_system_sound(SOUND_CLICK);
        close_save_load_screen(300);
        close_menu_transition();
    } else if (id == SAVE_LOAD_TITLE) {
        play_system_sound(SOUND_CLICK);
        if (title_context() && save_load_switch_locked) {
            // Back to the title menu's own scene: no menu_closing frame
            // follows to resume the clock, so it resumes here.
            close_save_load_screen(0);
            compose_scene(0);
            start_screen_transition(TRANSITION_MENU, 300);
        } else {
            system_requests.title = 1;
            ask_yesno(YESNO_TITLE, by_key, 0);
        }
    } else if (id == SAVE_LOAD_QUIT) {
        play_system_sound(SOUND_CLICK);
        system_requests.quit = 1;
        ask_yesno(YESNO_QUIT, by_key, 0);
    }
}
