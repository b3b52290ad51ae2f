// The screen effect and tint pulse instructions: they read their operands and
// start or stop the effects of scene/screen_effect.h.
#include "scene/screen_effect.h"
#include "script/instructions.h"
#include "text/message_window.h"

InstructionResult run_screen_effect_start(const Instruction *ins)  // 0x4D
{
    const int32_t *a = ins->args;
    // The interpreter then waits while the effect counts its repeats down.
    return start_screen_effect(a[0], a[1], a[2], a[3], a[4], a[5], a[6]) ? INSTRUCTION_YIELD : INSTRUCTION_CONTINUE;
}

InstructionResult run_screen_effect_stop(const Instruction *)  // 0x62
{
    stop_screen_effect();
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_tint_pulse(const Instruction *ins)  // 0x78
{
    const int32_t *a = ins->args;
    start_tint_pulse((uint32_t)a[0], (uint8_t)a[1], a[2] != 0, (uint32_t)a[3]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_tint_pulse_stop(const Instruction *)  // 0x79
{
    stop_tint_pulse();
    face_picture.drawn = 0;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_tint_pulse_update(const Instruction *ins)  // 0xBF
{
    const int32_t *a = ins->args;
    update_tint_pulse((uint32_t)a[0], (uint8_t)a[1], a[2] != 0, (uint32_t)a[3]);
    return INSTRUCTION_CONTINUE;
}
