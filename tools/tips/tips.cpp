// tips: writes the glossary file "tips.dat" from a text form and lists one
// through the engine's own reader.
//
//   tips pack IN.txt OUT.dat    lines of the forms below
//   tips list IN.dat            prints the categories, names and pages
//
//   keyword ID NAME             starts keyword ID (0..256) named NAME
//   page TEXT                   one page of the keyword above (markup as in
//                               story text; "\n" is the newline marker)
//   list CATEGORY ID ...        keywords of category 0..9 in display order
//
// The text is UTF-8 (it becomes Big5); '#' at the start of a line starts a
// comment. Keywords are stored in the order given.
// Exit status 0, or 1 with a one-line message on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "archive/little_endian.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "text/glossary_texts.h"
#include "tools/pack_list_tool.h"

struct SourceKeyword {
    int id;
    std::string name;
    std::vector<std::string> pages;
};

struct Source {
    std::vector<SourceKeyword> keywords;
    std::vector<uint32_t> lists[KEYWORD_CATEGORY_COUNT];
};

// The rest of a line after its first word and one blank.
static std::string rest_after(const std::string &line, size_t words)
{
    size_t at = 0;
    for (size_t w = 0; w < words; w++) {
        at = line.find_first_not_of(' ', at);
        at = line.find(' ', at);
        if (at == std::string::npos)
            return "";
    }
    return line.substr(at + 1);
}

static int parse_number(const std::string &word, int low, int high, int *value)
{
    char *end = nullptr;
    long v = strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || v < low || v > high)
        return 0;
    *value = (int)v;
    return 1;
}

static int defined(const Source &s, int id)
{
    for (const SourceKeyword &k : s.keywords)
        if (k.id == id)
            return 1;
    return 0;
}

static int parse_line(const std::string &line, Source *s, std::string *error)
{
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#')
        return 1;
    if (kind == "keyword") {
        std::string id_word;
        int id;
        words >> id_word;
        if (!parse_number(id_word, 0, KEYWORD_COUNT - 1, &id) || defined(*s, id)) {
            *error = "a keyword is keyword ID NAME with a new ID of 0..256";
            return 0;
        }
        s->keywords.push_back({id, utf8_to_big5(rest_after(line, 2).c_str()), {}});
        return 1;
    }
    if (kind == "page") {
        if (s->keywords.empty()) {
            *error = "a page belongs to a keyword above it";
            return 0;
        }
        s->keywords.back().pages.push_back(utf8_to_big5(rest_after(line, 1).c_str()));
        return 1;
    }
    if (kind == "list") {
        std::string word;
        int category;
        words >> word;
        if (!parse_number(word, 0, KEYWORD_CATEGORY_COUNT - 1, &category)) {
            *error = "a list is list CATEGORY ID ... with a category of 0..9";
            return 0;
        }
        while (words >> word) {
            int id;
            if (!parse_number(word, 0, KEYWORD_COUNT - 1, &id) || !defined(*s, id)) {
                *error = "list " + std::to_string(category) + " names an undefined keyword " + word;
                return 0;
            }
            s->lists[category].push_back((uint32_t)id);
        }
        return 1;
    }
    *error = "unknown line kind " + kind;
    return 0;
}

static void put_u32(std::vector<uint8_t> *out, uint32_t v)
{
    uint8_t b[4];
    write_u32_le(b, v);
    out->insert(out->end(), b, b + 4);
}

static std::vector<uint8_t> build_file(const Source &s)
{
    std::vector<uint8_t> out;
    uint32_t name_offset[KEYWORD_COUNT] = {};
    uint32_t page_count[KEYWORD_COUNT] = {};
    for (const SourceKeyword &k : s.keywords) {
        name_offset[k.id] = (uint32_t)out.size();
        page_count[k.id] = (uint32_t)k.pages.size();
        out.insert(out.end(), k.name.begin(), k.name.end());
        out.push_back(0);
        for (const std::string &p : k.pages) {
            out.insert(out.end(), p.begin(), p.end());
            out.push_back(0);
        }
    }
    uint32_t block = (uint32_t)out.size();
    for (const std::vector<uint32_t> &list : s.lists) {
        put_u32(&out, (uint32_t)list.size());
        for (uint32_t id : list)
            put_u32(&out, id);
    }
    for (uint32_t v : name_offset)
        put_u32(&out, v);
    for (uint32_t v : page_count)
        put_u32(&out, v);
    put_u32(&out, block);
    return out;
}

static int pack(const char *in_path, const char *out_path)
{
    std::string text;
    if (!read_tool_input(in_path, TOOL_SOURCE_MAX_BYTES, &text))
        return 1;
    Source source;
    std::istringstream lines(text);
    std::string line, error;
    for (int number = 1; std::getline(lines, line); number++) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!parse_line(line, &source, &error))
            return tool_fail("line " + std::to_string(number) + ": " + error);
    }
    std::vector<uint8_t> data = build_file(source);
    return write_tool_output(out_path, data) ? 0 : 1;
}

static int list(const char *in_path)
{
    std::string data;
    if (!read_tool_input(in_path, TIPS_FILE_MAX_BYTES, &data))
        return 1;
    KeywordTexts texts = {};
    if (!parse_tips_file(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &texts))
        return tool_fail(std::string("damaged glossary file: ") + in_path);
    keyword_texts = texts;
    for (int c = 0; c < KEYWORD_CATEGORY_COUNT; c++)
        for (int i = 0; i < keyword_texts.count[c]; i++) {
            uint32_t id = keyword_texts.ids[c][i];
            printf("%d %u %s\n", c, id, big5_to_utf8(get_keyword_name((int)id)).c_str());
            for (uint32_t p = 0; p < keyword_texts.page_count[id]; p++)
                printf("  %s\n", big5_to_utf8(get_keyword_page_text(c, i, (int)p)).c_str());
        }
    free_keyword_texts(&keyword_texts);
    return 0;
}

const PackListTool pack_list_tool = {"tips", "tips pack IN.txt OUT.dat | tips list IN.dat", pack, list};

int main(int argc, char **argv)
{
    return run_pack_list_tool(argc, argv);
}
