// The assembler: text to a stored script, in two passes (sizes and labels,
// then bytes), every layout taken from the opcode table.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "archive/little_endian.h"
#include "platform/big5.h"
#include "script/opcode_table.h"
#include "script/script_file.h"
#include "tools/ryk/ryk.h"

namespace {

constexpr uint8_t CHOICE_OPCODE = 0x02; // choice items are checked under the choice's opcode

// A NUMBER is held in 64 bits so that the full u32 and i32 ranges both fit before an operand's own
// range is checked.
struct Token {
    enum Kind { NUMBER, STRING, NAME } kind;
    int64_t number;
    std::string text; // STRING: the Big5 bytes; NAME: the name
};

// A LABEL carries its name as its single NAME operand and adds no bytes. info is set for an
// INSTRUCTION and null for the other kinds. offset stays 0 until the first pass fills it in.
struct Statement {
    enum Kind { LABEL, INSTRUCTION, ITEM, BYTES } kind;
    int line;
    const OpcodeInfo *info;
    std::vector<Token> operands;
    uint32_t offset;
    int unchecked; // takes strings the engine does not keep (tests of its refusals)
};

// State shared by parsing and both passes. line is the source line that fail() reports:
// parse_lines counts it up, and encode_statement sets it back to the line of the statement at
// hand.
struct Assembly {
    std::vector<Statement> statements;
    std::map<std::string, uint32_t> labels;
    std::string error;
    int line = 0;
    uint32_t trailer[2] = {0, 0};
    int trailer_seen = 0;
};

// Keeps the first message and returns 0, so a caller can write "return fail(...)" and pass the
// failure up unchanged.
int fail(Assembly *a, const std::string &message)
{
    if (a->error.empty())
        a->error = std::to_string(a->line) + ": " + message;
    return 0;
}

int is_name_start(char c) { return isalpha((unsigned char)c) || c == '_' || c == '.'; }
int is_name_char(char c) { return isalnum((unsigned char)c) || c == '_' || c == '.'; }

// UTF-8 bytes of one character starting at s (0 when malformed).
size_t utf8_char_length(const std::string &s, size_t i)
{
    unsigned char c = (unsigned char)s[i];
    // The top bits of the lead byte give the length: 0xE4 >> 4 is 14, so three bytes. A
    // continuation byte (10xxxxxx) in the lead position matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    for (size_t k = 1; k < n; k++)
        if (((unsigned char)s[i + k] >> 6) != 2)
            return 0;
    return n;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The raw text between the quotes, escapes undone, characters made Big5.
int decode_string(Assembly *a, const std::string &raw, std::string *out)
{
    out->clear();
    size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        // A backslash before anything but a backslash, a quote or x is no escape: it falls through
        // to the one-byte case below and is kept, so \n stays two characters.
        if (c == '\\' && i + 1 < raw.size()) {
            char next = raw[i + 1];
            if (next == '\\' || next == '"') {
                out->push_back(next);
                i += 2;
                continue;
            }
            // A hex escape puts its byte straight into the output without Big5 conversion, which
            // lets a string hold bytes that have no UTF-8 form.
            if (next == 'x' && i + 3 < raw.size() && hex_digit(raw[i + 2]) >= 0 && hex_digit(raw[i + 3]) >= 0) {
                out->push_back((char)(hex_digit(raw[i + 2]) * 16 + hex_digit(raw[i + 3])));
                i += 4;
                continue;
            }
            if (next == 'x')
                return fail(a, "\\x needs two hex digits");
        }
        size_t n = utf8_char_length(raw, i);
        if (n == 0)
            return fail(a, "string is not UTF-8");
        if (n == 1) {
            out->push_back(c);
        } else {
            std::string ch = raw.substr(i, n);
            std::string big5 = utf8_to_big5(ch.c_str(), ch.size());
            // Anything outside ASCII has to become exactly one two-byte Big5 pair; another result
            // is reported instead of being stored as a substitute.
            if (big5.size() != 2 || big5 == "?")
                return fail(a, "character " + ch + " has no Big5 form");
            *out += big5;
        }
        i += n;
    }
    // Strings are stored with a terminating 0 byte, so a 0 inside would end the string early and
    // the bytes after it would be read as further operands.
    if (out->find('\0') != std::string::npos)
        return fail(a, "strings cannot hold \\x00");
    return 1;
}

// Splits one source line into tokens and an optional leading label. Commas count as blanks, so
// they separate operands but are not required. On failure the message is already in the assembly.
int tokenize(Assembly *a, const std::string &line, std::vector<Token> *tokens, std::string *label)
{
    size_t i = 0;
    label->clear();
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
            i++;
            continue;
        }
        if (c == ';')
            break;
        if (c == '"') {
            size_t j = i + 1;
            // An escaped character is stepped over as a pair, so \" does not close the string. The
            // escapes themselves are undone afterwards by decode_string.
            while (j < line.size() && line[j] != '"')
                j += (line[j] == '\\' && j + 1 < line.size()) ? 2 : 1;
            if (j >= line.size())
                return fail(a, "string without its closing quote");
            Token t{Token::STRING, 0, ""};
            if (!decode_string(a, line.substr(i + 1, j - i - 1), &t.text))
                return 0;
            tokens->push_back(t);
            i = j + 1;
            continue;
        }
        if (isdigit((unsigned char)c) || c == '-' || c == '+') {
            size_t j = i + 1;
            // Letters are taken into the word as well, so 0x1F is read whole and 12ab is one bad
            // number, not a number followed by a name.
            while (j < line.size() && isalnum((unsigned char)line[j]))
                j++;
            std::string word = line.substr(i, j - i);
            char *end = nullptr;
            errno = 0;
            // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 010 is 8.
            // errno catches values beyond 64 bits.
            long long value = strtoll(word.c_str(), &end, 0);
            if (*end != '\0' || errno != 0 || word == "-" || word == "+")
                return fail(a, "bad number " + word);
            tokens->push_back(Token{Token::NUMBER, value, ""});
            i = j;
            continue;
        }
        if (is_name_start(c)) {
            size_t j = i + 1;
            while (j < line.size() && is_name_char(line[j]))
                j++;
            std::string word = line.substr(i, j - i);
            // A label has to open the line, have its colon directly after it and not begin with a
            // dot. An instruction may follow on the same line; a second label there fails at its
            // colon.
            if (j < line.size() && line[j] == ':' && tokens->empty() && label->empty() && word[0] != '.') {
                *label = word;
                i = j + 1;
                continue;
            }
            tokens->push_back(Token{Token::NAME, 0, word});
            i = j;
            continue;
        }
        return fail(a, std::string("unexpected character '") + c + "'");
    }
    return 1;
}

// What each fixed-width kind holds, as the engine reads it.
struct KindRange {
    OperandKind kind;
    const char *name;
    int64_t low, high;
};

const KindRange kind_ranges[] = {
    {OPERAND_U8, "u8", 0, 0xFF},
    {OPERAND_I8, "i8", -0x80, 0x7F},
    {OPERAND_U16, "u16", 0, 0xFFFF},
    {OPERAND_I16, "i16", -0x8000, 0x7FFF},
    {OPERAND_U32, "u32", 0, 0xFFFFFFFFLL},
    {OPERAND_I32, "i32", -0x80000000LL, 0x7FFFFFFF},
    {OPERAND_UNUSED, "an unused byte", 0, 0xFF},
    {OPERAND_TARGET, "an i32 target", -0x80000000LL, 0x7FFFFFFF},
    {OPERAND_SKIP, "an i32 skip", -0x80000000LL, 0x7FFFFFFF},
};

// A kind without a row falls back to the first one, u8. Strings do not get here, since
// encode_statement handles them before any range check.
const KindRange *kind_range(OperandKind kind)
{
    for (const KindRange &r : kind_ranges)
        if (r.kind == kind)
            return &r;
    return &kind_ranges[0];
}

int number_fits(OperandKind kind, int64_t v)
{
    const KindRange *r = kind_range(kind);
    return v >= r->low && v <= r->high;
}

// " is V; the engine takes KIND LOW..HIGH"
std::string out_of_range(OperandKind kind, int64_t v)
{
    const KindRange *r = kind_range(kind);
    return " is " + std::to_string(v) + "; the engine takes " + r->name + " " + std::to_string(r->low) + ".." +
           std::to_string(r->high);
}

// The kinds an operand list is written with (choice items are statements of
// their own).
std::vector<OperandKind> list_kinds(const OperandKind *kinds, int max)
{
    std::vector<OperandKind> out;
    for (int i = 0; i < max && kinds[i] != OPERAND_END; i++)
        if (kinds[i] != OPERAND_CHOICE_ITEMS)
            out.push_back(kinds[i]);
    return out;
}

// Gives the operand kinds a statement must match. An instruction's come from its table entry; an
// item's are the common head followed by the kinds that its own type operand selects. Sets *ok to
// 0 when the type cannot be read.
std::vector<OperandKind> statement_kinds(Assembly *a, const Statement &s, int *ok)
{
    *ok = 1;
    if (s.kind == Statement::INSTRUCTION)
        return list_kinds(s.info->operands, MAX_OPERANDS);
    std::vector<OperandKind> kinds = list_kinds(choice_item_head_kinds(), MAX_OPERANDS);
    // The size test has to come first, as the type operand is indexed here and again below, before
    // the operand count has been checked.
    if (s.operands.size() <= CHOICE_TYPE || s.operands[CHOICE_TYPE].kind != Token::NUMBER) {
        *ok = fail(a, "item needs a message id, text, condition-is-variable, condition and type");
        return kinds;
    }
    std::vector<OperandKind> type = list_kinds(choice_item_type_kinds((int)s.operands[CHOICE_TYPE].number), MAX_OPERANDS);
    kinds.insert(kinds.end(), type.begin(), type.end());
    return kinds;
}

// Encodes one statement at its offset. With labels null, label operands
// count as 0 (the first pass only needs sizes).
int encode_statement(Assembly *a, const Statement &s, const std::map<std::string, uint32_t> *labels,
                     std::vector<uint8_t> *out)
{
    a->line = s.line;
    if (s.kind == Statement::BYTES) {
        for (const Token &t : s.operands) {
            if (t.kind != Token::NUMBER || t.number < 0 || t.number > 0xFF)
                return fail(a, ".byte takes numbers 0..255");
            out->push_back((uint8_t)t.number);
        }
        return 1;
    }
    int ok = 1;
    std::vector<OperandKind> kinds = statement_kinds(a, s, &ok);
    if (!ok)
        return 0;
    // Unused bytes may be left out, but only all together. With three kinds of which one is
    // unused, a statement takes two operands (the unused byte becomes 0) or all three.
    size_t used = 0;
    for (OperandKind k : kinds)
        used += k != OPERAND_UNUSED;
    const char *what = s.kind == Statement::ITEM ? "item" : s.info->mnemonic;
    int with_unused = s.operands.size() == kinds.size();
    if (!with_unused && s.operands.size() != used) {
        std::string counts = std::to_string(used) + " operands";
        if (used != kinds.size())
            counts += " (or " + std::to_string(kinds.size()) + " with its unused bytes)";
        return fail(a, std::string(what) + " takes " + counts);
    }
    // The length first: skips count from the end of the instruction.
    uint32_t length = s.kind == Statement::INSTRUCTION ? 1 : 0;
    // i walks the kinds and t the written operands; they drift apart when an unused byte is left
    // out, which takes one byte but no operand. Token types are not checked yet: a wrong one only
    // gives a wrong length here, and the loop below refuses it.
    for (size_t i = 0, t = 0; i < kinds.size(); i++) {
        if (kinds[i] == OPERAND_UNUSED && !with_unused)
            length += 1;
        else if (kinds[i] == OPERAND_STRING)
            length += (uint32_t)s.operands[t++].text.size() + 1;
        else
            length += (uint32_t)operand_width(kinds[i]), t++;
    }
    if (s.kind == Statement::INSTRUCTION)
        out->push_back(s.info->opcode);
    // The integer operands so far, for the string checks (a movie's mode).
    const uint8_t opcode = s.kind == Statement::INSTRUCTION ? s.info->opcode : CHOICE_OPCODE;
    // Indexed by the position in the kind list, not by the written operand, so leaving out unused
    // bytes does not shift the values the string check looks at.
    int32_t numbers[MAX_OPERANDS] = {};
    for (size_t i = 0, t = 0; i < kinds.size(); i++) {
        OperandKind kind = kinds[i];
        if (kind == OPERAND_UNUSED && !with_unused) {
            out->push_back(0);
            continue;
        }
        const Token &tok = s.operands[t++];
        std::string place = std::string(what) + " operand " + std::to_string(t);
        if (kind == OPERAND_STRING) {
            if (tok.kind != Token::STRING)
                return fail(a, place + " must be a string");
            std::string why;
            // .unchecked lifts only this check. The operand must still be a string, and counts and
            // number ranges are enforced as usual.
            if (!s.unchecked && !check_string_operand(opcode, (int)i, tok.text, numbers, &why))
                return fail(a, place + " " + why);
            out->insert(out->end(), tok.text.begin(), tok.text.end());
            out->push_back(0);
            continue;
        }
        int64_t value = tok.number;
        // Names are accepted only where a jump is expected; elsewhere a name ends in the "must be
        // a number" error. In the first pass 0 stands in for the label, which leaves the size
        // unchanged because the operand has a fixed width.
        if (tok.kind == Token::NAME && (kind == OPERAND_TARGET || kind == OPERAND_SKIP)) {
            value = 0;
            if (labels) {
                auto found = labels->find(tok.text);
                if (found == labels->end())
                    return fail(a, "unknown label " + tok.text);
                value = found->second;
                // A skip is relative to the end of the statement: at offset 10 with length 5, a
                // label at 50 gives 50 - 15 = 35, and a label at 0 gives -15.
                if (kind == OPERAND_SKIP)
                    value -= (int64_t)s.offset + length;
            }
        } else if (tok.kind != Token::NUMBER) {
            return fail(a, place + " must be a number");
        }
        // Checked after the label is resolved, so a computed skip must fit its kind just as a
        // written number must.
        if (!number_fits(kind, value))
            return fail(a, place + out_of_range(kind, value));
        numbers[i] = (int32_t)value;
        uint8_t bytes[4];
        // The value is laid out as four little-endian bytes and only the first operand_width are
        // kept. For an i16 of -2 that turns FE FF FF FF into FE FF.
        write_u32_le(bytes, (uint32_t)value);
        out->insert(out->end(), bytes, bytes + operand_width(kind));
    }
    return 1;
}

// Turns the text into the statement list and checks its structure: labels, directives, mnemonics
// and the number of items after a choice. Operand counts and ranges are left to encode_statement.
int parse_lines(Assembly *a, const std::string &text)
{
    int pending_items = 0;
    size_t pos = 0;
    // The <= lets a last line without a newline through, and gives one empty line after a final
    // newline. At the end pos becomes size + 1, which stops the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        a->line++;
        std::vector<Token> tokens;
        std::string label;
        if (!tokenize(a, line, &tokens, &label))
            return 0;
        if (!label.empty()) {
            if (a->labels.count(label))
                return fail(a, "label " + label + " defined twice");
            // Entered now so that a duplicate is caught while parsing; the real offset replaces
            // the 0 in the first pass.
            a->labels[label] = 0;
            a->statements.push_back(Statement{Statement::LABEL, a->line, nullptr, {Token{Token::NAME, 0, label}}, 0, 0});
        }
        if (tokens.empty())
            continue;
        if (tokens[0].kind != Token::NAME)
            return fail(a, "a line starts with a mnemonic, a directive or a label");
        std::string word = tokens[0].text;
        std::vector<Token> operands(tokens.begin() + 1, tokens.end());
        // .unchecked is a prefix: it is stripped and the next name becomes the mnemonic. Names
        // with a leading dot are refused, so it cannot precede .byte or .trailer.
        int unchecked = word == ".unchecked";
        if (unchecked) {
            if (operands.empty() || operands[0].kind != Token::NAME || operands[0].text[0] == '.')
                return fail(a, ".unchecked comes before an instruction or an item");
            word = operands[0].text;
            operands.erase(operands.begin());
        }
        // Items have to follow their choice directly, as they are encoded right behind it. Blank
        // lines, comments and lines with only a label do not reach this test and may stand between
        // them.
        if (pending_items > 0 && word != "item")
            return fail(a, "the choice needs " + std::to_string(pending_items) + " more items");
        if (word == "item") {
            if (pending_items == 0)
                return fail(a, "item outside a choice");
            pending_items--;
            a->statements.push_back(Statement{Statement::ITEM, a->line, nullptr, operands, 0, unchecked});
        } else if (word == ".byte") {
            if (operands.empty())
                return fail(a, ".byte takes at least one number");
            a->statements.push_back(Statement{Statement::BYTES, a->line, nullptr, operands, 0, 0});
        } else if (word == ".trailer") {
            // The trailer is kept apart from the statements, so it takes up no offset wherever it
            // is written. Without the directive both words are 0.
            if (a->trailer_seen || operands.size() != 2 || operands[0].kind != Token::NUMBER ||
                operands[1].kind != Token::NUMBER || !number_fits(OPERAND_U32, operands[0].number) ||
                !number_fits(OPERAND_U32, operands[1].number))
                return fail(a, ".trailer takes two numbers 0..4294967295, once");
            a->trailer[0] = (uint32_t)operands[0].number;
            a->trailer[1] = (uint32_t)operands[1].number;
            a->trailer_seen = 1;
        } else {
            const OpcodeInfo *info = find_mnemonic(word.c_str());
            if (!info)
                return fail(a, "unknown mnemonic " + word);
            a->statements.push_back(Statement{Statement::INSTRUCTION, a->line, info, operands, 0, unchecked});
            // The first operand of a choice is its item count: a 3 here demands three item lines
            // next. Zero or a negative number asks for none.
            if (info->operands[2] == OPERAND_CHOICE_ITEMS && !operands.empty() && operands[0].kind == Token::NUMBER)
                pending_items = operands[0].number > 0 ? (int)operands[0].number : 0;
        }
    }
    // Catches a choice at the end of the text, where no later statement would reveal the missing
    // items.
    if (pending_items > 0)
        return fail(a, "the choice needs " + std::to_string(pending_items) + " more items");
    return 1;
}

} // namespace

// Parses the text, then encodes it twice, because a jump may name a label further down whose
// offset is not known yet. *out is touched only on success; on failure *error holds "LINE:
// message".
int assemble_script(const std::string &text, int rotation, std::vector<uint8_t> *out, std::string *error)
{
    Assembly a;
    if (!parse_lines(&a, text)) {
        *error = a.error;
        return 0;
    }
    // Pass 1: offsets and labels.
    uint32_t offset = 0;
    std::vector<uint8_t> scratch;
    for (Statement &s : a.statements) {
        s.offset = offset;
        if (s.kind == Statement::LABEL) {
            // A label takes the offset of whatever follows it, so one at the very end gets the
            // size of the body.
            a.labels[s.operands[0].text] = offset;
            continue;
        }
        scratch.clear();
        if (!encode_statement(&a, s, nullptr, &scratch)) {
            *error = a.error;
            return 0;
        }
        // Only the size of the scratch bytes counts. Both passes must give a statement the same
        // size, or the label offsets would no longer match the body.
        offset += (uint32_t)scratch.size();
    }
    // Pass 2: the bytes.
    std::vector<uint8_t> body;
    for (const Statement &s : a.statements) {
        if (s.kind == Statement::LABEL)
            continue;
        if (!encode_statement(&a, s, &a.labels, &body)) {
            *error = a.error;
            return 0;
        }
    }
    // The rotation covers the body alone; the trailer is appended as plain little-endian words,
    // which is how disassemble_script reads it back.
    out->clear();
    for (uint8_t b : body)
        out->push_back(rotate_script_byte(b, rotation));
    uint8_t trailer[SCRIPT_TRAILER_BYTES];
    write_u32_le(trailer, a.trailer[0]);
    write_u32_le(trailer + 4, a.trailer[1]);
    out->insert(out->end(), trailer, trailer + sizeof trailer);
    return 1;
}
