// The message record, its bounded text copies and its save layout.
// Owns message_state.
#include "text/message_state.h"

#include <cstddef>
#include <cstring>

#include "platform/big5.h"
#include "text/record_bytes.h"

// Holds the one current message record, fills its text without cutting a character in half, and
// converts it to and from a fixed-size byte record. The writer and the reader go through the
// fields in the same order, so a change to one needs the same change in the other. The reader
// checks values before handing them over, because other code uses them as indexes and lengths.
// reset_message_for_text prepares the record for the markup parsers.
MessageState message_state;

// These checks tie the struct to the offsets of the saved record. For example, 33 leading fields
// of 4 bytes end at 0x84, where line_align starts, and its three values end at 0x90. A field
// added, removed or resized stops the build here instead of silently shifting the record.
static_assert(sizeof(RubyEntry) == 44);
static_assert(sizeof(RubyTable) == RUBY_TABLE_BYTES);
static_assert(offsetof(MessageState, special_font) == 0x50);
static_assert(offsetof(MessageState, reveal_at_once) == 0x80);
static_assert(offsetof(MessageState, line_align) == 0x84);
static_assert(offsetof(MessageState, line_bytes) == 0x90);
static_assert(offsetof(MessageState, ruby) == 0x9C);
static_assert(offsetof(MessageState, colour) == 0x410);
static_assert(offsetof(MessageState, motion_start_pos) == 0x810);
static_assert(offsetof(MessageState, link_count) == 0x814);
static_assert(offsetof(MessageState, wait) == 0x818);
static_assert(offsetof(MessageState, group) == 0x1818);
static_assert(offsetof(MessageState, layout) == 0x1C18);
static_assert(offsetof(MessageState, link) == 0x2C18);
static_assert(offsetof(MessageState, name) == 0x3418);
static_assert(offsetof(MessageState, text) == 0x3818);
static_assert(sizeof(MessageState) == MESSAGE_STATE_BYTES);

// Bytes of src that fit in room bytes without splitting a character.
static size_t fitting_prefix(const char *src, size_t room)
{
    size_t n = 0;
    size_t length = strlen(src);
    while (n < length) {
        size_t step = big5_char_bytes(src + n, length - n);
        // Stops before the character that would not fit. With room 3 and two double-byte
        // characters, the first brings n to 2, the second would need 4, and the result is 2.
        if (n + step > room)
            break;
        n += step;
    }
    return n;
}

// Clears the whole buffer first, so src must not point into dst. One byte is held back for the
// terminator; longer text is cut at a character boundary, and the bytes kept are returned.
size_t copy_message_text(char *dst, const char *src)
{
    memset(dst, 0, MESSAGE_TEXT_BYTES);
    size_t n = fitting_prefix(src, MESSAGE_TEXT_BYTES - 1);
    memcpy(dst, src, n);
    return n;
}

// Returns the new total length, not the bytes added. With 1020 bytes present there is room for 3,
// so a text of double-byte characters adds 2 and the result is 1022. A full buffer takes nothing
// more and stays terminated.
size_t append_message_text(char *dst, const char *src)
{
    size_t old = strnlen(dst, MESSAGE_TEXT_BYTES - 1);
    size_t n = fitting_prefix(src, MESSAGE_TEXT_BYTES - 1 - old);
    memcpy(dst + old, src, n);
    dst[old + n] = '\0';
    return old + n;
}

// The 33 leading 32-bit fields, in save order.
static int32_t MessageState::*const HEAD_FIELDS[] = {
    &MessageState::read_block, &MessageState::resume_skip_after_choice, &MessageState::skip_mode,
    &MessageState::read_skip, &MessageState::read_skip_suppressed, &MessageState::shown,
    &MessageState::hidden_by_player, &MessageState::waiting, &MessageState::has_name,
    &MessageState::already_read, &MessageState::reveal_all, &MessageState::complete,
    &MessageState::full_redraw, &MessageState::click_wait, &MessageState::empty,
    &MessageState::page_break_pending, &MessageState::page_fade_running, &MessageState::page_fade_from_empty,
    &MessageState::page_break_seen, &MessageState::ends_with_newline, &MessageState::special_font,
    &MessageState::line_cells, &MessageState::current_line, &MessageState::size_percent,
    &MessageState::skin_number, &MessageState::mode, &MessageState::revealed_bytes,
    &MessageState::name_colour, &MessageState::text_colour, &MessageState::voice_reveal,
    &MessageState::voice_reveal_ms, &MessageState::voice_reveal_start, &MessageState::reveal_at_once,
};

// Writes every entry, used or not, so the table has the same size whatever its count: 4 + 20 * 44
// = 884 bytes, the distance from 0x9C to 0x410.
void write_ruby_table(RecordWriter *w, const RubyTable *t)
{
    put_i32(w, t->count);
    for (const RubyEntry &e : t->entries) {
        put_i32(w, e.basePos);
        put_i32(w, e.rubyChars);
        put_i32(w, e.baseBytes);
        put_bytes(w, e.ruby, sizeof e.ruby);
    }
}

// Takes the count as it comes, so ruby_table_is_valid must pass before anyone loops up to it.
void read_ruby_table(RecordReader *r, RubyTable *t)
{
    t->count = get_i32(r);
    for (RubyEntry &e : t->entries) {
        e.basePos = get_i32(r);
        e.rubyChars = get_i32(r);
        e.baseBytes = get_i32(r);
        get_bytes(r, e.ruby, sizeof e.ruby);
    }
}

// out must have room for MESSAGE_STATE_BYTES. Values go out one by one through the put functions
// instead of as a copy of the struct.
void write_message_state(const MessageState *state, uint8_t *out)
{
    const MessageState *s = state;
    RecordWriter w = {out, 0};
    // The list is shared with read_message_state, so reordering it changes the meaning of records
    // already saved.
    for (auto field : HEAD_FIELDS)
        put_i32(&w, s->*field);
    for (int v : s->line_align)
        put_i32(&w, v);
    for (int v : s->line_bytes)
        put_i32(&w, v);
    write_ruby_table(&w, &s->ruby);
    put_bytes(&w, s->colour, sizeof s->colour);
    put_i32(&w, s->motion_start_pos);
    put_i32(&w, s->link_count);
    for (int32_t v : s->wait)
        put_i32(&w, v);
    put_bytes(&w, s->group, sizeof s->group);
    for (uint32_t v : s->layout)
        put_u32(&w, v);
    for (int16_t v : s->link)
        put_i16(&w, v);
    put_bytes(&w, s->name, sizeof s->name);
    put_bytes(&w, s->text, sizeof s->text);
}

// Only the first count entries are examined; the unused ones may hold anything.
int ruby_table_is_valid(const RubyTable *t)
{
    if (t->count < 0 || t->count > RUBY_ENTRY_LIMIT)
        return 0;
    for (int i = 0; i < t->count; i++) {
        const RubyEntry &e = t->entries[i];
        // The terminator is checked first, because strlen would otherwise run past the field.
        if (!field_is_terminated(e.ruby, sizeof e.ruby) || strlen(e.ruby) > RUBY_TEXT_LIMIT)
            return 0;
        if (e.basePos < 0 || e.baseBytes < 0 || e.rubyChars < 0 || e.rubyChars > RUBY_TEXT_LIMIT ||
            e.basePos + e.baseBytes > MESSAGE_TEXT_BYTES - 1)
            return 0;
    }
    return 1;
}

// Reads into a scratch record and copies it to out only after the last check, so a rejected record
// leaves out as it was. The scratch is static, so two calls must not overlap.
int read_message_state(const uint8_t *bytes, size_t size, MessageState *out)
{
    if (size < MESSAGE_STATE_BYTES)
        return 0;
    static MessageState s; // 15 KB: kept off the stack
    RecordReader r = {bytes, size, 0, 0};
    for (auto field : HEAD_FIELDS)
        s.*field = get_i32(&r);
    for (int &v : s.line_align)
        v = get_i32(&r);
    for (int &v : s.line_bytes)
        v = get_i32(&r);
    read_ruby_table(&r, &s.ruby);
    get_bytes(&r, s.colour, sizeof s.colour);
    s.motion_start_pos = get_i32(&r);
    s.link_count = get_i32(&r);
    for (int32_t &v : s.wait)
        v = get_i32(&r);
    get_bytes(&r, s.group, sizeof s.group);
    for (uint32_t &v : s.layout)
        v = get_u32(&r);
    for (int16_t &v : s.link)
        v = get_i16(&r);
    get_bytes(&r, s.name, sizeof s.name);
    get_bytes(&r, s.text, sizeof s.text);
    // Read errors are looked at once, after all fields. The position must also match exactly,
    // which catches a reader whose fields no longer add up to the record size.
    if (r.failed || r.at != MESSAGE_STATE_BYTES)
        return 0;

    // Must precede the strlen below, which relies on a terminator inside the field.
    if (!field_is_terminated(s.name, sizeof s.name) || !field_is_terminated(s.text, sizeof s.text))
        return 0;
    int length = (int)strlen(s.text);
    if (!ruby_table_is_valid(&s.ruby))
        return 0;
    for (int i = 0; i < 3; i++)
        if (s.line_align[i] < 0 || s.line_align[i] > 2 || s.line_bytes[i] < 0 ||
            s.line_bytes[i] > MESSAGE_TEXT_BYTES)
            return 0;
    // Covers the full arrays, not just the bytes in use. A link is -1 for none or a keyword id
    // 0..256, and a colour is an index 0..15.
    for (int i = 0; i < MESSAGE_TEXT_BYTES; i++)
        if (s.colour[i] > 15 || s.wait[i] < 0 || s.link[i] < -1 || s.link[i] > 256)
            return 0;
    // The reveal's place lies inside the text.
    if (s.revealed_bytes < 0 || s.revealed_bytes > length || s.line_cells < 0 || s.current_line < 0 ||
        s.line_cells > MESSAGE_TEXT_BYTES || s.current_line > MESSAGE_TEXT_BYTES)
        return 0;
    // A size of 0 is accepted here; parse_message_codes raises it to 1 before using it.
    if (s.size_percent < 0 || s.size_percent > 511 || s.name_colour < 0 || s.name_colour > 15 ||
        s.text_colour < 0 || s.text_colour > 15 || s.voice_reveal_ms < 0)
        return 0;
    // -1 is the value reset_message_for_text sets, meaning that no "%W" was met.
    if (s.motion_start_pos < -1 || s.motion_start_pos >= MESSAGE_TEXT_BYTES)
        return 0;
    memcpy(out, &s, sizeof s);
    return 1;
}

// Resets what the parsers build up and leaves the skip flags, the name and the ruby table alone;
// parse_ruby clears the table itself unless told to keep it. text must not point into
// message_state.text, which is cleared before the copy.
void reset_message_for_text(const char *text)
{
    MessageState &m = message_state;
    m.revealed_bytes = 0;
    m.page_fade_from_empty = 0;
    m.page_break_seen = 0;
    m.page_break_pending = 0;
    m.click_wait = 0;
    m.reveal_at_once = 0;
    m.complete = 0;
    // Stays 1 until the parser meets the first visible byte, so a text of codes and newlines alone
    // still counts as empty.
    m.empty = 1;
    m.size_percent = 100;
    copy_message_text(m.text, text);
    for (int &a : m.line_align)
        a = 0;
    m.motion_start_pos = -1;
    m.link_count = 0;
    // Needed because the parser fills in a wait only where it finds 0; old values would otherwise
    // delay the new text.
    memset(m.wait, 0, sizeof m.wait);
    memset(m.group, 0, sizeof m.group);
    memset(m.layout, 0, sizeof m.layout);
    memset(m.link, 0, sizeof m.link);
}
