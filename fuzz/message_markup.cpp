// Fuzzes the markup parsers and the layout with arbitrary message text, a
// shown part and an append: the text stays inside its buffer, the ruby table
// inside its 20 entries, every layout word inside its fields, and the record
// the engine made is one its save reader accepts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/page_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int ready = 0;
    if (!ready) {
        use_fake_fonts(1);
        ready = 1;
    }
    if (size < 2)
        return 0;
    // Byte 0: page mode and where the append starts; the rest is the text.
    page_record.page_mode = data[0] & 1;
    std::string all(reinterpret_cast<const char *>(data + 1), size - 1);
    for (char &c : all)
        if (c == '\0')
            c = ' ';
    size_t split = (data[0] >> 1) * all.size() / 128;
    std::string first = all.substr(0, split), rest = all.substr(split);

    MessageState &m = message_state;
    memset(&m, 0, sizeof m);
    reset_message_for_text(first.c_str());
    parse_ruby(m.text, 0);
    parse_message_codes(15, m.text, 0, 0);
    layout_message_text();
    int shown = (int)strlen(m.text);
    append_message_text(m.text, rest.c_str());
    m.empty = 1;
    parse_ruby(m.text, 1, shown);
    parse_message_codes(m.text_colour, m.text, 1, shown);
    layout_message_text();

    if (!memchr(m.text, 0, sizeof m.text) || m.ruby.count < 0 || m.ruby.count > RUBY_ENTRY_LIMIT)
        __builtin_trap();
    for (int i = 0; i < m.ruby.count; i++)
        if (!memchr(m.ruby.entries[i].ruby, 0, sizeof m.ruby.entries[i].ruby))
            __builtin_trap();
    static std::vector<uint8_t> bytes(MESSAGE_STATE_BYTES);
    write_message_state(&m, bytes.data());
    static MessageState back;
    if (!read_message_state(bytes.data(), bytes.size(), &back))
        __builtin_trap();
    // Raw input as a saved record: refused or taken, never a crash.
    if (size - 1 >= MESSAGE_STATE_BYTES)
        read_message_state(data + 1, size - 1, &back);
    return 0;
}
