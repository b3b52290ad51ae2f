// Fuzzes the ".anm" reader and then the track clock over what it accepted:
// every track started, ticked on the virtual clock by steps taken from the
// input, with the layer's shown images listed; an accepted animation also
// survives the saved record's writer and reader unchanged.
#include "platform/clock.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static LayerAnimation read;
    memset(&read, 0, sizeof read);
    if (!parse_anm(data, size, &read))
        return 0;
    enable_virtual_clock(1, 1000);
    layer_animations[1] = read;
    layers[1].visible = 1;
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        start_track(1, t);
        if (t % 3 == 0)
            finish_track(1, t, 1);
    }
    int images[ANIM_TRACK_COUNT];
    double crossfades[ANIM_TRACK_COUNT];
    for (size_t i = 0; i < 24; i++) {
        advance_virtual_clock(size > i ? (uint32_t)data[i] * 37 : 15);
        tick_layer_animations(0);
        int n = list_shown_track_images(1, images, crossfades);
        for (int k = 0; k < n; k++)
            if (images[k] <= 0 || images[k] >= ANIM_PLACEMENT_COUNT || !(crossfades[k] >= 0 && crossfades[k] <= 1))
                abort();
    }
    static uint8_t bytes[LAYER_ANIMATION_RECORD_SIZE], again[LAYER_ANIMATION_RECORD_SIZE];
    static LayerAnimation back;
    write_layer_animation_record(&layer_animations[1], bytes);
    if (!read_layer_animation_record(bytes, &back))
        abort();
    write_layer_animation_record(&back, again);
    if (memcmp(bytes, again, sizeof bytes) != 0)
        abort();
    return 0;
}
