// Glossary keyword states (keyword_state): one byte per keyword id 0..256,
// 0 unseen, 1 met in text, 2 viewed. Kept in the system save file.
#pragma once
#include <cstdint>

enum { KEYWORD_COUNT = 257 };

extern uint8_t keyword_state[KEYWORD_COUNT];

// A keyword id 0..256 that is still unseen becomes met; other ids do nothing.
void mark_keyword_met(int id);
