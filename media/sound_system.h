// The sound system: the sound device and 128 numbered channel slots (effects
// 0..9, voices 10..19, music 20..23), the slot operations the game calls
// (effects, voices, music with its ".sub" companion track and cross-fades,
// pause, queries), the script's sound records saved with every game and the
// system sounds of the screens. Everything here runs on the window thread.
// Owns `sound_system`, `se_slots` and `bgm_state`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/sound_channel.h"

struct PlatformWindow;

enum {
    SOUND_SLOT_COUNT = 128,
    EFFECT_CHANNEL_COUNT = 10, // effect channels 0..9 are slots 0..9
    VOICE_SLOT_BASE = 10,      // voice channel n is slot 10 + n
    MUSIC_SLOT_BASE = 20,      // music index i alternates between slots 20 + 2 i and 21 + 2 i
    MUSIC_INDEX_COUNT = 2,     // 0 the main track, 1 its ".sub" companion
    SCRIPT_SE_COUNT = 5,       // the script's effect slots, on effect channels 0..4
    SE_NAME_BYTES = 20,
    BGM_NAME_BYTES = 260,
    SE_SLOT_RECORD_BYTES = 52,
    SE_SLOTS_RECORD_BYTES = SCRIPT_SE_COUNT * SE_SLOT_RECORD_BYTES,
    BGM_STATE_RECORD_BYTES = 272,
};

// Set-up steps that can fail (`error`).
enum {
    SOUND_ERROR_DEVICE = -1,
    SOUND_ERROR_COOPERATIVE_LEVEL = -2,
    SOUND_ERROR_PRIMARY_BUFFER = -3,
    SOUND_ERROR_PRIMARY_FORMAT = -4,
};

struct SoundManager {
    int32_t error;
    int32_t global_focus; // copied into every channel
    AudioDevice *device;
    SoundChannel *slots[SOUND_SLOT_COUNT];
};

struct SoundSystem {
    int32_t error;                          // 0, or the failed set-up step
    int32_t current_slot[MUSIC_INDEX_COUNT]; // which of its two slots holds each music index's track
    SoundManager *manager;                  // null when the set-up failed
};

// Null before init_devices and after shutdown_devices.
extern SoundSystem *sound_system;

// The script's view of one sound effect (saved raw, 52 bytes).
struct SeSlot {
    int32_t in_use;
    uint32_t start_delay;       // ms
    int32_t loop_forever;
    int32_t wait_for_end;
    int32_t wait_for_fade_end;
    int32_t volume;             // tenths of the SE volume setting
    int32_t pan;                // -1000..1000
    int32_t reverb_preset;
    char name[SE_NAME_BYTES];   // with extension, NUL-terminated
};

// The script's music (saved raw, 272 bytes).
struct BgmState {
    int32_t playing;
    int32_t loops;
    int32_t mix;                // 0..10: the main track's share of the music volume
    char name[BGM_NAME_BYTES];  // the main track's entry name with extension
};

extern SeSlot se_slots[SCRIPT_SE_COUNT];
extern BgmState bgm_state;

// The saved layouts, little-endian. The readers refuse unterminated names and
// values the script instructions cannot produce, leaving *out untouched.
void write_se_slots(const SeSlot slots[SCRIPT_SE_COUNT], uint8_t out[SE_SLOTS_RECORD_BYTES]);
int read_se_slots(const uint8_t in[SE_SLOTS_RECORD_BYTES], SeSlot out[SCRIPT_SE_COUNT]);
void write_bgm_state(const BgmState *state, uint8_t out[BGM_STATE_RECORD_BYTES]);
int read_bgm_state(const uint8_t in[BGM_STATE_RECORD_BYTES], BgmState *out);

// Creates sound_system for window (whose focus mutes the buffers unless
// global_focus is set). 1, or 0 with sound_system->error set and no manager.
int create_sound_system(PlatformWindow *window, int global_focus);
// Stops every channel at once and frees sound_system (null is fine).
void free_sound_system();

// The manager alone: the device, then empty slots. `error` tells the outcome.
SoundManager *create_sound_manager(PlatformWindow *window, int global_focus);
// Closes and frees every channel, then the device and the record.
void release_sound_manager(SoundManager *manager);

// 1 when the sound system has channels to play on.
int sound_channels_available();

// The channel in slot, or null (also without a sound system).
SoundChannel *get_slot_channel(int slot);

// An effect (channel 0..9, "se.arc") or, with voice set, a voice (voice
// channel 0..9 on slot 10 + channel, "voice+.arc" before "voice.arc"), from
// the install folder; the slot is closed first. 1 when the sound started, 0
// when the entry is in none of the archives, the channel is out of range or
// there is no sound system.
int play_sound(int channel, const char *name, int voice, int32_t volume, int32_t loops, int fade_in, uint32_t fade_ms,
               uint32_t start_delay_ms, int32_t pan, int32_t reverb_preset);

// Where a sound is played from.
enum SoundSource {
    SOUND_SOURCE_MUSIC,  // "bgm.arc"
    SOUND_SOURCE_EFFECT, // "se.arc"
    SOUND_SOURCE_VOICE,  // "voice+.arc", then "voice.arc"
};

// The first archive of the install folder that holds entry_name among those
// of the source, as play_bgm and play_sound try them; null when none does.
const char *find_sound_archive(SoundSource source, const char *entry_name);

// name, with ".ogg" appended when it has no ".", into out (size bytes). 1, or
// 0 when it does not fit (out then holds what fits, cut between characters).
int form_sound_file_name(const char *name, char *out, size_t size);

// Closes slot's channel and opens a new one for entry_name: 1, or 0 (slot
// emptied) when the channel failed at once.
int open_sound_channel(int slot, const char *archive_name, const char *entry_name, const char *folder,
                       const SoundStart *start);

// Closes and frees effect channel 0..9.
void stop_se(int channel);
// Closes and frees voice channel 0..9 (slot 10 + channel).
void stop_voice_channel(int channel);

// A volume change of slot's channel toward target over length_ms (0: at the next pass).
void ramp_channel_volume(int slot, int32_t target, uint32_t length_ms);

// 1 when slot holds a channel that counts as playing.
int is_channel_playing(int slot);

// Music index 0 (name) or 1 (name with its extension replaced by ".sub") from
// "bgm.arc": with cross_fade the current track fades out over fade_ms while
// the new one fades in, else the current track stops and the new one waits
// start_delay_ms. 1 when it started; the index's current slot flips either way.
int play_bgm(const char *name, int index, int32_t volume, int cross_fade, uint32_t fade_ms, int32_t loops,
             uint32_t start_delay_ms);
void stop_bgm(int index);
void fade_out_bgm(int index, uint32_t length_ms);
// Both slots of the index (the current track and one still fading out).
void ramp_bgm_volume(int index, int32_t target, uint32_t length_ms);
// Seconds played of the current main track (0 when there is none).
double get_bgm_position();
int is_bgm_playing();
// bgm_state's music stays marked as playing when a tune without endless
// repeats ends by itself; where the music is not muted (which holds its
// tune back for the unmute), this forgets a tune no longer heard, so that
// it is not played again by a restart, a load or the same tune asked anew.
// Without a sound device nothing is forgotten.
void forget_ended_bgm();

// Pauses (1) or resumes (0) every occupied slot.
void pause_all_sounds(int pause);

// 1 while a script effect slot still waits for its end or its fade (waits
// whose sound has ended are cleared).
int any_script_se_waiting();
// The player ends the script's effect waits: when any_script_se_waiting, each
// script slot waiting for its end or fade stops and both its waits clear.
void stop_waited_script_se();
// 1 while a script effect slot has its end or fade wait set (no sound is
// looked at).
int any_script_se_wait_set();
// Closes effect channels 0..4 (se_slots stay as they are).
void stop_script_se();

// A script volume in tenths (0..10) of the setting at config_index (the BGM
// or SE volume): trunc(tenths x setting x 0.1).
int32_t script_volume(int32_t tenths, int config_index);

// After a load (after_load 1) or from the config screen: the looping and
// waited-for script effects play again from their start (nothing plays while
// the SE mute is on; after a load their waits end instead), and the music of
// bgm_state restarts unless muted (after a load, else both tracks stop).
void restart_script_se(int after_load);
void restart_script_bgm(int after_load);

// The system sounds of the input code and the screens, at the SE volume and
// not while the SE mute is on.
enum SystemSound {
    SOUND_CURSOR,     // "sysse01.ogg" on effect channel 6
    SOUND_CLICK,      // "sysse02.ogg" on effect channel 5
    SOUND_CANCEL,     // "sysse03.ogg" on effect channel 5
    SOUND_QUICK_SAVE, // "sysse02.ogg" on effect channel 7
    SOUND_CLICK_ON_CURSOR_CHANNEL, // "sysse02.ogg" on effect channel 6: the config screen's way to the shortcut menu
};
// 1 when it started, 0 when muted or missing.
int play_system_sound(SystemSound sound);

// The cursor sound of the shortcut menu: only when hovered_item (its hovered
// item) is 1 or more.
void play_cursor_sound(int32_t hovered_item);
