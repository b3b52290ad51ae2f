// The string table (texts 1..17) and the printf-style message box every fatal
// and script error is reported through.
#pragma once

#include "platform/message_box.h"

enum StringId {
    STRING_DEFAULT_FONT = 1,
    STRING_NEED_DIRECTX = 5,
    STRING_NEED_PLUS = 6,
    STRING_GRAPHICS_FAILED = 7,
    STRING_SOUND_FAILED = 8,
    STRING_INPUT_FAILED = 9,
    STRING_GAME_INIT_FAILED = 10,
    STRING_REGISTRY_ERROR = 11,
    STRING_NO_SUSPEND = 12,
    STRING_UNKNOWN_ERROR = 13,
    STRING_NO_MEMORY = 14,
    STRING_FILE_NOT_OPENED = 15,
    STRING_MOVIE_FAILED = 16,
    STRING_SCRIPT_ERROR = 17,
};

// The text of string id 1..17 (cached after the first call); "" for other ids.
const char *load_string_resource(int id);

// Formats the text printf-style, appends "\r\n", cuts it to fit a 256-byte
// buffer with its terminator, shows it with the given owner, type and caption
// and returns the pressed button. Callers pass outside text as an argument
// ("%s"), never as the format.
int show_message_box(PlatformWindow *owner, unsigned type, const char *caption, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
