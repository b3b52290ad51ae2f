// Fuzzes the weather's occlusion bitmaps (".fil") on the game's road: the
// input is a loose file the weather loads as its mask, then the fuzz game's
// script WEATHER plays snow, petals and rain over it, behind a sprite and
// with the background zoomed (the bitmap zoomed with it).
#include "fuzz/support/fuzz_game.h"
#include "scene/weather.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

static std::string fil_path;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    start_fuzz_game();
    fil_path = fuzz_install_folder() + "/A.fil";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    write_fuzz_file(fil_path, data, size);
    if (restart_fuzz_game("WEATHER") && load_weather_mask("A", ""))
        run_fuzz_frames(10);
    end_fuzz_game();
    return 0;
}
