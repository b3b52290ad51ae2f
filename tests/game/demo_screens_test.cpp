// The demo game's system screens in the real program, headless on the
// virtual clock: the save screen opened by its key saves into a slot by a
// click, the load screen loads it back after its question (the saved scene's
// background and sprite on screen again), the config screen
// changes a setting, the shortcut menu leads back to the game and to the
// title (the story then begins again), and the
// window-close question is answered no, then yes; the backlog logs the
// voiced line with its voice, and the story's glossary link in it opens the
// keyword's detail, whose own link turns it to another keyword. Each screen is checked in
// the presented frame against the demo's own pictures. Every screen shows on
// as before when the graphics device is made again, and the title returned
// to shows, with the first scene begun from it, what a fresh start shows.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/config_record.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/sound_instructions.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "tests/game/demo_frames.h"
#include "tests/support/device_remake.h"
#include "tests/support/game_driver.h"
#include "text/backlog.h"
#include "text/keyword_windows.h"
#include "text/keywords.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"

namespace {

// Frames that every screen change is given: its transition (500 ms at most)
// and its fades end.
enum { SETTLE_FRAMES = 40 };

// The places of the demo's screens (tools/demo-images/system_screens.cpp).
enum {
    SLOT_SHEET_X = 32, SLOT_SHEET_Y = 102, // item 1's cell at the sheet's (0, 0)
    DIALOG_X = 191, DIALOG_Y = 180,
    DETAIL_BACK_X = 76, DETAIL_BACK_Y = 548, // the detail's "back to the game"
    DETAIL_NEXT_X = 670, DETAIL_NEXT_Y = 506, // the middle of its "next page"
};
// The glossary's keywords (demo/tips.txt): the story links the other shore,
// whose second page links the ferry.
enum { SHORE_KEYWORD = 1, FERRY_KEYWORD = 2 };
// Where the first scene shows Ali (its sprite instruction).
enum { ALI_X = 250, ALI_Y = 80 };
// The shortcut menu's "title" item (its second row's second button), and
// the frames that the return and the title's fade in are given.
enum { TITLE_ITEM_X = 168 + 158 + 74, TITLE_ITEM_Y = 316 + 24, TITLE_FRAMES = 150 };
const int DIALOG_YES[2] = {DIALOG_X + 129, DIALOG_Y + 184}, DIALOG_NO[2] = {DIALOG_X + 289, DIALOG_Y + 184};

void settle()
{
    run_game_frames(SETTLE_FRAMES);
}

void tap_key(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
    settle();
}

void click(int button, int x, int y)
{
    move_mouse(x, y);
    run_game_frames(2);
    press_mouse_button(button, x, y);
    run_game_frames(1);
    release_mouse_button(button, x, y);
    settle();
}

int message_begins_with(const char *utf8)
{
    std::string big5 = utf8_to_big5(utf8);
    return message_state.shown && strncmp(message_state.text, big5.c_str(), big5.size()) == 0;
}

// Advances the story with the decide key until the message that begins with
// utf8 is shown whole; 0 when it does not come.
int play_to_message(const char *utf8)
{
    for (int frame = 0; frame < 3000 && game_running(); frame++) {
        if (message_begins_with(utf8) && message_state.complete) {
            settle();
            return 1;
        }
        if (frame % 8 == 0) {
            press_key(SDL_SCANCODE_RETURN);
            run_game_frames(1);
            release_key(SDL_SCANCODE_RETURN);
        }
        run_game_frames(1);
    }
    return 0;
}

// 1 when the frame at (x, y) shows the demo picture's pixel at (px, py).
::testing::AssertionResult frame_shows(const char *picture, int px, int py, int x, int y)
{
    DemoFrame frame, image;
    if (!read_demo_frame(&frame) || !read_demo_picture(picture, &image))
        return ::testing::AssertionFailure() << "no frame or no picture " << picture;
    uint32_t got = frame.at(x, y), want = image.at(px, py);
    if (close_colours(got, want, 2))
        return ::testing::AssertionSuccess();
    char text[160];
    snprintf(text, sizeof text, "frame (%d, %d) is %06X, %s has %06X", x, y, got, picture, want);
    return ::testing::AssertionFailure() << text;
}

class DemoScreens : public testing::Test {
  protected:
    void SetUp() override
    {
        install_test_game(SORVANE_BINARY_DIR "/game");
        // The message window at the bottom and the confirmations on.
        RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
        int32_t position[2] = {0, 400}, one = 1, speed = 2, alpha = 9;
        write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
        write_registry_value(key, "Dialog", REGISTRY_BINARY, &one, 4);
        write_registry_value(key, "MsgSpeed", REGISTRY_BINARY, &speed, 4);
        write_registry_value(key, "MsgAlpha", REGISTRY_BINARY, &alpha, 4);
        close_registry_key(key);
    }
    void TearDown() override
    {
        if (game_running())
            stop_game();
    }
};

TEST_F(DemoScreens, SaveLoadConfigMenuAndTheCloseQuestion)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(play_to_message("你也聽見了嗎"));

    // The save screen by its key; the first slot under the cursor is hovered.
    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    const int cell_x = SLOT_SHEET_X + 300, cell_y = SLOT_SHEET_Y + 60;
    EXPECT_TRUE(frame_shows("save_12", 300, 60, cell_x, cell_y)) << "slot 1, normal";
    EXPECT_TRUE(frame_shows("save_16", 10, 18, 32 + 10, 58 + 18)) << "the tab of page 1, current";
    move_mouse(cell_x, cell_y);
    run_game_frames(3);
    EXPECT_EQ(save_load_screen.hovered_id, 1);
    EXPECT_TRUE(frame_shows("save_13", 300, 60, cell_x, cell_y)) << "slot 1, hovered";
    // An empty slot saves at once; its thumbnail replaces the empty frame.
    click(1, cell_x, cell_y);
    ASSERT_TRUE(slot_file_exists(1, 0));
    EXPECT_FALSE(frame_shows("save_13", 18 + 44, 8 + 33, SLOT_SHEET_X + 18 + 44, SLOT_SHEET_Y + 8 + 33))
        << "the slot's thumbnail";
    // Back to the story with a right click, and on to the pier.
    click(3, 400, 300);
    EXPECT_FALSE(save_load_screen.open);
    ASSERT_TRUE(play_to_message("霧越來越濃"));
    EXPECT_TRUE(frame_shows("bg_pier", 20, 20, 20, 20));

    // The load screen: the slot asks first, yes loads it: the lake with Ali
    // in front again.
    tap_key(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    click(1, cell_x, cell_y);
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_TRUE(frame_shows("yesno5_0", 30, 150, DIALOG_X + 30, DIALOG_Y + 150)) << "the load question";
    move_mouse(DIALOG_YES[0], DIALOG_YES[1]);
    run_game_frames(3);
    EXPECT_EQ(yesno_dialog.selection, YESNO_YES);
    EXPECT_TRUE(frame_shows("yesno5_3", 10, 22, DIALOG_X + 64 + 10, DIALOG_Y + 162 + 22)) << "yes, selected";
    click(1, DIALOG_YES[0], DIALOG_YES[1]);
    EXPECT_FALSE(load_screen_open);
    EXPECT_STREQ(script_file.name, "SCENE1");
    EXPECT_TRUE(message_begins_with("你也聽見了嗎"));
    EXPECT_TRUE(frame_shows("bg_lake", 20, 20, 20, 20)) << "the background";
    EXPECT_TRUE(frame_shows("ali01", 120, 110, ALI_X + 120, ALI_Y + 110)) << "the sprite";

    // The config screen by its key; a click on the second page's tab, then on
    // the text speed "fast".
    tap_key(SDL_SCANCODE_F1);
    ASSERT_TRUE(config_screen.open);
    EXPECT_TRUE(frame_shows("cfgbg_1", 100, 500, 100, 500)) << "page 1";
    click(1, 352, 30);
    EXPECT_EQ(config_screen.page, 1);
    EXPECT_TRUE(frame_shows("cfgbg_2", 100, 500, 100, 500)) << "page 2";
    click(1, 270 + 250, 76 + 24);
    EXPECT_EQ(config_values.values[CONFIG_MSG_SPEED], 3);
    EXPECT_TRUE(frame_shows("cfgbg_24", 250, 24, 270 + 250, 76 + 24)) << "fast, in force";

    // The shortcut menu from the config screen; back to the game from it.
    tap_key(SDL_SCANCODE_F12);
    EXPECT_FALSE(config_screen.open);
    ASSERT_TRUE(shortcut_menu_open);
    EXPECT_TRUE(frame_shows("shortcut_0", 400, 200, 400, 200)) << "the menu's panel";
    move_mouse(168 + 20, 316 + 24);
    run_game_frames(3);
    EXPECT_EQ(shortcut_menu.hovered_item, 6);
    EXPECT_TRUE(frame_shows("shortcut_12", 20, 24, 168 + 20, 316 + 24)) << "back to the game, hovered";
    click(1, 168 + 20, 316 + 24);
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_TRUE(message_state.shown);

    // The window's close asks; no keeps the game, yes ends it.
    request_window_close();
    settle();
    ASSERT_TRUE(yesno_dialog.open);
    EXPECT_TRUE(frame_shows("yesno3_0", 30, 150, DIALOG_X + 30, DIALOG_Y + 150)) << "the quit question";
    click(1, DIALOG_NO[0], DIALOG_NO[1]);
    EXPECT_TRUE(game_running());
    EXPECT_FALSE(yesno_visible());
    request_window_close();
    settle();
    ASSERT_TRUE(yesno_dialog.open);
    click(1, DIALOG_YES[0], DIALOG_YES[1]);
    EXPECT_FALSE(game_running());
    EXPECT_EQ(game_exit_code(), 0);
}

TEST_F(DemoScreens, TheMenusReturnToTheTitleShowsTheTitleAndTheStoryBeginsAgain)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(play_to_message("你也聽見了嗎"));

    // The shortcut menu's "title" asks first; yes leads back to the title.
    tap_key(SDL_SCANCODE_F12);
    ASSERT_TRUE(shortcut_menu_open);
    click(1, TITLE_ITEM_X, TITLE_ITEM_Y);
    ASSERT_TRUE(yesno_dialog.open);
    click(1, DIALOG_YES[0], DIALOG_YES[1]);
    // The return's fade, then the title's own cross-fade (a second).
    run_game_frames(TITLE_FRAMES);
    ASSERT_TRUE(game_running()) << "the game went on at its title";
    EXPECT_FALSE(shortcut_menu_open);
    EXPECT_TRUE(frame_shows("title", 20, 20, 20, 20)) << "the title's picture";

    // From the title the story begins again at the lake.
    ASSERT_TRUE(play_to_message("你也聽見了嗎"));
    EXPECT_STREQ(script_file.name, "SCENE1");
    EXPECT_TRUE(frame_shows("bg_lake", 20, 20, 20, 20)) << "the first scene's background";
}

// The centre of the first glossary link drawn on the current screen, or
// (-1, -1) when none is.
void first_link_centre(int *x, int *y)
{
    *x = *y = -1;
    if (link_hotspots.count > 0) {
        const Rect &r = link_hotspots.items[0].rect;
        *x = (r.left + r.right) / 2;
        *y = (r.top + r.bottom) / 2;
    }
}

// The keyword detail of keyword is up at page: its "back" button, and its
// name and page counter drawn as text in the frame.
void expect_detail(int keyword, int page, int pages)
{
    ASSERT_TRUE(keyword_detail_open);
    EXPECT_EQ(keyword_current, keyword);
    EXPECT_EQ(keyword_state[keyword], 2) << "viewed";
    EXPECT_EQ(keyword_page, page);
    EXPECT_EQ(keyword_page_total, pages);
    move_mouse(400, 300);
    settle();
    EXPECT_TRUE(frame_shows("key_d_1", 12, 20, DETAIL_BACK_X + 12, DETAIL_BACK_Y + 20));
    DemoFrame frame;
    ASSERT_TRUE(read_demo_frame(&frame));
    EXPECT_GT(count_text_pixels(frame, 82, 50, 82 + 48, 50 + 24), 20) << "the name";
    EXPECT_GT(count_text_pixels(frame, 700 - 36, 50, 700, 50 + 24), 10) << "the page counter";
}

TEST_F(DemoScreens, TheStorysLinkLeadsFromTheBacklogIntoTheGlossary)
{
    ASSERT_TRUE(start_game());
    // The voiced line before it: its voice played and is logged.
    ASSERT_TRUE(play_to_message("你也聽見了嗎"));
    EXPECT_TRUE(voice_slots[0].playing);
    EXPECT_STREQ(last_voice_name, "ali_0012.ogg");
    ASSERT_TRUE(play_to_message("聽說只有在霧最濃的早晨"));
    const BacklogEntry &voiced = backlog.entries[(backlog.write_index + BACKLOG_ENTRY_COUNT - 2) % BACKLOG_ENTRY_COUNT];
    EXPECT_TRUE(voiced.has_voice);
    EXPECT_STREQ(voiced.voice, "ali_0012.ogg");
    EXPECT_EQ(keyword_state[SHORE_KEYWORD], 1) << "met in the text";

    // The backlog by its key; the logged message's link opens the detail.
    tap_key(SDL_SCANCODE_PAGEUP);
    ASSERT_TRUE(backlog.open);
    int x, y;
    first_link_centre(&x, &y);
    ASSERT_GE(x, 0) << "the logged message's link is drawn";
    click(1, x, y);
    EXPECT_FALSE(backlog.open);
    expect_detail(SHORE_KEYWORD, 0, 2);

    // The next page holds a link to the ferry, which turns the detail to it.
    click(1, DETAIL_NEXT_X, DETAIL_NEXT_Y);
    EXPECT_EQ(keyword_page, 1);
    first_link_centre(&x, &y);
    ASSERT_GE(x, 0) << "the page's link is drawn";
    click(1, x, y);
    expect_detail(FERRY_KEYWORD, 0, 1);

    // Back to the game: the story waits at the same message.
    click(1, DETAIL_BACK_X + 12, DETAIL_BACK_Y + 20);
    EXPECT_FALSE(keyword_detail_open);
    EXPECT_TRUE(message_begins_with("聽說只有在霧最濃的早晨"));
}

} // namespace

namespace {

// Passes watched at each screen, after it settled.
enum { SCREEN_WATCHED = 12 };

// The demo from its voiced line through the backlog, the glossary's detail,
// the config screen, the shortcut menu and its title question; at each
// screen, once it settled, the device is made again (by turns a display
// change and the full screen and back) when remake is set, and the frames of
// the next passes kept.
std::vector<std::vector<FrameBands>> play_through_screens(int remake)
{
    std::vector<std::vector<FrameBands>> seen;
    int n = 0;
    auto watch_screen = [&]() {
        DeviceRemake how = n++ % 2 ? REMAKE_FULL_SCREEN_AND_BACK : REMAKE_DISPLAY_CHANGE;
        // The switch to full screen and back puts the cursor in the middle:
        // the player's cursor goes back where it was, in both plays alike.
        int x = cursor_state.client_x, y = cursor_state.client_y;
        if (remake)
            remake_graphics_device(how);
        move_mouse(x, y);
        seen.push_back(watch_frame_bands(SCREEN_WATCHED));
        // Not the first pass: the black of the display change's switch, and
        // the cursor's move back after the full screen.
        seen.back().erase(seen.back().begin());
    };
    EXPECT_TRUE(start_game());
    seed_random(99);
    EXPECT_TRUE(play_to_message("聽說只有在霧最濃的早晨"));
    watch_screen();
    tap_key(SDL_SCANCODE_PAGEUP);
    EXPECT_TRUE(backlog.open);
    watch_screen();
    int x, y;
    first_link_centre(&x, &y);
    click(1, x, y);
    EXPECT_TRUE(keyword_detail_open);
    watch_screen();
    click(1, DETAIL_BACK_X + 12, DETAIL_BACK_Y + 20);
    tap_key(SDL_SCANCODE_F1);
    EXPECT_TRUE(config_screen.open);
    watch_screen();
    click(3, 400, 300);
    tap_key(SDL_SCANCODE_F12);
    EXPECT_TRUE(shortcut_menu_open);
    watch_screen();
    click(1, TITLE_ITEM_X, TITLE_ITEM_Y);
    EXPECT_TRUE(yesno_dialog.open);
    watch_screen();
    click(1, DIALOG_NO[0], DIALOG_NO[1]);
    EXPECT_FALSE(yesno_dialog.open);
    watch_screen();
    stop_game();
    // The next play starts without this one's system save (the keywords it
    // viewed).
    std::string folder;
    resolve_game_path(save_folder, &folder);
    EXPECT_EQ(system(("rm -f '" + folder + "'/*").c_str()), 0);
    return seen;
}

} // namespace

TEST_F(DemoScreens, EveryScreenShowsOnAsBeforeWhenTheDeviceIsMadeAgain)
{
    std::vector<std::vector<FrameBands>> kept = play_through_screens(0);
    std::vector<std::vector<FrameBands>> remade = play_through_screens(1);
    const char *screens[] = {"the story's message", "the backlog", "the glossary's detail", "the config screen",
                             "the shortcut menu", "the title question", "the story after it"};
    ASSERT_EQ(remade.size(), kept.size());
    for (size_t i = 0; i < kept.size() && i < 7; i++)
        EXPECT_EQ(differing_passes(remade[i], kept[i], 0), "") << screens[i];
}

namespace {

// The frames of the title from its first message shown whole, then of the
// first scene from its first message on.
std::vector<std::vector<FrameBands>> watch_title_and_first_scene()
{
    std::vector<std::vector<FrameBands>> seen;
    for (int n = 0; n < 600 && !(strcmp(script_file.name, "START") == 0 && message_state.shown &&
                                 message_state.complete && !transition_state.active);
         n++)
        run_game_frames(1);
    EXPECT_STREQ(script_file.name, "START");
    seen.push_back(watch_frame_bands(30));
    EXPECT_TRUE(play_to_message("你也聽見了嗎"));
    seen.push_back(watch_frame_bands(30));
    return seen;
}

} // namespace

// The return to the title from the shortcut menu, while the story's voiced
// line waits with its voice: from the title's first message on, the title
// and the first scene begun from it show what a fresh start shows.
TEST_F(DemoScreens, TheTitleAfterTheStoryShowsAsAFreshStartsTitle)
{
    ASSERT_TRUE(start_game());
    seed_random(7);
    std::vector<std::vector<FrameBands>> fresh = watch_title_and_first_scene();
    stop_game();
    std::string folder;
    resolve_game_path(save_folder, &folder);
    ASSERT_EQ(system(("rm -f '" + folder + "'/*").c_str()), 0);

    ASSERT_TRUE(start_game());
    ASSERT_TRUE(play_to_message("聽說只有在霧最濃的早晨"));
    tap_key(SDL_SCANCODE_F12);
    ASSERT_TRUE(shortcut_menu_open);
    click(1, TITLE_ITEM_X, TITLE_ITEM_Y);
    ASSERT_TRUE(yesno_dialog.open);
    move_mouse(DIALOG_YES[0], DIALOG_YES[1]);
    run_game_frames(2);
    seed_random(7);
    press_mouse_button(1, DIALOG_YES[0], DIALOG_YES[1]);
    run_game_frames(1);
    release_mouse_button(1, DIALOG_YES[0], DIALOG_YES[1]);
    // The cursor where a fresh start has it.
    move_mouse(0, 0);
    std::vector<std::vector<FrameBands>> after = watch_title_and_first_scene();
    ASSERT_EQ(after.size(), fresh.size());
    EXPECT_EQ(differing_passes(after[0], fresh[0], 0), "") << "the title";
    EXPECT_EQ(differing_passes(after[1], fresh[1], 0), "") << "the first scene";
}

// The save screen with a slot's thumbnail shows the same frame after each
// re-creation of the device as before it.
TEST_F(DemoScreens, TheSaveScreensThumbnailComesBackWithTheDevice)
{
    ASSERT_TRUE(start_game());
    ASSERT_TRUE(play_to_message("你也聽見了嗎"));
    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    click(1, SLOT_SHEET_X + 300, SLOT_SHEET_Y + 60);
    ASSERT_TRUE(slot_file_exists(1, 0));
    move_mouse(400, 590);
    settle();
    std::vector<FrameBands> before = watch_frame_bands(2);
    for (DeviceRemake how : {REMAKE_DISPLAY_CHANGE, REMAKE_FULL_SCREEN_AND_BACK}) {
        SCOPED_TRACE(device_remake_name(how));
        remake_graphics_device(how);
        move_mouse(400, 590);
        run_game_frames(2);
        EXPECT_EQ(differing_passes(watch_frame_bands(2), before, 0), "");
    }
}
