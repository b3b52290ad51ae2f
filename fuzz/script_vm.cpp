// Fuzz target: arbitrary bytes stored as a compiled script ("A.ryk", so a
// call or jump to script "A" finds it again), loaded and ticked for a few
// frames with the frame timers. The harness caps instructions per frame, so
// a script looping without a yield is no finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "common/script_vars.h"
#include "platform/clock.h"
#include "platform/font.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "script/frame_timers.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/game_window.h"

static std::string folder;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char templ[] = "/tmp/sorvane-fuzz-XXXXXX";
    if (!mkdtemp(templ) || chdir(templ) != 0)
        abort();
    folder = templ;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    enable_virtual_clock(1, 0);
    begin_message_box_capture();
    // Message text is measured with the built-in fake faces, not the system's.
    use_fake_fonts(1);
    vm_instruction_cap = 5000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *f = fopen("A.ryk", "wb");
    if (!f)
        abort();
    fwrite(data, 1, size, f);
    fclose(f);

    unload_script();
    memset(&script_call_stack, 0, sizeof script_call_stack);
    memset(script_vars, 0, sizeof script_vars);
    memset(&vm_timer, 0, sizeof vm_timer);
    memset(&script_wait, 0, sizeof script_wait);
    memset(&auto_mode, 0, sizeof auto_mode);
    transition_state.active = 0;
    // The scene's motions, tracks and panel waits start afresh too.
    reset_layer_motions();
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    memset(layer_animations, 0, sizeof layer_animations);
    memset(layers, 0, sizeof layers);
    inset_panel.glide_on = inset_panel.scroll_on = 0;
    close_allowed = 0;
    input_locked = 0;
    uint32_t now = get_clock_ms();
    if (load_script("A")) {
        for (int frame = 0; frame < 8; frame++) {
            advance_virtual_clock(15);
            now += 15;
            update_frame_timers(15, now);
            if (!vm_tick(now, 0))
                break;
        }
    }
    take_captured_message_boxes();
    WindowMessage message;
    while (take_window_message(&message)) {
    }
    return 0;
}
