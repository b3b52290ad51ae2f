// The text code's view of the interpreter's flags.
#include "text/text_links.h"

#include "common/config_record.h"
#include "common/script_vars.h"
#include "script/vm.h"

int script_variable(int index) { return read_script_var(index); }

// A value past 16 bits is kept at the nearest end rather than wrapped.
void set_script_variable(int index, int value)
{
    write_script_var(index, value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

int message_input_locked() { return input_locked != 0; }

int message_effects_skipped() { return config_values.values[CONFIG_EFFECT_SKIP] != 0 && !input_locked; }
