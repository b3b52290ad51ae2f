// The screen transition instruction and the script's rule mask: they compose
// the new picture, start the transition driver, and load or free the mask
// the rule types blend through.
#include <cstring>
#include <string>

#include "common/script_vars.h"
#include "graphics/effect_renderer.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "script/compose.h"
#include "script/instructions.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "text/message_state.h"
#include "text/message_window.h"

InstructionResult run_transition(const Instruction *ins)  // 0x4A
{
    int32_t type = ins->args[0];
    uint32_t duration = (uint32_t)ins->args[1], limit = (uint32_t)ins->args[2];
    // 1. The new picture into the back plane, its animations up to date.
    tick_layer_animations(0);
    compose_scene(0);
    // 2.
    parts_image_flags[0] = 1;
    // 3.-4. Skipping makes it an instant switch, except in an ending script.
    if (!ending_script && (message_state.skip_mode || message_state.read_skip))
        type = 0;
    if (type != 0 && duration == 0)
        type = 0;
    transition_start(type, duration, limit);
    // 5.
    if (!script_vars[VAR_KEEP_WINDOW])
        hide_message_window(type == 0 ? 1 : 0);
    // 6.
    for (Layer &layer : layers)
        layer.changed = 0;
    // 7. The Direct3D effect draws the whole frame: the window stays away.
    if (effect_running()) {
        script_vars[VAR_KEEP_WINDOW] = 0;
        message_window_state.fading = 0;
        message_window_state.visible = 0;
    }
    // 8. The interpreter waits while the transition runs.
    return INSTRUCTION_YIELD;
}

InstructionResult run_rule_mask(const Instruction *ins)  // 0x54
{
    const char *name = ins->strings[0];
    if (load_script_rule_mask(name))
        return INSTRUCTION_CONTINUE;
    return stop_on_missing_script((std::string(name) + ".msk").c_str());
}

InstructionResult run_free_rule_mask(const Instruction *)  // 0x55
{
    free_script_rule_mask();
    return INSTRUCTION_CONTINUE;
}
