// The clickable glossary links of the screen and the link cursor.
// Owns link_hotspots.
#include "text/link_hotspots.h"

#include <cstdlib>

#include "platform/mouse_cursor.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/transition.h"
#include "shell/cursor.h"
#include "text/message_window.h"

// Collects the screen rectangles of links in one growing array and turns the mouse position into a
// cursor shape. add_link_hotspot fills the array, find_link_at searches it in the order of adding,
// and update_link_cursor combines that result with the window and dialog flags before
// set_link_cursor switches the cursor. Clearing only sets the count to 0, so free_link_hotspots is
// what gives the memory back.
LinkHotspotList link_hotspots;

enum { LINK_HOTSPOT_LIMIT = 4096 };

void add_link_hotspot(int keyword, Rect rect)
{
    LinkHotspotList &l = link_hotspots;
    if (l.count >= LINK_HOTSPOT_LIMIT)
        return;
    // Capacity goes 32, 64, 128 and so on up to 4096, so realloc runs rarely; when it fails, the
    // old array and its links stay usable.
    if (l.count == l.capacity) {
        int capacity = l.capacity ? l.capacity * 2 : 32;
        void *grown = realloc(l.items, (size_t)capacity * sizeof *l.items);
        if (!grown)
            return;
        l.items = static_cast<LinkHotspot *>(grown);
        l.capacity = capacity;
    }
    l.items[l.count++] = {keyword, rect};
}

void clear_link_hotspots() { link_hotspots.count = 0; }

void free_link_hotspots()
{
    free(link_hotspots.items);
    link_hotspots = LinkHotspotList{};
}

int find_link_at(int x, int y)
{
    for (int i = 0; i < link_hotspots.count; i++) {
        const Rect &r = link_hotspots.items[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return link_hotspots.items[i].keyword;
    }
    return -1;
}

void set_link_cursor(int shape)
{
    if (shape == cursor_shape)
        return;
    // Stored even when the shape has no handle, so the next call with it returns early.
    cursor_shape = shape;
    // The window's cursor changes at once (what the design's WM_SETCURSOR did).
    if (cursor_handles[shape])
        set_system_cursor(cursor_handles[shape]);
}

void update_link_cursor(int x, int y)
{
    const MessageWindowState &w = message_window_state;
    int over_link = find_link_at(x, y) >= 0 && w.visible && !w.fading && !transition_state.active &&
                    !save_load_screen.open && !yesno_dialog.open && !shortcut_menu_open && !config_screen.open;
    if (over_link)
        set_link_cursor(1);
    else if (cursor_shape != 0)
        set_link_cursor(0);
}
