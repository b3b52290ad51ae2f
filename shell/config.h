// The registry configuration and the save folder: load_config/save_config over
// the key "software\Varnholt\sorvane_c" into config_values
// (common/config_record.h), the helpers that open the settings keys, the
// message accessors, and the save folder. Owns message_window_home,
// save_folder and save_file_extension.
#pragma once
#include <cstdint>

#include "platform/registry.h"

// Key paths below "software\".
#define CONFIG_KEY_SUBPATH "Varnholt\\sorvane_c"
#define DISPLAY_KEY_SUBPATH "Varnholt\\sorvane_c_Disp"

struct WindowPoint {
    int32_t x, y;
};

// MsgPos as loaded: where screen effects put the message window back to.
// load_config keeps both coordinates within -MSG_POS_LIMIT..MSG_POS_LIMIT,
// far past every edge of the 800 x 600 screen.
extern WindowPoint message_window_home;
enum { MSG_POS_LIMIT = 10000 };

// The save folder (Big5 engine path, '/' separated) and the save files'
// extension, both set by setup_save_folder.
extern char save_folder[260];
extern char save_file_extension[256];

// Bytes that the save files' names need behind save_folder: "\save105." with
// the extension and the terminator.
enum { SAVE_NAME_ROOM = 30 };

// Reads every value of the configuration key into config_values (missing
// values stay as they are, 0 at start-up; WndPos, when missing, centres the
// window on the Adapter monitor). 0 when the key cannot be opened.
int load_config();

// Writes the changeable values back into the key (only when it exists).
// 1, or 0 when the key's file could not be written.
int save_config();

// "software\" followed by subpath.
void settings_key_path(const char *subpath, char *out, unsigned size);

// Opens HKEY_CURRENT_USER\software\subpath, creating it when missing; null
// when neither works. close_settings_key writes what was changed (null is fine).
RegistryKey *open_settings_key(const char *subpath);
void close_settings_key(RegistryKey *key);

// Removes the temporaries that writes of the two settings keys' files left
// when the program was killed mid-write. Returns how many.
int remove_settings_temporaries();

// MsgSpeed (2 while the script locks input).
int get_message_speed();

// MsgPos kept inside the screen: x 0 when the 800-wide window would pass the
// right edge, y 400 when the 200-high window would pass the bottom.
WindowPoint get_message_window_position();

// Makes the save folder $XDG_DATA_HOME/Varnholt/sorvane (the Saved Games
// branch) and sets save_file_extension. 0, with save_folder empty, when no
// data folder is known, the folder cannot be made, or its path cannot be
// written in Big5 or leaves no room for the save files' names.
int setup_save_folder();
