// Message markup: the ruby annotations "{base:ruby}" and the "%" escape codes
// of story text. The parsers strip the markup from message_state.text in
// place and fill the per-byte attribute arrays and flags of message_state.
#pragma once
#include <cstdint>

enum { COLOUR_CODE_COUNT = 16, ESCAPE_CODE_COUNT = 29 };

// The four characters after "%C", by colour index.
extern const char *const message_colour_codes[COLOUR_CODE_COUNT];

enum EscapeEffect {
    ESCAPE_NEWLINE, ESCAPE_ALIGN_CENTRE, ESCAPE_COLOUR, ESCAPE_LINK_START, ESCAPE_LINK_END,
    ESCAPE_GROUP_START, ESCAPE_GROUP_END, ESCAPE_CHAR_WAIT, ESCAPE_CHAR_WAIT_END, ESCAPE_ALIGN_RIGHT,
    ESCAPE_ALIGN_LEFT, ESCAPE_CLICK_WAIT, ESCAPE_NONE, ESCAPE_NEWLINE_CODE, ESCAPE_PAGE_BREAK,
    ESCAPE_VOICE_REVEAL, ESCAPE_MOTION_START, ESCAPE_WAIT_ONCE, ESCAPE_SIZE_BY_PIXELS, ESCAPE_SIZE_RESET,
    ESCAPE_REVEAL_AT_ONCE, ESCAPE_SIZE_PERCENT,
};

struct EscapeCode {
    const char *code;
    int argument_bytes;
    EscapeEffect effect;
};

// The codes in the order they are tried; the first that is a prefix wins.
extern const EscapeCode message_escape_codes[ESCAPE_CODE_COUNT];

// The code that starts at p (the first of the table that is a prefix), or
// null for plain text, a double-byte character and the last byte of a text;
// *argument gets the argument bytes taken (0 when fewer than the code's
// count follow).
const EscapeCode *find_escape_code(const char *p, int *argument);

// Reads up to 7 argument bytes as a decimal number the way sscanf("%d")
// would (blanks and a sign first); 0 when they hold no digit.
int read_argument(const char *p, int bytes, int *value);

// Bytes occupied by the escape code at position (its argument bytes
// included when enough follow); 0 for plain text, the newline marker and
// "%N". The last byte of a text and a double-byte character start no code.
int escape_code_length(const char *position);

// Extracts the ruby markup of text (a message buffer of 1024 bytes) in place.
// keep_table 0 empties message_state.ruby first, 1 appends to it; the first
// keep_bytes bytes are text already parsed and are copied as they are.
void parse_ruby(char *text, int keep_table, int keep_bytes = 0);

// Strips the escape codes of text in place, starting with colour index
// colour; with append 1 the first keep_count bytes are text that was already
// shown and keep their attributes.
void parse_message_codes(int colour, char *text, int append, int keep_count);

// The 32-bit voice-timed reveal length that the last "%V" found (0: none);
// script variable 993 mirrors it within 16 bits for the scripts.
extern int32_t message_voice_reveal_ms;
