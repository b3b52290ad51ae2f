// The shortcut menu: opening over the scene, painting, availability of its
// items, the keyboard cursor, choosing and closing.
// Owns shortcut_menu, shortcut_menu_open and shortcut_action.
#include "screens/shortcut_menu.h"

#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"

// Runs a menu whose highlighted entry is shared by mouse and keyboard through hovered_item; both
// raise screen_redraw instead of painting. Choosing an entry that leads elsewhere stores its
// number in shortcut_action and closes the menu, and close_shortcut_menu then opens the matching
// screen or returns to the game. The title and quit questions are asked with the menu still open.
// A script variable, read through title_context, changes which entries are available and what the
// title entry does.
ShortcutMenu shortcut_menu;
int32_t shortcut_menu_open;
int32_t shortcut_action;

// A 0 is an empty cell. The four leading ones put item 6 at the same position as item 5, with 7
// and 8 beyond the end of the first list.
const ButtonGrid shortcut_grid = {{{1, 2, 3, 4, 5}, {0, 0, 0, 0, 6, 7, 8}}};

static int title_context()
{
    // Nonzero disables items 4 and 6 and turns item 7 into a plain way out of the menu.
    return read_script_var(VAR_MENUS_RESTRICTED) != 0;
}

static void free_shortcut_resources()
{
    // Also serves a menu that was only partly opened, as the failure path of open_shortcut_menu
    // does.
    free_mask_buffer(&shortcut_menu.hit_map);
    shortcut_menu_open = 0;
    release_screen_images();
}

int open_shortcut_menu()
{
    ShortcutMenu &s = shortcut_menu;
    // Remembered so that a failed opening does not resume a clock that someone else had paused.
    const int was_paused = clock_pause.paused;
    // Taken before redraw_scene replaces plane 1, as this is the picture the menu fades in from.
    int kept = keep_screen_picture();
    pause_game_clock();
    redraw_scene(0, 0);
    // The chain stops at the first failure. The count is checked separately because a container
    // with fewer images still loads successfully, while drawing reaches up to image 18.
    int ok = kept &&
             load_screen_images(interface_file(INTERFACE_SHORTCUT_PICTURES), s.placements, SHORTCUT_IMAGE_COUNT,
                                &s.image_count) &&
             s.image_count == SHORTCUT_IMAGE_COUNT &&
             build_menu_buttons(s.placements, s.image_count, interface_file(INTERFACE_SHORTCUT_MASKS)) &&
             load_hit_map(interface_file(INTERFACE_SHORTCUT_HIT_MAP), &s.hit_map);
    if (!ok) {
        // Everything goes back as it was: planes, masks and the clock.
        free_shortcut_resources();
        release_plane(PLANE_SCRATCH_2040);
        if (!was_paused)
            resume_game_clock(0);
        return 0;
    }
    shortcut_menu_open = 1;
    screen_redraw = 1;
    s.hovered_item = 0;
    s.cursor_row = s.cursor_column = 0;
    // Painted into the back plane before the next call starts the transition towards it.
    draw_shortcut_menu();
    show_screen_from_kept_picture();
    return 1;
}

// The resources go before the action is carried out, because the next screen loads its images into
// the same planes. The cancel sound needs both a cancel and an action of 0.
void close_shortcut_menu(int32_t no_action, int32_t cancelled)
{
    // 1.
    if (!no_action)
        play_system_sound(!shortcut_action && cancelled ? SOUND_CANCEL : SOUND_CLICK);
    // 2.
    free_shortcut_resources();
    // 3.
    if (no_action)
        return;
    // 4. The next screen keeps the clock paused.
    const int action = shortcut_action;
    if (action >= 1 && action <= 3) {
        // Items 1 to 3 are passed on directly as the number of the config page.
        open_config_screen(action, title_context());
    } else if (action == 4 || action == 5) {
        // The controller's walk passes the locked save and load screens.
        if (save_load_locked) {
            open_config_screen(3, title_context());
        } else {
            // With the menus restricted, item 4 is barred, and this lock keeps the load screen
            // from being switched over to saving.
            save_load_switch_locked = title_context();
            open_save_load_screen(action == 4 ? SAVE_MODE : LOAD_MODE, 1);
        }
    } else {
        close_menu_transition();
    }
}

void draw_shortcut_menu()
{
    const ShortcutMenu &s = shortcut_menu;
    if (s.image_count < SHORTCUT_IMAGE_COUNT)
        return;
    // The entries point into src and dst, so both arrays must live until blt_fast_list returns.
    // The extra list entry is the end mark.
    BlitListEntry list[SHORTCUT_ROWS + 2];
    Rect src[SHORTCUT_ROWS + 1], dst[SHORTCUT_ROWS + 1];
    int n = 0;
    for (int r = -1; r < SHORTCUT_ROWS; r++) {
        // Row -1 is the base, image 0. Each item has a normal and a hovered image: item 3 (r = 2)
        // uses 5 or 6.
        int image = r < 0 ? 0 : s.hovered_item == r + 1 ? 2 * r + 2 : 2 * r + 1;
        // Image 18, which the formula would give a hovered item 9, serves as the disabled form of
        // item 6 and brings its own placement.
        if (r + 1 == SHORTCUT_BACK_ITEM && title_context())
            image = SHORTCUT_BACK_DISABLED_IMAGE;
        const ImageEntry &e = s.placements[image];
        src[n] = {0, 0, (int32_t)e.width, (int32_t)e.height};
        dst[n] = {(int32_t)e.x, (int32_t)e.y, (int32_t)(e.x + e.width), (int32_t)(e.y + e.height)};
        list[n] = {transition_state.back_plane, SCREEN_IMAGE_PLANE + image, &src[n], &dst[n], 0};
        n++;
    }
    list[n] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(list);
}

int shortcut_item_enabled(int32_t item)
{
    // Item 5 stays available here, so loading is possible where saving is not. Numbers outside the
    // menu count as enabled, so callers check the range themselves.
    if ((item == 4 || item == SHORTCUT_BACK_ITEM) && title_context())
        return 0;
    return !((item == 4 || item == 5) && save_load_locked);
}

int shortcut_item_at(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT)
        return -1;
    int item = hit_map_byte(&shortcut_menu.hit_map, x, y);
    // The map's byte is the item number itself. A disabled item reads as empty ground, so it can
    // be neither highlighted nor clicked.
    return item && shortcut_item_enabled(item) ? item : 0;
}

static int shortcut_cell_enabled(int id)
{
    return shortcut_item_enabled(id);
}

static int shortcut_nav(int direction, int first)
{
    ShortcutMenu &s = shortcut_menu;
    // The grid functions work on a GridCursor, so the stored position is copied in and written
    // back after the move. With first set, the direction is ignored.
    GridCursor cursor = {s.cursor_column, s.cursor_row};
    s.hovered_item = first ? grid_nav_first(&shortcut_grid, shortcut_cell_enabled, &cursor)
                           : grid_nav_move(&shortcut_grid, &menu_grid_rules, shortcut_cell_enabled,
                                           shortcut_cell_enabled, s.hovered_item, (GridDirection)direction, &cursor);
    s.cursor_column = cursor.column;
    s.cursor_row = cursor.row;
    return s.hovered_item;
}

int shortcut_nav_first() { return shortcut_nav(GRID_UP, 1); }
int shortcut_nav_up() { return shortcut_nav(GRID_UP, 0); }
int shortcut_nav_left() { return shortcut_nav(GRID_LEFT, 0); }
int shortcut_nav_down() { return shortcut_nav(GRID_DOWN, 0); }
int shortcut_nav_right() { return shortcut_nav(GRID_RIGHT, 0); }

void hover_shortcut_menu(int32_t x, int32_t y)
{
    int item = shortcut_item_at(x, y);
    // Leaving the screen area counts as pointing at nothing and clears the highlight.
    if (item < 0)
        item = 0;
    // Ends repeated reports over the same item, so the sound comes once on entering it; moving
    // onto empty ground is silent.
    if (item == shortcut_menu.hovered_item)
        return;
    if (item)
        play_system_sound(SOUND_CURSOR);
    shortcut_menu.hovered_item = item;
    screen_redraw = 1;
}

void move_shortcut_cursor(int direction)
{
    int before = shortcut_menu.hovered_item;
    // A move that ends on the same item asks for no repaint.
    if (shortcut_nav(direction, 0) != before)
        screen_redraw = 1;
    if (screen_redraw && shortcut_menu.hovered_item)
        play_system_sound(SOUND_CURSOR);
}

void choose_shortcut_item(int32_t item, int32_t by_key)
{
    // Item 9 is refused by the range test, since shortcut_item_enabled would accept it.
    if (item < 1 || item > SHORTCUT_QUIT_ITEM || !shortcut_item_enabled(item))
        return;
    if (item == SHORTCUT_BACK_ITEM || (item == SHORTCUT_TITLE_ITEM && title_context())) {
        shortcut_action = 0;
        close_shortcut_menu(0, 0);
    } else if (item == SHORTCUT_TITLE_ITEM) {
        // The click is played here because the menu stays open under the question and its closing
        // sound is not reached. The request flag tells the later decision what was confirmed.
        play_system_sound(SOUND_CLICK);
        system_requests.title = 1;
        ask_yesno(YESNO_TITLE, by_key, 0);
    } else if (item == SHORTCUT_QUIT_ITEM) {
        play_system_sound(SOUND_CLICK);
        system_requests.quit = 1;
        ask_yesno(YESNO_QUIT, by_key, 0);
    } else {
        shortcut_action = item;
        close_shortcut_menu(0, 0);
    }
}

void cancel_shortcut_menu()
{
    // Cleared first because the close reads it twice: 0 selects the cancel sound and the return to
    // the game.
    shortcut_action = 0;
    close_shortcut_menu(0, 1);
}
