// The files the engine itself reads by fixed name: the pictures, masks and
// hit maps of the start-up, the message window, the weather and the system
// screens, the textures of the Direct3D dialog and the system sounds. The
// loaders take their names from this table, and the game checker
// (tools/gamecheck) reads it whole. Owns `interface_files`.
#pragma once
#include <cstddef>

enum InterfaceFileKind {
    INTERFACE_PICTURE, // a colour container (".gux"): image 1 and up
    INTERFACE_MASK,    // an 8-bit container: masks or a hit map
    INTERFACE_TEXTURE, // a DOVF container of the texture sprites' archive
    INTERFACE_SOUND,   // an Ogg Vorbis stream of the effect sounds' archive
};

// When the engine reads the file, and what it does without it.
enum InterfaceFileNeed {
    NEED_START,    // game start-up; the game does not start without it
    NEED_SCREEN,   // opening a system screen; the screen does not open
    NEED_EFFECT,   // an effect or a sound of the menus; it stays off
    NEED_SELECTED, // only once the scripts select it (selector below)
};

// The selector of a NEED_SELECTED file (or of further numbers of a numbered
// one): a script variable, or the type operand of the transition instruction.
enum { SELECTOR_NONE = 0, SELECTOR_TRANSITION_TYPE = -1 };

enum InterfaceFileId : int;

struct InterfaceFile {
    InterfaceFileId id;     // its index in interface_files
    const char *name;       // "%d" stands for each number first..last, "%s" for
                            // the petal names of the game data (0..2)
    int first, last;        // 0, 0 for a name without a number
    InterfaceFileKind kind;
    const char *archive;    // null: where the kind is read from (a picture or
                            // mask from the archive its name routes to, a
                            // texture from "Chip_3D.arc", a sound from "se.arc")
    InterfaceFileNeed need;
    int selector;           // SELECTOR_NONE, SELECTOR_TRANSITION_TYPE or a variable
    int selected;           // the value that selects it; -1: the value is the number
    const char *use;        // what reads it
};

enum InterfaceFileId : int {
    // Game start-up, in its order.
    INTERFACE_CLICK_WAIT_PICTURE,
    INTERFACE_SNOW_PICTURE,
    INTERFACE_RAIN_PICTURE,
    INTERFACE_RAIN2_PICTURE,
    INTERFACE_RAIN3_PICTURE,
    INTERFACE_SUN_PICTURE,
    INTERFACE_PETAL_PICTURES, // large, medium, small
    INTERFACE_LIGHT_PICTURE,
    INTERFACE_SKIN_FRAMES,
    INTERFACE_SKIN_FRAME_MASKS,
    INTERFACE_SKIN_HIT_MAP,
    INTERFACE_CHOICE_BAR,
    INTERFACE_CHOICE_BAR_MASK,
    INTERFACE_CHOICE_BAR_HOVER,
    INTERFACE_CHOICE_BAR_HOVER_MASK,
    INTERFACE_BUILTIN_RULE_MASK,
    INTERFACE_SNOW_MASK,
    INTERFACE_RAIN_MASK,
    INTERFACE_RAIN3_MASK,
    INTERFACE_SUN_MASK,
    INTERFACE_PETAL_MASKS,
    INTERFACE_PAGE_PICTURE,
    INTERFACE_PAGE_MASK,
    INTERFACE_MENU_TINT_PICTURE,
    INTERFACE_NEW_MARK_PICTURE,
    INTERFACE_CLICK_WAIT_MASK,
    INTERFACE_MENU_TINT_MASK,
    INTERFACE_NEW_MARK_MASK,
    INTERFACE_COLOURED_WAVE_MASK,
    INTERFACE_CHAT_FRAME_MASK,
    INTERFACE_NOISE_PICTURE,
    INTERFACE_CHAT_FRAME_PICTURE,
    INTERFACE_FOG_MASK,
    INTERFACE_FAIRY_PICTURE,
    INTERFACE_FAIRY_MASK,
    // The screen frames the scripts select.
    INTERFACE_SEPIA_FRAME_PICTURE,
    INTERFACE_SEPIA_FRAME_MASK,
    INTERFACE_TV_FRAME_PICTURE,
    INTERFACE_TV_FRAME_MASK,
    // The system screens.
    INTERFACE_SAVE_PICTURES,
    INTERFACE_SAVE_MASKS,
    INTERFACE_SAVE_HIT_MAP,
    INTERFACE_LOAD_PICTURES,
    INTERFACE_LOAD_MASKS,
    INTERFACE_LOAD_HIT_MAP,
    INTERFACE_SHORTCUT_PICTURES,
    INTERFACE_SHORTCUT_MASKS,
    INTERFACE_SHORTCUT_HIT_MAP,
    INTERFACE_CONFIG_PICTURES,
    INTERFACE_CONFIG_MASKS,
    INTERFACE_CONFIG_OVERLAY,
    INTERFACE_CONFIG_OVERLAY_MASK,
    INTERFACE_CONFIG_PAGE_HIT_MAPS,
    INTERFACE_BACKLOG_PICTURES,
    INTERFACE_BACKLOG_MASKS,
    INTERFACE_BACKLOG_HIT_MAP,
    INTERFACE_BACKLOG_HIGHLIGHT,
    INTERFACE_BACKLOG_HIGHLIGHT_MASK,
    INTERFACE_KEYWORD_LIST_PICTURES,
    INTERFACE_KEYWORD_LIST_MASKS,
    INTERFACE_KEYWORD_LIST_HIT_MAP,
    INTERFACE_KEYWORD_DETAIL_PICTURES,
    INTERFACE_KEYWORD_DETAIL_MASKS,
    INTERFACE_KEYWORD_DETAIL_HIT_MAP,
    INTERFACE_YESNO_PICTURES,
    INTERFACE_YESNO_MASKS,
    INTERFACE_YESNO_HIT_MAP,
    // The yes/no dialog of the Direct3D transition.
    INTERFACE_DIALOG_FILTER_TEXTURE,
    INTERFACE_DIALOG_TEXTURES,
    // The system sounds.
    INTERFACE_CURSOR_SOUND,
    INTERFACE_CLICK_SOUND,
    INTERFACE_CANCEL_SOUND,
    INTERFACE_FILE_COUNT,
};

// Indexed by InterfaceFileId.
extern const InterfaceFile interface_files[INTERFACE_FILE_COUNT];

// The name of a file without a number or petal name.
inline const char *interface_file(InterfaceFileId id)
{
    return interface_files[id].name;
}

// The name of file id with number (a petal's index for a "%s" name) into
// out (size bytes). 1, or 0 when it does not fit.
int format_interface_file(InterfaceFileId id, int number, char *out, size_t size);
