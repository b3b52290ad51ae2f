// Fuzz target: a save made after any play loads on as the play goes on.
// Arbitrary bytes are read as a player's actions (fuzz/support/player_actions.h)
// on a new game of the demo, started at its title or, as the first byte
// picks, at one of its scenes, so that a short play reaches every part of the
// story (voices, the choice, the endings); then the player lets go, closes
// what is open, shows the window again, ends skip and auto mode and, at the
// story's next rest (a message waiting for the decide key, or the choice),
// quick-saves or (the first byte's top bit) saves on the save screen.
// The saved game plays on with a fixed player (the decide key at each rest,
// the first item at a choice) for a few rests; a new game with the player's
// settings and system file loads the slot and plays on with the same player.
// From the first rest on, each frame must equal the saved game's, and the
// slot each saves at the end must hold the same; a difference aborts naming
// what differs. Left out, since no slot keeps them:
// the click-wait icon's own clock; a window button while it cross-fades, the
// quick save's feedback on the quick-save and quick-load buttons, and the
// skip button of the first message, which the load counts as read; and, until
// the next message, a few pixels of the first message's text, which the load
// draws at once with each glyph's whole ink.
//
// SAVE_SEAM_VERBOSE=1 tells how an input went; SAVE_SEAM_DUMP=FOLDER writes
// the two differing frames there as saved.ppm and loaded.ppm.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/config_record.h"
#include "common/input_records.h"
#include "fuzz/support/fuzz_game.h"
#include "fuzz/support/player_actions.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/render.h"
#include "screens/config_screen.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/key_dispatch.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/program.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/keyword_windows.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/reveal.h"
#include "text/window_buttons.h"

enum {
    ACTION_PASSES = 300, // the player's own play, 4.5 s of the game
    SETTLE_PASSES = 200, // to the rest the player saves at
    PLAY_PASSES = 100,   // each game's play on with the fixed player
    RESTS_PLAYED = 2,    // the rests of each game played, the first included
    // Where the pointer rests in both games: over nothing of the scene.
    REST_X = 4,
    REST_Y = 4,
    END_SLOT = 90, // where each game is saved after its play on
    // The slot's records that legitimately differ: the clock at the saving
    // (record 1, first) and the play time (record 31, after thirty records of
    // fixed sizes), which counts the passes each game took to its first rest.
    STAMP_BYTES = 4,
    PLAY_TIME_OFFSET = 2030930,
    PLAY_TIME_BYTES = 4,
    // The first slot of the save screen's page.
    SAVE_SLOT_X = 332,
    SAVE_SLOT_Y = 162,
    // The text a load draws at once shows each glyph's whole ink where the
    // reveal gave each piece its cells only: until the next message, the
    // window's text may differ by a few pixels.
    TEXT_PIXELS_ALLOWED = 40,
    FRAME_WIDTH = 800,
    FRAME_HEIGHT = 600,
};

// Where a game's player stood still: the pass, and the story's place.
struct Rest {
    size_t pass;
    std::string script;
    uint32_t pc;
    int choice;
};

// The parts of a frame, hashed each on its own: the window's buttons (whose
// states may legitimately differ for a while, below), the window's text
// lines, and everything else but the click-wait icon.
enum { PART_ICON, PART_REST, PART_TEXT, PART_BUTTONS, PART_COUNT = PART_BUTTONS + WINDOW_BUTTON_COUNT };

struct FrameSeen {
    uint64_t parts[PART_COUNT];
    uint32_t buttons_unsettled; // bit b: button b may differ in this frame
};

// What a game showed from its save or its load on: every frame by its
// parts; the frames themselves while the first rest's message is shown; the
// rests.
struct Seen {
    std::vector<FrameSeen> frames;
    std::vector<std::vector<uint32_t>> first_message_frames; // their text lines' pixels
    std::string first_text; // the message shown at the first rest
    std::vector<Rest> rests;
    int ended = 0;
    std::string end_slot; // saved after the play on
    std::vector<std::vector<uint32_t>> kept; // every frame, when SAVE_SEAM_DUMP names a folder
};

// A frame as a PPM picture, to look at a difference.
static void dump_frame(const std::vector<uint32_t> &pixels, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return;
    fprintf(f, "P6\n%d %d\n255\n", FRAME_WIDTH, FRAME_HEIGHT);
    for (uint32_t p : pixels) {
        uint8_t rgb[3] = {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p};
        fwrite(rgb, 1, 3, f);
    }
    fclose(f);
}

// A screen or the yes/no dialog is up, or the dialog is still fading out.
static int screen_open()
{
    return yesno_dialog.open || yesno_dialog.fade_active || yesno_dialog.finished || keyword_detail_open ||
           keyword_list_open || backlog.open || shortcut_menu_open || save_load_screen.open || config_screen.open;
}

// The story stands still where a player saves and decides: nothing open,
// changing or fading, the window shown, no mode on or fading out, the
// message complete or the choice up.
static int story_at_rest()
{
    const MessageState &m = message_state;
    const ModeIndicators &ind = mode_indicators;
    if (!app_active || screen_open() || menu_closing || transition_state.active || message_window_state.fading ||
        m.hidden_by_player || skip_running() || m.resume_skip_after_choice || auto_mode.on || vm_timer.waiting ||
        m.voice_reveal || ind.skip.shown || ind.skip.running || ind.automatic.shown || ind.automatic.running)
        return 0;
    if (choice_state.shown)
        return !choice_fade.running && !choice_state.items_dirty;
    return m.shown && m.waiting && m.complete && !glyph_fades_pending();
}

// Which part of the frame each pixel belongs to: the window's text lines
// (the demo's messages have two at most) and buttons at the window's place,
// and the click-wait icon, which turns on a clock of its own that no slot
// keeps and is never compared. Made again when the window moves.
struct FrameParts {
    std::vector<int32_t> layout; // the window's place and its buttons' rectangles mapped
    std::vector<uint8_t> map;
};

static void map_frame_parts(FrameParts *frame_parts)
{
    WindowPoint w = get_message_window_position();
    std::vector<int32_t> layout = {w.x, w.y};
    for (const WindowButton &button : window_buttons)
        for (const ButtonFrame &f : button.frames)
            layout.insert(layout.end(), {f.plane >= 0, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom});
    if (layout == frame_parts->layout)
        return;
    frame_parts->layout = layout;
    std::vector<uint8_t> *parts = &frame_parts->map;
    parts->assign((size_t)FRAME_WIDTH * FRAME_HEIGHT, PART_REST);
    auto fill = [&](int left, int top, int right, int bottom, int part) {
        left = std::max(left, 0), top = std::max(top, 0);
        right = std::min(right, (int)FRAME_WIDTH), bottom = std::min(bottom, (int)FRAME_HEIGHT);
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                (*parts)[(size_t)y * FRAME_WIDTH + x] = (uint8_t)part;
    };
    fill(w.x + 30, w.y + 18, w.x + 780, w.y + 50, PART_TEXT);
    fill(w.x + 30, w.y + 80, w.x + 780, w.y + 150, PART_TEXT);
    for (int b = 0; b < WINDOW_BUTTON_COUNT; b++)
        for (const ButtonFrame &f : window_buttons[b].frames)
            if (f.plane >= 0)
                fill(w.x + f.rect.left, w.y + f.rect.top, w.x + f.rect.right, w.y + f.rect.bottom, PART_BUTTONS + b);
    fill(w.x + 650, w.y + 149, w.x + 650 + CLICK_WAIT_CELL_WIDTH, w.y + 149 + CLICK_WAIT_CELL_HEIGHT, PART_ICON);
}

// The pixels of the window's text lines, in order.
static std::vector<uint32_t> text_pixels(const std::vector<uint32_t> &pixels, const std::vector<uint8_t> &parts)
{
    std::vector<uint32_t> text;
    for (size_t i = 0; i < pixels.size(); i++)
        if (parts[i] == PART_TEXT)
            text.push_back(pixels[i]);
    return text;
}

// FNV-1a over each part of the frame. Left out of the fuzzer's coverage and
// the sanitizers' checks: it adds nothing to what the fuzzer seeks, and
// instrumented it would cost more than the frame it hashes.
__attribute__((no_sanitize("coverage", "address", "undefined"))) static void
hash_frame(const std::vector<uint32_t> &pixels, FrameSeen *seen, FrameParts *frame_parts)
{
    map_frame_parts(frame_parts);
    const std::vector<uint8_t> *parts = &frame_parts->map;
    for (uint64_t &h : seen->parts)
        h = 1469598103934665603ull;
    const uint32_t *p = pixels.data();
    const uint8_t *part = parts->data();
    for (size_t i = 0, n = pixels.size(); i < n; i++)
        seen->parts[part[i]] = (seen->parts[part[i]] ^ (p[i] & 0xFFFFFF)) * 1099511628211ull;
}

// Until the next message replaces it, the first rest's message is the one
// the load drew at once and counted as read.
static int first_message_shown(const Seen &seen)
{
    return seen.rests.empty() || seen.first_text == message_state.text;
}

// The buttons whose state may differ between a saved and a loaded game: a
// button cross-fading between states; the quick save's and the quick load's
// while the saved game still shows its quick save (the load ends that); the
// skip button at the first rest, whose message the load counts as read.
static uint32_t unsettled_buttons(const Seen &seen)
{
    uint32_t bits = 0;
    for (int b = 0; b < WINDOW_BUTTON_COUNT; b++)
        for (const ButtonFrame &f : window_buttons[b].frames)
            if (f.fade.active)
                bits |= 1u << b;
    if (save_load_screen.quick_saved_during_text)
        bits |= 1u << 0 | 1u << 1;
    if (first_message_shown(seen))
        bits |= 1u << 7;
    return bits;
}

// A key or a button pressed for one pass, then let go for two: the game
// reads its input a pass late, and a key pressed again at once would read as
// held on.
static int press_and_let_go(void (*push)(int what, int down), int what)
{
    push(what, 1);
    int up = run_fuzz_player_frames(1);
    push(what, 0);
    return up && run_fuzz_player_frames(2);
}

static int tap_key(SDL_Scancode key)
{
    return press_and_let_go(push_fuzz_key, key);
}

static int right_click()
{
    return press_and_let_go(push_fuzz_mouse_button, 3);
}

// The player lets go, comes back and brings the story to its next rest: the
// yes/no question and every screen cancelled, the hidden window shown, skip
// and auto mode ended. 1 at the rest.
static int settle_at_rest()
{
    // The game reads input a pass late: what the player did last (a wheel
    // turned just before) still acts in the next pass, before any rest counts.
    let_go_fuzz_player(REST_X, REST_Y);
    if (!run_fuzz_player_frames(2))
        return 0;
    for (int passes = 0; passes < SETTLE_PASSES; passes++) {
        const MessageState &m = message_state;
        // What the game takes: the screens' cancel once no transition runs;
        // the story's keys once its window stands.
        int screens_take = !transition_state.active && !menu_closing;
        int story_takes = screens_take && !screen_open() && !message_window_state.fading;
        int up = 1;
        if (story_at_rest())
            return 1;
        if (!app_active)
            let_go_fuzz_player(REST_X, REST_Y), up = run_fuzz_player_frames(1);
        else if (screen_open() && screens_take)
            up = right_click();
        else if (m.hidden_by_player && story_takes && !skip_running())
            up = right_click();
        else if (skip_running() && story_takes)
            up = tap_key(SDL_SCANCODE_RETURN);
        else if (auto_mode.on && story_takes && !vm_timer.waiting && (m.waiting || choice_state.shown))
            up = tap_key(SDL_SCANCODE_F6);
        else if (m.resume_skip_after_choice && story_takes && choice_state.shown && !m.hidden_by_player)
            up = tap_key(SDL_SCANCODE_F7); // skip after the choice, switched off
        else
            up = run_fuzz_player_frames(1);
        if (!up)
            return 0;
    }
    return 0;
}

// The file of a slot in the save folder, and its bytes.
static std::string native_slot_path(int slot)
{
    char path[300];
    std::string native;
    if (!make_slot_path(slot, 0, path, sizeof path))
        return "";
    resolve_game_path(path, &native); // the place to write it when it does not exist
    return native;
}

// The whole of a save file, empty when it cannot be read.
static std::string read_save_file(const std::string &path)
{
    std::string bytes;
    read_checked_file(path, SLOT_FILE_MAX_BYTES, &bytes);
    return bytes;
}

// The save folder's files by name and bytes: what the player leaves there.
using SaveFiles = std::vector<std::pair<std::string, std::string>>;

static SaveFiles read_save_folder()
{
    SaveFiles files;
    std::string folder;
    std::error_code error;
    if (!resolve_game_path(save_folder, &folder))
        return files;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error))
            files.push_back({entry.path().filename().string(), read_save_file(entry.path().string())});
    return files;
}

static void write_save_folder(const SaveFiles &files)
{
    std::string folder;
    resolve_game_path(save_folder, &folder);
    for (const auto &[name, bytes] : files)
        write_fuzz_file(folder + "/" + name, (const uint8_t *)bytes.data(), bytes.size());
}

// The slot's file, removed so that only the save about to be made writes it
// ("" when the slot has no file name).
static std::string emptied_slot_path(int slot)
{
    std::string path = native_slot_path(slot);
    if (!path.empty())
        remove(path.c_str());
    return path;
}

// The slot when its file was written, else -1.
static int slot_if_written(int slot, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return -1;
    fclose(f);
    return slot;
}

// The quick save as the player makes it, by its key. The slot, or -1 when
// none was written.
static int quick_save_by_key()
{
    int slot = next_quick_slot();
    std::string path = emptied_slot_path(slot);
    if (path.empty() || !tap_key(SDL_SCANCODE_F8))
        return -1;
    return slot_if_written(slot, path);
}

// Runs passes until the screens' transition is over (within a cap). 0 once
// the game ended.
static int wait_for_screen()
{
    for (int i = 0; i < SETTLE_PASSES && (transition_state.active || menu_closing); i++)
        if (!run_fuzz_player_frames(1))
            return 0;
    return 1;
}

static int left_click_at(int x, int y)
{
    push_fuzz_mouse_motion(x, y);
    return run_fuzz_player_frames(1) && press_and_let_go(push_fuzz_mouse_button, 1);
}

// The save as the player makes it on the save screen: F2, a click on the
// page's first slot (emptied before, so that no question comes), a right
// click back to the story, which then comes to its rest again. The slot, or
// -1 when none was written (also on the tenth page, whose slots take no save).
static int save_on_save_screen()
{
    int page = save_load_screen.page;
    if (page > 8)
        return -1;
    int slot = page * 10 + 1;
    std::string path = emptied_slot_path(slot);
    if (path.empty())
        return -1;
    if (!tap_key(SDL_SCANCODE_F2) || !wait_for_screen() || !save_load_screen.open || save_load_screen.mode != 0)
        return -1;
    if (!left_click_at(SAVE_SLOT_X, SAVE_SLOT_Y) || !wait_for_screen() || !settle_at_rest())
        return -1;
    return slot_if_written(slot, path);
}

// The fixed player: the decide key at every rest, at the choice after the
// down key. Plays until RESTS_PLAYED rests were taken, or (a loaded game)
// until it showed frames_after_rest frames from its first rest, within the
// cap on passes, or until the game ended.
static void play_fixed(Seen *seen, size_t frames_after_rest)
{
    std::deque<std::pair<SDL_Scancode, int>> inputs; // 1 press, 0 let go, -1 nothing
    // Every frame is captured: a pass that changes nothing presents nothing.
    enable_frame_capture(1);
    std::vector<uint32_t> pixels;
    FrameParts parts;
    // A cross-fade that ended in the pass before the first one here shows
    // its last step in that first frame.
    uint32_t last_unsettled = unsettled_buttons(*seen);
    // A loaded game takes its load's transition, and the reveal of a message
    // saved half shown, to its first rest.
    int passes = frames_after_rest ? 2 * PLAY_PASSES + (int)frames_after_rest : PLAY_PASSES;
    for (int pass = 0; pass < passes; pass++) {
        if (!inputs.empty()) {
            auto [key, down] = inputs.front();
            inputs.pop_front();
            if (down >= 0)
                push_fuzz_key(key, down);
        }
        if (!run_fuzz_player_frames(1)) {
            seen->ended = 1;
            break;
        }
        // The frame shows a cross-fade's last step after its counter ended.
        uint32_t unsettled = unsettled_buttons(*seen), shown_unsettled = unsettled | last_unsettled;
        last_unsettled = unsettled;
        // Frames count from the first rest on.
        if (seen->rests.empty() && !story_at_rest())
            continue;
        int w = 0, h = 0;
        if (!read_presented_frame(&pixels, &w, &h) || w != FRAME_WIDTH || h != FRAME_HEIGHT) {
            fprintf(stderr, "save_seam: the frame is %d x %d, not %d x %d\n", w, h, FRAME_WIDTH, FRAME_HEIGHT);
            abort();
        }
        FrameSeen frame;
        hash_frame(pixels, &frame, &parts);
        frame.buttons_unsettled = shown_unsettled;
        seen->frames.push_back(frame);
        if (getenv("SAVE_SEAM_DUMP"))
            seen->kept.push_back(pixels);
        if (!seen->rests.empty() && first_message_shown(*seen) &&
            seen->first_message_frames.size() == seen->frames.size() - 1 - seen->rests[0].pass)
            seen->first_message_frames.push_back(text_pixels(pixels, parts.map));
        if (inputs.empty() && story_at_rest()) {
            seen->rests.push_back({seen->frames.size() - 1, script_file.name, script_file.pc, choice_state.shown});
            if (seen->rests.size() == 1) {
                seen->first_message_frames.push_back(text_pixels(pixels, parts.map));
                seen->first_text = message_state.text;
            }
            // Each key is let go for two passes, as tap_key has it.
            if (choice_state.shown)
                inputs.insert(inputs.end(), {{SDL_SCANCODE_DOWN, 1}, {SDL_SCANCODE_DOWN, 0}, {SDL_SCANCODE_DOWN, -1}});
            inputs.insert(inputs.end(),
                          {{SDL_SCANCODE_RETURN, 1}, {SDL_SCANCODE_RETURN, 0}, {SDL_SCANCODE_RETURN, -1}});
        }
        if (frames_after_rest ? !seen->rests.empty() && seen->frames.size() - seen->rests[0].pass >= frames_after_rest
                              : seen->rests.size() > RESTS_PLAYED)
            break;
    }
    // What the game holds after the play on, saved as a slot.
    if (!seen->ended && save_game(END_SLOT, 0))
        seen->end_slot = read_save_file(native_slot_path(END_SLOT));
    // No key stays down into the next game.
    for (auto [key, down] : inputs)
        if (down == 0)
            push_fuzz_key(key, 0);
    enable_frame_capture(0);
}

static const Seen *compared_saved, *compared_loaded;

[[noreturn]] static void report(const char *what, size_t pass, const Rest &at)
{
    if (const char *folder = getenv("SAVE_SEAM_DUMP")) {
        const Seen *games[2] = {compared_saved, compared_loaded};
        const char *names[2] = {"saved", "loaded"};
        for (int g = 0; g < 2; g++) {
            if (games[g]->rests.empty())
                continue;
            size_t at_pass = games[g]->rests[0].pass + pass;
            if (at_pass < games[g]->kept.size())
                dump_frame(games[g]->kept[at_pass], std::string(folder) + "/" + names[g] + ".ppm");
        }
    }
    fprintf(stderr, "save_seam: %s, %zu passes after the first rest (%s at %u%s)\n", what, pass, at.script.c_str(),
            at.pc, at.choice ? ", the choice" : "");
    abort();
}

// The loaded game against the saved one, from each one's first rest.
static void compare(const Seen &saved, const Seen &loaded)
{
    compared_saved = &saved;
    compared_loaded = &loaded;
    // A saved game that came to no rest (the story's end, or the cap) has
    // nothing to compare.
    if (saved.rests.empty())
        return;
    const Rest &s = saved.rests[0];
    if (loaded.rests.empty())
        report("the loaded game comes to no rest", 0, s);
    const Rest &l = loaded.rests[0];
    if (l.script != s.script || l.pc != s.pc || l.choice != s.choice) {
        fprintf(stderr, "save_seam: the loaded game's first rest is %s at %u%s, the saved game's %s at %u%s\n",
                l.script.c_str(), l.pc, l.choice ? " (the choice)" : "", s.script.c_str(), s.pc,
                s.choice ? " (the choice)" : "");
        abort();
    }
    size_t ours = loaded.frames.size() - l.pass, theirs = saved.frames.size() - s.pass;
    size_t shown = std::min(saved.first_message_frames.size(), loaded.first_message_frames.size());
    for (size_t j = 0; j < ours && j < theirs; j++) {
        const FrameSeen &a = loaded.frames[l.pass + j], &b = saved.frames[s.pass + j];
        if (a.parts[PART_REST] != b.parts[PART_REST])
            report("the frame differs outside the window's text and buttons", j, s);
        uint32_t unsettled = a.buttons_unsettled | b.buttons_unsettled;
        for (int k = 0; k < WINDOW_BUTTON_COUNT; k++)
            if (a.parts[PART_BUTTONS + k] != b.parts[PART_BUTTONS + k] && !(unsettled >> k & 1)) {
                char what[64];
                snprintf(what, sizeof what, "the window's button %d differs", k);
                report(what, j, s);
            }
        if (a.parts[PART_TEXT] == b.parts[PART_TEXT])
            continue;
        if (j >= shown)
            report("the window's text differs", j, s);
        const std::vector<uint32_t> &x = loaded.first_message_frames[j], &y = saved.first_message_frames[j];
        if (x.size() != y.size())
            report("the window's text lines moved", j, s);
        int differ = 0;
        for (size_t i = 0; i < x.size(); i++)
            differ += ((x[i] ^ y[i]) & 0xFFFFFF) != 0;
        if (differ > TEXT_PIXELS_ALLOWED)
            report("the first rest's text differs by more than the load's whole ink", j, s);
    }
    // A saved game that ended was followed one pass further in the loaded one.
    if (saved.ended) {
        if (!loaded.ended || ours != theirs)
            report("the saved game ends, the loaded one does not there", std::min(ours, theirs), s);
    } else if (loaded.ended) {
        report("the loaded game ends, the saved one does not", ours, s);
    } else if (ours < theirs) {
        report("the loaded game shows fewer frames", ours, s);
    }
    for (size_t k = 1; k < saved.rests.size(); k++)
        if (k >= loaded.rests.size() || loaded.rests[k].pass - l.pass != saved.rests[k].pass - s.pass)
            report("the loaded game rests elsewhere", saved.rests[k].pass - s.pass, s);
}

// Where a new game starts, by the input's first byte.
static const char *const start_labels[] = {"START", "SCENE1", "SCENE2", "SCENE3A", "SCENE3B"};

// The slots both games saved after their play on hold the same, but for the
// save stamp and the play time.
static void compare_end_slots(const Seen &saved, const Seen &loaded)
{
    const std::string &a = saved.end_slot, &b = loaded.end_slot;
    if (saved.ended || loaded.ended)
        return;
    size_t at_a = 0, at_b = 0;
    if (!slot_records_offset((const uint8_t *)a.data(), a.size(), &at_a) ||
        !slot_records_offset((const uint8_t *)b.data(), b.size(), &at_b) || a.size() - at_a != b.size() - at_b) {
        fprintf(stderr, "save_seam: the slots saved after the play on differ in size (%zu, %zu)\n", a.size(), b.size());
        abort();
    }
    for (size_t i = STAMP_BYTES; i < a.size() - at_a; i++)
        if (a[at_a + i] != b[at_b + i] && !(i >= PLAY_TIME_OFFSET && i < PLAY_TIME_OFFSET + PLAY_TIME_BYTES)) {
            fprintf(stderr, "save_seam: the slots saved after the play on differ first at record byte %zu\n", i);
            abort();
        }
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game_with_first_settings();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || !restart_fuzz_game(start_labels[(data[0] & 0x7F) % std::size(start_labels)])) {
        end_fuzz_game();
        return 0;
    }
    PlayerActions play = begin_player_actions(data + 1, size - 1, ACTION_PASSES);
    play_player_actions(&play);
    drop_unseen_fuzz_events();
    if (getenv("SAVE_SEAM_VERBOSE"))
        fprintf(stderr,
                "save_seam: the player left yes/no %d detail %d list %d backlog %d shortcut %d save/load %d config %d"
                " hidden %d skip %d auto %d active %d\n",
                yesno_dialog.open, keyword_detail_open, keyword_list_open, backlog.open, shortcut_menu_open,
                save_load_screen.open, config_screen.open, message_state.hidden_by_player, skip_running(), auto_mode.on,
                app_active);
    // The first byte's top bit: saved on the save screen, else quick-saved.
    int settled = !play.ended && settle_at_rest();
    int slot = !settled ? -1 : data[0] & 0x80 ? save_on_save_screen() : quick_save_by_key();
    if (getenv("SAVE_SEAM_VERBOSE"))
        fprintf(stderr, "save_seam: %d passes played%s, %s, slot %d (%s at %u)\n", play.passes,
                play.ended ? " (ended)" : "", settled ? "at rest" : "no rest", slot, script_file.name, script_file.pc);
    if (slot < 0) {
        end_fuzz_game();
        return 0;
    }
    // What the player leaves for the next start: the settings, and the save
    // folder (the system file, the slot and the player's other slots) as
    // they were at the save.
    ConfigRecord settings = config_values;
    SaveFiles save_files = read_save_folder();
    Seen saved;
    play_fixed(&saved, 0);
    end_fuzz_game();

    write_save_folder(save_files);
    Seen loaded;
    if (!restart_fuzz_game_with_settings(nullptr, &settings)) {
        end_fuzz_game();
        return 0;
    }
    scan_save_slots();
    push_fuzz_mouse_motion(REST_X, REST_Y);
    if (!load_game(slot, 0)) {
        fprintf(stderr, "save_seam: the quick slot %d does not load (%s)\n", slot, load_failed_file);
        abort();
    }
    size_t after_rest = saved.rests.empty() ? 0 : saved.frames.size() - saved.rests[0].pass;
    if (after_rest)
        play_fixed(&loaded, after_rest + saved.ended);
    end_fuzz_game();
    if (getenv("SAVE_SEAM_VERBOSE"))
        fprintf(stderr, "save_seam: saved %zu frames %zu rests%s, loaded %zu frames %zu rests%s\n",
                saved.frames.size(), saved.rests.size(), saved.ended ? " ended" : "", loaded.frames.size(),
                loaded.rests.size(), loaded.ended ? " ended" : "");
    compare(saved, loaded);
    compare_end_slots(saved, loaded);
    return 0;
}
