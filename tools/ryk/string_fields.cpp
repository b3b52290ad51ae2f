// What the engine keeps of each string operand: the longest string the
// record it lands in holds, and whether it names a file (then it must be a
// plain name, as every loader and the slot reader require). The assembler
// refuses what fails here; the disassembler shows it as a comment.
#include <cstring>

#include "archive/archive.h"
#include "media/sound_system.h"
#include "platform/files.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/overlay_picture.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/click_map.h"
#include "screens/save_files.h"
#include "script/opcode_table.h"
#include "script/script_file.h"
#include "script/sound_instructions.h"
#include "text/choice_state.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "tools/ryk/ryk.h"

namespace {

enum StringUse {
    STRING_TEXT,  // shown or logged text
    STRING_FILE,  // a file name; extension added always
    STRING_SOUND, // a sound's file name; extension added when it has no '.'
};

struct StringField {
    uint8_t opcode;        // CHOICE_ITEM_OPCODE: a choice item, operand as in its layout
    int operand;           // index in the layout
    StringUse use;
    size_t kept_bytes;     // the longest form kept, the added extension included
    const char *extension; // what the engine adds to the name
    int mode_operand;      // -1, or the operand from whose value 2 on the name is kept (movies)
};

constexpr uint8_t CHOICE_ITEM_OPCODE = 0x02;
constexpr size_t TEXT_BYTES = MESSAGE_TEXT_BYTES - 1;

const StringField string_fields[] = {
    {0x07, 0, STRING_FILE, SCRIPT_NAME_MAX, "", -1},  // goto_script
    {0x09, 0, STRING_FILE, SCRIPT_NAME_MAX, "", -1},  // call
    {CHOICE_ITEM_OPCODE, CHOICE_TEXT, STRING_TEXT, sizeof(ChoiceItem::text) - 1, "", -1},
    {CHOICE_ITEM_OPCODE, CHOICE_TYPE_OPERANDS, STRING_FILE, SCRIPT_NAME_MAX, "", -1},
    {0x21, 5, STRING_SOUND, BGM_NAME_BYTES - 1, ".ogg", -1},         // bgm
    {0x23, 6, STRING_SOUND, LAST_VOICE_NAME_BYTES - 1, ".ogg", -1},  // voice
    {0x27, 6, STRING_SOUND, LAST_VOICE_NAME_BYTES - 1, ".ogg", -1},  // voice2
    {0x25, 9, STRING_SOUND, SE_NAME_BYTES - 1, ".ogg", -1},          // se
    {0x41, 3, STRING_TEXT, TEXT_BYTES, "", -1},                      // message
    {0x42, 4, STRING_TEXT, TEXT_BYTES, "", -1},                      // message_name: the speaker
    {0x42, 5, STRING_TEXT, TEXT_BYTES, "", -1},
    {0x43, 4, STRING_FILE, LAYER_NAME_CAPACITY - 1, "", -1},         // layer_anim
    {0x46, 4, STRING_FILE, LAYER_NAME_CAPACITY - 1, "", -1},         // bg
    {0x48, 6, STRING_FILE, LAYER_NAME_CAPACITY - 1, "", -1},         // sprite
    {0x50, 0, STRING_FILE, CLICK_MAP_NAME_BYTES - 1, ".tbl", -1},    // click_map
    {0x53, 3, STRING_FILE, TOP_IMAGE_NAME_BYTES - 1, "", -1},        // top_image
    {0x54, 0, STRING_FILE, sizeof(ScriptRuleMask::name) - 1, "", -1}, // rule_mask
    {0x59, 0, STRING_FILE, WEATHER_NAME_BYTES - 1, "", -1},          // weather_mask
    {0x61, 1, STRING_FILE, SCENE_MOVIE_NAME_BYTES - 1, "", 0},       // movie: kept for the background and inset
    {0x71, 0, STRING_FILE, FACE_NAME_BYTES - 1, "", -1},             // face
    {0x73, 4, STRING_FILE, INSET_NAME_BYTES - 1, "", -1},            // inset
    {0xB2, 2, STRING_FILE, ARCHIVE_NAME_BYTES - 1, "", -1},          // mat_load: an archive entry's name
    {0xB6, 1, STRING_TEXT, TEXT_BYTES, "", -1},                      // append
    {0xB7, 3, STRING_FILE, PARTS_IMAGE_NAME_BYTES - 1, "", -1},      // parts
    {0xBA, 8, STRING_TEXT, TICKER_TEXT_BYTES - 1, "", -1},           // ticker
    {0xE0, 0, STRING_TEXT, CHAPTER_TITLE_BYTES, "", -1},             // chapter_title
    {0xEA, 1, STRING_FILE, OVERLAY_NAME_BYTES - 1, "", -1},          // overlay
    // 0xE8's string is not read.
};

// Movie modes from which the name is kept: the background and the inset.
constexpr int32_t FIRST_KEPT_MOVIE_MODE = 2;

const StringField *find_string_field(uint8_t opcode, int operand)
{
    for (const StringField &f : string_fields)
        if (f.opcode == opcode && f.operand == operand)
            return &f;
    return nullptr;
}

} // namespace

int check_string_operand(uint8_t opcode, int operand, const std::string &bytes, const int32_t *numbers,
                         std::string *why)
{
    const StringField *f = find_string_field(opcode, operand);
    if (!f)
        return 1;
    if (f->use != STRING_TEXT) {
        if (bytes.empty()) {
            *why = "is empty; the engine needs a file name";
            return 0;
        }
        if (!is_plain_file_name(bytes.c_str())) {
            *why = "is not a plain file name; the engine takes no '/', '\\' or ':' and not \".\" or \"..\"";
            return 0;
        }
    }
    if (f->mode_operand >= 0 && numbers[f->mode_operand] < FIRST_KEPT_MOVIE_MODE)
        return 1;
    int with_extension = f->use == STRING_FILE ? f->extension[0] != 0 : f->use == STRING_SOUND && !strchr(bytes.c_str(), '.');
    size_t kept = bytes.size() + (with_extension ? strlen(f->extension) : 0);
    if (kept <= f->kept_bytes)
        return 1;
    *why = "is " + std::to_string(kept) + " bytes";
    if (with_extension)
        *why += std::string(" with \"") + f->extension + "\"";
    *why += "; the engine keeps " + std::to_string(f->kept_bytes);
    return 0;
}
