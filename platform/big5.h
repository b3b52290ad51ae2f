// Big5 (code page 950) text: the one classifier the whole engine walks text
// with, standing in for the run time's multibyte tables, and the conversions to
// and from UTF-8 used only at the boundary (fonts, message boxes, clipboard,
// file names on disk, settings files).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Lead bytes are 0x81..0xFE.
inline int is_big5_lead(uint8_t b) { return b >= 0x81 && b <= 0xFE; }

// Trail bytes are 0x40..0x7E and 0xA1..0xFE (0x5C, the backslash, is one).
inline int is_big5_trail(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }

// The pair test of code page 950 (a lead byte followed by a trail byte).
inline int is_big5_pair(uint8_t lead, uint8_t trail) { return is_big5_lead(lead) && is_big5_trail(trail); }

// Bytes of the character at text, with remaining bytes left in the buffer:
// 2 for a lead byte followed by a non-NUL byte, 1 otherwise (a lone lead byte
// at the end is one byte), 0 when nothing remains.
inline size_t big5_char_bytes(const char *text, size_t remaining)
{
    if (remaining == 0)
        return 0;
    if (is_big5_lead((uint8_t)text[0]) && remaining >= 2 && text[1] != '\0')
        return 2;
    return 1;
}

// Big5 to UTF-8. Characters iconv refuses (the user-defined 0x81xx area, broken
// pairs) become U+FFFD; the rest of the text is still converted.
std::string big5_to_utf8(const char *text, size_t length);
std::string big5_to_utf8(const char *text);

// UTF-8 to Big5. Characters without a Big5 form become '?'.
std::string utf8_to_big5(const char *text, size_t length);
std::string utf8_to_big5(const char *text);

// The longest prefix of text (length bytes) that fits room bytes without
// splitting a character: what a fixed buffer of the design may hold of it.
inline size_t big5_fit_length(const char *text, size_t length, size_t room)
{
    size_t used = 0;
    while (used < length) {
        size_t n = big5_char_bytes(text + used, length - used);
        if (used + n > room)
            break;
        used += n;
    }
    return used;
}
