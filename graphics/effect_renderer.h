// The Direct3D effect object: textured quads and triangles drawn by the
// renderer into plane 0 for the shatter transition (type 47) and the
// Direct3D yes/no dialog shown while it runs. Owns `effect_renderer` (null
// when it could not be made: the features are then off).
#pragma once
#include <cstdint>

#include "common/progress_counter.h"
#include "graphics/texture_sprite.h"

enum {
    EFFECT_SPRITE_SLOTS = 1024,
    EFFECT_OLD_SCREEN = 0,
    EFFECT_NEW_SCREEN = 1,
    EFFECT_YESNO_FIRST = 1018,  // base, yes, no, selected yes, selected no
    EFFECT_YESNO_FILTER = 1023,
    EFFECT_IDLE = 0,
    EFFECT_RUNNING = 2,
    EFFECT_STEP_LIMIT_MS = 90,
    DIALOG_OPEN_MS = 600,
    DIALOG_CLOSE_MS = 320,
};

struct EffectRenderer {
    TextureSprite *sprites[EFFECT_SPRITE_SLOTS];
    int32_t transition_done;    // the transition timer reached its period
    int32_t effect_id;          // the transition type started (47 draws the shatter)
    int32_t phase;              // EFFECT_IDLE or EFFECT_RUNNING
    ProgressCounter transition_timer;
    int32_t dialog_direction;   // 1 opening or open, -1 closing
    ProgressCounter dialog_timer;
};

extern EffectRenderer *effect_renderer;

// Game start-up and shut-down: the object, idle and empty; its destruction
// frees every sprite. init returns 1, or 0 when no memory could be had.
int init_effect_renderer();
void destroy_effect_renderer();

// 1 while the effect runs (the compositor then leaves the frame to it).
int effect_running();

// Starts the effect over duration_ms with the pictures of the old and new
// screen surfaces (nothing while one runs or without a renderer).
void start_transition_effect(int32_t effect_id, uint32_t duration_ms, Surface *old_screen, Surface *new_screen,
                             int bits_per_pixel);

// One frame of the effect into plane 0 (the back buffer in safe mode);
// ends the screen transition once its timer has run out.
void render_effects(uint32_t elapsed);

// The screen planes were exchanged for the running effect by another: a
// device made again composes the new picture and shows it at once. The
// effect's end then makes no exchange of its own, which would bring the
// other plane (empty after the re-creation) to the front.
void note_effect_screens_exchanged();

// Frees the yes/no and filter sprites and every slot.
void free_effect_sprites();

// The Direct3D yes/no dialog: opened by the yes/no dialog while the effect
// runs (kind of its image set "YesNo%d.dov"; no_animation shows it at once).
// 1, or 0 without a renderer or when an image fails.
int open_yesno_3d(int32_t kind, int32_t no_animation);
void close_yesno_3d();
// 1 while the Direct3D dialog is up and not closing.
int yesno_3d_shown();
void draw_yesno_3d();
void free_yesno_sprites();

// The device's release and restore hooks: textures go before the renderer
// does and are rebuilt after it came back (sprites made from surfaces are
// not: they draw nothing until the effect ends).
void release_effect_textures();
int reload_effect_textures();

// Quad drawing: the sprite's tiles at (x, y) with the alpha, snapped to
// whole pixels; the first texture over the whole 800 x 600.
void draw_sprite(const TextureSprite *sprite, float x, float y, float alpha);
void draw_fullscreen_sprite(const TextureSprite *sprite, float alpha);

// The shattered old screen at progress 0..1 (drawn into the open scene).
void draw_shatter(const TextureSprite *sprite, double progress);
