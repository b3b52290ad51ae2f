// The string table with its cached slots, and show_message_box.
#include "shell/messages.h"

#include "platform/big5.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// Resource texts 1..17, id n in slot n - 1.
static const char *const string_table_texts[17] = {
    "MingLiu",
    "(Reserved)",
    "(Reserved)",
    "(Reserved)",
    "Please use DirectX8 or later.",
    "Please install Plus! or IE4 or later.",
    "Initializing DirectDraw failed.",
    "Initializing DirectSound failed.",
    "Initializing DirectInput failed.",
    "Application formatting error",
    "Registry error",
    "This program does not work in 'suspended' mode.",
    "Unknown error",
    "Memory allocation error",
    "File[%s] could not be opened",
    "Playing movie file has failed",
    "Script excuting error",
};

static char string_texts[17][8192];
static int string_texts_loaded = 0;

const char *load_string_resource(int id)
{
    if (!string_texts_loaded) {
        memset(string_texts, 0, sizeof string_texts);
        for (int i = 0; i < 17; i++)
            snprintf(string_texts[i], sizeof string_texts[i], "%s", string_table_texts[i]);
        string_texts_loaded = 1;
    }
    if (id < 1 || id > 17)
        return "";
    return string_texts[id - 1];
}

int show_message_box(PlatformWindow *owner, unsigned type, const char *caption, const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        text[0] = '\0';
    // "\r\n" is appended and the whole cut to the buffer: a long text loses
    // its end (on a character boundary), never the line break.
    size_t len = big5_fit_length(text, strlen(text), sizeof text - 3);
    text[len] = '\r';
    text[len + 1] = '\n';
    text[len + 2] = '\0';
    return show_platform_message_box(owner, type, caption, text);
}
