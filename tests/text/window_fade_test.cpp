// The window's show and hide fade, whose squeezed pictures are kept between
// passes and fades, draws every pass as the squeeze made afresh on each pass
// does, at 16, 24 and 32 bits, through changes of the schedule, the alpha,
// the smoothing, the skin picture and mask, plane 8 and the device, and
// after the skin's load made them ahead of the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/mask.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "scene/mask_rect.h"
#include "platform/files.h"
#include "shell/config.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_skin.h"
#include "tests/support/test_support.h"
#include "tests/graphics/graphics_fixture.h"
#include "text/message_window.h"
#include "text/window_buttons.h"
#include "text/window_fade.h"

enum {
    SCENE_PLANE = 2040,      // the picture under the window, copied onto both frames
    REFERENCE_FRAME = 2039,  // the frame the reference fade draws on
    REFERENCE_SQUEEZE = 2038,
    VAR_FADE_MS = 972,
    WINDOW_WIDTH = 800,
};

static uint32_t next_random(uint32_t *seed)
{
    *seed = *seed * 1103515245u + 12345u;
    return *seed >> 8;
}

// Random pixels over the whole plane (the channels the format has).
// Random colours; with stray, random bits outside the colour channels too.
static void fill_random(int plane, uint32_t seed, int stray = 0)
{
    Surface *s = plane_surface(plane);
    const SurfaceFormat &f = s->format;
    uint32_t keep = stray ? 0xFFFFFFFFu : f.red_mask | f.green_mask | f.blue_mask;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++) {
            uint32_t colour = next_random(&seed);
            write_surface_pixel(s, x, y, (colour | (stray ? next_random(&seed) << 24 : 0)) & keep);
        }
}

// Sets every bit outside the colour channels in a few pixels of the plane
// at the middle rows of the window, x pixels from its left edge: beside the
// part a mask clear around the window shows, at every height of the fade.
static void set_stray_bits_beside(int plane, int x)
{
    Surface *s = plane_surface(plane);
    const SurfaceFormat &f = s->format;
    uint32_t stray = ~(f.red_mask | f.green_mask | f.blue_mask);
    if (f.bits_per_pixel < 32)
        stray &= (1u << f.bits_per_pixel) - 1;
    WindowPoint origin = get_message_window_position();
    for (int y = origin.y + 99; y <= origin.y + 101; y++)
        write_surface_pixel(s, origin.x + x, y, read_surface_pixel(s, origin.x + x, y) | stray);
}

// Clears the skin mask outside the rectangle r.
static void clear_mask_outside(const Rect &r)
{
    MaskBuffer &m = window_skin.frames[0].mask;
    for (int y = 0; y < m.height; y++)
        for (int x = 0; x < m.width; x++)
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom)
                m.bytes[(size_t)y * m.width + x] = 0;
}

// The fade as it was drawn before its pictures were kept: the squeeze made
// on every pass in a plane and a mask of its own, on plane dst.
static void reference_fade_pass(int dst, int steps, int fade_step, int fade_in)
{
    double p = (double)fade_step / steps;
    if (!fade_in)
        p = 1 - p;
    if (p < 0)
        p = 0;
    int height = (int)floor(200 * p + 0.5);
    if (height <= 0)
        return;
    WindowPoint origin = get_message_window_position();
    if (create_plane(REFERENCE_SQUEEZE, WINDOW_WIDTH, height)) {
        SkinFrame &f = window_skin.frames[0];
        MaskBuffer squeezed = {};
        if (f.mask.bytes && create_mask_buffer(&squeezed, WINDOW_WIDTH, height)) {
            Rect all = {0, 0, f.width, f.height};
            MaskRectBackup backup;
            scale_mask_rect(&all, &backup, window_alpha(), &f.mask);
            Rect src = {0, 0, f.width, f.height}, to = {0, 0, WINDOW_WIDTH, height};
            stretch_plane(REFERENCE_SQUEEZE, SKIN_FIRST_PLANE, &to, &src, &squeezed, &f.mask,
                          config_values.values[CONFIG_USE_FILT] != 0);
            restore_mask_rect(&backup);
            for (int i = 0; i < WINDOW_WIDTH * height; i++)
                squeezed.bytes[i] = (uint8_t)(squeezed.bytes[i] * p);
            Point at = {origin.x, origin.y + (200 - height) / 2};
            blend_planes(dst, dst, REFERENCE_SQUEEZE, at, at, {0, 0}, {WINDOW_WIDTH, height}, 255, &squeezed,
                         BLEND_MASK);
            free_mask_buffer(&squeezed);
        }
        release_plane(REFERENCE_SQUEEZE);
    }
}

class WindowFadeTest : public testing::TestWithParam<ScreenFormatCase> {
public:
    void SetUp() override
    {
        memset(&config_values, 0, sizeof config_values);
        memset(&message_window_state, 0, sizeof message_window_state);
        memset(script_vars, 0, sizeof script_vars);
        for (WindowButton &b : window_buttons)
            b.state = -1;
        config_values.values[CONFIG_MSG_ALPHA] = 9;
        open_planes();
        window_skin.frame_count = 1;
        window_skin.frames[0] = SkinFrame{800, 200, 0, 0, {}};
        ASSERT_EQ(create_mask_buffer(&window_skin.frames[0].mask, 800, 200), 1);
        fill_mask(&window_skin.frames[0].mask, 7);
    }
    void TearDown() override
    {
        forget_window_fade();
        free_mask_buffer(&window_skin.frames[0].mask);
        window_skin.frame_count = 0;
        memset(&config_values, 0, sizeof config_values);
        memset(script_vars, 0, sizeof script_vars);
        for (WindowButton &b : window_buttons)
            b = WindowButton{};
        close_test_device();
    }
    void open_planes()
    {
        open_test_device(GetParam().format);
        for (int p : {(int)PLANE_COMPOSITION, (int)SCENE_PLANE, (int)REFERENCE_FRAME})
            ASSERT_EQ(create_plane(p, 800, 600), 1);
        ASSERT_EQ(create_plane(SKIN_FIRST_PLANE, 800, 200), 1);
        fill_random(SCENE_PLANE, 11);
        fill_random(SKIN_FIRST_PLANE, 23);
    }
    static void fill_mask(MaskBuffer *m, uint32_t seed)
    {
        for (int i = 0; i < m->width * m->height; i++)
            m->bytes[i] = (uint8_t)next_random(&seed);
    }
    // One whole fade, each pass drawn both ways over the same scene and
    // compared; how names it in the failures. At pass change_at the fade's
    // time becomes change_ms, or change is made when given; with passes, the
    // fade is left after that many (as a hide starting then leaves a show).
    void expect_fade_as_before(int fade_in, const std::string &how, int change_at = -1, int change_ms = 0,
                               void (*change)() = nullptr, int passes = -1)
    {
        MessageWindowState &w = message_window_state;
        w.fading = 1;
        w.fade_in = fade_in;
        w.fade_step = 1;
        Rect all = {0, 0, 800, 600};
        Surface *frame = plane_surface(PLANE_COMPOSITION), *reference = plane_surface(REFERENCE_FRAME);
        size_t row_bytes = (size_t)800 * format_bytes_per_pixel(&frame->format);
        for (int pass = 0; w.fading && pass < 400; pass++) {
            if (pass == passes)
                return;
            if (pass == change_at && change)
                change();
            else if (pass == change_at)
                script_vars[VAR_FADE_MS] = (int16_t)change_ms;
            blit_surface(frame, 0, 0, plane_surface(SCENE_PLANE), &all, 0);
            blit_surface(reference, 0, 0, plane_surface(SCENE_PLANE), &all, 0);
            int steps = script_vars[VAR_FADE_MS] ? script_vars[VAR_FADE_MS] / 15 : 10;
            reference_fade_pass(REFERENCE_FRAME, steps < 1 ? 1 : steps, w.fade_step, fade_in);
            fade_message_window(1);
            for (int y = 0; y < 600; y++)
                ASSERT_EQ(memcmp(frame->pixels + (size_t)y * frame->pitch,
                                 reference->pixels + (size_t)y * reference->pitch, row_bytes),
                          0)
                    << how << (fade_in ? ", show" : ", hide") << " pass " << pass << " row " << y;
        }
        ASSERT_EQ(w.fading, 0) << how;
    }
};

TEST_P(WindowFadeTest, EveryPassDrawsAsTheSqueezeMadeAfresh)
{
    // Each change is made before the show and the hide that follow it.
    struct Change {
        const char *how;
        void (*make)(WindowFadeTest *);
    };
    const Change changes[] = {
        {"the first fades", [](WindowFadeTest *) {}},
        {"the same fades again", [](WindowFadeTest *) {}},
        {"a window partly off the screen", [](WindowFadeTest *) {
             config_values.values[CONFIG_MSG_POS_X] = -7;
             config_values.values[CONFIG_MSG_POS_Y] = -13;
         }},
        {"at an odd place", [](WindowFadeTest *) { config_values.values[CONFIG_MSG_POS_Y] = 397; }},
        {"another alpha", [](WindowFadeTest *) { config_values.values[CONFIG_MSG_ALPHA] = 6; }},
        {"smoothed", [](WindowFadeTest *) { config_values.values[CONFIG_USE_FILT] = 1; }},
        {"seven steps", [](WindowFadeTest *) { script_vars[VAR_FADE_MS] = 105; }},
        {"one step", [](WindowFadeTest *) { script_vars[VAR_FADE_MS] = 20; }},
        {"more steps than kept rows", [](WindowFadeTest *) { script_vars[VAR_FADE_MS] = 15 * 37; }},
        // Heights reached at two steps of each fade, at progresses whose
        // products differ or agree between the show and the hide.
        {"heights at two steps", [](WindowFadeTest *) { script_vars[VAR_FADE_MS] = 15 * 300; }},
        {"heights at two steps again", [](WindowFadeTest *) {}},
        {"ten steps again", [](WindowFadeTest *) { script_vars[VAR_FADE_MS] = 0; }},
        {"a new skin picture", [](WindowFadeTest *) { fill_random(SKIN_FIRST_PLANE, 99); }},
        {"a changed skin mask", [](WindowFadeTest *) {
             for (int x = 100; x < 120; x++)
                 window_skin.frames[0].mask.bytes[800 * 100 + x] ^= 0x5A;
         }},
        // A mask that is 0 leaves the window's pixels as they are, but for
        // bits outside their colour channels, which the blend clears.
        {"a skin mask clear around the window", [](WindowFadeTest *) { clear_mask_outside({37, 23, 712, 172}); }},
        // Stray bits beside the part shown alone, on either side of it.
        {"stray bits right of the part shown", [](WindowFadeTest *) { set_stray_bits_beside(SCENE_PLANE, 767); }},
        {"stray bits left of the part shown", [](WindowFadeTest *) {
             fill_random(SCENE_PLANE, 11);
             set_stray_bits_beside(SCENE_PLANE, 27);
         }},
        {"no stray bits again", [](WindowFadeTest *) { fill_random(SCENE_PLANE, 11); }},
        {"a window clear but for one pixel", [](WindowFadeTest *) { clear_mask_outside({413, 120, 414, 121}); }},
        {"stray bits under the window", [](WindowFadeTest *) { fill_random(SCENE_PLANE, 41, 1); }},
        {"a clear window over stray bits", [](WindowFadeTest *) { config_values.values[CONFIG_MSG_ALPHA] = 1; }},
        {"a clear window", [](WindowFadeTest *) { fill_random(SCENE_PLANE, 43); }},
        {"the window shown again", [](WindowFadeTest *) { config_values.values[CONFIG_MSG_ALPHA] = 9; }},
        {"plane 8 drawn on", [](WindowFadeTest *) { fill_plane(WINDOW_FADE_PLANE, 0x123456); }},
        {"plane 8 let go", [](WindowFadeTest *) { release_plane(WINDOW_FADE_PLANE); }},
        {"a new device", [](WindowFadeTest *t) {
             release_device();
             t->open_planes();
             fill_random(SKIN_FIRST_PLANE, 5);
         }},
    };
    for (const Change &c : changes) {
        c.make(this);
        expect_fade_as_before(1, c.how);
        expect_fade_as_before(0, c.how);
    }
}

// The schedule changes in the middle of a fade (the script sets the fade's
// time while it runs): longer, shorter, past the step the fade reached.
TEST_P(WindowFadeTest, StepsChangedDuringAFadeDrawAsBefore)
{
    const struct {
        int at, ms;
    } cases[] = {{3, 15 * 16}, {4, 15 * 6}, {8, 15 * 4}, {2, 0}};
    for (const auto &c : cases)
        for (int fade_in : {1, 0}) {
            script_vars[VAR_FADE_MS] = 0;
            expect_fade_as_before(fade_in, "at pass " + std::to_string(c.at) + " " + std::to_string(c.ms) + " ms",
                                  c.at, c.ms);
        }
}

// A new skin while a fade runs (its picture written, its mask loaded in the
// same buffer) is squeezed again from the next pass on.
TEST_P(WindowFadeTest, ANewSkinDuringAFadeDrawsAsBefore)
{
    for (int fade_in : {1, 0})
        for (int at : {1, 4}) {
            expect_fade_as_before(fade_in, "the skin kept", -1);
            expect_fade_as_before(fade_in, "a new skin at pass " + std::to_string(at), at, 0, [] {
                static uint32_t seed = 1;
                fill_random(SKIN_FIRST_PLANE, seed++);
                fill_mask(&window_skin.frames[0].mask, seed++);
            });
        }
}

// A show turned back into a hide part of the way, where a height is reached
// at two steps of the show and once in the hide: the rows the hide shares
// with the show are made again for the first of the two.
TEST_P(WindowFadeTest, AShowTurnedBackDrawsAsBefore)
{
    script_vars[VAR_FADE_MS] = 15 * 300;
    expect_fade_as_before(1, "the whole show");
    expect_fade_as_before(0, "the whole hide");
    for (int passes : {298, 296, 293})
        for (int fade_in : {1, 0})
            expect_fade_as_before(fade_in, (fade_in ? "a show left after " : "the hide after ") +
                                               std::to_string(passes) + " passes",
                                  -1, 0, nullptr, fade_in ? passes : -1);
}

// The skin's load makes the kept rows for the schedule then in force; a fade
// right after it draws as before, whether the schedule, the alpha or the
// skin changed between the load and the fade or not.
TEST_P(WindowFadeTest, AFadeAfterASkinLoadDrawsAsBefore)
{
    struct Case {
        const char *how;
        void (*before_load)();
        void (*after_load)();
    };
    const Case cases[] = {
        {"the first skin", [] {}, [] {}},
        {"the same skin again", [] {}, [] {}},
        // A save's load that brings another skin: its picture and mask.
        {"another skin", [] {
             fill_random(SKIN_FIRST_PLANE, 77);
             fill_mask(&window_skin.frames[0].mask, 78);
         }, [] {}},
        {"another alpha after the load", [] {}, [] { config_values.values[CONFIG_MSG_ALPHA] = 4; }},
        {"other steps after the load", [] {}, [] { script_vars[VAR_FADE_MS] = 105; }},
        {"smoothed at the load", [] { config_values.values[CONFIG_USE_FILT] = 1; }, [] {}},
        {"smoothing ended after the load", [] {}, [] { config_values.values[CONFIG_USE_FILT] = 0; }},
        {"one step", [] { script_vars[VAR_FADE_MS] = 20; }, [] {}},
        {"more steps than kept rows", [] { script_vars[VAR_FADE_MS] = 15 * 37; }, [] {}},
        {"heights at two steps", [] { script_vars[VAR_FADE_MS] = 15 * 300; }, [] {}},
        {"ten steps after the load", [] {}, [] { script_vars[VAR_FADE_MS] = 0; }},
        {"a skin mask changed after the load", [] {}, [] {
             for (int x = 300; x < 340; x++)
                 window_skin.frames[0].mask.bytes[800 * 60 + x] ^= 0xA5;
         }},
        {"the fade forgotten after the load", [] {}, [] { forget_window_fade(); }},
    };
    for (const Case &c : cases)
        for (int fade_in : {1, 0}) {
            c.before_load();
            prepare_window_fade();
            c.after_load();
            expect_fade_as_before(fade_in, c.how);
        }
}

// Skin 0 loaded from an image archive made with the project's tools, over
// the fixture's frame, and then a skin of the same frames loaded again: the
// fades right after each load draw as before.
TEST_P(WindowFadeTest, AFadeAfterTheSkinsLoadFromItsArchiveDrawsAsBefore)
{
    std::string previous, err;
    ASSERT_TRUE(get_current_directory(&previous));
    std::string dir = make_install_folder("window_fade_skin");
    write_test_skin(dir + "/pack");
    ASSERT_EQ(run_command({"arc", "pack", dir + "/CHIP.ARC", dir + "/pack"}, nullptr, &err), 0) << err;
    // The buttons the load makes are hidden: their fade is not the frame's.
    auto load_skin_without_buttons = [] {
        window_skin.number = -1;
        int ok = load_window_skin(0);
        for (WindowButton &b : window_buttons)
            b.state = -1;
        return ok;
    };
    config_values.values[CONFIG_MSG_ALPHA] = 7;
    int loaded = load_skin_without_buttons();
    if (loaded) {
        expect_fade_as_before(1, "the loaded skin");
        expect_fade_as_before(0, "the loaded skin");
        script_vars[VAR_FADE_MS] = 105;
        loaded = load_skin_without_buttons();
        expect_fade_as_before(1, "the skin loaded again at seven steps");
        expect_fade_as_before(0, "the skin loaded again at seven steps");
    }
    free_window_skin();
    for (int f = 0; f < window_skin.frame_count; f++)
        release_plane(SKIN_FIRST_PLANE + f);
    window_skin.number = -1;
    set_current_directory(previous.c_str());
    EXPECT_EQ(loaded, 1);
}

INSTANTIATE_TEST_SUITE_P(Depths, WindowFadeTest, testing::ValuesIn(SCREEN_FORMATS),
                         [](const testing::TestParamInfo<ScreenFormatCase> &info) { return info.param.name; });
