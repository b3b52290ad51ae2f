// The scene instructions of layer animations, motions, zooms and rotations,
// the top image, the inset panel, the face picture, the parts images, the
// overlay picture and the background's stick pan. They decode their
// operands and call the scene's operations.
#include <string>

#include "common/script_vars.h"
#include "platform/big5.h"
#include "platform/message_box.h"
#include "scene/inset_panel.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "script/instructions.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "text/message_window.h"

// A coordinate operand: with its flag bit set the operand is the index of a
// variable (read signed here), whose value counts as signed 16-bit.
static int32_t coordinate(const Instruction *ins, int arg, int flags, int bit)
{
    if (flags & bit)
        return (int16_t)read_script_var(ins->args[arg]);
    return ins->args[arg];
}

// The track instructions yield (one frame) when their wait operand is set.
static InstructionResult yield_when(int32_t wait)
{
    return wait ? INSTRUCTION_YIELD : INSTRUCTION_CONTINUE;
}

// A picture the game cannot go on without: string 15 with the file, then the close.
static InstructionResult stop_on_missing_file(const char *name, const char *extension)
{
    return stop_on_missing_script((std::string(name) + extension).c_str());
}

InstructionResult run_load_layer_animation(const Instruction *ins)  // 0x43
{
    int layer = ins->args[0], flags = ins->args[3];
    const char *name = ins->strings[4];
    int result = load_layer_animation(layer, name, coordinate(ins, 1, flags, 1), coordinate(ins, 2, flags, 2));
    if (result == LAYER_LOAD_OK)
        return INSTRUCTION_CONTINUE;
    if (result == LAYER_LOAD_IMAGE_FAILED)
        return stop_on_missing_file(name, ".anm");
    return stop_on_failed_load(result, layer_animations[layer].set_name);
}

InstructionResult run_finish_track(const Instruction *ins)  // 0x44
{
    finish_track(ins->args[0], ins->args[1], ins->args[2]);
    return yield_when(ins->args[2]);
}

InstructionResult run_start_track(const Instruction *ins)  // 0x45
{
    start_track(ins->args[0], ins->args[1]);
    return yield_when(ins->args[2]);
}

InstructionResult run_stop_track(const Instruction *ins)  // 0x4F
{
    stop_track(ins->args[0], ins->args[1]);
    return yield_when(ins->args[2]);
}

InstructionResult run_place_animation_image(const Instruction *ins)  // 0x58
{
    place_animation_image(ins->args[0], ins->args[1], ins->args[3], ins->args[4]);
    return yield_when(ins->args[2]);
}

InstructionResult run_layer_move(const Instruction *ins)  // 0x4B
{
    set_layer_move(ins->args[0], ins->args[1], ins->args[2], (uint32_t)ins->args[3], ins->args[4],
                   (uint32_t)ins->args[5], (uint32_t)ins->args[6]);
    return INSTRUCTION_CONTINUE;
}

// The slots each start instruction runs, by opcode.
static int slots_of(uint8_t opcode)
{
    return opcode == 0x4C ? MOTION_SLOT_A : opcode == 0x67 ? MOTION_SLOT_B : MOTION_SLOT_A | MOTION_SLOT_B;
}

InstructionResult run_start_motion(const Instruction *ins)  // 0x4C, 0x67, 0x70
{
    start_motion_slots(slots_of(ins->opcode), ins->args[0], ins->args[1], ins->args[2], (uint32_t)ins->args[3],
                       vm_tick_time);
    return INSTRUCTION_YIELD;
}

InstructionResult run_sprite_zoom(const Instruction *ins)  // 0x64
{
    zoom_sprite(ins->args[0], ins->args[1], ins->args[2], ins->args[3]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_transform_centre(const Instruction *ins)  // 0x65
{
    set_transform_centre(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_layer_zoom(const Instruction *ins)  // 0x66
{
    set_layer_zoom_animation(ins->args[0], ins->args[1], ins->args[2], ins->args[3], ins->args[4],
                             (uint32_t)ins->args[5], ins->args[6], (uint32_t)ins->args[7], (uint32_t)ins->args[8]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_background_zoom(const Instruction *ins)  // 0x68
{
    if (!zoom_background(ins->args[0], ins->args[1], ins->args[2], ins->args[3]))
        show_script_message(BOX_OK, "BG面の縮小はできません。１倍に変更します");
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_transform_mode(const Instruction *ins)  // 0x69
{
    set_transform_mode(ins->args[0]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_background_zoom_target(const Instruction *ins)  // 0xB1
{
    set_background_zoom_target(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_top_image(const Instruction *ins)  // 0x53
{
    int flags = ins->args[0];
    const char *name = ins->strings[3];
    if (show_top_image(coordinate(ins, 1, flags, 1), coordinate(ins, 2, flags, 2), name))
        top_image.top_shown = 1;
    else
        show_missing_file(name);
    top_image.reserved = 0;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_hide_top_image(const Instruction *)  // 0x56
{
    hide_top_image();
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_move_top_image(const Instruction *ins)  // 0x57
{
    move_top_image(ins->args[0], ins->args[1], (uint32_t)ins->args[2], vm_tick_time);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_face_picture(const Instruction *ins)  // 0x71
{
    const char *name = ins->strings[0];
    return load_face_picture(name) ? INSTRUCTION_CONTINUE : stop_on_missing_file(name, ".gux");
}

InstructionResult run_free_face_picture(const Instruction *)  // 0x72
{
    free_face_picture();
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_inset_panel(const Instruction *ins)  // 0x73
{
    int flags = ins->args[3];
    const char *name = ins->strings[4];
    // The variable indices of this instruction are read unsigned.
    int x = flags & 1 ? (int16_t)read_script_var((uint16_t)ins->args[0]) : ins->args[0];
    int y = flags & 2 ? (int16_t)read_script_var((uint16_t)ins->args[1]) : ins->args[1];
    if (!load_inset_panel(name, x, y, (uint32_t)ins->args[2]))
        return stop_on_missing_file(name, ".gux");
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_show_inset_panel(const Instruction *ins)  // 0x74
{
    show_inset_panel(ins->args[0]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_inset_rect(const Instruction *ins)  // 0x75
{
    if (!set_inset_rect(ins->args[0], ins->args[1], ins->args[2], ins->args[3]))
        show_script_message(BOX_OK, "[%s]小コマのフレームサイズが不正です", big5_to_utf8(script_file.name).c_str());
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_inset_glide(const Instruction *ins)  // 0x76
{
    glide_inset_panel(ins->args[0], ins->args[1], (uint32_t)ins->args[2], ins->args[3], ins->args[4], ins->args[5],
                      (uint32_t)ins->args[6], vm_tick_time);
    if (!script_vars[VAR_KEEP_WINDOW])
        hide_message_window(0);
    return INSTRUCTION_YIELD;
}

InstructionResult run_inset_scroll(const Instruction *ins)  // 0x77
{
    scroll_inset_panel(ins->args[0], ins->args[1], (uint32_t)ins->args[2], vm_tick_time);
    hide_message_window(0);
    return INSTRUCTION_YIELD;
}

InstructionResult run_parts_image(const Instruction *ins)  // 0xB7
{
    // Only the six sprites have parts images: another number loads nothing.
    if (ins->args[0] < 0 || ins->args[0] >= PARTS_IMAGE_COUNT)
        return INSTRUCTION_CONTINUE;
    const char *name = ins->strings[3];
    int result = load_parts_image(ins->args[0], ins->args[1], ins->args[2], name);
    return result == LAYER_LOAD_OK ? INSTRUCTION_CONTINUE : stop_on_failed_load(result, name);
}

InstructionResult run_show_parts_image(const Instruction *ins)  // 0xB8
{
    show_parts_image(ins->args[0], ins->args[1]);
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_stick_pan(const Instruction *ins)  // 0xBD
{
    stick_pan_enabled = ins->args[0] != 0;
    return INSTRUCTION_CONTINUE;
}

InstructionResult run_overlay_picture(const Instruction *ins)  // 0xEA
{
    const char *name = ins->strings[1];
    return load_overlay_picture(name, ins->args[0]) ? INSTRUCTION_CONTINUE : stop_on_missing_script(name);
}

InstructionResult run_free_overlay_picture(const Instruction *)  // 0xEB
{
    free_overlay_picture();
    return INSTRUCTION_CONTINUE;
}
