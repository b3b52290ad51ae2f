// Read flags: addressing, counters, the script's switch, bounds and the save
// layout.
#include "tests/text/text_fixture.h"
#include "common/script_vars.h"
#include "text/read_flags.h"

class ReadFlagsTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        // The flags, counters and script variable are global, so they are cleared to keep one
        // test's marks out of the next.
        clear_read_flags();
        script_vars[995] = 0;
    }
};

TEST_F(ReadFlagsTest, IdsAddressBitsOfTheBlock)
{
    // A block owns 1000 bytes and an id is a bit in it, lowest bit first: block 3, id 15 is byte
    // 3000 + 15 / 8 = 3001, bit 7.
    message_state.read_block = 3;
    mark_message_read(0, 0);
    EXPECT_EQ(read_flags[3000], 0x01);
    mark_message_read(15, 0);
    EXPECT_EQ(read_flags[3001], 0x80);
    mark_message_read(15, 0);
    EXPECT_EQ(read_message_counts[3], 2u) << "a second mark counts nothing";
    // The second argument picks the counter: 1 counts a choice, 0 a message. Id 7999 is the last
    // bit of the block.
    mark_message_read(7999, 1);
    EXPECT_EQ(read_flags[3999], 0x80);
    EXPECT_EQ(read_choice_counts[3], 1u);
    EXPECT_EQ(is_message_read(15, 0), 1);
    EXPECT_EQ(is_message_read(14, 1), 0);
    message_state.read_block = 4;
    EXPECT_EQ(is_message_read(15, 1), 0) << "another block";
}

TEST_F(ReadFlagsTest, OutOfRangeBlocksAndIdsDoNothing)
{
    // Without the id check, block 0 with id 8000 would set the first bit of block 1.
    const int cases[][2] = {{1000, 0}, {-1, 0}, {0, 8000}, {0, -1}, {999, 65535}};
    for (const auto &c : cases) {
        message_state.read_block = c[0];
        mark_message_read(c[1], 0);
        EXPECT_EQ(is_message_read(c[1], 1), 0) << c[0] << " " << c[1];
    }
    // The whole bitmap is scanned because a stray mark could land in another block.
    for (uint8_t b : read_flags)
        ASSERT_EQ(b, 0);
    for (uint32_t n : read_message_counts)
        ASSERT_EQ(n, 0u);
}

TEST_F(ReadFlagsTest, ScriptSwitchHidesReadForSkipOnly)
{
    message_state.read_block = 7;
    mark_message_read(42, 0);
    script_vars[995] = 1;
    // With 1 as second argument the query ignores the switch and reports the stored flag; with 0
    // the switch makes it unread.
    EXPECT_EQ(is_message_read(42, 1), 1);
    EXPECT_EQ(is_message_read(42, 0), 0);
}

TEST_F(ReadFlagsTest, SaveLayoutRoundTrips)
{
    message_state.read_block = 999;
    mark_message_read(9, 0);
    mark_message_read(10, 1);
    std::vector<uint8_t> bytes(READ_FLAGS_SAVE_BYTES);
    write_read_flags(bytes.data());
    // Ids 9 and 10 are bits 1 and 2 of the block's second byte, giving 0x06.
    EXPECT_EQ(bytes[999 * 1000 + 1], 0x06);
    EXPECT_EQ(bytes[1000000 + 999 * 4], 1) << "message counts follow the bitmap";
    EXPECT_EQ(bytes[1004000 + 999 * 4], 1) << "then the choice counts";
    clear_read_flags();
    // A buffer one byte short is refused and leaves the cleared flags as they are.
    EXPECT_EQ(read_read_flags(bytes.data(), bytes.size() - 1), 0);
    EXPECT_EQ(is_message_read(9, 1), 0);
    EXPECT_EQ(read_read_flags(bytes.data(), bytes.size()), 1);
    EXPECT_EQ(is_message_read(9, 1), 1);
    EXPECT_EQ(read_choice_counts[999], 1u);
}
