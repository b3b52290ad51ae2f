// The full-screen page mode: messages written one below the other over the
// whole screen, optionally on the page image, until the page is full or the
// script turns it; then the page fades out. Planes 7 (page background),
// 6 (text colours) and 5 (composite), the coverage `page_coverage`, the page
// image in plane 2014 with `page_image_mask`. Also the line drawer shared with
// the backlog and the glossary (runs of links underlined and registered).
// Owns `page_coverage`, `page_image_mask`.
#pragma once
#include <cstdint>

#include "graphics/mask.h"
#include "platform/surface.h"

enum {
    PAGE_COMPOSITE_PLANE = 5,
    PAGE_TEXT_PLANE = 6,
    PAGE_BACKGROUND_PLANE = 7,
    PAGE_IMAGE_PLANE = 2014,
    PAGE_TEXT_LEFT = 50,
    PAGE_TOP = 52,
    PAGE_LINE_LIMIT = 13,     // lines a page holds
    PAGE_MESSAGE_LINES = 3,   // lines of one message shown
    PAGE_LINE_STEP = 37,      // a page line at 100 %: 28 + 9
};

extern MaskBuffer page_coverage;   // 800 x 600, pitch 800
extern MaskBuffer page_image_mask; // "novel.msk"

// Game start-up: the page coverage buffer (zeroed). 1 or 0.
int create_page_buffers();
// Game start-up: the page image's mask "novel.msk" (the image itself goes
// into plane 2014 with the fixed pictures). 1 or 0.
int load_page_image_mask();
void free_page_buffers();

// Cell width and height of the page at size p (14 x 28 at 100 %).
inline int page_cell_width(int p) { return (int)(p * 0.14); }
inline int page_cell_height(int p) { return (int)(p * 0.28); }

// Characters per page line at size p: 52 at 100 %.
int chars_per_page_line(int p);

// y of the current message's first text line: below the logged messages of
// the page and the page lines they do not cover.
int first_page_line_y();

// y of the current message's first text line also once it is complete (when
// first_page_line_y counts it among the page's messages): the click-wait
// icon's line.
int page_message_y();

// The page-mode counterpart of draw_message_window, called by the frame
// composition while the page mode is on.
void update_page_mode_text(int frames, int forced, uint32_t elapsed);

// Draws the whole page again into plane 6 and the coverage: the logged
// messages of the page, then the current one.
void redraw_page_text();

// One step of the page's show or hide fade (10 steps).
void fade_page_window(int frames);

// Draws len bytes as runs of equal link id at (x, y) of plane, cells cw x ch:
// a run without a link in colour_index with its colour bytes (colours may be
// null), a linked run in colour 15 once its keyword was viewed, else 7,
// underlined and registered in link_hotspots. Returns the drawn height.
int draw_page_line(const char *text, int len, const int16_t *links, int plane, int x, int y, int colour_index,
                   int cw, int ch, uint8_t *coverage, const uint8_t *colours, int special_font);

// A message instruction in the page mode: when the page holds too many lines
// or the last logged message ended the page (and the previous message was
// not of mode 3), the page starts afresh.
void start_page_if_full(int previous_mode);

// After the layout, when the message's lines would pass the page, the page
// starts afresh.
void start_page_for_lines(int lines);
