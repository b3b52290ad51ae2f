// pandat: writes the voice pan table "pan.dat" from a text form and lists one
// through the engine's own reader.
//
//   pandat pack IN.txt OUT.dat    one record per line: X IMAGE [PREFIX]
//   pandat list IN.dat            prints X IMAGE PREFIX per record
//
// The text is UTF-8 (names become Big5); '#' starts a comment. IMAGE holds up
// to 12 bytes and PREFIX up to 14 (an absent prefix matches every voice).
// Exit status 0, or 1 with a one-line message on standard error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "archive/little_endian.h"
#include "media/pan_table.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "tools/pack_list_tool.h"

// One text line into a record's bytes; an empty or comment line gives none.
static int parse_line(const std::string &line, std::vector<uint8_t> *out, int *records, std::string *error)
{
    std::string text = line.substr(0, line.find('#'));
    std::istringstream fields(text);
    std::string x, image, prefix, extra;
    if (!(fields >> x))
        return 1;
    fields >> image >> prefix;
    if (image.empty() || (fields >> extra)) {
        *error = "a record is X IMAGE [PREFIX]";
        return 0;
    }
    char *end = nullptr;
    long value = strtol(x.c_str(), &end, 10);
    if (*end != '\0' || value < INT32_MIN || value > INT32_MAX) {
        *error = "X is a 32-bit number";
        return 0;
    }
    std::string image_big5 = utf8_to_big5(image.c_str()), prefix_big5 = utf8_to_big5(prefix.c_str());
    if (image_big5.size() >= PAN_IMAGE_BYTES || prefix_big5.size() >= PAN_PREFIX_BYTES) {
        *error = "IMAGE is at most 12 bytes and PREFIX at most 14";
        return 0;
    }
    uint8_t record[PAN_RECORD_BYTES] = {};
    write_u32_le(record, (uint32_t)(int32_t)value);
    memcpy(record + 4, image_big5.data(), image_big5.size());
    memcpy(record + 4 + PAN_IMAGE_BYTES, prefix_big5.data(), prefix_big5.size());
    out->insert(out->end(), record, record + PAN_RECORD_BYTES);
    ++*records;
    return 1;
}

static int pack(const char *in_path, const char *out_path)
{
    std::string text;
    if (!read_tool_input(in_path, TOOL_SOURCE_MAX_BYTES, &text))
        return 1;
    std::vector<uint8_t> data(4, 0);
    int records = 0, line_number = 0;
    std::istringstream lines(text);
    std::string line, error;
    while (std::getline(lines, line)) {
        line_number++;
        if (!parse_line(line, &data, &records, &error))
            return tool_fail("line " + std::to_string(line_number) + ": " + error);
    }
    write_u32_le(data.data(), (uint32_t)records);
    return write_tool_output(out_path, data) ? 0 : 1;
}

static int list(const char *in_path)
{
    std::string data;
    if (!read_tool_input(in_path, PAN_FILE_MAX_BYTES, &data))
        return 1;
    PanTable table;
    if (!parse_pan_table(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &table))
        return tool_fail(std::string("damaged pan table: ") + in_path);
    for (int32_t i = 0; i < table.count; i++) {
        const PanRecord &r = table.records[i];
        printf("%d %s %s\n", r.x, big5_to_utf8(r.image).c_str(), big5_to_utf8(r.prefix).c_str());
    }
    clear_pan_table(&table);
    return 0;
}

const PackListTool pack_list_tool = {"pandat", "pandat pack IN.txt OUT.dat | pandat list IN.dat", pack, list};

int main(int argc, char **argv)
{
    return run_pack_list_tool(argc, argv);
}
