// The window's buttons, the click-wait icon and the mode indicators over a
// skin made of solid frames in memory: frame f is grey f + 100, 8 x 8, at
// (8 f, 20) in the window, the indicators' frames 31.. at (8 (f - 31), 0).
#include "tests/text/text_fixture.h"

#include <vector>

#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/layer.h"
#include "scene/mask_rect.h"
#include "script/compose.h"
#include "script/transition.h"
#include "script/frame_timers.h"
#include "script/mouse_dispatch.h"
#include "text/backlog.h"
#include "text/window_buttons.h"
#include "tests/graphics/graphics_fixture.h"

// Checks the buttons, the click-wait icon and the mode indicators by their states, their timers
// and the pixels they leave on plane 1. SetUp builds the skin first, the buttons from it, and
// their starting states last. A test then changes the game's globals or hovered_window_part, lets
// update_window_buttons choose the states and draw, and moves time on by hand with
// step_window_button_timers or the first argument of draw_mode_indicators. Planes are cleared
// between draws wherever an earlier picture could pass for a new one.
class ButtonsTest : public TextTest {
protected:
    void SetUp() override
    {
        TextTest::SetUp();
        ASSERT_EQ(create_windowed_device(nullptr, 0), 1);
        ASSERT_EQ(create_plane(1, 800, 600), 1);
        fill_plane(1, 0);
        window_skin.frame_count = 41;
        for (int f = 0; f < 41; f++) {
            SkinFrame &frame = window_skin.frames[f];
            frame = SkinFrame{};
            frame.width = f == 0 ? 800 : 8;
            frame.height = f == 0 ? 200 : 8;
            // Frame 12 lands at (96, 20), frame 21 at (168, 20) and frame 36 at (40, 0). A
            // button's states so stand at different places, and a pixel tells which of them was
            // drawn.
            frame.x = f == 0 ? 0 : f >= 31 ? 8 * (f - 31) : 8 * f;
            frame.y = f == 0 || f >= 31 ? 0 : 20;
            ASSERT_EQ(create_plane(SKIN_FIRST_PLANE + f, frame.width, frame.height), 1);
            uint32_t grey = (uint32_t)(f + 100);
            // The same value in all three channels lets grey_at read just the low byte: 112 means
            // frame 12.
            fill_plane(SKIN_FIRST_PLANE + f, grey | grey << 8 | grey << 16);
            ASSERT_EQ(create_mask_buffer(&frame.mask, frame.width, frame.height), 1);
            // Full masks bring a frame's exact grey to the screen once no fade is running.
            memset(frame.mask.bytes, 255, (size_t)frame.width * frame.height);
        }
        // The buttons take their planes and rectangles from the skin's frames, so the table must
        // be complete first.
        create_window_buttons();
        config_values.values[CONFIG_MSG_POS_Y] = 400;
        config_values.values[CONFIG_SKIP_ICON] = 1;
        hovered_window_part = 0;
        memset(&auto_mode, 0, sizeof auto_mode);
        memset(&vm_timer, 0, sizeof vm_timer);
        memset(&mode_indicators, 0, sizeof mode_indicators);
        clear_backlog();
        // Comes last, so that the first states rest on the cleared flags and log and not on what
        // the test before left.
        refresh_window_button_states();
    }
    void TearDown() override
    {
        for (SkinFrame &f : window_skin.frames)
            free_mask_buffer(&f.mask);
        // The skin is a global; the count must not outlive the masks just freed.
        window_skin.frame_count = 0;
        free_window_buttons();
        free_click_wait_mask();
        forget_spare_mask_copy();
        release_device();
        TextTest::TearDown();
    }
    // States run 0 disabled, 1 normal, 2 hovered, 3 on.
    static const ButtonFrame &frame_of(int button, int state) { return window_buttons[button].frames[state]; }
    static uint32_t grey_at(int x, int y) { return read_surface_pixel(plane_surface(1), x, y) & 0xFF; }
};

TEST_F(ButtonsTest, FramesComeFromTheSkinTable)
{
    // Button 1 (quick save): disabled 2, normal 11, hovered 20, on 28.
    EXPECT_EQ(frame_of(1, 0).plane, SKIN_FIRST_PLANE + 2);
    // The first three states take nine frames each, from 1, 10 and 19, so button 1 has 2, 11 and
    // 20, and button 8's normal frame is 10 + 8 = 18. The on frames follow no such step.
    EXPECT_EQ(frame_of(1, 3).plane, SKIN_FIRST_PLANE + 28);
    EXPECT_EQ(frame_of(1, 2).rect.left, 160);
    // A plane of -1 marks a state without a picture; code that walks the frames has to skip it.
    EXPECT_EQ(frame_of(0, 3).plane, -1) << "quick load has no on state";
    EXPECT_EQ(frame_of(7, 3).plane, SKIN_FIRST_PLANE + 40);
    EXPECT_EQ(frame_of(6, 3).plane, SKIN_FIRST_PLANE + 39);
    EXPECT_EQ(frame_of(8, 1).plane, SKIN_FIRST_PLANE + 18);
}

TEST_F(ButtonsTest, HoverCrossFadesAndReversesFromWhereItWas)
{
    // Save (button 2): normal frame 12, hovered frame 21.
    ASSERT_EQ(window_buttons[2].state, BUTTON_NORMAL);
    update_window_buttons();
    EXPECT_EQ(grey_at(96 + 2, 420 + 2), 112u) << "the normal frame, no fade";
    // Parts count from 1 and buttons from 0, so part 3 is button 2; 0 means no part.
    hovered_window_part = 3;
    update_window_buttons();
    EXPECT_EQ(window_buttons[2].state, BUTTON_HOVERED);
    const ButtonFrame &hover = frame_of(2, 2), &normal = frame_of(2, 1);
    EXPECT_EQ(hover.fade.active, 1);
    EXPECT_EQ(hover.fade.period, 150u);
    EXPECT_EQ(hover.fade_dir, 1);
    EXPECT_EQ(normal.fade_dir, 0);
    EXPECT_EQ(normal.alpha_from, 255);
    // Five steps of 15 ms, half of the 150 ms period.
    step_window_button_timers(5); // 75 ms
    EXPECT_DOUBLE_EQ(counter_ratio(&hover.fade), 0.5);

    // Half-way off the button again: the normal frame comes back from the
    // alpha it had reached in the 75 ms the fade had run.
    hovered_window_part = 0;
    update_window_buttons();
    EXPECT_EQ(window_buttons[2].state, BUTTON_NORMAL);
    EXPECT_EQ(normal.fade_dir, 1);
    // The normal frame was going out from 255 and half of it is left: 127 after truncation. The
    // range is the 128 still missing to 255, so the fade ends exactly at full.
    EXPECT_EQ(normal.alpha_from, 127);
    EXPECT_EQ(normal.alpha_range, 128);
    // The way back takes the 75 ms the fade had run, while the frame now going out keeps the whole
    // 150 ms.
    EXPECT_EQ(normal.fade.period, 75u);
    EXPECT_EQ(hover.fade_dir, 0);
    EXPECT_EQ(hover.alpha_from, 127);
    EXPECT_EQ(hover.fade.period, 150u);
    // Ten steps are 150 ms, enough to end the longer of the two fades.
    step_window_button_timers(10);
    EXPECT_EQ(normal.fade.active, 0);
    EXPECT_EQ(hover.fade.active, 0);
    // Without clearing, the half-faded frame drawn earlier would still be on the plane and the
    // check for 0 would fail.
    fill_plane(1, 0);
    update_window_buttons();
    EXPECT_EQ(grey_at(96 + 2, 420 + 2), 112u);
    EXPECT_EQ(grey_at(168 + 2, 420 + 2), 0u) << "the hovered frame is gone";

    // Skipping changes states at once.
    message_state.skip_mode = 1;
    hovered_window_part = 3;
    update_window_buttons();
    EXPECT_EQ(frame_of(2, 2).fade.active, 0);
}

// The buttons faded with the window, each state's frames with random pixels
// and masks of a width that takes both the vector steps and the last bytes,
// draw as the frame blended through its own mask scaled in place, at odd
// progresses and at the whole one.
TEST_F(ButtonsTest, ButtonsFadedWithTheWindowBlendThroughTheirScaledMasks)
{
    enum { SCENE = 2040, REFERENCE = 2039, W = 37, H = 13 };
    uint32_t seed = 3;
    for (int f = 1; f <= 40; f++) {
        SkinFrame &frame = window_skin.frames[f];
        // The button states tested here use frames 1 to 28, 39 and 40; the frames between keep
        // what SetUp gave them.
        if (f >= 29 && f <= 38)
            continue;
        // The old mask is 8 x 8 and has to go before one of the new size takes its place.
        free_mask_buffer(&frame.mask);
        frame.width = W;
        frame.height = H;
        // Nine frame numbers in a row give nine different remainders, so a state's frames never
        // overlap and the drawing order cannot matter. The furthest ends at 9 * 80 + 3 + 37 = 760,
        // inside the window.
        frame.x = (f % 10) * 80 + 3;  // apart within each state's frames
        frame.y = 31;
        ASSERT_EQ(create_plane(SKIN_FIRST_PLANE + f, W, H), 1);
        fill_random_pixels(plane_surface(SKIN_FIRST_PLANE + f), (uint32_t)f);
        ASSERT_EQ(create_mask_buffer(&frame.mask, W, H), 1);
        for (int i = 0; i < W * H; i++) {
            // A fixed seed and unsigned wrap-around give the same masks on every run. The byte
            // comes from bits 16 to 23, since the low bits of such a generator repeat after few
            // steps.
            seed = seed * 1103515245u + 12345u;
            frame.mask.bytes[i] = (uint8_t)(seed >> 16);
        }
    }
    // The buttons still hold the rectangles of the 8 x 8 frames, so they are built again from the
    // changed skin.
    create_window_buttons();
    ASSERT_EQ(create_plane(SCENE, 800, 600), 1);
    ASSERT_EQ(create_plane(REFERENCE, 800, 600), 1);
    fill_random_pixels(plane_surface(SCENE), 99);
    Surface *frame = plane_surface(1), *reference = plane_surface(REFERENCE);
    const Rect all = {0, 0, 800, 600};
    for (int state = 0; state < WINDOW_BUTTON_STATES; state++)
        for (double p : {1.0 / 7, 3.0 / 7, 0.5, 5.0 / 7, 0.9, 1.0}) {
            // Set directly, so that no cross-fade between states mixes with the fade of the
            // window.
            for (WindowButton &b : window_buttons)
                b.state = state;
            // Both planes start each round from the same scene; what was blended in the round
            // before would otherwise add up.
            blit_surface(frame, 0, 0, plane_surface(SCENE), &all, 0);
            blit_surface(reference, 0, 0, plane_surface(SCENE), &all, 0);
            fade_window_parts(p);
            // Truncated, not rounded: a progress of 1/7 gives 36. At 1.0 alpha is 255 and the mask
            // is used as it is.
            int alpha = (int)(255 * p);
            for (const WindowButton &b : window_buttons) {
                const ButtonFrame &f = b.frames[state];
                if (f.plane < 0)
                    continue;
                Rect src = {0, 0, W, H};
                MaskRectBackup backup;
                if (alpha < 255)
                    scale_mask_rect(&src, &backup, alpha, f.mask);
                Point at = {f.rect.left, 400 + f.rect.top};
                blend_planes(REFERENCE, REFERENCE, f.plane, at, at, {0, 0}, {W, H}, 255, f.mask, BLEND_MASK);
                // The mask is the one fade_window_parts draws with, so it must get its values back
                // or each round would start from a fainter one.
                if (alpha < 255)
                    restore_mask_rect(&backup);
            }
            for (int y = 400; y < 600; y++)
                for (int x = 0; x < 800; x++)
                    ASSERT_EQ(read_surface_pixel(frame, x, y), read_surface_pixel(reference, x, y))
                        << "state " << state << ", progress " << p << " at " << x << ", " << y;
        }
}

// Frames composed from the front plane, the buttons faded with the window
// at a new progress on each: every button blends over the scene as the
// front plane holds it (last frame's button does not stay under it), and
// over what was drawn over the scene this frame where something was.
TEST_F(ButtonsTest, FadedButtonsBlendOverWhatTheFrameHoldsUnderThem)
{
    // Layers and transitions are emptied so that the composed frame is the front plane alone,
    // which is what the reference copies.
    memset(layers, 0, sizeof layers);
    reset_transition_state();
    for (int p : {(int)PLANE_SCREEN_A, (int)PLANE_SCREEN_B})
        ASSERT_EQ(create_plane(p, 800, 600), 1);
    enum { REFERENCE = 2039, OVER = 2038 };
    ASSERT_EQ(create_plane(REFERENCE, 800, 600), 1);
    ASSERT_EQ(create_plane(OVER, 800, 600), 1);
    fill_random_pixels(plane_surface(OVER), 5);
    for (int f = 1; f <= 28; f++) {
        fill_random_pixels(plane_surface(SKIN_FIRST_PLANE + f), (uint32_t)f);
        // The product is cut to a byte, which gives the 64 mask pixels of an 8 x 8 frame mixed
        // values that differ from frame to frame.
        for (int i = 0; i < 64; i++)
            window_skin.frames[f].mask.bytes[i] = (uint8_t)(i * 37 + f);
    }
    Surface *frame = plane_surface(1), *reference = plane_surface(REFERENCE);
    const Rect all = {0, 0, 800, 600};
    // Button 2's place (frame 12 at (96, 20) of the window at (0, 400)).
    const Rect drawn_over = {96, 420, 104, 428};
    int pass = 0;
    for (double p : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        // The seed is the same on each pass, so the scene does not change and a button left from
        // the frame before would show as a difference.
        fill_random_pixels(plane_surface(transition_state.front_plane), 17);
        compose_frame(15, 1000 + 15 * pass, 0);
        blit_surface(reference, 0, 0, plane_surface(transition_state.front_plane), &all, 0);
        // Passes 1 and 3 put a patch exactly under button 2, on both planes; the other buttons
        // still lie over the plain scene, so one frame covers both cases.
        if (pass % 2) {
            blit_surface(frame, drawn_over.left, drawn_over.top, plane_surface(OVER), &drawn_over, 0);
            blit_surface(reference, drawn_over.left, drawn_over.top, plane_surface(OVER), &drawn_over, 0);
        }
        fade_window_parts(p);
        for (const WindowButton &b : window_buttons) {
            const ButtonFrame &f = b.frames[b.state];
            Rect src = {0, 0, 8, 8};
            MaskRectBackup backup;
            // Progress stays below 1 here, so the mask is scaled on every pass, and restored
            // before the next button.
            scale_mask_rect(&src, &backup, (int)(255 * p), f.mask);
            Point at = {f.rect.left, 400 + f.rect.top};
            blend_planes(REFERENCE, REFERENCE, f.plane, at, at, {0, 0}, {8, 8}, 255, f.mask, BLEND_MASK);
            restore_mask_rect(&backup);
        }
        for (int y = 400; y < 600; y++)
            for (int x = 0; x < 800; x++)
                ASSERT_EQ(read_surface_pixel(frame, x, y), read_surface_pixel(reference, x, y))
                    << "pass " << pass << " at " << x << ", " << y;
        pass++;
    }
    // The transition state is global and SetUp does not reset it.
    reset_transition_state();
}

TEST_F(ButtonsTest, StatesFollowTheGame)
{
    config_values.values[CONFIG_SKIP_TYPE] = 1;
    message_state.already_read = 0;
    update_window_buttons();
    EXPECT_EQ(window_buttons[7].state, BUTTON_DISABLED) << "SkipType: an unread message shows no skip";
    EXPECT_EQ(window_buttons[4].state, BUTTON_DISABLED) << "an empty log";
    EXPECT_EQ(window_buttons[5].state, BUTTON_DISABLED) << "no voice to replay";
    message_state.already_read = 1;
    // One entry in the log is enough to enable button 4.
    backlog.count = 1;
    backlog.write_index = 1;
    update_window_buttons();
    EXPECT_EQ(window_buttons[7].state, BUTTON_NORMAL);
    EXPECT_EQ(window_buttons[4].state, BUTTON_NORMAL);
    message_state.read_skip = 1;
    auto_mode.on = 1;
    // An armed timer disables the log button although the log still has its entry, and button 8
    // too, while skip and auto keep showing that they are on.
    vm_timer.armed = 1;
    update_window_buttons();
    EXPECT_EQ(window_buttons[7].state, BUTTON_ON);
    EXPECT_EQ(window_buttons[6].state, BUTTON_ON);
    EXPECT_EQ(window_buttons[8].state, BUTTON_DISABLED) << "a script timer is armed";
    EXPECT_EQ(window_buttons[4].state, BUTTON_DISABLED);
    EXPECT_EQ(window_buttons[1].state, BUTTON_NORMAL) << "quick save shows no hover under a timer";

    // The same flags give another state here than in update_window_buttons, which would set both
    // buttons to on.
    refresh_window_button_states();
    EXPECT_EQ(window_buttons[6].state, BUTTON_HOVERED) << "auto on shows as hovered when the window shows";
    EXPECT_EQ(window_buttons[7].state, BUTTON_HOVERED);
}

TEST_F(ButtonsTest, ClickWaitIconWantsAClickWait)
{
    // The plane is a sheet of 64 x 33 cells, ten across and eight down, of which one is drawn at a
    // time.
    ASSERT_EQ(create_plane(CLICK_WAIT_PLANE, 640, 264), 1);
    fill_plane(CLICK_WAIT_PLANE, 0x00C8C8C8);
    ASSERT_EQ(create_mask_buffer(&click_wait_mask, 640, 264), 1);
    memset(click_wait_mask.bytes, 255, 640 * 264);
    message_state.shown = message_state.complete = 1;
    message_state.click_wait = 0;
    draw_click_wait_icon();
    EXPECT_EQ(grey_at(650 + 10, 549 + 10), 0u) << "no %K, no icon";
    message_state.click_wait = 1;
    draw_click_wait_icon();
    EXPECT_EQ(grey_at(650 + 10, 549 + 10), 200u);
    // Column 64 is the first past the cell; a wider copy from the sheet would show grey there.
    EXPECT_EQ(grey_at(650 + 64, 549 + 10), 0u) << "one 64 x 33 cell";
    // Takes away the icon already drawn, so a 0 below means that nothing new was drawn.
    fill_plane(1, 0);
    message_state.skip_mode = 1;
    draw_click_wait_icon();
    EXPECT_EQ(grey_at(650 + 10, 549 + 10), 0u) << "not while skipping";
}

TEST_F(ButtonsTest, IndicatorsFadeFromTheAlphaTheyReached)
{
    message_state.shown = 1;
    message_state.skip_mode = 1;
    // No time passes in this call: it only notices that skipping has begun and starts the fade,
    // which the next call moves on by 125 of its 250 ms.
    draw_mode_indicators(0, 0);
    ModeIndicator &skip = mode_indicators.skip;
    EXPECT_EQ(skip.shown, 1);
    EXPECT_EQ(skip.running, 1);
    EXPECT_EQ(skip.fade.period, 250u);
    EXPECT_EQ(skip.kind_frame, 33) << "SkipType off: the skip-all frame";
    fill_plane(1, 0);
    draw_mode_indicators(125, 0);
    // The plate (frame 31, grey 131) at (636, 429), half faded in.
    int grey = (int)grey_at(636 + 2, 429 + 2);
    EXPECT_NEAR(grey, 131 / 2, 3);

    // Skipping stops half-way: the fade-out starts from there.
    message_state.skip_mode = 0;
    // Again no time passes, so the fade turns round exactly at the half it had reached.
    draw_mode_indicators(0, 0);
    EXPECT_EQ(skip.shown, 0);
    EXPECT_EQ(skip.direction, 0);
    EXPECT_EQ(skip.alpha_from, 127);
    // The fade-out takes the share of 250 ms that matches the alpha: 250 * 127 / 255 is 124 ms, so
    // the 200 ms below end it.
    EXPECT_EQ(skip.fade.period, 250u * 127 / 255);
    draw_mode_indicators(200, 0);
    EXPECT_EQ(skip.running, 0);

    // Auto mode beside a shown skip indicator; nothing while the window is hidden.
    auto_mode.on = 1;
    message_state.skip_mode = 1;
    draw_mode_indicators(0, 0);
    // More than the 250 ms of a fade, so both indicators stand at full alpha when the cleared
    // plane is drawn on next.
    draw_mode_indicators(300, 0);
    fill_plane(1, 0);
    draw_mode_indicators(0, 0);
    // Frame 36 lies 8 * (36 - 31) = 40 to the right in the skin, which is added to 462; its grey
    // is 36 + 100.
    EXPECT_EQ(grey_at(462 + 40 + 2, 429 + 2), 136u) << "the auto plate (frame 36) from x 462";
    fill_plane(1, 0);
    message_state.hidden_by_player = 1;
    draw_mode_indicators(0, 0);
    EXPECT_EQ(grey_at(462 + 40 + 2, 429 + 2), 0u);

    // The reset request starts both over once no transition runs.
    mode_indicators.reset_requested = 1;
    message_state.hidden_by_player = 0;
    // Both fades had ended, so a running fade after a call of 0 ms can only come from the reset.
    draw_mode_indicators(0, 0);
    EXPECT_EQ(mode_indicators.reset_requested, 0);
    EXPECT_EQ(skip.running, 1) << "shown again from nothing";
}
