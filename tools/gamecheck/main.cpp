// gamecheck: checks a game folder as the engine would read it.
//   gamecheck GAME_DIR
// Every compiled script (ORU.ARC, ORU+.ARC and loose ".ryk" files) is walked
// through the interpreter's decoder; every picture, mask, animation, click
// map, occlusion bitmap, effect animation, sound, voice, movie and script an
// instruction names is checked by the engine's own check of what its loader
// reads, from the archive its name routes to. So are the files of the
// engine's table of fixed files (common/interface_files.h) and the data files
// of the install folder. Each missing or unreadable file is printed with what
// needs it and where the engine looked for it.
// Exit status 0 when everything is there, 1 otherwise.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/game_data.h"
#include "common/interface_files.h"
#include "graphics/texture_sprite.h"
#include "media/pan_table.h"
#include "media/sound_system.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "text/glossary_texts.h"
#include "tools/gamecheck/gamecheck.h"

static std::set<std::pair<int, int>> selections;

void note_selection(int selector, int value)
{
    selections.insert({selector, value});
}

// Every image of a container as the plane or mask loaders read it.
static int check_container(const InterfaceFile &f, const char *name, char *failed)
{
    if (f.kind == INTERFACE_SOUND) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", name);
        return find_sound_archive(SOUND_SOURCE_EFFECT, name) != nullptr;
    }
    if (f.kind == INTERFACE_TEXTURE) {
        ImageContainer c = open_image_container(TEXTURE_SPRITE_ARCHIVE, name);
        int ok = c.error == 0 && c.kind == CONTAINER_DOVF && c.image_count >= 1;
        close_image_container(&c);
        snprintf(failed, CHECKED_NAME_BYTES, "%s", name);
        return ok;
    }
    const char *archive = f.archive ? f.archive : select_image_archive(name);
    int count = count_container_images(archive, name);
    snprintf(failed, CHECKED_NAME_BYTES, "%s", name);
    if (count <= 0)
        return 0;
    for (int k = 1; k <= count; k++) {
        int ok = f.kind == INTERFACE_PICTURE ? check_image_file(name, k, archive, 0, nullptr, failed)
                                             : check_mask_file(archive, name, k, nullptr, failed);
        if (!ok)
            return 0;
    }
    return 1;
}

static const char *need_text(InterfaceFileNeed need)
{
    switch (need) {
    case NEED_START: return "read at start-up";
    case NEED_SCREEN: return "read when the screen opens";
    case NEED_EFFECT: return "read by the engine";
    case NEED_SELECTED: return "selected by the scripts";
    }
    return "";
}

static void check_interface_number(const InterfaceFile &f, int number, int selected)
{
    char name[64];
    if (!format_interface_file(f.id, number, name, sizeof name))
        return;
    std::string need = std::string(f.use) + ", " + (selected ? need_text(NEED_SELECTED) : need_text(f.need));
    check_needed("interface/" + lower_name(name), need,
                 [&](char *failed) { return check_container(f, name, failed); });
}

void check_interface_files()
{
    for (const InterfaceFile &f : interface_files) {
        if (f.need != NEED_SELECTED)
            for (int n = f.first; n <= f.last; n++)
                check_interface_number(f, n, 0);
        if (f.selector == SELECTOR_NONE)
            continue;
        for (const auto &[selector, value] : selections) {
            if (selector != f.selector)
                continue;
            if (f.selected < 0)
                check_interface_number(f, value, 1);
            else if (value == f.selected)
                for (int n = f.first; n <= f.last; n++)
                    check_interface_number(f, n, 1);
        }
    }
}

// The data files of the install folder: each read by the engine's reader.
static int check_data_files()
{
    std::string native, error;
    if (!resolve_game_path("gamedata.txt", &native))
        report_note("gamedata.txt is not there: the engine keeps its own tables (those of the demo)");
    if (!load_game_data("gamedata.txt", &error)) {
        report_problem("gamedata.txt: " + error);
        return 0;
    }
    if (!resolve_game_path("tips.dat", &native))
        report_note("tips.dat is not there: the glossary stays empty");
    else if (!load_tips_file())
        report_problem("tips.dat: the engine cannot read the glossary");
    free_keyword_texts(&keyword_texts);
    if (!resolve_game_path("pan.dat", &native))
        report_note("pan.dat is not there: voices that follow their sprite play from the middle");
    else if (!load_pan_table())
        report_problem("pan.dat: the engine cannot read the pan table");
    free_pan_table();
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: gamecheck GAME_DIR\n");
        return 1;
    }
    // The install folder becomes the current directory, as at game start-up.
    // The engine keeps InstallDir as Big5 text.
    char native[PATH_MAX];
    std::string folder = realpath(argv[1], native) ? utf8_to_big5(native) : "";
    if (folder.empty() || folder.size() >= sizeof config_values.InstallDir ||
        !set_current_directory(folder.c_str())) {
        fprintf(stderr, "gamecheck: cannot use the folder %s\n", argv[1]);
        return 1;
    }
    snprintf(config_values.InstallDir, sizeof config_values.InstallDir, "%s", folder.c_str());
    if (check_data_files()) {
        check_scripts();
        check_interface_files();
    }
    int problems = print_report();
    if (problems == 0)
        return 0;
    fprintf(stderr, "gamecheck: %d problem%s in %s\n", problems, problems == 1 ? "" : "s", argv[1]);
    return 1;
}
