// The saved layout of the message record and its validating reader.
#include "tests/text/text_fixture.h"

#include <vector>

static std::vector<uint8_t> written(const MessageState &s)
{
    // The writer is given no buffer size, so the buffer must hold the full MESSAGE_STATE_BYTES.
    std::vector<uint8_t> bytes(MESSAGE_STATE_BYTES);
    write_message_state(&s, bytes.data());
    return bytes;
}

static uint32_t le32(const std::vector<uint8_t> &b, size_t at)
{
    // The top byte is cast before the shift because a value of 0x80 or more would otherwise reach
    // the sign bit of an int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

using MessageStateTest = TextTest;

TEST_F(MessageStateTest, WriterPutsFieldsAtTheirOffsets)
{
    // The visible text is ZH and x, three bytes, so x has index 2 and the closing pause sits at
    // index 3.
    parse("{" ZH ":ab}%C0000x%T100");
    MessageState &m = message_state;
    m.read_block = 0x01020304;
    m.reveal_at_once = -2;
    // 70000 does not fit in 16 bits; a narrower field would read back as 4464.
    m.voice_reveal_ms = 70000;
    strcpy(m.name, "name");
    std::vector<uint8_t> b = written(m);
    EXPECT_EQ(le32(b, 0), 0x01020304u);
    EXPECT_EQ(le32(b, 0x80), 0xFFFFFFFEu);
    EXPECT_EQ(le32(b, 0x78), 70000u) << "the voice-timed reveal keeps 32 bits";
    EXPECT_EQ(le32(b, 0x9C), 1u) << "ruby count";
    // The first ruby entry follows the four-byte count, with its base length at +8 and its text at
    // +12.
    EXPECT_EQ(le32(b, 0x9C + 4 + 8), 2u) << "base bytes";
    EXPECT_EQ(b[0x9C + 4 + 12], 'a');
    EXPECT_EQ(b[0x410 + 2], 0) << "colour of x";
    EXPECT_EQ(le32(b, 0x810), 0xFFFFFFFFu) << "no motion point";
    EXPECT_EQ(le32(b, 0x818 + 3 * 4), 100u) << "wait after the text";
    EXPECT_EQ(le32(b, 0x1C18), 100u) << "size percent before layout";
    EXPECT_EQ(b[0x2C18], 0xFF) << "link -1";
    EXPECT_EQ(b[0x3418], 'n');
    EXPECT_EQ(b[0x3818 + 2], 'x');

    MessageState back;
    ASSERT_EQ(read_message_state(b.data(), b.size(), &back), 1);
    // The comparison covers the whole object, so a field that the writer or reader leaves out
    // shows up here.
    EXPECT_EQ(memcmp(&back, &m, sizeof m), 0);
}

TEST_F(MessageStateTest, ReaderRefusesBrokenRecords)
{
    parse("abc");
    const std::vector<uint8_t> good = written(message_state);
    struct Damage {
        const char *what;
        size_t at;
        // One byte is enough for each row: 0x80 in the top byte of a wait makes it negative, and a
        // revealed count of 4 exceeds the three bytes of "abc". The colour at index 5 lies past
        // the text but is still checked.
        uint8_t value;
    } damages[] = {
        {"ruby count 21", 0x9C, 21},
        {"colour 16", 0x410 + 5, 16},
        {"negative wait", 0x818 + 3, 0x80},
        {"link 257", 0x2C18 + 1, 0x01},
        {"alignment 3", 0x84, 3},
        {"revealed past the text", 0x68, 4},
        {"size 512", 0x5C + 1, 0x02},
    };
    for (const Damage &d : damages) {
        // Each row starts from a fresh copy, so only one field is damaged at a time.
        std::vector<uint8_t> bad = good;
        bad[d.at] = d.value;
        MessageState out;
        memset(&out, 0x5A, sizeof out);
        EXPECT_EQ(read_message_state(bad.data(), bad.size(), &out), 0) << d.what;
        EXPECT_EQ(((uint8_t *)&out)[0], 0x5A) << "nothing written on failure";
    }
    std::vector<uint8_t> unterminated = good;
    memset(&unterminated[0x3818], 'a', 1024);
    MessageState out;
    EXPECT_EQ(read_message_state(unterminated.data(), unterminated.size(), &out), 0);
    EXPECT_EQ(read_message_state(good.data(), good.size() - 1, &out), 0);
    std::vector<uint8_t> ruby_unterminated = good;
    // "abc" has no ruby, so the count is raised to 1 to bring the first entry, with no terminator
    // in its 32 bytes, under the check.
    ruby_unterminated[0x9C] = 1;
    memset(&ruby_unterminated[0x9C + 4 + 12], 'r', 32);
    EXPECT_EQ(read_message_state(ruby_unterminated.data(), ruby_unterminated.size(), &out), 0);
}
