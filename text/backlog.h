// The message log: the ring `backlog` of the last 256 messages and choices
// with what is needed to draw them again and the voices spoken with them,
// its line splitting, its raw save layout (1,106,956 bytes) and the replay
// of logged voices. Owns `backlog`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/message_state.h"

enum {
    BACKLOG_ENTRY_COUNT = 256,
    BACKLOG_ENTRY_BYTES = 4324,
    BACKLOG_BYTES = 12 + BACKLOG_ENTRY_COUNT * BACKLOG_ENTRY_BYTES, // 1,106,956
    BACKLOG_VOICE_BYTES = 20,
    BACKLOG_APPENDED_LIMIT = 2,
    BACKLOG_CELL_BYTES = 165,     // colours and layout words kept per entry
    BACKLOG_NAME_BYTES = 53,
    BACKLOG_TEXT_BYTES = 220,
    BACKLOG_ITEM_BYTES = 55,      // a choice item's text in the text field
    BACKLOG_LINK_COUNT = 1024,
    BACKLOG_LINE_BYTES = 52,      // a log line wraps after 52 bytes
    BACKLOG_SHOWN_LINES = 3,      // a message counts at most three lines
};

// A voice spoken with text appended to a logged message later.
struct AppendedVoice {
    int32_t start_line; // the message line at which the appended text starts
    int32_t has_voice;
    int32_t pan;
    int32_t reverb;
    char voice[BACKLOG_VOICE_BYTES]; // its kind is the entry's voice_kind
    int32_t has_voice2;
    int32_t pan2;
    int32_t reverb2;
    char voice2[BACKLOG_VOICE_BYTES];
    int32_t kind2;
};

struct BacklogEntry {
    int32_t line_count;  // count_message_lines of the text; items for a choice
    int32_t page_line;   // page line at which the message starts
    int32_t has_name;
    int32_t has_voice;
    int32_t voice_pan;
    int32_t voice_reverb;
    char voice[BACKLOG_VOICE_BYTES];
    int32_t is_choice;
    int32_t voice_kind;  // 0 character voice, 1 "other" voice
    int32_t has_voice2;
    int32_t voice2_pan;
    int32_t voice2_reverb;
    char voice2[BACKLOG_VOICE_BYTES];
    int32_t voice2_kind;
    int32_t page_break;
    int32_t special_font;
    int32_t choice_count;
    int32_t chosen;
    int32_t choice_enabled[4];
    int32_t size_percent;
    int32_t name_colour;
    int32_t text_colour;
    int32_t appended_count; // 0..2
    AppendedVoice appended[BACKLOG_APPENDED_LIMIT];
    int32_t align[3];
    uint8_t colour[BACKLOG_CELL_BYTES];
    char name[BACKLOG_NAME_BYTES];
    int16_t link[BACKLOG_LINK_COUNT];
    uint8_t padding[2];
    uint32_t layout[BACKLOG_CELL_BYTES];
    RubyTable ruby;
    char text[BACKLOG_TEXT_BYTES]; // a choice: four item texts of 55 bytes
};

struct Backlog {
    int32_t open;        // the backlog screen is up
    int32_t count;       // entries recorded, 0..256
    int32_t write_index; // the entry being built, 0..255
    BacklogEntry entries[BACKLOG_ENTRY_COUNT];
};

extern Backlog backlog;

// What record_backlog is told.
enum BacklogRecord {
    BACKLOG_VOICE = 0,        // a voice of voice slot 0
    BACKLOG_MESSAGE = 1,      // a message is shown
    BACKLOG_CHOICE = 2,       // an item was taken (kind: its index)
    BACKLOG_APPEND = 3,       // text appended (kind non-zero: with a voice)
    BACKLOG_SECOND_VOICE = 4, // a voice of voice slot 1
};

// Writes into the entry being built (voices), finishes it from message_state
// or choice_state (messages, choices), or updates the last message entry with
// appended text. voice may be null where no voice is given.
void record_backlog(int mode, const char *voice, int kind, int pan, int reverb);

// The ring emptied (the script's clear instruction).
void clear_backlog();

// Ring index of the newest finished entry, or -1 when the log is empty.
int newest_backlog_entry();

// 1 when the log holds an entry and the newest one ended a page.
int last_log_entry_breaks_page();

// The lines of a log text: split at newline markers, a segment wrapped after
// 52 bytes (51 when a double-byte character would straddle the cut). Returns
// the number of lines, at most 3 unless message_state.empty is set; the byte
// lengths of lines 0..2 go to lengths (three ints) when it is given.
int count_message_lines(const char *text, int32_t *lengths);

// Line k of the same splitting: 1 with its first byte and its end (exclusive),
// or 0 when the text has no line k.
int get_wrapped_line(int k, const char *text, int *start, int *end);

// The saved layout, little-endian, field by field.
void write_backlog(const Backlog *log, uint8_t *out);

// Reads a saved ring after checking counts, indices, kinds, colours, links,
// ruby tables and every terminator; 1 and *out filled (open cleared), or 0
// with *out untouched.
int read_backlog(const uint8_t *bytes, size_t size, Backlog *out);

// Plays logged voices again: with the backlog screen open those in effect at
// its hovered line, otherwise the newest entry's own voices, or with
// appended set its last appended voice when it has one. The voices of the
// current bank stop first. 1 when a voice started.
int replay_voice(int appended);
