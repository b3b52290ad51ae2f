// The scripts of the game: every ".ryk" of "ORU.ARC", "ORU+.ARC" and the
// install folder, read as load_script reads it (the loose file before the
// patch archive before the base archive) and walked instruction by
// instruction through the interpreter's decoder. Each instruction that names
// a file is checked by the engine's check of what its handler would load.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <unistd.h>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/interface_files.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/mat_animation.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "scene/weather.h"
#include "screens/click_map.h"
#include "script/opcode_table.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "text/message_window.h"
#include "tools/gamecheck/gamecheck.h"

namespace {

// What a string operand names, as the instruction's handler loads it.
enum NamedUse {
    NAMES_SCRIPT,
    NAMES_MUSIC,
    NAMES_SOUND_EFFECT,
    NAMES_VOICE,
    NAMES_BACKGROUND,
    NAMES_SPRITE,
    NAMES_ANIMATION,
    NAMES_CLICK_MAP,
    NAMES_TOP_IMAGE,
    NAMES_RULE_MASK,
    NAMES_WEATHER_MASK,
    NAMES_MOVIE,
    NAMES_FACE,
    NAMES_INSET,
    NAMES_EFFECT_ANIMATION,
    NAMES_PARTS,
    NAMES_OVERLAY,
};

// Per instruction: its name operand, and the operands the load also takes
// (a layer or sprite number, a movie's mode; the diff-image bits), -1 for none.
struct NamedFile {
    const char *mnemonic;
    NamedUse use;
    int name;
    int number;
    int diffs;
};

const NamedFile named_files[] = {
    {"goto_script", NAMES_SCRIPT, 0, -1, -1},
    {"call", NAMES_SCRIPT, 0, -1, -1},
    {"bgm", NAMES_MUSIC, 5, -1, -1},
    {"voice", NAMES_VOICE, 6, -1, -1},
    {"voice2", NAMES_VOICE, 6, -1, -1},
    {"se", NAMES_SOUND_EFFECT, 9, -1, -1},
    {"layer_anim", NAMES_ANIMATION, 4, 0, -1},
    {"bg", NAMES_BACKGROUND, 4, -1, 2},
    {"sprite", NAMES_SPRITE, 6, 0, 3},
    {"click_map", NAMES_CLICK_MAP, 0, -1, -1},
    {"top_image", NAMES_TOP_IMAGE, 3, -1, -1},
    {"rule_mask", NAMES_RULE_MASK, 0, -1, -1},
    {"weather_mask", NAMES_WEATHER_MASK, 0, -1, -1},
    {"movie", NAMES_MOVIE, 1, 0, -1},
    {"face", NAMES_FACE, 0, -1, -1},
    {"inset", NAMES_INSET, 4, -1, 2},
    {"mat_load", NAMES_EFFECT_ANIMATION, 2, -1, -1},
    {"parts", NAMES_PARTS, 3, -1, -1},
    {"overlay", NAMES_OVERLAY, 1, -1, -1},
};

enum {
    VAR_OP_SET = 1,          // the variable instruction's sub-op that sets a value
    MOVIE_MODE_LAST = 3,     // the movie instruction ignores other modes
};

// The named files by opcode, from the opcode table (built once).
const NamedFile *named_by_opcode[256];

int build_named_files()
{
    for (const NamedFile &f : named_files) {
        const OpcodeInfo *info = find_mnemonic(f.mnemonic);
        if (!info || info->operands[f.name] != OPERAND_STRING) {
            fprintf(stderr, "gamecheck: %s has no name operand %d in the opcode table\n", f.mnemonic, f.name);
            return 0;
        }
        named_by_opcode[info->opcode] = &f;
    }
    return 1;
}

// name into field (capacity bytes with its terminator); 0 when it does not fit.
int copy_field(char *field, size_t capacity, const char *name)
{
    size_t n = strnlen(name, capacity);
    if (n >= capacity)
        return 0;
    memcpy(field, name, n + 1);
    return 1;
}

// A name that does not fit the engine's record: refused before any lookup.
int refuse(const char *name, const char *extension, char *failed)
{
    snprintf(failed, CHECKED_NAME_BYTES, "%s%s", name, extension);
    return 0;
}

int check_script_file(const char *name, char *failed)
{
    ScriptText text;
    int ok = read_script_text(name, &text);
    free_script_text(&text);
    return ok || refuse(name, ".ryk", failed);
}

int check_sound_file(SoundSource source, const char *name, size_t field, char *failed)
{
    char file[BGM_NAME_BYTES];
    if (!form_sound_file_name(name, file, field < sizeof file ? field : sizeof file))
        return refuse(name, "", failed);
    snprintf(failed, CHECKED_NAME_BYTES, "%.*s", CHECKED_NAME_BYTES - 1, file);
    return find_sound_archive(source, file) != nullptr;
}

int check_layer_image(int layer, const char *name, uint32_t diffs, char *failed)
{
    Layer l = {};
    if (!copy_field(l.name, sizeof l.name, name))
        return refuse(name, ".gux", failed);
    l.diff_mask = diffs;
    return check_layer_files(layer, &l, nullptr, failed);
}

int check_inset(const char *name, uint32_t diffs, int top, char *failed)
{
    InsetPanel panel = {};
    TopImage image = {};
    if (top) {
        image.top_shown = 1;
        if (!copy_field(image.top_name, sizeof image.top_name, name))
            return refuse(name, ".gux", failed);
    } else {
        panel.panel_diff_mask = diffs;
        if (!copy_field(panel.panel_name, sizeof panel.panel_name, name))
            return refuse(name, ".gux", failed);
    }
    return check_inset_files(&panel, &image, failed);
}

int check_click_map(const char *name, char *failed)
{
    std::string file = std::string(name) + ".tbl";
    return check_click_map_files(file.c_str(), select_image_archive(file.c_str()), failed);
}

// The engine's check of what the instruction's handler loads.
int check_named(const NamedFile &f, const Instruction &ins, char *failed)
{
    const char *name = ins.strings[f.name];
    int number = f.number >= 0 ? ins.args[f.number] : 0;
    uint32_t diffs = f.diffs >= 0 ? (uint32_t)ins.args[f.diffs] : 0;
    switch (f.use) {
    case NAMES_SCRIPT: return check_script_file(name, failed);
    case NAMES_MUSIC: return check_sound_file(SOUND_SOURCE_MUSIC, name, BGM_NAME_BYTES, failed);
    case NAMES_SOUND_EFFECT: return check_sound_file(SOUND_SOURCE_EFFECT, name, SE_NAME_BYTES, failed);
    case NAMES_VOICE: return check_sound_file(SOUND_SOURCE_VOICE, name, SE_NAME_BYTES, failed);
    case NAMES_BACKGROUND: return check_layer_image(0, name, diffs, failed);
    case NAMES_SPRITE: return check_layer_image(number + 1, name, diffs, failed);
    case NAMES_ANIMATION: return check_layer_animation_files(number, name, failed);
    case NAMES_CLICK_MAP: return check_click_map(name, failed);
    case NAMES_TOP_IMAGE: return check_inset(name, 0, 1, failed);
    case NAMES_RULE_MASK: return check_script_rule_mask_file(name, failed);
    case NAMES_WEATHER_MASK: return check_weather_mask_file(name, select_weather_mask_archive(name), failed);
    case NAMES_MOVIE: return check_movie_file(name, failed);
    case NAMES_FACE: return check_face_files(name, failed);
    case NAMES_INSET: return check_inset(name, diffs, 0, failed);
    case NAMES_EFFECT_ANIMATION: return check_mat_slot_files(name, failed);
    case NAMES_PARTS: return check_parts_image_files(name, failed);
    case NAMES_OVERLAY: return check_overlay_files(name, failed);
    }
    return 1;
}

// "START.ryk at 120: sprite" for the report.
std::string instruction_need(const char *script, uint32_t offset, const char *mnemonic)
{
    return big5_to_utf8(script) + ".ryk at " + std::to_string(offset) + ": " + mnemonic;
}

void check_named_file(const char *script, const NamedFile &f, const Instruction &ins)
{
    // Operands the handler refuses before it loads anything.
    if (f.use == NAMES_SPRITE && (ins.args[f.number] < 0 || ins.args[f.number] >= SPRITE_COUNT)) {
        report_problem("no sprite " + std::to_string(ins.args[f.number]) + " (0.." + std::to_string(SPRITE_COUNT - 1) +
                       ") for " + instruction_need(script, ins.offset, f.mnemonic));
        return;
    }
    if (f.use == NAMES_MOVIE && (ins.args[f.number] < 0 || ins.args[f.number] > MOVIE_MODE_LAST))
        return;
    // What the check depends on: the name, the diff images, and whether the
    // layer is the background or a sprite (every sprite layer routes alike).
    int number = f.number >= 0 ? ins.args[f.number] : 0;
    if (f.use == NAMES_MOVIE || f.use == NAMES_SPRITE || (f.use == NAMES_ANIMATION && number >= 1 && number < LAYER_COUNT))
        number = f.use == NAMES_MOVIE ? 0 : 1;
    std::string key = std::to_string(f.use) + "/" + std::to_string(number) + "/" +
                      std::to_string(f.diffs >= 0 ? (uint32_t)ins.args[f.diffs] : 0) + "/" +
                      lower_name(ins.strings[f.name]);
    check_needed(key, instruction_need(script, ins.offset, f.mnemonic),
                 [&](char *failed) { return check_named(f, ins, failed); });
}

// A variable set to a constant may select a numbered interface file.
void note_variable_set(int32_t sub_op, int32_t var, int32_t value_is_var, int32_t value)
{
    if (sub_op == VAR_OP_SET && !value_is_var)
        note_selection(var, value);
}

void check_choice_items(const char *script, const uint8_t *body, uint32_t size, const Instruction &ins)
{
    uint32_t offset = first_choice_item_offset(&ins);
    for (int n = 0; n < choice_item_count(&ins); n++) {
        ChoiceItemOperands item;
        if (decode_choice_item(body, size, offset, &item) != DECODE_OK)
            return;
        const int32_t *type_args = item.args + CHOICE_TYPE_OPERANDS;
        if (item.args[CHOICE_TYPE] == CHOICE_ITEM_SET_VAR)
            note_variable_set(type_args[0], type_args[1], type_args[2], type_args[3]);
        if (item.args[CHOICE_TYPE] == CHOICE_ITEM_LOAD_SCRIPT) {
            const char *name = item.strings[CHOICE_TYPE_OPERANDS];
            check_needed(std::to_string(NAMES_SCRIPT) + "/0/0/" + lower_name(name),
                         instruction_need(script, item.offset, "choice item"),
                         [&](char *failed) { return check_script_file(name, failed); });
        }
        offset += item.length;
    }
}

void walk_script(const char *name)
{
    ScriptText text = {};
    if (!check_needed(std::to_string(NAMES_SCRIPT) + "/0/0/" + lower_name(name), "a script of the game",
                      [&](char *failed) {
                          return read_script_text(name, &text) || refuse(name, ".ryk", failed);
                      }))
        return;
    if (!text.buffer && !read_script_text(name, &text))
        return;
    const uint8_t *body = text.buffer;
    uint32_t size = (uint32_t)text.body_size;
    for (uint32_t offset = 0; offset < size;) {
        Instruction ins;
        DecodeResult result = decode_instruction(body, size, offset, &ins);
        if (result != DECODE_OK) {
            report_problem(big5_to_utf8(name) + ".ryk at " + std::to_string(offset) + ": " +
                           (result == DECODE_UNDEFINED ? "an undefined opcode" : "an instruction cut by the end") +
                           "; the rest of the script is not checked");
            break;
        }
        if (const NamedFile *f = named_by_opcode[ins.opcode])
            check_named_file(name, *f, ins);
        if (!strcmp(ins.info->mnemonic, "var"))
            note_variable_set(ins.args[0], ins.args[1], ins.args[2], ins.args[3]);
        if (!strcmp(ins.info->mnemonic, "transition"))
            note_selection(SELECTOR_TRANSITION_TYPE, ins.args[0]);
        if (!strcmp(ins.info->mnemonic, "choice"))
            check_choice_items(name, body, size, ins);
        offset += ins.length;
    }
    free_script_text(&text);
}

// The script names of the ".ryk" group of an archive of the install folder.
void add_archive_scripts(const char *archive_name, std::map<std::string, std::string> *names)
{
    std::string native;
    int fd = -1;
    uint64_t size = 0;
    if (!resolve_game_path(archive_name, &native) ||
        open_checked_descriptor(native, ARCHIVE_MAX_BYTES, &fd, &size) != FILE_CHECK_OK)
        return;
    ArchiveTable table;
    if (!read_archive_table(fd, size, &table)) {
        report_problem(std::string(archive_name) + ": not an archive the engine reads");
    } else {
        for (const ArchiveGroup &g : table.groups) {
            if (lower_name(g.ext) != "ryk")
                continue;
            for (uint32_t i = 0; i < g.file_count; i++) {
                const char *name = table.records[g.first_record + i].name;
                names->emplace(lower_name(name), name);
            }
            break; // only the first group of an extension is ever searched
        }
    }
    close(fd);
}

// The loose ".ryk" files of the install folder.
void add_loose_scripts(std::map<std::string, std::string> *names)
{
    DIR *d = opendir(".");
    if (!d)
        return;
    while (dirent *e = readdir(d)) {
        std::string name = utf8_to_big5(e->d_name);
        if (name.size() > 4 && lower_name(name.substr(name.size() - 4)) == ".ryk") {
            name.resize(name.size() - 4);
            names->emplace(lower_name(name), name);
        }
    }
    closedir(d);
}

} // namespace

void check_scripts()
{
    if (!build_named_files())
        return report_problem("the checker's table of instructions does not match the engine's");
    std::map<std::string, std::string> names;
    add_archive_scripts("ORU.ARC", &names);
    add_archive_scripts("ORU+.ARC", &names);
    add_loose_scripts(&names);
    // The story starts with "START".
    check_needed(std::to_string(NAMES_SCRIPT) + "/0/0/start", "the game's start",
                 [&](char *failed) { return check_script_file("START", failed); });
    // The menus' return to the title loads "title".
    check_needed(std::to_string(NAMES_SCRIPT) + "/0/0/title", "the return to the title",
                 [&](char *failed) { return check_script_file("title", failed); });
    for (const auto &entry : names)
        walk_script(entry.second.c_str());
}
