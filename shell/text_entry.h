// The input-method guard: the text_entry object keeps the input method that
// was detached from the game window (so it can be given back at close) and
// absorbs the input-method messages that still arrive. The game never takes
// typed text; keys reach it only through the input snapshot.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct TextEntry {
    PlatformWindow *window;
    int32_t saved_context;       // 1 while a detached input method is to be given back
    int32_t composing;           // between the start and the end of a composition
    int32_t composition_caret;   // in bytes
    char composition_text[1024];
    char result_text[1024];      // finished strings, appended; always below 1024 bytes
    // The input method's state at creation.
    int32_t ime_open;
    int32_t conversion_mode;     // 0: the window system reports no conversion modes
    int32_t caps_lock;
    int32_t kana;
};

extern TextEntry *text_entry;

// Builds the object for main_window and reads the input method's state.
TextEntry *create_text_entry();

// Offers a window message; 1 when it was taken (the window procedure then
// does nothing else with it).
int text_entry_message(TextEntry *entry, const WindowMessage *message);

// The input-method part of text_entry_message.
int handle_ime_message(TextEntry *entry, const WindowMessage *message);

void read_ime_status(TextEntry *entry);

// Gives a detached input method back to the window and frees the object
// (null is fine); the caller clears text_entry.
void free_text_entry(TextEntry *entry);
