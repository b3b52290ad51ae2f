// End to end: the return to the title loads the title script and lifts the
// input lock the story's script had set, so that the player can use the title.
#include <gtest/gtest.h>

#include "screens/system_requests.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

TEST(TitleReturn, TheTitleScriptStartsWithTheInputLockLifted)
{
    std::string dir = make_test_game("title-return", "    lock_input 1\n"
                                                     "idle:\n"
                                                     "    yield\n"
                                                     "    jump idle\n");
    write_test_file(dir + "/title.txt", "idle:\n    yield\n    jump idle\n");
    std::string err;
    ASSERT_EQ(run_command({"ryk", "asm", dir + "/title.txt", dir + "/title.ryk"}, nullptr, &err), 0) << err;
    install_test_game(dir);
    ASSERT_TRUE(start_game());
    run_game_frames(2);
    ASSERT_EQ(input_locked, 1);
    ASSERT_EQ(reset_to_title(0), 1);
    EXPECT_STREQ(script_file.name, "title");
    EXPECT_EQ(input_locked, 0);
    run_game_frames(2);
    EXPECT_EQ(input_locked, 0);
    EXPECT_EQ(stop_game(), 0);
}
