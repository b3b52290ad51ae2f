// CP950 conversions through glibc's iconv, one cached descriptor per direction
// and thread; a refused character is replaced, never the whole string.
#include "platform/big5.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace {

struct Converter {
    iconv_t handle = (iconv_t)-1;
    Converter(const char *to, const char *from) { handle = iconv_open(to, from); }
    ~Converter() { if (handle != (iconv_t)-1) iconv_close(handle); }
};

// Converts in to out, replacing what iconv refuses with replacement and
// skipping unit_of_error input bytes (a whole character where one can be told).
std::string convert_text(iconv_t cd, const char *in, size_t length, const char *replacement, int from_big5)
{
    std::string out;
    if (cd == (iconv_t)-1) {
        out.assign(in, length);
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[512];
    char *src = const_cast<char *>(in);
    size_t left = length;
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, (size_t)(dst - buffer));
        if (r != (size_t)-1)
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL: drop the offending character and go on.
        size_t skip = 1;
        if (from_big5) {
            skip = big5_char_bytes(src, left);
        } else {
            unsigned char c = (unsigned char)*src;
            size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            skip = n <= left ? n : left;
        }
        src += skip;
        left -= skip;
        out += replacement;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *dst = buffer;
    size_t room = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buffer, (size_t)(dst - buffer));
    return out;
}

} // namespace

std::string big5_to_utf8(const char *text, size_t length)
{
    thread_local Converter cd("UTF-8", "CP950");
    return convert_text(cd.handle, text, length, "\xEF\xBF\xBD", 1);
}

std::string big5_to_utf8(const char *text)
{
    return big5_to_utf8(text, strlen(text));
}

std::string utf8_to_big5(const char *text, size_t length)
{
    thread_local Converter cd("CP950", "UTF-8");
    return convert_text(cd.handle, text, length, "?", 0);
}

std::string utf8_to_big5(const char *text)
{
    return utf8_to_big5(text, strlen(text));
}
