// The bottom window and the choice window: placement rules and a drawn
// message on a device without presentation (no skin: the scene shows
// through the window).
#include "tests/text/text_fixture.h"

#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "graphics/blend.h"
#include "scene/mask_rect.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/draw_text.h"
#include "text/message_window.h"
#include "text/read_flags.h"

// Draws the message and choice windows on plane 1 and reads single pixels back to check where
// text, bars and background fall, beside direct checks of the placement functions and of the byte
// layout of saved records. In the window fixture, show fills the global message state, parses it
// and lays it out; frames then moves a virtual clock, repaints the scene and draws one pass at a
// time. The windows work on globals such as message_state, choice_state, config_values and
// window_skin, so a test sets the ones it relies on before it draws.
TEST(WindowPlacement, NamesLinesAndBars)
{
    // A name is centred on x 141 at 10 pixels a byte, so its start is 141 - 5 * bytes: 20 bytes
    // give 41, 4 give 121.
    EXPECT_EQ(name_x(20), 41);
    EXPECT_EQ(name_x(4), 121);
    EXPECT_EQ(name_x(24), 21);
    EXPECT_EQ(line_start_x(1, 624), 49) << "a centred full line";
    // Alignment 1 halves the room left in the 624 pixel line: 49 + (624 - 100) / 2 = 311.
    // Alignment 2 takes all of it: 49 + 524 = 573.
    EXPECT_EQ(line_start_x(1, 100), 311);
    EXPECT_EQ(line_start_x(2, 100), 573);
    // A line wider than 624 would start left of the margin at -27; the start is held at 49
    // instead.
    EXPECT_EQ(line_start_x(2, 700), 49);
    EXPECT_EQ(line_start_x(0, 10), 49);

    // Bars stand 66 pixels apart whatever their count, and the first moves up as bars are added:
    // 67 with two, 4 with four.
    EXPECT_EQ(choice_bar_y(2, 0), 67);
    EXPECT_EQ(choice_bar_y(2, 1), 133);
    EXPECT_EQ(CHOICE_AREA_Y + choice_bar_y(2, 1), 251);
    const int four[] = {4, 70, 136, 202};
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(choice_bar_y(4, k), four[k]);
    // Item text is centred on 332, half the 664 pixel area, at 12 pixels a byte: 332 - 20 * 6 =
    // 212.
    EXPECT_EQ(choice_text_x(20), 212);
}

// Gives a test a device without a window, the planes the two windows draw on, and cleared window
// and choice state. Plane 1 is the 800 x 600 scene that the pixel checks read.
class WindowTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        smooth_text_enabled = 1;
        // From here time moves only when a test advances it, so the number of passes a fade takes
        // does not depend on the machine's speed.
        enable_virtual_clock(1, 1000);
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        create_plane(1, 800, 600);
        for (int p : {2, 3, 4})
            create_plane(p, 800, 200);
        create_plane(CHOICE_AREA_PLANE, 664, 261);
        create_plane(CHOICE_TEXT_PLANE, 664, 261);
        ASSERT_EQ(create_message_window_buffers(), 1);
        // These records are globals that outlive a test; a fade or an item left by the one before
        // would change what the first pass draws.
        memset(&message_window_state, 0, sizeof message_window_state);
        memset(&choice_state, 0, sizeof choice_state);
        memset(&choice_fade, 0, sizeof choice_fade);
        // Puts the window at the bottom of the 600 line scene, which is why the pixel checks below
        // add 400 to a row inside the window.
        config_values.values[CONFIG_MSG_POS_Y] = 400;
        config_values.values[CONFIG_MSG_SPEED] = 4;
        config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
        strcpy(config_values.FontName, "FakeMing");
        create_standard_glyph_caches();
    }
    void TearDown() override
    {
        free_message_window_buffers();
        release_device();
        enable_virtual_clock(0, 0);
        TextTest::TearDown();
    }
    // Masks off the top byte, so only the colour is compared. The value read has the reverse byte
    // order of fill_plane's argument: a fill with 0x00402010 reads back as 0x102040.
    static uint32_t scene(int x, int y) { return read_surface_pixel(plane_surface(1), x, y) & 0xFFFFFF; }
    // Makes markup the current message and starts showing its window; nothing is drawn until
    // frames or a choice draw runs. A null name gives a message without a name line. Settings such
    // as speed and effect skip are best set before the call.
    void show(const char *name, const std::string &markup)
    {
        reset_message_for_text(markup.c_str());
        message_state.has_name = name != nullptr;
        if (name)
            copy_message_text(message_state.name, name);
        message_state.name_colour = 15;
        message_state.text_colour = 15;
        // Ruby is parsed before the message codes, and the layout comes last because it works on
        // the text both have parsed.
        parse_ruby(message_state.text, 0);
        parse_message_codes(15, message_state.text, 0, 0);
        layout_message_text();
        message_state.waiting = message_state.shown = 1;
        message_state.full_redraw = 1;
        show_message_window();
    }
    // Runs n passes of 15 ms each. The scene is painted anew before every draw, so a pixel shows
    // that pass alone and not text left from an earlier one.
    void frames(int n)
    {
        for (int i = 0; i < n; i++) {
            advance_virtual_clock(15);
            fill_plane(1, 0x00402010);
            draw_message_window(1, 0, 15);
        }
    }
};

TEST_F(WindowTest, NamedMessageAppearsAtItsPlaces)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    show("NAME", "%K" ZH "a\\n" WEN);
    frames(3);
    EXPECT_EQ(message_state.complete, 1);
    const uint32_t white = 0xFFFFFF, back = 0x102040;
    // The extra 1 in x and y steps off the cell's edge into the glyph. The x 121 is name_x of the
    // four bytes of NAME.
    EXPECT_EQ(scene(121 + 1, 400 + 22 + 1), white) << "the name at x 121, y 22 (cell 10 x 24)";
    EXPECT_EQ(scene(120, 400 + 30), back);
    EXPECT_EQ(scene(49 + 1, 400 + 86 + 1), white) << "line 0 at x 49, y 86";
    EXPECT_EQ(scene(48, 400 + 95), back);
    // The two-byte character takes 24 pixels, so the next cell starts at 49 + 24 = 73.
    EXPECT_EQ(scene(49 + 24 + 1, 400 + 90), white) << "the single byte after the pair";
    EXPECT_EQ(scene(49 + 1, 400 + 86 + 24 + 9 + 1), white) << "line 1 at y 86 + 24 + 9";
    EXPECT_EQ(scene(49 + 1, 300), back) << "nothing outside the window";
    EXPECT_EQ(message_state.waiting, 1) << "%K waits for the player";
}

// Newline markers that open no line of their own: after a line that fills
// the window's width exactly, a second one in a row, one at the start. The
// lines stand at y 86, 119 and 152, each from x 49, revealed at once or
// over frames.
TEST_F(WindowTest, MarkersThatOpenNoLineLeaveNoEmptyLine)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    // 52 single bytes of 12 pixels make 624, exactly the width of a line, so the text has already
    // wrapped when the marker is met.
    const std::string full_a(52, 'a'), full_b(52, 'b');
    struct {
        std::string markup;
        int cells[3]; // of lines 0, 1, 2
    } cases[] = {
        {full_a + "\\n" + full_b + "\\nc", {52, 52, 1}},
        {"a\\n\\nbb", {1, 2, 0}},
        {"\\nab", {2, 0, 0}},
    };
    const uint32_t white = 0xFFFFFF;
    for (int speed : {4, 3}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.markup + " at speed " + std::to_string(speed));
            config_values.values[CONFIG_MSG_SPEED] = speed;
            show(nullptr, "%K" + c.markup);
            // Complete alone is not enough at the slower speed, since the last glyphs may still be
            // fading. The limit of 400 passes makes a message that never finishes fail below
            // instead of hanging.
            for (int n = 0; n < 400 && (!message_state.complete || glyph_fades_pending()); n++)
                frames(1);
            frames(1);
            ASSERT_EQ(message_state.complete, 1);
            for (int line = 0; line < 3; line++) {
                int y = 400 + 86 + 33 * line + 4;
                // Cell 52 lies just past a full line and must stay background, which catches a
                // glyph drawn beyond the width.
                for (int cell = 0; cell < 53; cell++)
                    EXPECT_EQ(scene(49 + 12 * cell + 4, y) == white, cell < c.cells[line])
                        << "line " << line << ", cell " << cell;
            }
        }
    }
}

TEST_F(WindowTest, TextFadesInOverItsFrames)
{
    config_values.values[CONFIG_MSG_SPEED] = 2; // fades of 15 frames
    show(nullptr, "ab");
    // Ends the window's own fade at once. No text is drawn while it runs, so the first pass would
    // otherwise show no glyph at all.
    message_window_state.fading = 0;
    frames(1);
    uint32_t first = scene(50, 487);
    EXPECT_NE(first, 0xFFFFFFu) << "a new glyph starts faint";
    // 20 passes are more than the 15 of the fade, so the glyph must have reached its full colour.
    frames(20);
    EXPECT_EQ(scene(50, 487), 0xFFFFFFu);
    EXPECT_EQ(glyph_fades_pending(), 0);
}

TEST_F(WindowTest, ShowFadeTakesItsSteps)
{
    // Variable 972 holds the length of the window's fade in milliseconds.
    script_vars[972] = 300;
    show(nullptr, "ab");
    int passes = 0;
    // The bound of 100 turns a fade that never ends into a failed count.
    while (message_window_state.fading && passes < 100) {
        frames(1);
        passes++;
    }
    EXPECT_EQ(passes, 20) << "300 ms of 15 ms steps";
    EXPECT_EQ(message_state.revealed_bytes, 0) << "nothing else is drawn while the window fades";
    // Back to 0, the default length, because script variables are global and this fixture's own
    // set-up does not clear them.
    script_vars[972] = 0;
}

TEST_F(WindowTest, PlacementOfTheWindow)
{
    // The window is 200 lines high, so on a 600 line screen 400 is the lowest place that shows it
    // whole; 450 is pulled back to it.
    config_values.values[CONFIG_MSG_POS_Y] = 450;
    EXPECT_EQ(get_message_window_position().y, 400);
    // The settings 1 to 11 spread over 0 to 255 and values outside are held at the ends. For 6 it
    // is (6 - 1) * 255 / 10 = 127.5, cut to 127.
    const int alphas[][2] = {{1, 0}, {11, 255}, {6, 127}, {0, 0}, {40, 255}};
    for (const auto &a : alphas) {
        config_values.values[CONFIG_MSG_ALPHA] = a[0];
        EXPECT_EQ(window_alpha(), a[1]) << "MsgAlpha " << a[0];
    }
    EXPECT_EQ(hit_test_message_window(450, 100), -1) << "no skin, no buttons";
}

// A skin frame blended at the window alpha shows what its mask scaled by
// that alpha for the draw gives, and the mask is left as it was: masks
// larger and smaller than the frame, at a half and at the full alpha (which
// still scales by 255 / 256).
TEST_F(WindowTest, SkinFramesBlendThroughTheirMaskScaledByTheAlpha)
{
    struct Case {
        int mask_width, mask_height, alpha;
    };
    // The third case has a mask of exactly the frame's size at alpha 1, the smallest alpha that is
    // not zero.
    for (const Case c : {Case{40, 7, 127}, Case{30, 4, 255}, Case{37, 5, 1}}) {
        SCOPED_TRACE("mask " + std::to_string(c.mask_width) + " x " + std::to_string(c.mask_height));
        ASSERT_EQ(create_plane(SKIN_FIRST_PLANE, 37, 5), 1);
        fill_plane(SKIN_FIRST_PLANE, 0x20A0F0);
        SkinFrame &f = window_skin.frames[0];
        f = SkinFrame{37, 5, 0, 0, {}};
        ASSERT_EQ(create_mask_buffer(&f.mask, c.mask_width, c.mask_height), 1);
        // 37 is odd, so the byte values do not repeat within 256 entries, and the 280 bytes of the
        // largest mask take in every value from 0 to 255.
        for (int i = 0; i < c.mask_width * c.mask_height; i++)
            f.mask.bytes[i] = (uint8_t)(i * 37 + 11);
        std::vector<uint8_t> mask_before(f.mask.bytes, f.mask.bytes + c.mask_width * c.mask_height);
        window_skin.frame_count = 1;
        for (int p : {2, 3})
            fill_plane(p, 0x406080);

        // Plane 2 gets the frame from the function under test. Plane 3 gets it by scaling the mask
        // in place, blending, and restoring the mask.
        blend_skin_frame(2, 0, 3, 4, c.alpha);
        Rect all = {0, 0, 37, 5};
        MaskRectBackup backup;
        scale_mask_rect(&all, &backup, c.alpha, &f.mask);
        blend_planes(3, 3, SKIN_FIRST_PLANE, {3, 4}, {3, 4}, {0, 0}, {37, 5}, 255, &f.mask, BLEND_MASK);
        // Must come before the comparison with mask_before, as scale_mask_rect changed the mask's
        // own bytes.
        restore_mask_rect(&backup);

        EXPECT_EQ(std::vector<uint8_t>(f.mask.bytes, f.mask.bytes + c.mask_width * c.mask_height), mask_before);
        int differing = 0;
        // Whole planes are compared, not just the 37 x 5 frame, so a pixel written outside it
        // counts too.
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 800; x++)
                differing += read_surface_pixel(plane_surface(2), x, y) != read_surface_pixel(plane_surface(3), x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_NE(read_surface_pixel(plane_surface(2), 4, 5) & 0xFFFFFF, 0x406080u) << "the frame shows";
        // The skin is global: with the count at 0 later draws find no frame, and the mask is freed
        // before the next case overwrites its record.
        window_skin.frame_count = 0;
        free_mask_buffer(&f.mask);
        release_plane(SKIN_FIRST_PLANE);
    }
}

TEST_F(WindowTest, ChoiceItemsShowInTheirColours)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    choice_state.shown = 1;
    choice_state.count = 2;
    choice_state.enabled_count = 2;
    choice_state.items_dirty = 1;
    for (int i = 0; i < 2; i++) {
        choice_state.items[i].enabled = 1;
        choice_state.items[i].message_id = (uint16_t)(10 + i);
        strcpy(choice_state.items[i].text, i == 0 ? "yes" : "no");
    }
    choice_state.items[0].hovered = 1;
    message_state.read_block = 0;
    // 11 is the message id of item 1, so that item counts as read while item 0, with id 10, does
    // not.
    mark_message_read(11, 1);
    // The item under the pointer takes colour 12, a read one 13, and one that is neither 15.
    EXPECT_EQ(choice_item_colour(0), 12);
    EXPECT_EQ(choice_item_colour(1), 13) << "read before";
    choice_state.items[1].message_id = 12;
    EXPECT_EQ(choice_item_colour(1), 15);
    fill_plane(1, 0);
    draw_choice_window(1, 1, 1);
    // "yes": 3 bytes centred on 332, the first item's bar at y 67.
    int x = CHOICE_AREA_X + choice_text_x(3) + 1, y = CHOICE_AREA_Y + 67 + 22 + 1;
    // The table keeps a colour's bytes lowest first, so index 2 goes on top to match the pixel
    // read back.
    EXPECT_EQ(scene(x, y), (uint32_t)text_colours_top[12][2] << 16 | text_colours_top[12][1] << 8 |
                               text_colours_top[12][0]);
    EXPECT_EQ(hit_test_choice_window(400, CHOICE_AREA_Y + 133 + 5), 1);
    EXPECT_EQ(hit_test_choice_window(400, CHOICE_AREA_Y + 10), -1);
}

// A bar blended at half strength: after the fade-in it shows as it does when
// the choice is composed afresh (a load, a move of the selection), not blended
// a second time over the fade's last step.
TEST_F(WindowTest, ChoiceBarsAfterTheFadeInLookAsComposedAfresh)
{
    ASSERT_EQ(create_plane(CHOICE_BAR_PLANE, 664, 63), 1);
    fill_plane(CHOICE_BAR_PLANE, 0x00C0C0C0);
    ASSERT_EQ(create_mask_buffer(&window_skin.choice_masks[0], 664, 63), 1);
    // 128 of 255 is about half strength, where a second blend of the bar would visibly change the
    // pixel; with a full mask it would not.
    memset(window_skin.choice_masks[0].bytes, 128, 664 * 63);
    choice_state.shown = 1;
    choice_state.count = choice_state.enabled_count = 1;
    choice_state.items[0].enabled = 1;
    choice_state.items_dirty = 1;
    choice_fade = {1, 1, 1};
    const int x = CHOICE_AREA_X + 20, y = CHOICE_AREA_Y + choice_bar_y(1, 0) + 5;
    // Runs at least 12 passes and on until the fade has stopped. The scene is repainted on each,
    // so only the bar's own plane can carry a double blend over.
    for (int i = 0; i < 12 || choice_fade.running; i++) {
        fill_plane(1, 0x00402010);
        draw_choice_window(1, 1, 1);
    }
    const uint32_t after_fade = scene(x, y);
    // Asks for the items to be composed again, this time with no fade running.
    choice_state.items_dirty = 1;
    fill_plane(1, 0x00402010);
    draw_choice_window(1, 1, 1);
    EXPECT_EQ(after_fade, scene(x, y));
    // Guards against both reads being equal merely because no bar was drawn.
    EXPECT_NE(scene(x, y), 0x102040u);
    free_mask_buffer(&window_skin.choice_masks[0]);
    choice_state = ChoiceState{};
}

// Behind a choice the bottom window shows the newest logged message (not the
// message state): rebuilt when window_dirty is set, its text drawn again only
// with the redraw flag, nothing rebuilt while the newest entry is a choice or
// the log is empty, and nothing copied while the window fades. The choice's
// fade shows a hidden window unless a choice was logged last.
TEST_F(WindowTest, BottomWindowBehindAChoiceShowsTheNewestLoggedMessage)
{
    config_values.values[CONFIG_EFFECT_SKIP] = 1;
    clear_backlog();
    show("NAME", ZH "a\\n" WEN);
    // Logs the message as it now stands in the message state, so it has to come before the next
    // show replaces it.
    record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    show(nullptr, "q"); // the message state differs from the log
    choice_state.shown = 1;
    choice_state.count = choice_state.enabled_count = 1;
    choice_state.items[0].enabled = 1;
    strcpy(choice_state.items[0].text, "go");
    choice_state.items_dirty = choice_state.window_dirty = 1;

    // The scene fills as they read back: 0x00402010 gives back, 0x00104020 gives other.
    const uint32_t white = 0xFFFFFF, back = 0x102040, other = 0x204010;
    struct Spot {
        int x, y; // in the window
        const char *what;
    };
    const Spot text_spots[] = {{121 + 1, 22 + 1, "the name at x 121, y 22"},
                               {49 + 1, 86 + 1, "line 0 at (49, 86)"},
                               {49 + 24 + 1, 86 + 1, "the single byte after the pair"},
                               {49 + 1, 86 + 24 + 9 + 1, "line 1 at y 86 + 24 + 9"}};
    auto draw = [&](uint32_t scene_colour, int redraw_window) {
        fill_plane(1, scene_colour);
        draw_choice_window(1, 1, redraw_window);
    };
    auto expect_text = [&](uint32_t colour, const char *when) {
        for (const Spot &s : text_spots)
            EXPECT_EQ(scene(s.x, 400 + s.y), colour) << s.what << " " << when;
    };

    draw(0x00402010, 1);
    expect_text(white, "after the first draw");
    EXPECT_EQ(scene(48, 400 + 90), back) << "the scene shows through a window without skin";
    EXPECT_EQ(choice_state.window_dirty, 0);
    // The scene is now another colour, yet the checks expect the old one: with window_dirty clear,
    // the window is copied as it was built, background included.
    draw(0x00102040, 1);
    expect_text(white, "copied again on the next frame");
    EXPECT_EQ(scene(48, 400 + 90), back) << "the background as built";

    // Without the redraw flag the text plane stays: the old text over the
    // background built anew.
    clear_backlog();
    show(nullptr, "x");
    record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    choice_state.window_dirty = 1;
    // The background is rebuilt from the new scene while the text plane keeps the old name and
    // lines, so all four spots stay white.
    draw(0x00104020, 0);
    expect_text(white, "the text plane kept");
    EXPECT_EQ(scene(48, 400 + 90), other);
    // The draw before has used up the flag, so it is set again to have the window rebuilt with its
    // text.
    choice_state.window_dirty = 1;
    draw(0x00104020, 1);
    EXPECT_EQ(scene(49 + 1, 400 + 86 + 1), white) << "the new entry's text";
    EXPECT_EQ(scene(121 + 1, 400 + 22 + 1), other) << "an entry without a name";

    // A choice logged last, or an empty log: plane 2 stays as it is.
    record_backlog(BACKLOG_CHOICE, nullptr, 0, 0, 0);
    choice_state.window_dirty = 1;
    draw(0x00402010, 1);
    // The flag stays set when there is no message to build from, so the rebuild is still due once
    // one is logged.
    EXPECT_EQ(choice_state.window_dirty, 1);
    EXPECT_EQ(scene(48, 400 + 90), other) << "the window as last built";
    clear_backlog();
    draw(0x00402010, 1);
    EXPECT_EQ(choice_state.window_dirty, 1);

    // While the window fades its fade draws it: nothing is copied.
    message_window_state.fading = 1;
    draw(0x00402010, 1);
    // The spot shows the bare scene; had the window been copied, it would show what was last
    // built.
    EXPECT_EQ(scene(49 + 1, 400 + 86 + 1), back);
    message_window_state.fading = 0;

    // The choice's fade shows the window only for a logged message.
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    record_backlog(BACKLOG_CHOICE, nullptr, 0, 0, 0);
    message_window_state.visible = 0;
    choice_fade = {1, 1, 1};
    draw(0x00402010, 1);
    EXPECT_EQ(message_window_state.visible, 0) << "a choice logged last";
    show(nullptr, "x");
    // show has just made the window visible; this hides it again, so that only the choice's fade
    // can bring it back.
    message_window_state = MessageWindowState{};
    record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
    // Emptied after the logging, which reads it. The window can now be shown only on the strength
    // of the log.
    message_state = MessageState{};
    choice_fade = {1, 1, 1};
    draw(0x00402010, 1);
    EXPECT_EQ(message_window_state.visible, 1) << "a message logged last";
    clear_backlog();
}

TEST(ChoiceRecord, SaveLayoutRoundTripsAndRefusesBadItems)
{
    ChoiceState s = {};
    s.shown = 1;
    s.count = 2;
    s.enabled_count = 1;
    s.items[0] = {};
    s.items[0].enabled = 1;
    s.items[0].type = 6;
    s.items[0].jump_target = 0x1234;
    s.items[0].message_id = 77;
    strcpy(s.items[0].text, "go");
    s.items[1].type = 7;
    strcpy(s.items[1].script_name, "NEXT");
    std::vector<uint8_t> b(CHOICE_STATE_BYTES);
    write_choice_state(&s, b.data());
    // A saved record is a 20 byte head followed by items of 1312 bytes. In an item, the type is at
    // 4, the jump target at 12, the message id at 16, the text at 26 and the script name at 26 +
    // 1024 = 1050.
    EXPECT_EQ(b[20 + 4], 6);
    EXPECT_EQ(b[20 + 12], 0x34);
    EXPECT_EQ(b[20 + 16], 77);
    EXPECT_EQ(b[20 + 26], 'g');
    EXPECT_EQ(b[20 + 1312 + 1050], 'N');
    ChoiceState back;
    ASSERT_EQ(read_choice_state(b.data(), b.size(), &back), 1);
    // Compares the whole records, so the zero bytes behind the short texts must come back as well.
    EXPECT_EQ(memcmp(&back, &s, sizeof s), 0);
    struct Damage {
        size_t at;
        // Single bytes that make a record invalid: two in the head, then in item 0 a type of 9, a
        // second type byte of 7 (0x0706 in all), and a text with no end.
        uint8_t value;
    } damages[] = {{12, 5}, {16, 3}, {20 + 4, 9}, {20 + 5, 7}, {20 + 26 + 1023, 'x'}};
    for (const Damage &d : damages) {
        std::vector<uint8_t> bad = b;
        bad[d.at] = d.value;
        bad[20 + 26 + 1023] = d.at == 20 + 26 + 1023 ? 'x' : 0;
        // Changing the last byte alone would still leave the zero after "go" as an end, so the
        // whole 1024 byte field is filled.
        if (d.at == 20 + 26 + 1023)
            memset(&bad[20 + 26], 'x', 1024);
        EXPECT_EQ(read_choice_state(bad.data(), bad.size(), &back), 0) << d.at;
    }
}

TEST(FaceRecordSave, KeepsTheNameOnly)
{
    FaceRecord f = {};
    f.loaded = 1;
    f.drawn = 1;
    strcpy(f.name, "face01");
    std::vector<uint8_t> b(FACE_RECORD_BYTES);
    write_face_record(&f, b.data());
    // The record was written with loaded and drawn set, but the saved byte here is 0; the name
    // starts at byte 16.
    EXPECT_EQ(b[8], 0);
    EXPECT_EQ(b[16], 'f');
    FaceRecord back;
    ASSERT_EQ(read_face_record(b.data(), b.size(), &back), 1);
    EXPECT_STREQ(back.name, "face01");
    EXPECT_EQ(back.drawn, 0) << "composed again after a load";
    b[16] = '.';
    b[17] = '.';
    // Ends the name after two dots, so the record holds ".." and not the rest of the old name.
    b[18] = 0;
    EXPECT_EQ(read_face_record(b.data(), b.size(), &back), 0) << "not a plain name";
    // Fills the name's 16 bytes with letters and leaves no zero among them.
    memset(&b[16], 'a', 16);
    EXPECT_EQ(read_face_record(b.data(), b.size(), &back), 0) << "unterminated";
}
