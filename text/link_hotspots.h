// The glossary links drawn on the current screen (`link_hotspots`), the hit
// test over them and the link cursor that the mouse glue updates every frame.
// Owns `link_hotspots`.
#pragma once
#include <cstdint>

#include "platform/surface.h"

struct LinkHotspot {
    int32_t keyword; // 0..256
    Rect rect;       // screen coordinates
};

struct LinkHotspotList {
    LinkHotspot *items; // malloc'd, grown as links are drawn
    int32_t count;
    int32_t capacity;
};

extern LinkHotspotList link_hotspots;

// Appends a link's rectangle (nothing when memory runs out; a list of more
// than 4096 links keeps its first ones).
void add_link_hotspot(int keyword, Rect rect);

// Empties the list (its memory stays for the next page).
void clear_link_hotspots();

// Frees the list (the process's exit).
void free_link_hotspots();

// The keyword of the first link whose rectangle holds the point, or -1.
int find_link_at(int x, int y);

// Every frame with the logical cursor: the link cursor over a link of the
// shown message window (no screen, dialog or transition over it), else the
// arrow.
void update_link_cursor(int x, int y);

// Makes shape (0 the arrow, 1 the link cursor) the window's cursor when it
// differs from cursor_shape.
void set_link_cursor(int shape);
