// The sound instructions 0x21..0x33: music with its mix and position, sound
// effects with their waits, volumes and fades, and the two voice
// instructions. Effect slots other than 0..4 and voice kinds other than 0
// and 1 are refused (the instruction does nothing). Owns `last_voice_name`.
#include "script/sound_instructions.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "script/instructions.h"
#include "script/vm.h"
#include "text/message_state.h"
#include "text/message_window.h"

char last_voice_name[LAST_VOICE_NAME_BYTES];

enum {
    OPCODE_VOICE_SLOT_1 = 0x27,
    OPCODE_WAIT_FADE = 0x32,
    SE_ALL_SLOTS = 0xFF,
};

static int setting_on(int index)
{
    return config_values.values[index] != 0;
}

// The script effect slot of an operand, or null for one outside 0..4.
static SeSlot *script_se_slot(int32_t slot)
{
    return slot >= 0 && slot < SCRIPT_SE_COUNT ? &se_slots[slot] : nullptr;
}

static void clear_se_slot(SeSlot *s)
{
    s->loop_forever = s->wait_for_fade_end = s->wait_for_end = s->in_use = 0;
}

// Unless variable 996 keeps it, the message window goes while the script waits.
static void hide_window_for_wait()
{
    if (!read_script_var(VAR_KEEP_WINDOW))
        hide_message_window(0);
}

static void remix_bgm(int32_t mix, uint32_t length_ms)
{
    ramp_bgm_volume(0, script_volume(mix, CONFIG_BGM_VOLUME), length_ms);
    ramp_bgm_volume(1, script_volume(10 - mix, CONFIG_BGM_VOLUME), length_ms);
}

// 0x21: cross-fade, fade ms, mix, loops, start delay, name.
InstructionResult run_bgm(const Instruction *ins)
{
    const int cross_fade = ins->args[0] != 0;
    const uint32_t fade_ms = (uint32_t)ins->args[1];
    const int32_t mix = ins->args[2], loops = ins->args[3];
    const uint32_t delay_ms = (uint32_t)ins->args[4];
    char name[BGM_NAME_BYTES] = {}; // kept whole in bgm_state, which slots save
    int fits = form_sound_file_name(ins->strings[5], name, sizeof name);
    // 1.
    bgm_state.mix = mix;
    // 2. The same track only changes its mix, while it is still heard.
    if (!setting_on(CONFIG_BGM_MUTE))
        forget_ended_bgm();
    if (bgm_state.playing) {
        if (strcasecmp(name, bgm_state.name) == 0) {
            remix_bgm(mix, 0);
            bgm_state.loops = loops;
            return INSTRUCTION_CONTINUE;
        }
        bgm_state.playing = 0;
    }
    // 3.
    memcpy(bgm_state.name, name, sizeof name);
    bgm_state.loops = loops;
    // 4.-5. While muted the music counts as playing, so that unmuting starts it.
    if (setting_on(CONFIG_BGM_MUTE)) {
        bgm_state.playing = 1;
        return INSTRUCTION_CONTINUE;
    }
    if (fits && play_bgm(name, 0, script_volume(mix, CONFIG_BGM_VOLUME), cross_fade, fade_ms, loops, delay_ms)) {
        play_bgm(name, 1, script_volume(10 - mix, CONFIG_BGM_VOLUME), cross_fade, fade_ms, loops, delay_ms);
        bgm_state.playing = 1;
    } else {
        show_missing_file(name);
        bgm_state.playing = 0;
    }
    return INSTRUCTION_CONTINUE;
}

// 0x22: fade, fade ms.
InstructionResult run_bgm_stop(const Instruction *ins)
{
    const uint32_t fade_ms = (uint32_t)ins->args[1];
    for (int index = 0; index < MUSIC_INDEX_COUNT; index++) {
        if (ins->args[0] && fade_ms)
            fade_out_bgm(index, fade_ms);
        else
            stop_bgm(index);
    }
    bgm_state.playing = 0;
    return INSTRUCTION_CONTINUE;
}

// 0x23 and 0x27: flags, lip-sync layer, track, kind, pan, reverb, name. Bit
// 0 of the flags takes the layer from the variable it names, bit 1 the track.
InstructionResult run_voice(const Instruction *ins)
{
    const int slot = ins->opcode == OPCODE_VOICE_SLOT_1 ? 1 : 0;
    const int32_t flags = ins->args[0];
    int32_t layer = resolve_value(ins->args[1], flags & 1);
    int32_t track = resolve_value(ins->args[2], flags & 2);
    char file_name[LAST_VOICE_NAME_BYTES];
    StoryVoiceResult result =
        start_story_voice(slot, ins->strings[6], ins->args[3], ins->args[4], ins->args[5], layer, track, file_name);
    if (result == STORY_VOICE_MISSING)
        show_missing_file(file_name);
    memcpy(last_voice_name, file_name, sizeof last_voice_name);
    return INSTRUCTION_CONTINUE;
}

// 0x24
InstructionResult run_voice_stop(const Instruction *)
{
    stop_voice(-1);
    return INSTRUCTION_CONTINUE;
}

// 0x25: slot, plays, wait, fade-in, fade ms, volume, start delay, pan, reverb, name.
InstructionResult run_se(const Instruction *ins)
{
    SeSlot *s = script_se_slot(ins->args[0]);
    if (!s)
        return INSTRUCTION_CONTINUE;
    const int k = ins->args[0];
    const int32_t plays = ins->args[1], volume = ins->args[5], pan = ins->args[7] * 10, reverb = ins->args[8];
    const uint32_t fade_ms = (uint32_t)ins->args[4], delay_ms = (uint32_t)ins->args[6];
    // 1.
    clear_se_slot(s);
    stop_se(k);
    // 2. A name too long for the slot cannot be an archive entry: missing.
    s->in_use = 1;
    int fits = form_sound_file_name(ins->strings[9], s->name, sizeof s->name);
    s->loop_forever = plays == -1;
    s->volume = volume;
    s->start_delay = delay_ms;
    s->pan = pan;
    s->reverb_preset = reverb;
    // 3.
    const int32_t loops = plays >= 1 ? plays - 1 : plays;
    const int fade_in = ins->args[3] != 0 && fade_ms != 0;
    // 4. Skipping plays only the endless effects.
    const int muted = setting_on(CONFIG_SE_MUTE);
    const int skipping = message_state.skip_mode || message_state.read_skip;
    if (!muted && (!skipping || s->loop_forever)) {
        int32_t channel_pan = setting_on(CONFIG_DISABLE_PAN) ? 0 : pan;
        if (!fits || !play_sound(k, s->name, 0, script_volume(volume, CONFIG_SE_VOLUME), loops, fade_in, fade_ms,
                                 delay_ms, channel_pan, reverb))
            show_missing_file(s->name);
    }
    if (!fits)
        clear_se_slot(s);
    // 5.
    if (muted) {
        s->wait_for_end = 0;
        return INSTRUCTION_CONTINUE;
    }
    s->wait_for_end = ins->args[2] != 0;
    if (!s->wait_for_end)
        return INSTRUCTION_CONTINUE;
    hide_window_for_wait();
    return INSTRUCTION_YIELD;
}

// 0x26: slot, or 0xFF for all five.
InstructionResult run_se_stop(const Instruction *ins)
{
    for (int k = 0; k < SCRIPT_SE_COUNT; k++) {
        if (ins->args[0] != SE_ALL_SLOTS && ins->args[0] != k)
            continue;
        stop_se(k);
        clear_se_slot(&se_slots[k]);
    }
    return INSTRUCTION_CONTINUE;
}

// 0x28: slot, volume, ms.
InstructionResult run_se_volume(const Instruction *ins)
{
    SeSlot *s = script_se_slot(ins->args[0]);
    if (!s)
        return INSTRUCTION_CONTINUE;
    s->volume = ins->args[1];
    if (!setting_on(CONFIG_SE_MUTE))
        ramp_channel_volume(ins->args[0], script_volume(ins->args[1], CONFIG_SE_VOLUME), (uint32_t)ins->args[2]);
    return INSTRUCTION_CONTINUE;
}

// 0x29: slot, ms.
InstructionResult run_se_fade(const Instruction *ins)
{
    SeSlot *s = script_se_slot(ins->args[0]);
    if (!s)
        return INSTRUCTION_CONTINUE;
    if (SoundChannel *channel = get_slot_channel(ins->args[0]))
        fade_out_channel(channel, (uint32_t)ins->args[1]);
    clear_se_slot(s);
    return INSTRUCTION_CONTINUE;
}

// 0x30: mix, ms.
InstructionResult run_bgm_mix(const Instruction *ins)
{
    bgm_state.mix = ins->args[0];
    if (!setting_on(CONFIG_BGM_MUTE))
        remix_bgm(ins->args[0], (uint32_t)ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

// 0x31 (the effect's end) and 0x32 (its fade): slot. Yields in every case.
InstructionResult run_se_wait(const Instruction *ins)
{
    SeSlot *s = script_se_slot(ins->args[0]);
    if (s && !setting_on(CONFIG_SE_MUTE) && s->in_use && is_channel_playing(ins->args[0])) {
        if (ins->opcode == OPCODE_WAIT_FADE)
            s->wait_for_fade_end = 1;
        else
            s->wait_for_end = 1;
    }
    hide_window_for_wait();
    return INSTRUCTION_YIELD;
}

// 0x33: the variables for minutes, seconds and milliseconds.
InstructionResult run_bgm_position(const Instruction *ins)
{
    if (!is_bgm_playing()) {
        for (int i = 0; i < 3; i++)
            write_script_var(ins->args[i], -1);
        return INSTRUCTION_CONTINUE;
    }
    double position = get_bgm_position();
    double whole = trunc(position);
    int64_t seconds = (int64_t)whole;
    write_script_var(ins->args[0], (int32_t)(seconds / 60));
    write_script_var(ins->args[1], (int32_t)(seconds % 60));
    write_script_var(ins->args[2], (int32_t)((position - whole) * 1000));
    return INSTRUCTION_CONTINUE;
}
