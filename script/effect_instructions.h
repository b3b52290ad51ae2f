// The clock caption's text and its full-width mapping (the chapter title the
// instructions set is the save files' `chapter_title`). Owns `clock_text`.
#pragma once
#include <cstddef>

enum { CLOCK_TEXT_BYTES = 140 };

// The clock caption's text: full-width "AM"/"PM" with the hour, ":", the
// full-width minute.
extern char clock_text[CLOCK_TEXT_BYTES];

// The clock text of hour and minute into out (CLOCK_TEXT_BYTES).
void make_clock_text(int hour, int minute, char *out);

// The full-width form of ASCII text (digits, letters, '-' and the blank
// become their Big5 full-width characters; other bytes stay), at most room - 1
// bytes and a NUL, never splitting a character. Returns its length.
size_t map_full_width(const char *text, char *out, size_t room);
