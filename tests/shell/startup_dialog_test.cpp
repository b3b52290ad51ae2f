// The start-up settings dialog: its texts and step count, the dialog state its
// procedure drives, and a run of the real dialog window under the dummy video
// driver with its keys scripted.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "shell/startup_dialog.h"

namespace {

TEST(StartupDialogTexts, RatioSizeAndMonitorInfo)
{
    struct {
        int width, height;
        const char *ratio;
    } ratios[] = {
        {800, 600, "4 : 3"}, {832, 624, "4 : 3"}, {1920, 1080, "16 : 9"},
        {1280, 1024, "5 : 4"}, {1366, 768, "683 : 384"}, {0, 0, "0 : 0"}, {1920, 0, "1 : 0"},
    };
    for (const auto &r : ratios)
        EXPECT_EQ(format_ratio_text(r.width, r.height), r.ratio) << r.width << " x " << r.height;
    EXPECT_EQ(format_size_text(800, 600), "800 x 600 pixel");
    EXPECT_EQ(format_monitor_info_text(1920, 1080, -1920, 0, 0, 1080),
              "screen resolution : 1920 x 1080 (16 : 9)\n"
              "game resolution   : 800 x 600 (4 : 3)\n"
              "screen position    : -1920 , 0 - 0 , 1080");
    EXPECT_EQ(format_monitor_info_text(0, 0, 0, 0, 0, 0).substr(0, 32), "screen resolution : 0 x 0 (0 : 0");
}

TEST(StartupDialogTexts, WindowSteps)
{
    struct {
        int width, height, steps;
    } cases[] = {
        {831, 700, 1},    // the framed 832 x 624 window does not fit: step 0 only
        {832, 624, 2},    // exactly one more step
        {1920, 1040, 19}, // the height decides: (1040 - 600) / 24 = 18 more steps
        {3000, 700, 5},
        {-10, -10, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(count_window_steps(c.width, c.height), c.steps) << c.width << " x " << c.height;
    EXPECT_EQ(back_buffer_side(), 1024);
}

// A procedure that records what it is told and ends on OK and Cancel.
std::vector<std::string> told;

void recording_proc(PlatformDialog *dialog, DialogMessage message, int id, DialogNotification notification)
{
    told.push_back(std::to_string(message) + ":" + std::to_string(id) + ":" + std::to_string(notification));
    if (message == DIALOG_INIT) {
        add_dialog_list_item(dialog, STARTUP_ID_MONITOR_LIST, "first");
        add_dialog_list_item(dialog, STARTUP_ID_MONITOR_LIST, "second");
        set_dialog_trackbar_range(dialog, STARTUP_ID_SIZE_TRACKBAR, 0, 4);
    }
    if (message == DIALOG_COMMAND && id == STARTUP_ID_OK)
        end_dialog(dialog, 1);
    if (message == DIALOG_COMMAND && id == STARTUP_ID_CANCEL)
        end_dialog(dialog, 0);
}

TEST(PlatformDialogState, ControlsBehaveLikeTheirWindowsCounterparts)
{
    told.clear();
    PlatformDialog dialog;
    dialog.frame_width = dialog.frame_height = 0;
    open_dialog_state(&dialog, &startup_dialog_template, recording_proc);
    ASSERT_EQ(told.size(), 1u);

    // Lists: a selection outside the list is none.
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), -1);
    set_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST, 2);
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), -1);
    choose_dialog_list_item(&dialog, STARTUP_ID_MONITOR_LIST, 1);
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), 1);
    EXPECT_EQ(told.back(), "1:1001:1");

    // The trackbar keeps its position inside its range.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 9);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 4);
    EXPECT_EQ(told.back(), "2:1006:0");
    set_dialog_trackbar_range(&dialog, STARTUP_ID_SIZE_TRACKBAR, 0, 2);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 2);

    // Automatic radio buttons turn each other off; check boxes toggle.
    set_dialog_check(&dialog, STARTUP_ID_WINDOW, 1);
    click_dialog_control(&dialog, STARTUP_ID_FULL_SCREEN);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_FULL_SCREEN), 1);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_WINDOW), 0);
    click_dialog_control(&dialog, STARTUP_ID_VSYNC);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_VSYNC), 1);
    click_dialog_control(&dialog, STARTUP_ID_VSYNC);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_VSYNC), 0);

    // Escape sends Cancel's command; Return presses the default button (OK).
    press_dialog_key(&dialog, 0);
    EXPECT_EQ(told.back(), "1:2:0");
    EXPECT_EQ(dialog.end_code, 0);
    dialog.ended = 0;
    press_dialog_key(&dialog, 1);
    EXPECT_EQ(told.back(), "1:1:0");
    EXPECT_EQ(dialog.end_code, 1);

    // Nothing reaches the procedure once it ended, but the closing message.
    size_t before = told.size();
    click_dialog_control(&dialog, STARTUP_ID_CANCEL);
    EXPECT_EQ(told.size(), before);
    close_dialog_state(&dialog);
    EXPECT_EQ(told.back(), "3:0:0");
}

void push_key(SDL_Scancode scancode)
{
    SDL_Event event = {};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    SDL_PushEvent(&event);
}

TEST(PlatformDialogWindow, RunsUnderTheDummyDriverAndTakesReturnAndEscape)
{
    EXPECT_EQ(dialog_display_available(), 0);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    told.clear();
    push_key(SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(run_dialog(&startup_dialog_template, recording_proc), 1);
    EXPECT_EQ(told.front(), "0:0:0");
    EXPECT_EQ(told.back(), "3:0:0");

    told.clear();
    push_key(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(run_dialog(&startup_dialog_template, recording_proc), 0);
    EXPECT_EQ(told.back(), "3:0:0");
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
