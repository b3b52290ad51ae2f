// The choice record and its save layout. Owns choice_state and choice_fade.
#include "text/choice_state.h"

#include <cstring>

#include "text/record_bytes.h"

// Packs the choice record into save bytes and unpacks them again, one field at a time in the order
// of the structure's layout. The writer and the reader walk the fields in the same order, unused
// bytes included, so a change to one needs the same change in the other. The reader fills a local
// record and copies it out after the last check has passed, so rejected bytes never reach the
// caller's state.
ChoiceState choice_state;
ChoiceFade choice_fade;

// These pin the layout the saved bytes follow: 20 bytes of counters and four items of 1312 make
// 5268.
static_assert(offsetof(ChoiceItem, type) == 4);
static_assert(offsetof(ChoiceItem, hovered) == 8);
static_assert(offsetof(ChoiceItem, jump_target) == 12);
static_assert(offsetof(ChoiceItem, message_id) == 16);
static_assert(offsetof(ChoiceItem, var_index) == 20);
static_assert(offsetof(ChoiceItem, value) == 24);
static_assert(offsetof(ChoiceItem, text) == 26);
static_assert(offsetof(ChoiceItem, script_name) == 1050);
static_assert(sizeof(ChoiceItem) == CHOICE_ITEM_BYTES);
static_assert(offsetof(ChoiceState, items) == 20);
static_assert(sizeof(ChoiceState) == CHOICE_STATE_BYTES);

void write_choice_state(const ChoiceState *s, uint8_t *out)
{
    RecordWriter w = {out, 0};
    put_i32(&w, s->shown);
    put_i32(&w, s->items_dirty);
    put_i32(&w, s->window_dirty);
    put_i32(&w, s->count);
    put_i32(&w, s->enabled_count);
    for (const ChoiceItem &item : s->items) {
        put_i32(&w, item.enabled);
        put_u8(&w, item.type);
        put_u8(&w, item.var_op);
        // Fills the two unused bytes at offset 6, which put hovered at 8.
        put_u16(&w, 0);
        put_i32(&w, item.hovered);
        put_i32(&w, item.jump_target);
        put_u16(&w, item.message_id);
        put_u16(&w, 0);
        put_i32(&w, item.var_index);
        put_i16(&w, item.value);
        put_bytes(&w, item.text, sizeof item.text);
        put_bytes(&w, item.script_name, sizeof item.script_name);
    }
}

int read_choice_state(const uint8_t *bytes, size_t size, ChoiceState *out)
{
    RecordReader r = {bytes, size, 0, 0};
    ChoiceState s;
    memset(&s, 0, sizeof s);
    s.shown = get_i32(&r);
    s.items_dirty = get_i32(&r);
    s.window_dirty = get_i32(&r);
    s.count = get_i32(&r);
    s.enabled_count = get_i32(&r);
    for (ChoiceItem &item : s.items) {
        item.enabled = get_i32(&r);
        item.type = get_u8(&r);
        item.var_op = get_u8(&r);
        get_u16(&r);
        item.hovered = get_i32(&r);
        item.jump_target = get_i32(&r);
        item.message_id = get_u16(&r);
        get_u16(&r);
        item.var_index = get_i32(&r);
        item.value = get_i16(&r);
        get_bytes(&r, item.text, sizeof item.text);
        get_bytes(&r, item.script_name, sizeof item.script_name);
    }
    // A short buffer shows up here, after all the reads, through the reader's failed flag.
    if (r.failed || s.count < 0 || s.count > CHOICE_ITEM_LIMIT || s.enabled_count < 0 ||
        s.enabled_count > s.count)
        return 0;
    // Both strings must be terminated in all four slots, but the other checks cover just the first
    // count slots, so an unused slot may hold type 0.
    for (int i = 0; i < CHOICE_ITEM_LIMIT; i++) {
        const ChoiceItem &item = s.items[i];
        if (!field_is_terminated(item.text, sizeof item.text) ||
            !field_is_terminated(item.script_name, sizeof item.script_name))
            return 0;
        if (i < s.count && (item.var_op > 6 || item.var_index < 0 || item.var_index >= 3000 ||
                            (item.type != 3 && item.type != 6 && item.type != 7) || item.jump_target < 0))
            return 0;
    }
    *out = s;
    return 1;
}
