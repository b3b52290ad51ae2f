// The keyboard and controller dispatch: once per frame every key goes to one
// receiver (the open screen, the yes/no dialog or the story) in the fixed order
// of the UI modes; the key-repeat table turns held directions into repeated
// moves. Owns `key_repeat`, `skip_key_held` and the story helpers the mouse
// dispatch shares.
#pragma once
#include <cstdint>

#include "common/input_records.h"
#include "media/sound_system.h" // the system sounds the dispatch plays
#include "platform/window.h"

// One entry of the key-repeat table: down from the frame of the press until
// the key is released or the frame timers let it repeat 500 ms after it.
struct KeyRepeat {
    int32_t down;
    uint32_t time;
};

enum {
    KEY_REPEAT_COUNT = 16,  // 0..3 keyboard Up, Down, Left, Right; 8..11 controller directions;
                            // 12 button 4, 13 button 5, 14 button 10, 15 button 11 (4..7 unused)
    KEY_REPEAT_DELAY_MS = 500,
};

extern KeyRepeat key_repeat[KEY_REPEAT_COUNT];
extern int32_t skip_key_held; // either Ctrl or controller button 11 held this frame

// The bit of controller button n (0..11) in the controller word.
uint32_t pad_button_bit(int n);

// The per-frame dispatch of key_input and pad_input; always ends with
// update_repeat_table.
void dispatch_keys(PlatformWindow *window, uint32_t now, const ButtonInput *key, const ButtonInput *pad);

// Pressed edges put their entries down at now, released edges up.
void update_repeat_table(const ButtonInput *key, const ButtonInput *pad, uint32_t now);

// The frame timers' step: an entry down for more than 500 ms goes up, so that
// its key, still held, acts on every frame from then on.
void release_repeated_keys(uint32_t now);

// Story helpers shared with the mouse dispatch.

// 1 while skip mode or read-skip runs.
int skip_running();

// The player ends the complete message: with a pending page break only its
// click wait ends; otherwise the page counts its lines once and the message
// is no longer shown or waited for.
void end_message_by_player();

// The player asks for more of the message: an incomplete one reveals the rest
// when may_hurry is set, pending glyph fade-ins finish, and a complete one
// ends. 1 when the message ended.
int advance_message_by_player(int may_hurry);

// The voices stop unless the VoiceSkip setting keeps them past the message.
void stop_voices_unless_kept();

// Skip mode starts: every pending glyph fade-in finishes and the voices stop.
void start_skip_mode();

// The player stops skipping: skip mode ends and read-skip is not armed for
// the next message.
void stop_skip_by_player();
