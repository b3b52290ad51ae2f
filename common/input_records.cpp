// The one instance of each input snapshot record (zero until the first snapshot).
#include "common/input_records.h"

ButtonInput key_input;
ButtonInput pad_input;
MouseInput mouse_input;
