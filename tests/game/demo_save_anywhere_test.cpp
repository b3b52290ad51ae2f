// Save anywhere, end to end over the demo game. A play through each branch,
// with the same player throughout, quick-saves wherever the game waits: at
// each message and the choice, in the middle of a transition, of the window's
// fade and of the credits' timed hold. Every slot then starts a fresh program
// with /l, in a process of its own, and from its first rest on its frames
// equal, pass for pass, those of an uninterrupted play of the branch. A load
// restarts the saved music from its start: the mixed sound after the start-up
// load holds the first note of the tune the story plays there, and equals,
// sample for sample, the sound after loading the slot once more over the
// running game. The choice's slot, loaded from the load screen over the next
// scene, leaves nothing of that scene or of the screen behind.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/yesno_dialog.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "tests/support/audio_capture.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/reveal.h"

namespace {

enum {
    MAX_PASSES = 20000,
    WINDOW_Y = 400,
    ICON_FRAME = 40,    // the click-wait icon's frame at which a rest is taken
    // The passes of each sound window: they end before the load's transition
    // of 500 ms does, so that only what the load itself starts is heard.
    SOUND_PASSES = 30,
    SAMPLES_PER_PASS = 662,
    RESTS_COMPARED = 3, // the rests of a loaded game compared, its first included
};

const char SLOT_FILE[] = "save001.sorvaneSave-Varnholt";

// Where a run's player stood still: the pass, and the story's place.
struct Rest {
    int pass;
    char script[SCRIPT_NAME_BYTES];
    uint32_t pc;
    int choice;
};

// What a run hands back to the test: two hashes of every presented frame, the
// whole picture's and the picture's outside the window's text, and its rests.
struct Record {
    std::vector<uint64_t> frames, outside_text;
    std::vector<Rest> rests;
    int ended = 0;
};

// A place the save run saved at.
struct SavePoint {
    char what[64];
    int pass;
    char music[20]; // the tune the story plays there, "" for none
    int listen;     // its loads are heard too (rests and transitions)
};

// The window's name and text lines (the demo's messages have two at most).
int in_window_text(int x, int y)
{
    return x >= 30 && x < 780 &&
           ((y >= WINDOW_Y + 18 && y < WINDOW_Y + 50) || (y >= WINDOW_Y + 80 && y < WINDOW_Y + 150));
}

// FNV-1a over the frame's pixels: all of them, and those outside the text.
void hash_pixels(const std::vector<uint32_t> &pixels, int width, uint64_t *all, uint64_t *outside_text)
{
    uint64_t a = 1469598103934665603ull, o = a;
    for (size_t i = 0; i < pixels.size(); i++) {
        uint32_t p = pixels[i] & 0xFFFFFF;
        a = (a ^ p) * 1099511628211ull;
        if (!in_window_text((int)(i % width), (int)(i / width)))
            o = (o ^ p) * 1099511628211ull;
    }
    *all = a;
    *outside_text = o;
}

// The raw bytes of a vector of plain records, and back.
template <typename T> void write_vector(FILE *f, const std::vector<T> &v)
{
    uint64_t n = v.size();
    fwrite(&n, sizeof n, 1, f);
    if (n)
        fwrite(v.data(), sizeof(T), n, f);
}
template <typename T> int read_vector(FILE *f, std::vector<T> *v)
{
    uint64_t n = 0;
    if (fread(&n, sizeof n, 1, f) != 1 || n > 100000000)
        return 0;
    v->resize(n);
    return n == 0 || fread(v->data(), sizeof(T), n, f) == n;
}

void write_record(const std::string &path, const Record &r)
{
    FILE *f = fopen(path.c_str(), "wb");
    write_vector(f, r.frames);
    write_vector(f, r.outside_text);
    write_vector(f, r.rests);
    fwrite(&r.ended, sizeof r.ended, 1, f);
    fclose(f);
}
int read_record(const std::string &path, Record *r)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    int ok = read_vector(f, &r->frames) && read_vector(f, &r->outside_text) && read_vector(f, &r->rests) &&
             fread(&r->ended, sizeof r->ended, 1, f) == 1;
    fclose(f);
    return ok;
}

// A child's own folders for its data, its instance lock and its settings (a
// copy of the test's), so that programs running side by side do not meet.
void isolate_child(const std::string &name)
{
    std::string root = make_test_folder("child-" + name);
    system(("cp -r '" + test_root() + "/config' '" + root + "/config'").c_str());
    for (const char *sub : {"data", "runtime"})
        make_test_folder("child-" + name + "/" + sub);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
}

// Runs each body in a child process of its own (a fresh program for every
// run), one a core at a time (at least three); the exit codes, 0 for a run
// that went well. A branch holds some forty slots, each played in two runs:
// their loads are most of the time the test binary takes.
std::vector<int> run_in_children(const std::string &name, const std::vector<std::function<int()>> &bodies)
{
    const size_t parallel_runs = std::max(3u, std::thread::hardware_concurrency());
    std::vector<int> codes(bodies.size(), -1);
    std::vector<std::pair<pid_t, size_t>> running;
    auto reap_one = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        for (size_t i = 0; i < running.size(); i++)
            if (running[i].first == pid) {
                codes[running[i].second] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                running.erase(running.begin() + (long)i);
                return;
            }
    };
    for (size_t i = 0; i < bodies.size(); i++) {
        if (running.size() >= parallel_runs)
            reap_one();
        fflush(stdout);
        fflush(stderr);
        pid_t pid = fork();
        if (pid == 0) {
            isolate_child(name + std::to_string(i));
            _exit(bodies[i]());
        }
        running.push_back({pid, i});
    }
    while (!running.empty())
        reap_one();
    return codes;
}

// The native save folder, emptied.
std::string empty_save_folder()
{
    setup_save_folder();
    std::string folder;
    resolve_game_path(save_folder, &folder);
    system(("rm -f '" + folder + "'/*").c_str());
    return folder;
}

// The player: the decide key at every rest, the choice's item by the arrow
// keys; a rest is taken once the story stands still (for a message with the
// click-wait icon, at the icon's frame ICON_FRAME, so that two runs show the
// same icon there and from there on).
struct Player {
    int item;
    std::string rest_frames;  // where the pictures of the rests go ("" for nowhere)
    int first_rest_only;      // only the first rest's picture
    std::deque<std::pair<int, int>> inputs; // {scancode, 1 press / 0 release / -1 nothing}

    uint32_t icon_step = 0; // when the click-wait icon last turned

    // The icon turns every third pass on a clock of its own that no slot
    // keeps: a rest is taken on a pass where it has just turned.
    int at_rest()
    {
        const MessageState &m = message_state;
        const int turned = click_wait_step_ms != icon_step;
        icon_step = click_wait_step_ms;
        if (!turned || transition_state.active || message_window_state.fading)
            return 0;
        if (choice_state.shown)
            return !choice_fade.running && !choice_state.items_dirty;
        return m.shown && m.waiting && m.complete && !glyph_fades_pending() &&
               (!m.click_wait || click_wait_frame == ICON_FRAME);
    }

    void decide()
    {
        if (choice_state.shown) {
            for (int i = 0; i <= item; i++) {
                inputs.push_back({SDL_SCANCODE_DOWN, 1});
                inputs.push_back({SDL_SCANCODE_DOWN, 0});
                inputs.push_back({0, -1});
            }
        }
        inputs.push_back({SDL_SCANCODE_RETURN, 1});
        inputs.push_back({SDL_SCANCODE_RETURN, 0});
    }

    // One pass: the input due, the frame, then a rest when the story waits.
    // `at_pass` sees each pass before the player decides; 0 once the program
    // has quit.
    int pass(Record *r, const std::function<void(int rest)> &at_pass)
    {
        if (!inputs.empty()) {
            auto [key, press] = inputs.front();
            inputs.pop_front();
            if (press == 1)
                press_key(key);
            else if (press == 0)
                release_key(key);
        }
        run_game_frames(1);
        if (!game_running()) {
            r->ended = 1;
            return 0;
        }
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        read_game_frame(&pixels, &w, &h);
        uint64_t all, outside_text;
        hash_pixels(pixels, w, &all, &outside_text);
        r->frames.push_back(all);
        r->outside_text.push_back(outside_text);
        int rest = at_rest() && inputs.empty();
        if (rest) {
            Rest at = {(int)r->frames.size() - 1, {}, script_file.pc, choice_state.shown};
            memcpy(at.script, script_file.name, sizeof at.script);
            r->rests.push_back(at);
            if (!rest_frames.empty() && (!first_rest_only || r->rests.size() == 1)) {
                FILE *f = fopen((rest_frames + std::to_string(at.pass)).c_str(), "wb");
                write_vector(f, pixels);
                fclose(f);
            }
        }
        at_pass(rest);
        if (rest)
            decide();
        return 1;
    }

    // Plays to the ending, or until rests rests were taken (0: no limit).
    void play(Record *r, const std::function<void(int rest)> &at_pass, size_t rests = 0)
    {
        for (int i = 0; i < MAX_PASSES && pass(r, at_pass); i++)
            if (rests && r->rests.size() >= rests) {
                r->ended = 1;
                return;
            }
    }
};

// What the save run saves at, besides every rest: the 10th pass of each
// transition, the 3rd of each window fade and the 60th pass of each ending
// script's hold.
struct SaveTriggers {
    int transition = 0, fade = 0, ending = 0;

    const char *due(int rest)
    {
        transition = transition_state.active ? transition + 1 : 0;
        fade = message_window_state.fading ? fade + 1 : 0;
        ending = ending_script ? ending + 1 : 0;
        if (rest)
            return choice_state.shown ? "the choice" : "a message";
        if (transition == 10)
            return "a transition";
        if (fade == 3)
            return "the window's fade";
        if (ending == 60)
            return "an ending's hold";
        return nullptr;
    }
};

// The mixed sound of one pass, once every playing stream has filled its ring
// (capture mode: the cursors move only here).
void mix_settled_pass(std::vector<int16_t> *out)
{
    wait_for_stream_passes(2);
    size_t at = out->size();
    out->resize(at + 2 * SAMPLES_PER_PASS);
    mix_captured_audio(sound_system->manager->device, out->data() + at, SAMPLES_PER_PASS);
}

// Where the uninterrupted play leaves the pictures of its rests.
std::string reference_rest_frames;

// The first notes of the demo's tunes (demo/sounds.txt), in Hz.
double first_note(const char *music)
{
    if (strcmp(music, "title.ogg") == 0)
        return 659.26;
    if (strcmp(music, "lake.ogg") == 0)
        return 440.00;
    if (strcmp(music, "dawn.ogg") == 0)
        return 523.25;
    return 0;
}

// A loaded game's rest against the uninterrupted play's: the text a load
// draws at once shows each glyph's whole ink, where the reveal gave each
// piece its cells only, so the window's text may differ by a few pixels;
// nothing else may.
void expect_same_rest(const std::vector<uint32_t> &ours, const std::vector<uint32_t> &theirs, const std::string &at,
                      Rect unseen = {0, 0, 0, 0})
{
    ASSERT_EQ(ours.size(), theirs.size()) << at;
    int text_pixels = 0, other_pixels = 0;
    for (size_t i = 0; i < ours.size(); i++) {
        int x = (int)(i % 800), y = (int)(i / 800);
        if (((ours[i] ^ theirs[i]) & 0xFFFFFF) && !(x >= unseen.left && x < unseen.right && y >= unseen.top &&
                                                    y < unseen.bottom))
            (in_window_text(x, y) ? text_pixels : other_pixels)++;
    }
    EXPECT_EQ(other_pixels, 0) << at << "pixels outside the text that differ at the first rest";
    EXPECT_LE(text_pixels, 40) << at << "pixels of the text that differ at the first rest";
}

// The loaded game's frames against the uninterrupted play's, from the first
// rest of the loaded game (at or after the place saved at) to the ending.
void check_frames(const Record &reference, const SavePoint &p, const std::string &run, const std::string &at)
{
    Record loaded;
    ASSERT_TRUE(read_record(run, &loaded)) << at;
    ASSERT_FALSE(loaded.rests.empty()) << at << "the loaded game rests";
    const Rest &first = loaded.rests[0];
    const Rest *match = nullptr;
    for (const Rest &rest : reference.rests)
        if (rest.pass >= p.pass - 1 && strcmp(rest.script, first.script) == 0 && rest.pc == first.pc &&
            rest.choice == first.choice) {
            match = &rest;
            break;
        }
    ASSERT_NE(match, nullptr) << at << "the first rest, in " << first.script << " at " << first.pc
                              << ", is one of the uninterrupted play's";
    EXPECT_TRUE(loaded.ended) << at << "the loaded game reaches its last rest or the ending";
    size_t ours = loaded.frames.size() - (size_t)first.pass;
    size_t theirs = reference.frames.size() - (size_t)match->pass;
    if (loaded.rests.size() < RESTS_COMPARED)
        EXPECT_EQ(ours, theirs) << at << "passes from the first rest (in " << first.script << " at " << first.pc
                                << ") to the ending";
    else
        EXPECT_LE(ours, theirs) << at << "passes from the first rest (in " << first.script << " at " << first.pc
                                << ") to the last one compared";
    // Until the next message the window's text may differ (expect_same_rest).
    std::vector<uint32_t> ours_at_rest, theirs_at_rest;
    FILE *f = fopen((run + "-rest" + std::to_string(first.pass)).c_str(), "rb");
    ASSERT_TRUE(f && read_vector(f, &ours_at_rest)) << at;
    fclose(f);
    f = fopen((reference_rest_frames + std::to_string(match->pass)).c_str(), "rb");
    ASSERT_TRUE(f && read_vector(f, &theirs_at_rest)) << at;
    fclose(f);
    expect_same_rest(ours_at_rest, theirs_at_rest, at);
    size_t j = 0;
    while (j < ours && j < theirs && j < 3 && loaded.frames[first.pass + j] != reference.frames[match->pass + j] &&
           loaded.outside_text[first.pass + j] == reference.outside_text[match->pass + j])
        j++;
    for (; j < ours && j < theirs; j++)
        if (loaded.frames[first.pass + j] != reference.frames[match->pass + j]) {
            ADD_FAILURE() << at << "the frame " << j << " passes after the first rest (in " << first.script << " at "
                          << first.pc << ", pass " << match->pass << " of the uninterrupted play)";
            return;
        }
}

// The sound of the start-up load against the load over the running game, and
// the tune the story plays there from its first note.
void check_sound(const SavePoint &p, const std::string &run, const std::string &at)
{
    std::vector<int16_t> heard;
    FILE *f = fopen(run.c_str(), "rb");
    int read = f && read_vector(f, &heard) && heard.size() == 4u * SOUND_PASSES * SAMPLES_PER_PASS;
    if (f)
        fclose(f);
    ASSERT_TRUE(read) << at << "the sound was recorded";
    Capture first_load, second_load;
    first_load.samples.assign(heard.begin(), heard.begin() + (long)heard.size() / 2);
    second_load.samples.assign(heard.begin() + (long)heard.size() / 2, heard.end());
    size_t differ = 0;
    for (size_t i = 0; i < first_load.samples.size(); i++)
        differ += first_load.samples[i] != second_load.samples[i];
    EXPECT_EQ(differ, 0u) << at << "samples that differ between the start-up load and the load over the game";
    size_t from = frames_of_ms(100), count = frames_of_ms(400);
    double note = first_note(p.music);
    if (note > 0)
        EXPECT_GT(tone_amplitude(first_load, 0, from, count, note), 0.1)
            << at << p.music << " from its start: its first note";
    else
        EXPECT_LT(rms(first_load, 0, from, count), 50.0) << at << "no music";
}

// The demo installed with the window at the bottom, the fastest timed reveal
// (so that the plays stay short) and every volume full.
void install_demo()
{
    install_test_game(SORVANE_BINARY_DIR "/game");
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    int32_t position[2] = {0, WINDOW_Y};
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    uint8_t speed[4] = {3, 0, 0, 0};
    write_registry_value(key, "MsgSpeed", REGISTRY_BINARY, speed, sizeof speed);
    // Indices 13..26: voices, music, effects, movies.
    uint8_t volumes[14 * 4] = {};
    for (int i = 0; i < 14; i++)
        memcpy(volumes + 4 * i, "\xE8\x03\0\0", 4);
    write_registry_value(key, "Volume", REGISTRY_BINARY, volumes, sizeof volumes);
    close_registry_key(key);
}

class DemoSaveAnywhere : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        install_demo();
        folder = make_test_folder("save-anywhere-" + std::to_string(GetParam()));
        reference_rest_frames = folder + "/reference-rest";
    }
    std::string folder;
};

TEST_P(DemoSaveAnywhere, EverySlotGoesOnAsTheUninterruptedPlay)
{
    const int item = GetParam();
    // The uninterrupted play, and the play that saves.
    std::vector<std::function<int()>> plays = {
        [&] {
            empty_save_folder();
            if (!start_game())
                return 1;
            Record r;
            Player{item, reference_rest_frames, 0, {}}.play(&r, [](int) {});
            write_record(folder + "/reference", r);
            return 0;
        },
        [&] {
            std::string saves = empty_save_folder();
            if (!start_game())
                return 1;
            Record r;
            SaveTriggers triggers;
            std::vector<SavePoint> points;
            // The story before the choice is the same in both branches: the
            // second saves from its choice on.
            int saving = item == 0;
            Player{item, "", 0, {}}.play(&r, [&](int rest) {
                const char *what = triggers.due(rest);
                saving = saving || choice_state.shown;
                if (!what || !saving || !quick_save())
                    return;
                SavePoint p = {};
                snprintf(p.what, sizeof p.what, "%s in %s at %u", what, script_file.name, script_file.pc);
                p.pass = (int)r.frames.size() - 1;
                if (bgm_state.playing)
                    snprintf(p.music, sizeof p.music, "%.19s", bgm_state.name);
                p.listen = rest || transition_state.active;
                char slot[300];
                make_slot_path(newest_quick_slot(), 0, slot, sizeof slot);
                std::string native;
                resolve_game_path(slot, &native);
                write_test_file(folder + "/point" + std::to_string(points.size()), read_test_file(native));
                points.push_back(p);
            });
            FILE *f = fopen((folder + "/points").c_str(), "wb");
            write_vector(f, points);
            fclose(f);
            return 0;
        },
    };
    ASSERT_EQ(run_in_children("plays" + std::to_string(item) + "-", plays), (std::vector<int>{0, 0}));
    Record reference;
    ASSERT_TRUE(read_record(folder + "/reference", &reference));
    ASSERT_TRUE(reference.ended) << "the uninterrupted play reaches the ending";
    std::vector<SavePoint> points;
    FILE *f = fopen((folder + "/points").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(read_vector(f, &points));
    fclose(f);
    ASSERT_GE(points.size(), item == 0 ? 40u : 10u);

    // Each slot in a fresh program: the frames, and the sound of its loads.
    std::vector<std::function<int()>> loads;
    for (size_t k = 0; k < points.size(); k++)
        loads.push_back([&, k] {
            std::string saves = empty_save_folder();
            write_test_file(saves + "/" + SLOT_FILE, read_test_file(folder + "/point" + std::to_string(k)));
            if (!start_game({std::string("/l") + SLOT_FILE}))
                return 1;
            Record r;
            Player{item, folder + "/loaded" + std::to_string(k) + "-rest", 1, {}}.play(&r, [](int) {}, RESTS_COMPARED);
            write_record(folder + "/loaded" + std::to_string(k), r);
            return 0;
        });
    for (size_t k = 0; k < points.size(); k++)
        loads.push_back([&, k] {
            if (!points[k].listen)
                return 0;
            std::string saves = empty_save_folder();
            write_test_file(saves + "/" + SLOT_FILE, read_test_file(folder + "/point" + std::to_string(k)));
            begin_audio_capture();
            if (!start_game({std::string("/l") + SLOT_FILE}))
                return 1;
            std::vector<int16_t> heard;
            for (int i = 0; i < SOUND_PASSES; i++) {
                mix_settled_pass(&heard);
                run_game_frames(1);
            }
            if (!load_game(1, 0))
                return 2;
            for (int i = 0; i < SOUND_PASSES; i++) {
                mix_settled_pass(&heard);
                run_game_frames(1);
            }
            stop_game();
            FILE *out = fopen((folder + "/heard" + std::to_string(k)).c_str(), "wb");
            write_vector(out, heard);
            fclose(out);
            return 0;
        });
    std::vector<int> codes = run_in_children("loads" + std::to_string(item) + "-", loads);

    for (size_t k = 0; k < points.size(); k++) {
        const std::string at = std::string("saved at ") + points[k].what + ": ";
        EXPECT_EQ(codes[k], 0) << at << "the slot starts the program";
        EXPECT_EQ(codes[points.size() + k], 0) << at << "the sound run";
        if (codes[k] == 0)
            check_frames(reference, points[k], folder + "/loaded" + std::to_string(k), at);
        if (codes[points.size() + k] == 0 && points[k].listen)
            check_sound(points[k], folder + "/heard" + std::to_string(k), at);
    }
}

// A key tapped, then the screens' transitions and the question's fades.
void tap(int scancode)
{
    press_key(scancode);
    run_game_frames(1);
    release_key(scancode);
    run_game_frames(40);
}

std::vector<uint32_t> presented_frame()
{
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    read_game_frame(&pixels, &w, &h);
    return pixels;
}

// A slot saved at the choice (the last instruction of its script), loaded
// from the load screen over the next scene's first message: after the load's
// transition the choice stands as it stood, with nothing of that scene or of
// the load screen's picture behind it, and the game goes on from it.
TEST(DemoLoadScreen, TheChoicesSlotComesBackWholeOverTheNextScene)
{
    install_demo();
    empty_save_folder();
    ASSERT_TRUE(start_game());
    Player player{0, "", 0, {}};
    Record r;
    std::vector<uint32_t> at_choice;
    // Plays to the first rest in the script (at its choice or a message),
    // where the player stays.
    auto play_to = [&](const char *script, int choice) {
        for (int i = 0; i < MAX_PASSES; i++) {
            int rested = 0;
            ASSERT_TRUE(player.pass(&r, [&](int rest) {
                rested = rest && strcmp(script_file.name, script) == 0 && choice_state.shown == choice;
            })) << "the program ended before a rest in " << script;
            if (rested) {
                player.inputs.clear();
                return;
            }
        }
        FAIL() << "no rest in " << script;
    };
    play_to("SCENE2", 1);
    const uint32_t choice_pc = script_file.pc;
    EXPECT_EQ(choice_pc, (uint32_t)script_file.body_size) << "the choice ends its script";
    at_choice = presented_frame();
    ASSERT_TRUE(save_game(1, 0));
    player.decide();
    play_to("SCENE3A", 0);

    // The load screen by the keys: its first slot, and yes to the question
    // (when the settings ask it).
    tap(SDL_SCANCODE_F3);
    ASSERT_TRUE(load_screen_open);
    for (int i = 0; i < 4 && save_load_screen.hovered_id != 1; i++)
        tap(SDL_SCANCODE_DOWN);
    ASSERT_EQ(save_load_screen.hovered_id, 1);
    tap(SDL_SCANCODE_RETURN);
    if (yesno_dialog.open)
        tap(SDL_SCANCODE_RETURN);
    EXPECT_FALSE(load_screen_open);
    play_to("SCENE2", 1);
    EXPECT_EQ(script_file.pc, choice_pc);
    // The item taken since shows in the colour of a read one: its text is
    // left out of the comparison.
    EXPECT_EQ(choice_item_colour(0), 13);
    EXPECT_EQ(choice_item_colour(1), 15);
    const int bar = CHOICE_AREA_Y + choice_bar_y(2, 0);
    expect_same_rest(presented_frame(), at_choice, "the choice loaded from the load screen: ",
                     Rect{CHOICE_AREA_X, bar + 18, CHOICE_AREA_X + CHOICE_AREA_WIDTH, bar + 50});

    // It goes on: the other item leads to the shore.
    player.item = 1;
    player.decide();
    play_to("SCENE3B", 0);
    stop_game();
}

INSTANTIATE_TEST_SUITE_P(Branches, DemoSaveAnywhere, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == 0 ? std::string("ToTheLighthouse") : std::string("ToTheShore");
                         });

} // namespace
