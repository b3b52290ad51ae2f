// The game data tables: their defaults (the demo game's) and the reader of the
// "gamedata.txt" file. Owns game_data.
#include "common/game_data.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/big5.h"
#include "platform/files.h"

// Holds the per-title tables in one global, filled with defaults before main runs and optionally
// overlaid from a text file. Loading reads the whole file, then parsing handles it line by line:
// comment removed, words split, key looked up in a table of offsets, names converted and stored.
// Changes gather in a copy that replaces the target only after the last line passes. Static
// initialisers elsewhere may run earlier and still see zeros here.
GameData game_data = [] {
    GameData data;
    reset_game_data(&data);
    return data;
}();

static void copy_name(char *out, size_t size, const char *name)
{
    // Cuts an overlong name to size - 1 bytes and still terminates it.
    snprintf(out, size, "%s", name);
}

void reset_game_data(GameData *data)
{
    static const char *const endings[ENDING_SCRIPT_COUNT] = {"END_A", "END_B", "END_C", "END_D"};
    static const char *const prefixes_a[2] = {"ali", "bel"};
    static const char *const prefixes_b[2] = {"cor", "dan"};
    static const char *const petals[3] = {"petal_l", "petal_m", "petal_s"};
    static const char *const speakers[SPEAKER_COUNT] = {"ali_", "bel_", "cor_", "dan_", "eve_", "fin_"};
    static const char *const samples[SPEAKER_COUNT] = {"s_ali", "s_bel", "s_cor", "s_dan", "s_eve", "s_fin"};
    // Clears the bytes after each terminator too, so two records reset this way hold the same
    // names and padding.
    memset(data, 0, sizeof *data);
    data->script_rotation = 3;
    for (int i = 0; i < ENDING_SCRIPT_COUNT; i++)
        copy_name(data->ending_scripts[i], GAME_NAME_BYTES, endings[i]);
    for (int i = 0; i < 2; i++) {
        copy_name(data->character_prefixes_a[i], 4, prefixes_a[i]);
        copy_name(data->character_prefixes_b[i], 4, prefixes_b[i]);
    }
    copy_name(data->character_prefix_exception, GAME_NAME_BYTES, "corin");
    for (int i = 0; i < 3; i++)
        copy_name(data->petal_images[i], GAME_NAME_BYTES, petals[i]);
    for (int i = 0; i < SPEAKER_COUNT; i++) {
        copy_name(data->speaker_prefixes[i], 5, speakers[i]);
        copy_name(data->sample_prefixes[i], GAME_NAME_BYTES, samples[i]);
    }
}

// One key of the file: how many names it takes, their length bounds and where
// they go (count fields of stride bytes each).
struct GameDataKey {
    const char *key;
    int count;
    size_t min_bytes, max_bytes;
    // Name i lands at offset + stride * i: the third speaker prefix starts 10 bytes into its
    // array. max_bytes must stay below stride so that a terminator fits.
    size_t offset, stride;
};

static const GameDataKey game_data_keys[] = {
    {"ending_scripts", ENDING_SCRIPT_COUNT, 1, 16, offsetof(GameData, ending_scripts), GAME_NAME_BYTES},
    {"character_prefixes_a", 2, 3, 3, offsetof(GameData, character_prefixes_a), 4},
    {"character_prefixes_b", 2, 3, 3, offsetof(GameData, character_prefixes_b), 4},
    {"character_prefix_exception", 1, 5, 16, offsetof(GameData, character_prefix_exception), GAME_NAME_BYTES},
    {"petal_images", 3, 1, 16, offsetof(GameData, petal_images), GAME_NAME_BYTES},
    {"speaker_prefixes", SPEAKER_COUNT, 4, 4, offsetof(GameData, speaker_prefixes), 5},
    {"sample_prefixes", SPEAKER_COUNT, 1, 16, offsetof(GameData, sample_prefixes), GAME_NAME_BYTES},
};

static std::vector<std::string> split_words(const std::string &line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            i++;
        // Trailing blanks leave start at the end of the line, which must not add an empty word.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

static int fail_line(std::string *error, int line_number, const std::string &reason)
{
    if (error)
        *error = "game data line " + std::to_string(line_number) + ": " + reason;
    return 0;
}

int parse_game_data(const std::string &text, GameData *data, std::string *error)
{
    // Work on a copy, so an error on a late line drops the earlier settings as well.
    GameData parsed = *data;
    size_t pos = 0;
    int line_number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a newline; pos then ends one past the text and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        line_number++;
        size_t hash = line.find('#');
        // Cut the comment before looking for the carriage return: on a commented line it goes with
        // the comment, otherwise it is popped below.
        if (hash != std::string::npos)
            line.resize(hash);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> words = split_words(line);
        if (words.empty())
            continue;
        const std::string &key = words[0];
        int values = (int)words.size() - 1;
        if (key == "script_rotation") {
            // Exactly one digit is accepted, so "03" is refused although its value is in range.
            if (values != 1 || words[1].size() != 1 || words[1][0] < '0' || words[1][0] > '7')
                return fail_line(error, line_number, "script_rotation takes one number 0..7");
            parsed.script_rotation = words[1][0] - '0';
            continue;
        }
        const GameDataKey *found = nullptr;
        for (const GameDataKey &k : game_data_keys)
            if (key == k.key)
                found = &k;
        if (!found)
            return fail_line(error, line_number, "unknown key " + key);
        // The count must match exactly; a key cannot set only some of its names. A key given twice
        // is accepted and the later line wins.
        if (values != found->count)
            return fail_line(error, line_number, key + " takes " + std::to_string(found->count) + " names");
        for (int i = 0; i < found->count; i++) {
            std::string name = utf8_to_big5(words[1 + i].c_str());
            // Lengths are checked after conversion because the bounds count Big5 bytes, not UTF-8
            // bytes or characters.
            if (name.size() < found->min_bytes || name.size() > found->max_bytes || !is_plain_file_name(name.c_str()))
                return fail_line(error, line_number, "bad name " + words[1 + i] + " for " + key);
            char *field = (char *)&parsed + found->offset + found->stride * i;
            // Zero the whole field first: the copy brings no terminator, and a shorter name would
            // otherwise keep the tail of the old one.
            memset(field, 0, found->stride);
            memcpy(field, name.data(), name.size());
        }
    }
    *data = parsed;
    return 1;
}

int load_game_data(const char *path, std::string *error)
{
    std::string native;
    // A path that does not resolve counts as a missing file, so the defaults stand and the caller
    // sees success.
    if (!resolve_game_path(path, &native))
        return 1;
    std::string text;
    int check = read_checked_file(native, GAME_DATA_MAX_BYTES, &text);
    if (check == FILE_CHECK_MISSING)
        return 1;
    if (check != FILE_CHECK_OK) {
        if (error)
            *error = std::string("game data: cannot read ") + path;
        return 0;
    }
    // Parses over the current game_data, so keys absent from the file keep whatever it holds now.
    return parse_game_data(text, &game_data, error);
}
