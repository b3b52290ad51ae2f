// The game's content tables: what one title supplies beside its scripts and
// media (script byte rotation, ending scripts, name prefixes, petal pictures).
// Owns `game_data`, which holds the demo game's values until a file is read.
//
// The file is "gamedata.txt" in the install folder, read once at start-up:
// UTF-8 text, one setting per line, "key value value ...", values separated by
// blanks; '#' starts a comment; blank lines are ignored; keys may come in any
// order and a missing key keeps its default. Names are converted to Big5.
//
//   script_rotation 3                       # 0..7, bit positions (stored = rotate left)
//   ending_scripts END_A END_B END_C END_D  # four script names, 1..16 bytes
//   character_prefixes_a ali bel            # two 3-letter sprite name prefixes (group A)
//   character_prefixes_b cor dan            # two 3-letter prefixes (group B)
//   character_prefix_exception corin        # 5..16 bytes, begins with a group-B prefix
//   petal_images petal_l petal_m petal_s    # large, medium, small picture and mask base names
//   speaker_prefixes ali_ bel_ cor_ dan_ eve_ fin_   # six 4-letter voice name prefixes
//   sample_prefixes s_ali s_bel s_cor s_dan s_eve s_fin  # six voice-sample name prefixes, 1..16 bytes
#pragma once
#include <cstdint>
#include <string>

enum {
    GAME_DATA_MAX_BYTES = 4 << 20, // a few lines of names; anything larger is no game data file
    GAME_NAME_BYTES = 17, // names of up to 16 bytes with their NUL
    ENDING_SCRIPT_COUNT = 4,
    SPEAKER_COUNT = 6,
};

struct GameData {
    int32_t script_rotation;
    char ending_scripts[ENDING_SCRIPT_COUNT][GAME_NAME_BYTES];
    char character_prefixes_a[2][4];
    char character_prefixes_b[2][4];
    char character_prefix_exception[GAME_NAME_BYTES];
    char petal_images[3][GAME_NAME_BYTES];
    char speaker_prefixes[SPEAKER_COUNT][5];
    char sample_prefixes[SPEAKER_COUNT][GAME_NAME_BYTES];
};

extern GameData game_data;

// The demo game's values.
void reset_game_data(GameData *data);

// Parses the file's text over *data (which keeps what the text does not set).
// Returns 1, or 0 with *data untouched and a one-line reason naming the line.
int parse_game_data(const std::string &text, GameData *data, std::string *error);

// Reads the game data file at path (an engine path, through the resolver) into
// game_data. A missing file keeps the defaults and returns 1; a malformed one,
// or one that is no regular file of at most GAME_DATA_MAX_BYTES, returns 0 and
// keeps the defaults.
int load_game_data(const char *path, std::string *error);
