// The glossary's two full-screen windows: the keyword list (ten category
// tabs, eleven rows of names) and the keyword detail (a keyword's name and
// its text pages with their own colours and links), with their hit maps,
// keyboard cursors and commands. Owns the list and detail state below.
#pragma once
#include <cstdint>

#include "screens/button_grid.h"
#include "text/glossary_texts.h"

enum {
    KEYWORD_LIST_ROWS = 11,
    KEYWORD_LIST_TEXT_PLANE = 965,
    KEYWORD_DETAIL_TEXT_PLANE = 936,
    KEYWORD_MARK_PLANE = 2027, // "new.gux", 18 x 15
    // Hit-map ids of the list.
    KEYWORD_LIST_BACK = 1,
    KEYWORD_LIST_TITLE = 2,
    KEYWORD_LIST_QUIT = 3,
    KEYWORD_LIST_SCROLL_UP = 4,
    KEYWORD_LIST_SCROLL_DOWN = 5,
    KEYWORD_LIST_FIRST_TAB = 6,   // 6..15 categories 0..9
    KEYWORD_LIST_FIRST_ROW = 16,  // 16..26 rows 0..10
    // Hit-map ids of the detail.
    KEYWORD_DETAIL_BACK = 1,
    KEYWORD_DETAIL_TITLE = 2,
    KEYWORD_DETAIL_QUIT = 3,
    KEYWORD_DETAIL_LIST = 4,
    KEYWORD_DETAIL_PREVIOUS = 5,
    KEYWORD_DETAIL_NEXT = 6,
};

extern int32_t keyword_list_open;
extern int32_t keyword_category;  // 0..9
extern int32_t keyword_first_row;
extern int32_t keyword_list_hover; // hit-map id, 0 none

extern int32_t keyword_detail_open;
extern int32_t keyword_current;
extern int32_t keyword_detail_category;
extern int32_t keyword_detail_index;
extern int32_t keyword_page;
extern int32_t keyword_page_total;
extern int32_t keyword_detail_from_list;
extern int32_t keyword_detail_hover;
extern KeywordPage keyword_detail_page;

extern const ButtonGrid keyword_list_grid;
extern const ButtonGrid keyword_detail_grid;

// Opens the list at a category and first row over the scene. 1 or 0.
int open_keyword_list(int category, int first_row);
void close_keyword_list();
void draw_keyword_list();
int keyword_list_button_at(int x, int y);
int is_keyword_list_button_enabled(int id);

// Opens the detail of a keyword (page 0); from_list tells the way back. 1 or 0.
int open_keyword_detail(int id, int from_list);
void close_keyword_detail();
// The open detail shows page `page` of keyword id.
void turn_keyword_page(int id, int page);
void draw_keyword_detail();
int keyword_detail_button_at(int x, int y);

int keyword_list_nav_first();
int keyword_list_nav_up();
int keyword_list_nav_left();
int keyword_list_nav_down();
int keyword_list_nav_right();
int keyword_detail_nav_first();
int keyword_detail_nav_up();
int keyword_detail_nav_left();
int keyword_detail_nav_down();
int keyword_detail_nav_right();

// The commands of a hovered id (the dispatch plays the click sound first);
// by_key tells a key from a click (the yes/no dialog's selection and the
// cursor). Cancel leaves the list, or goes from the detail back to the list.
void choose_keyword_list_button(int id, int by_key);
void cancel_keyword_list();
void choose_keyword_detail_button(int id, int by_key);
void cancel_keyword_detail();

// The list's previous or next row (the wheel and ids 4 and 5). 1 when it moved.
int scroll_keyword_list(int step);

// After the planes came back: the open window's buttons over a fresh scene
// (the caller redraws the scene first), its page drawn again.
void rebuild_keyword_window();

// Game start-up and loads: both windows closed and their state zeroed.
void zero_keyword_windows();
