// The clipboard: what OpenClipboard, EmptyClipboard and SetClipboardData with
// CF_TEXT gave the design. Texts are Big5 in the engine, UTF-8 on the system.
#pragma once
#include <string>

// Replaces the clipboard's text. 1, or 0 when the window system refused.
int set_clipboard_text(const char *text);

// The clipboard's text (empty when there is none).
std::string get_clipboard_text();
