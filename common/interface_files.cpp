// The table of the files the engine reads by fixed name, in the order of
// InterfaceFileId, and the names of its numbered and petal entries.
#include "common/interface_files.h"

#include <cstdio>
#include <cstring>

#include "common/game_data.h"
#include "common/script_vars.h"

// Describes in one constant table which files the engine opens by name, when it needs them and
// what selects them, and turns a row into a real file name. Callers index the table directly by
// id, so the position of a row is part of its meaning and is checked at compile time. Names
// without a placeholder can be used as they stand; the others go through the formatter, which
// fills in a number or a petal name taken from game_data. Petal names are looked up on each call,
// so names formatted before the game data file is loaded come from the defaults.
enum { SHATTER_TRANSITION = 47 }; // the transition the Direct3D effect draws

// Short names that keep the rows readable; they are undefined again right after the table so that
// such common words do not leak into the code below.
#define PICTURE INTERFACE_PICTURE
#define MASK INTERFACE_MASK
#define TEXTURE INTERFACE_TEXTURE
#define SOUND INTERFACE_SOUND
// Fills two fields at once, selector and selected, so a row uses it in place of both. A row with a
// real selector writes the pair out, as in VAR_SCREEN_FRAME, 2.
#define NONE SELECTOR_NONE, 0

constexpr InterfaceFile interface_files[INTERFACE_FILE_COUNT] = {
    {INTERFACE_CLICK_WAIT_PICTURE, "clkwait.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the click-wait icon"},
    {INTERFACE_SNOW_PICTURE, "snow.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the snow"},
    {INTERFACE_RAIN_PICTURE, "rain.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the rain"},
    {INTERFACE_RAIN2_PICTURE, "rain2.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the rain"},
    {INTERFACE_RAIN3_PICTURE, "rain3.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the rain"},
    {INTERFACE_SUN_PICTURE, "sun.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the sunlight"},
    {INTERFACE_PETAL_PICTURES, "%s.gux", 0, 2, PICTURE, nullptr, NEED_START, NONE, "the petals (game data)"},
    {INTERFACE_LIGHT_PICTURE, "light.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the lights"},
    // Skin 0 at start-up; the scripts select others through variable 978.
    {INTERFACE_SKIN_FRAMES, "WinBase%d.gux", 0, 0, PICTURE, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the message window's skin"},
    {INTERFACE_SKIN_FRAME_MASKS, "WinBase%d.msk", 0, 0, MASK, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the message window's skin"},
    {INTERFACE_SKIN_HIT_MAP, "Winip%d.msk", 0, 0, MASK, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the message window's buttons"},
    {INTERFACE_CHOICE_BAR, "SelWnd%d0.gux", 0, 0, PICTURE, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the choice bar"},
    {INTERFACE_CHOICE_BAR_MASK, "SelWnd%d0.msk", 0, 0, MASK, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the choice bar"},
    {INTERFACE_CHOICE_BAR_HOVER, "SelWnd%d1.gux", 0, 0, PICTURE, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the hovered choice bar"},
    {INTERFACE_CHOICE_BAR_HOVER_MASK, "SelWnd%d1.msk", 0, 0, MASK, nullptr, NEED_START, VAR_WINDOW_SKIN, -1,
     "the hovered choice bar"},
    {INTERFACE_BUILTIN_RULE_MASK, "SaveEf.msk", 0, 0, MASK, nullptr, NEED_START, NONE,
     "the rule of the menus' fades and transitions 127..145"},
    {INTERFACE_SNOW_MASK, "snow.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the snow"},
    {INTERFACE_RAIN_MASK, "rain.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the rain"},
    {INTERFACE_RAIN3_MASK, "rain3.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the rain"},
    {INTERFACE_SUN_MASK, "sun.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the sunlight"},
    {INTERFACE_PETAL_MASKS, "%s.msk", 0, 2, MASK, nullptr, NEED_START, NONE, "the petals (game data)"},
    {INTERFACE_PAGE_PICTURE, "novel.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the page mode's page"},
    {INTERFACE_PAGE_MASK, "novel.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the page mode's page"},
    {INTERFACE_MENU_TINT_PICTURE, "tdfilt.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the menus' tint"},
    {INTERFACE_NEW_MARK_PICTURE, "new.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE,
     "the glossary's mark of new keywords"},
    {INTERFACE_CLICK_WAIT_MASK, "clkwait.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the click-wait icon"},
    {INTERFACE_MENU_TINT_MASK, "tdfilt.msk", 0, 0, MASK, nullptr, NEED_EFFECT, NONE, "the menus' tint"},
    {INTERFACE_NEW_MARK_MASK, "new.msk", 0, 0, MASK, nullptr, NEED_EFFECT, NONE,
     "the glossary's mark of new keywords"},
    {INTERFACE_COLOURED_WAVE_MASK, "fog.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the coloured wave"},
    {INTERFACE_CHAT_FRAME_MASK, "chatwnd.msk", 0, 0, MASK, nullptr, NEED_START, NONE, "the chat frame of sprites"},
    {INTERFACE_NOISE_PICTURE, "chatns.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE, "the noise of sprites"},
    {INTERFACE_CHAT_FRAME_PICTURE, "chatwnd.gux", 0, 0, PICTURE, nullptr, NEED_START, NONE,
     "the chat frame of sprites"},
    {INTERFACE_FOG_MASK, "fog.msk", 0, 0, MASK, "chip.arc", NEED_EFFECT, NONE, "the fog"},
    {INTERFACE_FAIRY_PICTURE, "fairy.gux", 0, 0, PICTURE, "effect.arc", NEED_EFFECT, NONE, "the fairy dust"},
    {INTERFACE_FAIRY_MASK, "fairy.msk", 0, 0, MASK, "effect.arc", NEED_EFFECT, NONE, "the fairy dust"},
    {INTERFACE_SEPIA_FRAME_PICTURE, "sepfrm.gux", 0, 0, PICTURE, nullptr, NEED_SELECTED, VAR_SCREEN_FRAME, 2,
     "the sepia screen frame"},
    {INTERFACE_SEPIA_FRAME_MASK, "sepfrm.msk", 0, 0, MASK, nullptr, NEED_SELECTED, VAR_SCREEN_FRAME, 2,
     "the sepia screen frame"},
    {INTERFACE_TV_FRAME_PICTURE, "tvfrm.gux", 0, 0, PICTURE, nullptr, NEED_SELECTED, VAR_SCREEN_FRAME, 3,
     "the television screen frame"},
    {INTERFACE_TV_FRAME_MASK, "tvfrm.msk", 0, 0, MASK, nullptr, NEED_SELECTED, VAR_SCREEN_FRAME, 3,
     "the television screen frame"},
    {INTERFACE_SAVE_PICTURES, "save.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the save screen"},
    {INTERFACE_SAVE_MASKS, "save.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the save screen"},
    {INTERFACE_SAVE_HIT_MAP, "saveip.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the save screen"},
    {INTERFACE_LOAD_PICTURES, "load.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the load screen"},
    {INTERFACE_LOAD_MASKS, "load.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the load screen"},
    {INTERFACE_LOAD_HIT_MAP, "loadip.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the load screen"},
    {INTERFACE_SHORTCUT_PICTURES, "shortcut.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the shortcut menu"},
    {INTERFACE_SHORTCUT_MASKS, "shortcut.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the shortcut menu"},
    {INTERFACE_SHORTCUT_HIT_MAP, "shortip.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the shortcut menu"},
    {INTERFACE_CONFIG_PICTURES, "cfgbg.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the config screen"},
    {INTERFACE_CONFIG_MASKS, "cfgbg.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the config screen"},
    {INTERFACE_CONFIG_OVERLAY, "cfgalpha.GUX", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the config screen"},
    {INTERFACE_CONFIG_OVERLAY_MASK, "cfgalpha.MSK", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the config screen"},
    {INTERFACE_CONFIG_PAGE_HIT_MAPS, "cfg_p%dm.msk", 1, 3, MASK, nullptr, NEED_SCREEN, NONE,
     "the config screen's pages"},
    {INTERFACE_BACKLOG_PICTURES, "blog.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE, "the backlog"},
    {INTERFACE_BACKLOG_MASKS, "blog.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the backlog"},
    {INTERFACE_BACKLOG_HIT_MAP, "blogip.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the backlog"},
    {INTERFACE_BACKLOG_HIGHLIGHT, "NmBase.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE,
     "the backlog's highlight"},
    {INTERFACE_BACKLOG_HIGHLIGHT_MASK, "NmBase.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE,
     "the backlog's highlight"},
    {INTERFACE_KEYWORD_LIST_PICTURES, "key_w.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword list"},
    {INTERFACE_KEYWORD_LIST_MASKS, "key_w.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword list"},
    {INTERFACE_KEYWORD_LIST_HIT_MAP, "key_wi.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword list"},
    {INTERFACE_KEYWORD_DETAIL_PICTURES, "key_d.gux", 0, 0, PICTURE, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword page"},
    {INTERFACE_KEYWORD_DETAIL_MASKS, "key_d.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword page"},
    {INTERFACE_KEYWORD_DETAIL_HIT_MAP, "key_di.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE,
     "the glossary's keyword page"},
    {INTERFACE_YESNO_PICTURES, "yesno%d.gux", 1, 6, PICTURE, nullptr, NEED_SCREEN, NONE, "the yes/no dialogs"},
    {INTERFACE_YESNO_MASKS, "yesno%d.msk", 1, 6, MASK, nullptr, NEED_SCREEN, NONE, "the yes/no dialogs"},
    {INTERFACE_YESNO_HIT_MAP, "yesnoip.msk", 0, 0, MASK, nullptr, NEED_SCREEN, NONE, "the yes/no dialogs"},
    {INTERFACE_DIALOG_FILTER_TEXTURE, "tdfilt.dov", 0, 0, TEXTURE, nullptr, NEED_SELECTED,
     SELECTOR_TRANSITION_TYPE, SHATTER_TRANSITION, "the yes/no dialog during the shatter transition"},
    {INTERFACE_DIALOG_TEXTURES, "YesNo%d.dov", 1, 6, TEXTURE, nullptr, NEED_SELECTED, SELECTOR_TRANSITION_TYPE,
     SHATTER_TRANSITION, "the yes/no dialog during the shatter transition"},
    {INTERFACE_CURSOR_SOUND, "sysse01.ogg", 0, 0, SOUND, nullptr, NEED_EFFECT, NONE, "the menus' cursor sound"},
    {INTERFACE_CLICK_SOUND, "sysse02.ogg", 0, 0, SOUND, nullptr, NEED_EFFECT, NONE,
     "the menus' click and the quick save"},
    {INTERFACE_CANCEL_SOUND, "sysse03.ogg", 0, 0, SOUND, nullptr, NEED_EFFECT, NONE, "the menus' cancel sound"},
};

#undef PICTURE
#undef MASK
#undef TEXTURE
#undef SOUND
#undef NONE

// Every row sits at its id.
static constexpr int rows_in_order()
{
    // Compares each id with its index. A forgotten row is caught too: the rows after it shift up
    // by one, and the unfilled last element is zero-initialised, so its id 0 cannot match its
    // index.
    for (int i = 0; i < INTERFACE_FILE_COUNT; i++)
        if (interface_files[i].id != i)
            return 0;
    return 1;
}
// A new id therefore needs its row at the same place in the table, or the build stops here instead
// of loaders quietly opening a neighbour's file.
static_assert(rows_in_order(), "interface_files must list its rows in the order of InterfaceFileId");

// Builds the name in the caller's buffer. The id is used as an index without a check, so it must
// be a real row and not INTERFACE_FILE_COUNT. The number is not compared with the row's first and
// last, since skin numbers chosen by scripts may lie beyond them.
int format_interface_file(InterfaceFileId id, int number, char *out, size_t size)
{
    const char *name = interface_files[id].name;
    int n;
    // The placeholder decides the argument's type: handing an int to "%s" or a pointer to "%d"
    // would be undefined behaviour. A row name may therefore hold at most one placeholder, and
    // only one of these two.
    if (strstr(name, "%s")) {
        // There are three petal names, so the number is checked before it indexes the array. With
        // the default game data, number 1 turns "%s.gux" into petal_m.gux.
        const char *petal = number >= 0 && number < 3 ? game_data.petal_images[number] : "";
        n = snprintf(out, size, name, petal);
    } else {
        // Number 2 turns "SelWnd%d0.gux" into SelWnd20.gux; the 0 after the placeholder is part of
        // the name. A name without a placeholder comes out unchanged, because snprintf ignores
        // surplus arguments.
        n = snprintf(out, size, name, number);
    }
    // snprintf returns the full length without the terminator, so n must be strictly below size.
    // WinBase0.gux has 12 characters: a 13-byte buffer gives 1, while a 12-byte one gives 0 and
    // holds a shortened name that must not be used. The sign is tested first because a negative
    // error result would turn into a huge value in the cast. The longest petal file name, 16 bytes
    // plus the extension, needs 21 bytes.
    return n >= 0 && (size_t)n < size;
}
