// The ruby and escape-code parsers of message text and their tables. Owns
// message_voice_reveal_ms; writes the attribute arrays of message_state.
#include "text/markup.h"

#include <cctype>
#include <cstring>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "text/backlog.h"
#include "text/keywords.h"
#include "text/message_state.h"
#include "text/page_record.h"
#include "text/reveal.h"
#include "text/text_links.h"

// Turns marked-up story text into plain text plus one set of attributes per byte. parse_ruby moves
// readings into the ruby table but leaves the escape codes in, already subtracting their length
// from its positions; parse_message_codes then removes the codes and gives each remaining byte the
// colour, link, wait, group and size in force. Both share find_escape_code, so they agree on where
// a code ends. Both build the result in a local buffer and copy it back over the caller's text.
// The sizes left in message_state.layout are the input of layout_message_text.
int32_t message_voice_reveal_ms;

const char *const message_colour_codes[COLOUR_CODE_COUNT] = {
    "0000", "000F", "5555", "55FF", "5F5F", "77FF", "7F7F", "BFBF",
    "F00F", "F44F", "F55F", "F668", "F8FF", "FABF", "FF5F", "FFFF",
};

// A longer code must stand before a code that is its prefix: "%TS" before "%T", "%XS" before "%X",
// and the bare "%" last, since it matches the start of every other percent code. In the wrong
// order, "%TS012" would be read as "%T" with the argument "S01".
const EscapeCode message_escape_codes[ESCAPE_CODE_COUNT] = {
    {"\\n", 0, ESCAPE_NEWLINE},        {"%LC", 0, ESCAPE_ALIGN_CENTRE},
    {"%C", 4, ESCAPE_COLOUR},          {"%TS", 3, ESCAPE_LINK_START},
    {"%TE", 0, ESCAPE_LINK_END},       {"%AS", 2, ESCAPE_GROUP_START},
    {"%AE", 0, ESCAPE_GROUP_END},      {"%WS", 3, ESCAPE_CHAR_WAIT},
    {"%WE", 0, ESCAPE_CHAR_WAIT_END},  {"%LR", 0, ESCAPE_ALIGN_RIGHT},
    {"%LL", 0, ESCAPE_ALIGN_LEFT},     {"%K", 0, ESCAPE_CLICK_WAIT},
    {"%P", 0, ESCAPE_NONE},            {"%p", 0, ESCAPE_NONE},
    {"%N", 0, ESCAPE_NEWLINE_CODE},    {"%O", 0, ESCAPE_PAGE_BREAK},
    {"%FE", 0, ESCAPE_NONE},           {"%FS", 0, ESCAPE_NONE},
    {"%LF", 0, ESCAPE_ALIGN_LEFT},     {"%E", 0, ESCAPE_PAGE_BREAK},
    {"%V", 0, ESCAPE_VOICE_REVEAL},    {"%W", 0, ESCAPE_MOTION_START},
    {"%T", 3, ESCAPE_WAIT_ONCE},       {"%XS", 2, ESCAPE_SIZE_BY_PIXELS},
    {"%XE", 0, ESCAPE_SIZE_RESET},     {"%X", 3, ESCAPE_NONE},
    {"%as", 2, ESCAPE_GROUP_START},    {"%FF", 0, ESCAPE_REVEAL_AT_ONCE},
    {"%", 3, ESCAPE_SIZE_PERCENT},
};

// Sizes index the 9-bit field of the layout word.
static int clamp_size(int p) { return p < 1 ? 1 : p > 511 ? 511 : p; }

static int is_newline_marker(const char *p) { return p[0] == '\\' && p[1] == 'n'; }

const EscapeCode *find_escape_code(const char *p, int *argument)
{
    *argument = 0;
    // A lone "%" at the end of the text therefore stays visible as a character.
    if (p[0] == '\0' || p[1] == '\0' || is_big5_pair((uint8_t)p[0], (uint8_t)p[1]))
        return nullptr;
    for (const EscapeCode &c : message_escape_codes) {
        size_t length = strlen(c.code);
        if (strncmp(p, c.code, length) != 0)
            continue;
        // The argument is taken whole or not at all. With "%C" and only "F0" left, the code still
        // matches but takes 0 argument bytes, and "F0" stays in the text.
        if (c.argument_bytes > 0 && strnlen(p + length, c.argument_bytes) == (size_t)c.argument_bytes)
            *argument = c.argument_bytes;
        return &c;
    }
    return nullptr;
}

// Tells parse_ruby how many bytes parse_message_codes will remove later. The newline forms give 0
// because they still occupy two bytes in the final text.
int escape_code_length(const char *position)
{
    int argument;
    const EscapeCode *c = find_escape_code(position, &argument);
    if (!c || c->effect == ESCAPE_NEWLINE || c->effect == ESCAPE_NEWLINE_CODE)
        return 0;
    return (int)strlen(c->code) + argument;
}

// The local copy supplies the terminator that the digit loop stops at. *value is written only on
// success: " -12" sets -12, "+5a" sets 5, and "abc" returns 0 with *value untouched, so callers
// must test the result before using it.
int read_argument(const char *p, int bytes, int *value)
{
    char buffer[8] = {};
    memcpy(buffer, p, (size_t)bytes);
    int i = 0;
    while (buffer[i] && isspace((unsigned char)buffer[i]))
        i++;
    int sign = 1;
    if (buffer[i] == '+' || buffer[i] == '-')
        sign = buffer[i++] == '-' ? -1 : 1;
    if (!isdigit((unsigned char)buffer[i]))
        return 0;
    int v = 0;
    while (isdigit((unsigned char)buffer[i]))
        v = v * 10 + (buffer[i++] - '0');
    *value = sign * v;
    return 1;
}

// Walks the text once, copying everything except the braces, the colon and the reading. text must
// be a full MESSAGE_TEXT_BYTES buffer, because the whole buffer is written back at the end.
void parse_ruby(char *text, int keep_table, int keep_bytes)
{
    RubyTable &table = message_state.ruby;
    if (!keep_table)
        memset(&table, 0, sizeof table);
    char out[MESSAGE_TEXT_BYTES];
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    int d = keep_bytes < 0 ? 0 : keep_bytes > length ? length : keep_bytes;
    memcpy(out, text, (size_t)d);
    int n = d;
    // Code bytes copied so far, subtracted from n so that basePos counts in the text as it will be
    // once the codes are gone. For "%CF00F{ab:x}", n is 6 at the brace and escape_bytes is 6, so
    // basePos is 0. Kept bytes add nothing here, since their codes were stripped earlier.
    int escape_bytes = 0;
    while (d < length) {
        uint8_t b = (uint8_t)text[d];
        // The last byte can start neither a pair nor a ruby, so it is copied as it is.
        if (d == length - 1) {
            out[n++] = text[d++];
            break;
        }
        // Must come before the brace test: the second byte of a Big5 character can have the same
        // value as "{", "}" or a backslash.
        if (is_big5_pair(b, (uint8_t)text[d + 1])) {
            out[n++] = text[d++];
            out[n++] = text[d++];
            continue;
        }
        if (b != '{') {
            // A code is copied whole, so that its argument bytes are not examined as text; a plain
            // byte counts as 1.
            int k = escape_code_length(text + d);
            if (k <= 0)
                k = 1;
            else
                escape_bytes += k;
            memcpy(out + n, text + d, (size_t)k);
            n += k;
            d += k;
            continue;
        }
        // A ruby: the base goes to the output, the reading to the table.
        int base_pos = n - escape_bytes;
        int base_bytes = 0;
        int j = d + 1;
        while (j < length && text[j] != ':') {
            int step = (int)big5_char_bytes(text + j, (size_t)(length - j));
            memcpy(out + n, text + j, (size_t)step);
            n += step;
            base_bytes += step;
            j += step;
        }
        // An unclosed base gives up on the whole pass. text keeps its markup, because out is
        // copied back only at the end.
        if (j >= length)
            return;
        int ruby_start = ++j;
        int ruby_chars = 0;
        while (j < length && text[j] != '}') {
            j += (int)big5_char_bytes(text + j, (size_t)(length - j));
            ruby_chars++;
        }
        if (j >= length || j - ruby_start > RUBY_TEXT_LIMIT)
            return;
        // With the table full, the base text still appears and only its reading is dropped.
        if (table.count < RUBY_ENTRY_LIMIT) {
            RubyEntry &e = table.entries[table.count++];
            memset(&e, 0, sizeof e);
            e.basePos = base_pos;
            e.rubyChars = ruby_chars;
            e.baseBytes = base_bytes;
            memcpy(e.ruby, text + ruby_start, (size_t)(j - ruby_start));
        }
        d = j + 1;
    }
    // Clears the tail, so that no remains of the longer marked-up text follow the shortened one.
    memset(out + n, 0, sizeof out - (size_t)n);
    memcpy(text, out, sizeof out);
}

// Voice length for a "%V" reveal: the voice of the log entry being written,
// timed by its sound channel when it sounds; 0 keeps the normal pace.
static int32_t voice_reveal_length()
{
    const BacklogEntry &e = backlog.entries[backlog.write_index];
    // No voice, or a muted one, must not slow the text down, so the length is 0.
    if (!e.has_voice || voice_muted(e.voice_kind, e.voice))
        return 0;
    int kind = e.voice_kind ? 1 : 0;
    SoundChannel *channel = get_slot_channel(VOICE_SLOT_BASE + voice_channel_table[voice_bank][0][kind]);
    if (!channel)
        return 0;
    // A stream that claims an endless length keeps the reveal within 32 bits.
    double hundredth = 0.01 * get_sound_length(channel);
    // Written as a negated comparison so that a NaN is capped too. The cap gives 2 * 1000000000,
    // which still fits in int32_t.
    if (!(hundredth < 1e9))
        hundredth = 1e9;
    // A length of 3500 from the channel becomes 35 and then 70.
    return 2 * (int32_t)hundredth;
}

// The running attributes of the parse, given to each visible byte.
struct MarkupRun {
    int colour;
    int link;
    int wait;
    int group;
};

static void give_attributes(int pos, const MarkupRun &run, int visible)
{
    MessageState &m = message_state;
    m.colour[pos] = (uint8_t)run.colour;
    m.link[pos] = (int16_t)run.link;
    // A wait already present wins over the running one. "%T" stores its wait at this position
    // before the byte arrives, and a kept byte holds the wait of its first parse.
    if (m.wait[pos] == 0)
        m.wait[pos] = run.wait;
    m.group[pos] = visible ? (uint8_t)run.group : 0;
    // For now the word is the bare size percent, which layout_message_text replaces by the packed
    // word. Newline bytes get 0, so they have no width.
    m.layout[pos] = visible ? (uint32_t)m.size_percent : 0;
    if (visible) {
        m.empty = 0;
        m.ends_with_newline = 0;
    } else {
        m.ends_with_newline = 1;
    }
}

// The bytes already shown before an append: copied as they stand, never read
// as markup again; they keep colour, link and wait and take the size in force.
static int keep_shown_bytes(const char *text, int keep, char *out, MarkupRun *run)
{
    MessageState &m = message_state;
    int d = 0;
    while (d < keep) {
        int step = (int)big5_char_bytes(text + d, (size_t)(keep - d));
        // The marker's two bytes are handled together and count as invisible, just as when they
        // were first parsed.
        int newline = step == 1 && d + 1 < keep && is_newline_marker(text + d);
        if (newline)
            step = 2;
        for (int i = 0; i < step; i++) {
            // The run takes over the values of each kept byte, so the appended text continues with
            // the colour and link of the last one.
            run->colour = m.colour[d + i] > 15 ? 15 : m.colour[d + i];
            run->link = m.link[d + i];
            run->group = 0;
            run->wait = 0; // a kept byte's own wait stays as it is
            give_attributes(d + i, *run, !newline);
            out[d + i] = text[d + i];
        }
        d += step;
    }
    return d;
}

// Applies one escape code other than the newline forms.
static void apply_escape_code(const EscapeCode *c, const char *argument_bytes, int argument, int n,
                              MarkupRun *run)
{
    MessageState &m = message_state;
    int value = 0;
    // number is 0 for a missing or unreadable argument, and each case below then falls back to its
    // default.
    int number = argument > 0 && read_argument(argument_bytes, argument, &value);
    switch (c->effect) {
    case ESCAPE_ALIGN_CENTRE: m.line_align[0] = 1; break;
    case ESCAPE_ALIGN_RIGHT: m.line_align[0] = 2; break;
    case ESCAPE_ALIGN_LEFT: m.line_align[0] = 0; break;
    case ESCAPE_COLOUR:
        // Without its four characters, or with four that are not in the table, the colour in force
        // stays.
        if (argument > 0)
            for (int i = 0; i < COLOUR_CODE_COUNT; i++)
                if (memcmp(argument_bytes, message_colour_codes[i], 4) == 0)
                    run->colour = i;
        break;
    case ESCAPE_LINK_START:
        // An id outside the keyword range becomes -1, no link, which mark_keyword_met ignores.
        run->link = number && value >= 0 && value < KEYWORD_COUNT ? value : -1;
        m.link_count++;
        mark_keyword_met(run->link);
        break;
    case ESCAPE_LINK_END: run->link = -1; break;
    case ESCAPE_GROUP_START: {
        // Shifted by one because 0 means no group: "%AS05" gives group 6, and a missing number
        // gives 1. The limit of 255 keeps the value within its byte.
        int group = number ? value + 1 : 1;
        run->group = group < 0 ? 0 : group > 255 ? 255 : group;
        break;
    }
    case ESCAPE_GROUP_END: run->group = 0; break;
    case ESCAPE_CHAR_WAIT: run->wait = number && value > 0 ? value : 0; break;
    case ESCAPE_CHAR_WAIT_END: run->wait = 0; break;
    case ESCAPE_CLICK_WAIT: m.click_wait = 1; break;
    case ESCAPE_PAGE_BREAK:
        // A break is ignored while the text is being skipped. Otherwise it counts when message
        // input is locked or the effect-skip setting is 0.
        if (!m.skip_mode && !m.read_skip &&
            (message_input_locked() || config_values.values[CONFIG_EFFECT_SKIP] == 0)) {
            m.page_break_pending = 1;
            m.page_break_seen = 1;
        }
        break;
    case ESCAPE_VOICE_REVEAL:
        message_voice_reveal_ms = voice_reveal_length();
        set_script_variable(993, message_voice_reveal_ms);
        break;
    case ESCAPE_MOTION_START: m.motion_start_pos = n; break;
    // n is the position of the next byte to be output, so the wait lands on the character after
    // the code.
    case ESCAPE_WAIT_ONCE: m.wait[n] = number && value > 0 ? value : 0; break;
    case ESCAPE_SIZE_BY_PIXELS: {
        // Converts a pixel size to a percent of the cell height in use: 36 gives 150 with a base
        // of 24, and 14 gives 50 with a base of 28.
        int base = page_record.page_mode ? 28 : 24;
        if (!number || value == 0 || value == 99)
            m.size_percent = 100;
        else
            m.size_percent = clamp_size((int)((double)value / base * 100.0));
        break;
    }
    case ESCAPE_SIZE_RESET: m.size_percent = 100; break;
    case ESCAPE_REVEAL_AT_ONCE: m.reveal_at_once = 1; break;
    case ESCAPE_SIZE_PERCENT: m.size_percent = number ? clamp_size(value) : 100; break;
    default: break;
    }
}

// Expects the flags and waits to be reset for a new text; with append they carry on from the
// earlier call. Line alignment is one value per message, so the last alignment code wins for all
// lines.
void parse_message_codes(int colour, char *text, int append, int keep_count)
{
    MessageState &m = message_state;
    stop_char_wait_counter();
    message_voice_reveal_ms = 0;
    set_script_variable(993, 0);
    MarkupRun run = {colour < 0 ? 0 : colour > 15 ? 15 : colour, -1, 0, 0};
    // A size outside the field of the layout word would be cut when packed, so it is limited
    // before any byte receives it.
    if (m.size_percent < 1 || m.size_percent > 511)
        m.size_percent = clamp_size(m.size_percent);

    char out[MESSAGE_TEXT_BYTES];
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    int d = 0;
    if (append) {
        int keep = keep_count < 0 ? 0 : keep_count > length ? length : keep_count;
        d = keep_shown_bytes(text, keep, out, &run);
        run.wait = 0;
    }
    // n never passes d, since codes only shrink and "%N" turns two bytes into two. This keeps out
    // and the attribute arrays within bounds.
    int n = d;
    while (d < length) {
        if (d + 1 < length && is_big5_pair((uint8_t)text[d], (uint8_t)text[d + 1])) {
            for (int i = 0; i < 2; i++) {
                give_attributes(n, run, 1);
                out[n++] = text[d++];
            }
            continue;
        }
        int argument;
        const EscapeCode *c = find_escape_code(text + d, &argument);
        if (!c) {
            give_attributes(n, run, 1);
            out[n++] = text[d++];
            continue;
        }
        int code_length = (int)strlen(c->code);
        // Both newline forms are stored as the two-byte marker, the one form the layout looks for.
        if (c->effect == ESCAPE_NEWLINE || c->effect == ESCAPE_NEWLINE_CODE) {
            give_attributes(n, run, 0);
            out[n++] = '\\';
            give_attributes(n, run, 0);
            out[n++] = 'n';
        } else {
            apply_escape_code(c, text + d + code_length, argument, n, &run);
        }
        d += code_length + argument;
    }
    // In page mode a trailing marker is dropped after visible text; a message of nothing but
    // newlines keeps its markers.
    if (page_record.page_mode && m.ends_with_newline && !m.empty && n >= 2) {
        n -= 2;
        m.ends_with_newline = 0;
    }
    memset(out + n, 0, sizeof out - (size_t)n);
    memcpy(text, out, sizeof out);
    m.line_align[1] = m.line_align[0];
    m.line_align[2] = m.line_align[0];
}
