// The text_entry object over the window's input-method messages.
#include "shell/text_entry.h"

#include "shell/program.h"

#include <cstdio>
#include <cstring>

TextEntry *text_entry = nullptr;

void read_ime_status(TextEntry *entry)
{
    entry->ime_open = input_method_on();
    entry->conversion_mode = 0;
    entry->caps_lock = caps_lock_on();
    entry->kana = 0;
}

TextEntry *create_text_entry()
{
    // The braces zero every field, so result_text starts as an empty string that strlen can
    // measure, and saved_context starts at 0.
    TextEntry *entry = new TextEntry{};
    // The pointer is copied once, so main_window must be set before this call; a later change to
    // it is not followed here.
    entry->window = main_window;
    read_ime_status(entry);
    return entry;
}

int handle_ime_message(TextEntry *entry, const WindowMessage *message)
{
    switch (message->type) {
    case WINDOW_MESSAGE_IME_COMPOSITION:
        // An empty composition is its end.
        entry->composing = message->text[0] != '\0';
        entry->composition_caret = entry->composing ? message->value : 0;
        // Text over 1023 bytes is cut to fit, unlike a result, which is dropped.
        snprintf(entry->composition_text, sizeof entry->composition_text, "%s", message->text);
        return 1;
    case WINDOW_MESSAGE_IME_RESULT: {
        // A result that would not fit below 1024 bytes is dropped whole.
        size_t have = strlen(entry->result_text);
        size_t add = strlen(message->text);
        // Strictly less leaves room for the terminator: 1000 bytes held plus 23 fit, plus 24 do
        // not.
        if (have + add < sizeof entry->result_text)
            memcpy(entry->result_text + have, message->text, add + 1);
        return 1;
    }
    default:
        return 0;
    }
}

int text_entry_message(TextEntry *entry, const WindowMessage *message)
{
    return handle_ime_message(entry, message);
}

void free_text_entry(TextEntry *entry)
{
    if (!entry)
        return;
    // Runs before the delete because the window is read from the entry.
    if (entry->saved_context) {
        restore_input_method(entry->window);
        entry->saved_context = 0;
    }
    delete entry;
}
