// The opcode table and its decoder. Rows list every operand in order; where a
// layout carries unused bytes they are listed as such, so the length of an
// instruction is always the sum of its operands. Every row names its handler.
#include "script/opcode_table.h"

#include <cstring>

#include "archive/little_endian.h"
#include "script/instructions.h"

// Turns the bytes of a script body into Instruction records, using a table that gives each opcode
// its operand kinds, flow, no-wait flag and handler. Before main the table is indexed by opcode,
// and rows whose operands all have a fixed width also get a precomputed read plan.
// decode_instruction looks up the row, then reads through that plan when enough bytes remain;
// otherwise it walks the operand list one kind at a time. A choice instruction contains nested
// items, which are measured here and decoded again by the handler through decode_choice_item.
// Decoded strings point into the body, so it must outlive the records.
#define U8 OPERAND_U8
#define I8 OPERAND_I8
#define U16 OPERAND_U16
#define I16 OPERAND_I16
#define U32 OPERAND_U32
#define I32 OPERAND_I32
#define PAD OPERAND_UNUSED
#define STR OPERAND_STRING
// The decoder treats TARGET and SKIP alike, as signed 32-bit values stored unresolved; turning
// them into a position is left to the handler.
#define TARGET OPERAND_TARGET
#define SKIP OPERAND_SKIP
#define ITEMS OPERAND_CHOICE_ITEMS
#define CONT FLOW_CONTINUE
#define YIELD FLOW_YIELD
#define EITHER FLOW_CONTINUE_OR_YIELD
#define JUMP FLOW_JUMP
#define END FLOW_END
#define NW 1 // on the no-wait list

// An operand's place in its row is also its index in args and strings, and unused bytes take an
// index too: the name of movie {I8, STR} is strings[1], that of mat_load {I8, PAD, STR} is
// strings[2]. Inserting or removing an operand therefore renumbers what the handler reads and
// changes where the next instruction begins. Rows may share a handler, as voice and voice2 do; the
// opcode kept in the Instruction tells them apart.
const OpcodeInfo opcode_table[] = {
    // Flow, variables, timers.
    {0x01, "if", {U8, I16, I16, SKIP, PAD}, CONT, NW, run_conditional},
    {0x02, "choice", {I8, PAD, ITEMS}, EITHER, 0, run_choice},
    {0x03, "var", {U8, I16, U8, I16, PAD}, CONT, NW, run_variable_op},
    {0x04, "end_game", {}, YIELD, 0, run_end_game},
    {0x05, "wait_timer", {U8, PAD}, EITHER, NW, run_wait_timer},
    {0x06, "jump", {TARGET}, JUMP, NW, run_jump},
    {0x07, "goto_script", {STR}, JUMP, 0, run_goto_script},
    {0x08, "yield", {PAD}, YIELD, NW, run_yield},
    {0x09, "call", {STR}, JUMP, 0, run_call_script},
    {0x0A, "return", {}, JUMP, 0, run_return_script},
    {0x0B, "set_timer", {U8, PAD}, CONT, NW, run_set_timer},
    {0x0C, "test_timer", {I16, PAD}, CONT, NW, run_test_timer},
    {0x0D, "fill", {I16, I16, I16, PAD}, CONT, 0, run_fill_vars},
    {0x0E, "lock_input", {U8, PAD}, CONT, 0, run_lock_input},
    // Sound.
    {0x21, "bgm", {U8, U16, I8, I16, I32, STR}, CONT, NW, run_bgm},
    {0x22, "bgm_stop", {U8, U16, PAD}, CONT, NW, run_bgm_stop},
    {0x23, "voice", {U8, I16, I16, I16, I8, I8, STR}, CONT, NW, run_voice},
    {0x24, "voice_stop", {PAD}, CONT, NW, run_voice_stop},
    {0x25, "se", {I8, I8, U8, U8, U16, I8, U16, I8, I8, STR}, EITHER, NW, run_se},
    {0x26, "se_stop", {U8, PAD}, CONT, NW, run_se_stop},
    {0x27, "voice2", {U8, I16, I16, I16, I8, I8, STR}, CONT, NW, run_voice},
    {0x28, "se_volume", {I8, I8, U16, PAD}, CONT, NW, run_se_volume},
    {0x29, "se_fade", {I8, U16, PAD}, CONT, NW, run_se_fade},
    {0x30, "bgm_mix", {I8, U16, PAD}, CONT, NW, run_bgm_mix},
    {0x31, "se_wait", {I8, PAD}, YIELD, NW, run_se_wait},
    {0x32, "se_wait_fade", {I8, PAD}, YIELD, NW, run_se_wait},
    {0x33, "bgm_position", {I16, I16, I16, PAD}, CONT, NW, run_bgm_position},
    // Messages, layers, pictures, transitions, effects.
    {0x41, "message", {U16, I8, I8, STR}, YIELD, NW, run_message},
    {0x42, "message_name", {U16, I8, I8, I8, STR, STR}, YIELD, NW, run_message_name},
    {0x43, "layer_anim", {I8, I16, I16, U8, STR}, CONT, 0, run_load_layer_animation},
    {0x44, "track_finish", {I8, I8, U8, PAD}, EITHER, 0, run_finish_track},
    {0x45, "track_start", {I8, I8, U8, PAD}, EITHER, 0, run_start_track},
    {0x46, "bg", {U16, U16, U32, U8, STR}, CONT, 0, run_load_background},
    {0x47, "bg_show", {U8, PAD}, CONT, 0, run_show_background},
    {0x48, "sprite", {I8, I16, I16, U32, U8, U8, STR}, CONT, 0, run_load_sprite},
    {0x49, "sprite_show", {I8, U8, PAD}, CONT, 0, run_show_sprite},
    {0x4A, "transition", {I8, U16, U16, PAD}, YIELD, 0, run_transition},
    {0x4B, "layer_move", {I8, I16, I16, I32, I16, I32, I32, PAD}, CONT, NW, run_layer_move},
    {0x4C, "motion_a", {U8, I8, I8, I32, PAD}, YIELD, 0, run_start_motion},
    {0x4D, "screen_effect", {I8, I8, I16, I16, I16, I16, I16, PAD}, EITHER, 0, run_screen_effect_start},
    {0x4E, "weather", {U8, I8, U8, PAD}, CONT, 0, run_weather},
    {0x4F, "track_stop", {I8, I8, U8, PAD}, EITHER, 0, run_stop_track},
    {0x50, "click_map", {STR}, CONT, 0, run_load_click_map},
    {0x51, "click_result", {I16, I16, PAD}, YIELD, 0, run_click_map_result},
    {0x52, "click_map_free", {PAD, PAD}, CONT, 0, run_free_click_map},
    {0x53, "top_image", {U8, I16, I16, STR}, CONT, 0, run_top_image},
    {0x54, "rule_mask", {STR}, CONT, 0, run_rule_mask},
    {0x55, "rule_mask_free", {PAD}, CONT, 0, run_free_rule_mask},
    {0x56, "top_hide", {PAD}, CONT, 0, run_hide_top_image},
    {0x57, "top_move", {I16, I16, I32, PAD}, CONT, 0, run_move_top_image},
    {0x58, "anim_image", {I8, I8, U8, I16, I16, PAD}, EITHER, 0, run_place_animation_image},
    {0x59, "weather_mask", {STR}, CONT, 0, run_weather_mask},
    {0x60, "weather_mask_free", {PAD}, CONT, 0, run_weather_mask_free},
    {0x61, "movie", {I8, STR}, EITHER, 0, run_movie},
    {0x62, "screen_effect_stop", {PAD}, CONT, 0, run_screen_effect_stop},
    {0x63, "sprite_additive", {I8, U8, PAD}, CONT, 0, run_sprite_additive},
    {0x64, "sprite_zoom", {I8, I16, I16, I16, PAD}, CONT, 0, run_sprite_zoom},
    {0x65, "transform_centre", {I16, I16, PAD}, CONT, 0, run_transform_centre},
    {0x66, "layer_zoom", {I8, I16, I16, I8, I16, U32, I16, U32, U32}, CONT, 0, run_layer_zoom},
    {0x67, "motion_b", {U8, I8, I8, I32, PAD}, YIELD, 0, run_start_motion},
    {0x68, "bg_zoom", {I16, I16, I16, I16, PAD}, CONT, 0, run_background_zoom},
    {0x69, "transform_mode", {I8, PAD}, CONT, 0, run_transform_mode},
    {0x70, "motion_ab", {U8, I8, I8, I32, PAD}, YIELD, 0, run_start_motion},
    {0x71, "face", {STR}, CONT, 0, run_face_picture},
    {0x72, "face_free", {PAD}, CONT, 0, run_free_face_picture},
    {0x73, "inset", {I16, I16, U32, U8, STR}, CONT, 0, run_inset_panel},
    {0x74, "inset_show", {U8, PAD}, CONT, 0, run_show_inset_panel},
    {0x75, "inset_rect", {I16, I16, I16, I16, PAD}, CONT, 0, run_inset_rect},
    {0x76, "inset_glide", {I16, I16, U32, I8, U8, I16, U32, PAD}, YIELD, 0, run_inset_glide},
    {0x77, "inset_scroll", {I16, I16, U32, PAD}, YIELD, 0, run_inset_scroll},
    {0x78, "tint_pulse", {U8, U8, U8, U32, PAD}, CONT, 0, run_tint_pulse},
    {0x79, "tint_pulse_stop", {PAD}, CONT, 0, run_tint_pulse_stop},
    // Flow, status and system screens.
    {0x81, "nop_81", {PAD, PAD}, CONT, NW, run_nothing},
    {0x82, "wait_ms", {I16, PAD}, EITHER, 0, run_wait_ms},
    {0x83, "load_screen", {PAD}, YIELD, 0, run_load_screen},
    {0x84, "save_screen", {PAD}, YIELD, 0, run_save_screen},
    {0x85, "save_lock", {I8, PAD}, CONT, 0, run_save_lock},
    {0x86, "status", {PAD, PAD}, CONT, 0, run_status_vars},
    {0x87, "test_skip", {I16, PAD}, CONT, 0, run_test_skip},
    {0x88, "test_motion", {PAD, PAD, PAD}, CONT, NW, run_test_motion},
    {0x89, "clear_log", {PAD}, CONT, 0, run_clear_log},
    {0x8A, "backlog", {PAD}, YIELD, 0, run_backlog},
    {0x8B, "config_screen", {PAD}, YIELD, 0, run_config_screen},
    {0x8C, "read_block", {U16, PAD}, CONT, 0, run_read_block},
    {0x8D, "quit_question", {PAD}, YIELD, 0, run_quit_question},
    {0x8E, "auto_save", {PAD}, CONT, 0, run_request_auto_save},
    // Pictures and effects.
    {0xA0, "bg_place", {U16, U16, U8, PAD}, CONT, 0, run_place_background},
    {0xA1, "sprite_place", {I8, I16, I16, U8, PAD}, CONT, 0, run_place_sprite},
    {0xA2, "crosshair", {I8, I16, I16, PAD}, CONT, 0, run_crosshair},
    {0xA3, "crosshair_move", {I8, I16, I16, PAD}, CONT, 0, run_crosshair_move},
    {0xA4, "crosshair_lock", {I8, I16, I16, PAD}, CONT, 0, run_crosshair_lock},
    {0xA5, "crosshair_hide", {I8, PAD}, CONT, 0, run_crosshair_hide},
    {0xA6, "movie_stop", {PAD}, CONT, 0, run_movie_stop},
    {0xA7, "chapter_show", {PAD}, CONT, 0, run_chapter_show},
    {0xA8, "fog", {U8, U8, U8, U8, U8, I16, I16, I16, I16, I16, PAD}, CONT, 0, run_fog},
    {0xA9, "fog_stop", {PAD}, CONT, 0, run_fog_stop},
    {0xAA, "clock", {I8, I8, PAD}, CONT, 0, run_clock},
    {0xAB, "nop_ab", {PAD}, CONT, 0, run_nothing},
    {0xAC, "skip_captions", {PAD}, CONT, 0, run_skip_captions},
    {0xAD, "fairy", {I8, U32, U32, PAD}, CONT, 0, run_fairy},
    {0xAE, "fairy_stop", {PAD}, CONT, 0, run_fairy_stop},
    {0xB1, "bg_zoom_target", {I16, I16, PAD}, CONT, 0, run_background_zoom_target},
    {0xB2, "mat_load", {I8, PAD, STR}, CONT, 0, run_mat_load},
    {0xB3, "mat_unload", {I8, PAD}, CONT, 0, run_mat_unload},
    {0xB4, "mat_start", {I8, I8, I16, I16, U32, U8, PAD}, CONT, NW, run_mat_start},
    {0xB5, "mat_stop", {I8, I8, U32, PAD}, CONT, NW, run_mat_stop},
    {0xB6, "append", {U16, STR}, YIELD, NW, run_append_message},
    {0xB7, "parts", {I8, I16, I16, STR}, CONT, 0, run_parts_image},
    {0xB8, "parts_show", {I8, U8, PAD}, CONT, 0, run_show_parts_image},
    {0xB9, "sprite_filter", {I8, I8, PAD}, CONT, 0, run_sprite_colour_filter},
    {0xBA, "ticker", {I16, I16, U8, U8, U8, U8, U8, I16, STR}, CONT, 0, run_ticker},
    {0xBB, "ticker_stop", {PAD}, CONT, 0, run_ticker_stop},
    {0xBC, "layer_filter", {I8, I8, I8, PAD}, CONT, 0, run_layer_filter},
    {0xBD, "stick_pan", {U8, PAD}, CONT, 0, run_stick_pan},
    {0xBE, "sprite_swap", {I8, I8, PAD}, CONT, 0, run_swap_sprites},
    {0xBF, "tint_pulse_update", {U8, U8, U8, U32, PAD}, CONT, 0, run_tint_pulse_update},
    // Captions, saves, page mode and the end marker.
    {0xE0, "chapter_title", {STR}, CONT, 0, run_chapter_title},
    {0xE2, "quick_load", {PAD}, YIELD, 0, run_quick_load},
    {0xE3, "quick_save", {PAD}, CONT, 0, run_quick_save},
    {0xE4, "page_mode", {I8, PAD}, EITHER, 0, run_page_mode},
    {0xE5, "new_page", {PAD}, CONT, NW, run_new_page},
    {0xE6, "yield2", {PAD, PAD}, YIELD, 0, run_yield},
    {0xE7, "keyword_met", {I16, PAD}, CONT, 0, run_keyword_met},
    {0xE8, "redraw_text_str", {STR}, CONT, 0, run_redraw_text},
    {0xE9, "redraw_text", {PAD}, CONT, 0, run_redraw_text},
    {0xEA, "overlay", {I8, STR}, CONT, 0, run_overlay_picture},
    {0xEB, "overlay_free", {PAD}, CONT, 0, run_free_overlay_picture},
    {0xFF, "end", {}, END, 0, run_end_marker},
};

const int opcode_table_size = (int)(sizeof opcode_table / sizeof opcode_table[0]);

// Choice item layouts.
static const OperandKind choice_head_kinds[] = {U16, STR, U8, I16, U8, OPERAND_END};
// These lists continue the head's numbering, starting at slot CHOICE_TYPE_OPERANDS. Each must end
// in OPERAND_END, because the count passed to decode_operands is larger than the arrays are long.
static const OperandKind choice_set_var_kinds[] = {U8, I16, U8, I16, PAD, OPERAND_END};
static const OperandKind choice_jump_kinds[] = {TARGET, PAD, OPERAND_END};
static const OperandKind choice_script_kinds[] = {STR, OPERAND_END};
static const OperandKind choice_no_kinds[] = {OPERAND_END};

// A width of 0 means that the length depends on the data, which keeps a row off the fixed read
// plan. A new fixed-width kind has to be listed here: left to the default, it would reach
// read_fixed_operand with a bounds check for zero bytes and would not move the position on.
int operand_width(OperandKind kind)
{
    switch (kind) {
    case U8:
    case I8:
    case PAD:
        return 1;
    case U16:
    case I16:
        return 2;
    case U32:
    case I32:
    case TARGET:
    case SKIP:
        return 4;
    default:
        return 0;
    }
}

// Per opcode: its table row (row + 1; 0 = undefined) and, for layouts
// without strings or items, a read plan: the whole length, and per operand
// its offset and the shift that cuts a 32-bit load down to its width. The
// interpreter's common case then checks the bounds once and reads every
// operand the same way, without a branch per kind. Built once before main.
struct FixedLayout {
    // Counts the opcode byte as well, so a row without operands has length 1 and 0 stays free as
    // the mark for a variable layout. The longest fixed row, layer_zoom, comes to 23, well within
    // 8 bits.
    uint8_t length; // 0: the layout holds strings or items
    uint8_t count;
    uint8_t offset[MAX_OPERANDS];
    uint8_t shift[MAX_OPERANDS]; // 32 - 8 x width
    uint8_t is_signed[MAX_OPERANDS];
};

// Both arrays start zeroed, so an opcode without a row finds row 0 and is reported as undefined.
static uint8_t opcode_rows[256];
static FixedLayout fixed_layouts[256];
// The value itself is of no use; the variable exists so that its initialiser runs the lambda
// during start-up. An initialiser in another source file may run earlier and would then find no
// opcodes, so lookups belong after main has begun.
static const int opcode_rows_built = [] {
    for (int i = 0; i < opcode_table_size; i++) {
        const OpcodeInfo *info = &opcode_table[i];
        FixedLayout *layout = &fixed_layouts[info->opcode];
        // The + 1 keeps 0 for undefined opcodes and limits the table to 255 rows, since a 256th
        // would wrap to 0. If two rows had the same opcode, the later one would replace the
        // earlier in both arrays.
        opcode_rows[info->opcode] = (uint8_t)(i + 1);
        // Offsets count from the opcode byte, so the first operand lies at 1. For var {U8, I16,
        // U8, I16, PAD} the offsets become 1, 2, 4, 5 and 7, the shifts 24, 16, 24, 16 and 24, and
        // the length 8.
        int length = 1, fixed = 1, k = 0;
        // Slots a row does not list are zero-filled by the aggregate initialisation, so this stop
        // relies on OPERAND_END being the zero value of its enum.
        for (; k < MAX_OPERANDS && info->operands[k] != OPERAND_END; k++) {
            OperandKind kind = info->operands[k];
            int width = operand_width(kind);
            // One string or item list is enough to clear this for the whole row. Offsets computed
            // after such an operand are meaningless, and its own shift of 32 would be undefined on
            // a 32-bit value; the length of 0 stored below keeps both from being used.
            fixed = fixed && width > 0;
            layout->offset[k] = (uint8_t)length;
            layout->shift[k] = (uint8_t)(32 - 8 * width);
            // Must name the same kinds that read_fixed_operand sign-extends, or an operand's value
            // would depend on how close its instruction lies to the end of the body.
            layout->is_signed[k] = kind == I8 || kind == I16 || kind == I32 || kind == TARGET || kind == SKIP;
            length += width;
        }
        layout->count = (uint8_t)k;
        layout->length = fixed ? (uint8_t)length : 0;
    }
    return 1;
}();

// Returns nullptr for an opcode without a row. The result points into the static table and is not
// to be freed.
const OpcodeInfo *find_opcode(uint8_t opcode)
{
    int row = opcode_rows[opcode];
    return row ? &opcode_table[row - 1] : nullptr;
}

// A linear, case-sensitive search by exact name, giving nullptr when nothing matches. Were a name
// used twice, the first row would win.
const OpcodeInfo *find_mnemonic(const char *mnemonic)
{
    for (int i = 0; i < opcode_table_size; i++)
        if (strcmp(opcode_table[i].mnemonic, mnemonic) == 0)
            return &opcode_table[i];
    return nullptr;
}

const OperandKind *choice_item_head_kinds()
{
    return choice_head_kinds;
}

// Chooses the operands that follow an item's head by the type value read from that head. The lists
// returned are static and end in OPERAND_END.
const OperandKind *choice_item_type_kinds(int type)
{
    switch (type) {
    case CHOICE_ITEM_SET_VAR:
        return choice_set_var_kinds;
    case CHOICE_ITEM_JUMP:
        return choice_jump_kinds;
    case CHOICE_ITEM_LOAD_SCRIPT:
        return choice_script_kinds;
    // An unknown type counts as having no further operands: the item ends right after its head and
    // decoding still succeeds.
    default:
        return choice_no_kinds;
    }
}

// A fixed-width operand at p (the caller has checked the bounds).
static inline int32_t read_fixed_operand(OperandKind kind, const uint8_t *p)
{
    switch (kind) {
    case U8:
    case PAD:
        return p[0];
    case I8:
        return (int8_t)p[0];
    case U16:
        return read_u16_le(p);
    case I16:
        return (int16_t)read_u16_le(p);
    default: // the 32-bit kinds; U32 keeps its bits in the i32
        return (int32_t)read_u32_le(p);
    }
}

// Decodes one operand list starting at *pos, storing into args and strings
// from index first. Returns 0 when it runs past size.
static int decode_operands(const OperandKind *kinds, int count, const uint8_t *body, uint32_t size, uint32_t *pos,
                           int first, int32_t *args, const char **strings)
{
    // Works on a local copy, so *pos moves only on success. After a failure the operands already
    // read remain in args and strings.
    uint32_t p = *pos;
    for (int i = 0; i < count && kinds[i] != OPERAND_END; i++) {
        OperandKind kind = kinds[i];
        int slot = first + i;
        if (kind == STR) {
            // The test of p comes first because size - p is unsigned and would wrap to a huge
            // search length. A string whose terminator is not inside the body fails the whole
            // list.
            const void *nul = p < size ? memchr(body + p, 0, size - p) : nullptr;
            if (!nul)
                return 0;
            // No copy is made. Only string operands write to strings, so its other slots keep
            // whatever they held before and must not be read.
            strings[slot] = (const char *)(body + p);
            args[slot] = 0;
            p = (uint32_t)((const uint8_t *)nul - body) + 1;
            continue;
        }
        if (kind == ITEMS) {
            // Walk the items for their length; the handler decodes them again.
            int items = args[0] > 0 ? args[0] : 0;
            // Stores where the first item begins, counted from the start of the body. The item
            // count is taken from args[0], so a row with ITEMS must have its count as the first
            // operand and be decoded with first at 0, as the choice row is.
            args[slot] = (int32_t)p;
            for (int n = 0; n < items; n++) {
                ChoiceItemOperands item;
                // This calls back into decode_operands, but only one level deep, since no choice
                // item list contains ITEMS itself.
                if (decode_choice_item(body, size, p, &item) != DECODE_OK)
                    return 0;
                p += item.length;
            }
            continue;
        }
        uint32_t width = (uint32_t)operand_width(kind);
        // Comparing the remaining bytes avoids an overflow in p + width. With size 10 and p at 8,
        // a 4-byte operand fails because only 2 bytes are left.
        if (p > size || size - p < width)
            return 0;
        args[slot] = read_fixed_operand(kind, body + p);
        p += width;
    }
    *pos = p;
    return 1;
}

// On DECODE_OVERRUN out->length is not set, and for an offset at or past size nothing in out is
// written at all; callers must check the result before stepping on by length.
DecodeResult decode_instruction(const uint8_t *body, uint32_t size, uint32_t offset, Instruction *out)
{
    if (offset >= size)
        return DECODE_OVERRUN;
    uint8_t opcode = body[offset];
    const OpcodeInfo *info = find_opcode(opcode);
    out->info = info;
    out->opcode = opcode;
    out->offset = offset;
    if (!info) {
        // A length of 1 covers just the unknown opcode byte, which lets a caller step over it.
        out->length = 1;
        return DECODE_UNDEFINED;
    }
    const FixedLayout *layout = &fixed_layouts[opcode];
    uint32_t fixed = layout->length;
    // Each operand is read as 32 bits, so three bytes beyond the instruction
    // must still lie in the body; the last instructions take the slow path.
    if (fixed && size - offset >= fixed + 3) {
        const uint8_t *p = body + offset;
        for (int i = 0; i < layout->count; i++) {
            // Shifting up drops the bytes of the following operands, and shifting back down fills
            // with the sign or with zeros. An I16 stored as FE FF and followed by 34 12 loads as
            // 0x1234FFFE, becomes 0xFFFE0000 and ends as -2; as a U16 it ends as 65534.
            uint32_t up = read_u32_le(p + layout->offset[i]) << layout->shift[i];
            out->args[i] = layout->is_signed[i] ? (int32_t)up >> layout->shift[i] : (int32_t)(up >> layout->shift[i]);
        }
        out->length = fixed;
        return DECODE_OK;
    }
    uint32_t pos = offset + 1;
    // Handles rows with strings or items, and fixed rows too near the end of the body for the
    // 32-bit loads. For the latter it must give the same args and length as the plan above.
    if (!decode_operands(info->operands, MAX_OPERANDS, body, size, &pos, 0, out->args, out->strings))
        return DECODE_OVERRUN;
    out->length = pos - offset;
    return DECODE_OK;
}

// Applies the same clamp as the ITEMS walk in decode_operands, so a handler visits exactly the
// items that were measured. A count byte of FF reads as -1 and gives no items.
int choice_item_count(const Instruction *ins)
{
    return ins->args[0] > 0 ? ins->args[0] : 0;
}

// Slot 2 is the ITEMS operand of the choice row {I8, PAD, ITEMS}, so this index has to follow any
// change to that row. Each further item starts at the previous item's offset plus its length.
uint32_t first_choice_item_offset(const Instruction *ins)
{
    return (uint32_t)ins->args[2];
}

// Decodes in two passes, because the operands after the head are known only once the type has been
// read from it. Both passes share pos, so the second starts where the first ended.
DecodeResult decode_choice_item(const uint8_t *body, uint32_t size, uint32_t offset, ChoiceItemOperands *out)
{
    uint32_t pos = offset;
    out->offset = offset;
    if (!decode_operands(choice_head_kinds, MAX_OPERANDS, body, size, &pos, 0, out->args, out->strings))
        return DECODE_OVERRUN;
    const OperandKind *kinds = choice_item_type_kinds(out->args[CHOICE_TYPE]);
    // The reduced count keeps the highest slot below MAX_OPERANDS, now that numbering starts at
    // CHOICE_TYPE_OPERANDS instead of 0.
    if (!decode_operands(kinds, (int)MAX_OPERANDS - (int)CHOICE_TYPE_OPERANDS, body, size, &pos, CHOICE_TYPE_OPERANDS,
                         out->args, out->strings))
        return DECODE_OVERRUN;
    // Covers head and type operands together. A jump item with the text "Yes" takes 2 + 4 + 1 + 2
    // + 1 bytes for the head and 4 + 1 for the jump, 15 in all.
    out->length = pos - offset;
    return DECODE_OK;
}
