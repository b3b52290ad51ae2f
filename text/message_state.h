// The current message: MessageState (instance message_state) with its ruby
// table, its raw save layout (15,384 bytes) and the bounded text copies that
// fill it. Written by the message instructions, the markup parsers, the
// windows and the input dispatch; saved whole with a game.
#pragma once
#include <cstddef>
#include <cstdint>

enum {
    MESSAGE_TEXT_BYTES = 1024,   // text and name buffers; at most 1023 bytes of text
    RUBY_ENTRY_LIMIT = 20,
    RUBY_TEXT_LIMIT = 30,        // bytes of one ruby text
    MESSAGE_STATE_BYTES = 15384,
    RUBY_TABLE_BYTES = 884,
};

struct RubyEntry {
    int32_t basePos;   // first base byte in the visible text
    int32_t rubyChars; // characters of the ruby (a double-byte one counts one)
    int32_t baseBytes;
    char ruby[32];
};

struct RubyTable {
    int32_t count; // 0..20
    RubyEntry entries[RUBY_ENTRY_LIMIT];
};

struct MessageState {
    int32_t read_block;
    int32_t resume_skip_after_choice;
    int32_t skip_mode;
    int32_t read_skip;
    int32_t read_skip_suppressed;
    int32_t shown;
    int32_t hidden_by_player;
    int32_t waiting;
    int32_t has_name;
    int32_t already_read;
    int32_t reveal_all;
    int32_t complete;
    int32_t full_redraw;
    int32_t click_wait;
    int32_t empty;
    int32_t page_break_pending;
    int32_t page_fade_running;
    int32_t page_fade_from_empty;
    int32_t page_break_seen;
    int32_t ends_with_newline;
    int32_t special_font;
    int32_t line_cells;
    int32_t current_line;
    int32_t size_percent;
    int32_t skin_number;
    int32_t mode;
    int32_t revealed_bytes;
    int32_t name_colour;
    int32_t text_colour;
    int32_t voice_reveal;
    int32_t voice_reveal_ms;
    int32_t voice_reveal_start;
    int32_t reveal_at_once;
    int32_t line_align[3];
    int32_t line_bytes[3];
    RubyTable ruby;
    uint8_t colour[MESSAGE_TEXT_BYTES];
    int32_t motion_start_pos;
    int32_t link_count;
    int32_t wait[MESSAGE_TEXT_BYTES];
    uint8_t group[MESSAGE_TEXT_BYTES];
    uint32_t layout[MESSAGE_TEXT_BYTES];
    int16_t link[MESSAGE_TEXT_BYTES];
    char name[MESSAGE_TEXT_BYTES];
    char text[MESSAGE_TEXT_BYTES];
};

extern MessageState message_state;

// Copies src into a 1024-byte text buffer (zeroed first), cut to at most 1023
// bytes without splitting a double-byte character. Returns the bytes copied.
size_t copy_message_text(char *dst, const char *src);

// Appends src to the zero-terminated text in a 1024-byte buffer under the same
// rule. Returns the new length.
size_t append_message_text(char *dst, const char *src);

// Writes the record in its save layout (MESSAGE_STATE_BYTES bytes).
void write_message_state(const MessageState *state, uint8_t *out);

// Reads a saved record into *out after checking every count, index, colour,
// link and terminator; 1, or 0 with *out untouched.
int read_message_state(const uint8_t *bytes, size_t size, MessageState *out);

// The ruby table's part of a saved record (also inside each log entry).
struct RecordWriter;
struct RecordReader;
void write_ruby_table(RecordWriter *w, const RubyTable *t);
void read_ruby_table(RecordReader *r, RubyTable *t);
// 1 when the ruby table can be drawn without leaving its fields or the text.
int ruby_table_is_valid(const RubyTable *t);

// Readies message_state for a new message's text, as every message
// instruction does before parsing: nothing revealed, the per-message flags
// cleared, empty set, size 100 %, the text copied (cut to 1023 bytes), left
// alignment, no motion point, no links, and the wait, group, layout and link
// arrays zeroed (every visible byte writes its own colour).
void reset_message_for_text(const char *text);
