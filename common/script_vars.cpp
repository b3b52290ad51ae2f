// The one instance of the script variables (all 0 at start-up).
#include "common/script_vars.h"

int16_t script_vars[SCRIPT_VAR_COUNT];
