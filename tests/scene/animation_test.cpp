// Layer animations: the ".anm" reader, the track clock, the image sets in
// the layers' planes and what a layer draws of them, the saved record and
// the restore after a slot load.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "archive/little_endian.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/sprite_draw.h"
#include "script/compose.h"
#include "script/transition.h"
#include "tests/scene/animation_fixture.h"
#include "tests/scene/scene_fixture.h"
#include "tests/support/test_support.h"

static int parse(const std::string &bytes, LayerAnimation *out)
{
    return parse_anm(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), out);
}

static void put_u32(std::string *bytes, size_t offset, uint32_t v)
{
    write_u32_le(reinterpret_cast<uint8_t *>(&(*bytes)[offset]), v);
}

// The file offset of frame i's image number in track t.
static size_t image_offset(int t, int i)
{
    return ANIM_SET_NAME_BYTES + (size_t)t * ANM_TRACK_BYTES + 4 + 12 * (size_t)i;
}

TEST(AnmReader, ReadsTracksAndRefusesWhatCannotBeShown)
{
    static LayerAnimation a;
    std::string file = make_anm_file(ACHR_ANM);
    ASSERT_EQ(file.size(), (size_t)ANM_FILE_BYTES);
    ASSERT_EQ(parse(file, &a), 1);
    EXPECT_STREQ(a.set_name, "achr");
    EXPECT_EQ(a.tracks[0].loop, 1u);
    EXPECT_EQ(a.tracks[0].image[1], 2);
    EXPECT_EQ(a.tracks[0].duration_ms[1], 100u);
    EXPECT_EQ(a.states[0].frame_count, 2);
    EXPECT_EQ(a.states[1].frame_count, 1);
    EXPECT_EQ(a.states[3].frame_count, 0);  // a track the file names not
    EXPECT_EQ(a.states[0].crossfade, 1.0);

    // A short file reads what it holds; the rest is zero (100 frames of nothing).
    ASSERT_EQ(parse(file.substr(0, image_offset(1, 0)), &a), 1);
    EXPECT_EQ(a.states[0].frame_count, 2);
    EXPECT_EQ(a.states[1].frame_count, ANIM_FRAME_COUNT);
    EXPECT_EQ(a.tracks[1].image[0], 0);

    // A 13-character name fills its field; what follows is not part of it.
    std::string full = file;
    memcpy(&full[0], "abcdefghijklm", 13);
    ASSERT_EQ(parse(full, &a), 1);
    EXPECT_STREQ(a.set_name, "abcdefghijklm");

    struct Bad {
        const char *why;
        size_t offset;
        uint32_t value;
    } bad[] = {
        {"image number 100", image_offset(0, 1), 100},
        {"image number -2", image_offset(0, 0), (uint32_t)-2},
        {"a name that is a path", 0, 0x2F2E2E},  // "../"
    };
    for (const Bad &b : bad) {
        std::string crafted = file;
        put_u32(&crafted, b.offset, b.value);
        strcpy(a.set_name, "kept");
        EXPECT_EQ(parse(crafted, &a), 0) << b.why;
        EXPECT_STREQ(a.set_name, "kept") << b.why;
    }
    // Numbers after a track's end are not frames; a longer file is no animation.
    std::string after_end = file;
    put_u32(&after_end, image_offset(1, 5), 5000);
    EXPECT_EQ(parse(after_end, &a), 1);
    EXPECT_EQ(parse(file + "x", &a), 0);
}

TEST(AnmTool, DumpGivesTheSourceBack)
{
    std::string file = make_anm_file(ACHR_ANM);
    std::string dir = make_test_folder("anm_dump");
    write_test_file(dir + "/a.anm", file);
    std::string out, err;
    ASSERT_EQ(run_command({tool_path("anm"), "dump", dir + "/a.anm"}, &out, &err), 0) << err;
    write_test_file(dir + "/again.txt", out);
    run_fixture_tool({tool_path("anm"), "make", dir + "/again.anm", dir + "/again.txt"});
    EXPECT_EQ(read_test_file(dir + "/again.anm"), file);
    // A source the engine could not read is refused by the tool already.
    write_test_file(dir + "/bad.txt", "set toolongname123\n");
    EXPECT_NE(run_command({tool_path("anm"), "make", dir + "/bad.anm", dir + "/bad.txt"}, nullptr, &err), 0);
}

// The track clock on layer 1 with tracks set up in memory.
class TrackClock : public testing::Test {
  protected:
    void SetUp() override
    {
        enable_virtual_clock(1, 1000);
        memset(layers, 0, sizeof layers);
        memset(layer_animations, 0, sizeof layer_animations);
        layers[1].visible = 1;
    }
    void TearDown() override { enable_virtual_clock(0, 0); }
    // Track t of layer 1 with frames {image, ms}..., ended by -1.
    void set_track(int t, int loop, std::vector<std::pair<int, uint32_t>> frames)
    {
        AnimTrack &track = layer_animations[1].tracks[t];
        track.loop = (uint32_t)loop;
        for (size_t i = 0; i < frames.size(); i++) {
            track.image[i] = frames[i].first;
            track.duration_ms[i] = frames[i].second;
        }
        if (frames.size() < ANIM_FRAME_COUNT)
            track.image[frames.size()] = ANIM_IMAGE_END;
        layer_animations[1].states[t].frame_count = (int)frames.size();
        layer_animations[1].states[t].crossfade = 1.0;
    }
    TrackState &state(int t) { return layer_animations[1].states[t]; }
    int tick(uint32_t ms)
    {
        advance_virtual_clock(ms);
        return tick_layer_animations(0);
    }
};

TEST_F(TrackClock, EmptyTrackFinishesAndZeroLengthLoopWrapsInPlace)
{
    set_track(0, 0, {});
    set_track(1, 1, {{3, 0}});
    start_track(1, 0);
    start_track(1, 1);
    EXPECT_EQ(tick(10), 1 << 1);
    EXPECT_EQ(state(0).finished, 1);
    EXPECT_EQ(state(0).running, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(tick(15), 1 << 1);
        EXPECT_EQ(state(1).looped, 1);
        EXPECT_EQ(state(1).current, 0);
        EXPECT_EQ(state(1).running, 1);
    }
}

TEST_F(TrackClock, AStallAdvancesOneFramePerTick)
{
    set_track(0, 0, {{1, 100}, {2, 100}, {3, 100}, {4, 100}});
    start_track(1, 0);
    tick(2000);
    EXPECT_EQ(state(0).current, 1);
    tick(0);
    EXPECT_EQ(state(0).current, 2);
    tick(0);
    EXPECT_EQ(state(0).current, 3);
    EXPECT_EQ(tick(0), 1 << 1);  // past the end: finished, last frame kept
    EXPECT_EQ(state(0).finished, 1);
    EXPECT_EQ(state(0).current, 3);
    EXPECT_EQ(tick(0), 0);
}

TEST_F(TrackClock, FinishLetsALoopEndItsPassAndReleasesTheWait)
{
    set_track(0, 1, {{1, 100}, {2, 100}});
    start_track(1, 0);
    tick(150);
    EXPECT_EQ(state(0).current, 1);
    ASSERT_EQ(finish_track(1, 0, 1), 1);
    EXPECT_EQ(any_track_waited(), 1);
    tick(40);
    EXPECT_EQ(state(0).running, 1);
    tick(20);  // 210 ms: past the end of the pass
    EXPECT_EQ(state(0).finished, 1);
    EXPECT_EQ(state(0).current, 1);
    EXPECT_EQ(any_track_waited(), 0);
    // Stopped, the track draws nothing; the stop asks for a redraw.
    int images[ANIM_TRACK_COUNT];
    double fades[ANIM_TRACK_COUNT];
    EXPECT_EQ(list_shown_track_images(1, images, fades), 1);
    EXPECT_EQ(images[0], 2);
    stop_track(1, 0);
    EXPECT_EQ(list_shown_track_images(1, images, fades), 0);
    EXPECT_EQ(tick(0), 7);
    // Out-of-range layers and tracks change nothing.
    EXPECT_EQ(start_track(7, 0), 0);
    EXPECT_EQ(start_track(1, 100), 0);
    EXPECT_EQ(finish_track(-1, 0, 1), 0);
    EXPECT_EQ(place_animation_image(1, 99, 0, 0), 0);
    EXPECT_EQ(place_animation_image(1, -1, 3, 4), 1);
    EXPECT_EQ((int32_t)layer_animations[1].placements[0].x, 3);
}

TEST_F(TrackClock, HiddenLayerStandsStillWhileItsClockRuns)
{
    set_track(0, 0, {{1, 100}, {2, 100}, {3, 100}});
    start_track(1, 0);
    layers[1].visible = 0;
    EXPECT_EQ(tick(250), 0);
    EXPECT_EQ(state(0).current, 0);
    layers[1].visible = 1;
    tick(0);
    EXPECT_EQ(state(0).current, 1);  // toward frame 2, one frame per tick
    tick(0);
    EXPECT_EQ(state(0).current, 2);
}

TEST_F(TrackClock, CrossFadeShareOfTheFrame)
{
    struct Case {
        uint32_t percent;
        uint32_t at;
        double fade;
    } cases[] = {{100, 250, 0.25}, {50, 250, 0.5}, {50, 600, 1.0}, {0, 10, 1.0}};
    for (const Case &c : cases) {
        set_track(0, 0, {{1, 1000}});
        layer_animations[1].tracks[0].blend_percent[0] = c.percent;
        layer_animations[1].states[0].current = 0;
        double fade = -1;
        EXPECT_EQ(track_frame_at(0, 1, c.at, &fade), 0);
        EXPECT_DOUBLE_EQ(fade, c.fade) << c.percent << " " << c.at;
    }
    // The background is recomposed through every frame of its cross-fade.
    memset(&layer_animations[0], 0, sizeof layer_animations[0]);
    layers[0].visible = 1;
    layer_animations[0].tracks[0] = layer_animations[1].tracks[0];
    layer_animations[0].tracks[0].blend_percent[0] = 100;
    layer_animations[0].states[0] = layer_animations[1].states[0];
    start_track(0, 0);
    EXPECT_EQ(tick(100), 1);
    EXPECT_EQ(tick(100), 1);
}

TEST_F(TrackClock, StartAheadHoldsFrameZero)
{
    // After a slot load the running tracks start again 500 ms later.
    set_track(0, 0, {{1, 100}, {2, 100}});
    start_track(1, 0);
    tick(150);
    static const int32_t offsets[ANIM_PLACEMENT_COUNT][2] = {};
    resume_layer_animation(1, offsets, get_clock_ms());
    EXPECT_EQ(state(0).current, 0);
    for (int i = 0; i < 20; i++)
        tick(20);
    EXPECT_EQ(state(0).current, 0);
    tick(150);  // 550 ms on: 50 ms into the new pass
    EXPECT_EQ(state(0).current, 0);
    tick(100);
    EXPECT_EQ(state(0).current, 1);
}

TEST(AnimationRecord, WritesEveryFieldAtItsOffsetAndReadsItBack)
{
    static LayerAnimation a, b;
    memset(&a, 0, sizeof a);
    ASSERT_EQ(parse(make_anm_file(ACHR_ANM), &a), 1);
    a.redraw = 1;
    a.load_x = -5;
    a.load_y = 7;
    a.placements[2] = ImageEntry{10, 10, (uint32_t)-20, 20, 1, 99};
    a.states[1] = TrackState{1, 0, 0.25, 1, 1, 1, 0, 0, 123456};
    static uint8_t bytes[LAYER_ANIMATION_RECORD_SIZE], again[LAYER_ANIMATION_RECORD_SIZE];
    write_layer_animation_record(&a, bytes);
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes), "achr");
    EXPECT_EQ(read_u32_le(bytes + 16), 1u);                         // track 0 loops
    EXPECT_EQ(read_u32_le(bytes + 16 + 4 + 4), 2u);                 // its second image number
    EXPECT_EQ(read_u32_le(bytes + 16 + 404 + 4), 100u);             // its second duration
    EXPECT_EQ(read_u32_le(bytes + 120416), 1u);                     // redraw
    EXPECT_EQ(read_u32_le(bytes + 120420), (uint32_t)-5);           // load x
    EXPECT_EQ(read_u32_le(bytes + 120428 + 2 * 24 + 8), (uint32_t)-20);  // placement 2's x
    EXPECT_EQ(read_u32_le(bytes + 122832 + 40 + 24), 1u);           // track 1 waits
    EXPECT_EQ(read_u32_le(bytes + 122832 + 40 + 36), 123456u);      // its start
    ASSERT_EQ(read_layer_animation_record(bytes, &b), 1);
    write_layer_animation_record(&b, again);
    EXPECT_EQ(memcmp(bytes, again, sizeof bytes), 0);

    struct Bad {
        const char *why;
        size_t offset;
        uint32_t value;
    } bad[] = {
        {"a name running into the padding", 13, 'x'},
        {"an image number past the placements", 16 + 4, 100},
        {"a frame count past the frames", 122832, 101},
        {"a current frame past the frames", 122832 + 4, 2},
        {"a placement offset past any picture", 120428 + 8, 1u << 24},
        {"a cross-fade that is no number", 122832 + 12, 0x7FF80000},
    };
    for (const Bad &c : bad) {
        static uint8_t crafted[LAYER_ANIMATION_RECORD_SIZE];
        memcpy(crafted, bytes, sizeof crafted);
        write_u32_le(crafted + c.offset, c.value);
        EXPECT_EQ(read_layer_animation_record(crafted, &b), 0) << c.why;
    }
}

// Animations loaded from the fixture archives into the layers' planes.
class LayerAnimations : public testing::Test {
  protected:
    void SetUp() override
    {
        open_scene_test(1000);
        make_animation_game("game");
    }
    void TearDown() override { close_scene_test(); }
    uint32_t pixel(int plane, int x, int y) { return read_surface_pixel(plane_surface(plane), x, y); }
};

TEST_F(LayerAnimations, SpriteShowsItsSetAndTheFramesOfItsTracks)
{
    ASSERT_EQ(load_layer_animation(1, "achr", 100, 50), LAYER_LOAD_OK);
    const Layer &l = layers[1];
    EXPECT_EQ(l.animated, 1);
    EXPECT_EQ(l.visible, 1);
    EXPECT_EQ(l.dst.left, 100);
    EXPECT_EQ(l.dst.right, 140);
    EXPECT_EQ(l.mask.width, 40);
    EXPECT_EQ(layer_animations[1].load_x, 100);
    EXPECT_EQ(layer_animations[1].placements[1].x, 5u);
    EXPECT_EQ(layer_animations[1].placements[2].green_key, 1u);
    EXPECT_NE(plane_surface(layer_base_plane(1) + 2), nullptr);
    EXPECT_EQ(count_animation_images(1), 3);

    // Track 0 shows image number 1, track 1 image number 2 over it.
    start_track(1, 0);
    start_track(1, 1);
    tick_layer_animations(0);
    fill_plane(PLANE_SCREEN_B, 0);
    draw_sprite_layer(PLANE_SCREEN_B, 0, get_clock_ms(), 0);
    EXPECT_EQ(pixel(PLANE_SCREEN_B, 100, 50), screen_pixel(ANIM_BASE));
    EXPECT_EQ(pixel(PLANE_SCREEN_B, 106, 56), screen_pixel(ANIM_FRAME1));
    EXPECT_EQ(pixel(PLANE_SCREEN_B, 121, 71), screen_pixel(ANIM_FRAME2));
    EXPECT_EQ(pixel(PLANE_SCREEN_B, 120, 71), screen_pixel(ANIM_BASE));  // the keyed green column
    EXPECT_EQ(pixel(PLANE_SCREEN_B, 140, 50), 0u);

    // A still image replaces the animation and gives its planes back.
    ASSERT_EQ(load_sprite_image(0, "chr02", 0, 0, 0, 0), LAYER_LOAD_OK);
    EXPECT_EQ(layers[1].animated, 0);
    EXPECT_EQ(plane_surface(layer_base_plane(1) + 2), nullptr);
    EXPECT_EQ(layer_animations[1].set_name[0], 0);
    EXPECT_EQ(load_layer_animation(1, "nothing", 0, 0), LAYER_LOAD_IMAGE_FAILED);
}

TEST_F(LayerAnimations, BackgroundFramesCrossFadeInTheScene)
{
    ASSERT_EQ(load_layer_animation(0, "abg", 0, 0), LAYER_LOAD_OK);
    EXPECT_EQ(layers[0].src.right, 800);
    EXPECT_EQ(transform_centres[1].x, 400);
    start_track(0, 0);
    advance_virtual_clock(500);
    tick_layer_animations(0);
    EXPECT_DOUBLE_EQ(layer_animations[0].states[0].crossfade, 0.5);
    compose_scene(0);
    int back = transition_state.back_plane;
    Surface *s = plane_surface(back);
    EXPECT_EQ(read_surface_pixel(s, 50, 50), screen_pixel(ANIM_BG));
    // Half way between the base and the frame (alpha 127 of 255).
    uint32_t mid = read_surface_pixel(s, 150, 150);
    EXPECT_GT(mid & 0xFF, 0x70u);
    EXPECT_LT(mid & 0xFF, 0xB0u);
    advance_virtual_clock(600);
    tick_layer_animations(0);
    compose_scene(0);
    EXPECT_EQ(read_surface_pixel(s, 150, 150), screen_pixel(ANIM_BG_FRAME));
}

TEST_F(LayerAnimations, RestoreAndSwapReloadTheSets)
{
    ASSERT_EQ(load_layer_animation(2, "achr", 10, 10), LAYER_LOAD_OK);
    place_animation_image(2, 0, 30, 2);  // image number 1 moves
    start_track(2, 0);
    ASSERT_EQ(load_sprite_image(0, "chr02", 300, 0, 0, 0), LAYER_LOAD_OK);
    // The swap exchanges the animation with its record; the set is reloaded.
    swap_sprite_layers(0, 1);
    EXPECT_EQ(layers[1].animated, 1);
    EXPECT_STREQ(layer_animations[1].set_name, "achr");
    EXPECT_EQ(layer_animations[1].states[0].running, 1);
    EXPECT_STREQ(layers[2].name, "chr02");
    EXPECT_EQ(layer_animations[2].set_name[0], 0);
    EXPECT_NE(plane_surface(layer_base_plane(1) + 2), nullptr);
    EXPECT_EQ(layers[1].mask.width, 40);

    // A slot load: the record as read, planes gone; the placements stay the
    // saved ones and the running track starts again later.
    static uint8_t bytes[LAYER_ANIMATION_RECORD_SIZE];
    place_animation_image(1, 0, 30, 2);
    write_layer_animation_record(&layer_animations[1], bytes);
    release_layer(1);
    layers[1].animated = 1;
    ASSERT_EQ(read_layer_animation_record(bytes, &layer_animations[1]), 1);
    ASSERT_EQ(restore_layer(1), 1);
    EXPECT_EQ(layer_animations[1].placements[1].x, 30u);
    EXPECT_EQ(layer_animations[1].placements[2].x, 20u);
    EXPECT_EQ(layer_animations[1].states[0].start_ms, get_clock_ms() + 500);
    EXPECT_NE(plane_surface(layer_base_plane(1) + 1), nullptr);
}

TEST_F(LayerAnimations, FilterReachesEveryFrame)
{
    ASSERT_EQ(load_layer_animation(1, "achr", 0, 0), LAYER_LOAD_OK);
    // Image number 2 holds a green column beside its colour: a blur mixes them.
    uint32_t before = pixel(layer_base_plane(1) + 2, 1, 5);
    ASSERT_EQ(apply_layer_filter(1, LAYER_FILTER_BLUR, 1, 0), 1);
    EXPECT_NE(pixel(layer_base_plane(1) + 2, 1, 5), before);
    EXPECT_EQ(pixel(layer_base_plane(1) + 2, 6, 5), before);
    EXPECT_EQ(layers[1].filter_strength, 1);
}

TEST_F(LayerAnimations, TransitionDrawsAnimatedSpritesAgainWithTheirFrames)
{
    ASSERT_EQ(create_plane(PLANE_COMPOSITION, 800, 600), 1);
    ASSERT_EQ(load_layer_animation(1, "achr", 100, 50), LAYER_LOAD_OK);
    start_track(1, 0);
    EXPECT_EQ(parts_image_flags[1], 0);  // a new animation drops the sprite's request
    parts_image_flags[0] = parts_image_flags[1] = 1;
    fill_plane(transition_state.front_plane, 0);
    transition_step();  // no transition runs: the picture on screen is the target
    Surface *front = plane_surface(transition_state.front_plane);
    EXPECT_EQ(read_surface_pixel(front, 100, 50), screen_pixel(ANIM_BASE));
    EXPECT_EQ(read_surface_pixel(front, 106, 56), screen_pixel(ANIM_FRAME1));
    // After the redraw the requests follow the animated sprites.
    EXPECT_EQ(parts_image_flags[0], 0);
    EXPECT_EQ(parts_image_flags[1], 1);
    EXPECT_EQ(parts_image_flags[2], 0);
}
