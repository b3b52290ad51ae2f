// draw_weather: the sixteen weather types' spawn rhythm, motion and cells,
// drawn onto plane 1 through their occluded masks once per frame.
#include <cmath>

#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "scene/layer.h"
#include "scene/mask_rect.h"
#include "scene/weather.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "script/key_dispatch.h"
#include "script/transition.h"
#include "text/text_links.h"

// Each call to draw_weather advances the running weather by the given ticks and blends it onto the
// composition plane. Most types share one path: spawn_weather fills free slots by the clock,
// move_particle changes each live slot and describes a cell, and draw_particle blends that cell
// through a mask built for it. The sun and the lights have their own routines, which use
// last_spawn[0] as a running sum of milliseconds, not as a clock reading. Positions, ages and
// spawn times stay in weather_state between frames, so a particle must be moved before its cell is
// drawn. During a transition, variable 987 can fade the particles and the sun in or out.
enum {
    SWAY_ENTRIES = 480,
    SUN_SLOTS = 8,
    SUN_CELL_W = 408,
    SUN_CELL_H = 484,
    SUN_LIFE = 512,
    LIGHT_COUNT = 4,
    LIGHT_CELL = 128,
    LIGHT_CYCLE = 2000,
    TICK_MS = 15,
    MODE_MASKED = BLEND_MASK,
    MODE_ADDITIVE_MASKED = BLEND_MASK | BLEND_ADDITIVE,
    PETAL_VARIANTS = 6,
    PETAL_FRAME_CHANGE = 21,
};

// The numbers of the types drawn by the common frame structure.
struct WeatherTypeSpec {
    int type;
    // For the petal types this is the first of three consecutive pictures; move_particle adds the
    // depth to it.
    int picture;
    int intervals[2][WEATHER_DEPTHS];  // ms between spawns by dense row and depth
    // Units per tick by depth, before the particle's own size is added. Types 6 to 8 halve the
    // resulting height when they draw.
    int speeds[WEATHER_DEPTHS];
    // The blend outside a fade; draw_particle replaces it with MODE_MASKED while a transition fade
    // is running.
    int mode;
};

// Types 9 and 10 have no row because draw_weather sends them to their own routines before the
// lookup.
static const WeatherTypeSpec weather_types[] = {
    {1, WEATHER_PICTURE_SNOW, {{150, 120, 60}, {90, 45, 30}}, {2, 2, 1}, MODE_ADDITIVE_MASKED},
    {2, WEATHER_PICTURE_RAIN, {{24, 12, 8}, {8, 4, 2}}, {30, 40, 80}, MODE_MASKED},
    {3, WEATHER_PICTURE_SNOW, {{160, 120, 100}, {120, 100, 80}}, {8, 6, 4}, MODE_ADDITIVE_MASKED},
    {4, WEATHER_PICTURE_SNOW, {{160, 120, 100}, {120, 100, 80}}, {8, 6, 4}, MODE_ADDITIVE_MASKED},
    {5, WEATHER_PICTURE_SNOW, {{160, 120, 100}, {120, 100, 80}}, {8, 6, 4}, MODE_ADDITIVE_MASKED},
    {6, WEATHER_PICTURE_SNOW, {{1320, 880, 720}, {660, 440, 360}}, {2, 2, 1}, MODE_MASKED},
    {7, WEATHER_PICTURE_SNOW, {{24, 12, 8}, {8, 4, 2}}, {16, 12, 10}, MODE_ADDITIVE_MASKED},
    {8, WEATHER_PICTURE_SNOW, {{24, 12, 8}, {8, 4, 2}}, {16, 12, 10}, MODE_ADDITIVE_MASKED},
    {11, WEATHER_PICTURE_SNOW, {{150, 120, 60}, {90, 45, 30}}, {2, 2, 1}, MODE_ADDITIVE_MASKED},
    {12, WEATHER_PICTURE_RAIN3, {{24, 12, 8}, {8, 4, 2}}, {30, 40, 80}, MODE_MASKED},
    {13, WEATHER_PICTURE_RAIN3, {{24, 12, 8}, {8, 4, 2}}, {30, 40, 80}, MODE_MASKED},
    {14, WEATHER_PICTURE_PETAL_L, {{800, 300, 100}, {400, 150, 50}}, {24, 10, 4}, MODE_MASKED},
    {15, WEATHER_PICTURE_PETAL_L, {{800, 300, 100}, {400, 150, 50}}, {10, 10, 4}, MODE_MASKED},
    {16, WEATHER_PICTURE_PETAL_L, {{800, 300, 100}, {400, 150, 50}}, {10, 4, 1}, MODE_MASKED},
};

// Petals: frame counts and the sideways offset of each frame change, by shape.
static const int petal_frame_counts[PETAL_VARIANTS] = {15, 10, 10, 10, 8, 6};
// Row by shape, entry by the frame being entered. move_particle divides by depth + 1 and then by
// 3, so 42 gives 14, 7 and 4 pixels at depths 0, 1 and 2. Shorter rows are padded with zeros that
// the frame counts keep out of reach.
static const int petal_offsets[PETAL_VARIANTS][15] = {
    {0, 42, 42, 46, 40, 36, 38, 40, 57, 41, 38, 46, 47, 39, 32},
    {0, 62, 35, 54, 41, 64, 91, 55, 43, 90},
    {0, 51, 50, 33, 35, 41, 49, 40, 45, 35},
    {0, 3, -17, -13, 2, -7, -21, -26, 4, -10},
    {0, 100, 41, 82, 43, 87, 72, 75},
    {0, 100, 92, 91, 104, 99},
};

// The source x of a shape's strip and the size of one frame; the frames lie below each other,
// height pixels apart.
struct PetalCell {
    int column, width, height;
};

// Each column is the sum of the widths before it, for example 177 = 91 + 86 at depth 0. A changed
// width therefore shifts all later columns of its row.
static const PetalCell petal_cells[WEATHER_DEPTHS][PETAL_VARIANTS] = {
    {{0, 91, 72}, {91, 86, 84}, {177, 35, 68}, {212, 33, 64}, {245, 82, 76}, {327, 81, 80}},
    {{0, 46, 36}, {46, 43, 42}, {89, 18, 34}, {107, 17, 32}, {124, 41, 38}, {165, 41, 40}},
    {{0, 23, 18}, {23, 22, 21}, {45, 9, 17}, {54, 9, 16}, {63, 21, 19}, {84, 21, 20}},
};

// Sway tables: entry i = trunc(A sin(i x 0.75 degrees)), A = 8, 6, 4 by depth.
static int sway_tables[WEATHER_DEPTHS][SWAY_ENTRIES];
static int sway_ready;

// Fills all three tables in one pass; 480 steps of 0.75 degrees make one full turn, so entry 479
// runs on into entry 0.
static void build_sway_tables()
{
    static const int amplitude[WEATHER_DEPTHS] = {8, 6, 4};
    for (int d = 0; d < WEATHER_DEPTHS; d++)
        for (int i = 0; i < SWAY_ENTRIES; i++) {
            double v = amplitude[d] * std::sin(i * 0.75 * M_PI / 180.0);
            // At 30, 90, 150 ... degrees the sine is exact (A/2, A): the
            // double's last bit must not truncate it one lower.
            double nearest = std::round(v);
            // Entry 40 at depth 0 is 8 sin(30 degrees) = 4; a computed 3.9999999999999996 would be
            // cut to 3 without the rounding.
            sway_tables[d][i] = std::fabs(v - nearest) < 1e-9 ? (int)nearest : (int)std::trunc(v);
        }
    sway_ready = 1;
}

// Builds the tables on first use. The index is not checked here, so callers must keep it within 0
// to 479.
int weather_sway(int depth, int index)
{
    if (!sway_ready)
        build_sway_tables();
    return sway_tables[depth][index];
}

// The sway of a particle at (height) y: entry (phase + max(y, 0)) mod 480.
static int particle_sway(int depth, const WeatherParticle &p, int y)
{
    // The sum is taken in 64 bits so that a large phase plus a large height cannot overflow.
    int64_t i = (int64_t)p.phase + (y > 0 ? y : 0);
    // The second modulo brings negative remainders into range: a sum of -1 gives entry 479.
    return weather_sway(depth, (int)(((i % SWAY_ENTRIES) + SWAY_ENTRIES) % SWAY_ENTRIES));
}

static const WeatherTypeSpec *find_type(int type)
{
    for (const WeatherTypeSpec &t : weather_types)
        if (t.type == type)
            return &t;
    return nullptr;
}

static int is_rain(int type) { return type == 2 || type == 12 || type == 13; }

// Refills a slot with the start values of its type. The start heights lie at or beyond a screen
// edge, so particles drift into view instead of popping up.
static void spawn_particle(int type, int d, WeatherParticle &p)
{
    // The slot may still hold a dead particle's values, so everything is cleared before the new
    // ones go in.
    p = WeatherParticle{};
    p.alive = 1;
    // The rain cases draw a size from 0 to 4 themselves; the flag stops the common draw of 0 to 2
    // below from replacing it.
    int size_given = 0;
    switch (type) {
    case 1:
        p.x = next_random() % 800;
        p.y = -7;
        break;
    case 11:
        p.x = next_random() % 800;
        p.y = 607;
        break;
    case 2:
        p.x = next_random() % 800;
        p.y = -(next_random() % 149);
        p.size = next_random() % 5;
        size_given = 1;
        break;
    case 12: case 13:
        // Starts from -150 to 799; the cell is 150 wide, so the leftmost start lies just outside
        // the screen.
        p.x = next_random() % 950 - 150;
        p.y = -(next_random() % 129);
        p.size = next_random() % 5;
        size_given = 1;
        break;
    case 3:
        p.x = next_random() % 800;
        p.y = -14;
        break;
    case 4:
        p.x = next_random() % 900;
        p.y = -14;
        break;
    case 5:
        p.x = next_random() % 900 - 100;
        p.y = -14;
        break;
    case 6:
        p.x = next_random() % 800;
        // Heights of this type are in half pixels: -59 is drawn at -29, about half of the 59 pixel
        // cell above the edge.
        p.y = -59;
        break;
    case 7:
        // The flake moves left by v while its drawn height grows by v / 2, so a 600 pixel fall
        // takes it 1200 to the left. Starts up to 1999 = 799 + 1200 therefore still cover the
        // lower right of the screen.
        p.x = next_random() % 2000;
        p.y = -28;
        break;
    case 8:
        // The mirror of type 7: starts from -1200 to 799 make up for 1200 pixels of drift to the
        // right.
        p.x = next_random() % 2000 - 1200;
        p.y = -28;
        break;
    default:  // 14..16
        p.x = next_random() % 1200;
        p.variant = next_random() % PETAL_VARIANTS;
        // A random first frame keeps petals of one shape from turning in step. The variant must be
        // drawn first, as it selects the frame count here and the height below.
        p.frame = next_random() % petal_frame_counts[p.variant];
        p.counter = 0;
        p.y = -(petal_cells[d][p.variant].height >> 1);
        break;
    }
    p.phase = next_random() % 240;
    if (!size_given)
        p.size = next_random() % 3;
}

// Step 1: at most one spawn per depth and frame (the rain types' bursts
// aside), each into the first free slot of its group.
static void spawn_weather(const WeatherTypeSpec &t, uint32_t now)
{
    for (int d = 0; d < WEATHER_DEPTHS; d++) {
        uint32_t interval = (uint32_t)t.intervals[weather_state.dense][d];
        int lengthen = read_script_var(VAR_RAIN_INTERVAL);
        if (is_rain(t.type) && lengthen > 0)
            interval = (uint32_t)(interval * (1 + 0.001 * lengthen));
        // The unsigned difference stays right when the millisecond clock wraps past zero. The time
        // must exceed the interval, not just reach it.
        if (!(interval < now - weather_state.last_spawn[d]))
            continue;
        int count = is_rain(t.type) ? weather_state.burst : 1;
        // Kept across the burst, so each further search goes on from the slot just filled instead
        // of starting over.
        int slot = 0;
        for (int n = 0; n < count; n++) {
            while (slot < WEATHER_GROUP_SLOTS && weather_state.particles[d][slot].alive)
                slot++;
            if (slot == WEATHER_GROUP_SLOTS)
                break;
            spawn_particle(t.type, d, weather_state.particles[d][slot]);
            // Stamped only when a particle was placed; with a full group the old time stays and
            // the next frame tries again.
            weather_state.last_spawn[d] = now;
        }
    }
}

// Where and what one particle draws this frame.
struct ParticleDraw {
    int draw;          // 0: nothing this frame
    int picture;
    int screen_x, screen_y;
    int src_x, src_y;
    int width, height;
};

// The rain's horizontal jitter (not stored).
static int jitter() { return next_random() % 6 - 3; }

// Moves a live particle by one frame and says what it draws; a particle that
// dies clears `alive` (and draws once more where its type says so).
static ParticleDraw move_particle(const WeatherTypeSpec &t, int d, WeatherParticle &p, int ticks)
{
    ParticleDraw out = {1, t.picture, 0, 0, 0, 0, 0, 0};
    // The random size acts as extra speed: type 1 at depth 0 with size 2 moves (2 + 2) x 1 = 4
    // units in one tick.
    int v = (t.speeds[d] + p.size) * ticks;
    switch (t.type) {
    case 1: {
        p.y += v;
        int sway = particle_sway(d, p, p.y);
        out.screen_x = p.x + sway / 2;
        out.screen_y = p.y;
        // The halved sway loses half a pixel when it is odd, and the parity then picks the cell 56
        // columns further on. A sway of 5 at depth 0 shifts by 2 and reads from column 56.
        out.src_x = (sway & 1) ? 56 + 14 * d : 14 * d;
        out.width = out.height = 14;
        if (p.y > 599)
            p.alive = 0;
        break;
    }
    case 11: {
        p.y -= v;
        int k = read_script_var(VAR_RAIN_PICTURE);
        // A value outside 0 to 3 draws a new group each frame, so the flake's cell keeps changing.
        // Each group holds three cells, one per depth: k = 2 at depth 1 reads from 14 x 7 = 98.
        if (k < 0 || k > 3)
            k = next_random() & 3;
        out.screen_x = p.x + particle_sway(d, p, p.y);
        out.screen_y = p.y;
        out.src_x = 14 * (3 * k + d);
        out.src_y = 101;
        out.width = out.height = 14;
        if (p.y < -14)
            p.alive = 0;
        break;
    }
    case 2:
        p.y += v;
        if (read_script_var(VAR_RAIN_PICTURE) != 0)
            out.picture = WEATHER_PICTURE_RAIN2;
        out.screen_x = p.x + jitter();
        out.screen_y = p.y;
        out.src_x = d;
        out.width = 1;
        out.height = 298;
        if (p.y > 599)
            p.alive = 0;
        break;
    case 12: case 13:
        p.y += v;
        p.x += t.type == 12 ? 15 : -15;
        out.screen_x = p.x + jitter();
        out.screen_y = p.y;
        out.src_x = 150 * d;
        out.src_y = t.type == 12 ? 0 : 259;
        out.width = 150;
        out.height = 259;
        if (p.y > 599)
            p.alive = 0;
        break;
    case 3: case 4: case 5:
        if (t.type == 4)
            p.x -= 2;
        if (t.type == 5)
            p.x += 2;
        p.y += v;
        if (p.y >= 600) {
            p.alive = 0;
            out.draw = 0;
            break;
        }
        out.screen_x = t.type == 3 ? p.x + particle_sway(d, p, p.y) : p.x;
        out.screen_y = p.y;
        out.src_x = 28 * d;
        out.src_y = 14;
        out.width = out.height = 28;
        break;
    case 6:
        // Skipping hurries the big flakes.
        if (skip_running() || message_effects_skipped())
            v *= 2;
        p.y += v;
        // p.y counts half pixels here, for the sway as well as the screen; the limit of 1199 below
        // is thus screen row 599.
        out.screen_x = p.x + particle_sway(d, p, p.y / 2);
        out.screen_y = p.y / 2;
        out.src_x = 57 * d;
        out.src_y = 42;
        out.width = 57;
        out.height = 59;
        if (p.y > 1199)
            p.alive = 0;
        break;
    case 7: case 8:
        p.x += t.type == 7 ? -v : v;
        p.y += v;
        out.screen_x = p.x + particle_sway(d, p, p.y / 2);
        out.screen_y = p.y / 2;
        out.src_x = 14 * d;
        out.width = out.height = 14;
        if ((t.type == 7 ? p.x < -14 : p.x > 799) || p.y > 1199)
            p.alive = 0;
        break;
    default: {  // petals
        const PetalCell &c = petal_cells[d][p.variant];
        int count = petal_frame_counts[p.variant];
        // The frame that comes next, wrapping to 0 after the shape's last one. Its offset already
        // drives the slide before the change takes place.
        int f = p.frame + 1 >= count ? 0 : p.frame + 1;
        int o = petal_offsets[p.variant][f] / (d + 1) / 3;
        p.counter += v;
        p.y += v;
        // Between changes the petal slides towards the next frame's offset without storing it:
        // with o = 14 and counter 10 it is drawn 7 pixels to the left. Once the counter reaches
        // 21, the whole offset goes into p.x and the frame advances, at most once per call.
        if (p.counter < PETAL_FRAME_CHANGE) {
            out.screen_x = p.x + particle_sway(d, p, p.y) - (int)std::trunc(p.counter * 0.05 * o);
        } else {
            p.frame = f;
            p.x -= o;
            out.screen_x = p.x + particle_sway(d, p, p.y);
            // The surplus is carried over, so a counter of 24 starts the next frame at 4.
            p.counter %= 20;
        }
        // Relies on the three petal pictures being numbered consecutively in depth order.
        out.picture = WEATHER_PICTURE_PETAL_L + d;
        out.screen_y = p.y;
        out.src_x = c.column;
        out.src_y = c.height * p.frame;
        out.width = c.width;
        out.height = c.height;
        if (p.y >= 600) {
            p.alive = 0;
            out.draw = 0;
        }
        break;
    }
    }
    return out;
}

// Step 4's fade with a running transition: the transition's progress as
// 0..255 (its step over the running type's step count), or -1 while no
// transition runs or variable 987 is 0.
static int transition_fade_alpha()
{
    if (!transition_state.active || read_script_var(VAR_WEATHER_FADE) == 0)
        return -1;
    int count = transition_step_count(transition_state.type);
    // Avoids dividing by zero; the result is 0 and not -1, because a transition is still running.
    if (count <= 0)
        return 0;
    // Step 5 of 20 gives 63.75, cut to 63. The clamp below covers steps outside the count.
    int alpha = (int)((double)transition_state.step / count * 255);
    return alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
}

// Step 3: a cell through its occluded mask.
static void draw_particle(const ParticleDraw &pd, int depth, int mode)
{
    // The masks come from the owner's buffers, while the colours come from the plane of the
    // picture itself.
    WeatherPicture *owner = weather_mask_owner(pd.picture);
    if (!owner || !owner->mask.bytes || !owner->work.bytes)
        return;
    const Layer &bg = layers[0];
    const uint8_t *bits = nullptr;
    int bw = 0, bh = 0, row = 0, screen = 0;
    // Adding the layer's source origin turns the screen position into a background picture
    // position: x 40 with a left edge of 100 looks up column 140.
    Point dst = {pd.screen_x + bg.src.left, pd.screen_y + bg.src.top};
    // The zoomed bits are already laid out as the 800 x 600 screen, so the scroll offset must not
    // be added to the position.
    if (bg.transformed && weather_state.zoomed_bits) {
        bits = weather_state.zoomed_bits;
        bw = 800;
        bh = 600;
        row = WEATHER_ZOOMED_ROW_BYTES;
        screen = 1;
        dst = {pd.screen_x, pd.screen_y};
    } else if (weather_state.fil_bits) {
        bits = weather_state.fil_bits;
        bw = (int)weather_state.fil_width;
        bh = (int)weather_state.fil_height;
        row = (int)weather_state.fil_row_bytes;
    } else if (!get_plane_size(layer_base_plane(0), &bw, &bh)) {
        return;
    }
    ParticleCell cell;
    if (!build_particle_mask({pd.width, pd.height}, {pd.src_x, pd.src_y}, dst, bits, bw, bh, row, &owner->work,
                             &owner->mask, depth, screen, &cell))
        return;
    int fade = transition_fade_alpha();
    // With variable 987 at 2 the weather is seen only while a transition runs; outside one nothing
    // is drawn.
    if (fade < 0 && read_script_var(VAR_WEATHER_FADE) == 2)
        return;
    // The mask builder reports which part of the cell is left. Screen and source positions shift
    // by the same amount, so the pixels stay aligned.
    int x = pd.screen_x + cell.dx, y = pd.screen_y + cell.dy;
    Point src = {pd.src_x + cell.dx, pd.src_y + cell.dy};
    // Starts out empty because the restore at the end runs even when nothing was scaled.
    MaskRectBackup backup = {};
    if (fade >= 0) {
        if (read_script_var(VAR_WEATHER_FADE) == 2)
            fade = 255 - fade;
        Rect r = {src.x, src.y, src.x + cell.width, src.y + cell.height};
        scale_mask_rect(&r, &backup, fade, &owner->work);
        // Under a fade the additive blend is dropped, whatever the type's own mode is.
        mode = MODE_MASKED;
    }
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, weather_pictures[pd.picture].plane, {x, y}, {x, y}, src,
                 {cell.width, cell.height}, 255, &owner->work, mode);
    restore_mask_rect(&backup);
}

// The transition's fraction for the sun's alpha (variable 987 1: rising with
// it, 2: falling), or 1 outside transitions.
static double sun_transition_factor()
{
    int fade = transition_fade_alpha();
    if (fade < 0)
        return 1.0;
    double f = fade / 255.0;
    return read_script_var(VAR_WEATHER_FADE) == 2 ? 1.0 - f : f;
}

// Type 9: up to eight flares in group 0, without occlusion.
static void draw_sun(int ticks)
{
    uint32_t &sum = weather_state.last_spawn[0];
    sum += (uint32_t)(TICK_MS * ticks);
    WeatherParticle *flares = weather_state.particles[0];
    // At 15 ms a tick the sum passes 415 after 28 single ticks (420), which starts a flare and
    // resets it. With all eight slots taken it runs on and the test holds for part of each second.
    if (sum % 1000 > 415) {
        for (int i = 0; i < SUN_SLOTS; i++) {
            if (flares[i].alive)
                continue;
            WeatherParticle &p = flares[i];
            p = WeatherParticle{};
            p.alive = 1;
            p.x = -(next_random() % 300);
            p.y = next_random() % 300 - 200;
            sum = 0;
            break;
        }
    }
    WeatherPicture &sun = weather_pictures[WEATHER_PICTURE_SUN];
    // With variable 987 at 2 the flares still spawn and age outside transitions, but they are not
    // drawn.
    int shown = read_script_var(VAR_WEATHER_FADE) != 2 || transition_state.active;
    for (int i = 0; i < SUN_SLOTS; i++) {
        WeatherParticle &p = flares[i];
        if (!p.alive)
            continue;
        // For flares, size is the age in ticks.
        p.size += ticks;
        if (p.size >= SUN_LIFE) {
            p.alive = 0;
            continue;
        }
        if (!shown || !sun.mask.bytes)
            continue;
        // Rises from 0 to 255 over the first 256 ticks and falls back to 0 at 511; ages 255 and
        // 256 both give 255.
        int alpha = p.size < 256 ? p.size : 511 - p.size;
        alpha = (int)(alpha * sun_transition_factor());
        Rect r = {0, 0, SUN_CELL_W, SUN_CELL_H};
        MaskRectBackup backup;
        // Half the alpha is used, so a flare peaks at 127. All flares share this one mask, so it
        // must be restored before the next one scales it.
        scale_mask_rect(&r, &backup, alpha / 2, &sun.mask);
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, sun.plane, {p.x, p.y}, {p.x, p.y}, {0, 0},
                     {SUN_CELL_W, SUN_CELL_H}, 255, &sun.mask, MODE_ADDITIVE_MASKED);
        restore_mask_rect(&backup);
    }
}

// Type 10: four lights circling along paths that change every 2000 tick-ms.
static void draw_lights(int ticks)
{
    uint32_t &sum = weather_state.last_spawn[0];
    sum += (uint32_t)(TICK_MS * ticks);
    // 1.-2.
    uint32_t h = sum % LIGHT_CYCLE;
    // The share of the path covered, from 0 to just under 1.
    double u = h * 0.0005;
    // Up to full strength at 1000 and down again: 500 gives 127, 1500 gives 128. The lights are
    // thus faintest when their paths change.
    int alpha = h < 1000 ? (int)(h * 0.001 * 255) : 255 - (int)((h - 1000) * 0.001 * 255);
    WeatherParticle *lights = weather_state.particles[0];
    // 3.
    if (sum >= LIGHT_CYCLE) {
        // The remainder stays in the sum, and h was already taken modulo the cycle, so this frame
        // starts the new path at the matching point.
        sum %= LIGHT_CYCLE;
        for (int k = 0; k < LIGHT_COUNT; k++) {
            WeatherParticle &p = lights[k];
            // For lights, size is the turning direction. It can change here without a jump,
            // because both directions start and end a cycle at the same angle.
            p.size = next_random() % 2;
            // The old target becomes the new start, so this must come before the new target is
            // drawn.
            p.x0 = p.x;
            p.y0 = p.y;
            // Each light has three script variables: a switch, then the x and y around which
            // targets are drawn, from 100 below to 99 above.
            p.x = next_random() % 200 + read_script_var(VAR_LIGHTS + 1 + 3 * k) - 100;
            p.y = next_random() % 200 + read_script_var(VAR_LIGHTS + 2 + 3 * k) - 100;
        }
    }
    // 4.
    int plane = weather_pictures[WEATHER_PICTURE_LIGHT].plane;
    for (int k = 0; k < LIGHT_COUNT; k++) {
        if (read_script_var(VAR_LIGHTS + 3 * k) == 0)
            continue;
        const WeatherParticle &p = lights[k];
        // The lights are spaced 45 degrees apart. For k = 2 and u = 0.25 the angle is 90 + 90 =
        // 180 one way and 270 + 90 = 360 the other.
        double angle = ((p.size ? 360 * u : 360 - 360 * u) + 45 * k) * M_PI / 180.0;
        int x = (int)std::trunc(50 * std::sin(angle) + u * (p.x - p.x0) + p.x0);
        int y = (int)std::trunc(50 * std::cos(angle) + u * (p.y - p.y0) + p.y0);
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, plane, {x, y}, {x, y}, {0, 0}, {LIGHT_CELL, LIGHT_CELL},
                     (uint16_t)alpha, nullptr, BLEND_ADDITIVE);
    }
}

// Returns 0 without moving anything while no weather is active or the save, load or config screen
// is open. Otherwise it returns 1, even for a type with no table row.
int draw_weather(int ticks)
{
    if (!weather_state.active || save_screen_open || load_screen_open || config_screen.open)
        return 0;
    if (weather_state.type == WEATHER_SUN) {
        draw_sun(ticks);
        return 1;
    }
    if (weather_state.type == WEATHER_LIGHTS) {
        draw_lights(ticks);
        return 1;
    }
    const WeatherTypeSpec *t = find_type(weather_state.type);
    if (!t)
        return 1;
    // 1.
    spawn_weather(*t, get_clock_ms());
    // 2.-4. Far to near.
    for (int d = WEATHER_DEPTHS - 1; d >= 0; d--)
        for (WeatherParticle &p : weather_state.particles[d]) {
            if (!p.alive)
                continue;
            ParticleDraw pd = move_particle(*t, d, p, ticks);
            if (pd.draw)
                draw_particle(pd, d, t->mode);
        }
    return 1;
}
