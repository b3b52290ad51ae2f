// The start-up settings dialog: its texts and step count, the dialog state its
// procedure drives, and a run of the real dialog window under the dummy video
// driver with its keys scripted.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/registry.h"
#include "shell/display_settings.h"
#include "shell/program.h"
#include "shell/startup_dialog.h"

namespace {

TEST(StartupDialogTexts, RatioSizeAndMonitorInfo)
{
    // Both sides are divided by their greatest common divisor: 832 and 624 share 208, which gives
    // 4 : 3, and 1366 and 768 share only 2. For 0 x 0 that divisor is itself 0 and must not be
    // divided by; for 1920 x 0 it is 1920, hence 1 : 0.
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
    // After the size come the left, top, right and bottom edges. This monitor lies to the left of
    // the desktop's origin, so its left edge is negative and its right edge is 0.
    EXPECT_EQ(format_monitor_info_text(1920, 1080, -1920, 0, 0, 1080),
              "screen resolution : 1920 x 1080 (16 : 9)\n"
              "game resolution   : 800 x 600 (4 : 3)\n"
              "screen position    : -1920 , 0 - 0 , 1080");
    EXPECT_EQ(format_monitor_info_text(0, 0, 0, 0, 0, 0).substr(0, 32), "screen resolution : 0 x 0 (0 : 0");
}

TEST(StartupDialogTexts, WindowSteps)
{
    // Step 0 is 800 x 600 and each further step adds 32 x 24. The count is one plus the smaller of
    // (width - 800) / 32 and (height - 600) / 24, and at least 1. For 3000 x 700 the height allows
    // (700 - 600) / 24 = 4 more steps, so 5 in all.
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
    // The same number is expected in both stored back-buffer sides once the dialog is accepted.
    EXPECT_EQ(back_buffer_side(), 1024);
}

// A procedure that records what it is told and ends on OK and Cancel.
std::vector<std::string> told;

// Each call is kept as "message:id:notification". In the strings checked below, message 0 is the
// opening, 1 a command, 2 a trackbar move and 3 the closing. Only the OK and Cancel commands end
// the dialog, with the codes 1 and 0 that run_dialog then returns.
void recording_proc(PlatformDialog *dialog, DialogMessage message, int id, DialogNotification notification)
{
    told.push_back(std::to_string(message) + ":" + std::to_string(id) + ":" + std::to_string(notification));
    if (message == DIALOG_INIT) {
        // Two items make 0 and 1 the valid selections, and the trackbar runs from 0 to 4. The
        // checks on selection 2 and position 9 depend on these limits.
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
    // The frame size is an input that has to be set before the dialog is opened, as the
    // StartupDialog fixture does too.
    dialog.frame_width = dialog.frame_height = 0;
    open_dialog_state(&dialog, &startup_dialog_template, recording_proc);
    // Opening sends the procedure exactly one message, the initial one that fills the lists.
    ASSERT_EQ(told.size(), 1u);

    // Lists: a selection outside the list is none.
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), -1);
    set_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST, 2);
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), -1);
    // This stands for the player's own choice, so the procedure is told of it: a command from
    // control 1001 with notification 1.
    choose_dialog_list_item(&dialog, STARTUP_ID_MONITOR_LIST, 1);
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), 1);
    EXPECT_EQ(told.back(), "1:1001:1");

    // The trackbar keeps its position inside its range.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 9);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 4);
    EXPECT_EQ(told.back(), "2:1006:0");
    // Narrowing the range to 0 to 2 must pull the position back from 4 to 2, without a further
    // move.
    set_dialog_trackbar_range(&dialog, STARTUP_ID_SIZE_TRACKBAR, 0, 2);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 2);

    // Automatic radio buttons turn each other off; check boxes toggle.
    set_dialog_check(&dialog, STARTUP_ID_WINDOW, 1);
    // The window button was set by hand just before, so that this click has something to turn off.
    click_dialog_control(&dialog, STARTUP_ID_FULL_SCREEN);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_FULL_SCREEN), 1);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_WINDOW), 0);
    click_dialog_control(&dialog, STARTUP_ID_VSYNC);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_VSYNC), 1);
    click_dialog_control(&dialog, STARTUP_ID_VSYNC);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_VSYNC), 0);

    // Escape sends Cancel's command; Return presses the default button (OK).
    press_dialog_key(&dialog, 0);
    // The ids are those Windows gives its standard buttons, 1 for OK and 2 for Cancel.
    EXPECT_EQ(told.back(), "1:2:0");
    EXPECT_EQ(dialog.end_code, 0);
    // Escape has ended the dialog, and an ended dialog passes no more commands on. Clearing the
    // flag by hand lets the same dialog take Return as well.
    dialog.ended = 0;
    press_dialog_key(&dialog, 1);
    EXPECT_EQ(told.back(), "1:1:0");
    EXPECT_EQ(dialog.end_code, 1);

    // Nothing reaches the procedure once it ended, but the closing message.
    size_t before = told.size();
    // Cancel would normally record a command, so an unchanged count shows that the click was
    // swallowed.
    click_dialog_control(&dialog, STARTUP_ID_CANCEL);
    EXPECT_EQ(told.size(), before);
    close_dialog_state(&dialog);
    EXPECT_EQ(told.back(), "3:0:0");
}

// The display-settings key, emptied or holding the given DWORD values.
const char DISPLAY_KEY[] = "software\\Varnholt\\sorvane_c_Disp";

// The old file is removed first, so no value of an earlier test survives. An empty list leaves no
// key at all, which is the state of a first start. The assertion inside leaves only this helper,
// not the test that called it.
void store_display_values(const std::vector<std::pair<const char *, int32_t>> &values)
{
    remove(get_registry_key_file(DISPLAY_KEY).c_str());
    if (values.empty())
        return;
    // The second argument has the key created, since its file has just been removed.
    RegistryKey *key = open_registry_key(DISPLAY_KEY, 1);
    ASSERT_NE(key, nullptr);
    for (const auto &v : values)
        write_registry_value(key, v.first, REGISTRY_DWORD, &v.second, 4);
    close_registry_key(key);
}

// The values come back through the program's own loader, so one missing from the key shows up as
// the loader's default. Several tests use this: back_buffer_width reads 0 until a dialog has
// stored its 1024.
DisplaySettings stored_display_settings()
{
    DisplaySettings settings;
    load_display_settings(&settings);
    return settings;
}

// The two sizes start at 0, 0 while rect holds the place on the desktop: a monitor 1280 wide at
// left -1280 ends at 0. The work area may be smaller than the monitor, and it is what limits the
// window steps. A device name that is too long is cut and still terminated.
MonitorRecord monitor(int width, int height, int work_width, int work_height, int left, int top, const char *name)
{
    MonitorRecord record = {};
    record.size = {0, 0, width, height};
    record.work_size = {0, 0, work_width, work_height};
    record.rect = {left, top, left + width, top + height};
    snprintf(record.device, sizeof record.device, "%s", name);
    return record;
}

// The dialog on the given monitors, without a window, its frame as given.
class StartupDialog : public testing::Test {
protected:
    // Zeroed, so that source is null until a dialog is opened; TearDown goes by that to tell
    // whether there is one to close.
    PlatformDialog dialog = {};
    void SetUp() override { safe_mode = 0; }
    void TearDown() override
    {
        if (dialog.source)
            close_dialog_state(&dialog);
        // The Safemode button sets this global, which would otherwise carry over into the next
        // test of the same process.
        safe_mode = 0;
        free_monitor_list(&dialog_monitor_list);
    }
    // The monitors are put into the global list before the dialog opens, because the procedure
    // fills its controls from that list during the opening message. The count is a field of its
    // own and must agree with the records.
    void open(const std::vector<MonitorRecord> &monitors, int frame_width = 0, int frame_height = 0)
    {
        dialog_monitor_list.records = monitors;
        dialog_monitor_list.count = (int32_t)monitors.size();
        dialog.frame_width = frame_width;
        dialog.frame_height = frame_height;
        open_dialog_state(&dialog, &startup_dialog_template, startup_dialog_proc);
    }
    // Finds the control by its template id and returns the text of the chosen item. Without a
    // selection the index is -1, which must not be used on the items, so "(none)" comes back.
    std::string selected_text(int id)
    {
        int n = get_dialog_list_selection(&dialog, id);
        for (const DialogControl &c : dialog.controls)
            if (c.source->id == id && n >= 0)
                return c.items[(size_t)n];
        return "(none)";
    }
};

// The first monitor's work area is 40 pixels lower than its screen. The second stands to its left,
// with its right edge at 0.
const std::vector<MonitorRecord> two_monitors = {
    monitor(1920, 1080, 1920, 1040, 0, 0, "DP-1"),
    monitor(1280, 1024, 1280, 1024, -1280, 0, "HDMI-1"),
};

TEST_F(StartupDialog, FirstStartShowsTheDefaultsAndOkStoresThem)
{
    store_display_values({});
    open(two_monitors);
    EXPECT_EQ(get_dialog_list_count(&dialog, STARTUP_ID_MONITOR_LIST), 2);
    EXPECT_EQ(selected_text(STARTUP_ID_MONITOR_LIST), "DP-1");
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_WINDOW), 1);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_FULL_SCREEN), 0);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 0);
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_SIZE_LABEL), "800 x 600 pixel");
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_RATIO_LABEL), "4 : 3");
    EXPECT_EQ(selected_text(STARTUP_ID_ZOOM_LIST), "Pillar-box");
    EXPECT_EQ(selected_text(STARTUP_ID_CONTROLLER_LIST), "None");
    EXPECT_EQ(get_dialog_list_count(&dialog, STARTUP_ID_CONTROLLER_LIST), 3);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_VSYNC), 1);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_NO_DIALOG), 0);
    EXPECT_EQ(get_dialog_check(&dialog, STARTUP_ID_USE_CV), 0);
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_MONITOR_INFO),
              "screen resolution : 1920 x 1080 (16 : 9)\n"
              "game resolution   : 800 x 600 (4 : 3)\n"
              "screen position    : 0 , 0 - 1920 , 1080");
    // The work area's 1040 pixels hold 18 steps beyond step 0.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 99);
    // The height decides: (1040 - 600) / 24 gives 18, while the width would allow (1920 - 800) /
    // 32 = 35.
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 18);
    // Step 18 is 800 + 18 * 32 by 600 + 18 * 24.
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_SIZE_LABEL), "1376 x 1032 pixel");
    // Back to step 0, so that the values stored below are the defaults and not the largest window.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 0);

    press_dialog_key(&dialog, 1);
    EXPECT_EQ(dialog.end_code, 1);
    close_dialog_state(&dialog);
    DisplaySettings s = stored_display_settings();
    EXPECT_EQ(s.adapter, 0);
    EXPECT_EQ(s.display_mode_window, 0);
    // The full-screen size is the chosen monitor's whole screen, not the 1040 lines of its work
    // area.
    EXPECT_EQ(s.full_width, 1920);
    EXPECT_EQ(s.full_height, 1080);
    EXPECT_EQ(s.window_width, 800);
    EXPECT_EQ(s.window_height, 600);
    EXPECT_EQ(s.full_screen, 0);
    EXPECT_EQ(s.back_buffer_width, 1024);
    EXPECT_EQ(s.back_buffer_height, 1024);
    EXPECT_EQ(s.keep_aspect_ratio, 0);
    EXPECT_EQ(s.joy_pad, 0);
    EXPECT_EQ(s.vsync, 1);
    EXPECT_EQ(s.undivide_texture, 0);
    EXPECT_EQ(s.disable_dialog, 0);
    EXPECT_EQ(s.use_cv, 0);
    EXPECT_EQ(dialog_monitor_list.count, 0); // freed as the dialog closed
}

// Cancel differs from OK in its end code, not in what is stored.
TEST_F(StartupDialog, CancelStoresTheChoices)
{
    store_display_values({{"DisplayMode_Window", 2}});
    open(two_monitors);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 2);
    // The stored step 2 gives 800 + 2 * 32 by 600 + 2 * 24.
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_SIZE_LABEL), "864 x 648 pixel");

    // Another monitor puts the window size back to step 0.
    choose_dialog_list_item(&dialog, STARTUP_ID_MONITOR_LIST, 1);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 0);
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_SIZE_LABEL), "800 x 600 pixel");
    // Forty characters are exactly the first line with its line break.
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_MONITOR_INFO).substr(0, 40), "screen resolution : 1280 x 1024 (5 : 4)\n");
    // Chosen after the monitor, since changing the monitor would set the step back to 0. Step 3 is
    // the 896 x 672 checked below.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 3);
    click_dialog_control(&dialog, STARTUP_ID_FULL_SCREEN);
    choose_dialog_list_item(&dialog, STARTUP_ID_ZOOM_LIST, 2);
    choose_dialog_list_item(&dialog, STARTUP_ID_CONTROLLER_LIST, 1);
    // Vertical sync starts on, so this click turns it off; the two boxes after it start off and
    // are turned on.
    click_dialog_control(&dialog, STARTUP_ID_VSYNC);
    click_dialog_control(&dialog, STARTUP_ID_NO_DIALOG);
    click_dialog_control(&dialog, STARTUP_ID_USE_CV);

    click_dialog_control(&dialog, STARTUP_ID_CANCEL);
    EXPECT_EQ(dialog.end_code, 0);
    close_dialog_state(&dialog);
    DisplaySettings s = stored_display_settings();
    EXPECT_EQ(s.adapter, 1);
    EXPECT_EQ(s.display_mode_window, 3);
    EXPECT_EQ(s.full_width, 1280);
    EXPECT_EQ(s.full_height, 1024);
    EXPECT_EQ(s.window_width, 896);
    EXPECT_EQ(s.window_height, 672);
    EXPECT_EQ(s.full_screen, 1);
    EXPECT_EQ(s.keep_aspect_ratio, 2);
    EXPECT_EQ(s.joy_pad, 1);
    EXPECT_EQ(s.vsync, 0);
    EXPECT_EQ(s.disable_dialog, 1);
    EXPECT_EQ(s.use_cv, 1);
}

TEST_F(StartupDialog, SafemodeStoresNothing)
{
    store_display_values({{"Adapter", 1}, {"JoyPad", 2}});
    open(two_monitors);
    // The stored monitor is 1, so choosing 0 would be visible in the key if anything were written.
    choose_dialog_list_item(&dialog, STARTUP_ID_MONITOR_LIST, 0);
    click_dialog_control(&dialog, STARTUP_ID_SAFEMODE);
    // The end code is the same as for OK; only safe_mode tells the two apart.
    EXPECT_EQ(dialog.end_code, 1);
    EXPECT_EQ(safe_mode, 1);
    close_dialog_state(&dialog);
    safe_mode = 0;
    DisplaySettings s = stored_display_settings();
    EXPECT_EQ(s.adapter, 1);
    EXPECT_EQ(s.joy_pad, 2);
    // OK and Cancel both store 1024 here, so 0 shows that the write was left out.
    EXPECT_EQ(s.back_buffer_width, 0);
}

TEST_F(StartupDialog, StoredValuesOutsideTheListsAreMended)
{
    // A monitor that no longer exists falls back to monitor 0 and step 0; a
    // JoyPad of 3 has no entry and is kept as it was, not stored as "none".
    store_display_values({{"Adapter", 5}, {"DisplayMode_Window", 4}, {"JoyPad", 3}});
    open(two_monitors);
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_MONITOR_LIST), 0);
    // Step 4 would fit on monitor 0, which has steps 0 to 18. The 0 therefore comes from the lost
    // monitor and not from the trackbar's limit.
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 0);
    // The list has three entries, 0 to 2, so a stored 3 selects none of them.
    EXPECT_EQ(get_dialog_list_selection(&dialog, STARTUP_ID_CONTROLLER_LIST), -1);
    press_dialog_key(&dialog, 1);
    close_dialog_state(&dialog);
    DisplaySettings s = stored_display_settings();
    EXPECT_EQ(s.adapter, 0);
    EXPECT_EQ(s.display_mode_window, 0);
    EXPECT_EQ(s.joy_pad, 3);
}

TEST_F(StartupDialog, EmptyAndSmallMonitors)
{
    // A monitor that reports 0 x 0: the ratio text copes.
    store_display_values({});
    open({monitor(0, 0, 0, 0, 0, 0, "empty")});
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_MONITOR_INFO).substr(0, 32), "screen resolution : 0 x 0 (0 : 0");
    EXPECT_EQ(get_dialog_text(&dialog, STARTUP_ID_SIZE_LABEL), "800 x 600 pixel");
    // The fixture has a single dialog, which has to be closed before it is opened again.
    close_dialog_state(&dialog);

    // A work area that cannot hold the framed 832 x 624 window offers step 0 only.
    open({monitor(900, 700, 900, 660, 0, 0, "small")}, 70, 37);
    // Less the 70 x 37 frame, the work area leaves 830 x 623, which is short of 832 x 624 on both
    // sides.
    move_dialog_trackbar(&dialog, STARTUP_ID_SIZE_TRACKBAR, 1);
    EXPECT_EQ(get_dialog_trackbar_position(&dialog, STARTUP_ID_SIZE_TRACKBAR), 0);
}

TEST_F(StartupDialog, NotShownWhenDisabledOrWithoutADisplay)
{
    store_display_values({{"DisableDialog", 1}});
    show_dialog_option = 1;
    EXPECT_EQ(show_startup_dialog(), 0); // the dummy driver: nobody could answer it
    show_dialog_option = 0;
    EXPECT_EQ(show_startup_dialog(), 0);
    // No call opened the dialog, so none stored its back-buffer size.
    EXPECT_EQ(stored_display_settings().back_buffer_width, 0);
}

// Only the scancode is filled in, so the dialog has to recognise its keys by that and not by the
// key symbol. SDL copies the event into its queue, so the local one may go out of scope.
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
    // The keys are queued before run_dialog is called, so the event queue must already exist. SDL
    // counts the users of a subsystem, and this one keeps the queue alive until the matching quit.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    told.clear();
    // The key has to be waiting beforehand: run_dialog returns only once the dialog has ended. The
    // keypad's Enter counts as Return.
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

TEST(StartupDialogWindow, ReturnAcceptsTheRealDialog)
{
    // Starting without a key means that the values read at the end can only be those this run
    // stored.
    store_display_values({});
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    push_key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(run_dialog(&startup_dialog_template, startup_dialog_proc), 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    DisplaySettings s = stored_display_settings();
    EXPECT_EQ(s.back_buffer_width, 1024);
    EXPECT_EQ(s.window_width, 800);
    EXPECT_GT(s.full_width, 0); // the dummy driver's display
    EXPECT_EQ(s.vsync, 1);
}

} // namespace
