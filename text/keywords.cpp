// Glossary keyword states. Owns keyword_state.
#include "text/keywords.h"

uint8_t keyword_state[KEYWORD_COUNT];

void mark_keyword_met(int id)
{
    if (id >= 0 && id < KEYWORD_COUNT && keyword_state[id] == 0)
        keyword_state[id] = 1;
}
