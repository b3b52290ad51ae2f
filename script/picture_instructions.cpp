// The scene instructions that show, place and filter the background and the
// sprites. They decode their operands and call the layer operations.
#include <string>

#include "common/script_vars.h"
#include "graphics/planes.h"
#include "platform/message_box.h"
#include "scene/layer.h"
#include "script/instructions.h"
#include "script/transition.h"
#include "script/vm.h"
#include "text/choice_state.h"
#include "text/message_window.h"
#include "text/window_buttons.h"
#include "shell/game_window.h"

// A coordinate operand: with its flag bit set the operand is the index of a
// variable (read unsigned), whose value counts as signed 16-bit.
static int32_t coordinate(const Instruction *ins, int arg, int flags, int bit)
{
    // Both casts matter: an index operand decoded as -1 selects variable 65535, and a variable
    // holding 65535 comes back as coordinate -1.
    if (flags & bit)
        return (int16_t)read_script_var((uint16_t)ins->args[arg]);
    return ins->args[arg];
}

// Modes 0 and 1 go to the layer code and mode 2 copies the composition here; another mode changes
// nothing, and the script continues in every case.
InstructionResult run_show_background(const Instruction *ins)  // 0x47
{
    int mode = ins->args[0];
    if (mode == 0 || mode == 1) {
        show_background_layer(mode);
        return INSTRUCTION_CONTINUE;
    }
    if (mode == 2) {
        // The composition as it stands becomes the picture on screen; the
        // windows start again hidden and the indicators over.
        static const Rect frame = {0, 0, 800, 600};
        // The destination plane comes first, then the source. Equal rectangles copy the 800x600
        // frame unscaled, and the PLANE_LIST_END entry must stay last because blt_fast_list gets
        // no count.
        BlitListEntry list[2] = {{transition_state.front_plane, PLANE_COMPOSITION, &frame, &frame, 0},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
        message_window_state.fading = 0;
        choice_fade.running = 0;
        message_window_state.visible = 0;
        mode_indicators.reset_requested = 1;
    }
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_show_sprite(const Instruction *ins)  // 0x49
{
    show_sprite_layer(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_sprite_additive(const Instruction *ins)  // 0x63
{
    set_sprite_additive(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_place_background(const Instruction *ins)  // 0xA0
{
    // Each axis has its own bit: flags of 2 take x literally from args[0] and read y from the
    // variable that args[1] names.
    int flags = ins->args[2];
    place_background(coordinate(ins, 0, flags, 1), coordinate(ins, 1, flags, 2));
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_place_sprite(const Instruction *ins)  // 0xA1
{
    // The sprite number comes first, so the coordinates and flags sit one operand later than for
    // the background; the number itself is never read from a variable.
    int flags = ins->args[3];
    place_sprite(ins->args[0], coordinate(ins, 1, flags, 1), coordinate(ins, 2, flags, 2));
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_sprite_colour_filter(const Instruction *ins)  // 0xB9
{
    set_sprite_colour_filter(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_layer_filter(const Instruction *ins)  // 0xBC
{
    int layer = ins->args[0];
    // A failed filter is only reported and the script goes on, whereas a failed image load stops
    // it.
    if (!apply_layer_filter(layer, ins->args[1], ins->args[2], 0))
        show_script_message(BOX_OK, "[%d]プレーンのフィルタ適用に失敗しました", layer);
    return INSTRUCTION_CONTINUE;
}

// Callers must rule out LAYER_LOAD_OK first, since any result not tested here is reported as a
// missing .gux file. The animation and parts image instructions end here too.
InstructionResult stop_on_failed_load(int result, const char *name)
{
    if (result == LAYER_LOAD_NO_MEMORY) {
        // The box is skipped once closing is allowed, but the quit request and the stop follow
        // either way.
        if (!close_allowed)
            show_script_message(BOX_OK | BOX_ICON_ERROR, "Memory allocation error");
        request_quit_now();
        return INSTRUCTION_STOP;
    }
    std::string file = std::string(name) + (result == LAYER_LOAD_MASK_FAILED ? ".msk" : ".gux");
    return stop_on_missing_script(file.c_str());
}

InstructionResult run_load_background(const Instruction *ins)  // 0x46
{
    int flags = ins->args[3];
    // Strings are indexed by their place among all operands, so the name after args[0] to args[3]
    // is strings[4], not strings[0].
    const char *name = ins->strings[4];
    int result = load_background_image(name, coordinate(ins, 0, flags, 1), coordinate(ins, 1, flags, 2),
                                       (uint32_t)ins->args[2]);
    return result == LAYER_LOAD_OK ? INSTRUCTION_CONTINUE : stop_on_failed_load(result, name);
}

InstructionResult run_load_sprite(const Instruction *ins)  // 0x48
{
    // Bits 1 and 2 cover args[1] and args[2]; the remaining integer operands are passed on as
    // literals.
    int flags = ins->args[4];
    const char *name = ins->strings[6];
    int result = load_sprite_image(ins->args[0], name, coordinate(ins, 1, flags, 1), coordinate(ins, 2, flags, 2),
                                   (uint32_t)ins->args[3], ins->args[5]);
    return result == LAYER_LOAD_OK ? INSTRUCTION_CONTINUE : stop_on_failed_load(result, name);
}

InstructionResult run_swap_sprites(const Instruction *ins)  // 0xBE
{
    swap_sprite_layers(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}
