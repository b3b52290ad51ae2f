// End to end: a slot loaded into a game that is already playing goes on as
// the same slot loaded by a new start of the program with a new process's
// records. The slot is saved at a plain message with music; the running game
// it is loaded into shows every effect of the scene, plays a looping sound
// effect, waits, shows a choice (or fades one in), a page or a message kept
// out of the log, fades its music or its window out, runs the script's
// timer, lets the wheel pan the background, speaks two voices, stands at
// the title, or has locked the player out and loads by its script. Whatever
// it ran, the frames and the sound after the load, and after the next click
// or wheel turn, are those of the fresh load, and so is the slot saved then:
// nothing of the game before is left over.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <mutex>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/registry.h"
#include "scene/overlay_picture.h"
#include "screens/clock_pause.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "shell/config.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/audio_capture.h"
#include "tests/support/effect_scene.h"
#include "tests/support/engine_reset.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/message_state.h"
#include "text/window_buttons.h"
#include "scene/layer_motion.h"
#include "scene/layer.h"
#include "scene/parts_image.h"
#include "media/movie.h"
#include "text/message_window.h"
#include "scene/screen_effect.h"
#include "text/page_record.h"

namespace {

// The slot is saved at the first message; the second follows a click (and
// the wait for the script's timer, which none of the slot's play sets), and
// its click leads to the scene named by variable 700.
const char *const START_SCRIPT = "    bgm 0 0 10 -1 0 \"theme\"\n"
                                 "    bg 0 0 0 0 \"bg01\"\n"
                                 "    sprite 0 0 300 0 0 0 \"chr01\"\n"
                                 "    transition 0 0 0\n"
                                 "    message 1 0 15 \"hello%K\"\n"
                                 "    wait_timer 0\n"
                                 "    var 1 701 0 2\n"
                                 "    sprite 1 500 100 0 0 0 \"chr01\"\n"
                                 "    transition 0 0 0\n"
                                 "    message 2 0 15 \"again%K\"\n"
                                 "    if 4 700 1 waits\n"
                                 "    if 4 700 2 choosing\n"
                                 "    if 4 700 3 locked\n"
                                 "    if 4 700 4 paged\n"
                                 "    if 4 700 5 unmusical\n"
                                 "    if 4 700 6 timed\n"
                                 "    if 4 700 7 tall\n"
                                 "    if 4 700 8 panning\n"
                                 "    if 4 700 9 hiding\n"
                                 "    if 4 700 10 late_choice\n"
                                 "    if 4 700 11 page_break\n"
                                 "    if 4 700 12 aside\n"
                                 "    if 4 700 13 voiced\n"
                                 "    if 4 700 14 spoken\n"
                                 "    goto_script \"busy\"\n"
                                 "waits:\n"
                                 "    goto_script \"waits\"\n"
                                 "choosing:\n"
                                 "    goto_script \"choosing\"\n"
                                 "locked:\n"
                                 "    goto_script \"locked\"\n"
                                 "paged:\n"
                                 "    goto_script \"paged\"\n"
                                 "unmusical:\n"
                                 "    goto_script \"unmusical\"\n"
                                 "timed:\n"
                                 "    goto_script \"timed\"\n"
                                 "tall:\n"
                                 "    goto_script \"tall\"\n"
                                 "panning:\n"
                                 "    goto_script \"panning\"\n"
                                 "hiding:\n"
                                 "    goto_script \"hiding\"\n"
                                 "late_choice:\n"
                                 "    goto_script \"late_choice\"\n"
                                 "page_break:\n"
                                 "    goto_script \"page_break\"\n"
                                 "aside:\n"
                                 "    goto_script \"aside\"\n"
                                 "voiced:\n"
                                 "    goto_script \"voiced\"\n"
                                 "spoken:\n"
                                 "    goto_script \"spoken\"\n";

// Every effect running, a looping sound effect, a motion under way and a
// message.
const char *const BUSY_SCRIPT = "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                EFFECT_SCENE_EVERY_EFFECT
                                "    layer_move 1 200 0 5000 0 0 0\n"
                                "    motion_a 1 0 0 0\n"
                                "    message 3 0 15 \"busy%K\"\n"
                                "idle:\n"
                                "    yield\n"
                                "    jump idle\n";

// A scene that waits for a long time.
const char *const WAITS_SCRIPT = "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                 "    wait_ms 30000\n"
                                 "    bg 0 0 0 0 \"top1\"\n"
                                 "    transition 0 0 0\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// A choice over a sound effect.
const char *const CHOOSING_SCRIPT = "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                    "    choice 2\n"
                                    "        item 10 \"left\" 0 1 6 idle\n"
                                    "        item 11 \"right\" 0 1 6 idle\n"
                                    "    end\n"
                                    "idle:\n"
                                    "    yield\n"
                                    "    jump idle\n";

// A scene that locks the player out and loads the newest quick slot.
const char *const LOCKED_SCRIPT = "    se 0 -1 0 0 0 10 0 0 0 \"beep\"\n"
                                  "    lock_input 1\n"
                                  "    quick_load\n"
                                  "idle:\n"
                                  "    yield\n"
                                  "    jump idle\n";

// Page mode with a message on the page.
const char *const PAGED_SCRIPT = "    page_mode 1\n"
                                 "    message 5 0 15 \"paged%K\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// The script's timer set for 25 s, which a slot does not keep.
const char *const TIMED_SCRIPT = "    set_timer 250\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// A message over a background taller than the screen, which the wheel can
// pan while the script lets it.
const char *const TALL_SCRIPT = "    bg 0 0 0 0 \"tall\"\n"
                                "    transition 0 0 0\n"
                                "    message 6 0 15 \"tall%K\"\n"
                                "    message 7 0 15 \"on%K\"\n"
                                "idle:\n"
                                "    yield\n"
                                "    jump idle\n";

// The script lets the wheel and the stick pan the background.
const char *const PANNING_SCRIPT = "    stick_pan 1\n"
                                   "idle:\n"
                                   "    yield\n"
                                   "    jump idle\n";

// A slow transition, before which the window fades out.
const char *const HIDING_SCRIPT = "    wait_ms 100\n"
                                  "    bg 0 0 0 0 \"top1\"\n"
                                  "    transition 25 3000 0\n"
                                  "idle:\n"
                                  "    yield\n"
                                  "    jump idle\n";

// A choice a moment after the scene begins.
const char *const LATE_CHOICE_SCRIPT = "    wait_ms 100\n"
                                       "    choice 2\n"
                                       "        item 12 \"up\" 0 1 6 idle\n"
                                       "        item 13 \"down\" 0 1 6 idle\n"
                                       "    end\n"
                                       "idle:\n"
                                       "    yield\n"
                                       "    jump idle\n";

// In page mode, a message that asks for a new page after its click (made a
// moment into the scene, while effects are shown, so that the request
// holds), then the message the new page begins with.
const char *const PAGE_BREAK_SCRIPT = "    page_mode 1\n"
                                      "    wait_ms 100\n"
                                      "    message 20 0 15 \"full%O%K\"\n"
                                      "    message 21 0 15 \"next%K\"\n"
                                      "idle:\n"
                                      "    yield\n"
                                      "    jump idle\n";

// A message that stays out of the log, after which no new page begins.
const char *const ASIDE_SCRIPT = "    message 22 3 15 \"aside%K\"\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

// A voice in each voice slot: the second line's plays in the other bank.
const char *const VOICED_SCRIPT = "    voice2 0 -1 0 0 0 0 \"talk\"\n"
                                  "    voice 0 -1 0 0 0 0 \"talk\"\n"
                                  "    message 23 0 15 \"voiced%K\"\n"
                                  "idle:\n"
                                  "    yield\n"
                                  "    jump idle\n";

// A message without a click wait, which the script waits at while its voice
// sounds; then another background.
const char *const SPOKEN_SCRIPT = "    voice 0 -1 0 0 0 0 \"talk\"\n"
                                  "    message 24 0 15 \"spoken\"\n"
                                  "    bg 0 0 0 0 \"top1\"\n"
                                  "    transition 0 0 0\n"
                                  "idle:\n"
                                  "    yield\n"
                                  "    jump idle\n";

// The music cross-fades into a tune that cannot start: it fades out over
// 5 s and no music plays for the slots.
const char *const UNMUSICAL_SCRIPT = "    bgm 1 5000 10 -1 0 \"none\"\n"
                                     "idle:\n"
                                     "    yield\n"
                                     "    jump idle\n";

// The title opens the load screen.
const char *const TITLE_SCRIPT = "    bg 0 0 0 0 \"inset1\"\n"
                                 "    transition 0 0 0\n"
                                 "    load_screen\n"
                                 "idle:\n"
                                 "    yield\n"
                                 "    jump idle\n";

const uint32_t SEED = 4242;
enum { PASSES_AT_MESSAGE = 40, SAMPLES_PER_PASS = 662 };
// After a click that turns the page: its fade-out (45 passes), then the
// message of the next page.
enum { PASSES_AFTER_PAGE_TURN = 80 };

// What the digests leave out (nothing unless a test says).
Rect digest_unseen = {0, 0, 0, 0};

uint64_t frame_digest()
{
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    EXPECT_EQ(read_game_frame(&frame, &w, &h), 1);
    uint64_t d = 1469598103934665603ull;
    const Rect &u = digest_unseen;
    for (size_t i = 0; i < frame.size(); i++) {
        int x = (int)(i % (size_t)w), y = (int)(i / (size_t)w);
        if (!(x >= u.left && x < u.right && y >= u.top && y < u.bottom))
            d = (d ^ (frame[i] & 0xFFFFFF)) * 1099511628211ull;
    }
    return d;
}

// What follows a load: the frames, and the sound mixed in each pass, while
// the first message waits and again after the click that shows the second.
struct Seen {
    std::vector<uint64_t> frames;
    std::string slot; // saved at the end
    Capture sound;
};

void tap_return()
{
    press_key(SDL_SCANCODE_RETURN);
    run_game_frames(1);
    release_key(SDL_SCANCODE_RETURN);
}

// A key tapped, then the screens' transitions and the question's fades.
void tap_key(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
    run_game_frames(40);
}

// A click at (x, y) with the cursor moved there first, then the screens'
// transitions.
void click_at(int button, int x, int y)
{
    move_mouse(x, y);
    run_game_frames(2);
    press_mouse_button(button, x, y);
    run_game_frames(1);
    release_mouse_button(button, x, y);
    run_game_frames(40);
}

// On the load screen: its first slot by the keys, and yes to the question
// when the settings ask it.
void load_first_slot_by_keys()
{
    for (int i = 0; i < 4 && save_load_screen.hovered_id != 1; i++)
        tap_key(SDL_SCANCODE_DOWN);
    ASSERT_EQ(save_load_screen.hovered_id, 1);
    tap_key(SDL_SCANCODE_RETURN);
    if (yesno_dialog.open)
        tap_key(SDL_SCANCODE_RETURN);
    ASSERT_FALSE(load_screen_open);
    ASSERT_STREQ(script_file.name, "START");
}

// The save/load screen and the yes/no dialog into the game's CHIP.ARC.
void pack_save_load_screens(const std::string &game)
{
    auto files = save_load_files();
    for (auto &f : yesno_files())
        files.push_back(f);
    pack_chip_archive(game, files);
}

// A fade-out on the virtual clock ends when its stream's thread next looks
// at the clock: each pass waits (a few seconds at most) for the fades whose
// time is over, so that a busy machine mixes no sound the play has ended.
void wait_for_ended_fades()
{
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int slot = 0; slot < SOUND_SLOT_COUNT; slot++) {
        SoundChannel *c = get_slot_channel(slot);
        auto fade_over = [c] {
            std::lock_guard<std::mutex> hold(c->lock);
            int32_t state = c->state.load();
            return state != CHANNEL_FINISHED && state != CHANNEL_FAILED && c->fade_direction.load() == -1 &&
                   get_clock_ms() - c->fade_start >= c->fade_length;
        };
        while (c && fade_over() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Called right after the load: the click-wait icon, which turns on a clock
// of its own, and the random generator start alike in every play. With
// click, the decide key is tapped half-way (WHEEL_DOWN: the wheel turned a
// notch toward the player). The passes after the click are passes_after.
enum { WHEEL_DOWN = 2 };

Seen watch_after_load(int click, int passes_after = PASSES_AT_MESSAGE)
{
    Seen seen;
    click_wait_frame = 0;
    click_wait_step_ms = get_clock_ms();
    seed_random(SEED);
    // The restarted sounds fill their rings while the clock stands still.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto pass = [&] {
        seen.frames.push_back(frame_digest());
        wait_for_ended_fades();
        size_t at = seen.sound.samples.size();
        seen.sound.samples.resize(at + 2 * SAMPLES_PER_PASS);
        mix_captured_audio(sound_system->manager->device, seen.sound.samples.data() + at, SAMPLES_PER_PASS);
    };
    for (int i = 0; i < PASSES_AT_MESSAGE && run_game_frames(1) == 1; i++)
        pass();
    if (click == WHEEL_DOWN) {
        turn_mouse_wheel(-1);
        run_game_frames(1);
    } else if (click) {
        tap_return();
    } else {
        run_game_frames(1);
    }
    pass();
    for (int i = 0; i < passes_after && run_game_frames(1) == 1; i++)
        pass();
    EXPECT_TRUE(save_game(90, 0));
    seen.slot = read_test_file(slot_file_path(90, 0));
    return seen;
}

// With slots, the slots saved afterwards too (a load marks its message read,
// so only two loads save the same).
void expect_same(const Seen &loaded, const Seen &fresh, const char *what, int slots = 1)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(loaded.slot.size(), fresh.slot.size());
    for (size_t i = 0; slots && i < fresh.slot.size(); i++)
        if (loaded.slot[i] != fresh.slot[i] && !slot_byte_holds_clock(i)) {
            ADD_FAILURE() << "the slot saved afterwards differs first at byte " << i;
            break;
        }
    ASSERT_EQ(loaded.frames.size(), fresh.frames.size());
    // The load's transition takes the first pass (effects are skipped): a
    // screen frame that the game before did not show fades in with it.
    for (size_t i = 1; i < fresh.frames.size(); i++)
        if (loaded.frames[i] != fresh.frames[i]) {
            ADD_FAILURE() << "the frame " << i << " passes after the load differs";
            break;
        }
    // The music and the sound effect at the levels of the fresh load (both
    // restart with a load), or silent where the slot holds none; no voice.
    size_t from = frames_of_ms(150), count = frames_of_ms(400);
    for (int side = 0; side < 2; side++)
        for (double hz : {(double)EFFECT_SCENE_MUSIC_HZ, (double)EFFECT_SCENE_SE_HZ, (double)EFFECT_SCENE_VOICE_HZ}) {
            double want = tone_amplitude(fresh.sound, side, from, count, hz);
            double heard = tone_amplitude(loaded.sound, side, from, count, hz);
            if (want > 0.02)
                EXPECT_NEAR(heard, want, want * 0.1) << hz << " Hz on side " << side;
            else
                EXPECT_LT(heard, 0.01) << hz << " Hz on side " << side << ", which the slot does not hold";
        }
}

// Every volume full, nothing muted, transitions at once, the window at the
// bottom.
void write_test_settings()
{
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    uint8_t volumes[14 * 4] = {}, mutes[92] = {}, skip[4] = {2, 0, 0, 0};
    for (int i = 0; i < 14; i++)
        memcpy(volumes + 4 * i, "\xE8\x03\0\0", 4); // 1000, little-endian
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    write_registry_value(key, "Mute", REGISTRY_BINARY, mutes, sizeof mutes);
    write_registry_value(key, "EffectSkip", REGISTRY_BINARY, skip, sizeof skip);
    int32_t position[2] = {0, 400}; // the window's home, where a load puts it back
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    close_registry_key(key);
}

std::string save_folder_path()
{
    setup_save_folder();
    std::string folder;
    resolve_game_path(save_folder, &folder);
    return folder;
}

// The slot in a new start of the program with a new process's records: the
// save folder as kept, the game installed again.
Seen watch_fresh_load(const std::string &game, const std::string &kept, int slot, int click,
                      int passes_after = PASSES_AT_MESSAGE)
{
    end_audio_capture();
    reset_engine_state();
    install_test_game(game);
    write_test_settings();
    EXPECT_EQ(system(("cp '" + kept + "'/* '" + save_folder_path() + "'/").c_str()), 0);
    begin_audio_capture();
    Seen seen;
    char slot_file[40];
    snprintf(slot_file, sizeof slot_file, "/lsave%03d.sorvaneSave-Varnholt", slot);
    if (!start_game({slot_file}, 1000)) {
        ADD_FAILURE() << "slot " << slot << " starts the program";
        return seen;
    }
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 2;
    seen = watch_after_load(click, passes_after);
    EXPECT_EQ(stop_game(), 0);
    return seen;
}

// A copy of the save folder.
std::string keep_saves(const std::string &name)
{
    const std::string kept = make_test_folder(name);
    EXPECT_EQ(system(("cp '" + save_folder_path() + "'/* '" + kept + "'/").c_str()), 0);
    return kept;
}

// From a message of the start script, the decide key at each message until
// the scene of variable 700 runs, then passes passes of it with its effects.
void play_into(int scene, int passes)
{
    script_vars[700] = (int16_t)scene;
    for (int n = 0; n < 300 && strcmp(script_file.name, "START") == 0; n++) {
        if (message_state.waiting)
            tap_return();
        run_game_frames(1);
    }
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    run_game_frames(passes);
    config_values.values[CONFIG_EFFECT_SKIP] = 2;
}

// Slot 1 loaded, then played into the scene of variable 700 for passes
// passes of it.
void play_from_slot_1(int scene, int passes)
{
    ASSERT_TRUE(load_game(1, 0));
    run_game_frames(3);
    play_into(scene, passes);
}

// Slot 1 loaded, then played into the scene of variable 700, whose effects
// are shown until began() holds, and a pass more.
void play_from_slot_1_until(int scene, int (*began)())
{
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(scene, 0));
    config_values.values[CONFIG_EFFECT_SKIP] = 0;
    for (int n = 0; n < 30 && !began(); n++)
        run_game_frames(1);
    run_game_frames(1);
    config_values.values[CONFIG_EFFECT_SKIP] = 2;
}

} // namespace

class LoadOverGame : public testing::Test {
  protected:
    void TearDown() override
    {
        forget_effect_scene_game();
        end_audio_capture();
    }
};

TEST_F(LoadOverGame, TheSlotGoesOnAsInAFreshStartWhateverTheGameRan)
{
    std::string game = make_effect_scene_game("load-over", START_SCRIPT,
                                              {{"busy", BUSY_SCRIPT},
                                               {"waits", WAITS_SCRIPT},
                                               {"choosing", CHOOSING_SCRIPT},
                                               {"locked", LOCKED_SCRIPT},
                                               {"paged", PAGED_SCRIPT},
                                               {"unmusical", UNMUSICAL_SCRIPT},
                                               {"timed", TIMED_SCRIPT},
                                               {"tall", TALL_SCRIPT},
                                               {"panning", PANNING_SCRIPT},
                                               {"hiding", HIDING_SCRIPT},
                                               {"late_choice", LATE_CHOICE_SCRIPT},
                                               {"page_break", PAGE_BREAK_SCRIPT},
                                               {"aside", ASIDE_SCRIPT},
                                               {"voiced", VOICED_SCRIPT},
                                               {"spoken", SPOKEN_SCRIPT},
                                               {"title", TITLE_SCRIPT}});
    // The tall background: twice the screen's height.
    write_test_png(game + "/tall.png", make_test_picture(800, 1200, 3, 7));
    encode_test_container({game + "/chip/tall.gux", game + "/tall.png"});
    pack_save_load_screens(game);
    pack_chip_archive(game, shortcut_files());
    write_test_settings();
    begin_audio_capture();
    ASSERT_TRUE(start_game({}, 1000));
    use_instant_text_settings();
    for (int n = 0; n < 100 && !message_state.waiting; n++)
        run_game_frames(1);
    ASSERT_TRUE(message_state.waiting);
    run_game_frames(10);
    ASSERT_TRUE(save_game(1, 0));
    ASSERT_TRUE(quick_save()); // slot 1 again, for the script's load

    // Slot 2 is saved in the timed wait of "waits", 30 s before its end, slot
    // 3 with every effect of "busy" running, slot 4 in page mode.
    struct Case {
        const char *what;
        int slot;
        Seen seen;
    } cases[] = {{"slot 1 loaded over every effect", 1, {}}, {"slot 1 loaded twice in a row", 1, {}},
                 {"slot 1 loaded from the load screen over every effect", 1, {}},
                 {"slot 1 loaded over a timed wait", 1, {}}, {"slot 2 loaded over a timed wait", 2, {}},
                 {"slot 1 loaded from the title's load screen", 1, {}}, {"slot 1 loaded over a choice", 1, {}},
                 {"slot 1 loaded over every effect with the window hidden", 1, {}},
                 {"slot 3, saved over every effect, loaded over every effect", 3, {}},
                 {"slot 1 loaded by the script of a game that locked the player out", 1, {}},
                 {"slot 1 loaded over page mode", 1, {}},
                 {"slot 4, saved in page mode, loaded over every effect", 4, {}},
                 {"slot 5, saved as the music fades out, loaded as it fades out again", 5, {}},
                 {"slot 1 loaded from the shortcut menu's load screen over every effect", 1, {}},
                 {"slot 1 loaded while the script's timer runs", 1, {}},
                 {"slot 6 loaded over a game that lets the wheel pan", 6, {}},
                 {"slot 7, saved at a choice, loaded as the window fades out", 7, {}},
                 {"slot 7, saved at a choice, loaded as another choice fades in", 7, {}},
                 {"slot 8, saved where a new page follows the click, loaded over a message kept out of the log", 8,
                  {}},
                 {"slot 1 loaded over a voice in each voice slot", 1, {}},
                 {"slot 9, saved at a message waiting for its voice, loaded over a voice in each voice slot", 9, {}}};
    play_into(0, 120);
    ASSERT_STREQ(script_file.name, "busy");
    ASSERT_TRUE(save_game(3, 0));
    run_game_frames(30);
    ASSERT_TRUE(load_game(1, 0));
    cases[0].seen = watch_after_load(1);
    EXPECT_EQ(script_vars[701], 2) << "the second message follows the first";
    play_into(0, 60);
    ASSERT_TRUE(load_game(1, 0));
    run_game_frames(3);
    ASSERT_TRUE(load_game(1, 0));
    cases[1].seen = watch_after_load(1);
    // The load screen opened by F3 over every effect.
    play_into(0, 60);
    tap_key(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    ASSERT_NO_FATAL_FAILURE(load_first_slot_by_keys());
    cases[2].seen = watch_after_load(1);
    play_into(1, 60);
    ASSERT_STREQ(script_file.name, "waits");
    ASSERT_TRUE(script_wait.active);
    ASSERT_TRUE(save_game(2, 0));
    run_game_frames(10);
    ASSERT_TRUE(load_game(1, 0));
    cases[3].seen = watch_after_load(1);
    play_into(1, 60);
    ASSERT_TRUE(script_wait.active);
    ASSERT_TRUE(load_game(2, 0));
    cases[4].seen = watch_after_load(0);
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(0, 60));
    ASSERT_EQ(reset_to_title(0), 1);
    run_game_frames(40);
    ASSERT_STREQ(script_file.name, "title");
    ASSERT_TRUE(load_screen_open);
    ASSERT_NO_FATAL_FAILURE(load_first_slot_by_keys());
    cases[5].seen = watch_after_load(1);
    play_into(2, 60);
    ASSERT_TRUE(choice_state.shown);
    ASSERT_TRUE(load_game(1, 0));
    cases[6].seen = watch_after_load(1);
    play_into(0, 60);
    tap_key(SDL_SCANCODE_SPACE);
    ASSERT_TRUE(message_state.hidden_by_player);
    ASSERT_TRUE(load_game(1, 0));
    cases[7].seen = watch_after_load(1);
    play_into(0, 90);
    ASSERT_TRUE(load_game(3, 0));
    cases[8].seen = watch_after_load(1);
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(3, 0));
    ASSERT_STREQ(script_file.name, "START");
    cases[9].seen = watch_after_load(1);
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(4, 40));
    ASSERT_TRUE(page_record.page_mode && message_state.waiting);
    ASSERT_TRUE(save_game(4, 0));
    ASSERT_TRUE(load_game(1, 0));
    cases[10].seen = watch_after_load(1);
    play_into(0, 60);
    ASSERT_TRUE(load_game(4, 0));
    cases[11].seen = watch_after_load(1);
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(5, 5));
    ASSERT_FALSE(bgm_state.playing);
    ASSERT_TRUE(save_game(5, 0));
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(5, 5));
    ASSERT_TRUE(load_game(5, 0));
    cases[12].seen = watch_after_load(0);
    // The shortcut menu's load item (its fifth row) opens the load screen
    // with the clock still stopped; the load gives it back.
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(0, 60));
    tap_key(SDL_SCANCODE_F12);
    ASSERT_TRUE(shortcut_menu_open);
    click_at(1, 350, 80 + 50 * 4);
    ASSERT_FALSE(shortcut_menu_open);
    ASSERT_TRUE(load_screen_open);
    int x, y;
    slot_item_point(0, &x, &y);
    click_at(1, x, y);
    if (yesno_dialog.open)
        tap_key(SDL_SCANCODE_RETURN);
    ASSERT_FALSE(load_screen_open);
    ASSERT_STREQ(script_file.name, "START");
    cases[13].seen = watch_after_load(1);
    EXPECT_FALSE(clock_pause.paused);
    play_into(6, 10);
    ASSERT_TRUE(vm_timer.armed);
    ASSERT_TRUE(load_game(1, 0));
    cases[14].seen = watch_after_load(1);
    // Slot 6 at the tall background's message, saved by a game that does
    // not pan; then loaded by one that does, the wheel turned over it.
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(7, 5));
    ASSERT_TRUE(message_state.waiting);
    ASSERT_TRUE(save_game(6, 0));
    // The next message is read once here, as the fresh load's system file
    // has it read.
    run_game_frames(40);
    turn_mouse_wheel(-1);
    run_game_frames(3);
    ASSERT_STREQ(message_state.text, "on");
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(8, 5));
    ASSERT_TRUE(stick_pan_enabled);
    ASSERT_TRUE(load_game(6, 0));
    cases[15].seen = watch_after_load(WHEEL_DOWN);
    // Slot 7 at the choice; loaded while the window fades out before a
    // transition.
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(2, 30));
    ASSERT_TRUE(choice_state.shown);
    ASSERT_TRUE(save_game(7, 0));
    play_from_slot_1_until(9, [] { return (int)message_window_state.fading; });
    ASSERT_TRUE(message_window_state.fading);
    ASSERT_TRUE(load_game(7, 0));
    cases[16].seen = watch_after_load(0);
    play_from_slot_1_until(10, [] { return (int)choice_fade.running; });
    ASSERT_TRUE(choice_fade.running);
    ASSERT_TRUE(load_game(7, 0));
    cases[17].seen = watch_after_load(0);
    // Slot 8 at a page's message that asks for a new page; loaded over a
    // message of the kind after which no page begins afresh. The next
    // message is read once here, as the fresh load's system file has it.
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(11, 40));
    ASSERT_TRUE(page_record.page_mode && message_state.waiting && message_state.page_break_pending);
    ASSERT_TRUE(save_game(8, 0));
    tap_return();
    run_game_frames(PASSES_AFTER_PAGE_TURN);
    ASSERT_STREQ(message_state.text, "next");
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(12, 5));
    ASSERT_TRUE(message_state.waiting && message_state.mode == 3);
    ASSERT_TRUE(load_game(8, 0));
    cases[18].seen = watch_after_load(1, PASSES_AFTER_PAGE_TURN);
    EXPECT_STREQ(message_state.text, "next");
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(13, 5));
    ASSERT_TRUE(is_channel_playing(VOICE_SLOT_BASE + voice_channel_table[voice_bank][0][0]) &&
                is_channel_playing(VOICE_SLOT_BASE + voice_channel_table[voice_bank ^ 1][1][0]));
    ASSERT_TRUE(load_game(1, 0));
    cases[19].seen = watch_after_load(1);
    // Slot 9 while the message waits for its voice, which no load restarts.
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(14, 5));
    ASSERT_TRUE(is_voice_playing() && message_state.shown && !message_state.click_wait);
    ASSERT_STREQ(layers[0].name, "bg01");
    ASSERT_TRUE(save_game(9, 0));
    ASSERT_NO_FATAL_FAILURE(play_from_slot_1(13, 5));
    ASSERT_TRUE(load_game(9, 0));
    cases[20].seen = watch_after_load(0);
    ASSERT_EQ(stop_game(), 0);

    // Each slot in a new start with a new process's records.
    const std::string kept = keep_saves("load-over-saves");
    const Seen fresh[9] = {watch_fresh_load(game, kept, 1, 1), watch_fresh_load(game, kept, 2, 0),
                           watch_fresh_load(game, kept, 3, 1), watch_fresh_load(game, kept, 4, 1),
                           watch_fresh_load(game, kept, 5, 0), watch_fresh_load(game, kept, 6, WHEEL_DOWN),
                           watch_fresh_load(game, kept, 7, 0),
                           watch_fresh_load(game, kept, 8, 1, PASSES_AFTER_PAGE_TURN),
                           watch_fresh_load(game, kept, 9, 0)};
    EXPECT_GT(tone_amplitude(fresh[0].sound, 0, frames_of_ms(150), frames_of_ms(400), EFFECT_SCENE_MUSIC_HZ), 0.05)
        << "slot 1's music";
    for (const Case &c : cases)
        expect_same(c.seen, fresh[c.slot - 1], c.what);
}

namespace {

// Scenes saved while something a slot keeps runs, or after a screen was
// opened over them and closed: each is saved at its pass (after the player's
// steps), then played on, and loaded by a new start of the program.
struct MidWay {
    const char *what;
    const char *script;
    int save_pass;
    void (*player)();   // before the save
    int (*saved_in)();  // 1 in the state the case names, at the save
};

#define SCENE_START "    bgm 0 0 10 -1 0 \"theme\"\n    bg 0 0 0 0 \"bg01\"\n    sprite 0 300 200 0 0 0 \"chr01\"\n"
#define SCENE_IDLE "idle:\n    yield\n    jump idle\n"

const MidWay MID_WAY[] = {
    {"a zoom and rotation mid-way",
     SCENE_START "    transition 0 0 0\n"
                 "    transform_centre 330 240\n"
                 "    layer_zoom 1 200 150 1 900 4000 0 0 0\n"
                 "    motion_b 1 0 0 0\n"
                 "    message 1 0 15 \"zoom%K\"\n" SCENE_IDLE,
     12, [] {}, [] { return (int)(layer_zoom_timer.running && layers[1].transformed); }},
    {"page mode",
     SCENE_START "    page_mode 1\n"
                 "    transition 0 0 0\n"
                 "    message 1 0 15 \"first%K\"\n"
                 "    message 2 0 15 \"second%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(page_record.page_mode && message_state.waiting); }},
    {"page mode at a message kept out of the log after a page that turned by itself",
     SCENE_START "    page_mode 1\n"
                 "    transition 0 0 0\n"
                 "    lock_input 1\n"
                 "    message 1 0 15 \"page%O\"\n"
                 "    lock_input 0\n"
                 "    message 2 3 15 \"apart%K\"\n"
                 "    message 3 0 15 \"next%K\"\n" SCENE_IDLE,
     120, [] {},
     [] {
         // The message after it goes on below it on the same page.
         return (int)(page_record.page_mode && message_state.waiting && message_state.mode == 3 &&
                      last_log_entry_breaks_page());
     }},
    {"a screen effect",
     SCENE_START "    transition 0 0 0\n"
                 "    screen_effect 6 -1 0 0 0 0 0\n"
                 "    message 1 0 15 \"effect%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(screen_effect.effect_type != 0); }},
    {"a sound effect turned down and to the left",
     SCENE_START "    se 0 -1 0 0 0 10 0 -100 0 \"beep\"\n"
                 "    se_volume 0 4 0\n"
                 "    transition 0 0 0\n"
                 "    message 1 0 15 \"sound%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(se_slots[0].volume == 4 && se_slots[0].pan == -1000); }},
    {"an inset movie",
     SCENE_START "    transition 0 0 0\n"
                 "    inset 100 100 0 0 \"inset1\"\n"
                 "    inset_rect 0 0 200 150\n"
                 "    movie 3 \"bg.mpg\"\n"
                 "    message 1 0 15 \"movie%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(movie_mode == MOVIE_MODE_INSET); }},
    {"a parts image and a face picture",
     SCENE_START "    parts 0 200 200 \"top1\"\n"
                 "    parts_show 0 1\n"
                 "    face \"top1\"\n"
                 "    transition 0 0 0\n"
                 "    message 1 0 15 \"pictures%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(parts_images[0].shown && face_picture.loaded); }},
    {"the overlay picture",
     SCENE_START "    overlay 6 \"ovl01\"\n"
                 "    transition 0 0 0\n"
                 "    message 1 0 15 \"over%K\"\n" SCENE_IDLE,
     40, [] {}, [] { return (int)(overlay_picture.shown && overlay_picture.bound == OVERLAY_BELOW_SPRITES); }},
    {"the config screen opened and closed",
     SCENE_START "    transition 0 0 0\n"
                 "    message 1 0 15 \"config%K\"\n"
                 "    message 2 0 15 \"after%K\"\n" SCENE_IDLE,
     40,
     [] {
         tap_key(SDL_SCANCODE_F1);
         EXPECT_TRUE(config_screen.open);
         click_at(3, 400, 300);
     },
     [] { return (int)(!config_screen.open && message_state.waiting); }},
};

} // namespace

TEST_F(LoadOverGame, ASlotSavedMidWayGoesOnAsThePlay)
{
    std::string game = make_effect_scene_game("mid-way", "");
    pack_chip_archive(game, config_files());
    for (const MidWay &c : MID_WAY) {
        SCOPED_TRACE(c.what);
        write_script_file(game, "START", c.script);
        end_audio_capture();
        reset_engine_state();
        install_test_game(game);
        write_test_settings();
        begin_audio_capture();
        ASSERT_TRUE(start_game({}, 3000000));
        use_instant_text_settings();
        config_values.values[CONFIG_EFFECT_SKIP] = 2;
        ASSERT_EQ(run_game_frames(c.save_pass), c.save_pass);
        c.player();
        ASSERT_TRUE(c.saved_in());
        ASSERT_TRUE(save_game(1, 0));
        const Seen play = watch_after_load(1);
        EXPECT_GT(tone_amplitude(play.sound, 0, frames_of_ms(150), frames_of_ms(400), EFFECT_SCENE_MUSIC_HZ), 0.05)
            << "the scene's music";
        ASSERT_EQ(stop_game(), 0);
        expect_same(watch_fresh_load(game, keep_saves(std::string("mid-way-") + c.what), 1, 1), play, c.what, 0);
    }
}

// A save from the save screen keeps a running zoom where the screen stopped
// the clock: its slot, loaded by a new start, goes on as a quick slot saved
// just before the screen opened, a pass or two later (the click-wait icon,
// which turns on a clock of its own, left out).
TEST_F(LoadOverGame, TheSaveScreensSlotKeepsAMotionWhereTheClockStopped)
{
    std::string game = make_effect_scene_game("save-screen-motion", MID_WAY[0].script);
    pack_save_load_screens(game);
    write_test_settings();
    begin_audio_capture();
    ASSERT_TRUE(start_game({}, 1000));
    use_instant_text_settings();
    config_values.values[CONFIG_EFFECT_SKIP] = 2;
    run_game_frames(12);
    ASSERT_TRUE(layer_zoom_timer.running && message_state.waiting);
    ASSERT_TRUE(quick_save());
    tap_key(SDL_SCANCODE_F2);
    ASSERT_TRUE(save_screen_open);
    int x, y;
    slot_item_point(0, &x, &y);
    click_at(1, x, y);
    ASSERT_TRUE(slot_file_exists(1, 0));
    ASSERT_EQ(stop_game(), 0);

    const std::string kept = keep_saves("save-screen-motion-saves");
    digest_unseen = {650, 400 + 149, 650 + CLICK_WAIT_CELL_WIDTH, 400 + 149 + CLICK_WAIT_CELL_HEIGHT};
    const Seen quick = watch_fresh_load(game, kept, 101, 0), screen = watch_fresh_load(game, kept, 1, 0);
    digest_unseen = {0, 0, 0, 0};
    ASSERT_EQ(quick.frames.size(), screen.frames.size());
    int later = -1;
    for (int k = 0; k <= 3 && later < 0; k++) {
        int same = 1;
        for (size_t i = 1; i + k < quick.frames.size() && same; i++)
            same = screen.frames[i] == quick.frames[i + k];
        if (same)
            later = k;
    }
    EXPECT_GE(later, 0) << "the save screen's slot goes on as the quick slot a few passes on";
    EXPECT_NE(quick.frames[1], quick.frames.back()) << "the zoom goes on after the load";
}
