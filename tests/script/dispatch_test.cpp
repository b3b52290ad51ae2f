// The keyboard, controller and mouse dispatch: the state x input table of the
// story's receivers and their priorities, key repetition, the choice's
// keyboard walk and its hit boxes, hover, clicks and right clicks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "common/config_record.h"
#include "common/input_records.h"
#include "common/script_vars.h"
#include "platform/clock.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/key_dispatch.h"
#include "script/mouse_dispatch.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/display_scaler.h"
#include "shell/game_window.h"
#include "tests/script/script_fixture.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/reveal.h"

namespace {

// Drives the keyboard, controller, mouse and wheel dispatch functions directly against the global
// story state and checks which flag, variable or request each input changes. A test puts the
// globals into a state with show_message or show_choice, feeds input through keys, tap or the
// mouse functions, then reads the same globals back. Keyboard input runs frame by frame: keys
// derives press and release edges from the previous call, dispatches them, advances the clock by
// 15 ms and lets the repeat timer run. SetUp has to come before every independent scenario,
// because the globals outlive a single test and some tests call it again inside their loops.
class Dispatch : public ScriptTest {
public:
    void SetUp() override
    {
        // The base setup goes first so that the values assigned below are the ones the test starts
        // with.
        ScriptTest::SetUp();
        message_state = MessageState{};
        choice_state = ChoiceState{};
        choice_fade = ChoiceFade{};
        message_window_state = MessageWindowState{};
        page_record = PageRecord{};
        glyph_fade_queue.count = 0;
        finish_all_fades = 0;
        // A repeat entry left marked as down would make the next press look like a key still being
        // held.
        memset(key_repeat, 0, sizeof key_repeat);
        // With all settings at zero, SkipType and RButtonMode are off, and a test switches on just
        // the one it needs.
        memset(config_values.values, 0, sizeof config_values.values);
        // A leftover 7 or 8 would turn a click meant for the story into a click on the auto or
        // skip button.
        hovered_window_part = 0;
        menu_closing = 0;
        yesno_dialog = YesNoDialog{};
        shortcut_menu_open = 0;
        // Zero is keyboard mode, the one in which the arrow keys walk the choice.
        input_mode = 0;
        // Clearing the previous bits makes the first keys call see each bit it is given as newly
        // pressed.
        key = ButtonInput{};
        pad = ButtonInput{};
    }

    // One frame of the keyboard dispatch with these bits held (the edges
    // against the previous frame), then the frame timers' repeat release.
    void keys(uint32_t key_bits, uint32_t pad_bits = 0)
    {
        // The edges compare the new bits with the last frame's, so both must be computed before
        // bits is overwritten. Passing the same bit in two calls gives pressed in the first and
        // neither edge in the second, which is how the tests hold a key.
        key.pressed = key_bits & ~key.bits;
        key.released = key.bits & ~key_bits;
        key.bits = key_bits;
        pad.pressed = pad_bits & ~pad.bits;
        pad.released = pad.bits & ~pad_bits;
        pad.bits = pad_bits;
        dispatch_keys(nullptr, now, &key, &pad);
        // Time moves on between dispatch and release, so the repeat timer judges a key by the time
        // at which the next frame will be dispatched.
        now += 15;
        release_repeated_keys(now);
    }
    // A tap: pressed in one frame, released in the next.
    void tap(uint32_t key_bits, uint32_t pad_bits = 0)
    {
        // The second, empty frame gives the release edge and clears the stored bits. Without it a
        // second tap of the same key would count as holding it.
        keys(key_bits, pad_bits);
        keys(0, 0);
    }

    // Sets up a message that waits for a click. With complete at 0 the next decide reveals the
    // rest of the text, with 1 it ends the message.
    void show_message(int complete)
    {
        message_state.shown = 1;
        message_state.waiting = 1;
        message_state.click_wait = 1;
        message_state.complete = complete;
    }
    // n enabled items (item i sets variable 100 + i to 1 when chosen), plus
    // disabled ones where disabled_mask has a bit.
    void show_choice(int count, unsigned disabled_mask = 0)
    {
        // Starting from a fresh state drops any earlier selection and brings enabled_count back to
        // zero before the loop adds to it. For example, count 4 with mask 1u << 2 leaves items 0,
        // 1 and 3 enabled and enabled_count at 3.
        choice_state = ChoiceState{};
        choice_state.shown = 1;
        choice_state.count = count;
        for (int i = 0; i < count; i++) {
            ChoiceItem &item = choice_state.items[i];
            item.enabled = !(disabled_mask & (1u << i));
            choice_state.enabled_count += item.enabled;
            item.type = CHOICE_ITEM_SET_VAR;
            item.var_op = 1;
            item.var_index = 100 + i;
            item.value = 1;
        }
    }
    // Returns the index of the item marked hovered, or -1 for none. Keyboard walk and mouse hover
    // share that mark, so this serves both. It scans all the slots rather than stopping at the
    // first, to report a second marked item as a failure.
    int selected_item()
    {
        int found = -1;
        for (int i = 0; i < CHOICE_ITEM_LIMIT; i++)
            if (choice_state.items[i].hovered) {
                EXPECT_EQ(found, -1) << "two items selected";
                found = i;
            }
        return found;
    }
    // Finds the pick by its effect: the lowest i whose variable 100 + i is not zero, or -1.
    // show_choice does not clear these variables, so a pick made earlier in the same test still
    // counts until they are reset.
    int chosen_item()
    {
        for (int i = 0; i < CHOICE_ITEM_LIMIT; i++)
            if (script_vars[100 + i])
                return i;
        return -1;
    }

    // They keep the last frame's bits between calls to keys, which is what the edges are computed
    // from.
    ButtonInput key, pad;
};

// Button n sits at bit 4 + n: button 0 at bit 4, button 1 at bit 5. The quick key test below uses
// the same rule for bits 10 and 11.
enum { PAD_A = 1u << 4, PAD_B = 1u << 5 };

// One row of the story's state x input table.
struct StoryCase {
    const char *name;
    // Gets the fixture as a pointer. Calls such as d->show_message compile because the fixture's
    // members are public; a derived test class could not reach protected ones through a Dispatch
    // pointer.
    std::function<void(Dispatch *)> setup;
    // Held for a single frame that follows a reset, so every bit set here arrives as a fresh
    // press.
    uint32_t key_bits, pad_bits;
    std::function<void(Dispatch *)> check;
};

TEST_F(Dispatch, StoryStatesAndInputs)
{
    // SetUp assigns a new value into the same global object, so this reference and the lambdas
    // that capture it stay valid from row to row.
    MessageState &m = message_state;
    const StoryCase cases[] = {
        {"decide reveals an incomplete message", [](Dispatch *d) { d->show_message(0); }, KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(m.reveal_all, 1);
             // Revealing does not end the wait: the message needs another decide once it is
             // complete.
             EXPECT_EQ(m.waiting, 1);
         }},
        {"button 0 is the decide input", [](Dispatch *d) { d->show_message(0); }, 0, PAD_A,
         [&](Dispatch *) { EXPECT_EQ(m.reveal_all, 1); }},
        {"a message of mode 2 cannot be hurried",
         [&](Dispatch *d) {
             d->show_message(0);
             m.mode = 2;
         },
         KEY_RETURN, 0, [&](Dispatch *) { EXPECT_EQ(m.reveal_all, 0); }},
        {"pending glyph fade-ins finish first",
         [&](Dispatch *d) {
             d->show_message(1);
             glyph_fade_queue.count = 1;
             // One glyph still fading is enough to hold back the end of a complete message, so the
             // press is spent on the fade and waiting stays 1.
             glyph_fade_queue.level[0] = 3;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(finish_all_fades, 1);
             EXPECT_EQ(m.waiting, 1);
         }},
        {"decide ends a complete message", [](Dispatch *d) { d->show_message(1); }, KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(m.shown, 0);
             EXPECT_EQ(m.waiting, 0);
         }},
        {"a pending page break only ends the click wait",
         [&](Dispatch *d) {
             d->show_message(1);
             m.page_break_pending = 1;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(m.waiting, 0);
             EXPECT_EQ(m.shown, 1);
         }},
        {"the page counts the message's lines once",
         [&](Dispatch *d) {
             d->show_message(1);
             page_record.page_mode = 1;
             // current_line counts from zero, so 2 means three lines, and page_lines goes from 0
             // to 3. lines_counted then marks the message as already added to the page.
             m.current_line = 2;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(page_record.page_lines, 3);
             EXPECT_EQ(page_record.lines_counted, 1);
         }},
        {"input lock holds everything back",
         [](Dispatch *d) {
             d->show_message(0);
             // Both keys arrive in one frame, so the row shows that the lock stops the reveal and
             // the hiding of the window alike.
             input_locked = 1;
         },
         KEY_RETURN | KEY_SPACE, 0,
         [&](Dispatch *) {
             EXPECT_EQ(m.reveal_all, 0);
             EXPECT_EQ(m.hidden_by_player, 0);
         }},
        {"an ending script is left before the lock is asked",
         [](Dispatch *d) {
             d->show_message(0);
             ending_script = 1;
             input_locked = 1;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(input_locked, 0); // abort_script cancels the lock
             EXPECT_EQ(m.reveal_all, 0); // and the key goes no further
         }},
        {"decide ends a transition and does nothing else",
         [](Dispatch *d) {
             d->show_message(0);
             transition_state.active = 1;
             transition_state.type = 5;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             // Type 0 is the sign that the transition was ended. The incomplete message stays
             // unrevealed because the press was used up.
             EXPECT_EQ(transition_state.type, 0);
             EXPECT_EQ(m.reveal_all, 0);
         }},
        {"while skipping decide stops the skip, not the transition",
         [&](Dispatch *d) {
             d->show_message(1);
             transition_state.active = 1;
             transition_state.type = 5;
             m.skip_mode = 1;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             // The skip is asked before the transition: the same press that would otherwise set
             // type to 0 leaves it at 5 here.
             EXPECT_EQ(transition_state.type, 5);
             EXPECT_EQ(m.skip_mode, 0);
             EXPECT_EQ(m.read_skip_suppressed, 1);
             EXPECT_EQ(m.shown, 1);
         }},
        {"decide while skipping also picks the selected item",
         [&](Dispatch *d) {
             d->show_message(1);
             d->show_choice(2);
             // The mark is set directly, standing for a selection made earlier by arrow key or
             // mouse.
             choice_state.items[1].hovered = 1;
             m.skip_mode = 1;
         },
         KEY_RETURN, 0,
         [&](Dispatch *d) {
             EXPECT_EQ(m.skip_mode, 0);
             EXPECT_EQ(d->chosen_item(), 1);
             EXPECT_EQ(choice_state.shown, 0);
             // Unlike the plain stop of a skip in the row before, picking an item closes the
             // choice and the message together.
             EXPECT_EQ(m.shown, 0);
         }},
        {"decide without a selection picks nothing", [](Dispatch *d) { d->show_choice(2); }, KEY_RETURN, 0,
         [&](Dispatch *d) {
             EXPECT_EQ(d->chosen_item(), -1);
             EXPECT_EQ(choice_state.shown, 1);
         }},
        {"no item is picked during the choice's fade",
         [](Dispatch *d) {
             d->show_choice(2);
             choice_state.items[0].hovered = 1;
             choice_fade.running = 1;
         },
         KEY_RETURN, 0, [&](Dispatch *d) { EXPECT_EQ(d->chosen_item(), -1); }},
        {"decide ends the script's wait",
         [](Dispatch *) {
             script_wait.active = 1;
             script_wait.duration_ms = 0;
         },
         KEY_RETURN, 0, [&](Dispatch *) { EXPECT_EQ(script_wait.active, 0); }},
        {"Space hides the window", [](Dispatch *d) { d->show_message(1); }, KEY_SPACE, 0,
         [&](Dispatch *) { EXPECT_EQ(m.hidden_by_player, 1); }},
        {"button 1 shows it again",
         [&](Dispatch *d) {
             d->show_message(1);
             m.hidden_by_player = 1;
         },
         0, PAD_B, [&](Dispatch *) { EXPECT_EQ(m.hidden_by_player, 0); }},
        {"with RButtonMode the key only shows a window",
         [&](Dispatch *d) {
             d->show_message(1);
             config_values.values[CONFIG_RBUTTON_MODE] = 1;
         },
         KEY_F4, 0, [&](Dispatch *) { EXPECT_EQ(m.hidden_by_player, 0); }},
        {"a hidden window takes no decide", [&](Dispatch *d) {
             d->show_message(1);
             m.hidden_by_player = 1;
         },
         KEY_RETURN, 0, [&](Dispatch *) { EXPECT_EQ(m.shown, 1); }},
        {"the skip key starts skipping a message", [](Dispatch *d) { d->show_message(0); }, KEY_LEFT_CTRL, 0,
         [&](Dispatch *) {
             EXPECT_EQ(m.skip_mode, 1);
             EXPECT_EQ(finish_all_fades, 1);
             // This flag ties the skip to the held key: letting the key go ends the skip and
             // clears the flag.
             EXPECT_EQ(skip_key_held, 1);
         }},
        {"F7 skips a read message",
         [&](Dispatch *d) {
             d->show_message(0);
             config_values.values[CONFIG_SKIP_TYPE] = 1;
             // Under SkipType the skip depends on this flag; the next row is the same except that
             // it leaves the flag at 0.
             m.already_read = 1;
         },
         KEY_F7, 0, [&](Dispatch *) { EXPECT_EQ(m.skip_mode, 1); }},
        {"F7 does not skip an unread one under SkipType",
         [](Dispatch *d) {
             d->show_message(0);
             config_values.values[CONFIG_SKIP_TYPE] = 1;
         },
         KEY_F7, 0, [&](Dispatch *) { EXPECT_EQ(m.skip_mode, 0); }},
        {"F6 switches auto mode on at a complete message", [](Dispatch *d) { d->show_message(1); }, KEY_F6, 0,
         [&](Dispatch *) {
             EXPECT_EQ(auto_mode.on, 1);
             EXPECT_EQ(auto_mode.timing, 1);
         }},
        {"F7 while a choice is shown switches skipping after it", [](Dispatch *d) { d->show_choice(2); }, KEY_F7,
         0, [&](Dispatch *) { EXPECT_EQ(m.resume_skip_after_choice, 1); }},
        {"also during a transition, where the arrows do not walk the choice",
         [](Dispatch *d) {
             d->show_choice(2);
             backlog.count = 1;
             transition_state.active = 1;
             transition_state.type = 5;
         },
         KEY_F7 | KEY_DOWN, 0,
         [&](Dispatch *d) {
             // The two keys of this frame part ways: F7 is still taken during the transition while
             // the down arrow selects nothing.
             EXPECT_EQ(m.resume_skip_after_choice, 1);
             EXPECT_EQ(d->selected_item(), -1);
         }},
        {"the open yes/no dialog takes decide before the story",
         [](Dispatch *d) {
             d->show_message(0);
             yesno_dialog.open = 1;
             // The press finishes the dialog with "no" selected as well, so finishing does not
             // depend on the answer being yes.
             yesno_dialog.selection = YESNO_NO;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(yesno_dialog.finished, 1);
             EXPECT_EQ(yesno_dialog.open, 0);
             EXPECT_EQ(m.reveal_all, 0);
         }},
        {"the dialog comes before the ending script and the input lock",
         [](Dispatch *d) {
             d->show_message(0);
             yesno_dialog.open = 1;
             yesno_dialog.selection = YESNO_YES;
             ending_script = 1;
             input_locked = 1;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(yesno_dialog.finished, 1);
             EXPECT_EQ(ending_script, 1); // not left: the key was the dialog's
             EXPECT_EQ(input_locked, 1);
         }},
        {"the dialog's cancel comes before the menu under it",
         [](Dispatch *) {
             yesno_dialog.open = 1;
             shortcut_menu_open = 1;
         },
         KEY_SPACE, 0,
         [&](Dispatch *) {
             // Cancelling also finishes the dialog but replaces the selection, so a caller can
             // tell it from yes and no. The menu underneath stays open because the key went no
             // further.
             EXPECT_EQ(yesno_dialog.selection, YESNO_CANCELLED);
             EXPECT_EQ(yesno_dialog.finished, 1);
             EXPECT_EQ(shortcut_menu_open, 1);
         }},
        {"the dialog without a selection takes decide as nothing",
         [](Dispatch *d) {
             d->show_message(0);
             yesno_dialog.open = 1;
             yesno_dialog.selection = YESNO_NONE;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(yesno_dialog.open, 1);
             EXPECT_EQ(yesno_dialog.finished, 0);
             EXPECT_EQ(m.reveal_all, 0);
         }},
        {"down from no selection selects yes",
         [](Dispatch *) {
             yesno_dialog.open = 1;
             yesno_dialog.selection = YESNO_NONE;
         },
         KEY_DOWN, 0, [&](Dispatch *) { EXPECT_EQ(yesno_dialog.selection, YESNO_YES); }},
        {"during a transition the dialog and the story take nothing",
         [](Dispatch *d) {
             d->show_message(0);
             yesno_dialog.open = 1;
             yesno_dialog.selection = YESNO_YES;
             transition_state.active = 1;
             transition_state.type = 5;
         },
         KEY_RETURN, 0,
         [&](Dispatch *) {
             EXPECT_EQ(yesno_dialog.open, 1);
             // Without a dialog, decide would end this transition. With one open the press is
             // dropped entirely, so the dialog stays open and the type stays 5.
             EXPECT_EQ(transition_state.type, 5);
         }},
        {"Esc minimises and does nothing else", [](Dispatch *d) { d->show_message(0); },
         KEY_ESCAPE | KEY_RETURN, 0, [&](Dispatch *) { EXPECT_EQ(m.reveal_all, 0); }},
    };
    for (const StoryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The framework runs SetUp once per test, so each row asks for its own reset. TearDown
        // does not run between rows: a new row may only touch globals that SetUp puts back.
        SetUp();
        c.setup(this);
        // Just one frame with no release after it, so a check sees the effect of the press alone.
        // The skip key rows need this, since letting go would end the skip again.
        keys(c.key_bits, c.pad_bits);
        c.check(this);
    }
}

TEST_F(Dispatch, SkipEndsWhenTheKeyIsLetGo)
{
    show_message(0);
    keys(KEY_RIGHT_CTRL);
    EXPECT_EQ(message_state.skip_mode, 1);
    // The same bits again give no press edge, so the skip has to go on from the held state alone.
    keys(KEY_RIGHT_CTRL);
    EXPECT_EQ(message_state.skip_mode, 1);
    keys(0);
    EXPECT_EQ(message_state.skip_mode, 0);
    EXPECT_EQ(message_state.read_skip_suppressed, 1);
    EXPECT_EQ(skip_key_held, 0);
    // Controller button 11 holds the skip too.
    message_state.read_skip_suppressed = 0;
    keys(0, PAD_BUTTON_11);
    EXPECT_EQ(message_state.skip_mode, 1);
    keys(0, 0);
    EXPECT_EQ(message_state.skip_mode, 0);
}

TEST_F(Dispatch, HeldDirectionRepeatsAfterHalfASecond)
{
    show_choice(4);
    // The press acts at once: no selection yet, so the first item.
    keys(KEY_DOWN);
    // The walk starts from no selection, and the first press lands on item 0 instead of stepping
    // past it.
    EXPECT_EQ(selected_item(), 0);
    EXPECT_EQ(choice_state.items_dirty, 1);
    // Held: nothing more for 500 ms.
    for (int i = 0; i < 33; i++)
        keys(KEY_DOWN);
    // The 33 held frames are dispatched 15 to 495 ms after the press, all short of 500 ms.
    EXPECT_EQ(selected_item(), 0);
    // Then once per frame while held.
    keys(KEY_DOWN);
    // The last held frame moved the clock to 510 ms, so the timer released the key and this frame
    // counts as a new step, from item 0 to 1.
    EXPECT_EQ(selected_item(), 1);
    keys(KEY_DOWN);
    EXPECT_EQ(selected_item(), 2);
    // Released and pressed again: one step, then the wait again.
    keys(0);
    keys(KEY_DOWN);
    // The release cleared the repeat entry, so the new press steps from 2 to 3 without any delay.
    EXPECT_EQ(selected_item(), 3);
    // The controller's directions repeat through their own entries.
    keys(0);
    keys(0, PAD_UP);
    EXPECT_EQ(selected_item(), 2);
    keys(0, PAD_UP);
    EXPECT_EQ(selected_item(), 2);
    // Entry 8 belongs to the controller's up direction. It stays down while the wait runs, which
    // is why the second held frame did not move the selection, and the release clears it.
    EXPECT_EQ(key_repeat[8].down, 1);
    keys(0, 0);
    EXPECT_EQ(key_repeat[8].down, 0);
}

TEST_F(Dispatch, ChoiceWalkStopsAtBothEndsAndSkipsDisabledItems)
{
    show_choice(4, 1u << 2); // item 2 disabled
    tap(KEY_UP);             // no selection: the first enabled item
    EXPECT_EQ(selected_item(), 0);
    // Cleared by hand so that the check below can tell whether the next key asked for a redraw.
    choice_state.items_dirty = 0;
    tap(KEY_UP); // at the top nothing changes
    EXPECT_EQ(selected_item(), 0);
    EXPECT_EQ(choice_state.items_dirty, 0);
    tap(KEY_DOWN);
    EXPECT_EQ(selected_item(), 1);
    tap(KEY_DOWN); // over the disabled item
    EXPECT_EQ(selected_item(), 3);
    choice_state.items_dirty = 0;
    tap(KEY_DOWN); // at the bottom nothing changes
    EXPECT_EQ(selected_item(), 3);
    EXPECT_EQ(choice_state.items_dirty, 0);
    tap(KEY_RETURN);
    EXPECT_EQ(chosen_item(), 3);
    // Only in keyboard mode, and not while the window is hidden.
    show_choice(2);
    // show_choice has just dropped the selection, so -1 below means the arrow did nothing.
    // Variable 103 is still set from the pick above, which is why the checks from here on ask
    // selected_item and not chosen_item.
    input_mode = 1;
    tap(KEY_DOWN);
    EXPECT_EQ(selected_item(), -1);
    input_mode = 0;
    message_state.hidden_by_player = 1;
    tap(KEY_DOWN);
    EXPECT_EQ(selected_item(), -1);
}

TEST_F(Dispatch, F10CyclesTheZoomMode)
{
    // The scaler starts in mode 0, so the three taps give 1, 2 and then 0 again, and the
    // controller button after them moves on to 1.
    ASSERT_TRUE(create_display_scaler(0, 1024, 768, 1024, 1024));
    for (int expected : {1, 2, 0}) {
        tap(KEY_F10);
        EXPECT_EQ(display_scaler->mode, expected);
    }
    tap(0, PAD_BUTTON_8);
    EXPECT_EQ(display_scaler->mode, 1);
    // The scaler was recomputed: screen-fit fills the output.
    EXPECT_FLOAT_EQ(display_scaler->corners[2].x - display_scaler->corners[0].x, 1024.0f);
    // The scaler is a global too and would otherwise stay behind for later tests.
    free_display_scaler();
}

// The k-th of n shown bars covers x 78..741 and 63 rows from
// (261 - 63 n) / 2 + 66 k + 118.
TEST_F(Dispatch, ChoiceHitBoxesForOneTwoAndFourItems)
{
    for (int n : {1, 2, 4}) {
        for (int k = 0; k < n; k++) {
            SCOPED_TRACE(testing::Message() << n << " items, item " << k);
            // The division drops the half row. One item starts at 99 + 118 = 217, two start at 67
            // + 118 = 185 and 251, four start at 4 + 118 = 122, 188, 254 and 320.
            int top = (261 - 63 * n) / 2 + 66 * k + 118;
            struct Point {
                int x, y;
                int hit;
            };
            // The two hits are opposite corners, so both edges belong to the bar. Each miss lies
            // one pixel outside a different side. Bars are 66 rows apart but 63 high, so the
            // points above and below fall into the 3-row gap and cannot hit a neighbour.
            const Point points[] = {{78, top, 1}, {741, top + 62, 1}, {77, top, 0},
                                    {742, top + 30, 0}, {400, top - 1, 0}, {400, top + 63, 0}};
            for (const Point &p : points) {
                // A hit sets a variable and closes the choice, so each point needs a fresh state
                // or the next miss would still report the earlier pick.
                SetUp();
                show_choice(n);
                input_mode = 1;
                dispatch_click(nullptr, p.x, p.y);
                EXPECT_EQ(chosen_item(), p.hit ? k : -1) << p.x << ", " << p.y;
            }
        }
    }
    // Disabled items take no place: with item 0 disabled, item 1 is the first bar.
    show_choice(2, 1u << 0);
    // One enabled item gives a top row of 99 + 118 = 217. If the disabled item kept its place,
    // item 1 would start at row 251 and this click would miss it.
    dispatch_click(nullptr, 400, (261 - 63) / 2 + 118);
    EXPECT_EQ(chosen_item(), 1);
}

TEST_F(Dispatch, HoverSelectsExactlyTheItemUnderTheCursor)
{
    show_choice(2);
    // 261 - 126 = 135, halved to 67, so the bars start at rows 185 and 251.
    int first = (261 - 126) / 2 + 118, second = first + 66;
    dispatch_hover(400, first + 10, 0);
    EXPECT_EQ(selected_item(), 0);
    EXPECT_EQ(choice_state.items_dirty, 1);
    choice_state.items_dirty = 0;
    dispatch_hover(401, first + 11, 0); // still the same item
    EXPECT_EQ(choice_state.items_dirty, 0);
    dispatch_hover(400, second + 10, 0);
    EXPECT_EQ(selected_item(), 1);
    dispatch_hover(400, 20, 0); // off every item
    // Leaving the items drops the selection, whereas the keyboard walk keeps it at either end.
    EXPECT_EQ(selected_item(), -1);
    // Not during a transition, nor while the script locks input.
    transition_state.active = 1;
    dispatch_hover(400, first + 10, 0);
    EXPECT_EQ(selected_item(), -1);
    transition_state.active = 0;
    input_locked = 1;
    // A nonzero value is planted first, so that the check below proves that hovering under the
    // lock clears the part and does not merely leave it alone.
    hovered_window_part = 5;
    dispatch_hover(400, first + 10, 0);
    EXPECT_EQ(selected_item(), -1);
    EXPECT_EQ(hovered_window_part, 0);
}

TEST_F(Dispatch, ClicksOnTheStory)
{
    MessageState &m = message_state;
    // A click during a transition ends it and nothing else.
    show_message(0);
    transition_state.active = 1;
    transition_state.type = 3;
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(transition_state.type, 0);
    EXPECT_EQ(m.reveal_all, 0);
    // Cleared by the test itself, so that the next click reaches the message and not the
    // transition.
    transition_state.active = 0;
    // Then it reveals, and ends the complete message.
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(m.reveal_all, 1);
    // No reveal runs in this test, so the end of the reveal is set by hand.
    m.complete = 1;
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(m.shown, 0);
    EXPECT_EQ(m.waiting, 0);
    // A click stops skipping and does nothing more.
    show_message(1);
    m.skip_mode = 1;
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(m.skip_mode, 0);
    EXPECT_EQ(m.shown, 1);
    // An ending script is left and the click goes on.
    ending_script = 1;
    dispatch_click(nullptr, 400, 500);
    // The click both leaves the script and ends the complete message. The keyboard differs here:
    // its key goes no further after leaving.
    EXPECT_EQ(m.shown, 0);
    ending_script = 0;
    // A click under input lock does nothing.
    show_message(1);
    input_locked = 1;
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(m.shown, 1);
    input_locked = 0;
    // A hidden window comes back with a click.
    m.hidden_by_player = 1;
    dispatch_click(nullptr, 400, 500);
    EXPECT_EQ(m.hidden_by_player, 0);
    // The message is complete, so a click on a visible window would have ended it. This one is
    // spent on bringing the window back.
    EXPECT_EQ(m.shown, 1);
}

TEST_F(Dispatch, AnEndingScriptWhoseCallerIsGoneClosesTheGame)
{
    const std::function<void(Dispatch *)> inputs[] = {
        [](Dispatch *d) { d->tap(KEY_RETURN); },
        [](Dispatch *) { dispatch_click(nullptr, 400, 500); },
    };
    // Written once, as the loop never removes it. START is deleted in each pass and written anew
    // by load.
    write_script("ENDING", "    yield\n    end\n");
    for (const auto &input : inputs) {
        // The first pass sets this to 1, so without the reset the second pass would prove nothing.
        close_allowed = 0;
        load("START", "    call \"ENDING\"\n    yield\n    end\n");
        ASSERT_EQ(frame(), 1);
        // Confirms that the call took place: the frame stopped at the yield inside ENDING, with
        // START as the caller to return to.
        ASSERT_STREQ(script_file.name, "ENDING");
        // Leaving ENDING means returning to START, whose file is now gone, so the return has to
        // fail.
        ASSERT_EQ(remove((folder + "/START.ryk").c_str()), 0);
        ending_script = 1;
        input(this);
        auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "File[START] could not be opened\r\n");
        EXPECT_EQ(close_allowed, 1);
        EXPECT_EQ(closes_posted(), 1);
        // After the failed return no script is left loaded, neither the ending one nor its caller.
        EXPECT_EQ(script_file.buffer, nullptr);
    }
}

TEST_F(Dispatch, WindowButtonsTakeTheClick)
{
    MessageState &m = message_state;
    // The skip button with a choice shown only switches skipping after it.
    show_message(1);
    show_choice(2);
    // The click goes by the part marked as hovered, 8 for skip and 7 for auto, so the test sets
    // the mark directly instead of moving the mouse there.
    hovered_window_part = 8;
    dispatch_click(nullptr, 700, 580);
    EXPECT_EQ(m.resume_skip_after_choice, 1);
    EXPECT_EQ(m.skip_mode, 0);
    EXPECT_EQ(choice_state.shown, 1);
    // Without a choice it starts skipping.
    choice_state.shown = 0;
    dispatch_click(nullptr, 700, 580);
    EXPECT_EQ(m.skip_mode, 1);
    // The auto button switches auto mode; the click ends there.
    m.skip_mode = 0;
    hovered_window_part = 7;
    dispatch_click(nullptr, 700, 580);
    EXPECT_EQ(auto_mode.on, 1);
    // The message is complete and a click on the story would have ended it, so this shows that the
    // button kept the click to itself.
    EXPECT_EQ(m.shown, 1);
}

TEST_F(Dispatch, WheelAndRightClick)
{
    MessageState &m = message_state;
    show_message(0);
    // A delta of -120 is one wheel notch towards the user. It acts like a decide: the first
    // reveals the message, the second ends it.
    dispatch_hover(400, 300, -120);
    EXPECT_EQ(m.reveal_all, 1);
    m.complete = 1;
    dispatch_hover(400, 300, -120);
    EXPECT_EQ(m.shown, 0);

    // A right click hides the window; the next shows it again without hiding
    // it a second time.
    show_message(1);
    dispatch_right_click();
    EXPECT_EQ(m.hidden_by_player, 1);
    dispatch_right_click();
    EXPECT_EQ(m.hidden_by_player, 0);
    // Not while skipping, nor without a message or choice.
    m.skip_mode = 1;
    dispatch_right_click();
    EXPECT_EQ(m.hidden_by_player, 0);
    m.skip_mode = 0;
    m.shown = 0;
    dispatch_right_click();
    EXPECT_EQ(m.hidden_by_player, 0);
}

} // namespace

// F8 at a waiting message writes the quick slots in turn: 101 .. 105, then
// 101 again over the oldest.
TEST_F(Dispatch, QuickSaveKeyRotatesTheQuickSlots)
{
    ASSERT_TRUE(setup_save_folder());
    // The script only yields in a loop, so it stays loaded and unchanged while the keys are tried.
    load("START", "idle:\n    yield\n    jump idle\n");
    show_message(1);
    for (int expected : {101, 102, 103, 104, 105, 101, 102}) {
        SCOPED_TRACE(expected);
        // Asked before the key is pressed, so the prediction and the slot really written are
        // checked against each other. After 105 the oldest file is in 101, which is therefore
        // next.
        EXPECT_EQ(next_quick_slot(), expected);
        // The save stamps differ when two writes share one file time.
        advance_virtual_clock(1000);
        tap(KEY_F8);
        EXPECT_TRUE(slot_file_exists(expected, 0));
        EXPECT_EQ(newest_quick_slot(), expected);
        EXPECT_EQ(save_load_screen.quick_saved, 1);
    }
    // The rotation is five slots wide, so the sixth save went back to 101 and not on to a new
    // file.
    EXPECT_FALSE(slot_file_exists(106, 0));
    // Under the script's save lock the key writes nothing.
    save_load_locked = 1;
    advance_virtual_clock(1000);
    tap(KEY_F8);
    // 102 was the last slot written in the loop, so an unchanged answer means that the locked
    // press saved nothing.
    EXPECT_EQ(newest_quick_slot(), 102);
    save_load_locked = 0;
}

// While a voice times the reveal the quick save and the quick load wait for
// it, by key and by pad button, as the screens' keys do; auto mode does not.
TEST_F(Dispatch, QuickKeysWaitForAVoiceTimedReveal)
{
    ASSERT_TRUE(setup_save_folder());
    load("START", "idle:\n    yield\n    jump idle\n");
    show_message(1);
    message_state.voice_reveal = 1;
    // Both are read before any press, since the later checks compare against them instead of fixed
    // slot numbers.
    const int before = newest_quick_slot(), next = next_quick_slot();
    const uint32_t pad_7 = 1u << 11, pad_6 = 1u << 10;
    // Zero stands for the keyboard pass, in which F8 is tapped. Otherwise the controller button is
    // tapped with no key, so each input is tried alone.
    for (uint32_t pad_bits : {0u, pad_7}) {
        advance_virtual_clock(1000);
        tap(pad_bits ? 0u : (uint32_t)KEY_F8, pad_bits);
        EXPECT_EQ(newest_quick_slot(), before) << pad_bits;
    }
    tap(KEY_F6);
    EXPECT_EQ(auto_mode.on, 1);
    // Switches auto mode off again so that it has no part in the saves and loads that follow.
    tap(KEY_F6);
    // Once the reveal is over the save goes ahead; the load then still waits
    // for the next voice-timed reveal to end.
    message_state.voice_reveal = 0;
    advance_virtual_clock(1000);
    tap(KEY_F8);
    // The slot predicted at the start is still the one used, so the refused presses did not use up
    // a turn.
    EXPECT_EQ(newest_quick_slot(), next);
    message_state.voice_reveal = 1;
    for (uint32_t pad_bits : {0u, pad_6}) {
        tap(pad_bits ? 0u : (uint32_t)KEY_F9, pad_bits);
        EXPECT_EQ(system_requests.load, 0) << pad_bits;
    }
    message_state.voice_reveal = 0;
    tap(0, pad_6);
    EXPECT_EQ(system_requests.load, 1);
    // The dispatch only records a request here, and it names the slot just saved as the newest
    // one.
    EXPECT_EQ(system_requests.load_slot, next);
    // Nothing in this test carries out the load, so the request is withdrawn before it can reach a
    // later test.
    system_requests = SystemRequests{};
}
