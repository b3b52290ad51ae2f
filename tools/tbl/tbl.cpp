// tbl: writes a click map's definition file ".tbl" from a text form and lists
// one through the engine's own reader.
//
//   tbl pack IN.txt OUT.tbl    from the lines below
//   tbl list IN.tbl            prints them back
//
//   picture NAME          the region picture NAME.msk (8-bit, pixel = region
//                         id), at most 12 bytes; required
//   header N              the header word the engine keeps (default 0)
//   region R VAR          region R (1..255) is live while script variable VAR
//                         (0..2999) is not 0; regions not named use variable 0
//   row R ID...           grid row R (0..24) for the keyboard cursor: up to 16
//                         region ids (0 empty) from column 0, the rest empty
//
// The text is UTF-8 (the name becomes Big5); '#' starts a comment. Exit
// status 0, or 1 with a one-line message on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "common/script_vars.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "screens/click_map.h"
#include "tools/pack_list_tool.h"
#include "tools/tool_source.h"

// The text being packed and what it has set so far.
struct TblText {
    ClickMapDefinition definition;
    int picture_seen;
    int header_seen;
    char region_seen[CLICK_MAP_REGION_COUNT + 1];
    char row_seen[GRID_ROWS];
};

// A decimal number within low..high into *out: 1, or 0 with *error set.
static int parse_number(const std::string &word, long long low, long long high, const char *what, long long *out,
                        std::string *error)
{
    char *end = nullptr;
    long long value = strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || value < low || value > high) {
        *error = std::string(what) + " is a number " + std::to_string(low) + ".." + std::to_string(high);
        return 0;
    }
    *out = value;
    return 1;
}

static int parse_picture(std::istringstream &fields, TblText *t, std::string *error)
{
    std::string name, extra;
    if (!(fields >> name) || (fields >> extra) || t->picture_seen) {
        *error = "picture NAME, once";
        return 0;
    }
    std::string big5 = utf8_to_big5(name.c_str());
    if (big5.size() >= CLICK_MAP_BASE_NAME_BYTES || !is_plain_file_name(big5.c_str())) {
        *error = "the picture is a plain file name of at most " + std::to_string(CLICK_MAP_BASE_NAME_BYTES - 1) +
                 " bytes";
        return 0;
    }
    memcpy(t->definition.base_name, big5.data(), big5.size());
    t->picture_seen = 1;
    return 1;
}

static int parse_region(std::istringstream &fields, TblText *t, std::string *error)
{
    std::string region, var, extra;
    long long r, v;
    if (!(fields >> region >> var) || (fields >> extra)) {
        *error = "region R VAR";
        return 0;
    }
    if (!parse_number(region, 1, CLICK_MAP_REGION_COUNT, "R", &r, error) ||
        !parse_number(var, 0, SCRIPT_VAR_COUNT - 1, "VAR", &v, error))
        return 0;
    if (t->region_seen[r]) {
        *error = "region " + region + " is given twice";
        return 0;
    }
    t->region_seen[r] = 1;
    t->definition.region_vars[r - 1] = (uint32_t)v;
    return 1;
}

static int parse_row(std::istringstream &fields, TblText *t, std::string *error)
{
    std::string row, id;
    long long r, value;
    if (!(fields >> row) || !parse_number(row, 0, GRID_ROWS - 1, "R", &r, error)) {
        if (error->empty())
            *error = "row R ID...";
        return 0;
    }
    if (t->row_seen[r]) {
        *error = "row " + row + " is given twice";
        return 0;
    }
    t->row_seen[r] = 1;
    int column = 0;
    while (fields >> id) {
        if (column == GRID_COLUMNS) {
            *error = "a row holds " + std::to_string(GRID_COLUMNS) + " ids";
            return 0;
        }
        if (!parse_number(id, 0, CLICK_MAP_REGION_COUNT, "ID", &value, error))
            return 0;
        t->definition.grid.cells[r][column++] = (uint8_t)value;
    }
    return 1;
}

// One text line; an empty or comment line sets nothing.
static int parse_line(const std::string &line, TblText *t, std::string *error)
{
    std::istringstream fields(line.substr(0, line.find('#')));
    std::string word, value, extra;
    if (!(fields >> word))
        return 1;
    if (word == "picture")
        return parse_picture(fields, t, error);
    if (word == "region")
        return parse_region(fields, t, error);
    if (word == "row")
        return parse_row(fields, t, error);
    if (word == "header") {
        long long header;
        if (!(fields >> value) || (fields >> extra) || t->header_seen) {
            *error = "header N, once";
            return 0;
        }
        t->header_seen = 1;
        if (!parse_number(value, 0, UINT32_MAX, "N", &header, error))
            return 0;
        t->definition.header_word = (uint32_t)header;
        return 1;
    }
    *error = "a line is picture, header, region or row";
    return 0;
}

static int pack(const char *in_path, const char *out_path)
{
    std::string text;
    if (!read_tool_input(in_path, TOOL_SOURCE_MAX_BYTES, &text))
        return 1;
    TblText t = {};
    std::istringstream lines(text);
    std::string line, error;
    int line_number = 0;
    while (std::getline(lines, line)) {
        line_number++;
        if (!parse_line(line, &t, &error))
            return tool_fail(std::string(in_path) + ":" + std::to_string(line_number) + ": " + error);
    }
    if (!t.picture_seen)
        return tool_fail(std::string(in_path) + ": the picture line is missing");
    std::vector<uint8_t> data(CLICK_MAP_FILE_BYTES);
    write_click_map_file(&t.definition, data.data());
    return write_tool_output(out_path, data) ? 0 : 1;
}

static int list(const char *in_path)
{
    // The engine reads the first 1437 bytes of an entry.
    FILE *in = open_checked_file(in_path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!in)
        return tool_fail(std::string("cannot read ") + in_path);
    uint8_t file[CLICK_MAP_FILE_BYTES];
    int read_whole = fread(file, 1, sizeof file, in) == sizeof file;
    fclose(in);
    ClickMapDefinition d;
    if (!read_whole || !read_click_map_file(file, &d))
        return tool_fail(std::string("not a click map the engine reads: ") + in_path);
    printf("picture %s\nheader %u\n", big5_to_utf8(d.base_name).c_str(), d.header_word);
    for (int r = 1; r <= CLICK_MAP_REGION_COUNT; r++)
        if (d.region_vars[r - 1])
            printf("region %d %u\n", r, d.region_vars[r - 1]);
    for (int row = 0; row < GRID_ROWS; row++) {
        int used = GRID_COLUMNS;
        while (used > 0 && d.grid.cells[row][used - 1] == 0)
            used--;
        if (!used)
            continue;
        printf("row %d", row);
        for (int c = 0; c < used; c++)
            printf(" %d", d.grid.cells[row][c]);
        printf("\n");
    }
    return 0;
}

const PackListTool pack_list_tool = {"tbl", "tbl pack IN.txt OUT.tbl | tbl list IN.tbl", pack, list};

int main(int argc, char **argv)
{
    return run_pack_list_tool(argc, argv);
}
