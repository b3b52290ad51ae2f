// The Direct3D effect object: the shatter transition and the Direct3D yes/no
// dialog drawn with textured quads and triangles into plane 0.
// Owns `effect_renderer`.
#include "graphics/effect_renderer.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "common/interface_files.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "platform/render_textures.h"
#include "screens/yesno_dialog.h"
#include "script/transition.h"

// Plays a timed change from one screen picture to another, with a yes/no dialog fading in and out
// above it. Starting an effect turns both screens into sprites and marks the shared object as
// running; each frame then advances the timers, draws the new screen, the old screen's pieces and
// the dialog in one scene, and checks for the end. The end exchanges the screen planes once, but
// the sprites stay and the effect keeps running until the dialog has closed. Sprites sit in
// numbered slots that own them, and a null slot means nothing is loaded. Their textures depend on
// the renderer, so they are released before it goes and reloaded after it returns.
EffectRenderer *effect_renderer;

constexpr float SCENE_W = 800, SCENE_H = 600;
constexpr float TILE = SPRITE_TILE;
constexpr double SHATTER_CELL = 64;
constexpr int SHATTER_CELLS = 4;      // per tile side
constexpr int SHATTER_VERTICES = 96;  // 32 triangles per tile

// The ended effect has exchanged the screen planes (once per effect).
static int planes_exchanged;

int init_effect_renderer()
{
    // A repeated init first frees the earlier object and its sprites. If the allocation then
    // fails, the pointer stays null and the public functions return early.
    destroy_effect_renderer();
    effect_renderer = new (std::nothrow) EffectRenderer{};
    planes_exchanged = 0;
    return effect_renderer != nullptr;
}

void destroy_effect_renderer()
{
    if (!effect_renderer)
        return;
    // The sprites must go first: deleting the object frees only its array of pointers, not what
    // they point to.
    free_effect_sprites();
    delete effect_renderer;
    effect_renderer = nullptr;
}

int effect_running()
{
    return effect_renderer && effect_renderer->phase != EFFECT_IDLE;
}

static void free_sprite_slot(int slot)
{
    // A reference to the slot, so that the null written at the end lands in the array and a second
    // call for the same slot does nothing.
    TextureSprite *&sprite = effect_renderer->sprites[slot];
    if (!sprite)
        return;
    release_texture_sprite(sprite);
    delete sprite;
    sprite = nullptr;
}

void free_yesno_sprites()
{
    if (!effect_renderer)
        return;
    for (int slot = EFFECT_YESNO_FIRST; slot <= EFFECT_YESNO_FILTER; slot++)
        free_sprite_slot(slot);
}

void free_effect_sprites()
{
    if (!effect_renderer)
        return;
    free_yesno_sprites();
    // This pass meets the dialog slots again, which are null by now and are skipped.
    for (int slot = 0; slot < EFFECT_SPRITE_SLOTS; slot++)
        free_sprite_slot(slot);
}

// The sprite in a slot, made empty when the slot has none.
static TextureSprite *slot_sprite(int slot)
{
    TextureSprite *&sprite = effect_renderer->sprites[slot];
    if (!sprite)
        sprite = new TextureSprite{};
    return sprite;
}

// A period of 0 leaves the counter inactive, so render_effects never advances it and has to test
// for that period itself.
static void start_counter(ProgressCounter *counter, uint32_t period)
{
    *counter = ProgressCounter{0, period != 0, 0, period, 1, 0, 0};
}

void start_transition_effect(int32_t effect_id, uint32_t duration_ms, Surface *old_screen, Surface *new_screen,
                             int bits_per_pixel)
{
    // Without a renderer there is nothing to draw it with: the transition
    // then ends as an instant switch.
    if (!effect_renderer || effect_renderer->phase != EFFECT_IDLE || !graphics_device.renderer)
        return;
    EffectRenderer &e = *effect_renderer;
    e.effect_id = effect_id;
    start_counter(&e.transition_timer, duration_ms);
    e.transition_done = 0;
    e.phase = EFFECT_RUNNING;
    // Cleared for each new effect; left at 1 from the previous one, it would keep this effect's
    // end from exchanging the planes.
    planes_exchanged = 0;
    create_sprite_from_surface(slot_sprite(EFFECT_OLD_SCREEN), graphics_device.renderer, old_screen, bits_per_pixel);
    create_sprite_from_surface(slot_sprite(EFFECT_NEW_SCREEN), graphics_device.renderer, new_screen, bits_per_pixel);
}

static EffectVertex vertex(float x, float y, uint8_t alpha, float u, float v)
{
    return EffectVertex{x, y, 255, 255, 255, alpha, u, v};
}

// Clamps to 0..1 and rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
static uint8_t alpha_byte(float alpha)
{
    return (uint8_t)(alpha <= 0 ? 0 : alpha >= 1 ? 255 : alpha * 255.0f + 0.5f);
}

// One textured quad through four corners (top-left, top-right,
// bottom-right, bottom-left), the whole texture over it.
static void draw_quad(RenderTexture *texture, const float c[4][2], float alpha)
{
    if (!texture)
        return;
    uint8_t a = alpha_byte(alpha);
    // Two triangles that share the diagonal from top-left to bottom-right, which is why corners 0
    // and 2 appear twice.
    EffectVertex v[6] = {vertex(c[0][0], c[0][1], a, 0, 0), vertex(c[1][0], c[1][1], a, 1, 0),
                         vertex(c[2][0], c[2][1], a, 1, 1), vertex(c[0][0], c[0][1], a, 0, 0),
                         vertex(c[2][0], c[2][1], a, 1, 1), vertex(c[3][0], c[3][1], a, 0, 1)};
    draw_effect_triangles(graphics_device.renderer, texture, v, 6);
}

// Drops the fraction toward zero and moves half a pixel back, so 10.7 becomes 9.5. draw_shatter
// applies the same rule to its vertices, so an unbroken picture lies exactly where draw_sprite
// would put it.
static float snap(float value)
{
    return truncf(value) - 0.5f;
}

void draw_sprite(const TextureSprite *sprite, float x, float y, float alpha)
{
    if (!sprite)
        return;
    for (int j = 0; j < sprite->tiles_y; j++)
        for (int i = 0; i < sprite->tiles_x; i++) {
            float left = x + TILE * i, top = y + TILE * j;
            float c[4][2] = {{snap(left), snap(top)},
                             {snap(left + TILE), snap(top)},
                             {snap(left + TILE), snap(top + TILE)},
                             {snap(left), snap(top + TILE)}};
            draw_quad(sprite_tile(sprite, i, j), c, alpha);
        }
}

void draw_fullscreen_sprite(const TextureSprite *sprite, float alpha)
{
    if (!sprite || sprite->texture_count < 1)
        return;
    // One texture is stretched over the scene whatever the sprite's own size, and without the
    // half-pixel shift of draw_sprite.
    const float c[4][2] = {{0, 0}, {SCENE_W, 0}, {SCENE_W, SCENE_H}, {0, SCENE_H}};
    draw_quad(sprite_tile(sprite, 0, 0), c, alpha);
}

void draw_shatter(const TextureSprite *sprite, double p)
{
    if (!sprite)
        return;
    double hw = sprite->width / 2.0, hh = sprite->height / 2.0;
    // Half the picture's diagonal, the distance from centre to corner: 500 for an 800 x 600
    // picture. It scales the distances below so that a corner is at 1.
    double D = sqrt(hw * hw + hh * hh);
    for (int j = 0; j < sprite->tiles_y; j++)
        for (int i = 0; i < sprite->tiles_x; i++) {
            // 1. Two triangles per 64 x 64 cell, cell rows outer.
            double x[SHATTER_VERTICES], y[SHATTER_VERTICES];
            float u[SHATTER_VERTICES], v[SHATTER_VERTICES];
            int n = 0;
            for (int r = 0; r < SHATTER_CELLS; r++)
                for (int c = 0; c < SHATTER_CELLS; c++) {
                    // Positions run across the whole picture while texture coordinates restart in
                    // each tile: column 2 of tile 1 begins at TILE + 128 but at 0.5 in its
                    // texture.
                    double X0 = TILE * i + SHATTER_CELL * c, Y0 = TILE * j + SHATTER_CELL * r;
                    double X1 = X0 + SHATTER_CELL, Y1 = Y0 + SHATTER_CELL;
                    float s0 = c / 4.0f, t0 = r / 4.0f, s1 = s0 + 0.25f, t1 = t0 + 0.25f;
                    // The even triangle is top-left, top-right, bottom-left; the odd one is
                    // top-right, bottom-right, bottom-left. Both run clockwise on screen. The
                    // order matters further down: the first corner is the pivot and the second one
                    // sets the distance.
                    const double cx[6] = {X0, X1, X0, X1, X1, X0}, cy[6] = {Y0, Y0, Y1, Y0, Y1, Y1};
                    const float cu[6] = {s0, s1, s0, s1, s1, s0}, cv[6] = {t0, t0, t1, t0, t1, t1};
                    for (int k = 0; k < 6; k++, n++) {
                        x[n] = cx[k];
                        y[n] = cy[k];
                        u[n] = cu[k];
                        v[n] = cv[k];
                    }
                }
            // 2.-3. Each piece breaks away by its distance from the centre,
            //       fades, flies outwards, turns and grows about its first corner.
            EffectVertex out[SHATTER_VERTICES];
            for (int t = 0; t < SHATTER_VERTICES / 3; t++) {
                double px = x[3 * t + 1], py = y[3 * t + 1];
                double d = sqrt((px - hw) * (px - hw) + (py - hh) * (py - hh)) / D;
                // The piece's own progress, held at 0 until the break reaches it. The centre
                // starts at once, while a corner of the picture (d = 1) waits until p = 0.5 and
                // gets only to 0.5. With d = 0.5 and p = 0.75, f is 0.5: alpha 127, half a turn
                // and a scale of 1.125.
                double f = p - d / 2 > 0 ? p - d / 2 : 0;
                uint8_t alpha = (uint8_t)(int)((1 - f) * 255);
                // The flight grows with the distance from the centre and with the tile count: at f
                // = 0.5 in a sprite four tiles wide, a piece 100 to the right of the centre moves
                // 200 further right.
                double mx = (px - hw) * sprite->tiles_x * f, my = (py - hh) * sprite->tiles_y * f;
                double qx = x[3 * t] + mx, qy = y[3 * t] + my;
                // Degrees to radians, up to one full turn. Even and odd triangles turn opposite
                // ways, so the two halves of a cell separate.
                double a = f * 360 * 0.017453292519943295 * ((t % 2 == 0) ? -1 : 1);
                double s = 1 + f / 4, ca = cos(a), sa = sin(a);
                for (int k = 0; k < 3; k++) {
                    int w = 3 * t + k;
                    // Snapped before the turn, so at f = 0, with no shift, angle or growth, the
                    // pieces still join without gaps.
                    double sx = trunc(x[w] + mx) - 0.5, sy = trunc(y[w] + my) - 0.5;
                    double rx = qx + s * ((sx - qx) * ca - (sy - qy) * sa);
                    double ry = qy + s * ((sx - qx) * sa + (sy - qy) * ca);
                    out[w] = vertex((float)rx, (float)ry, alpha, u[w], v[w]);
                }
            }
            // 4.
            RenderTexture *texture = sprite_tile(sprite, i, j);
            // The texture is null after release_effect_textures, and the tile is then left out.
            if (texture)
                draw_effect_triangles(graphics_device.renderer, texture, out, SHATTER_VERTICES);
        }
}

int yesno_3d_shown()
{
    // The direction stays 1 after the effect's end has freed the sprites, so the two button slots
    // are tested as well.
    return effect_renderer && effect_renderer->dialog_direction == 1 &&
           effect_renderer->sprites[EFFECT_YESNO_FIRST + 1] && effect_renderer->sprites[EFFECT_YESNO_FIRST + 2];
}

void note_effect_screens_exchanged()
{
    if (effect_running())
        planes_exchanged = 1;
}

// Step 7: the end of the transition, exactly once per effect.
static void end_effect_transition()
{
    EffectRenderer &e = *effect_renderer;
    if (!e.transition_done)
        return;
    // The exchange may already have happened, either through note_effect_screens_exchanged or on
    // an earlier frame that the dialog kept alive. A second one would bring the old plane back.
    if (!planes_exchanged) {
        transition_state.active = 0;
        swap_screen_buffers();
        planes_exchanged = 1;
    }
    // An open dialog still needs this effect to draw it, so transition_done stays set and this
    // point is reached again each frame until the dialog closes.
    if (yesno_dialog.open)
        return;
    e.transition_done = 0;
    e.phase = EFFECT_IDLE;
    free_effect_sprites();
}

void render_effects(uint32_t elapsed)
{
    if (!effect_renderer)
        return;
    EffectRenderer &e = *effect_renderer;
    // 1. A timer without a period never reaches it: such an effect ends at once.
    uint32_t step = elapsed < (uint32_t)EFFECT_STEP_LIMIT_MS ? elapsed : (uint32_t)EFFECT_STEP_LIMIT_MS;
    if (e.dialog_timer.active)
        advance_counter(&e.dialog_timer, step);
    if (e.transition_timer.active)
        advance_counter(&e.transition_timer, step);
    if (e.transition_timer.period == 0 || e.transition_timer.value >= e.transition_timer.period)
        e.transition_done = 1;
    // 2.-6. Drawn only with a renderer; the end of step 7 comes in any case,
    //       so that the script's wait for the transition always ends.
    Surface *target = plane_surface(graphics_device.windowed ? (int)PLANE_FRAME_TEXTURE : (int)PLANE_BACK_BUFFER);
    if (graphics_device.renderer && target && begin_effect_scene(graphics_device.renderer, SCENE_W, SCENE_H)) {
        // Drawn from back to front: the new screen lies beneath, the old pieces fade over it and
        // the dialog covers both.
        draw_sprite(e.sprites[EFFECT_NEW_SCREEN], 0, 0, 1.0f);
        const ProgressCounter &timer = e.transition_timer;
        // Once the time is up no pieces are drawn, so an effect held open by the dialog shows just
        // the new screen behind it.
        if ((timer.value < timer.period || timer.period == 0) && e.effect_id == TRANSITION_SHATTER)
            draw_shatter(e.sprites[EFFECT_OLD_SCREEN], counter_ratio(&timer));
        draw_yesno_3d();
        end_effect_scene(graphics_device.renderer, target);
        if (!graphics_device.windowed)
            graphics_device.quad_on_back_buffer = 0;
    }
    // 7.
    end_effect_transition();
}

int open_yesno_3d(int32_t kind, int32_t no_animation)
{
    // 1.
    if (!effect_renderer || !graphics_device.renderer)
        return 0;
    EffectRenderer &e = *effect_renderer;
    // Unlike the five dialog pictures, the filter's load result is not checked, so a missing
    // filter does not refuse the dialog.
    if (!e.sprites[EFFECT_YESNO_FILTER])
        load_texture_sprite(slot_sprite(EFFECT_YESNO_FILTER), graphics_device.renderer,
                            interface_file(INTERFACE_DIALOG_FILTER_TEXTURE), 0);
    // 2.
    char name[32];
    format_interface_file(INTERFACE_DIALOG_TEXTURES, (int)kind, name, sizeof name);
    for (int i = 0; i < 5; i++) {
        if (e.sprites[EFFECT_YESNO_FIRST + i])
            continue;
        TextureSprite *sprite = slot_sprite(EFFECT_YESNO_FIRST + i);
        load_texture_sprite(sprite, graphics_device.renderer, name, i);
        if (sprite->error != SPRITE_OK)
            return 0;
    }
    // 3.
    e.dialog_direction = 1;
    // With an inactive timer and direction 1, draw_yesno_3d uses full alpha from the first frame.
    if (no_animation)
        e.dialog_timer = ProgressCounter{};
    else
        start_counter(&e.dialog_timer, DIALOG_OPEN_MS);
    return 1;
}

void close_yesno_3d()
{
    if (!effect_renderer)
        return;
    // Only starts the fade. The sprites are still needed for it, and draw_yesno_3d frees them once
    // the timer has stopped.
    effect_renderer->dialog_direction = -1;
    start_counter(&effect_renderer->dialog_timer, DIALOG_CLOSE_MS);
}

void draw_yesno_3d()
{
    if (!effect_renderer)
        return;
    EffectRenderer &e = *effect_renderer;
    if (!e.sprites[EFFECT_YESNO_FIRST + 1] || !e.sprites[EFFECT_YESNO_FIRST + 2])
        return;
    // 1.
    float a = 1.0f;
    if (e.dialog_timer.active) {
        a = (float)counter_ratio(&e.dialog_timer);
        // Closing runs the same ratio backwards: 0.25 of the way through gives alpha 0.75.
        if (e.dialog_direction < 0)
            a = 1.0f - a;
    } else if (e.dialog_direction < 0) {
        free_yesno_sprites();
        return;
    }
    // 2.
    draw_fullscreen_sprite(e.sprites[EFFECT_YESNO_FILTER], a);
    draw_sprite(e.sprites[EFFECT_YESNO_FIRST], YESNO_X, YESNO_Y, a);
    // 3. The selected button shows its selected picture.
    int selection = yesno_dialog.selection;
    for (int i = 0; i < 2; i++) {
        // With selection 0, the first button takes slot FIRST + 3 (selected yes) and the second
        // FIRST + 2 (plain no). A selection other than 0 or 1 leaves both plain.
        const TextureSprite *button = e.sprites[(i == selection ? EFFECT_YESNO_FIRST + 3 : EFFECT_YESNO_FIRST + 1) + i];
        if (button)
            draw_sprite(button, (float)(YESNO_X + button->offset_x), (float)(YESNO_Y + button->offset_y), a);
    }
}

void release_effect_textures()
{
    if (!effect_renderer)
        return;
    // Sprites with an error lose theirs too: no texture may outlive the
    // renderer it was made on.
    for (TextureSprite *sprite : effect_renderer->sprites) {
        if (!sprite || !sprite->textures)
            continue;
        for (int i = 0; i < sprite->texture_count; i++) {
            destroy_render_texture(sprite->textures[i]);
            // The sprite and its tile counts remain for the reload; the null keeps the drawing
            // code from using a destroyed texture.
            sprite->textures[i] = nullptr;
        }
    }
}

int reload_effect_textures()
{
    if (!effect_renderer || !graphics_device.renderer)
        return 0;
    for (TextureSprite *sprite : effect_renderer->sprites)
        if (sprite)
            reload_texture_sprite(sprite, graphics_device.renderer);
    // Means that the sprites were gone through; the outcome of a single reload is not reported
    // here.
    return 1;
}
