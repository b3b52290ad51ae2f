// The message, choice and read-flag instructions (0x41, 0x42, 0xB6, 0x02,
// 0x89, 0x8A, 0x8C, 0xE4, 0xE5, 0xE7, 0xE8, 0xE9) and the carrying out of a chosen
// item. Owns last_message_mode.
#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/voice.h"
#include "platform/big5.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "graphics/planes.h"
#include "script/frame_timers.h"
#include "script/instructions.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
#include "text/backlog.h"
#include "text/backlog_screen.h"
#include "text/keywords.h"
#include "text/link_hotspots.h"
#include "text/layout.h"
#include "text/markup.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_mode.h"
#include "text/page_record.h"
#include "text/read_flags.h"
#include "text/reveal.h"
#include "text/text_links.h"

// Turns decoded message, choice and page instructions into changes of the shared message, page,
// choice and auto-mode records, and tells the script loop to yield or to continue. A message
// passes through reset, parsing, layout, backlog and read state before its window is shown; an
// appended text takes a similar path, parsed from where the old text ends. A choice is filled in
// first and carried out later, from the stored item record. `last_message_mode` carries the mode
// of one message to the next, whose page-full test needs it.
int32_t last_message_mode;

// Compared with `last_opcode` and with the raw byte at the script position, so the values must
// stay equal to the script's encoding.
enum {
    OPCODE_VOICE = 0x23,
    OPCODE_SECOND_VOICE_PLAY = 0x27,
    OPCODE_TRANSITION = 0x4A,
    OPCODE_MESSAGE = 0x41,
    OPCODE_MESSAGE_NAME = 0x42,
};

// Limits a colour operand to 0..15: -3 becomes 0 and 20 becomes 15.
static int clamp_colour_index(int c) { return c < 0 ? 0 : c > 15 ? 15 : c; }

// While the display switches between the page and the window, a message
// waits for the old one's fade: the instruction runs again next frame.
static int waits_for_mode_switch(const Instruction *ins)
{
    // The rewind makes the whole instruction run again, so callers must ask this before they
    // change any state; otherwise the changes would be repeated on each waiting frame.
    if (page_record.mode_switch_fade && message_window_state.fading) {
        script_file.pc = ins->offset;
        return 1;
    }
    return 0;
}

// Read state of a message id: the display test, read-skip, the stop of
// skipping at an unread message, and the voices stopped when read-skip begins.
static void apply_read_state(int id)
{
    MessageState &m = message_state;
    // Taken before `read_skip` is worked out anew, so that the last test can tell the start of
    // read-skip from its continuation.
    int was_read_skip = m.read_skip;
    m.already_read = is_message_read(id, 1);
    // Worked out afresh for every message, so read-skip ends at the first one that fails a
    // condition. The suppression lasts for one message: both callers clear it after this call.
    m.read_skip = config_values.values[CONFIG_AUTO_SKIP] && is_message_read(id, 0) && !m.read_skip_suppressed;
    // Skip mode gives way at an unread message only with the CONFIG_SKIP_TYPE setting on, and not
    // while `vm_skip_held` is set.
    if (config_values.values[CONFIG_SKIP_TYPE] && m.skip_mode && !vm_skip_held && !is_message_read(id, 1)) {
        m.skip_mode = 0;
        // The voice that skipping kept silent plays now.
        if (last_opcode == OPCODE_VOICE || last_opcode == OPCODE_SECOND_VOICE_PLAY)
            replay_voice(0);
    }
    if (!was_read_skip && m.read_skip)
        stop_voice(-1);
}

// Shared body of both message instructions. With a name, argument 2 is the name's colour, the text
// colour moves to argument 3, and the strings are 4 for the name and 5 for the text; without one,
// the text colour is argument 2 and the text string 3.
static InstructionResult run_message_instruction(const Instruction *ins, int named)
{
    MessageState &m = message_state;
    PageRecord &page = page_record;
    // 1.
    if (waits_for_mode_switch(ins))
        return INSTRUCTION_YIELD;
    // 2.
    static MessageState before;
    // The previous message is kept whole before the reset, because step 16 may have to bring it
    // back when the new text turns out empty.
    before = m;
    const int id = ins->args[0];
    const int mode = ins->args[1];
    const int text_colour = clamp_colour_index(ins->args[named ? 3 : 2]);
    const char *text = ins->strings[named ? 5 : 3];
    // 3.
    page.lines_counted = 0;
    // Needs the mode of the previous message, so it must run before `last_message_mode` is
    // overwritten below.
    start_page_if_full(last_message_mode);
    // 4.
    reset_message_for_text(text);
    m.special_font = script_variable(VAR_SPECIAL_FONT) != 0;
    m.has_name = named;
    if (named) {
        m.page_fade_running = 0;
        m.name_colour = clamp_colour_index(ins->args[2]);
        copy_message_text(m.name, ins->strings[4]);
    }
    m.mode = mode;
    last_message_mode = mode;
    m.text_colour = text_colour;
    // 5.
    if (!page.page_mode || page.page_messages == 0)
        clear_link_hotspots();
    // 6.
    auto_mode.timing = 0;
    // Counts the bytes of the raw operand, before parsing, so markup codes are part of the length.
    auto_mode.text_length = (int32_t)strlen(text);
    m.waiting = 1;
    m.shown = 1;
    // 7.
    parse_ruby(m.text, 0);
    parse_message_codes(text_colour, m.text, 0, 0);
    layout_message_text();
    // 8.
    if (page.page_mode)
        start_page_for_lines(count_message_lines(m.text, m.line_bytes));
    // 9. A voice belongs to the message only when it came just before it.
    if (last_opcode != OPCODE_VOICE && last_opcode != OPCODE_SECOND_VOICE_PLAY)
        backlog.entries[backlog.write_index].has_voice = 0;
    // 10.
    int logged = 0;
    // Only a message with something to show and a mode other than 3 enters the backlog. For mode 3
    // the lines are still counted, and the result is dropped, so that call matters only for its
    // side effects.
    if (!m.empty) {
        if (mode != 3) {
            record_backlog(BACKLOG_MESSAGE, nullptr, 0, 0, 0);
            logged = 1;
        } else {
            count_message_lines(m.text, m.line_bytes);
        }
    }
    if (!logged && page.page_mode)
        page.page_message_total++;
    // 11., 12.
    apply_read_state(id);
    // 14.
    m.read_skip_suppressed = 0;
    // Must follow `apply_read_state`: marked earlier, the message could be taken for one already
    // read on its first showing.
    mark_message_read(id, 0);
    show_message_window();
    // 15.
    if (message_voice_reveal_ms > 0) {
        // The reveal follows the voice only when a positive duration is known; its clock starts
        // here, at the showing of the message.
        m.voice_reveal = 1;
        m.voice_reveal_start = (int32_t)get_clock_ms();
        m.voice_reveal_ms = message_voice_reveal_ms;
    }
    // 16.
    if (m.empty) {
        if (named) {
            // The flags tested here are those of the new, empty text; the assignment below
            // replaces them with the old message's. It also undoes every other change made to
            // `message_state` since the copy, so whatever must hold afterwards is set again after
            // it.
            if ((m.click_wait || m.page_break_pending) && mode == 3) {
                m = before;
                m.mode = 3;
                m.waiting = 1;
                m.shown = 1;
            }
        } else if (m.click_wait && mode == 3) {
            // The previous message stays and waits for a click.
            m = before;
            m.mode = 3;
            m.click_wait = 1;
            m.waiting = 1;
            m.shown = 1;
            // The old message stays in place of a new one, so one line is taken off the page; the
            // test keeps the count from falling below zero.
            if (page.page_lines != 0)
                page.page_lines--;
        } else if (m.page_break_pending) {
            // An empty text with a page break has nothing to reveal or wait for: it is complete at
            // once, and only the fade may still run, if it could be queued.
            if (queue_glyph_fade(0, {50, 52, 800, 600}, 0, 0, -1, 0, 0, 0, 1) == 1)
                m.page_fade_running = 1;
            m.page_break_pending = 0;
            m.waiting = 0;
            m.complete = 1;
            m.page_fade_from_empty = 1;
        }
    }
    // 17.
    return INSTRUCTION_YIELD;
}

InstructionResult run_message(const Instruction *ins) { return run_message_instruction(ins, 0); }

InstructionResult run_message_name(const Instruction *ins) { return run_message_instruction(ins, 1); }

// Extends the current message instead of replacing it. Only the added part is parsed, but the
// whole text is laid out again, and the message keeps its mode and text colour, as the instruction
// brings neither.
InstructionResult run_append_message(const Instruction *ins)
{
    MessageState &m = message_state;
    PageRecord &page = page_record;
    const int id = ins->args[0];
    const char *text = ins->strings[1];
    // 1.
    if (waits_for_mode_switch(ins))
        return INSTRUCTION_YIELD;
    // 2.
    if (m.revealed_bytes == 0) {
        // With no byte of a message revealed there is nothing to append to; the instruction
        // reports the text and leaves message and page state untouched.
        show_script_message(BOX_OK, "文章を追加できませんでした。[%s]", big5_to_utf8(text).c_str());
        return INSTRUCTION_YIELD;
    }
    // 3.
    if (page.page_mode) {
        // The extended message was already counted on the page, so one message and one line are
        // taken back first; a count of zero stays zero.
        if (page.page_messages != 0)
            page.page_messages--;
        if (page.page_lines != 0)
            page.page_lines--;
    }
    // 4.
    int old_length = (int)strlen(m.text);
    append_message_text(m.text, text);
    // Auto mode gets the length of the added piece only, not of the joined text.
    auto_mode.text_length = (int32_t)strlen(text);
    m.page_fade_from_empty = m.page_break_seen = m.page_fade_running = m.page_break_pending = 0;
    m.click_wait = m.reveal_at_once = m.complete = 0;
    // Set before parsing so that the test in step 6 speaks for the added piece alone, not for the
    // text already there.
    m.empty = 1;
    auto_mode.timing = 0;
    m.waiting = 1;
    m.shown = 1;
    page.lines_counted = 0;
    // 5.
    parse_ruby(m.text, 1, old_length);
    parse_message_codes(m.text_colour, m.text, 1, old_length);
    layout_message_text();
    // 6.
    if (!m.empty) {
        if (m.mode == 3)
            count_message_lines(m.text, m.line_bytes);
        else
            record_backlog(BACKLOG_APPEND, nullptr,
                           last_opcode == OPCODE_VOICE || last_opcode == OPCODE_SECOND_VOICE_PLAY, 0, 0);
    }
    // 7.
    apply_read_state(id);
    m.read_skip_suppressed = 0;
    mark_message_read(id, 0);
    redraw_message_text(0);
    m.full_redraw = 1;
    if (!message_window_state.visible)
        show_message_window();
    // 8.
    return INSTRUCTION_YIELD;
}

// Fills one item record from its operands.
static void fill_choice_item(ChoiceItem *item, const ChoiceItemOperands *op)
{
    // Clears the fields that the item's type does not use, and supplies the terminating zero that
    // the shortened `strncpy` below relies on.
    memset(item, 0, sizeof *item);
    item->message_id = (uint16_t)op->args[CHOICE_MESSAGE_ID];
    copy_message_text(item->text, op->strings[CHOICE_TEXT]);
    int condition = op->args[CHOICE_CONDITION];
    // The condition is either a plain value or a variable number: with the flag set, 12 means the
    // content of variable 12.
    item->enabled = (op->args[CHOICE_CONDITION_IS_VAR] ? read_script_var(condition) : condition) != 0;
    int type = op->args[CHOICE_TYPE];
    item->type = (uint8_t)type;
    // The operands after the common ones change meaning with the type, so `t[0]` is an operation
    // for a variable item and a script offset for a jump.
    const int32_t *t = op->args + CHOICE_TYPE_OPERANDS;
    if (type == CHOICE_ITEM_SET_VAR) {
        item->var_op = (uint8_t)t[0];
        item->var_index = t[1];
        // Resolved when the choice is shown, not when it is picked, and kept in 16 bits: 70000
        // would be stored as 4464.
        item->value = (int16_t)resolve_value(t[3], t[2]);
    } else if (type == CHOICE_ITEM_JUMP) {
        // Stored unchecked; `run_choice_item` tests the range when the item is picked.
        item->jump_target = t[0];
    } else if (type == CHOICE_ITEM_LOAD_SCRIPT) {
        strncpy(item->script_name, op->strings[CHOICE_TYPE_OPERANDS], CHOICE_SCRIPT_NAME_BYTES - 1);
    } else {
        item->enabled = 0; // no other kind of item can be carried out
    }
}

InstructionResult run_choice(const Instruction *ins)
{
    ChoiceState &c = choice_state;
    MessageState &m = message_state;
    // 1.
    int count = choice_item_count(ins);
    c.shown = 1;
    c.count = count < CHOICE_ITEM_LIMIT ? count : CHOICE_ITEM_LIMIT;
    c.enabled_count = 0;
    // 2. Items past the fourth are read over and dropped.
    uint32_t offset = first_choice_item_offset(ins);
    for (int i = 0; i < c.count; i++) {
        ChoiceItemOperands op;
        if (decode_choice_item(script_file.buffer, (uint32_t)script_file.body_size, offset, &op) != DECODE_OK)
            break;
        // Items differ in length, so the next one can be found only through the decoded length of
        // this one.
        offset += op.length;
        fill_choice_item(&c.items[i], &op);
        c.enabled_count += c.items[i].enabled;
    }
    // Unused records are cleared so that no item of an earlier choice remains behind the new ones.
    for (int i = c.count; i < CHOICE_ITEM_LIMIT; i++)
        memset(&c.items[i], 0, sizeof c.items[i]);
    // 3.
    c.items_dirty = 1;
    c.window_dirty = 1;
    // 4.
    if (page_record.page_mode) {
        show_script_message(BOX_OK, "ノベルモードでは選択肢は使用しないでください\n暫定的に処理を継続します");
        page_record.page_lines = 0;
        page_record.page_messages = 0;
    }
    // 5.
    if (c.enabled_count == 0) {
        // With no item to pick the player could never leave the choice, so it is withdrawn and the
        // script runs on.
        c.shown = 0;
        return INSTRUCTION_CONTINUE;
    }
    // 6.
    if (config_values.values[CONFIG_SEL_AUTO])
        auto_mode.on = 0;
    // Must be worked out before the two skip flags are cleared below. `run_choice_item` uses it to
    // take up skipping again after the pick.
    m.resume_skip_after_choice = !config_values.values[CONFIG_SEL_SKIP] && (m.skip_mode || m.read_skip);
    m.read_skip = 0;
    m.skip_mode = 0;
    message_window_state.fading = 0;
    start_choice_fade();
    return INSTRUCTION_YIELD;
}

// A variable operation of an item, as the variable instruction does it.
static void apply_item_variable_op(int op, int index, int value)
{
    int v = read_script_var(index);
    switch (op) {
    // Ignores index and value: it clears the first PLAY_VAR_COUNT variables together.
    case 0: memset(script_vars, 0, PLAY_VAR_COUNT * sizeof script_vars[0]); break;
    case 1: write_script_var(index, value); break;
    case 2: write_script_var(index, v + value); break;
    case 3: write_script_var(index, v - value); break;
    // Here the value is the number of another variable: 30 copies the content of variable 30.
    case 4: write_script_var(index, read_script_var(value)); break;
    // A remainder by zero is undefined in C++, so this operation and the next leave the variable
    // unchanged for a value of 0. With 17 in the variable and a value of 5, 2 is stored.
    case 5: if (value != 0) write_script_var(index, v % value); break;
    case 6: if (value != 0) write_script_var(index, next_random() % value); break;
    default: break;
    }
}

// Carries out the picked item. Returns 0 when the script was stopped by a bad jump or a script
// that did not load, otherwise 1, also for an index out of range, which changes nothing.
int32_t run_choice_item(int32_t index, PlatformWindow * /*window*/)
{
    if (index < 0 || index >= CHOICE_ITEM_LIMIT)
        return 1;
    ChoiceItem item = choice_state.items[index];
    choice_state.shown = 0;
    // 1.-3.
    if (item.type == CHOICE_ITEM_SET_VAR) {
        apply_item_variable_op(item.var_op, item.var_index, item.value);
    } else if (item.type == CHOICE_ITEM_JUMP) {
        // Valid targets run from 0 to `body_size` - 1: in a body of 100 bytes 99 is accepted and
        // 100 stops the script. The early return leaves the item unmarked as read.
        if (item.jump_target < 0 || item.jump_target >= script_file.body_size) {
            stop_at_script_end((uint32_t)item.jump_target);
            return 0;
        }
        script_file.pc = (uint32_t)item.jump_target;
    } else if (item.type == CHOICE_ITEM_LOAD_SCRIPT) {
        if (!load_script(item.script_name)) {
            stop_on_missing_script(item.script_name);
            return 0;
        }
    }
    // 4.
    mark_message_read(item.message_id, 1);
    // 5.
    if (!message_effects_skipped())
        start_choice_fade_out();
    // 6.
    if (message_state.resume_skip_after_choice) {
        // Skipping comes back as skip mode even if it was read-skip that the choice interrupted.
        message_state.skip_mode = 1;
        message_state.resume_skip_after_choice = 0;
    }
    return 1;
}

// Besides emptying the backlog, ends both kinds of skipping and resets auto mode with its timing.
InstructionResult run_clear_log(const Instruction *)
{
    clear_backlog();
    message_state.read_skip = 0;
    message_state.skip_mode = 0;
    auto_mode.on = 0;
    auto_mode.timing = 0;
    auto_mode.text_length = 0;
    auto_mode.start_ms = 0;
    return INSTRUCTION_CONTINUE;
}

// The script's own backlog has no lines to show: the screen does not open.
InstructionResult run_backlog(const Instruction *)
{
    open_backlog(1);
    return INSTRUCTION_YIELD;
}

InstructionResult run_read_block(const Instruction *ins)
{
    message_state.read_block = ins->args[0];
    return INSTRUCTION_CONTINUE;
}

// Operand 0 leaves page mode; any other value enters it with that window type and an empty page.
// The counters are reset in both directions.
InstructionResult run_page_mode(const Instruction *ins)
{
    PageRecord &page = page_record;
    int operand = ins->args[0];
    page.page_window_type = operand;
    page.page_message_total = 0;
    page.page_lines = page.page_messages = page.lines_counted = 0;
    page.page_mode = operand != 0;
    if (operand != 0) {
        if (plane_surface(PAGE_TEXT_PLANE))
            fill_plane(PAGE_TEXT_PLANE, 0);
        // The cast comes before the multiplication, so the product is formed in `size_t` and not
        // in a narrower integer.
        if (page_coverage.bytes)
            memset(page_coverage.bytes, 0, (size_t)page_coverage.width * page_coverage.height);
    }
    // Directly after a transition the switch needs no fade of its own, so the message and its
    // window are left as they are.
    if (last_opcode == OPCODE_TRANSITION) {
        page.mode_switch_fade = 0;
        return INSTRUCTION_CONTINUE;
    }
    message_state.shown = 0;
    // Together with the fading window, this flag makes `waits_for_mode_switch` hold back the next
    // message.
    page.mode_switch_fade = 1;
    message_state.full_redraw = 1;
    hide_message_window(0);
    // The script position already stands past this instruction, so this looks ahead at the next
    // opcode, if the body has one. Before a message or a transition the frame is given up first;
    // anything else runs on at once.
    if (script_file.pc < (uint32_t)script_file.body_size) {
        uint8_t next = script_file.buffer[script_file.pc];
        if (next == OPCODE_MESSAGE || next == OPCODE_MESSAGE_NAME || next == OPCODE_TRANSITION)
            return INSTRUCTION_YIELD;
    }
    return INSTRUCTION_CONTINUE;
}

// Resets only the page's counters and asks for a full redraw; page mode and window type stay as
// they are.
InstructionResult run_new_page(const Instruction *)
{
    message_state.full_redraw = 1;
    page_record.page_message_total = 0;
    page_record.page_lines = 0;
    page_record.page_messages = 0;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_keyword_met(const Instruction *ins)
{
    mark_keyword_met(ins->args[0]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_redraw_text(const Instruction *)
{
    redraw_message_text(1);
    message_state.full_redraw = 1;
    return INSTRUCTION_CONTINUE;
}
