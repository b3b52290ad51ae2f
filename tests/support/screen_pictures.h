// The backlog's and the glossary windows' pictures for test games, made with
// the project's image tool from solid PNG pictures: base images of one
// colour, buttons as small squares, masks of full ink and hit maps.
#pragma once
#include <cstdint>
#include <string>

// Colours (0x00RRGGBB as the presented frame reads back).
enum : uint32_t {
    BLOG_BASE = 0x102030,
    BLOG_HIGHLIGHT = 0x004000,
    KEY_LIST_BASE = 0x301020,
    KEY_DETAIL_BASE = 0x203010,
};

// The scroll button b (1..4) of the backlog: a 30 x 30 square at
// (750, 100 + 50 b), ids 1..4 in "blogip.msk"; page line n is id 5 + n over
// x 38..685 and the 33 rows from 14 + 33 n.
void backlog_button_point(int b, int *x, int *y);

// The glossary windows' buttons: each id k of "key_wi.msk" and "key_di.msk"
// is the 10 x 10 square at glossary_button_point(k) (the list's rows, though,
// cover x 100..600 from y 48 + 42 row, 42 rows high).
void glossary_button_point(int id, int *x, int *y);

// Writes "blog.gux", "blog.msk", "blogip.msk", "NmBase.gux", "NmBase.msk",
// "key_w.gux", "key_w.msk", "key_wi.msk", "key_d.gux", "key_d.msk" and
// "key_di.msk" into pack_dir (sources go to pack_dir + ".screens").
void write_text_screen_pictures(const std::string &pack_dir);
