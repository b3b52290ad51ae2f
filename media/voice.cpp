// Voices: speakers and their settings, the bank switch, pans from the pan
// table and the sprites, mutes and volumes, samples, and the start of a story
// voice.
#include "media/voice.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "common/config_record.h"
#include "common/game_data.h"
#include "media/pan_table.h"
#include "media/sound_system.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/message_state.h"

// Decides which voices sound, on which channel, how loud and with what pan. start_story_voice
// takes a voice through speaker, pan, log, skip and mute steps and hands it to play_sound. A story
// slot has a character and an "other" channel in each of two banks; stop_voice fades the current
// bank and flips voice_bank, so the next voice starts in the other while the old one dies away.
// voice_slots keeps each slot's speaker and pan source, so that later pan, mute and volume changes
// reach voices already playing.
VoiceSlot voice_slots[VOICE_SLOT_COUNT];
int32_t voice_bank = 0;
int32_t sample_speaker = 0;
// Indexed by bank, story slot and kind: bank 1, slot 0, second kind is channel 6. No channel
// appears twice, so a voice starting in one bank does not cut one in the other.
const int32_t voice_channel_table[2][VOICE_SLOT_COUNT][2] = {
    {{0, 2}, {1, 3}},
    {{4, 6}, {5, 7}},
};

// Speakers 0..4 are group 0, speaker 5 group 1.
enum { GROUP_1_SPEAKER = 5 };

int voice_prefix_index(const char *file_name)
{
    // The first matching prefix wins, so a short prefix listed early would hide a longer one that
    // starts with it. The empty entry has to stop the search, as a prefix of length 0 matches any
    // name.
    for (int s = 0; s < SPEAKER_COUNT; s++) {
        const char *prefix = game_data.speaker_prefixes[s];
        if (!prefix[0])
            break; // the table ends at an empty entry
        if (strncasecmp(file_name, prefix, strlen(prefix)) == 0)
            return s;
    }
    return SPEAKER_UNLISTED;
}

int voice_muted(int kind, const char *file_name)
{
    if (kind == VOICE_KIND_OTHER)
        return config_values.values[CONFIG_OTHER_VOICE_MUTE] != 0;
    return config_values.values[CONFIG_VOICE_MUTE + voice_prefix_index(file_name)] != 0;
}

static int is_other_channel(int channel)
{
    // These are the second channels of the pairs in voice_channel_table; a change there has to be
    // made here too.
    return channel == 2 || channel == 3 || channel == 6 || channel == 7;
}

int32_t voice_channel_volume(int channel, int speaker)
{
    if (is_other_channel(channel))
        return config_values.values[CONFIG_OTHER_VOICE_VOLUME];
    if (speaker < 0 || speaker > SPEAKER_UNLISTED)
        speaker = SPEAKER_UNLISTED;
    return config_values.values[CONFIG_VOICE_VOLUME + speaker];
}

static SoundChannel *voice_channel(int channel)
{
    return get_slot_channel(VOICE_SLOT_BASE + channel);
}

static void fade_voice_channel(int channel)
{
    if (SoundChannel *c = voice_channel(channel))
        fade_out_channel(c, VOICE_FADE_MS);
}

void stop_voice(int slot)
{
    for (int s = 0; s < VOICE_SLOT_COUNT; s++) {
        if ((slot == 0 || slot == 1) && s != slot)
            continue;
        for (int kind = 0; kind < 2; kind++)
            fade_voice_channel(voice_channel_table[voice_bank][s][kind]);
    }
    fade_voice_channel(VOICE_SAMPLE_CHANNEL);
    // The flip comes last, since the loop above needs the old bank. The bank is shared, so it
    // changes for both slots.
    voice_bank ^= 1;
}

void stop_every_voice()
{
    // This fades the current voices and flips the bank, so voice_bank then names the bank used
    // before them, whose voices may still be fading and are closed at once. From bank 0, channels
    // 0 to 3 fade and 4 to 7 close.
    stop_voice(-1);
    for (int s = 0; s < VOICE_SLOT_COUNT; s++)
        for (int kind = 0; kind < 2; kind++)
            stop_voice_channel(voice_channel_table[voice_bank][s][kind]);
}

int is_voice_playing()
{
    // Looks at the current bank alone: a voice fading out after stop_voice and a sample do not
    // count.
    for (int s = 0; s < VOICE_SLOT_COUNT; s++)
        for (int kind = 0; kind < 2; kind++)
            if (is_channel_playing(VOICE_SLOT_BASE + voice_channel_table[voice_bank][s][kind]))
                return 1;
    return 0;
}

int32_t pan_for_layer(int layer, int32_t x)
{
    if (layer < 0 || layer >= LAYER_COUNT)
        return 0;
    const Layer &l = layers[layer];
    // In doubles: a record's x or a saved rectangle may be anything.
    double half_width = trunc(((double)l.src.right - l.src.left) / 2);
    // A source 300 wide has a half_width of 150; a left edge 275 to the right of x then gives 275
    // / (150 + 400) x 1000 = 500.
    double pan = trunc(((double)l.dst.left - x) / (half_width + 400) * 1000);
    // 0 / 0 comes up when half_width is -400 and the left edge equals x. Other extremes, infinity
    // included, are clamped before the cast, which is undefined for values outside int32_t.
    if (std::isnan(pan))
        return 0;
    return pan < -1000 ? -1000 : pan > 1000 ? 1000 : (int32_t)pan;
}

int32_t voice_pan_from_sprites(const char *file_name, int32_t *record_x, int32_t *layer)
{
    // The lowest visible layer whose pan record has a prefix that begins the file name wins.
    // Without a match, record_x and layer are left unwritten and NO_VOICE_PAN is returned.
    for (int L = 1; L <= SPRITE_COUNT; L++) {
        if (!layers[L].visible)
            continue;
        char image[LAYER_NAME_CAPACITY + 1];
        snprintf(image, sizeof image, "%.*s", LAYER_NAME_CAPACITY, layers[L].name);
        const PanRecord *record = find_pan_record(image);
        if (!record || strncasecmp(file_name, record->prefix, strlen(record->prefix)) != 0)
            continue;
        *record_x = record->x;
        *layer = L;
        return pan_for_layer(L, record->x);
    }
    return NO_VOICE_PAN;
}

// The pan a voice slot's channels get now.
static int32_t slot_pan(const VoiceSlot *v)
{
    if (config_values.values[CONFIG_DISABLE_PAN])
        return 0;
    if (v->pan_from_sprite)
        return pan_for_layer(v->sprite_layer, v->pan_record_x);
    // An operand of -50 gives -500. The follow value is a marker, not an amount; met here, it
    // means that no sprite matched, so the voice is centred.
    return v->pan_operand == VOICE_PAN_FOLLOWS_SPRITE ? 0 : v->pan_operand * 10;
}

void update_voice_pan()
{
    for (int s = 0; s < VOICE_SLOT_COUNT; s++) {
        SoundChannel *playing[2] = {nullptr, nullptr};
        for (int kind = 0; kind < 2; kind++) {
            SoundChannel *c = voice_channel(voice_channel_table[voice_bank][s][kind]);
            if (c && channel_is_playing(c))
                playing[kind] = c;
        }
        if (!playing[0] && !playing[1])
            continue;
        int32_t pan = slot_pan(&voice_slots[s]);
        for (SoundChannel *c : playing)
            if (c)
                request_pan_change(c, pan);
    }
}

// The mutes a group type sets: speakers first..last (none when first < 0)
// and the configuration indices group_first..group_last; checks are of the
// speakers and of check_first..check_last.
struct VoiceMuteGroup {
    int first_speaker, last_speaker;
    int group_first, group_last;
    int check_first, check_last;
};

// A pair whose last is below its first is an empty range and its loop does not run: types 0 and 1
// touch only speakers, type 2 only a configuration index.
static const VoiceMuteGroup voice_mute_groups[4] = {
    {GROUP_1_SPEAKER, GROUP_1_SPEAKER, 0, -1, 0, -1},         // 0: group 1
    {0, GROUP_1_SPEAKER - 1, 0, -1, 0, -1},                   // 1: group 0
    {-1, -2, 46, 46, 46, 46},                                 // 2: voices of no listed speaker
    {0, SPEAKER_COUNT - 1, 44, 47, 46, 46},                   // 3: all
};

// 1 when the group type's mutes cover speaker (0..5 or 8).
static int group_mutes_speaker(const VoiceMuteGroup *g, int speaker)
{
    // The unlisted speaker lies outside first_speaker..last_speaker, so it is covered when its
    // mute index falls in the group's configuration range.
    if (speaker == SPEAKER_UNLISTED)
        return g->group_first <= CONFIG_VOICE_MUTE + SPEAKER_UNLISTED &&
               CONFIG_VOICE_MUTE + SPEAKER_UNLISTED <= g->group_last;
    return speaker >= g->first_speaker && speaker <= g->last_speaker;
}

void set_voice_mute(int type, int flag)
{
    if (type < 0 || type > 3)
        return;
    const VoiceMuteGroup *g = &voice_mute_groups[type];
    for (int s = g->first_speaker; s >= 0 && s <= g->last_speaker; s++)
        config_values.values[CONFIG_VOICE_MUTE + s] = flag;
    for (int i = g->group_first; i <= g->group_last; i++)
        config_values.values[i] = flag;
    if (!flag)
        return;
    for (int s = 0; s < VOICE_SLOT_COUNT; s++) {
        if (!group_mutes_speaker(g, voice_slots[s].speaker))
            continue;
        // Both banks are faded, since a voice of this speaker may still sound in the bank left
        // behind. "Other" voices have their own mute and are not touched.
        for (int bank = 0; bank < 2; bank++)
            fade_voice_channel(voice_channel_table[bank][s][VOICE_KIND_CHARACTER]);
    }
    if (group_mutes_speaker(g, sample_speaker))
        fade_voice_channel(VOICE_SAMPLE_CHANNEL);
}

int voice_mute_matches(int type, int flag)
{
    if (type < 0 || type > 3)
        return 0;
    const VoiceMuteGroup *g = &voice_mute_groups[type];
    for (int s = g->first_speaker; s >= 0 && s <= g->last_speaker; s++)
        if ((config_values.values[CONFIG_VOICE_MUTE + s] != 0) != (flag != 0))
            return 0;
    for (int i = g->check_first; i <= g->check_last; i++)
        if ((config_values.values[i] != 0) != (flag != 0))
            return 0;
    return 1;
}

void set_voice_volume_all(int32_t volume)
{
    int changed[SPEAKER_UNLISTED + 1];
    for (int s = 0; s <= SPEAKER_UNLISTED; s++) {
        int32_t &setting = config_values.values[CONFIG_VOICE_VOLUME + s];
        // Noted before the setting is overwritten, so that channels whose volume stays the same
        // are not sent a change.
        changed[s] = setting != volume;
        setting = volume;
    }
    config_values.values[CONFIG_VOICE_VOLUME + SPEAKER_UNLISTED + 1] = volume; // index 22, the last further volume
    for (int s = 0; s < VOICE_SLOT_COUNT; s++) {
        int speaker = voice_slots[s].speaker;
        if (speaker < 0 || speaker > SPEAKER_UNLISTED || !changed[speaker])
            continue;
        for (int bank = 0; bank < 2; bank++)
            ramp_channel_volume(VOICE_SLOT_BASE + voice_channel_table[bank][s][VOICE_KIND_CHARACTER], volume, 0);
    }
    if (sample_speaker >= 0 && sample_speaker <= SPEAKER_UNLISTED && changed[sample_speaker])
        ramp_channel_volume(VOICE_SLOT_BASE + VOICE_SAMPLE_CHANNEL, volume, 0);
}

int play_voice_sample(int number, int speaker)
{
    if (speaker < 0 || speaker >= SPEAKER_COUNT)
        return 0;
    char name[GAME_NAME_BYTES + 16];
    snprintf(name, sizeof name, "%s%02d.ogg", game_data.sample_prefixes[speaker], number);
    // Remembered so that a later mute or volume change of this speaker reaches the sample as well.
    sample_speaker = speaker;
    return play_sound(VOICE_SAMPLE_CHANNEL, name, 1, config_values.values[CONFIG_VOICE_VOLUME + speaker], 0, 0, 0, 0,
                      0, 0);
}

int lipsync_voice_ended(int slot)
{
    const VoiceSlot *v = &voice_slots[slot];
    if (!v->playing || !v->lipsync_active)
        return 0;
    for (int kind = 0; kind < 2; kind++)
        if (is_channel_playing(VOICE_SLOT_BASE + voice_channel_table[voice_bank][slot][kind]))
            return 0;
    return 1;
}

// The order matters: the log entry comes before the skip and mute tests, so a voice that is not
// heard is still recorded, and the stop comes before the mute test, so a muted voice still ends
// the one before it. slot must be 0 or 1, as it indexes voice_slots unchecked.
StoryVoiceResult start_story_voice(int slot, const char *name, int kind, int32_t pan_operand, int32_t reverb_preset,
                                   int32_t lipsync_layer, int32_t lipsync_track, char file_name[20])
{
    VoiceSlot *v = &voice_slots[slot];
    // 1.
    v->speaker = voice_prefix_index(name);
    int32_t pan;
    v->pan_from_sprite = 0;
    if (pan_operand == VOICE_PAN_FOLLOWS_SPRITE) {
        int32_t x = 0, layer = 0;
        pan = voice_pan_from_sprites(name, &x, &layer);
        if (pan == NO_VOICE_PAN) {
            pan = 0;
        } else {
            v->pan_from_sprite = 1;
            v->pan_record_x = x;
            v->sprite_layer = layer;
        }
    } else {
        pan = pan_operand * 10;
    }
    // Applied before the log entry, so the log gets the centred pan. The operand and sprite data
    // are kept, and slot_pan uses them once panning is back on.
    if (config_values.values[CONFIG_DISABLE_PAN])
        pan = 0;
    v->pan_operand = pan_operand;
    // 2. A name too long for the field cannot be an archive entry either.
    int fits = form_sound_file_name(name, file_name, SE_NAME_BYTES);
    // Kinds other than character and "other" voices play nothing.
    if (kind != VOICE_KIND_CHARACTER && kind != VOICE_KIND_OTHER)
        return STORY_VOICE_SKIPPED;
    // 3. The log records the voice of the current message.
    record_backlog(slot == 0 ? BACKLOG_VOICE : BACKLOG_SECOND_VOICE, file_name, kind, pan, reverb_preset);
    // 4.
    if (message_state.skip_mode || message_state.read_skip)
        return STORY_VOICE_SKIPPED;
    // 5.
    stop_voice(slot);
    // 6.
    if (voice_muted(kind, name))
        return STORY_VOICE_SKIPPED;
    // 7.
    int channel = voice_channel_table[voice_bank][slot][kind];
    // The channel is looked up after stop_voice has flipped the bank, which puts this voice beside
    // the one fading out. A cut name is not tried at all.
    int played = fits && play_sound(channel, file_name, 1, voice_channel_volume(channel, v->speaker), 0, 0, 0, 0, pan,
                                    reverb_preset);
    // 8.
    if (played)
        v->playing = 1;
    // 9. The mouth track of the layer starts now and is not stopped at its end.
    if (lipsync_layer != -1) {
        start_mouth_track(lipsync_layer, lipsync_track);
        v->lipsync_layer = lipsync_layer;
        v->lipsync_track = lipsync_track;
        v->lipsync_active = 1;
    }
    return played ? STORY_VOICE_PLAYING : STORY_VOICE_MISSING;
}

int line_has_playable_voice()
{
    int newest = newest_backlog_entry();
    if (choice_state.shown || newest < 0 || message_state.voice_reveal)
        return 0;
    const BacklogEntry &e = backlog.entries[newest];
    // The mute is read now, not when the line was logged, so a change of the setting counts at
    // once.
    return e.has_voice && !e.is_choice && !voice_muted(e.voice_kind, e.voice);
}
