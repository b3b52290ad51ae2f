// The sound system's set-up and release, the slot operations for effects,
// voices and music, pause, the script's waits and restarts, the saved sound
// records and the system sounds.
#include "media/sound_system.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "archive/archive.h"
#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "media/movie.h"
#include "platform/big5.h"

// Plays sounds through a fixed array of channel slots: an effect, voice or tune becomes a slot
// number, an archive name and a SoundStart, and open_sound_channel replaces whatever that slot
// held. create_sound_system must come first; without a manager the public slot operations do
// nothing or report failure. Music alternates between two slots per index, so an old tune can fade
// while the new one starts. se_slots and bgm_state hold what the script asked for, apart from the
// channels, and the restarts rebuild the sound from them.
SoundSystem *sound_system = nullptr;
SeSlot se_slots[SCRIPT_SE_COUNT];
BgmState bgm_state;

// The structs are laid out as their saved records: eight 4-byte fields and 20 name bytes make 52,
// three fields and 260 name bytes make 272. A field added or moved stops the build here, before
// the byte offsets below go out of step.
static_assert(sizeof(SeSlot) == SE_SLOT_RECORD_BYTES);
static_assert(offsetof(SeSlot, start_delay) == 4 && offsetof(SeSlot, loop_forever) == 8);
static_assert(offsetof(SeSlot, wait_for_end) == 12 && offsetof(SeSlot, wait_for_fade_end) == 16);
static_assert(offsetof(SeSlot, volume) == 20 && offsetof(SeSlot, pan) == 24);
static_assert(offsetof(SeSlot, reverb_preset) == 28 && offsetof(SeSlot, name) == 32);
static_assert(sizeof(BgmState) == BGM_STATE_RECORD_BYTES);
static_assert(offsetof(BgmState, loops) == 4 && offsetof(BgmState, mix) == 8 && offsetof(BgmState, name) == 12);

// The archives of the install folder each source plays from, in the order
// they are tried (a voice of the patch archive wins).
static const char *const sound_archives[][2] = {
    {"bgm.arc", nullptr},            // SOUND_SOURCE_MUSIC
    {"se.arc", nullptr},             // SOUND_SOURCE_EFFECT
    {"voice+.arc", "voice.arc"},     // SOUND_SOURCE_VOICE
};
static const char *const SE_ARCHIVE = sound_archives[SOUND_SOURCE_EFFECT][0];
static const char *const BGM_ARCHIVE = sound_archives[SOUND_SOURCE_MUSIC][0];

// ---- Saved records ----

void write_se_slots(const SeSlot slots[SCRIPT_SE_COUNT], uint8_t out[SE_SLOTS_RECORD_BYTES])
{
    // Slot 2 begins at byte 104. The casts to uint32_t keep the bits of negative values: a pan of
    // -300 is stored as 0xFFFFFED4, and the reader's cast brings it back.
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        const SeSlot *s = &slots[k];
        uint8_t *at = out + k * SE_SLOT_RECORD_BYTES;
        write_u32_le(at + 0, (uint32_t)s->in_use);
        write_u32_le(at + 4, s->start_delay);
        write_u32_le(at + 8, (uint32_t)s->loop_forever);
        write_u32_le(at + 12, (uint32_t)s->wait_for_end);
        write_u32_le(at + 16, (uint32_t)s->wait_for_fade_end);
        write_u32_le(at + 20, (uint32_t)s->volume);
        write_u32_le(at + 24, (uint32_t)s->pan);
        write_u32_le(at + 28, (uint32_t)s->reverb_preset);
        memcpy(at + 32, s->name, SE_NAME_BYTES);
    }
}

static int is_flag(int32_t v)
{
    return v == 0 || v == 1;
}

static int within(int32_t v, int32_t low, int32_t high)
{
    return v >= low && v <= high;
}

// The operands behind the fields are an i8 volume, pan and preset (the pan
// times 10) and a u16 start delay.
int read_se_slots(const uint8_t in[SE_SLOTS_RECORD_BYTES], SeSlot out[SCRIPT_SE_COUNT])
{
    // Decoded into a local array first: a bad value in the last slot must not leave the earlier
    // ones already replaced in out.
    SeSlot read[SCRIPT_SE_COUNT];
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        const uint8_t *at = in + k * SE_SLOT_RECORD_BYTES;
        SeSlot *s = &read[k];
        s->in_use = (int32_t)read_u32_le(at + 0);
        s->start_delay = read_u32_le(at + 4);
        s->loop_forever = (int32_t)read_u32_le(at + 8);
        s->wait_for_end = (int32_t)read_u32_le(at + 12);
        s->wait_for_fade_end = (int32_t)read_u32_le(at + 16);
        s->volume = (int32_t)read_u32_le(at + 20);
        s->pan = (int32_t)read_u32_le(at + 24);
        s->reverb_preset = (int32_t)read_u32_le(at + 28);
        memcpy(s->name, at + 32, SE_NAME_BYTES);
        // The name must hold a terminator within its 20 bytes, since later code treats it as a C
        // string. The pan's limits are the i8 range times 10, -128 x 10 to 127 x 10. One bad field
        // refuses all five slots.
        if (!memchr(s->name, 0, SE_NAME_BYTES) || !is_flag(s->in_use) || !is_flag(s->loop_forever) ||
            !is_flag(s->wait_for_end) || !is_flag(s->wait_for_fade_end) || s->start_delay > 0xFFFF ||
            !within(s->volume, -128, 127) || !within(s->pan, -1280, 1270) || !within(s->reverb_preset, -128, 127))
            return 0;
    }
    memcpy(out, read, sizeof read);
    return 1;
}

void write_bgm_state(const BgmState *state, uint8_t out[BGM_STATE_RECORD_BYTES])
{
    write_u32_le(out + 0, (uint32_t)state->playing);
    write_u32_le(out + 4, (uint32_t)state->loops);
    write_u32_le(out + 8, (uint32_t)state->mix);
    memcpy(out + 12, state->name, BGM_NAME_BYTES);
}

// The loops and mix come from i16 and i8 operands.
int read_bgm_state(const uint8_t in[BGM_STATE_RECORD_BYTES], BgmState *out)
{
    BgmState read;
    read.playing = (int32_t)read_u32_le(in + 0);
    read.loops = (int32_t)read_u32_le(in + 4);
    read.mix = (int32_t)read_u32_le(in + 8);
    memcpy(read.name, in + 12, BGM_NAME_BYTES);
    if (!memchr(read.name, 0, BGM_NAME_BYTES) || !is_flag(read.playing) || !within(read.loops, -32768, 32767) ||
        !within(read.mix, -128, 127))
        return 0;
    *out = read;
    return 1;
}

// ---- Creation and release ----

SoundManager *create_sound_manager(PlatformWindow *window, int global_focus)
{
    // Null only when the memory runs out. A set-up failure still returns a manager, with error set
    // and no device, which the caller must release.
    SoundManager *manager = new (std::nothrow) SoundManager;
    if (!manager)
        return nullptr;
    memset(manager, 0, sizeof *manager);
    manager->global_focus = global_focus;
    // The device always mixes at 44.1 kHz, 16-bit stereo, so the design's
    // primary buffer and its format cannot fail here: only the device can.
    manager->device = create_audio_device();
    if (!manager->device) {
        manager->error = SOUND_ERROR_DEVICE;
        return manager;
    }
    // A device without its focus window is given up at once; its pointer is cleared, or
    // release_sound_manager would destroy it a second time.
    if (!set_audio_focus_window(manager->device, window)) {
        destroy_audio_device(manager->device);
        manager->device = nullptr;
        manager->error = SOUND_ERROR_COOPERATIVE_LEVEL;
    }
    return manager;
}

void release_sound_manager(SoundManager *manager)
{
    if (!manager)
        return;
    for (SoundChannel *&channel : manager->slots) {
        delete_channel(channel);
        channel = nullptr;
    }
    destroy_audio_device(manager->device);
    delete manager;
}

int create_sound_system(PlatformWindow *window, int global_focus)
{
    free_sound_system();
    sound_system = new SoundSystem;
    sound_system->current_slot[0] = sound_system->current_slot[1] = 0;
    sound_system->manager = create_sound_manager(window, global_focus);
    // The error is copied out because the manager that holds it is released on failure. A manager
    // that could not be allocated counts as a device error.
    sound_system->error = sound_system->manager ? sound_system->manager->error : SOUND_ERROR_DEVICE;
    if (sound_system->error) {
        release_sound_manager(sound_system->manager);
        sound_system->manager = nullptr;
        return 0;
    }
    restore_movie_sound();
    return 1;
}

void free_sound_system()
{
    if (!sound_system)
        return;
    // The movie's sound buffer lives on the device: it goes first.
    drop_movie_sound();
    release_sound_manager(sound_system->manager);
    delete sound_system;
    sound_system = nullptr;
}

int sound_channels_available()
{
    // Both tests are needed: a failed set-up leaves sound_system in place, with its error readable
    // but no manager.
    return sound_system && sound_system->manager;
}

SoundChannel *get_slot_channel(int slot)
{
    if (!sound_channels_available() || slot < 0 || slot >= SOUND_SLOT_COUNT)
        return nullptr;
    return sound_system->manager->slots[slot];
}

// Closes and frees slot's channel.
static void close_slot(int slot)
{
    // No checks here: the caller has made sure that a manager exists and that slot is in 0..127.
    SoundChannel **at = &sound_system->manager->slots[slot];
    delete_channel(*at);
    *at = nullptr;
}

// ---- Effects and voices ----

int form_sound_file_name(const char *name, char *out, size_t size)
{
    const char *extension = strchr(name, '.') ? "" : ".ogg";
    size_t length = strlen(name), extra = strlen(extension);
    // Strictly less, to leave room for the terminator, which extra + 1 copies along. With size 20,
    // a 15-byte name without a dot grows to 19 bytes and fits; a 16-byte one does not, and out
    // then gets the name without the extension.
    if (length + extra < size) {
        memcpy(out, name, length);
        memcpy(out + length, extension, extra + 1);
        return 1;
    }
    size_t n = big5_fit_length(name, length, size - 1);
    memcpy(out, name, n);
    out[n] = '\0';
    return 0;
}

int open_sound_channel(int slot, const char *archive_name, const char *entry_name, const char *folder,
                       const SoundStart *start)
{
    if (!sound_channels_available() || slot < 0 || slot >= SOUND_SLOT_COUNT)
        return 0;
    SoundManager *manager = sound_system->manager;
    // The slot is emptied before the new channel is created, so a failure below leaves it silent
    // rather than playing the old sound.
    close_slot(slot);
    SoundChannel *channel =
        create_sound_channel(manager->device, manager->global_focus, archive_name, entry_name, folder, start);
    if (!channel)
        return 0;
    // Catches only a failure known by now; such a channel is freed here and never reaches a slot.
    if (channel->state.load() == CHANNEL_FAILED) {
        delete_channel(channel);
        return 0;
    }
    manager->slots[slot] = channel;
    return 1;
}

int play_sound(int channel, const char *name, int voice, int32_t volume, int32_t loops, int fade_in, uint32_t fade_ms,
               uint32_t start_delay_ms, int32_t pan, int32_t reverb_preset)
{
    if (!sound_channels_available() || channel < 0 || channel >= EFFECT_CHANNEL_COUNT || !name)
        return 0;
    SoundStart start = {volume, loops, fade_in, fade_ms, start_delay_ms, pan, reverb_preset};
    const char *folder = config_values.InstallDir;
    if (!voice)
        return open_sound_channel(channel, SE_ARCHIVE, name, folder, &start);
    int slot = VOICE_SLOT_BASE + channel;
    // A missing entry and a channel that fails at once are treated alike: both move on to the next
    // archive, with the slot left empty between tries.
    for (const char *archive : sound_archives[SOUND_SOURCE_VOICE])
        if (archive && open_sound_channel(slot, archive, name, folder, &start))
            return 1;
    return 0;
}

const char *find_sound_archive(SoundSource source, const char *entry_name)
{
    for (const char *archive : sound_archives[source]) {
        // Music and effects have one archive and a null in the second place.
        if (!archive)
            continue;
        ArchiveEntry entry = open_archive_entry(archive, entry_name, config_values.InstallDir);
        int found = entry.file != nullptr;
        close_archive_entry(&entry);
        if (found)
            return archive;
    }
    return nullptr;
}

void stop_se(int channel)
{
    if (sound_channels_available() && channel >= 0 && channel < EFFECT_CHANNEL_COUNT)
        close_slot(channel);
}

void stop_voice_channel(int channel)
{
    if (sound_channels_available() && channel >= 0 && channel < EFFECT_CHANNEL_COUNT)
        close_slot(VOICE_SLOT_BASE + channel);
}

void ramp_channel_volume(int slot, int32_t target, uint32_t length_ms)
{
    if (SoundChannel *channel = get_slot_channel(slot))
        request_volume_change(channel, target, length_ms);
}

int is_channel_playing(int slot)
{
    SoundChannel *channel = get_slot_channel(slot);
    return channel && channel_is_playing(channel);
}

// ---- Music ----

static int music_slot(int index, int which)
{
    return MUSIC_SLOT_BASE + 2 * index + which;
}

static int current_music_slot(int index)
{
    // Reads sound_system without a check, so callers test sound_channels_available first. With
    // current_slot[1] at 1, index 1 gives 20 + 2 + 1 = 23.
    return music_slot(index, sound_system->current_slot[index]);
}

int play_bgm(const char *name, int index, int32_t volume, int cross_fade, uint32_t fade_ms, int32_t loops,
             uint32_t start_delay_ms)
{
    if (!sound_channels_available() || index < 0 || index >= MUSIC_INDEX_COUNT || !name)
        return 0;
    // The companion's name: the extension's four characters become ".sub".
    char entry[BGM_NAME_BYTES + 4];
    size_t length = strnlen(name, BGM_NAME_BYTES - 1);
    memcpy(entry, name, length);
    entry[length] = '\0';
    if (index == 1) {
        // For "title.ogg" the length is 9 and cut is 5, which gives "title.sub". A name under four
        // bytes becomes just ".sub".
        size_t cut = length < 4 ? 0 : length - 4;
        memcpy(entry + cut, ".sub", 5);
    }
    int current = current_music_slot(index);
    SoundStart start = {volume, loops, 0, 0, start_delay_ms, 0, 0};
    if (cross_fade) {
        // The outgoing tune keeps its slot and fades there, while the flip below sends the new one
        // to the other slot.
        if (SoundChannel *channel = get_slot_channel(current))
            fade_out_channel(channel, fade_ms);
        start.fade_in = 1;
        start.fade_ms = fade_ms;
        start.start_delay_ms = 0;
    } else {
        close_slot(current);
    }
    // The flip must come after the old channel is dealt with and before the new one opens.
    // open_sound_channel closes the slot it moves to, so a tune still fading there from an earlier
    // cross-fade is cut and an index never has more than two channels.
    sound_system->current_slot[index] ^= 1;
    return open_sound_channel(current_music_slot(index), BGM_ARCHIVE, entry, config_values.InstallDir, &start);
}

void stop_bgm(int index)
{
    // Closes the current slot alone; a tune fading out in the other one is left to finish.
    if (sound_channels_available() && index >= 0 && index < MUSIC_INDEX_COUNT)
        close_slot(current_music_slot(index));
}

void fade_out_bgm(int index, uint32_t length_ms)
{
    if (!sound_channels_available() || index < 0 || index >= MUSIC_INDEX_COUNT)
        return;
    if (SoundChannel *channel = get_slot_channel(current_music_slot(index)))
        fade_out_channel(channel, length_ms);
}

void ramp_bgm_volume(int index, int32_t target, uint32_t length_ms)
{
    if (!sound_channels_available() || index < 0 || index >= MUSIC_INDEX_COUNT)
        return;
    for (int which = 0; which < 2; which++)
        ramp_channel_volume(music_slot(index, which), target, length_ms);
}

double get_bgm_position()
{
    if (!sound_channels_available())
        return 0.0;
    SoundChannel *channel = get_slot_channel(current_music_slot(0));
    return channel ? get_channel_position(channel) : 0.0;
}

int is_bgm_playing()
{
    return sound_channels_available() && is_channel_playing(current_music_slot(0));
}

void forget_ended_bgm()
{
    // The BGM mute is not looked at here, so a tune held silent by it would be forgotten too; the
    // caller has to rule that out.
    if (bgm_state.playing && sound_channels_available() && !is_bgm_playing())
        bgm_state.playing = 0;
}

// ---- Pause, waits, restarts ----

void pause_all_sounds(int pause)
{
    if (!sound_channels_available())
        return;
    for (SoundChannel *channel : sound_system->manager->slots)
        if (channel)
            pause_channel(channel, pause);
}

int any_script_se_waiting()
{
    int waiting = 0;
    // The loop has no early exit, because it also clears the waits that are over and must reach
    // all five slots. Without a sound system no channel is found, so the waits end at once and the
    // script cannot hang on them.
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        SeSlot *s = &se_slots[k];
        SoundChannel *channel = get_slot_channel(k);
        int playing = channel && channel_is_playing(channel);
        if (s->wait_for_end) {
            if (playing) {
                waiting = 1;
            } else {
                // loop_forever goes too, so that restart_script_se does not bring back a sound
                // that has ended.
                s->loop_forever = 0;
                s->wait_for_end = 0;
            }
        }
        if (s->wait_for_fade_end) {
            // A fade wait ends when the sound stops or when its fade is done, even if the sound
            // then plays on.
            if (playing && channel->fade_direction.load() != 0)
                waiting = 1;
            else
                s->wait_for_fade_end = 0;
        }
    }
    return waiting;
}

void stop_waited_script_se()
{
    if (!any_script_se_waiting())
        return;
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        SeSlot *s = &se_slots[k];
        if (!s->wait_for_end && !s->wait_for_fade_end)
            continue;
        stop_se(k);
        s->wait_for_end = s->wait_for_fade_end = 0;
    }
}

int any_script_se_wait_set()
{
    for (const SeSlot &s : se_slots)
        if (s.wait_for_end || s.wait_for_fade_end)
            return 1;
    return 0;
}

void stop_script_se()
{
    for (int k = 0; k < SCRIPT_SE_COUNT; k++)
        stop_se(k);
}

int32_t script_volume(int32_t tenths, int config_index)
{
    // A volume of 3 tenths at a setting of 75 gives 225 x 0.1 = 22.5, cut to 22.
    return (int32_t)((double)tenths * config_values.values[config_index] * 0.1);
}

void restart_script_se(int after_load)
{
    int muted = config_values.values[CONFIG_SE_MUTE] != 0;
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        SeSlot *s = &se_slots[k];
        if (!s->in_use)
            continue;
        // Only sounds that loop or that the script waits for are played again; other one-shot
        // effects are not repeated. The slot's start delay is not used, so they begin at once.
        if ((s->loop_forever || s->wait_for_end) && !muted) {
            // Centred while panning is off, as the script's instruction plays it.
            int32_t pan = config_values.values[CONFIG_DISABLE_PAN] ? 0 : s->pan;
            play_sound(k, s->name, 0, script_volume(s->volume, CONFIG_SE_VOLUME), s->loop_forever ? -1 : 0, 0, 0, 0,
                       pan, s->reverb_preset);
        } else if (muted && after_load) {
            s->wait_for_end = 0;
        }
        // The sound restarts without a fade, so there is no fade left to wait for.
        s->wait_for_fade_end = 0;
    }
}

void restart_script_bgm(int after_load)
{
    if (bgm_state.playing && !config_values.values[CONFIG_BGM_MUTE]) {
        // The mix splits the volume between the tracks: a mix of 7 at a setting of 100 gives the
        // main track 70 and the companion 30.
        play_bgm(bgm_state.name, 0, script_volume(bgm_state.mix, CONFIG_BGM_VOLUME), 0, 0, bgm_state.loops, 0);
        play_bgm(bgm_state.name, 1, script_volume(10 - bgm_state.mix, CONFIG_BGM_VOLUME), 0, 0, bgm_state.loops, 0);
    } else if (after_load && sound_channels_available()) {
        // Both slots of each index: a tune still fading out of a cross-fade
        // belongs to the game before the load as much as the current one.
        for (int index = 0; index < MUSIC_INDEX_COUNT; index++)
            for (int which = 0; which < 2; which++)
                close_slot(music_slot(index, which));
    }
}

// ---- System sounds ----

struct SystemSoundEntry {
    InterfaceFileId file;
    int channel;
};

// Indexed by SystemSound, so the rows must keep the order of that enum. A sound cuts off whatever
// its channel was playing: click and cancel share channel 5 and replace each other. Channels 5 to
// 7 lie above the script's 0 to 4, so stop_script_se does not reach them.
static const SystemSoundEntry system_sounds[] = {
    {INTERFACE_CURSOR_SOUND, 6}, // cursor
    {INTERFACE_CLICK_SOUND, 5},  // click
    {INTERFACE_CANCEL_SOUND, 5}, // cancel
    {INTERFACE_CLICK_SOUND, 7},  // quick save
    {INTERFACE_CLICK_SOUND, 6},  // click on the cursor's channel
};

int play_system_sound(SystemSound sound)
{
    if ((int)sound < 0 || (size_t)sound >= sizeof system_sounds / sizeof system_sounds[0] ||
        config_values.values[CONFIG_SE_MUTE])
        return 0;
    const SystemSoundEntry *entry = &system_sounds[sound];
    return play_sound(entry->channel, interface_file(entry->file), 0, config_values.values[CONFIG_SE_VOLUME], 0, 0, 0, 0, 0, 0);
}

void play_cursor_sound(int32_t hovered_item)
{
    if (hovered_item >= 1)
        play_system_sound(SOUND_CURSOR);
}
