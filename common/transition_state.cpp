// The one instance of the transition record.
#include "common/transition_state.h"

TransitionState transition_state = {0, 0, 0, 9, 10, 0, 0, 0};
