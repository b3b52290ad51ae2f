// The crosshairs: their glide, their drawing with a 2-pixel pen (lines and
// ellipse rings straight into plane 1's pixels, where the design drew with
// the window system's pens) and their slot-file record. Owns `crosshairs`.
#include "scene/crosshair.h"

#include <cmath>

#include "archive/little_endian.h"
#include "graphics/device.h"
#include "graphics/planes.h"

// Keeps six aiming crosshairs and paints the visible ones directly into the composition plane's
// pixels. The show, move, lock and clear functions only change an entry of the shared array;
// draw_crosshair turns that state into lines and rings through a small pen, whose pixel writes all
// pass through one clipping routine. Drawing reads the glide counter but does not advance it. The
// record functions save flags and target points, and reading fills a separate array, so the caller
// decides when loaded values take effect.
Crosshair crosshairs[CROSSHAIR_COUNT] = {
    {0, 0, 400, 300, {}, 0, 0}, {0, 0, 400, 300, {}, 0, 0}, {0, 0, 400, 300, {}, 0, 0},
    {0, 0, 400, 300, {}, 0, 0}, {0, 0, 400, 300, {}, 0, 0}, {0, 0, 400, 300, {}, 0, 0},
};

enum {
    CIRCLE_RADIUS = 110,
    // Limit for points read from a record. It is small enough that adding the radii or doubling
    // the line error cannot overflow an int.
    MAX_POINT = 1 << 20,
};

void init_crosshairs()
{
    for (Crosshair &c : crosshairs)
        c = {0, 0, 400, 300, {}, 0, 0};
}

// A pen of 2 pixels on a locked surface: a point covers (x - 1..x, y - 1..y).
struct Pen {
    // Valid only between lock_surface and unlock_surface.
    uint8_t *pixels;
    // Pitch is the byte distance from one row to the next and need not equal width times bytes.
    int pitch, bytes, width, height;
    uint32_t pixel;
};

// Both ends are inclusive and clipped to the surface, so callers may pass points off the screen.
// With a width of 800, 795..803 becomes 795..799. A span whose start lies past its end draws
// nothing.
static void plot_span(const Pen &pen, int y, int x0, int x1)
{
    if (y < 0 || y >= pen.height)
        return;
    if (x0 < 0)
        x0 = 0;
    if (x1 > pen.width - 1)
        x1 = pen.width - 1;
    uint8_t *row = pen.pixels + (size_t)y * pen.pitch;
    for (int x = x0; x <= x1; x++)
        store_pixel_bytes(row + (size_t)x * pen.bytes, pen.bytes, pen.pixel);
}

static void plot_dot(const Pen &pen, int x, int y)
{
    plot_span(pen, y - 1, x - 1, x);
    plot_span(pen, y, x - 1, x);
}

// From (x0, y0) up to, not including, (x1, y1), as the window system's line drawing.
static void draw_line(const Pen &pen, int x0, int y0, int x1, int y1)
{
    // Integer error stepping, with dy held negative. From (0, 0) to (3, 1) err starts at 2 and the
    // dots fall on (0, 0), (1, 0) and (2, 1). Equal end points draw nothing.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot_dot(pen, x0, y0);
        // Taken once before either step, so both tests judge the same error and a diagonal step
        // can change x and y together.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// The outline of the ellipse that fills the box (right and bottom
// exclusive), the pen centred on it: pixels inside the ellipse one pixel
// larger and not inside the one one pixel smaller.
static void draw_ellipse(const Pen &pen, int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive, hence the - 1. A box from 290 to 510 has its centre at 399.5
    // and a half width of 109.5.
    double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
    double a = (right - left - 1) / 2.0, b = (bottom - top - 1) / 2.0;
    if (a < 0 || b < 0)
        return;
    double ao = a + 1, bo = b + 1, ai = a - 1, bi = b - 1;
    // Rows are limited to the surface before the loop, so a ring far off the screen costs no
    // iterations.
    int y0 = (int)std::floor(cy - bo), y1 = (int)std::ceil(cy + bo);
    if (y0 < 0)
        y0 = 0;
    if (y1 > pen.height - 1)
        y1 = pen.height - 1;
    for (int y = y0; y <= y1; y++) {
        double ny = y - cy;
        // Rounding outwards can include a row beyond the outer ellipse, where the square root
        // below would get a negative value.
        if (std::fabs(ny) > bo)
            continue;
        double xo = ao * std::sqrt(1 - (ny / bo) * (ny / bo));
        int l = (int)std::ceil(cx - xo), r = (int)std::floor(cx + xo);
        // Rows that cross the inner ellipse get two short spans, left and right. Rows above or
        // below it are filled from edge to edge, which closes the ring at top and bottom.
        if (ai > 0 && bi > 0 && std::fabs(ny) < bi) {
            double xi = ai * std::sqrt(1 - (ny / bi) * (ny / bi));
            int il = (int)std::floor(cx - xi), ir = (int)std::ceil(cx + xi);
            // The limits keep each part within the outer span. For the box 290..510 in both
            // directions, row 300 gives 290..291 and 508..509, the pen's 2 pixels on each side.
            plot_span(pen, y, l, il < r ? il : r);
            plot_span(pen, y, ir > l ? ir : l, r);
        } else {
            plot_span(pen, y, l, r);
        }
    }
}

int draw_crosshair(int i)
{
    if (i < 0 || i >= CROSSHAIR_COUNT)
        return 0;
    Crosshair &c = crosshairs[i];
    // 1.
    if (!c.shown)
        return 0;
    // 2. The pen on plane 1's pixels.
    Surface *surface = plane_surface(PLANE_COMPOSITION);
    if (!surface)
        return 0;
    Pen pen;
    // Once this succeeds there must be no return before unlock_surface at the end.
    pen.pixels = lock_surface(surface, &pen.pitch);
    if (!pen.pixels)
        return 0;
    pen.bytes = format_bytes_per_pixel(&surface->format);
    pen.width = surface->width;
    pen.height = surface->height;
    pen.pixel = colour_to_pixel(CROSSHAIR_COLOUR);
    // 3.
    int dx = c.x, dy = c.y;
    // Only the lines glide; the circle below is centred on the target. From 400 to 600 at a ratio
    // of 0.25 the line stands at 450.
    if (c.move.active) {
        double r = counter_ratio(&c.move);
        dx = (int)std::trunc(c.from_x + (c.x - c.from_x) * r);
        dy = (int)std::trunc(c.from_y + (c.y - c.from_y) * r);
    }
    // 4.
    draw_line(pen, 0, dy, 800, dy);
    draw_line(pen, dx, 0, dx, 600);
    // 5. Around the target point.
    if (c.circle) {
        int R = CIRCLE_RADIUS;
        // Shrinks from 220 to 110, so it meets the resting radius without a jump. A ratio of 0.25
        // gives 192.
        if (c.move.active)
            R = (int)std::trunc(220 - 110 * counter_ratio(&c.move));
        draw_ellipse(pen, c.x - R, c.y - R, c.x + R, c.y + R);
        if (!c.move.active) {
            // The second ring and the four ticks appear only once the glide is over. With R = 110
            // the second ring's radius is 117.7.
            double outer = 1.07 * R;
            draw_ellipse(pen, (int)std::trunc(c.x - outer), (int)std::trunc(c.y - outer), (int)std::trunc(c.x + outer),
                         (int)std::trunc(c.y + outer));
            for (int k = 0; k < 4; k++) {
                // Ticks sit on the diagonals and run inwards across both rings. Around (400, 300)
                // the first goes from (489, 389) towards (466, 366).
                double a = (45 + 90 * k) * M_PI / 180.0;
                draw_line(pen, (int)std::trunc(c.x + 1.15 * R * std::sin(a)), (int)std::trunc(c.y + 1.15 * R * std::cos(a)),
                          (int)std::trunc(c.x + 0.85 * R * std::sin(a)), (int)std::trunc(c.y + 0.85 * R * std::cos(a)));
            }
        }
    }
    // 6.
    unlock_surface(surface);
    return 1;
}

void move_crosshair(int i, int x, int y)
{
    if (i < 0 || i >= CROSSHAIR_COUNT)
        return;
    Crosshair &c = crosshairs[i];
    // The old point must be saved before x and y are overwritten, or the glide would have no
    // distance to cover.
    c.from_x = c.x;
    c.from_y = c.y;
    c.x = x;
    c.y = y;
    c.move = {0, 1, 0, CROSSHAIR_GLIDE_MS, 1, 0, 0};
}

// The circle flag stays set through later moves until clear_crosshair resets it.
void lock_crosshair(int i, int x, int y)
{
    if (i < 0 || i >= CROSSHAIR_COUNT)
        return;
    move_crosshair(i, x, y);
    crosshairs[i].circle = 1;
}

// Places the point directly and starts no glide. The circle flag is left as it was.
void show_crosshair(int i, int x, int y)
{
    if (i < 0 || i >= CROSSHAIR_COUNT)
        return;
    crosshairs[i].shown = 1;
    crosshairs[i].x = x;
    crosshairs[i].y = y;
}

void clear_crosshair(int i)
{
    if (i < 0 || i >= CROSSHAIR_COUNT)
        return;
    // The point itself is kept, so a later move glides from where the crosshair last stood.
    Crosshair &c = crosshairs[i];
    c.shown = 0;
    c.circle = 0;
    c.move.active = 0;
    c.move.value = 0;
    c.move.period = 0;
}

// Sixteen bytes each, so crosshair 2 begins at byte 32 and its x is at 40. The glide is not saved:
// a crosshair saved in motion comes back at its target.
void write_crosshair_records(uint8_t out[CROSSHAIR_RECORD_BYTES])
{
    for (int i = 0; i < CROSSHAIR_COUNT; i++) {
        uint8_t *p = out + 16 * i;
        write_u32_le(p, (uint32_t)crosshairs[i].shown);
        write_u32_le(p + 4, (uint32_t)crosshairs[i].circle);
        write_u32_le(p + 8, (uint32_t)crosshairs[i].x);
        write_u32_le(p + 12, (uint32_t)crosshairs[i].y);
    }
}

int read_crosshair_records(const uint8_t *bytes, size_t size, Crosshair out[CROSSHAIR_COUNT])
{
    if (size < CROSSHAIR_RECORD_BYTES)
        return 0;
    // Filled and checked completely before anything is copied, so a bad last entry cannot leave
    // out half replaced. The zeroed counters mean no glide is running.
    Crosshair read[CROSSHAIR_COUNT] = {};
    for (int i = 0; i < CROSSHAIR_COUNT; i++) {
        const uint8_t *p = bytes + 16 * i;
        Crosshair &c = read[i];
        c.shown = (int32_t)read_u32_le(p);
        c.circle = (int32_t)read_u32_le(p + 4);
        c.x = (int32_t)read_u32_le(p + 8);
        c.y = (int32_t)read_u32_le(p + 12);
        if ((c.shown != 0 && c.shown != 1) || (c.circle != 0 && c.circle != 1) || c.x < -MAX_POINT ||
            c.x > MAX_POINT || c.y < -MAX_POINT || c.y > MAX_POINT)
            return 0;
        c.from_x = c.x;
        c.from_y = c.y;
    }
    for (int i = 0; i < CROSSHAIR_COUNT; i++)
        out[i] = read[i];
    return 1;
}
