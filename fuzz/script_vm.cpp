// Fuzz target: arbitrary bytes stored as a compiled script ("A.ryk" in the
// install folder, so a call or jump to script "A" finds it again) and played
// as the start script of a new game of the demo, for a few frames of the
// frame loop. Every input starts a game of its own. The harness caps
// instructions per frame, so a script looping without a yield is no finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/support/fuzz_game.h"
#include "script/vm.h"

static std::string script_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game();
    script_path = fuzz_install_folder() + "/A.ryk";
    vm_instruction_cap = 5000;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_fuzz_file(script_path, data, size);
    if (restart_fuzz_game("A"))
        run_fuzz_frames(8);
    end_fuzz_game();
    return 0;
}
