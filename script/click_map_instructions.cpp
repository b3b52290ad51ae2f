// The click-map instructions: the script loads a map by its definition file,
// reads back the input code and the selected region into two variables, and
// frees the map.
#include <string>

#include "archive/image_container.h"
#include "common/script_vars.h"
#include "screens/click_map.h"
#include "script/instructions.h"
#include "script/vm.h"

InstructionResult run_load_click_map(const Instruction *ins)  // 0x50
{
    // The archive is chosen for the definition file's own name, as the
    // load of a saved game chooses it again.
    std::string file = std::string(ins->strings[0]) + ".tbl";
    if (load_click_map(file.c_str(), select_image_archive(file.c_str())))
        return INSTRUCTION_CONTINUE;
    return stop_on_missing_script(file.c_str());
}

InstructionResult run_click_map_result(const Instruction *ins)  // 0x51
{
    write_script_var(ins->args[0], click_map.input_code);
    write_script_var(ins->args[1], click_map.selected_region);
    return INSTRUCTION_YIELD;
}

InstructionResult run_free_click_map(const Instruction *)  // 0x52
{
    free_click_map();
    return INSTRUCTION_CONTINUE;
}
