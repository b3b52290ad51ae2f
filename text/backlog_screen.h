// The backlog screen: the logged messages and choices as screen lines of 17
// to a page, scrolled by its buttons, the wheel and the keys, a line's voice
// replayed by a click and a text link followed into the glossary.
// Owns `backlog_screen`, `backlog_hover`, `backlog_top_line`,
// `backlog_total_lines`, `backlog_voice_replayed` and `backlog_lines` (the
// screen's state, not saved).
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"
#include "text/backlog.h"

enum {
    BACKLOG_PAGE_LINES = 17,
    BACKLOG_LINE_TEXT_BYTES = 60, // a line's text, a framed 52-byte name included
    BACKLOG_LINE_LINKS = 53,
    BACKLOG_PAGE_PLANE = 939,     // 738 x 600
    BACKLOG_HIGHLIGHT_PLANE = 940, // "NmBase.gux"
    BACKLOG_PAGE_WIDTH = 738,
    BACKLOG_HOVER_LINE = 5,       // backlog_hover 5 + n: page line n
    BACKLOG_IMAGE_LIMIT = 16,     // "blog.gux" in planes 923..938
    BACKLOG_IMAGE_COUNT = 13,     // the base, and four buttons normal, hovered and disabled
};

enum BacklogLineKind {
    BACKLOG_LINE_BLANK = 0,
    BACKLOG_LINE_NAME = 1, // drawn between its two brackets, glyphs 10 x 24
    BACKLOG_LINE_TEXT = 2,
};

struct BacklogLine {
    int32_t kind;
    int32_t entry;   // ring index, -1 for a blank line
    int32_t index;   // text line within the entry; -1 the name line
    int32_t colour;
    int32_t font;    // the entry's special-font flag
    int32_t span[2]; // first and end byte of the line in the entry's text
    int16_t links[BACKLOG_LINE_LINKS];
    char text[BACKLOG_LINE_TEXT_BYTES];
};

// The screen's resources and the way it was opened.
struct BacklogScreen {
    int32_t source;        // of the last open_backlog: 0 the log, 1 the script
    int32_t page_dirty;    // the page plane must be drawn again
    MaskBuffer hit_map;    // "blogip.msk"
    MaskBuffer page_alpha; // 738 x 600
    MaskBuffer highlight_mask; // "NmBase.msk"
    ImageEntry placements[BACKLOG_IMAGE_LIMIT];
    int32_t image_count;
};

extern BacklogScreen backlog_screen;
extern int32_t backlog_hover; // 0 none, 1 page up, 2 line up, 3 line down, 4 page down, 5 + n page line n
extern int32_t backlog_top_line;
extern int32_t backlog_total_lines;
extern int32_t backlog_voice_replayed;
extern BacklogLine *backlog_lines; // backlog_total_lines of them (malloc'd)

// The screen lines of the log, the page at the end. 1, or 0 when memory
// runs out.
int build_backlog_lines();
void free_backlog_lines();

// The voice group of a screen line: -1 none (a blank line, a choice, a part
// without a voice), 0 the entry's own voices (its name line too), n its n-th
// appended voice.
int backlog_line_group(int line);

// The entry and voice group of the hovered page line when it has voices to
// replay. 1 or 0.
int backlog_hovered_voice(int *entry, int *group);

// 1 when more than a page of lines exists and the page is not at the end.
int backlog_can_scroll_down();

// Opens the screen when the log holds an entry and it is not open.
void request_backlog();

// Source 0 shows the log; source 1 (the script's instruction) has no lines
// and always fails. 1 when the screen opened.
int open_backlog(int source);
void close_backlog();
// What close_backlog frees, without the way back to the game: the images,
// planes, buffers and lines; the replayed voice stops.
void release_backlog_screen();
void draw_backlog();

// The hovered scroll button or page line acts: silent leaves the click
// sound out (keys), click tells a mouse click (x, y) that may follow a link.
void handle_backlog_command(int silent, int click, int x, int y);

// The byte of the hit map at a point, 0 outside it.
int backlog_button_at(int x, int y);

// 1 when scroll button 1..4 can act (up: not at the top; down: more below).
int backlog_button_usable(int button);

// Scrolls so that top is the first line shown (kept within the lines).
void scroll_backlog_to(int top);

// Tab: the focus moves to the next visible line with another voice.
void focus_next_backlog_voice();
