// The choice list on screen: ChoiceState (instance choice_state) with its
// four ChoiceItem records, saved raw as 5,268 bytes, and the choice fade.
#pragma once
#include <cstddef>
#include <cstdint>

enum { CHOICE_ITEM_LIMIT = 4, CHOICE_ITEM_BYTES = 1312, CHOICE_STATE_BYTES = 5268, CHOICE_SCRIPT_NAME_BYTES = 262 };

struct ChoiceItem {
    int32_t enabled;
    uint8_t type;      // 3 variable operation, 6 jump, 7 load script
    uint8_t var_op;
    uint8_t unused_6[2];
    int32_t hovered;
    int32_t jump_target;
    uint16_t message_id;
    uint8_t unused_18[2];
    int32_t var_index;
    int16_t value;
    char text[1024];
    char script_name[CHOICE_SCRIPT_NAME_BYTES];
};

struct ChoiceState {
    int32_t shown;
    int32_t items_dirty;
    int32_t window_dirty;
    int32_t count;
    int32_t enabled_count;
    ChoiceItem items[CHOICE_ITEM_LIMIT];
};

struct ChoiceFade {
    int32_t running;
    int32_t fade_in;
    int32_t step;
};

extern ChoiceState choice_state;
extern ChoiceFade choice_fade;

void write_choice_state(const ChoiceState *state, uint8_t *out);

// Checks counts, types, operations, indices and terminators; 1 and *out
// filled, or 0 with *out untouched.
int read_choice_state(const uint8_t *bytes, size_t size, ChoiceState *out);
