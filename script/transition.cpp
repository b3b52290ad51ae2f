// The transition driver: start, per-frame pass with its skip rules and end,
// the table of transition types, the progress clock, the rule alpha and the
// masks it is built from. Owns `transition_state`, `parts_image_flags`,
// `builtin_rule_mask` and `rule_alpha_buffer`.
#include "script/transition.h"

#include <cstring>
#include <emmintrin.h>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/device.h"
#include "graphics/effect_renderer.h"
#include "graphics/fullscreen_effects.h"
#include "graphics/plane_blt.h"
#include "graphics/planes.h"
#include "graphics/transition_routines.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/screen_frame.h"
#include "scene/weather.h"
#include "screens/clock_pause.h"
#include "screens/save_files.h"
#include "script/script_file.h"
#include "script/vm.h"
#include "text/message_state.h"

TransitionState transition_state = {0, 0, 0, PLANE_SCREEN_A, PLANE_SCREEN_B, 0, 0, 0};
int32_t parts_image_flags[PARTS_IMAGE_FLAG_COUNT];
MaskBuffer builtin_rule_mask;
MaskBuffer rule_alpha_buffer;

static const Rect FULL_SCREEN = {0, 0, 800, 600};

void reset_transition_state()
{
    transition_state = TransitionState{};
    transition_state.front_plane = PLANE_SCREEN_A;
    transition_state.back_plane = PLANE_SCREEN_B;
}

void swap_screen_buffers()
{
    int back = transition_state.back_plane;
    transition_state.front_plane = back;
    transition_state.back_plane = back == PLANE_SCREEN_A ? PLANE_SCREEN_B : PLANE_SCREEN_A;
}

// NEW is the back plane; OLD the other screen plane (the front one).
static int new_plane()
{
    return transition_state.back_plane;
}

static int old_plane()
{
    return transition_state.back_plane == PLANE_SCREEN_A ? PLANE_SCREEN_B : PLANE_SCREEN_A;
}

void transition_start(int32_t type, uint32_t duration_ms, uint32_t limit_ms)
{
    // 1.
    TransitionState &t = transition_state;
    t.active = 1;
    t.step = 0;
    t.type = type;
    t.duration_ms = duration_ms;
    t.limit_ms = limit_ms;
    t.start_ms = get_clock_ms();
    // 2.
    if (type == TRANSITION_SHATTER)
        start_transition_effect(TRANSITION_SHATTER, duration_ms, plane_surface(t.front_plane),
                                plane_surface(t.back_plane), graphics_device.bits_per_pixel);
    // 3. An idle fade of the screen frame runs over this transition.
    start_screen_frame_fade(duration_ms);
}

int transition_reads_frame_texture()
{
    return transition_state.active && transition_state.type == TRANSITION_MOSAIC;
}

int32_t transition_progress(int32_t max)
{
    // 1.-2.
    if (max == 0)
        return 0;
    uint32_t elapsed = get_clock_ms() - transition_state.start_ms;
    if (elapsed == 0 || transition_state.duration_ms == 0)
        return 0;
    // 3.
    double v = (double)elapsed / (double)transition_state.duration_ms * (double)max;
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return max + 1;
    return (int32_t)v;
}

// --- The rule alpha.

static void build_rule_row_plain(uint8_t *out, const uint8_t *m, size_t from, size_t count, int level, int inverted)
{
    for (size_t i = from; i < count; i++) {
        int v = inverted ? level + m[i] + 1 : level - m[i];
        out[i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// Sixteen bytes a step in 16-bit lanes; the pack's saturation is the clamp.
static size_t build_rule_row_sse2(uint8_t *out, const uint8_t *m, size_t count, int level, int inverted)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i base = _mm_set1_epi16((short)(inverted ? level + 1 : level));
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m128i v = _mm_loadu_si128((const __m128i *)(m + i));
        __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
        lo = inverted ? _mm_add_epi16(base, lo) : _mm_sub_epi16(base, lo);
        hi = inverted ? _mm_add_epi16(base, hi) : _mm_sub_epi16(base, hi);
        _mm_storeu_si128((__m128i *)(out + i), _mm_packus_epi16(lo, hi));
    }
    return i;
}

int build_rule_mask(int32_t selector, int32_t level, int32_t inverted)
{
    // 1.
    const MaskBuffer *mask = selector == 0 ? (script_rule_mask.active ? &script_rule_mask.mask : nullptr)
                                           : &builtin_rule_mask;
    if (!mask_fits(mask, RULE_MASK_WIDTH, RULE_MASK_HEIGHT) ||
        !mask_fits(&rule_alpha_buffer, RULE_MASK_WIDTH, RULE_MASK_HEIGHT))
        return 0;
    // 2. The 16-bit lanes hold every level a transition reaches.
    size_t count = (size_t)RULE_MASK_WIDTH * RULE_MASK_HEIGHT;
    size_t done = 0;
    if (graphics_device.mmx_usable && level > -30000 && level < 30000)
        done = build_rule_row_sse2(rule_alpha_buffer.bytes, mask->bytes, count, level, inverted);
    build_rule_row_plain(rule_alpha_buffer.bytes, mask->bytes, done, count, level, inverted);
    // 3.
    return 1;
}

static const int32_t step_counts[TRANSITION_STEP_COUNT_TYPES] = {
    1,   16,  16,  16,  16,  32,  40,  300, 16,  16,  128, 52,  52,  64,  64,  120,
    400, 600, 600, 800, 800, 18,  32,  255, 255, 255, 511, 767, 600, 600, 800, 800,
    15,  15,  32,  32,  600, 800, 360, 360, 360, 360, 511, 255, 511, 767, 10800,
};

int32_t transition_step_count(int32_t type)
{
    if (type > 100)
        type -= 100;
    return type >= 0 && type < TRANSITION_STEP_COUNT_TYPES ? step_counts[type] : 0;
}

// --- The passes of the transition types.

struct PassContext {
    int type;
    int s;      // the step of this pass
    int first;  // step was 0 when the pass began
};

typedef void (*PassDraw)(const PassContext &c);

enum {
    SCALE_OF_ROUTINE = -1,  // the routine's own step limit
    USES_2040 = 1,
    USES_2039 = 2,
    KEEPS_2040 = 4,         // 2040 stays allocated at the end
};

struct TransitionPass {
    int type;
    int scale;         // s = transition_progress(scale)
    int ends_at_scale; // 1: ends when s >= scale; 0: when s > scale
    int scratch;       // USES_ and KEEPS_ bits
    PassDraw draw;
};

static void draw_routine_pass(const PassContext &c)
{
    transition_routines[c.type](PLANE_COMPOSITION, new_plane(), old_plane(), c.s);
}

static void draw_mosaic_pass(const PassContext &c)
{
    mix_planes(PLANE_SCRATCH_2040, old_plane(), new_plane(), transition_progress(255));
    draw_mosaic(PLANE_COMPOSITION, PLANE_SCRATCH_2040, PLANE_FRAME_TEXTURE, c.s);
}

static void draw_zoom_fade_pass(const PassContext &c)
{
    draw_zoom_fade(new_plane(), old_plane(), c.s);
}

static const MaskBuffer *loaded_script_mask()
{
    return script_rule_mask.active ? &script_rule_mask.mask : nullptr;
}

static void draw_rule_wipe_pass(const PassContext &c)
{
    if (c.type == 23)
        draw_rule_wipe(loaded_script_mask(), new_plane(), old_plane(), c.s, 0);
    else
        draw_rule_wipe(loaded_script_mask(), new_plane(), old_plane(), 255 - c.s, 1);
}

static void draw_cross_fade_pass(const PassContext &c)
{
    mix_planes(PLANE_COMPOSITION, old_plane(), new_plane(), c.s);
}

// first + second x alpha / 256, limited to each channel's largest value.
static void add_planes(int first, int second, int alpha)
{
    blend_planes(PLANE_COMPOSITION, first, second, {0, 0}, {0, 0}, {0, 0}, {800, 600},
                 (uint16_t)(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha), nullptr, BLEND_ADDITIVE);
}

static void draw_additive_fade_pass(const PassContext &c)
{
    if (c.s <= 255)
        add_planes(old_plane(), new_plane(), c.s);
    else
        add_planes(new_plane(), old_plane(), 512 - c.s);
}

// Types above 100 use "SaveEf.msk" in place of the script's mask.
static void build_pass_rule(const PassContext &c, int inverted_a, int inverted_b)
{
    int base = c.type > 100 ? c.type - 100 : c.type;
    build_rule_mask(c.type > 100, c.s, base == inverted_a || base == inverted_b);
}

static void blend_through_rule(int mode)
{
    if (rule_alpha_buffer.bytes)
        blend_planes(PLANE_COMPOSITION, old_plane(), new_plane(), {0, 0}, {0, 0}, {0, 0}, {800, 600}, 0,
                     &rule_alpha_buffer, mode);
}

static void draw_rule_glow_pass(const PassContext &c)
{
    if (c.s <= 511) {
        build_pass_rule(c, 45, 45);
        blend_through_rule(BLEND_MASK | BLEND_ADDITIVE);
    } else {
        add_planes(new_plane(), old_plane(), 767 - c.s);
    }
}

static void draw_rule_fade_pass(const PassContext &c)
{
    build_pass_rule(c, 44, 44);
    blend_through_rule(BLEND_MASK);
}

// The slide, a trail of the previous pass, and the whole picture coming out
// of the old one over the duration.
static void draw_slide_pass(const PassContext &c)
{
    // 2.
    if (c.type == 28)
        draw_slide_vertical(c.s, new_plane(), old_plane());
    else if (c.type == 29)
        draw_slide_vertical(600 - c.s, old_plane(), new_plane());
    else if (c.type == 30)
        draw_slide_horizontal(c.s, new_plane(), old_plane());
    else
        draw_slide_horizontal(800 - c.s, old_plane(), new_plane());
    // 3.
    if (!c.first)
        mix_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_SCRATCH_2040, 176);
    // 4.
    int a = transition_progress(255);
    mix_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, transition_state.front_plane, 255 - (a > 255 ? 255 : a));
    // 5.
    blt_plane_whole(PLANE_SCRATCH_2040, PLANE_COMPOSITION);
}

// Eight faint copies of the new picture turned toward 360 degrees, built up
// over the previous passes.
static void draw_spin_pass(const PassContext &c)
{
    int rising = c.type == 32;
    int t = rising ? c.s + 345 : 375 - c.s;
    for (int copy = 0; copy < 8; copy++) {
        if (t == 360) {
            mix_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, new_plane(), 17);
        } else {
            rotate_plane(PLANE_SCRATCH_2040, new_plane(), t, 1);
            mix_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_SCRATCH_2040, 17);
        }
        if (rising && t < 360)
            t++;
        else if (!rising && t > 360)
            t--;
    }
}

static void draw_zoom_rule_pass(const PassContext &c)
{
    if (c.type == 34)
        draw_zoom_rule(new_plane(), old_plane(), c.s, loaded_script_mask(), 0);
    else
        draw_zoom_rule(old_plane(), new_plane(), c.s, loaded_script_mask(), 1);
}

static void draw_wave_pass(const PassContext &c)
{
    int S = c.type == 36 ? 600 : 800;
    mix_planes(PLANE_SCRATCH_2040, old_plane(), new_plane(), (int)(255.0 / S * c.s));
    draw_wave(PLANE_COMPOSITION, PLANE_SCRATCH_2040, c.type == 37, c.s <= S / 2 ? c.s : S - c.s, c.s);
}

// 255 / 360, the fade of the turning types.
static const double TURN_FADE = 0.7083333333333334;

static void draw_turn_pass(const PassContext &c)
{
    int old_first = c.type == 38 || c.type == 40;
    int wrap = c.type == 38 || c.type == 39;
    rotate_plane(PLANE_SCRATCH_2040, old_plane(), old_first ? c.s : 360 - c.s, wrap);
    rotate_plane(PLANE_SCRATCH_2039, new_plane(), old_first ? 360 - c.s : c.s, wrap);
    int alpha = (int)(c.s * TURN_FADE);
    if (!wrap) {
        mix_planes(PLANE_COMPOSITION, PLANE_SCRATCH_2040, PLANE_SCRATCH_2039, alpha);
        return;
    }
    mix_planes(PLANE_SCRATCH_2040, PLANE_SCRATCH_2040, PLANE_SCRATCH_2039, alpha);
    draw_wave(PLANE_COMPOSITION, PLANE_SCRATCH_2040, 0, c.s <= 180 ? c.s : 360 - c.s, c.s);
}

static void draw_jitter_pass(const PassContext &c)
{
    draw_line_jitter(c.s, PLANE_COMPOSITION, new_plane(), old_plane());
}

// The long jitter: in its middle the jittered picture also rolls up.
static void draw_rolling_jitter_pass(const PassContext &c)
{
    int a = transition_progress(255) + 1;
    if (c.s < 1801 || c.s > 8999) {
        draw_line_jitter(a, PLANE_COMPOSITION, new_plane(), old_plane());
        return;
    }
    draw_line_jitter(a, PLANE_SCRATCH_2040, new_plane(), old_plane());
    int r = c.s % 600;
    Rect upper_src = {0, r, 800, 600}, upper_dst = {0, 0, 800, 600 - r};
    blt_plane(PLANE_COMPOSITION, &upper_dst, PLANE_SCRATCH_2040, &upper_src);
    if (r > 0) {
        Rect lower_src = {0, 0, 800, r}, lower_dst = {0, 600 - r, 800, 600};
        blt_plane(PLANE_COMPOSITION, &lower_dst, PLANE_SCRATCH_2040, &lower_src);
    }
}

static const TransitionPass transition_passes[] = {
    {1, SCALE_OF_ROUTINE, 1, 0, draw_routine_pass},
    {21, 18, 0, USES_2040, draw_mosaic_pass},
    {22, 32, 0, USES_2040, draw_zoom_fade_pass},
    {23, 255, 0, 0, draw_rule_wipe_pass},
    {24, 255, 0, 0, draw_rule_wipe_pass},
    {25, 255, 0, 0, draw_cross_fade_pass},
    {26, 511, 0, 0, draw_additive_fade_pass},
    {27, 767, 0, 0, draw_rule_glow_pass},
    {28, 600, 1, USES_2040, draw_slide_pass},
    {29, 600, 1, USES_2040, draw_slide_pass},
    {30, 800, 1, USES_2040, draw_slide_pass},
    {31, 800, 1, USES_2040, draw_slide_pass},
    {32, 15, 1, USES_2040 | KEEPS_2040, draw_spin_pass},
    {33, 15, 1, USES_2040 | KEEPS_2040, draw_spin_pass},
    {34, 32, 0, USES_2040, draw_zoom_rule_pass},
    {35, 32, 0, USES_2040, draw_zoom_rule_pass},
    {36, 600, 0, USES_2040, draw_wave_pass},
    {37, 800, 0, USES_2040, draw_wave_pass},
    {38, 360, 0, USES_2040 | USES_2039, draw_turn_pass},
    {39, 360, 0, USES_2040 | USES_2039, draw_turn_pass},
    {40, 360, 0, USES_2040 | USES_2039, draw_turn_pass},
    {41, 360, 0, USES_2040 | USES_2039, draw_turn_pass},
    {42, 511, 0, 0, draw_rule_fade_pass},
    {43, 255, 0, 0, draw_jitter_pass},
    {44, 511, 0, 0, draw_rule_fade_pass},
    {45, 767, 0, 0, draw_rule_glow_pass},
    {46, 10800, 0, USES_2040, draw_rolling_jitter_pass},
    {127, 767, 0, 0, draw_rule_glow_pass},
    {142, 511, 0, 0, draw_rule_fade_pass},
    {144, 511, 0, 0, draw_rule_fade_pass},
    {145, 767, 0, 0, draw_rule_glow_pass},
};

// The row of a type; types 1..20 share the routine row. Null for type 0,
// type 47 and the numbers without an entry.
static const TransitionPass *find_pass(int type)
{
    if (type >= 1 && type <= 20)
        return &transition_passes[0];
    for (const TransitionPass &pass : transition_passes)
        if (pass.type == type)
            return &pass;
    return nullptr;
}

// --- The pass.

// Skip mode and read-skip cut transitions short, except an ending script's:
// an ending runs its transitions their time.
static int skip_mode_on()
{
    return (message_state.skip_mode || message_state.read_skip) && !ending_script;
}

// Step 2: on every pass before a step was reached.
static void apply_skip_rules()
{
    TransitionState &t = transition_state;
    int effect_skip = config_values.values[CONFIG_EFFECT_SKIP];
    int skipping = skip_mode_on() || (!input_locked && effect_skip != 0 && t.type != 0);
    if (!skipping)
        return;
    if (skip_mode_on() || (!input_locked && effect_skip == 2) || script_vars[VAR_KEEP_WINDOW] != 0) {
        t.type = 0;
        t.duration_ms = 0;
    } else {
        t.duration_ms /= 2;
    }
    // A fading screen frame takes the new duration as its period.
    shorten_screen_frame_fade(t.duration_ms);
}

static void finish_transition()
{
    transition_state.active = 0;
    swap_screen_buffers();
}

static void release_scratch(int scratch)
{
    if ((scratch & USES_2040) && !(scratch & KEEPS_2040))
        release_plane(PLANE_SCRATCH_2040);
    if (scratch & USES_2039)
        release_plane(PLANE_SCRATCH_2039);
}

static void create_scratch(int scratch)
{
    if (scratch & USES_2040)
        create_plane(PLANE_SCRATCH_2040, 800, 600);
    if (scratch & USES_2039)
        create_plane(PLANE_SCRATCH_2039, 800, 600);
}

// Step 4: 1 when the pass drew, 0 when the transition ended on it.
static int run_pass()
{
    TransitionState &t = transition_state;
    const TransitionPass *pass = find_pass(t.type);
    // Type 0 ends on its first pass; so do type 47 without its effect (no
    // renderer) and the numbers without an entry, which would otherwise run
    // until their time limit drawing nothing.
    if (!pass) {
        t.step = 0;
        finish_transition();
        return 0;
    }
    int scale = pass->scale == SCALE_OF_ROUTINE ? transition_step_limits[t.type] : pass->scale;
    PassContext c = {t.type, transition_progress(scale), t.step == 0};
    t.step = c.s;
    if (pass->ends_at_scale ? c.s >= scale : c.s > scale) {
        release_scratch(pass->scratch);
        finish_transition();
        return 0;
    }
    create_scratch(pass->scratch);
    pass->draw(c);
    return 1;
}

// Steps 7.1-7.2: a sprite drawn again through its mask over the target, then
// the shown images of its animation's tracks at their placements.
static void redraw_sprite_over(int layer, int target)
{
    const Layer &l = layers[layer];
    Point at = {l.dst.left, l.dst.top};
    blend_planes(target, target, layer_base_plane(layer), at, at, {l.src.left, l.src.top},
                 {l.src.right - l.src.left, l.src.bottom - l.src.top}, 0, &l.mask, BLEND_MASK);
    BlitListEntry list[ANIM_TRACK_COUNT + 1];
    Rect srcs[ANIM_TRACK_COUNT], dsts[ANIM_TRACK_COUNT];
    int count = list_track_blits(layer, target, at, list, srcs, dsts);
    list[count] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    if (count)
        blt_fast_list(list);
}

// Steps 7 and 8.
static void redraw_animated_sprites()
{
    // 7. The sprites' animations advance (the background stays as it went in),
    //    not while a screen's fade runs over the stopped game clock: a track
    //    that wrapped then began its pass at the real time, which the resume
    //    moved on again by the whole pause.
    if (!clock_pause.paused)
        tick_layer_animations(1);
    if (!parts_image_flags[0])
        return;
    int target = transition_state.active ? PLANE_COMPOSITION : transition_state.front_plane;
    for (int k = 1; k < LAYER_COUNT; k++)
        if (layers[k].visible && parts_image_flags[k])
            redraw_sprite_over(k, target);
    // 8.
    if (!transition_state.active) {
        parts_image_flags[0] = 0;
        for (int k = 1; k < LAYER_COUNT; k++)
            parts_image_flags[k] = layers[k].animated ? 1 : 0;
    }
}

void transition_step()
{
    TransitionState &t = transition_state;
    // 1. While the Direct3D effect runs it draws and ends the transition.
    if (t.active && effect_running()) {
        redraw_animated_sprites();
        return;
    }
    int show_end_picture = !t.active;
    if (t.active) {
        // 2.-3.
        if (t.step == 0)
            apply_skip_rules();
        if (t.duration_ms == 0 && t.type != 0 && t.type != TRANSITION_SHATTER)
            t.type = 0;
        // 4.-5.
        if (!run_pass()) {
            show_end_picture = 1;
        } else if (t.limit_ms != 0 && get_clock_ms() - t.start_ms >= t.limit_ms) {
            // The limit keeps this pass's picture in plane 1.
            finish_transition();
        }
    }
    // 6. The end picture; the weather asked to end with the transition stops.
    if (show_end_picture) {
        blt_plane_same_rect(PLANE_COMPOSITION, t.front_plane, &FULL_SCREEN);
        if (weather_state.active) {
            if (script_vars[VAR_WEATHER_FADE] == 2)
                weather_state.active = 0;
            script_vars[VAR_WEATHER_FADE] = 0;
        }
    }
    // 7.-8.
    redraw_animated_sprites();
}

// --- Buffers and masks.

int create_rule_alpha_buffer()
{
    free_mask_buffer(&rule_alpha_buffer);
    return create_mask_buffer(&rule_alpha_buffer, RULE_MASK_WIDTH, RULE_MASK_HEIGHT);
}

int load_builtin_rule_mask()
{
    free_mask_buffer(&builtin_rule_mask);
    const char *name = interface_file(INTERFACE_BUILTIN_RULE_MASK);
    return load_mask_buffer(select_image_archive(name), name, 1,
                            &builtin_rule_mask);
}

void free_script_rule_mask()
{
    free_mask_buffer(&script_rule_mask.mask);
    script_rule_mask = ScriptRuleMask{};
}

void free_transition_buffers()
{
    free_mask_buffer(&rule_alpha_buffer);
    free_mask_buffer(&builtin_rule_mask);
    free_script_rule_mask();
}

// "<name>.msk" into file (the record's name field and 4 bytes); 0 when the
// name does not fit the saved record or is no plain name (the slot reader
// requires both).
static int rule_mask_file(const char *name, char *file)
{
    size_t length = strlen(name);
    if (length >= sizeof script_rule_mask.name || !is_plain_file_name(name))
        return 0;
    memcpy(file, name, length);
    memcpy(file + length, ".msk", 5);
    return 1;
}

int load_script_rule_mask(const char *name)
{
    free_script_rule_mask();
    char file[sizeof script_rule_mask.name + 4];
    if (!rule_mask_file(name, file) || !load_mask_buffer(select_image_archive(file), file, 1, &script_rule_mask.mask))
        return 0;
    script_rule_mask.active = 1;
    memcpy(script_rule_mask.name, name, strlen(name) + 1);
    return 1;
}

int check_script_rule_mask_file(const char *name, char *failed)
{
    char file[sizeof script_rule_mask.name + 4];
    if (!rule_mask_file(name, file)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.msk", name);
        return 0;
    }
    return check_mask_file(select_image_archive(file), file, 1, nullptr, failed);
}

// --- Saved forms.

void write_parts_image_flags(const int32_t flags[PARTS_IMAGE_FLAG_COUNT], uint8_t out[PARTS_IMAGE_FLAGS_BYTES])
{
    for (int k = 0; k < PARTS_IMAGE_FLAG_COUNT; k++)
        write_u32_le(out + 4 * k, (uint32_t)flags[k]);
}

void read_parts_image_flags(const uint8_t in[PARTS_IMAGE_FLAGS_BYTES], int32_t flags[PARTS_IMAGE_FLAG_COUNT])
{
    for (int k = 0; k < PARTS_IMAGE_FLAG_COUNT; k++)
        flags[k] = (int32_t)read_u32_le(in + 4 * k);
}

static_assert((int)PARTS_IMAGE_FLAG_COUNT * 4 == (int)PARTS_IMAGE_FLAGS_BYTES);
