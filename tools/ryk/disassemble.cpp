// The disassembler: a linear sweep of the body through the opcode table.
// Bytes that do not decode become .byte lines, jump targets that land on a
// statement become labels, so the text assembles to the very same bytes.
#include <cstdio>
#include <cstring>
#include <set>

#include "archive/little_endian.h"
#include "platform/big5.h"
#include "script/opcode_table.h"
#include "script/script_file.h"
#include "tools/ryk/ryk.h"

namespace {

struct Unit {
    uint32_t offset;
    uint32_t length;
    int decoded; // 0: one raw byte
    Instruction ins;
    std::vector<ChoiceItemOperands> items;
};

std::string label_name(uint32_t offset)
{
    std::string name = std::to_string(offset);
    name.insert(name.begin(), 'L');
    return name;
}

int is_plain_ascii(uint8_t b)
{
    return b >= 0x20 && b <= 0x7E;
}

// A Big5 pair is written as its character only when the conversion gives the
// same two bytes back.
int pair_round_trips(const char *pair, std::string *utf8)
{
    if (!is_big5_pair((uint8_t)pair[0], (uint8_t)pair[1]))
        return 0;
    *utf8 = big5_to_utf8(pair, 2);
    return *utf8 != "\xEF\xBF\xBD" && utf8_to_big5(utf8->c_str(), utf8->size()) == std::string(pair, 2);
}

std::string quote_string(const char *s)
{
    std::string out = "\"";
    size_t length = strlen(s);
    size_t i = 0;
    char hex[8];
    while (i < length) {
        uint8_t b = (uint8_t)s[i];
        std::string utf8;
        if (big5_char_bytes(s + i, length - i) == 2 && pair_round_trips(s + i, &utf8)) {
            out += utf8;
            i += 2;
            continue;
        }
        if (b == '"') {
            out += "\\\"";
        } else if (b == '\\') {
            // A lone backslash stands for itself before a plain character
            // that is no escape; otherwise it is doubled.
            uint8_t next = i + 1 < length ? (uint8_t)s[i + 1] : 0;
            int lone = is_plain_ascii(next) && next != '\\' && next != '"' && next != 'x';
            out += lone ? "\\" : "\\\\";
        } else if (is_plain_ascii(b)) {
            out.push_back((char)b);
        } else {
            snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
        i++;
    }
    out.push_back('"');
    return out;
}

std::string format_operand(OperandKind kind, int32_t value, const char *text, uint32_t end,
                           const std::set<uint32_t> &labels)
{
    switch (kind) {
    case OPERAND_STRING:
        return quote_string(text);
    case OPERAND_TARGET:
        if (value >= 0 && labels.count((uint32_t)value))
            return label_name((uint32_t)value);
        return std::to_string(value);
    case OPERAND_SKIP: {
        int64_t target = (int64_t)end + value;
        if (target >= 0 && target <= UINT32_MAX && labels.count((uint32_t)target))
            return label_name((uint32_t)target);
        return std::to_string(value);
    }
    case OPERAND_U32:
        return std::to_string((uint32_t)value);
    default:
        return std::to_string(value);
    }
}

// Unused bytes are written only when one of them is not 0.
int any_unused_set(const OperandKind *kinds, int first, int count, const int32_t *args)
{
    for (int i = 0; i < count; i++)
        if (kinds[i] == OPERAND_UNUSED && args[first + i] != 0)
            return 1;
    return 0;
}

int operand_shown(OperandKind kind, int any_unused)
{
    return kind != OPERAND_CHOICE_ITEMS && (kind != OPERAND_UNUSED || any_unused);
}

// The operands of one list.
std::string format_operands(const OperandKind *kinds, int first, int count, const int32_t *args,
                            const char *const *strings, uint32_t end, const std::set<uint32_t> &labels)
{
    int any_unused = any_unused_set(kinds, first, count, args);
    std::string out;
    for (int i = 0; i < count; i++) {
        if (!operand_shown(kinds[i], any_unused))
            continue;
        out += ' ';
        out += format_operand(kinds[i], args[first + i], strings[first + i], end, labels);
    }
    return out;
}

// The first string of a list that the assembler would refuse, as "operand N
// WHY" with N its place on the printed line; "" when there is none.
std::string refused_string(uint8_t opcode, const OperandKind *kinds, int first, int count, const int32_t *args,
                           const char *const *strings, int shown_before)
{
    int any_unused = any_unused_set(kinds, first, count, args);
    int place = shown_before;
    for (int i = 0; i < count; i++) {
        place += operand_shown(kinds[i], any_unused);
        std::string why;
        if (kinds[i] == OPERAND_STRING && !check_string_operand(opcode, first + i, strings[first + i], args, &why))
            return "operand " + std::to_string(place) + " " + why;
    }
    return "";
}

int kind_count(const OperandKind *kinds)
{
    int n = 0;
    while (n < MAX_OPERANDS && kinds[n] != OPERAND_END)
        n++;
    return n;
}

// Jump targets of a decoded unit, as body offsets.
void collect_targets(const Unit &u, std::vector<int64_t> *targets)
{
    const OperandKind *kinds = u.ins.info->operands;
    for (int i = 0; i < kind_count(kinds); i++) {
        if (kinds[i] == OPERAND_TARGET)
            targets->push_back(u.ins.args[i]);
        if (kinds[i] == OPERAND_SKIP)
            targets->push_back((int64_t)u.offset + u.length + u.ins.args[i]);
    }
    for (const ChoiceItemOperands &item : u.items)
        if (item.args[CHOICE_TYPE] == CHOICE_ITEM_JUMP)
            targets->push_back(item.args[CHOICE_TYPE_OPERANDS]);
}

// One printed statement. A string the assembler would refuse is named in a
// comment above it, and the statement is marked .unchecked so that it still
// assembles to the same bytes.
std::string statement_line(const char *indent, const std::string &statement, const std::string &refused)
{
    if (refused.empty())
        return indent + statement + "\n";
    return indent + ("; " + refused) + "\n" + indent + ".unchecked " + statement + "\n";
}

// The text of a decoded unit: the instruction line and its item lines.
std::string format_unit(const Unit &u, const std::set<uint32_t> &labels)
{
    const OperandKind *kinds = u.ins.info->operands;
    uint32_t end = u.offset + u.length;
    const char *mnemonic = u.ins.info->mnemonic;
    std::string statement =
        mnemonic + format_operands(kinds, 0, kind_count(kinds), u.ins.args, u.ins.strings, end, labels);
    std::string why = refused_string(u.ins.opcode, kinds, 0, kind_count(kinds), u.ins.args, u.ins.strings, 0);
    std::string text = statement_line("    ", statement, why.empty() ? why : mnemonic + (" " + why));
    for (const ChoiceItemOperands &item : u.items) {
        const OperandKind *head = choice_item_head_kinds();
        const OperandKind *type = choice_item_type_kinds(item.args[CHOICE_TYPE]);
        statement = "item" + format_operands(head, 0, kind_count(head), item.args, item.strings, end, labels) +
                    format_operands(type, CHOICE_TYPE_OPERANDS, kind_count(type), item.args, item.strings, end, labels);
        why = refused_string(u.ins.opcode, head, 0, kind_count(head), item.args, item.strings, 0);
        if (why.empty())
            why = refused_string(u.ins.opcode, type, CHOICE_TYPE_OPERANDS, kind_count(type), item.args, item.strings,
                                 kind_count(head));
        text += statement_line("        ", statement, why.empty() ? why : "item " + why);
    }
    return text;
}

} // namespace

int disassemble_script(const std::vector<uint8_t> &file, int rotation, std::string *out, std::string *error)
{
    if (file.size() < SCRIPT_TRAILER_BYTES) {
        *error = "byte offset 0: shorter than the 8-byte trailer";
        return 0;
    }
    uint32_t size = (uint32_t)(file.size() - SCRIPT_TRAILER_BYTES);
    std::vector<uint8_t> body(size + 1, 0); // one spare byte keeps data() valid when empty
    for (uint32_t i = 0; i < size; i++)
        body[i] = unrotate_script_byte(file[i], rotation);
    uint32_t trailer0 = read_u32_le(&file[size]);
    uint32_t trailer1 = read_u32_le(&file[size + 4]);

    std::vector<Unit> units;
    std::vector<char> starts(size + 1, 0);
    starts[size] = 1;
    for (uint32_t pos = 0; pos < size;) {
        Unit u;
        u.offset = pos;
        u.decoded = decode_instruction(body.data(), size, pos, &u.ins) == DECODE_OK;
        u.length = u.decoded ? u.ins.length : 1;
        if (u.decoded && u.ins.info->operands[2] == OPERAND_CHOICE_ITEMS) {
            uint32_t at = first_choice_item_offset(&u.ins);
            for (int n = 0; n < choice_item_count(&u.ins); n++) {
                ChoiceItemOperands item;
                decode_choice_item(body.data(), size, at, &item);
                u.items.push_back(item);
                at += item.length;
            }
        }
        starts[pos] = 1;
        pos += u.length;
        units.push_back(u);
    }
    std::set<uint32_t> labels;
    for (const Unit &u : units) {
        if (!u.decoded)
            continue;
        std::vector<int64_t> targets;
        collect_targets(u, &targets);
        for (int64_t t : targets)
            if (t >= 0 && t <= size && starts[t])
                labels.insert((uint32_t)t);
    }

    std::string text = "; ";
    text += std::to_string(size);
    text += " bytes of code\n";
    if (trailer0 || trailer1) {
        text += ".trailer ";
        text += std::to_string(trailer0);
        text += ' ';
        text += std::to_string(trailer1);
        text += '\n';
    }
    std::string raw;
    int raw_count = 0;
    auto flush_raw = [&] {
        if (raw_count) {
            text += "    .byte";
            text += raw;
            text += '\n';
        }
        raw.clear();
        raw_count = 0;
    };
    for (const Unit &u : units) {
        if (labels.count(u.offset)) {
            flush_raw();
            text += label_name(u.offset) + ":\n";
        }
        if (!u.decoded) {
            char hex[8];
            snprintf(hex, sizeof hex, " 0x%02X", body[u.offset]);
            raw += hex;
            if (++raw_count == 16)
                flush_raw();
            continue;
        }
        flush_raw();
        text += format_unit(u, labels);
    }
    flush_raw();
    if (labels.count(size))
        text += label_name(size) + ":\n";
    *out = text;
    return 1;
}
