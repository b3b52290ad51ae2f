// Voices: story voices on the voice channels in two alternating banks (so the
// previous line fades out on its own channel), the player's per-speaker
// volumes and mutes, the pan that follows the speaker's sprite through the
// pan table, and the config screen's voice samples. Runs on the window
// thread over the sound system's voice slots (voice channel n is slot 10 + n).
// Owns `voice_slots`, `voice_bank`, `voice_channel_table` and `sample_speaker`.
#pragma once
#include <cstdint>

constexpr int VOICE_SLOT_COUNT = 2;      // the two voice instructions use slots 0 and 1
constexpr int VOICE_KIND_CHARACTER = 0;  // volume and mute of its speaker
constexpr int VOICE_KIND_OTHER = 1;      // the common "other" voice volume and mute
constexpr int VOICE_SAMPLE_CHANNEL = 8;  // the config screen's samples
constexpr int SPEAKER_UNLISTED = 8;      // a voice whose name matches no speaker prefix
constexpr int VOICE_PAN_FOLLOWS_SPRITE = 101;
constexpr int NO_VOICE_PAN = 9999;
constexpr uint32_t VOICE_FADE_MS = 75;

// Per voice slot; kept in memory only (zeroed when a game is loaded).
struct VoiceSlot {
    int32_t lipsync_layer;   // layer whose animation track moves the mouth
    int32_t pan_operand;     // -100..100 (tenths, applied x 10), or 101: follow the sprite
    int32_t lipsync_track;
    int32_t speaker;         // 0..5, or 8
    int32_t playing;         // the voice started
    int32_t lipsync_active;  // a mouth track was started
    int32_t pan_from_sprite; // the pan follows a sprite (a pan record matched)
    int32_t pan_record_x;
    int32_t sprite_layer;    // 1..6
};

extern VoiceSlot voice_slots[VOICE_SLOT_COUNT];
extern int32_t voice_bank;     // 0 or 1, flipped by every stop_voice
extern int32_t sample_speaker; // the speaker of the last voice sample
// [bank][slot][kind]: the voice channel.
extern const int32_t voice_channel_table[2][VOICE_SLOT_COUNT][2];

// The speaker of a voice file name: the first speaker prefix it begins with
// (ASCII case ignored), or SPEAKER_UNLISTED.
int voice_prefix_index(const char *file_name);

// 1 when a voice of kind (0 character, 1 other) named file_name is muted.
int voice_muted(int kind, const char *file_name);

// The volume 0..1000 of a voice on voice channel for speaker: the common
// voice volume on the "other" channels 2, 3, 6 and 7, else the speaker's.
int32_t voice_channel_volume(int channel, int speaker);

// Fades out over 75 ms both kinds' channels of voice slot (or, with -1, of
// both slots) in the current bank and the sample channel, then switches banks.
void stop_voice(int slot);
// stop_voice(-1), for the load and the return to the title, which also end
// the voices of the bank it switches to: a slot's voice left there by a
// line of the other slot stops at once, as fading it would still count as
// playing in the game that follows.
void stop_every_voice();

// 1 when a channel of the current bank counts as playing.
int is_voice_playing();

// Each slot's playing channels of the current bank get the slot's pan (the
// sprite's, or the operand's; 0 with DisablePan). Every frame, so a voice
// follows a moving sprite.
void update_voice_pan();

// Mutes (flag 1) or unmutes a group: type 0 speakers of group 1, 1 of group
// 0, 3 all six speakers and the group mutes 44..47, 2 only voices of no
// listed speaker (46). A mute switched on fades out the voices it silences.
void set_voice_mute(int type, int flag);
// 1 when every mute the type selects equals flag.
int voice_mute_matches(int type, int flag);

// Every voice volume := volume, applied at once to the playing voices.
void set_voice_volume_all(int32_t volume);

// The config screen's sample number of speaker 0..5 ("PREFIX%02d.ogg") on
// the sample channel at the speaker's volume. 1 when it started.
int play_voice_sample(int number, int speaker);

// trunc((dst left of layer - x) / (trunc(source width / 2) + 400) x 1000),
// limited to -1000..1000.
int32_t pan_for_layer(int layer, int32_t x);

// The pan of a voice from the visible sprites whose image has a pan record
// whose prefix begins the voice name (the first of layers 1..6 wins), with
// the record's x and the layer; NO_VOICE_PAN when none matches.
int32_t voice_pan_from_sprites(const char *file_name, int32_t *record_x, int32_t *layer);

// The interpreter's lip-sync end: 1 when slot's voice played with a mouth
// track and neither of the slot's channels in the current bank plays any
// more (or there are no channels), so the mouth may run out.
int lipsync_voice_ended(int slot);

// What became of a story voice.
enum StoryVoiceResult {
    STORY_VOICE_SKIPPED,  // skip mode or read-skip, or muted: nothing played
    STORY_VOICE_PLAYING,
    STORY_VOICE_MISSING,  // meant to play, but in neither voice archive
};

// Starts a story voice in voice slot 0 or 1: speaker and pan, the ".ogg" of
// a name without "." (file_name gets the name played, 20 bytes), the log
// entry's voice, the bank switch and the play unless skipping or muted, and
// the lip-sync track (layer -1: none) whenever the voice was meant to play.
StoryVoiceResult start_story_voice(int slot, const char *name, int kind, int32_t pan_operand, int32_t reverb_preset,
                                   int32_t lipsync_layer, int32_t lipsync_track, char file_name[20]);

// 1 when the newest entry of the message log has a voice that would sound:
// no choice is shown, the entry has a voice that is not muted, and the
// current message does not run on the voice's own timing ("%V").
int line_has_playable_voice();
