// The movie instructions: 0x61 plays a movie full screen (waited for, one of
// the two modes skippable), as the scene's background or in the inset panel;
// 0xA6 stops a background or inset movie. The movie's name must be a plain
// file name: it is looked for in the install folder only.
#include <cstdio>
#include <cstring>

#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "platform/files.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_motion.h"
#include "screens/save_files.h"
#include "screens/system_requests.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/instructions.h"
#include "script/vm.h"
#include "shell/program.h"
#include "text/message_state.h"
#include "text/message_window.h"

enum { MOVIE_OPERAND_LAST = 3, MOVIE_PATH_BYTES = 260 + MOVIE_FILE_CAPACITY };

// The name slot files keep to open the movie again after a load. A name
// longer than the record holds is not kept cut short: such a movie does not
// come back with a load.
static void keep_scene_movie_name(const char *name)
{
    size_t n = strlen(name);
    memset(scene_movie_name, 0, sizeof scene_movie_name);
    if (n < sizeof scene_movie_name)
        memcpy(scene_movie_name, name, n);
}

// Step 7: the background layer shows the movie 1 : 1 from plane 14.
static void show_movie_as_background(const char *name)
{
    Layer &bg = layers[0];
    if (bg.animated)
        release_layer(0);
    bg.animated = 0;
    // The plane's picture comes from the movie now: the image recorded for it
    // is not brought back when the planes are rebuilt.
    release_plane(PLANE_LAYER_BASE);
    create_plane(PLANE_LAYER_BASE, 800, 600);
    bg.visible = 1;
    bg.transformed = 0;
    bg.zoom_x = bg.zoom_y = 1.0;
    bg.angle = 0;
    transform_centres[1] = transform_centres[2] = TransformCentre{400, 300};
    bg.diff_mask = 0;
    bg.name[0] = 0;
    keep_scene_movie_name(name);
    bg.src = bg.dst = Rect{0, 0, 800, 600};
}

// Step 8: the inset panel shows the movie from plane 2034 at the frame's
// size, its window at variables 970 and 971.
static void start_inset_movie(const char *name)
{
    create_plane(PLANE_INSET_PANEL, movie_sample_rect.right, movie_sample_rect.bottom);
    keep_scene_movie_name(name);
    show_movie_in_inset_panel(&movie_sample_rect, name, script_vars[VAR_INSET_MOVIE_X],
                              script_vars[VAR_INSET_MOVIE_Y]);
}

// 0x61: mode, file name.
InstructionResult run_movie(const Instruction *ins)
{
    const int32_t mode = ins->args[0];
    const char *name = ins->strings[1];
    // Modes beyond the four the scripts use are refused.
    if (mode < 0 || mode > MOVIE_OPERAND_LAST)
        return INSTRUCTION_CONTINUE;
    // 1.
    compose_scene(0);
    movie_request_mode = mode;
    // 2. The install folder and the plain name.
    char path[MOVIE_PATH_BYTES];
    int fits = snprintf(path, sizeof path, "%s\\%s", config_values.InstallDir, name) < (int)sizeof path;
    // 3.
    if (!fits || !is_plain_file_name(name) || !open_movie(path, 0)) {
        show_missing_file(path);
        return INSTRUCTION_STOP;
    }
    // 4.
    if (!start_movie()) {
        show_script_error(3, main_window, nullptr);
        close_movie();
        return INSTRUCTION_STOP;
    }
    // 5.
    movie_mode = mode + 1;
    // 6. Full screen: the script waits, with nothing shown over the movie.
    if (movie_mode == MOVIE_MODE_FULL_SCREEN || movie_mode == MOVIE_MODE_SKIPPABLE) {
        auto_mode.on = 0;
        message_state.read_skip = 0;
        message_state.skip_mode = 0;
        message_state.shown = 0;
        hide_message_window(0);
        return INSTRUCTION_YIELD;
    }
    // 7.-8.
    if (movie_mode == MOVIE_MODE_BACKGROUND)
        show_movie_as_background(name);
    else
        start_inset_movie(name);
    return INSTRUCTION_CONTINUE;
}

// 0xA6: a background movie leaves the background hidden, an inset movie the
// panel.
InstructionResult run_movie_stop(const Instruction *)
{
    if (movie_mode == MOVIE_MODE_BACKGROUND) {
        movie_mode = MOVIE_MODE_NONE;
        close_movie();
        layers[0].visible = 0;
    } else if (movie_mode == MOVIE_MODE_INSET) {
        movie_mode = MOVIE_MODE_NONE;
        close_movie();
        free_mask_buffer(&inset_panel.panel_mask);
        inset_panel.panel_shown = 0;
    }
    return INSTRUCTION_CONTINUE;
}
