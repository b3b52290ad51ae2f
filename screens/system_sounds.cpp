// The table of system sounds and the one call that plays them.
#include "screens/system_sounds.h"

#include "common/config_record.h"

const SystemSoundInfo system_sounds[SYSTEM_SOUND_COUNT] = {
    {"sysse01.ogg", 6},
    {"sysse02.ogg", 5},
    {"sysse03.ogg", 5},
    {"sysse02.ogg", 7},
};

int play_system_sound(int sound)
{
    if (sound < 0 || sound >= SYSTEM_SOUND_COUNT || config_values.values[CONFIG_SE_MUTE])
        return 0;
    // The sound system plays system_sounds[sound].file on its effect channel
    // at the SE volume (CONFIG_SE_VOLUME) once it exists (sound system).
    return 1;
}
