// The system actions that wait for the yes/no dialog (quit, title, overwrite
// save, load), the executor that carries them out once per frame, the window
// close request turned into the quit question, the return to the title and
// the script error box. Owns `system_requests`.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct SystemRequests {
    int32_t quit;
    int32_t title;
    int32_t overwrite_save; // the slot under the save screen's cursor
    int32_t load;
    int32_t load_slot;      // a normal or quick slot, or 200 + n for auto slot n
    int32_t warp_back;      // the cursor goes back where the dialog's click left it
};

extern SystemRequests system_requests;

enum { AUTO_LOAD_SLOT_BASE = 200 };

// Once per frame from the frame timers: the decided request, then a pending
// window-close request.
void run_confirmed_actions(PlatformWindow *window);

// What the scene holds, let go as the return to the title lets it go: the
// inset panel, the parts images, the layers, the top image, the weather's
// bitmap, the effect animations, the ticker and the crosshairs.
void release_scene_pictures();

// The game back at its title script; from_screen: the save/load screen or
// the backlog was open. 1, or 0 when the title script cannot be loaded.
int reset_to_title(int32_t from_screen);

// The quick load's question from the story (the message window's button or
// key): the load request for the newest quick slot, the dialog of kind 5
// over the dimmed scene with the clock paused. 1 when asked (or, with the
// Dialog setting off, answered), 0 when there is no quick slot.
int ask_quick_load(int32_t by_key);

// The script error box: code 1 no memory, 2 file (name) not opened, 3 movie
// failed, other unknown; not while the game is closing.
void show_script_error(int32_t code, PlatformWindow *window, const char *file_name);

// The sound that confirms a decision: the cancel sound for a cancelled
// dialog, none for yes to the quit question, else the click sound (a
// SystemSound, -1 for none).
int confirmed_action_sound(int32_t selection, int32_t quit_requested);
