// The system screens' sounds: the cursor, click and cancel sounds and the
// quick save's click, each a fixed file on a fixed effect channel, played at
// the SE volume and not while the SE mute is on.
#pragma once

enum SystemSound {
    SYSTEM_SOUND_CURSOR,      // "sysse01.ogg" on effect channel 6
    SYSTEM_SOUND_CLICK,       // "sysse02.ogg" on effect channel 5
    SYSTEM_SOUND_CANCEL,      // "sysse03.ogg" on effect channel 5
    SYSTEM_SOUND_QUICK_SAVE,  // "sysse02.ogg" on effect channel 7
    SYSTEM_SOUND_COUNT,
};

struct SystemSoundInfo {
    const char *file;
    int channel;
};

extern const SystemSoundInfo system_sounds[SYSTEM_SOUND_COUNT];

// Plays a system sound unless the SE mute is on. 1 when it was handed to
// the sound system, 0 when muted.
int play_system_sound(int sound);
