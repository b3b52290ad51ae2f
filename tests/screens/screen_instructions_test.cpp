// The system-screen instructions run by the interpreter: the save/load lock,
// the auto-save request (ignored while variable 995 is set), the quit
// question (also asked by the end-game instruction), the config screen
// restricted on its first page, and the load screen locked to its mode; the
// script waits while a screen is up.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "tests/support/screen_fixture.h"

class ScreenInstructions : public ScreenTest {
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto files = yesno_files();
        for (auto &f : config_files())
            files.push_back(f);
        for (auto &f : save_load_files())
            files.push_back(f);
        dir = install_game_files("instructions", files);
        setup_save_folder();
        memset(script_vars, 0, sizeof script_vars);
        save_load_locked = auto_save_requested = 0;
        save_load_switch_locked = 0;
        input_locked = 0;
        input_mode = 0;
    }
    void TearDown() override
    {
        close_config_screen(0);
        close_save_load_screen(0);
        unload_script();
        input_mode = 1;
        ScreenTest::TearDown();
    }
    void run(const std::string &text)
    {
        write_script_file(dir, "START", text);
        ASSERT_TRUE(load_script("START"));
    }
    std::string dir;
};

TEST_F(ScreenInstructions, LockAndAutoSaveRequest)
{
    run("    save_lock 1\n    auto_save\n    yield\n    save_lock 0\n    var 1 995 0 1\n    auto_save\n    yield\n"
        "    end\n");
    vm_tick(0, 0);
    EXPECT_EQ(save_load_locked, 1);
    EXPECT_EQ(auto_save_requested, 1);
    auto_save_requested = 0;
    vm_tick(0, 0);
    EXPECT_EQ(save_load_locked, 0);
    EXPECT_EQ(auto_save_requested, 0);
}

TEST_F(ScreenInstructions, QuitQuestionFromAKeyStartsOnNo)
{
    run("    quit_question\n    var 1 5 0 1\n    yield\n    end\n");
    vm_tick(0, 0);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_EQ(yesno_dialog.selection, YESNO_NO);
    EXPECT_EQ(system_requests.quit, 1);
    // The script waits while the dialog is up.
    vm_tick(0, 0);
    EXPECT_EQ(script_vars[5], 0);
    free_yesno();
    yesno_dialog = YesNoDialog{};
}

// The end-game instruction with variable 992 set asks as the quit question
// does: starting on no from a key, without a selection and with the cursor
// moving onto the dialog from the mouse; the script goes on after it once
// the dialog is answered.
TEST_F(ScreenInstructions, EndGameWithVariable992AsksTheQuitQuestion)
{
    struct Case {
        const char *first; // the instruction that asks
        int32_t mouse;
        int32_t selection;
    } cases[] = {
        {"    var 1 992 0 1\n    end_game\n", 0, YESNO_NO},
        {"    var 1 992 0 1\n    end_game\n", 1, YESNO_NONE},
        {"    quit_question\n", 1, YESNO_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + (c.mouse ? "mouse" : "key"));
        memset(script_vars, 0, sizeof script_vars);
        system_requests = SystemRequests{};
        cursor_state = CursorState{};
        input_mode = c.mouse;
        run(std::string(c.first) + "    var 1 5 0 1\n    yield\n    end\n");
        vm_tick(0, 0);
        ASSERT_TRUE(yesno_dialog.open);
        EXPECT_EQ(yesno_dialog.selection, c.selection);
        EXPECT_EQ(system_requests.quit, 1);
        EXPECT_EQ(close_allowed, 0);
        EXPECT_EQ(cursor_state.warping, c.mouse);
        if (c.mouse) {
            EXPECT_EQ(cursor_state.warp_target_x, YESNO_CURSOR_X);
            EXPECT_EQ(cursor_state.warp_target_y, YESNO_CURSOR_Y);
        }
        vm_tick(0, 0); // the script waits while the dialog is up
        EXPECT_EQ(script_vars[5], 0);
        free_yesno();
        yesno_dialog = YesNoDialog{};
        vm_tick(0, 0);
        EXPECT_EQ(script_vars[5], 1);
    }
    system_requests = SystemRequests{};
    input_mode = 0;
}

TEST_F(ScreenInstructions, ConfigAndLoadScreensOpenLockedOrRestricted)
{
    run("    config_screen\n    load_screen\n    yield\n    end\n");
    vm_tick(0, 0);
    ASSERT_TRUE(config_screen.open);
    EXPECT_EQ(config_screen.page, 0);
    EXPECT_EQ(config_screen.restricted, 1);
    vm_tick(0, 0); // waits
    EXPECT_FALSE(save_load_screen.open);
    close_config_screen(0);
    end_transition();
    vm_tick(0, 0);
    ASSERT_TRUE(save_load_screen.open);
    EXPECT_TRUE(load_screen_open);
    EXPECT_EQ(save_load_switch_locked, 1);
}

TEST_F(ScreenInstructions, QuickSaveAndQuickLoad)
{
    std::string native = slot_file_path(101, 0);
    system(("rm -f '" + native.substr(0, native.rfind('/')) + "'/*").c_str());
    // Without a quick slot the quick load does nothing and the script goes on.
    run("    quick_load\n    var 1 5 0 4\n    quick_save\n    yield\n    var 1 5 0 9\n    quick_load\n    yield\n"
        "    end\n");
    vm_tick(0, 0);
    EXPECT_EQ(script_vars[5], 0);
    vm_tick(0, 0);
    ASSERT_TRUE(slot_file_exists(101, 0));
    vm_tick(0, 0);
    // Loaded back: the variable as saved, the script after the quick save
    // (its yield, then the variable again).
    EXPECT_EQ(script_vars[5], 4);
    vm_tick(0, 0);
    EXPECT_EQ(script_vars[5], 4);
    // Under the lock nothing is saved.
    save_load_locked = 1;
    unlink(native.c_str());
    run("    quick_save\n    yield\n    end\n");
    vm_tick(0, 0);
    EXPECT_FALSE(slot_file_exists(101, 0));
}
