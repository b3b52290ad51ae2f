// The script's sound instructions (music, effects, voices): their handlers
// are declared in script/instructions.h. Owns `last_voice_name`.
#pragma once

enum { LAST_VOICE_NAME_BYTES = 20 };

// The file name (with extension) of the latest voice instruction; copied to
// the clipboard by command 40002. Cleared at start-up.
extern char last_voice_name[LAST_VOICE_NAME_BYTES];
