// Fuzzes the ".mat" reader of the effect animations: a definition the reader
// accepts must write back to the same bytes, and an instance playing it over
// a range of times (looping, holding, fading) must keep its frame inside the
// definition. The bytes after the definition, when there are 947 of them,
// go through the saved block's reader.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "scene/mat_animation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MatDefinition def;
    if (read_mat_definition(data, size, &def)) {
        uint8_t back[MAT_FILE_BYTES];
        write_mat_definition(&def, back);
        if (memcmp(back, data, MAT_FILE_BYTES) != 0)
            abort();
        enable_virtual_clock(1, 0xFFFFF000u);  // across the clock's wrap
        create_mat_animator();
        MatSlot *slot = (MatSlot *)calloc(1, sizeof(MatSlot));
        slot->def = def;
        slot->image_count = MAT_MAX_IMAGES;
        mat_animator->slots[0] = slot;
        start_mat_instance(0, 0, 0, 0, def.duration[0] & 0xFF, 0);
        start_mat_instance(1, 0, 0, 0, 0, 1);
        for (int step = 0; step < 64; step++) {
            advance_virtual_clock(37u * (uint32_t)step);
            for (int n = 0; n < 2; n++) {
                MatInstance *m = &mat_animator->instances[n];
                int image = mat_instance_frame(m, get_clock_ms());
                if (image >= MAT_MAX_IMAGES || m->frame < 0 || m->frame >= def.frame_count || m->alpha < 0 ||
                    m->alpha > 1)
                    abort();
            }
            if (step == 40)
                stop_mat_instance(1, 300, 1);
        }
        destroy_mat_animator();
        enable_virtual_clock(0, 0);
    }
    if (size >= MAT_FILE_BYTES + MAT_STATE_BYTES) {
        MatSavedState state;
        read_mat_state(data + MAT_FILE_BYTES, size - MAT_FILE_BYTES, &state);
    }
    return 0;
}
