// Effect animations: the ".mat" reader's checks, the frame decision over
// time (fades, loops, hold, delay, pause), the slot loads from "effect.arc",
// the drawing onto plane 1 and the saved block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "scene/mat_animation.h"
#include "tests/effects/effects_fixture.h"
#include "tests/support/test_support.h"

// Checks effect animations from file bytes to drawn pixels. The reader tests use files made by the
// mat tool; the timing tests put hand-built slots without pictures into the animator; the slot
// tests load from a packed effect.arc and draw onto plane 1. Time is the virtual clock, moved only
// by the tests. Asking for an instance's frame also updates its alpha, loops and playing state, so
// the size and order of the time steps are part of each test.
static MatDefinition definition_of(const std::string &text)
{
    std::string bytes = make_mat_file(text);
    MatDefinition def;
    // EXPECT, since a function that returns a value cannot use ASSERT: a refused text is reported
    // and def is returned all the same.
    EXPECT_EQ(read_mat_definition(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &def), 1) << text;
    return def;
}

TEST(MatDefinition, ToolTextRoundTripsThroughTheEngineLayout)
{
    const std::string text = "loops 3\ndraw_mode 6\nfirst_fade_in 1\nend_mode 2\nframe 0 100\nframe 29 250\n";
    std::string bytes = make_mat_file(text);
    ASSERT_EQ(bytes.size(), (size_t)MAT_FILE_BYTES);
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bytes.data());
    // The values are 32-bit little-endian. Image numbers start at byte 20 and durations at byte
    // 420, which leaves room for 100 frames of four bytes; frame 1 is therefore found at 24 and
    // 424.
    EXPECT_EQ(read_u32_le(b + 0), 3u);
    EXPECT_EQ(read_u32_le(b + 4), 6u);
    EXPECT_EQ(read_u32_le(b + 8), 2u);
    EXPECT_EQ(read_u32_le(b + 20 + 4), 29u);   // image of frame 1
    EXPECT_EQ(read_u32_le(b + 420 + 4), 250u); // its duration
    std::string dir = make_test_folder("decode");
    write_test_file(dir + "/a.mat", bytes);
    std::string out;
    ASSERT_EQ(run_command({tool_path("mat"), "decode", dir + "/a.mat"}, &out), 0);
    // The whole text is compared, so the input above must already have the line order and form
    // that the decoder writes.
    EXPECT_EQ(out, text);
}

TEST(MatDefinition, FilesTheEngineCannotPlayAreRefused)
{
    // frame_count sets the count apart from the frame lines, so counts such as 101 or -1 can be
    // written with a single frame. In the last case each duration fits in a signed 32-bit number,
    // but their sum of 4,000,000,000 ms does not.
    struct Case {
        const char *what;
        const char *text;
    } cases[] = {
        {"no frame", "loops 1\n"},
        {"101 frames", "frame_count 101\nframe 0 10\n"},
        {"negative frame count", "frame_count -1\nframe 0 10\n"},
        {"unknown blend bits", "draw_mode 8\nframe 0 10\n"},
        {"image past the slot's 30", "frame 30 10\n"},
        {"negative image", "frame -1 10\n"},
        {"negative duration", "frame 0 -5\n"},
        {"total beyond 2^31 ms", "frame 0 2000000000\nframe 1 2000000000\n"},
    };
    for (const Case &c : cases) {
        std::string bytes = make_mat_file(c.text);
        MatDefinition def;
        EXPECT_EQ(read_mat_definition(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &def), 0)
            << c.what;
    }
    std::string good = make_mat_file("frame 0 10\n");
    MatDefinition def;
    // The bytes are valid; only the length passed is one too small.
    EXPECT_EQ(read_mat_definition(reinterpret_cast<const uint8_t *>(good.data()), MAT_FILE_BYTES - 1, &def), 0)
        << "a short file";
    // Frames past the count are not read: their values do not matter.
    std::string unused = make_mat_file("frame_count 1\nframe 0 10\nframe 99 -1\n");
    EXPECT_EQ(read_mat_definition(reinterpret_cast<const uint8_t *>(unused.data()), unused.size(), &def), 1);
}

// The frame decision on a slot without planes.
class MatTiming : public testing::Test {
protected:
    void SetUp() override
    {
        // No device is created here. These tests ask only for frame numbers and alpha and never
        // draw.
        enable_virtual_clock(1, 1000);
        ASSERT_EQ(create_mat_animator(), 1);
    }
    void TearDown() override
    {
        destroy_mat_animator();
        enable_virtual_clock(0, 0);
    }
    // Puts a slot straight into the animator without an archive. calloc leaves the name empty and
    // the masks null. The image count is set to the maximum so that the image numbers in the texts
    // are in range.
    void use_slot(int slot, const std::string &text)
    {
        MatSlot *s = (MatSlot *)calloc(1, sizeof(MatSlot));
        s->first_plane = MAT_FIRST_PLANE + 30 * slot;
        s->def = definition_of(text);
        s->image_count = MAT_MAX_IMAGES;
        mat_animator->slots[slot] = s;
    }
    MatInstance &instance(int n) { return mat_animator->instances[n]; }
    // The image shown after moving the clock on by ms.
    int after(int n, uint32_t ms)
    {
        // Steps add up over a test, and a step of 0 asks for the frame at the current time.
        advance_virtual_clock(ms);
        return mat_instance_frame(&instance(n), get_clock_ms());
    }
};

TEST_F(MatTiming, FirstFrameFadesInLastFadesOutThenTheInstanceStops)
{
    // The image numbers 4, 5 and 6 differ from the frame indexes 0, 1 and 2, so the results show
    // that the image is returned and not the index. The pass lasts 100 + 100 + 200 = 400 ms.
    use_slot(0, "loops 1\nfirst_fade_in 1\nend_mode 1\nframe 4 100\nframe 5 100\nframe 6 200\n");
    start_mat_instance(2, 0, 10, 20, 0, 0);
    EXPECT_EQ(instance(2).total_ms, 400u);
    EXPECT_EQ(after(2, 0), 4);
    EXPECT_DOUBLE_EQ(instance(2).alpha, 0.0);
    EXPECT_EQ(after(2, 50), 4);
    // Halfway through the first frame's 100 ms: 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(instance(2).alpha, 0.5);
    EXPECT_EQ(after(2, 100), 5);
    EXPECT_DOUBLE_EQ(instance(2).alpha, 1.0);
    EXPECT_EQ(after(2, 100), 6);  // 250 ms: 50 of the last 200
    // The last frame fades over its own duration: 1 - 50 / 200 = 0.75.
    EXPECT_DOUBLE_EQ(instance(2).alpha, 0.75);
    // -1 means that there is nothing to show. The pass ends when the time equals its length, not
    // one millisecond later.
    EXPECT_EQ(after(2, 150), -1); // 400 ms: the pass is over
    EXPECT_EQ(instance(2).playing, 0);
    EXPECT_EQ(instance(2).finished, 1);
}

TEST_F(MatTiming, LoopsFadeInOnlyOnTheFirstPass)
{
    use_slot(1, "loops 3\nfirst_fade_in 1\nframe 0 100\nframe 1 100\n");
    start_mat_instance(0, 1, 0, 0, 0, 0);
    after(0, 50);
    EXPECT_DOUBLE_EQ(instance(0).alpha, 0.5);
    // The call that crosses the end of a pass still returns that pass's last image. Ten
    // milliseconds into the second pass belongs to image 0, but that appears only with the next
    // call.
    EXPECT_EQ(after(0, 160), 1);  // 210 ms: the first pass ends, the second starts 10 ms in
    EXPECT_EQ(instance(0).loops_left, 2);
    EXPECT_EQ(after(0, 40), 0);   // 50 ms into pass 2: no fade now
    EXPECT_DOUBLE_EQ(instance(0).alpha, 1.0);
    // The flag is cleared in the slot's definition, not in the instance, so it is gone for the
    // slot as a whole.
    EXPECT_EQ(mat_animator->slots[1]->def.first_fade_in, 0);
    // The steps now add up to 400 ms, exactly two passes of 200 ms. loops_left falls by one at the
    // end of each pass that is followed by another.
    after(0, 150);                // pass 3 begins
    EXPECT_EQ(instance(0).loops_left, 1);
    EXPECT_EQ(after(0, 200), -1); // and ends
    EXPECT_EQ(instance(0).playing, 0);
}

TEST_F(MatTiming, EndModeTwoHoldsTheLastFrameUntilAFadedStop)
{
    use_slot(0, "loops 1\nend_mode 2\nframe 3 100\nframe 7 100\n");
    start_mat_instance(5, 0, 0, 0, 0, 0);
    // 250 ms is past the 200 ms pass. Instead of stopping, the instance sets hold and keeps
    // showing image 7.
    EXPECT_EQ(after(5, 250), 7);
    EXPECT_EQ(instance(5).hold, 1);
    EXPECT_EQ(after(5, 5000), 7);  // held
    EXPECT_DOUBLE_EQ(instance(5).alpha, 1.0);
    // Asks for a fade of 500 ms. The held frame stays visible while it runs: after 125 ms alpha is
    // 1 - 125 / 500 = 0.75, and after 500 ms the instance is finished.
    stop_mat_instance(5, 500, 1);
    EXPECT_EQ(after(5, 125), 7);
    EXPECT_DOUBLE_EQ(instance(5).alpha, 0.75);
    EXPECT_EQ(after(5, 375), -1);
    EXPECT_EQ(instance(5).playing, 0);
    EXPECT_EQ(instance(5).finished, 1);
}

TEST_F(MatTiming, ADelayShowsNothingThenStartsAtTheFirstFrame)
{
    use_slot(0, "frame 1 100\nframe 2 100\n");
    start_mat_instance(0, 0, 0, 0, 1000, 0);
    EXPECT_EQ(after(0, 999), -1);
    // At exactly 1000 ms the delay is over and the pass begins. The frames are timed from here, so
    // 150 ms later the second one is showing.
    EXPECT_EQ(after(0, 1), 1);
    EXPECT_EQ(after(0, 150), 2);
}

TEST_F(MatTiming, HoldFlagShowsTheLastFrameAtOnce)
{
    use_slot(0, "frame 1 100\nframe 2 100\nframe 9 100\n");
    // A delay of 500 ms is given together with the hold flag. Hold wins: the delay is dropped and
    // the last frame, image 9, shows at once.
    start_mat_instance(3, 0, 0, 0, 500, 1);
    EXPECT_EQ(instance(3).delaying, 0);
    EXPECT_EQ(after(3, 0), 9);
    EXPECT_EQ(after(3, 10000), 9);
}

TEST_F(MatTiming, APausedIntervalAddedToTheStartsResumesWhereItStood)
{
    use_slot(0, "frame 1 100\nframe 2 100\nframe 3 100\n");
    start_mat_instance(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(after(0, 150), 2);
    advance_virtual_clock(10000);  // ten seconds in a menu
    // Moves the start on by the length of the pause, so the elapsed time is 150 ms again. Without
    // this it would be 10150 ms, far beyond the 300 ms pass. The next 60 ms lead to 210 ms and
    // image 3.
    shift_mat_timers(10000);
    EXPECT_EQ(after(0, 0), 2);
    EXPECT_EQ(after(0, 60), 3);
}

TEST_F(MatTiming, UnloadingASlotStopsItsInstancesOnly)
{
    use_slot(0, "frame 0 100\n");
    use_slot(1, "frame 0 100\n");
    start_mat_instance(0, 0, 0, 0, 0, 0);
    start_mat_instance(1, 1, 0, 0, 0, 0);
    // Both the slot and its playing instance are affected: the slot pointer becomes null and the
    // instance is marked finished, while instance 1 plays on from slot 1.
    unload_mat_slot(0);
    EXPECT_EQ(mat_animator->slots[0], nullptr);
    EXPECT_EQ(instance(0).playing, 0);
    EXPECT_EQ(instance(0).finished, 1);
    EXPECT_EQ(instance(1).playing, 1);
    // Numbers outside the tables do nothing.
    start_mat_instance(16, 1, 0, 0, 0, 0);
    start_mat_instance(-1, 1, 0, 0, 0, 0);
    // Here the instance number is valid and the slot is not: 2 is the last slot, and 3 lies just
    // past it.
    start_mat_instance(2, 3, 0, 0, 0, 0);
    stop_mat_instance(99, 0, 0);
    EXPECT_EQ(instance(2).playing, 0);
    EXPECT_EQ(load_mat_slot(3, "x"), 0);
}

TEST_F(MatTiming, SavedBlockRoundTripsAndResumesAtTheSameTimeInThePass)
{
    use_slot(2, "loops -1\nframe 0 100\nframe 1 300\n");
    // use_slot leaves the name empty, but the saved block stores it, so it is filled in by hand.
    strcpy(mat_animator->slots[2]->name, "sparkle");
    start_mat_instance(7, 2, -30, 40, 0, 0);
    // 250 ms is 150 ms into frame 1, so both the frame number and the elapsed time have values
    // worth checking in the block.
    after(7, 250);
    uint8_t block[MAT_STATE_BYTES];
    save_mat_state(block);
    // The block starts with three slot records of 17 bytes: a 32-bit present flag and 13 bytes of
    // name. Slot 2 is at byte 34.
    EXPECT_EQ(read_u32_le(block + 2 * 17), 1u);
    // Eight bytes, so the terminating zero after the seven letters is compared too.
    EXPECT_EQ(memcmp(block + 2 * 17 + 4, "sparkle", 8), 0);
    // The instance records follow the slots at 3 * 17 = 51 and take 56 bytes each, so instance 7
    // starts at 51 + 392 = 443.
    const uint8_t *saved = block + 51 + 7 * 56;
    EXPECT_EQ(read_u32_le(saved + 0), 2u);                // slot
    EXPECT_EQ((int32_t)read_u32_le(saved + 12), -30);     // x
    EXPECT_EQ(read_u32_le(saved + 32), 1u);               // frame
    EXPECT_EQ(read_u32_le(saved + 44), 250u);             // elapsed
    MatSavedState state;
    ASSERT_EQ(read_mat_state(block, sizeof block, &state), 1);
    EXPECT_EQ(state.instances[7].elapsed_ms, 250u);
    EXPECT_STREQ(state.name[2], "sparkle");

    // Each entry overwrites one 32-bit word in a copy of the valid block. Slot number 0 is wrong
    // only because slot 0 is not present in this save. Alpha is a double whose low word is zero
    // for 1.0, so replacing the high word alone turns it into 2.0.
    struct Patch {
        const char *what;
        size_t offset;
        uint32_t value;
    } patches[] = {
        {"present flag 2", 0, 2},
        {"playing flag 5", 51 + 7 * 56 + 8, 5},
        {"frame 100", 51 + 7 * 56 + 32, 100},
        {"a playing instance of an absent slot", 51 + 7 * 56 + 0, 0},
        {"alpha above 1 (high word of 2.0)", 51 + 7 * 56 + 40, 0x40000000},
    };
    for (const Patch &p : patches) {
        uint8_t bad[MAT_STATE_BYTES];
        memcpy(bad, block, sizeof bad);
        write_u32_le(bad + p.offset, p.value);
        EXPECT_EQ(read_mat_state(bad, sizeof bad, &state), 0) << p.what;
    }
    uint8_t bad[MAT_STATE_BYTES];
    memcpy(bad, block, sizeof bad);
    // Five bytes include the terminating zero, which cuts off the rest of "sparkle".
    memcpy(bad + 2 * 17 + 4, "../x", 5);
    EXPECT_EQ(read_mat_state(bad, sizeof bad, &state), 0) << "a name with a path";
    EXPECT_EQ(read_mat_state(block, MAT_STATE_BYTES - 1, &state), 0) << "short";
    uint8_t zeros[MAT_STATE_BYTES] = {};
    EXPECT_EQ(read_mat_state(zeros, sizeof zeros, &state), 1) << "the block of a game without animations";
}

// Slots loaded from the archive and drawn onto plane 1.
class MatSlots : public EffectsTest {
protected:
    void SetUp() override
    {
        // The base class comes first because loaded slots put their images into planes. TearDown
        // goes the other way and destroys the animator before the device is released.
        EffectsTest::SetUp();
        ASSERT_EQ(create_mat_animator(), 1);
    }
    void TearDown() override
    {
        destroy_mat_animator();
        EffectsTest::TearDown();
    }
};

TEST_F(MatSlots, SlotLoadsItsImagesAndMasksAndDrawsAtThePlacement)
{
    // Two 20 x 10 images, the second placed at (5, 3); masks full on the left half.
    std::vector<FixturePicture> images = {{20, 10, [](int, int) { return 0xFF0000u; }},
                                          {20, 10, [](int, int) { return 0x0000FFu; }, 5, 3}};
    std::vector<FixturePicture> masks = {{20, 10, [](int x, int) { return x < 10 ? 255u : 0u; }},
                                         {20, 10, [](int x, int) { return x < 10 ? 255u : 0u; }}};
    make_effects_game("game", {{"effect.arc",
                                {{"spark.gux", make_container(images, 0)},
                                 {"spark.msk", make_container(masks, 1)},
                                 {"spark.mat", make_mat_file("draw_mode 2\nloops -1\nframe 0 100\nframe 1 100\n")}}}});
    ASSERT_EQ(load_mat_slot(1, "spark"), 1);
    const MatSlot *s = mat_animator->slots[1];
    // Each slot has 30 planes of its own, so slot 1 starts 30 after the first one. Its second
    // image is in the next plane, 1170, whose size is asked for below.
    EXPECT_EQ(s->first_plane, 1169);
    EXPECT_EQ(s->image_count, 2);
    EXPECT_EQ(s->entries[1].x, 5u);
    ASSERT_NE(s->mask[1].bytes, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(get_plane_size(1170, &w, &h), 1);

    fill_plane_rgb(1, 0x000000);
    start_mat_instance(0, 1, 100, 200, 0, 0);
    Rect window = {0, 195, 800, 205}, face = {500, 0, 600, 10};
    // The result is a set of bits for the rectangles that the drawing touches. The animation
    // covers x 100 to 120 and y 200 to 210: it meets the window's rows 195 to 205, which gives 1,
    // and misses the face rectangle.
    EXPECT_EQ(draw_mat_animations(&window, nullptr, &face), 1);
    EXPECT_EQ(frame_pixel(100, 200), 0xFF0000u);
    // The last visible pixel: the mask is full for the first 10 columns, and the image is 10 rows
    // high.
    EXPECT_EQ(frame_pixel(109, 209), 0xFF0000u);
    EXPECT_EQ(frame_pixel(110, 200), 0x000000u) << "the mask's empty half";
    // The right edge is exclusive and ignores the mask: 100 + 20 = 120.
    EXPECT_EQ(mat_animator->last_rect[0].right, 120);

    advance_virtual_clock(100);
    fill_plane_rgb(1, 0x000000);
    draw_mat_animations(nullptr, nullptr, nullptr);
    // The start position plus the image's own placement: (100 + 5, 200 + 3).
    EXPECT_EQ(frame_pixel(105, 203), 0x0000FFu) << "frame 2 at its placement";
    EXPECT_EQ(frame_pixel(104, 203), 0x000000u);

    // Stopped: its last rectangle is reported once more, then not.
    stop_mat_instance(0, 0, 0);
    // A small rectangle around (105, 203), the top left corner of the last drawn image. Passed as
    // the second rectangle it is reported as 2, so the place the animation has just left can be
    // redrawn.
    Rect last = {104, 202, 106, 204};
    EXPECT_EQ(draw_mat_animations(nullptr, &last, nullptr), 2);
    EXPECT_EQ(draw_mat_animations(nullptr, &last, nullptr), 0);
}

TEST_F(MatSlots, AFadingFrameScalesItsMaskForTheDrawOnly)
{
    std::vector<FixturePicture> images = {{8, 8, [](int, int) { return 0xC8C8C8u; }}};
    std::vector<FixturePicture> masks = {{8, 8, [](int, int) { return 255u; }}};
    make_effects_game("game", {{"effect.arc",
                                {{"glow.gux", make_container(images, 0)},
                                 {"glow.msk", make_container(masks, 1)},
                                 {"glow.mat", make_mat_file("draw_mode 2\nfirst_fade_in 1\nframe 0 100\n")}}}});
    ASSERT_EQ(load_mat_slot(0, "glow"), 1);
    start_mat_instance(0, 0, 0, 0, 0, 0);
    // Half of the 100 ms fade-in. The grey 0xC8 is 200, so over black it should come out near 100;
    // the limits of 90 and 110 leave room for rounding.
    advance_virtual_clock(50);
    fill_plane_rgb(1, 0x000000);
    draw_mat_animations(nullptr, nullptr, nullptr);
    uint32_t half = frame_pixel(0, 0) & 0xFF;
    EXPECT_GT(half, 90u);
    EXPECT_LT(half, 110u);
    // The fade scales the mask bytes in place. If they were not restored, the next draw would
    // scale a mask that was already dimmed.
    EXPECT_EQ(mat_animator->slots[0]->mask[0].bytes[0], 255) << "the mask is put back";
}

TEST_F(MatSlots, BrokenSlotsFailAndStayEmpty)
{
    std::vector<FixturePicture> one = {{4, 4, [](int, int) { return 0x101010u; }}};
    // One image more than the 30 planes of a slot.
    std::vector<FixturePicture> many(31, FixturePicture{4, 4, [](int, int) { return 0x101010u; }});
    std::vector<FixturePicture> narrow = {{3, 4, [](int, int) { return 255u; }}};
    // Each set of files has one fault. far has a single image, but its frame asks for image 1;
    // nomask uses draw mode 2 without a mask file; badmask has a mask 3 pixels wide for an image 4
    // pixels wide.
    make_effects_game("game", {{"effect.arc",
                                {{"many.gux", make_container(many, 0)},
                                 {"many.mat", make_mat_file("frame 0 10\n")},
                                 {"nomat.gux", make_container(one, 0)},
                                 {"far.gux", make_container(one, 0)},
                                 {"far.mat", make_mat_file("frame 1 10\n")},
                                 {"nomask.gux", make_container(one, 0)},
                                 {"nomask.mat", make_mat_file("draw_mode 2\nframe 0 10\n")},
                                 {"badmask.gux", make_container(one, 0)},
                                 {"badmask.msk", make_container(narrow, 1)},
                                 {"badmask.mat", make_mat_file("draw_mode 2\nframe 0 10\n")}}}});
    // The check before a slot's load finds each, naming the file at fault.
    struct Broken {
        const char *name, *file;
    } broken[] = {{"many", "many.gux"},       {"nomat", "nomat.mat"},     {"far", "far.gux"},
                  {"nomask", "nomask.msk"},   {"badmask", "badmask.msk"}, {"missing", "missing.mat"},
                  // The saved name keeps 13 bytes of the last one.
                  {"../many", "../many.mat"}, {"averylongname1", "averylongname.mat"}};
    for (const Broken &b : broken) {
        // The load itself must fail as well, and leave neither a slot nor a plane behind.
        EXPECT_EQ(load_mat_slot(0, b.name), 0) << b.name;
        EXPECT_EQ(mat_animator->slots[0], nullptr) << b.name;
        EXPECT_EQ(plane_surface(MAT_FIRST_PLANE), nullptr) << b.name << ": its planes are given back";
        MatSavedState state = {};
        state.present[1] = 1;
        // snprintf cuts the name to the size of the field and keeps the terminator, which is how
        // the overlong name loses its final 1.
        snprintf(state.name[1], sizeof state.name[1], "%s", b.name);
        char failed[CHECKED_NAME_BYTES] = "";
        EXPECT_EQ(check_mat_files(&state, failed), 0) << b.name;
        // When both files are absent, as for "missing", the ".mat" is the one named.
        EXPECT_STREQ(failed, b.file);
    }
}

TEST_F(MatSlots, LoadingTheSavedBlockReloadsTheSlotsAndContinues)
{
    std::vector<FixturePicture> images = {{4, 4, [](int, int) { return 0x00FF00u; }},
                                          {4, 4, [](int, int) { return 0xFF00FFu; }}};
    make_effects_game("game", {{"effect.arc",
                                {{"blink.gux", make_container(images, 0)},
                                 {"blink.mat", make_mat_file("loops -1\nframe 0 100\nframe 1 100\n")}}}});
    ASSERT_EQ(load_mat_slot(2, "blink"), 1);
    start_mat_instance(4, 2, 10, 10, 0, 0);
    // 130 ms is 30 ms into the second frame of a 200 ms pass.
    advance_virtual_clock(130);
    draw_mat_animations(nullptr, nullptr, nullptr);
    uint8_t block[MAT_STATE_BYTES];
    save_mat_state(block);
    // Empties the slot so that load_mat_state has to fetch the files from the archive again.
    unload_mat_slot(2);
    MatSavedState state;
    ASSERT_EQ(read_mat_state(block, sizeof block, &state), 1);
    advance_virtual_clock(5000);
    char failed[CHECKED_NAME_BYTES] = "";
    EXPECT_EQ(check_mat_files(&state, failed), 1);
    EXPECT_STREQ(failed, "");
    ASSERT_EQ(load_mat_state(&state), 1);
    ASSERT_NE(mat_animator->slots[2], nullptr);
    MatInstance &m = mat_animator->instances[4];
    EXPECT_EQ(m.playing, 1);
    EXPECT_EQ(m.total_ms, 200u);
    // The block stores the time elapsed in the pass and not a clock time, so the animation goes on
    // from 130 ms although the clock has moved since the save.
    EXPECT_EQ(mat_instance_frame(&m, get_clock_ms()), 1) << "130 ms into the pass, as saved";
    EXPECT_EQ(m.elapsed_ms, 130u);

    // A saved slot that no longer loads: nothing plays and the load says so.
    strcpy(state.name[2], "gone");
    // Slot 2 still holds the working animation at this point. The failed load does not fall back
    // on it: the slot ends up empty and its instance stopped.
    EXPECT_EQ(load_mat_state(&state), 0);
    EXPECT_EQ(mat_animator->instances[4].playing, 0);
    EXPECT_EQ(mat_animator->slots[2], nullptr);
}
