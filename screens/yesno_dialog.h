// The yes/no dialog that every irreversible system action asks through
// (overwrite, title, quit, load): its images, fades, hit test, selection and
// decision. Owns `yesno_dialog`.
#pragma once
#include <cstdint>

#include "archive/image_container.h"
#include "graphics/mask.h"

enum {
    YESNO_IMAGE_COUNT = 5,   // base, yes, no, yes selected, no selected
    YESNO_FIRST_PLANE = 721, // image i in plane 720 + i
    YESNO_X = 191,
    YESNO_Y = 180,
    YESNO_FADE_STEPS = 10,
    // The point the mouse cursor moves to when a dialog opens with the mouse.
    YESNO_CURSOR_X = 348,
    YESNO_CURSOR_Y = 360,
};

// Dialog kinds (the image set follows the kind).
enum YesNoKind {
    YESNO_OVERWRITE = 1,
    YESNO_TITLE = 2,
    YESNO_QUIT = 3,
    YESNO_TITLE_NO_SAVING = 4, // kind 2 while script variable 995 is set
    YESNO_LOAD = 5,
    YESNO_QUICK_LOAD = 6,      // kind 5 for a quick slot
};

// Selections.
enum {
    YESNO_NONE = -1,
    YESNO_YES = 0,
    YESNO_NO = 1,
    YESNO_CANCELLED = 3,
};

struct YesNoDialog {
    int32_t selection;
    int32_t hit_width, hit_height;
    int32_t open;     // up and taking input
    int32_t dirty;    // the selection changed since the last draw
    int32_t finished; // a decision waits for run_confirmed_actions
    MaskBuffer masks[YESNO_IMAGE_COUNT];
    MaskBuffer hit_map; // 0 nothing, 1 yes, 2 no
    ImageEntry placements[YESNO_IMAGE_COUNT];
    int32_t fade_step;      // 1..10
    int32_t fade_direction; // 1 in, 0 out
    int32_t fade_active;
    int32_t sounds_held; // the sounds paused under the input lock, until the decision
    int32_t paused_clock; // the question paused the game clock from the story, until the decision
};

extern YesNoDialog yesno_dialog;

// Opens the dialog of a kind with an initial selection (-1 from the mouse,
// 0 from a key, 1 for the script's quit question). 1 when opened; 0 when not
// opened, also when the Dialog setting is off, which answers yes at once
// (finished). A dialog that cannot be loaded drops the pending requests.
int open_yesno(int32_t initial_selection, int32_t kind);

// Opens the dialog for an action chosen by a key (yes selected) or by the
// mouse (nothing selected, the cursor moving to (348, 360), and with
// warp_back the cursor going back after a no). 1 when opened.
int ask_yesno(int32_t kind, int32_t by_key, int32_t warp_back);

// Releases the dialog's planes, masks and hit map.
void free_yesno();

// Draws the open or fading dialog over plane 1; ticks are the frame's 15 ms
// steps (1..8).
void draw_yesno(int32_t ticks);

// The fading dialog; 1 when drawn, 0 when nothing was to draw.
int fade_yesno(int32_t ticks);

// The button under a point of the 800 x 600 screen: 0 yes, 1 no, -1 none.
int yesno_button_at(int32_t x, int32_t y);

// Takes the current selection as the answer.
void decide_yesno();

// The dialog's share of the input dispatch: the hover, the direction keys
// (toward yes: up or left; toward no: down or right) and the cancel input.
void hover_yesno(int32_t x, int32_t y);
void step_yesno_selection(int toward_no);
void cancel_yesno();

// A voice sample still playing on the sample channel fades out over 75 ms.
void fade_out_voice_sample();

// 1 while the dialog is open or fading (the frame composition draws it).
int yesno_visible();
