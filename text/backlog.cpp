// The message log ring, its line splitting, its save layout and the voice
// replay. Owns backlog.
#include "text/backlog.h"

#include <cstddef>
#include <cstring>

#include "common/config_record.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "text/backlog_screen.h"
#include "text/choice_state.h"
#include "text/keywords.h"
#include "text/message_state.h"
#include "text/page_record.h"
#include "text/record_bytes.h"

// Records each shown message or taken choice in a ring of 256 fixed-size entries, and later saves,
// restores and replays them. Voices go first into the entry at write_index; recording a message
// then fills the other fields of that same entry and advances the index, so a voice has to be
// recorded before its message. Appended text goes back to an entry already finished. Saving and
// loading walk the same field tables in the same order, and a loaded ring replaces the live one
// only after all its entries pass validation. Replay asks the backlog screen which voice is
// hovered while that screen is open, and otherwise takes the newest entry.
Backlog backlog;

// These offsets are also the positions in the saved record, so a field moved or resized here shows
// up at build time. For example, link starts at 510 and takes 2048 bytes, ending at 2558; two
// padding bytes then bring layout to a multiple of four, 2560.
static_assert(sizeof(AppendedVoice) == 72);
static_assert(offsetof(BacklogEntry, voice) == 24);
static_assert(offsetof(BacklogEntry, is_choice) == 44);
static_assert(offsetof(BacklogEntry, voice2) == 64);
static_assert(offsetof(BacklogEntry, page_break) == 88);
static_assert(offsetof(BacklogEntry, choice_enabled) == 104);
static_assert(offsetof(BacklogEntry, size_percent) == 120);
static_assert(offsetof(BacklogEntry, appended) == 136);
static_assert(offsetof(BacklogEntry, align) == 280);
static_assert(offsetof(BacklogEntry, colour) == 292);
static_assert(offsetof(BacklogEntry, name) == 457);
static_assert(offsetof(BacklogEntry, link) == 510);
static_assert(offsetof(BacklogEntry, padding) == 2558);
static_assert(offsetof(BacklogEntry, layout) == 2560);
static_assert(offsetof(BacklogEntry, ruby) == 3220);
static_assert(offsetof(BacklogEntry, text) == 4104);
static_assert(sizeof(BacklogEntry) == BACKLOG_ENTRY_BYTES);
static_assert(offsetof(Backlog, entries) == 12);
static_assert(sizeof(Backlog) == BACKLOG_BYTES);

// The remainder of a negative number is negative in C++, so the ring size is added and the
// remainder taken again. One step before slot 0 gives -1, then 255, then 255.
static int ring_before(int index, int steps)
{
    return ((index - steps) % BACKLOG_ENTRY_COUNT + BACKLOG_ENTRY_COUNT) % BACKLOG_ENTRY_COUNT;
}

// Copies src into an n-byte field, cut between characters, zero-filled.
static void copy_field(char *dst, size_t n, const char *src)
{
    // Slots are reused once the ring wraps, so the whole field is cleared first. A null source
    // then leaves an empty string, and no bytes of an older entry reach the save.
    memset(dst, 0, n);
    if (!src)
        return;
    size_t length = strnlen(src, MESSAGE_TEXT_BYTES);
    // At most n - 1 bytes are copied, so the last zero from the clearing stays as the terminator.
    memcpy(dst, src, big5_fit_length(src, length, n - 1));
}

int newest_backlog_entry()
{
    if (backlog.count <= 0)
        return -1;
    // write_index names the entry still being built, so the newest finished one lies just before
    // it. With a full ring and write_index 0 that is slot 255.
    return ring_before(backlog.write_index, 1);
}

int last_log_entry_breaks_page()
{
    int newest = newest_backlog_entry();
    return newest >= 0 && backlog.entries[newest].page_break != 0;
}

void clear_backlog()
{
    // An all-zero ring is a valid empty log. This also drops a voice already stored for the next
    // message and marks the screen as not open.
    memset(&backlog, 0, sizeof backlog);
}

// One wrapped line from byte `from` of a text of `length` bytes: its end and
// where the next line starts (after a newline marker that ends it).
static void next_wrapped_line(const char *text, int length, int from, int *end, int *next)
{
    int p = from;
    while (p < length) {
        // The marker is tested before the width, so one that directly follows a full line of 52
        // bytes ends that line and adds no empty one. Moving on by whole characters matters here,
        // because the second byte of a Big5 character can itself be a backslash.
        if (text[p] == '\\' && p + 1 < length && text[p + 1] == 'n') {
            *end = p;
            *next = p + 2;
            return;
        }
        int step = (int)big5_char_bytes(text + p, (size_t)(length - p));
        // The character that would pass the limit is left for the next line: with 51 bytes taken,
        // a two-byte character would make 53, so the line ends at 51. Here end and next are equal,
        // which tells the caller that no marker was consumed.
        if (p + step - from > BACKLOG_LINE_BYTES)
            break;
        p += step;
    }
    *end = *next = p;
}

// Calls visit(k, start, end) for every line until it returns 0; returns
// the number of lines visited. A text that ends with a newline marker has an
// empty last line.
template <typename Visit> static int walk_wrapped_lines(const char *text, Visit visit)
{
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    int lines = 0;
    int from = 0;
    for (;;) {
        int end, next;
        next_wrapped_line(text, length, from, &end, &next);
        lines++;
        if (!visit(lines - 1, from, end))
            return lines;
        if (next < length) {
            from = next;
            continue;
        }
        // Only a marker makes end smaller than next. A text of "AB" and a marker is four bytes
        // long: the first line is 0 to 2, and the empty second one is 4 to 4. A text that merely
        // runs out gets no extra line, and an empty text still counts as one line.
        if (end < next) {
            lines++;
            visit(lines - 1, length, length);
        }
        return lines;
    }
}

int count_message_lines(const char *text, int32_t *lengths)
{
    // Cleared first, so that lines the text doesn't have read as length 0. Markers are not part of
    // a length: 120 single-byte characters without a marker give 52, 52 and 16.
    if (lengths)
        lengths[0] = lengths[1] = lengths[2] = 0;
    int lines = walk_wrapped_lines(text, [&](int k, int start, int end) {
        if (lengths && k < 3)
            lengths[k] = end - start;
        return 1;
    });
    // Only the returned count is capped.
    if (!message_state.empty && lines > BACKLOG_SHOWN_LINES)
        lines = BACKLOG_SHOWN_LINES;
    return lines;
}

int get_wrapped_line(int k, const char *text, int *start, int *end)
{
    int found = 0;
    // The walk starts at the beginning for each request and stops at line k. The three-line cap of
    // count_message_lines does not apply here, and start and end are left alone when there is no
    // such line.
    walk_wrapped_lines(text, [&](int line, int s, int e) {
        if (line != k)
            return 1;
        *start = s;
        *end = e;
        found = 1;
        return 0;
    });
    return found;
}

// The text, colours, layout, lines, ruby, alignments and links of the
// current message into an entry.
static void copy_message_text_into(BacklogEntry *e)
{
    const MessageState &m = message_state;
    copy_field(e->text, sizeof e->text, m.text);
    size_t length = strlen(e->text);
    // Colours and layout words run parallel to the text bytes, but only the first 165 have room. A
    // 200-byte text therefore copies 165 colours and 660 bytes of layout.
    size_t cells = length < (size_t)BACKLOG_CELL_BYTES ? length : (size_t)BACKLOG_CELL_BYTES;
    memcpy(e->colour, m.colour, cells);
    memcpy(e->layout, m.layout, cells * sizeof e->layout[0]);
    // Counted on the message's own text, not on the copy, which may have been cut to fit. Code
    // that walks the lines of an entry must therefore also cope with get_wrapped_line finding
    // fewer.
    e->line_count = count_message_lines(m.text, nullptr);
    e->ruby = m.ruby;
    for (int i = 0; i < 3; i++)
        e->align[i] = m.line_align[i];
    // The link table is copied whole; it is indexed by byte position in the text.
    memcpy(e->link, m.link, sizeof e->link);
}

static void finish_entry()
{
    // Once 256 entries are recorded the count stays there, and each further entry overwrites the
    // oldest slot. From then on the slot being built is one of the counted ones, which is why the
    // screen lists only 255.
    backlog.write_index = (backlog.write_index + 1) % BACKLOG_ENTRY_COUNT;
    if (backlog.count < BACKLOG_ENTRY_COUNT)
        backlog.count++;
}

static void record_message()
{
    // The voice fields are not touched here: record_backlog has put them into this same slot while
    // the entry was being built.
    const MessageState &m = message_state;
    BacklogEntry &e = backlog.entries[backlog.write_index];
    e.page_break = m.page_break_seen != 0;
    e.special_font = m.special_font != 0;
    e.is_choice = 0;
    e.has_name = m.has_name != 0;
    // Without a name the old name bytes stay in the slot, so readers have to test has_name first.
    if (m.has_name) {
        e.name_colour = m.name_colour;
        copy_field(e.name, sizeof e.name, m.name);
    }
    e.size_percent = m.size_percent;
    e.text_colour = m.text_colour;
    copy_message_text_into(&e);
    // The slot may have served an earlier message, whose appended voices must not count for this
    // one.
    e.appended_count = 0;
    e.page_line = page_record.page_lines;
    // Has to come last, because it moves write_index on to the next slot.
    finish_entry();
}

static void record_choice(int chosen)
{
    const ChoiceState &c = choice_state;
    BacklogEntry &e = backlog.entries[backlog.write_index];
    // The count is held to 0..4, because the items share one 220-byte text field as four parts of
    // 55 bytes. Item 2, for example, occupies bytes 110 to 164.
    int count = c.count < 0 ? 0 : c.count > CHOICE_ITEM_LIMIT ? CHOICE_ITEM_LIMIT : c.count;
    e.is_choice = 1;
    e.chosen = chosen;
    e.choice_count = count;
    e.line_count = count;
    memset(e.text, 0, sizeof e.text);
    for (int i = 0; i < CHOICE_ITEM_LIMIT; i++) {
        // Flags past the count are set to 0, and the test on i keeps those items from being read
        // at all.
        e.choice_enabled[i] = i < count && c.items[i].enabled != 0;
        if (i < count)
            copy_field(e.text + i * BACKLOG_ITEM_BYTES, BACKLOG_ITEM_BYTES, c.items[i].text);
    }
    finish_entry();
}

// Text appended to the last message entry: its text follows the message,
// and a voice given for the appended part moves from the entry being built
// into the next appended record.
static void record_append(int with_voice)
{
    if (backlog.count <= 0)
        return;
    int index = ring_before(backlog.write_index, 1);
    // A choice may have been recorded after the message; one such entry is stepped over so that
    // the text reaches the message before it.
    if (backlog.entries[index].is_choice)
        index = ring_before(index, 1);
    BacklogEntry &e = backlog.entries[index];
    // An entry that already has two appended records is left as it is, its text included.
    if (e.appended_count < 0 || e.appended_count >= BACKLOG_APPENDED_LIMIT)
        return;
    // The whole text is copied again rather than joined on, so colours, line count, ruby and links
    // stay in step with it.
    copy_message_text_into(&e);
    BacklogEntry &building = backlog.entries[backlog.write_index];
    AppendedVoice &a = e.appended[e.appended_count];
    memset(&a, 0, sizeof a);
    if (with_voice) {
        a.has_voice = building.has_voice;
        // The first voice was stored for the entry being built. Left there, it would also belong
        // to the next message finished in that slot.
        building.has_voice = 0;
        a.pan = building.voice_pan;
        a.reverb = building.voice_reverb;
        memcpy(a.voice, building.voice, sizeof a.voice);
        a.has_voice2 = building.has_voice2;
        a.pan2 = building.voice2_pan;
        a.reverb2 = building.voice2_reverb;
        memcpy(a.voice2, building.voice2, sizeof a.voice2);
        a.kind2 = building.voice2_kind;
    }
    a.start_line = message_state.current_line;
    e.appended_count++;
}

// The meaning of kind depends on the mode: the voice kind for the two voice modes, the index of
// the taken item for a choice, and whether a voice comes along for an append. Pan and reverb
// matter to the voice modes only, and an unknown mode changes nothing.
void record_backlog(int mode, const char *voice, int kind, int pan, int reverb)
{
    BacklogEntry &e = backlog.entries[backlog.write_index];
    switch (mode) {
    case BACKLOG_VOICE:
        // A new first voice discards any second voice in the slot, so when both are spoken the
        // first has to be recorded first.
        e.has_voice2 = e.voice2_pan = e.voice2_reverb = e.voice2_kind = 0;
        memset(e.voice2, 0, sizeof e.voice2);
        e.has_voice = 1;
        // Reduced to 0 or 1, because the kind later indexes the channel table and loading accepts
        // no other value.
        e.voice_kind = kind != 0;
        e.voice_pan = pan;
        e.voice_reverb = reverb;
        copy_field(e.voice, sizeof e.voice, voice);
        break;
    case BACKLOG_SECOND_VOICE:
        e.has_voice2 = 1;
        e.voice2_kind = kind != 0;
        e.voice2_pan = pan;
        e.voice2_reverb = reverb;
        copy_field(e.voice2, sizeof e.voice2, voice);
        break;
    case BACKLOG_MESSAGE:
        record_message();
        break;
    case BACKLOG_CHOICE:
        record_choice(kind);
        break;
    case BACKLOG_APPEND:
        record_append(kind != 0);
        break;
    default:
        break;
    }
}

// Save layout.

static void write_appended(RecordWriter *w, const AppendedVoice *a)
{
    put_i32(w, a->start_line);
    put_i32(w, a->has_voice);
    put_i32(w, a->pan);
    put_i32(w, a->reverb);
    put_bytes(w, a->voice, sizeof a->voice);
    put_i32(w, a->has_voice2);
    put_i32(w, a->pan2);
    put_i32(w, a->reverb2);
    put_bytes(w, a->voice2, sizeof a->voice2);
    put_i32(w, a->kind2);
}

// Has to mirror write_appended field for field; each record takes 72 bytes.
static void read_appended(RecordReader *r, AppendedVoice *a)
{
    a->start_line = get_i32(r);
    a->has_voice = get_i32(r);
    a->pan = get_i32(r);
    a->reverb = get_i32(r);
    get_bytes(r, a->voice, sizeof a->voice);
    a->has_voice2 = get_i32(r);
    a->pan2 = get_i32(r);
    a->reverb2 = get_i32(r);
    get_bytes(r, a->voice2, sizeof a->voice2);
    a->kind2 = get_i32(r);
}

// The 32-bit fields from line_count to appended_count, in save order.
static int32_t BacklogEntry::*const HEAD_FIELDS[] = {
    &BacklogEntry::line_count,   &BacklogEntry::page_line,     &BacklogEntry::has_name,
    &BacklogEntry::has_voice,    &BacklogEntry::voice_pan,     &BacklogEntry::voice_reverb,
};
// The tables are split where a byte array lies between the integers. Six head fields fill bytes 0
// to 23, the first voice name 24 to 43, and these five fields 44 to 63. Writer and reader share
// the tables, so a changed order would go unnoticed between them but would misread existing saves.
static int32_t BacklogEntry::*const MIDDLE_FIELDS[] = {
    &BacklogEntry::is_choice,    &BacklogEntry::voice_kind,    &BacklogEntry::has_voice2,
    &BacklogEntry::voice2_pan,   &BacklogEntry::voice2_reverb,
};
static int32_t BacklogEntry::*const TAIL_FIELDS[] = {
    &BacklogEntry::voice2_kind,  &BacklogEntry::page_break,    &BacklogEntry::special_font,
    &BacklogEntry::choice_count, &BacklogEntry::chosen,
};
static int32_t BacklogEntry::*const SIZE_FIELDS[] = {
    &BacklogEntry::size_percent, &BacklogEntry::name_colour,   &BacklogEntry::text_colour,
    &BacklogEntry::appended_count,
};

static void write_entry(RecordWriter *w, const BacklogEntry *e)
{
    for (auto field : HEAD_FIELDS)
        put_i32(w, e->*field);
    put_bytes(w, e->voice, sizeof e->voice);
    for (auto field : MIDDLE_FIELDS)
        put_i32(w, e->*field);
    put_bytes(w, e->voice2, sizeof e->voice2);
    for (auto field : TAIL_FIELDS)
        put_i32(w, e->*field);
    for (int32_t v : e->choice_enabled)
        put_i32(w, v);
    for (auto field : SIZE_FIELDS)
        put_i32(w, e->*field);
    for (const AppendedVoice &a : e->appended)
        write_appended(w, &a);
    for (int32_t v : e->align)
        put_i32(w, v);
    put_bytes(w, e->colour, sizeof e->colour);
    put_bytes(w, e->name, sizeof e->name);
    for (int16_t v : e->link)
        put_i16(w, v);
    // Stands for the two padding bytes between link and layout.
    put_u16(w, 0);
    for (uint32_t v : e->layout)
        put_u32(w, v);
    write_ruby_table(w, &e->ruby);
    put_bytes(w, e->text, sizeof e->text);
}

// Nothing is checked while reading. A short input is noted in the reader, and read_backlog tests
// that once at the end.
static void read_entry(RecordReader *r, BacklogEntry *e)
{
    for (auto field : HEAD_FIELDS)
        e->*field = get_i32(r);
    get_bytes(r, e->voice, sizeof e->voice);
    for (auto field : MIDDLE_FIELDS)
        e->*field = get_i32(r);
    get_bytes(r, e->voice2, sizeof e->voice2);
    for (auto field : TAIL_FIELDS)
        e->*field = get_i32(r);
    for (int32_t &v : e->choice_enabled)
        v = get_i32(r);
    for (auto field : SIZE_FIELDS)
        e->*field = get_i32(r);
    for (AppendedVoice &a : e->appended)
        read_appended(r, &a);
    for (int32_t &v : e->align)
        v = get_i32(r);
    get_bytes(r, e->colour, sizeof e->colour);
    get_bytes(r, e->name, sizeof e->name);
    for (int16_t &v : e->link)
        v = get_i16(r);
    get_u16(r);
    e->padding[0] = e->padding[1] = 0;
    for (uint32_t &v : e->layout)
        v = get_u32(r);
    read_ruby_table(r, &e->ruby);
    get_bytes(r, e->text, sizeof e->text);
}

// No size is passed, so out must have room for BACKLOG_BYTES. All 256 slots are written whatever
// the count, which keeps the size fixed and also saves voices waiting in the entry being built.
void write_backlog(const Backlog *log, uint8_t *out)
{
    RecordWriter w = {out, 0};
    put_i32(&w, log->open);
    put_i32(&w, log->count);
    put_i32(&w, log->write_index);
    for (const BacklogEntry &e : log->entries)
        write_entry(&w, &e);
}

static int flag(int32_t v) { return v == 0 || v == 1; }

static int voice_name_ok(const char *name) { return field_is_terminated(name, BACKLOG_VOICE_BYTES); }

// Everything the drawing, the line splitting and the replay index by.
static int entry_is_valid(const BacklogEntry *e)
{
    if (!flag(e->has_name) || !flag(e->has_voice) || !flag(e->is_choice) || !flag(e->voice_kind) ||
        !flag(e->has_voice2) || !flag(e->voice2_kind) || !flag(e->page_break) || !flag(e->special_font))
        return 0;
    if (!voice_name_ok(e->voice) || !voice_name_ok(e->voice2) || !field_is_terminated(e->name, sizeof e->name) ||
        !field_is_terminated(e->text, sizeof e->text))
        return 0;
    // A message counts at most three lines, a choice one per item.
    if (e->line_count < 0 || e->line_count > (e->is_choice ? (int)CHOICE_ITEM_LIMIT : (int)BACKLOG_SHOWN_LINES) ||
        e->page_line < 0 || e->page_line > PAGE_LINE_BOUND ||
        e->choice_count < 0 || e->choice_count > CHOICE_ITEM_LIMIT || e->chosen < 0 ||
        e->chosen >= CHOICE_ITEM_LIMIT || e->appended_count < 0 || e->appended_count > BACKLOG_APPENDED_LIMIT)
        return 0;
    for (int32_t v : e->choice_enabled)
        if (!flag(v))
            return 0;
    // The check on the whole field is not enough for a choice, since one item could run on into
    // the next. Each 55-byte part needs a terminator of its own.
    for (int i = 0; i < CHOICE_ITEM_LIMIT && e->is_choice; i++)
        if (!field_is_terminated(e->text + i * BACKLOG_ITEM_BYTES, BACKLOG_ITEM_BYTES))
            return 0;
    if (e->size_percent < 0 || e->size_percent > 511 || e->name_colour < 0 || e->name_colour > 15 ||
        e->text_colour < 0 || e->text_colour > 15)
        return 0;
    // Both records are checked, even those past appended_count.
    for (const AppendedVoice &a : e->appended)
        if (!flag(a.has_voice) || !flag(a.has_voice2) || !flag(a.kind2) || a.start_line < 0 ||
            !voice_name_ok(a.voice) || !voice_name_ok(a.voice2))
            return 0;
    for (int32_t v : e->align)
        if (v < 0 || v > 2)
            return 0;
    for (uint8_t c : e->colour)
        if (c > 15)
            return 0;
    // -1 marks a byte without a link; any other value is used as a keyword index.
    for (int16_t v : e->link)
        if (v < -1 || v >= KEYWORD_COUNT)
            return 0;
    return ruby_table_is_valid(&e->ruby);
}

int read_backlog(const uint8_t *bytes, size_t size, Backlog *out)
{
    // A larger buffer is accepted; only the first BACKLOG_BYTES are read.
    if (size < BACKLOG_BYTES)
        return 0;
    // Being shared between calls, it must not be filled by two loads at once.
    static Backlog log; // 1.1 MB: kept off the stack
    RecordReader r = {bytes, size, 0, 0};
    log.open = get_i32(&r);
    log.count = get_i32(&r);
    log.write_index = get_i32(&r);
    for (BacklogEntry &e : log.entries)
        read_entry(&r, &e);
    // Ending at exactly this position shows that the fields read add up to the record size.
    if (r.failed || r.at != BACKLOG_BYTES)
        return 0;
    if (log.count < 0 || log.count > BACKLOG_ENTRY_COUNT || log.write_index < 0 ||
        log.write_index >= BACKLOG_ENTRY_COUNT)
        return 0;
    // Slots beyond the count are checked as well, because the whole ring is copied.
    for (const BacklogEntry &e : log.entries)
        if (!entry_is_valid(&e))
            return 0;
    // The screen is not part of a loaded game.
    log.open = 0;
    memcpy(out, &log, sizeof log);
    return 1;
}

// Voice replay.

// Plays one logged voice on the channel of its slot and kind in the current
// bank. 1 when it started; *tried tells whether it was meant to play.
static int play_logged_voice(int slot, const char *name, int kind, int pan, int reverb, int *tried)
{
    *tried = 0;
    // The kind is tested before it indexes the channel table. Leaving here with tried at 0 lets
    // the caller go on to the second voice.
    if (!name[0] || kind < 0 || kind > 1 || voice_muted(kind, name))
        return 0;
    *tried = 1;
    int channel = voice_channel_table[voice_bank][slot][kind];
    int speaker = voice_prefix_index(name);
    if (config_values.values[CONFIG_DISABLE_PAN])
        pan = 0;
    return play_sound(channel, name, 1, voice_channel_volume(channel, speaker), 0, 0, 0, 0, pan, reverb);
}

// The first and second voice of an entry's voice group (0 its own voices,
// n its n-th appended voice).
struct LoggedVoices {
    int has[2];
    // These point into the log entry, so they hold only as long as that entry is not rewritten.
    const char *name[2];
    int kind[2];
    int pan[2];
    int reverb[2];
};

static LoggedVoices voices_of_group(const BacklogEntry *e, int group)
{
    LoggedVoices v;
    // Group 1 is appended[0]. A number outside the recorded ones falls back to the entry's own
    // voices.
    if (group >= 1 && group <= e->appended_count && group <= BACKLOG_APPENDED_LIMIT) {
        const AppendedVoice &a = e->appended[group - 1];
        v = {{a.has_voice, a.has_voice2}, {a.voice, a.voice2}, {e->voice_kind, a.kind2},
             {a.pan, a.pan2}, {a.reverb, a.reverb2}};
    } else {
        v = {{e->has_voice, e->has_voice2}, {e->voice, e->voice2}, {e->voice_kind, e->voice2_kind},
             {e->voice_pan, e->voice2_pan}, {e->voice_reverb, e->voice2_reverb}};
    }
    return v;
}

int replay_voice(int appended)
{
    // 1.
    stop_voice(-1);
    // 2.
    int index, group;
    // By now the running voices are stopped, even if the hovered line turns out to have none.
    if (backlog.open) {
        if (!backlog_hovered_voice(&index, &group))
            return 0;
    } else {
        index = newest_backlog_entry();
        if (index < 0)
            return 0;
        const BacklogEntry &e = backlog.entries[index];
        // The count is also the number of the last group: with two appended records, group 2 is
        // appended[1].
        group = appended && e.appended_count > 0 ? e.appended_count : 0;
    }
    const BacklogEntry &e = backlog.entries[index];
    if (e.is_choice)
        return 0;
    LoggedVoices v = voices_of_group(&e, group);
    // 3. A muted voice is passed over; a voice meant to play that fails
    //    keeps the second one from being tried.
    int started = 0;
    // k is both the place in the group and the voice slot that selects the channel, so both voices
    // can sound together.
    for (int k = 0; k < 2; k++) {
        if (!v.has[k])
            continue;
        int tried;
        int ok = play_logged_voice(k, v.name[k], v.kind[k], v.pan[k], v.reverb[k], &tried);
        started |= ok;
        if (k == 0 && tried && !ok)
            break;
    }
    return started;
}
