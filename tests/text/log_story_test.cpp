// The message log, the backlog screen, the glossary windows and the page
// mode end to end: the real start-up and frame loop run headless on the
// virtual clock with the player's clicks, wheel turns and keys; the
// presented frames show the screens and the text at their places.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "common/config_record.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/font.h"
#include "screens/save_files.h"
#include "script/frame_timers.h"
#include "shell/config.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "tests/support/screen_pictures.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/draw_text.h"
#include "text/glossary_texts.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/page_record.h"

static void click(int x, int y, int button = 1)
{
    move_mouse(x, y);
    run_game_frames(1);
    press_mouse_button(button, x, y);
    run_game_frames(1);
    release_mouse_button(button, x, y);
    run_game_frames(1);
}

// A test game with the screens' pictures in its CHIP.ARC and a glossary;
// with a voice name, "voice.arc" holds that voice, a short tone.
static void install_game(const std::string &name, const std::string &script, const std::string &voice = "")
{
    std::string dir = make_test_game(name, script);
    if (!voice.empty()) {
        std::string voices = make_test_folder(name + "-voices"), err;
        ASSERT_EQ(run_command({tool_path("oggtone"), voices + "/" + voice, "440:0.1"}, nullptr, &err), 0) << err;
        ASSERT_EQ(run_command({"arc", "pack", dir + "/voice.arc", voices}, nullptr, &err), 0) << err;
    }
    write_text_screen_pictures(dir + "/chip");
    std::string err;
    ASSERT_EQ(run_command({"arc", "pack", dir + "/CHIP.ARC", dir + "/chip"}, nullptr, &err), 0) << err;
    write_test_file(dir + "/tips.txt", "keyword 4 lake\n"
                                       "page the lake, see %TS006tower%TE\n"
                                       "page a second page\n"
                                       "keyword 6 tower\n"
                                       "page the tower\n"
                                       "keyword 8 塔樓\n"
                                       "page never met\n"
                                       "keyword 9 new\n"
                                       "page met in text\n"
                                       "list 2 6 4 8 9\n");
    ASSERT_EQ(run_command({tool_path("tips"), "pack", dir + "/tips.txt", dir + "/tips.dat"}, nullptr, &err), 0)
        << err;
    install_test_game(dir);
}

static void start_with_instant_text()
{
    use_fake_fonts(1);
    ASSERT_TRUE(start_game({}, 1000));
    use_instant_text_settings();
}

static const uint32_t WHITE = 0xFFFFFF;

// Colour index c of the text colours as the frame reads back.
static uint32_t text_pixel(int c)
{
    uint32_t v = text_colour_value(text_colours_top[c]);
    return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
}

TEST(LogStory, BacklogShowsTheLogAndALinkLeadsIntoTheGlossary)
{
    install_game("log_story", "    keyword_met 9\n"
                              "    message 1 0 15 \"first%K\"\n"
                              "    message_name 2 0 15 15 \"NM\" \"second %TS004lake%TE%K\"\n"
                              "idle:\n"
                              "    yield\n"
                              "    jump idle\n");
    start_with_instant_text();
    EXPECT_EQ(keyword_texts.count[2], 4) << "the glossary was read at start-up";
    run_game_frames(5);
    ASSERT_STREQ(message_state.text, "first");
    click(400, 500);
    run_game_frames(3);
    ASSERT_STREQ(message_state.text, "second lake");
    EXPECT_EQ(backlog.count, 2);
    EXPECT_EQ(keyword_state[4], 1) << "met in the text";

    // The wheel opens the backlog (the pass after the event is pumped); its
    // transition runs 300 ms.
    move_mouse(400, 300);
    turn_mouse_wheel(1);
    run_game_frames(2);
    ASSERT_EQ(backlog.open, 1);
    run_game_frames(30);
    // 8 blank lines, "first" (name line 8, text 9), a blank, "second" (13, 14).
    EXPECT_EQ(presented_pixel(10, 10), BLOG_BASE);
    EXPECT_EQ(presented_pixel(49 + 2, 24 + 33 * 9 + 4), WHITE) << "first";
    EXPECT_EQ(presented_pixel(49 + 2, 24 + 33 * 13 + 4), text_pixel(14)) << "the name NM in colour 14";
    EXPECT_EQ(presented_pixel(49 + 2, 24 + 33 * 14 + 4), WHITE) << "second";
    EXPECT_EQ(presented_pixel(49 + 2, 24 + 33 * 8 + 4), BLOG_BASE) << "no name: the brackets alone";
    EXPECT_EQ(presented_pixel(49 + 2, 24 + 33 * 3 + 4), BLOG_BASE) << "a blank line";
    int x, y;
    backlog_button_point(1, &x, &y);
    EXPECT_EQ(presented_pixel(x, y), 0x808080u) << "page up cannot act: its disabled image";

    // The link of the second line leads to the keyword's detail.
    ASSERT_EQ(link_hotspots.count, 1);
    EXPECT_EQ(link_hotspots.items[0].keyword, 4);
    click(49 + 12 * 7 + 6, 24 + 33 * 14 + 10);
    run_game_frames(30);
    EXPECT_EQ(backlog.open, 0);
    ASSERT_EQ(keyword_detail_open, 1);
    EXPECT_EQ(keyword_current, 4);
    EXPECT_EQ(keyword_state[4], 2) << "viewed";
    EXPECT_EQ(keyword_page_total, 2);
    EXPECT_EQ(presented_pixel(10, 10), KEY_DETAIL_BASE);
    EXPECT_EQ(presented_pixel(82 + 2, 50 + 4), WHITE) << "the keyword's name";
    EXPECT_EQ(presented_pixel(700 - 12 * 3 + 2, 50 + 4), WHITE) << "the page counter 1/2 ends at x 700";
    EXPECT_EQ(presented_pixel(52 + 2, 138 + 4), WHITE) << "the page's first line";

    // Previous is no button on the first page, next none on the last.
    int px, py;
    glossary_button_point(KEYWORD_DETAIL_PREVIOUS, &px, &py);
    move_mouse(px + 3, py + 3);
    run_game_frames(2);
    EXPECT_EQ(keyword_detail_hover, 0);
    glossary_button_point(KEYWORD_DETAIL_NEXT, &px, &py);
    click(px + 3, py + 3);
    run_game_frames(2);
    EXPECT_EQ(keyword_page, 1);
    EXPECT_EQ(keyword_detail_hover, 0) << "the last page has no next page";
    EXPECT_EQ(presented_pixel(700 - 12 * 3 + 2, 50 + 4), WHITE) << "the counter 2/2";
    glossary_button_point(KEYWORD_DETAIL_PREVIOUS, &px, &py);
    click(px + 3, py + 3);
    run_game_frames(2);
    EXPECT_EQ(keyword_page, 0);

    // A link on the page turns the detail to its keyword, which is met.
    ASSERT_EQ(link_hotspots.count, 1);
    const Rect r = link_hotspots.items[0].rect;
    click(r.left + 3, r.top + 3);
    run_game_frames(3);
    EXPECT_EQ(keyword_current, 6);
    EXPECT_EQ(keyword_page, 0);
    EXPECT_EQ(keyword_state[6], 2);

    // A right click goes back to the list at the keyword's category; a
    // second one leaves the list for the story.
    click(400, 300, 3);
    run_game_frames(30);
    EXPECT_EQ(keyword_detail_open, 0);
    ASSERT_EQ(keyword_list_open, 1);
    EXPECT_EQ(keyword_category, 2);
    EXPECT_EQ(presented_pixel(10, 10), KEY_LIST_BASE);
    EXPECT_EQ(presented_pixel(140 + 2, 48 + 4), WHITE) << "row 0: tower";
    EXPECT_EQ(presented_pixel(140 + 2, 48 + 42 + 4), WHITE) << "row 1: lake";
    // Row 2, never met: one "?" per byte of its four-byte name (single
    // cells, with a gap at x 152 where the double-byte glyph has none).
    EXPECT_EQ(presented_pixel(140 + 2, 48 + 84 + 4), WHITE);
    EXPECT_EQ(presented_pixel(140 + 12, 48 + 84 + 4), KEY_LIST_BASE);
    EXPECT_EQ(presented_pixel(140 + 3 * 12 + 2, 48 + 84 + 4), WHITE) << "the fourth \"?\"";
    EXPECT_EQ(presented_pixel(140 + 4 * 12 + 2, 48 + 84 + 4), KEY_LIST_BASE);
    // Row 3, met in text only: the "new" mark (the test picture's grey) at x 108.
    EXPECT_NEAR((int)(presented_pixel(108 + 1, 48 + 126 + 1) & 0xFF), 0x60, 2);
    EXPECT_EQ(presented_pixel(108 + 1, 48 + 42 + 1), KEY_LIST_BASE) << "no mark once viewed";
    // A row never met cannot be opened.
    click(300, 48 + 84 + 10);
    run_game_frames(2);
    EXPECT_EQ(keyword_list_open, 1);
    EXPECT_EQ(keyword_detail_open, 0);
    click(400, 300, 3);
    run_game_frames(30);
    EXPECT_EQ(keyword_list_open, 0);
    EXPECT_EQ(message_state.shown, 1) << "the story goes on";
    EXPECT_EQ(presented_pixel(49 + 2, 400 + 86 + 4), WHITE) << "the message window is back";
    EXPECT_EQ(stop_game(), 0);
}

// The name line of a voiced entry belongs to the entry's voice: hovering it
// highlights the name and the text spoken, and a click replays the voice. An
// entry without a voice has neither.
TEST(LogStory, ABacklogNameLineHighlightsAndReplaysItsEntrysVoice)
{
    install_game("log_voice", "    message 1 0 15 \"first%K\"\n"
                              "    voice 0 -1 0 0 0 0 \"ali_001\"\n"
                              "    message_name 2 0 15 15 \"NM\" \"second%K\"\n"
                              "idle:\n"
                              "    yield\n"
                              "    jump idle\n",
                 "ali_001.ogg");
    start_with_instant_text();
    config_values.values[CONFIG_VOICE_VOLUME] = 1000;
    run_game_frames(5);
    click(400, 500);
    run_game_frames(20); // the line's voice has ended
    ASSERT_STREQ(message_state.text, "second");
    move_mouse(400, 300);
    turn_mouse_wheel(1);
    run_game_frames(32);
    ASSERT_EQ(backlog.open, 1);
    // 8 blank lines; "first": name line 8, text 9; a blank; "second": 13, 14.
    auto row = [](int line) { return 14 + 33 * line + 16; };
    // The voice channels play in real time: a voice of 0.1 s ends soon.
    auto voice_playing = [] {
        for (int n = 0; n < 8; n++)
            if (is_channel_playing(VOICE_SLOT_BASE + n))
                return 1;
        return 0;
    };
    auto wait_for_silence = [&] {
        for (int i = 0; i < 200 && voice_playing(); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_FALSE(voice_playing());
    };
    struct {
        int line;
        int first, last; // the highlighted lines, -1 none
        int replays;
    } cases[] = {
        {13, 13, 14, 1}, // the voiced entry's name line
        {14, 13, 14, 1}, // its text: the same run, from the name
        {8, -1, -1, 0},  // the name line of the entry without a voice
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        wait_for_silence();
        move_mouse(400, row(c.line));
        run_game_frames(2);
        for (int line = 7; line <= 16; line++) {
            uint32_t want = c.first >= 0 && line >= c.first && line <= c.last ? BLOG_HIGHLIGHT : BLOG_BASE;
            EXPECT_EQ(presented_pixel(400, row(line)), want) << "line " << line;
        }
        click(400, row(c.line));
        EXPECT_EQ(voice_playing(), c.replays);
    }
    EXPECT_EQ(stop_game(), 0);
}

TEST(LogStory, ScrollingTheBacklogAndClosingItWithTheWheel)
{
    std::string script;
    for (int i = 0; i < 12; i++)
        script += "    message " + std::to_string(i) + " 0 15 \"m" + std::to_string(i) + "\"\n";
    script += "    message 99 0 15 \"last%K\"\nidle:\n    yield\n    jump idle\n";
    install_game("log_scroll", script);
    start_with_instant_text();
    run_game_frames(40);
    ASSERT_STREQ(message_state.text, "last");
    ASSERT_EQ(backlog.count, 13);
    // Page Up opens the backlog at its last page.
    press_key(SDL_SCANCODE_PAGEUP);
    run_game_frames(1);
    release_key(SDL_SCANCODE_PAGEUP);
    run_game_frames(30);
    ASSERT_EQ(backlog.open, 1);
    const int total = 13 * 4 + 12;
    EXPECT_EQ(backlog_total_lines, total);
    EXPECT_EQ(backlog_top_line, total - 17);
    // Five wheel frames up scroll 1 + 2 + 2 + 2 + 2 lines.
    move_mouse(400, 300);
    run_game_frames(1);
    for (int i = 0; i < 5; i++) {
        turn_mouse_wheel(1);
        run_game_frames(1);
    }
    run_game_frames(2);
    EXPECT_EQ(backlog_top_line, total - 17 - 9);
    // Down to the end; one more turn down closes the backlog.
    press_key(SDL_SCANCODE_END);
    run_game_frames(1);
    release_key(SDL_SCANCODE_END);
    run_game_frames(1);
    EXPECT_EQ(backlog_top_line, total - 17);
    turn_mouse_wheel(-1);
    run_game_frames(30);
    EXPECT_EQ(backlog.open, 0);
    EXPECT_EQ(message_state.shown, 1);
    EXPECT_EQ(stop_game(), 0);
}

// Page Up and Return in one frame: the backlog opens and the decide key is
// ignored, so the message under it is still waiting when the backlog closes.
TEST(LogStory, DecideInTheFrameThatOpensTheBacklogIsIgnored)
{
    install_game("log_decide", "    message 1 0 15 \"first%K\"\n"
                               "    message 2 0 15 \"second%K\"\n"
                               "idle:\n"
                               "    yield\n"
                               "    jump idle\n");
    start_with_instant_text();
    run_game_frames(5);
    ASSERT_STREQ(message_state.text, "first");
    // The keys go down together in one frame and up in the next.
    auto chord = [](std::initializer_list<int> scancodes) {
        for (int scancode : scancodes)
            press_key(scancode);
        run_game_frames(1);
        for (int scancode : scancodes)
            release_key(scancode);
        run_game_frames(30);
    };
    chord({SDL_SCANCODE_PAGEUP, SDL_SCANCODE_RETURN});
    ASSERT_EQ(backlog.open, 1);
    EXPECT_STREQ(message_state.text, "first");
    EXPECT_EQ(message_state.waiting, 1);
    chord({SDL_SCANCODE_SPACE});
    EXPECT_EQ(backlog.open, 0);
    EXPECT_STREQ(message_state.text, "first");
    EXPECT_EQ(message_state.waiting, 1);
    EXPECT_EQ(stop_game(), 0);
}

TEST(LogStory, PageModeWritesMessagesDownThePage)
{
    install_game("page_story", "    page_mode 2\n"
                               "    message_name 1 0 15 15 \"AB\" \"xy%K\"\n"
                               "    message 2 0 15 \"zz%K\"\n"
                               "idle:\n"
                               "    yield\n"
                               "    jump idle\n");
    start_with_instant_text();
    run_game_frames(10);
    ASSERT_EQ(page_record.page_mode, 1);
    ASSERT_STREQ(message_state.text, "xy");
    EXPECT_EQ(presented_pixel(50 + 2, 52 + 4), WHITE) << "the name line";
    EXPECT_EQ(presented_pixel(50 + 2, 89 + 4), WHITE) << "the text below it";
    click(400, 300);
    run_game_frames(5);
    ASSERT_STREQ(message_state.text, "zz");
    EXPECT_EQ(presented_pixel(50 + 2, 52 + 4), WHITE) << "the page keeps the first message";
    EXPECT_EQ(presented_pixel(50 + 2, 126 + 4), WHITE) << "the second one below";
    EXPECT_EQ(backlog.entries[1].page_line, 2);
    EXPECT_EQ(stop_game(), 0);
}

// A digest of each of the next passes' frames, the click-wait icon started
// alike (it turns on a clock of its own).
static std::vector<uint64_t> watch_frames(int passes)
{
    click_wait_frame = 0;
    click_wait_step_ms = get_clock_ms();
    std::vector<uint64_t> seen;
    for (int i = 0; i < passes && run_game_frames(1) == 1; i++) {
        std::vector<uint32_t> frame;
        int w = 0, h = 0;
        EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
        uint64_t d = 1469598103934665603ull;
        for (uint32_t p : frame)
            d = (d ^ (p & 0xFFFFFF)) * 1099511628211ull;
        seen.push_back(d);
    }
    return seen;
}

// Saved in page mode after the backlog, the glossary's detail and its list
// were opened from the story and closed again: a new start of the program with a new
// process's records loads the page as the play showed it on, and its link
// leads into the glossary again.
TEST(LogStory, ASlotSavedAfterTheLogAndTheGlossaryGoesOnAsThePlay)
{
    const char *script = "    page_mode 2\n"
                         "    message 1 0 15 \"first%K\"\n"
                         "    message_name 2 0 15 15 \"NM\" \"second %TS004lake%TE%K\"\n"
                         "idle:\n"
                         "    yield\n"
                         "    jump idle\n";
    install_game("log_load", script);
    start_with_instant_text();
    run_game_frames(5);
    click(400, 500);
    run_game_frames(3);
    ASSERT_STREQ(message_state.text, "second lake");
    move_mouse(400, 300);
    turn_mouse_wheel(1);
    run_game_frames(32);
    ASSERT_EQ(backlog.open, 1);
    click(49 + 12 * 7 + 6, 24 + 33 * 14 + 10);
    run_game_frames(30);
    ASSERT_EQ(keyword_detail_open, 1);
    for (int i = 0; i < 2; i++) {
        click(400, 300, 3);
        run_game_frames(30);
    }
    ASSERT_EQ(keyword_list_open, 0);
    ASSERT_TRUE(message_state.waiting);
    ASSERT_TRUE(save_game(1, 0));
    const std::vector<uint64_t> play = watch_frames(30);
    ASSERT_EQ(link_hotspots.count, 1);
    ASSERT_EQ(stop_game(), 0);

    setup_save_folder();
    std::string folder;
    resolve_game_path(save_folder, &folder);
    const std::string kept = make_test_folder("log-load-saves");
    ASSERT_EQ(system(("cp '" + folder + "'/* '" + kept + "'/").c_str()), 0);
    reset_engine_state();
    install_game("log_load_again", script);
    setup_save_folder();
    resolve_game_path(save_folder, &folder);
    ASSERT_EQ(system(("cp '" + kept + "'/* '" + folder + "'/").c_str()), 0);
    use_fake_fonts(1);
    ASSERT_TRUE(start_game({"/lsave001.sorvaneSave-Varnholt"}, 1000));
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 2; // the load's transition at once
    EXPECT_EQ(keyword_state[4], 2) << "viewed, as the system file keeps it";
    const std::vector<uint64_t> loaded = watch_frames(30);
    ASSERT_EQ(loaded.size(), play.size());
    // The load's transition takes the first pass.
    for (size_t i = 1; i < play.size(); i++)
        if (loaded[i] != play[i]) {
            ADD_FAILURE() << "the frame " << i << " passes after the load differs";
            break;
        }
    ASSERT_EQ(link_hotspots.count, 1);
    EXPECT_EQ(link_hotspots.items[0].keyword, 4);
    const Rect r = link_hotspots.items[0].rect;
    click(r.left + 3, r.top + 3);
    run_game_frames(30);
    EXPECT_EQ(keyword_detail_open, 1);
    EXPECT_EQ(keyword_current, 4);
    EXPECT_EQ(stop_game(), 0);
}
