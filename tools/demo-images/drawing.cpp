// The picture generator's drawing kit: shapes, noise, text labels through
// the engine's font layer, standing figures, PNG output and the container
// list. Owns the output folder and the container list.
#include "tools/demo-images/drawing.h"

#include <png.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>

#include "platform/big5.h"
#include "platform/files.h"
#include "platform/font.h"

// Shapes are rasterised by working out how much of a pixel they cover, then that share goes to a
// Picture as paint and to a Mask as coverage; the fill functions take null for whichever target is
// not wanted. Labels follow the same path with glyph bitmaps as the coverage, through fonts cached
// by size and weight until close_label_fonts. Container lines gather in memory, so
// set_output_folder has to come before saving and write_container_list after the last
// add_container. A failure ends the process through fail, so callers get no error results to
// check.
[[noreturn]] void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("demo-images: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}







// A seeded value noise in 0..1, smooth between lattice points.
double lattice(int x, int y, int seed)
{
    // Unsigned arithmetic lets the products wrap and negative coordinates convert cleanly, so the
    // same x, y and seed give the same value on every run.
    uint32_t h = (uint32_t)x * 374761393u + (uint32_t)y * 668265263u + (uint32_t)seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

double value_noise(double x, double y, int seed)
{
    // Floor, not a plain cast, keeps negative coordinates continuous: -0.3 belongs to cell -1 with
    // fraction 0.7, where truncation would give cell 0 and fraction -0.3.
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    // The smoothing curve is flat at 0 and 1, so no creases show along the lattice lines; 0.25
    // becomes about 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    double a = lattice(x0, y0, seed), b = lattice(x0 + 1, y0, seed);
    double c = lattice(x0, y0 + 1, seed), d = lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Three octaves of value noise.
double cloud(double x, double y, int seed)
{
    // The weights 4, 2 and 1 add up to the divisor 7, which keeps the sum in 0..1. The finer
    // octaves use the next two seeds, so they do not repeat the coarse pattern at a smaller scale.
    return (value_noise(x, y, seed) * 4 + value_noise(x * 2, y * 2, seed + 1) * 2 + value_noise(x * 4, y * 4, seed + 2)) /
           7.0;
}

// Coverage of a point by an ellipse with a one-pixel soft edge.
static double ellipse_cover(double px, double py, double cx, double cy, double rx, double ry, double angle = 0)
{
    // The point is turned into the ellipse's own axes and divided by the radii, so d is 1 exactly
    // on the outline. Both radii must be above zero.
    double dx = px - cx, dy = py - cy;
    double c = std::cos(angle), s = std::sin(angle);
    double u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
    double d = std::sqrt(u * u + v * v);
    // One pixel along the shorter radius, in units of d. With radii 10 and 20 this is 0.1: the
    // outline gets 0.5, and half a pixel inside it on the short axis gets (1 - 0.95) / 0.1 + 0.5 =
    // 1. On the long axis the same ramp is two pixels wide.
    double edge = 1.0 / (rx < ry ? rx : ry);
    return clamp01((1 - d) / edge + 0.5);
}

void fill_ellipse(Picture *p, Mask *m, double cx, double cy, double rx, double ry, Colour c, double angle)
{
    // The sum of the radii bounds the ellipse at any angle, and 2 more leaves room for the soft
    // edge. The box is not clipped, so paint and cover receive coordinates outside the picture
    // when the shape overhangs.
    int x0 = (int)(cx - rx - ry - 2), x1 = (int)(cx + rx + ry + 2);
    int y0 = (int)(cy - rx - ry - 2), y1 = (int)(cy + rx + ry + 2);
    for (int y = y0; y <= y1; y++)
        for (int x = x0; x <= x1; x++) {
            double a = ellipse_cover(x + 0.5, y + 0.5, cx, cy, rx, ry, angle);
            if (a <= 0)
                continue;
            if (p)
                p->paint(x, y, c, a);
            if (m)
                m->cover(x, y, a);
        }
}

// A filled polygon (even-odd rule), sampled four times per pixel row.
void fill_polygon(Picture *p, Mask *m, const std::vector<std::pair<double, double>> &pts, Colour c,
                  double alpha)
{
    // With no points these limits stay reversed and the row loop never runs.
    double ymin = 1e9, ymax = -1e9;
    for (auto &q : pts) {
        ymin = q.second < ymin ? q.second : ymin;
        ymax = q.second > ymax ? q.second : ymax;
    }
    // At least one target must be given; when both are, the picture's width sets the limit for the
    // mask too.
    int width = p ? p->width : m->width;
    // Coverage is summed over the four sample lines first and painted once per pixel. Painting
    // each sample line by itself would blend the colour several times and give a weaker result.
    std::vector<double> row((size_t)width);
    for (int y = (int)std::floor(ymin); y <= (int)std::ceil(ymax); y++) {
        std::fill(row.begin(), row.end(), 0.0);
        for (int sub = 0; sub < 4; sub++) {
            double sy = y + (sub + 0.5) / 4;
            std::vector<double> xs;
            for (size_t i = 0; i < pts.size(); i++) {
                auto a = pts[i], b = pts[(i + 1) % pts.size()];
                // The half-open test counts a corner once when the outline passes through it, so
                // crossings come in pairs. It also skips horizontal edges, which would divide by
                // zero below.
                if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
                    xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
            }
            std::sort(xs.begin(), xs.end());
            // Sorted crossings are taken two by two, with the inside between the first and second
            // of each pair; this is what makes the even-odd rule.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = (int)std::floor(xs[i]); x <= (int)std::ceil(xs[i + 1]) && x < width; x++) {
                    if (x < 0)
                        continue;
                    // Horizontal overlap is exact, not sampled. A span from 2.25 to 4.5 adds 0.75
                    // / 4 to pixel 2, 1 / 4 to pixel 3 and 0.5 / 4 to pixel 4.
                    double l = xs[i] > x ? xs[i] : x, r = xs[i + 1] < x + 1 ? xs[i + 1] : x + 1;
                    if (r > l)
                        row[(size_t)x] += (r - l) / 4;
                }
        }
        for (int x = 0; x < width; x++) {
            if (row[(size_t)x] <= 0)
                continue;
            // Alpha thins only the colour; the mask below still gets the full coverage.
            if (p)
                p->paint(x, y, c, row[(size_t)x] * alpha);
            if (m)
                m->cover(x, y, row[(size_t)x]);
        }
    }
}

void fill_rect(Picture *p, Mask *m, int x0, int y0, int x1, int y1, Colour c, double mask_value)
{
    // The right and bottom limits are excluded, so rectangles sharing an edge do not overlap and
    // x1 <= x0 draws nothing.
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            if (p)
                p->paint(x, y, c, 1);
            // The mask value is stored outright instead of going through cover, so a lower value
            // can replace a higher one. Writing directly is why the bounds are checked here.
            if (m && x >= 0 && y >= 0 && x < m->width && y < m->height)
                m->at(x, y) = mask_value;
        }
}

// Signed distance from a point to the edge of a rounded rectangle (negative inside).
static double rounded_distance(double px, double py, double x0, double y0, double x1, double y1, double r)
{
    double hw = (x1 - x0) / 2, hh = (y1 - y0) / 2;
    // A radius larger than half the shorter side is cut down, which turns the shape into a
    // capsule.
    r = std::min(r, std::min(hw, hh));
    // Symmetry folds the point into one quadrant, measured from the rectangle shrunk by r. For the
    // centre of a 20 by 10 rectangle with r = 3, qx is -7 and qy is -2, so the result is -2 - 3 =
    // -5, the distance to the nearest side.
    double qx = std::fabs(px - (x0 + hw)) - (hw - r), qy = std::fabs(py - (y0 + hh)) - (hh - r);
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

void fill_rounded_gradient(Picture *p, Mask *m, double x0, double y0, double x1, double y1, double r, Colour top,
                           Colour bottom, double mask_value)
{
    for (int y = (int)std::floor(y0); y < (int)std::ceil(y1); y++) {
        // The blend is taken at the row's centre: over a height of 10 the first row is at 0.05 and
        // the last at 0.95.
        Colour c = mix(top, bottom, clamp01((y + 0.5 - y0) / (y1 - y0)));
        for (int x = (int)std::floor(x0); x < (int)std::ceil(x1); x++) {
            // Half a pixel inside the outline is fully covered and half a pixel outside is empty,
            // giving a one-pixel soft edge.
            double a = clamp01(0.5 - rounded_distance(x + 0.5, y + 0.5, x0, y0, x1, y1, r));
            if (a <= 0)
                continue;
            if (p)
                p->paint(x, y, c, a);
            if (m)
                m->cover(x, y, a * mask_value);
        }
    }
}

void fill_rounded(Picture *p, Mask *m, double x0, double y0, double x1, double y1, double r, Colour c,
                  double mask_value)
{
    // Equal end colours make the gradient flat, so both functions share the same edges.
    fill_rounded_gradient(p, m, x0, y0, x1, y1, r, c, c, mask_value);
}

void stroke_rounded(Picture *p, double x0, double y0, double x1, double y1, double r, double width, Colour c)
{
    for (int y = (int)std::floor(y0); y < (int)std::ceil(y1); y++)
        for (int x = (int)std::floor(x0); x < (int)std::ceil(x1); x++) {
            double d = rounded_distance(x + 0.5, y + 0.5, x0, y0, x1, y1, r);
            // The first factor fades the outer edge and the second the inner one, so the stroke
            // lies inside the outline. With width 2, d = -1 gives full colour and d = -2.5 gives
            // none.
            double a = clamp01(0.5 - d) * clamp01(0.5 + d + width);
            p->paint(x, y, c, a);
        }
}

// A vertical gradient through colour stops at fractions of the height.
void vertical_gradient(Picture *p, const std::vector<std::pair<double, Colour>> &stops)
{
    for (int y = 0; y < p->height; y++) {
        double t = (y + 0.5) / p->height;
        // Rows above the first stop keep its colour. There must be at least one stop, and the
        // fractions must rise from first to last.
        Colour c = stops.front().second;
        // With stops at 0, 0.5 and 1 and a height of 4, row 1 has t = 0.375 and lies 0.75 of the
        // way from the first colour to the second.
        for (size_t i = 0; i + 1 < stops.size(); i++)
            if (t >= stops[i].first && t <= stops[i + 1].first)
                c = mix(stops[i].second, stops[i + 1].second,
                        (t - stops[i].first) / (stops[i + 1].first - stops[i].first));
        if (t > stops.back().first)
            c = stops.back().second;
        // Each pixel is overwritten, so the gradient has to be laid down before other shapes.
        for (int x = 0; x < p->width; x++)
            p->at(x, y) = c;
    }
}

// A glow: colour added around a point with a falloff.
void glow(Picture *p, double cx, double cy, double radius, Colour c, double strength)
{
    for (int y = 0; y < p->height; y++)
        for (int x = 0; x < p->width; x++) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
            if (d >= 1)
                continue;
            // The squared falloff leaves a quarter of the strength at half the radius and reaches
            // zero at the rim without a visible edge.
            double a = (1 - d) * (1 - d) * strength;
            Colour &q = p->at(x, y);
            // Sums may pass 255 and are kept that way; to_byte limits them when the picture is
            // saved.
            q = {q.r + c.r * a, q.g + c.g * a, q.b + c.b * a};
        }
}

static uint8_t to_byte(double v)
{
    v = std::round(v);
    // The limits come before the cast, because converting an out-of-range double to a byte is
    // undefined.
    return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

static void write_png(const std::string &path, int width, int height, int type, const std::vector<uint8_t> &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        fail("cannot write %s", path.c_str());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info)
        fail("no memory for %s", path.c_str());
    // libpng reports errors by jumping back here, so this must stand before the writing calls.
    // Since fail does not return, nothing is released on that path.
    if (setjmp(png_jmpbuf(png)))
        fail("cannot write %s", path.c_str());
    png_init_io(png, f);
    // The pictures only pass on to gux within the build: the fastest level.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, (uint32_t)width, (uint32_t)height, 8, type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are tightly packed, three bytes per pixel for RGB and one for any other type passed in.
    int channels = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
    for (int y = 0; y < height; y++)
        png_write_row(png, data.data() + (size_t)y * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so a full disk can first show up here.
    if (fclose(f) != 0)
        fail("cannot write %s", path.c_str());
}

static std::string out_dir;
static std::string container_list;

void set_output_folder(const std::string &dir)
{
    // The saving functions and the list build their paths from this folder, so it must be set
    // first.
    out_dir = dir;
    if (!make_directories(out_dir + "/png"))
        fail("cannot create %s/png", out_dir.c_str());
}

void write_container_list()
{
    // Until this call the list exists only in memory; a run that fails earlier does not write it.
    if (!write_file_atomically(out_dir + "/containers.txt", container_list.data(), container_list.size()))
        fail("cannot write %s/containers.txt", out_dir.c_str());
}

std::string save_picture(const std::string &name, const Picture &p)
{
    // The buffer is sized from the dimensions but filled by pixel count, so the two must agree.
    std::vector<uint8_t> data((size_t)p.width * p.height * 3);
    for (size_t i = 0; i < p.pixels.size(); i++) {
        data[3 * i] = to_byte(p.pixels[i].r);
        data[3 * i + 1] = to_byte(p.pixels[i].g);
        data[3 * i + 2] = to_byte(p.pixels[i].b);
    }
    std::string file = name + ".png";
    write_png(out_dir + "/png/" + file, p.width, p.height, PNG_COLOR_TYPE_RGB, data);
    // The bare file name is returned, without the folder, ready to go into a container line.
    return file;
}

std::string save_mask(const std::string &name, const Mask &m)
{
    std::vector<uint8_t> data((size_t)m.width * m.height);
    // Mask values of 0..1 become grey levels of 0..255.
    for (size_t i = 0; i < m.values.size(); i++)
        data[i] = to_byte(m.values[i] * 255);
    std::string file = name + ".png";
    write_png(out_dir + "/png/" + file, m.width, m.height, PNG_COLOR_TYPE_GRAY, data);
    return file;
}

// One line of the container list.
void add_container(const char *archive, const std::string &container, const char *kind,
                          const std::vector<std::string> &images)
{
    // Fields are parted by single spaces with no quoting, so a name containing a space would read
    // as two fields.
    container_list += std::string(archive) + " " + container + " " + kind;
    for (const std::string &image : images)
        container_list += " " + image;
    container_list += "\n";
}

std::string placed(const std::string &file, int x, int y)
{
    // For "a.png" at 10 and 20 this gives "a.png@10,20".
    return file + "@" + std::to_string(x) + "," + std::to_string(y);
}

// A picture with its mask: "NAME.gux" and "NAME.msk" of one image each.
void add_masked(const char *archive, const std::string &name, const Picture &p, const Mask &m)
{
    add_container(archive, name + ".gux", "colour", {save_picture(name, p)});
    // The "_m" suffix keeps the mask's PNG from overwriting the picture's, which has the same base
    // name.
    add_container(archive, name + ".msk", "mask", {save_mask(name + "_m", m)});
}

// ---- Figures ----------------------------------------------------------------

void draw_figure(Picture *p, Mask *m, const Figure &f)
{
    // Only the horizontal position follows the picture; heights are fixed pixels, with the hem at
    // 520. Later parts paint over earlier ones, so the order of the calls is the layering.
    double cx = p->width / 2.0;
    // Long hair falls behind the shoulders.
    if (f.long_hair)
        fill_polygon(p, m, {{cx - 50, 80}, {cx + 50, 80}, {cx + 58, 236}, {cx + 30, 250}, {cx - 30, 250}, {cx - 58, 236}},
                     f.hair);
    // Dress or coat.
    fill_polygon(p, m, {{cx - 40, 150}, {cx + 40, 150}, {cx + 110, 520}, {cx - 110, 520}}, f.dress);
    // The strip lies wholly within the dress, which has already marked the mask, so no mask is
    // passed. The same holds for the hat band and the face.
    fill_polygon(p, nullptr, {{cx - 10, 150}, {cx + 10, 150}, {cx + 16, 520}, {cx - 16, 520}}, f.accent);
    // Arms.
    fill_polygon(p, m, {{cx - 40, 160}, {cx - 58, 168}, {cx - 84, 330}, {cx - 64, 334}}, f.dress);
    fill_polygon(p, m, {{cx + 40, 160}, {cx + 58, 168}, {cx + 84, 330}, {cx + 64, 334}}, f.dress);
    fill_ellipse(p, m, cx - 74, 338, 10, 12, f.skin);
    fill_ellipse(p, m, cx + 74, 338, 10, 12, f.skin);
    // Neck and head.
    fill_rect(p, m, (int)cx - 10, 120, (int)cx + 10, 156, f.skin);
    fill_ellipse(p, m, cx, 86, 46, 54, f.skin);
    // Hair on top, or a hat.
    if (f.hat) {
        // The brim comes first so that the crown and then the band lie over it.
        fill_ellipse(p, m, cx, 52, 80, 14, f.hair);
        fill_polygon(p, m, {{cx - 40, 52}, {cx + 40, 52}, {cx + 32, 6}, {cx - 32, 6}}, f.hair);
        fill_rect(p, nullptr, (int)cx - 38, 40, (int)cx + 38, 48, f.accent);
    } else {
        fill_ellipse(p, m, cx, 56, 50, 34, f.hair);
        // The fringe ends at 84, just above the eyes, whose tops are at 89 or lower.
        fill_polygon(p, m, {{cx - 50, 56}, {cx + 10, 40}, {cx + 50, 62}, {cx + 44, 84}, {cx - 48, 84}}, f.hair);
    }
    // Eyes and mouth.
    fill_ellipse(p, nullptr, cx - 17, 94, 5, f.smile ? 2.5 : 5, {40, 34, 44});
    fill_ellipse(p, nullptr, cx + 17, 94, 5, f.smile ? 2.5 : 5, {40, 34, 44});
    if (f.smile)
        fill_ellipse(p, nullptr, cx, 116, 10, 5, {170, 80, 80});
    else
        fill_rect(p, nullptr, (int)cx - 7, 115, (int)cx + 7, 118, {150, 80, 80});
    if (f.lantern) {
        // The lantern hangs from the hand at cx + 74. It reaches cx + 90 where the coat's edge is
        // near cx + 86, so it must mark the mask itself. The cap is drawn last to cover the top of
        // the light.
        fill_rect(p, m, (int)cx + 68, 336, (int)cx + 80, 372, {60, 50, 40});
        fill_ellipse(p, m, cx + 74, 392, 16, 22, {255, 214, 140});
        fill_rect(p, m, (int)cx + 60, 368, (int)cx + 88, 374, {60, 50, 40});
    }
}

// ---- Text labels ----------------------------------------------------------------

static std::map<std::pair<int, int>, PlatformFont *> label_fonts;

static PlatformFont *label_font(int size, int weight)
{
    // The reference points at the map's own slot, null when first asked for, so storing the new
    // font through it also caches it.
    PlatformFont *&font = label_fonts[{size, weight}];
    if (!font)
        font = create_platform_font("MingLiu", size / 2, size, weight, 1);
    if (!font)
        fail("no outline face for the labels (is fonts-arphic-uming installed?)");
    return font;
}

// Walks the text's Big5 characters, calling at(code, pen x) for each; returns
// the advance of the whole text.
template <typename At>
static int walk_label(const char *utf8, int size, int weight, At at)
{
    PlatformFont *font = label_font(size, weight);
    std::string big5 = utf8_to_big5(utf8);
    int pen = 0;
    for (size_t i = 0; i < big5.size();) {
        size_t n = big5_char_bytes(big5.c_str() + i, big5.size() - i);
        // The casts stop bytes above 127 from turning negative. The lead byte goes high: 0xA4 and
        // 0x40 make 0xA440.
        unsigned code = n == 2 ? (uint8_t)big5[i] * 256u + (uint8_t)big5[i + 1] : (uint8_t)big5[i];
        GlyphMetrics g = {};
        // With no buffer this asks only for the metrics and the bitmap's size, which is all that
        // measuring needs.
        long bytes = get_platform_glyph(font, code, &g, nullptr, 0);
        if (bytes < 0)
            fail("no glyph for the label \"%s\"", utf8);
        at(font, code, pen, g, bytes);
        pen += g.cell_inc_x;
        // A length of zero still moves on by one byte, so the loop is sure to end.
        i += n ? n : 1;
    }
    return pen;
}

int label_width(const char *utf8, int size, int weight)
{
    // Measuring runs the same walk as drawing with an empty action, so the two cannot disagree
    // about the advance.
    return walk_label(utf8, size, weight, [](PlatformFont *, unsigned, int, const GlyphMetrics &, long) {});
}

int draw_label(Picture *p, Mask *m, double x, double y, const char *utf8, int size, Colour c, int align, int weight)
{
    int width = label_width(utf8, size, weight);
    // The whole label is rounded once, which keeps the spacing between glyphs the same wherever it
    // stands. Centred on 100, a width of 41 starts at 79.5, rounded to 80.
    int left = (int)std::lround(align == ALIGN_CENTRE ? x - width / 2.0 : align == ALIGN_RIGHT ? x - width : x);
    FontMetrics fm = {};
    get_platform_font_metrics(label_font(size, weight), &fm);
    // The given y is the top of the line; the ascent leads down to the baseline.
    const int baseline = (int)std::lround(y) + fm.ascent;
    walk_label(utf8, size, weight, [&](PlatformFont *font, unsigned code, int pen, const GlyphMetrics &, long bytes) {
        // A glyph without a bitmap, such as a space, paints nothing, but walk_label still advances
        // the pen.
        if (bytes <= 0)
            return;
        std::vector<uint8_t> bitmap((size_t)bytes);
        GlyphMetrics g = {};
        if (get_platform_glyph(font, code, &g, bitmap.data(), bitmap.size()) < 0)
            fail("no glyph for the label \"%s\"", utf8);
        // Bitmap rows are padded to a multiple of four bytes, so a glyph 13 wide has rows of 16.
        // Stepping by the bare width would slant it.
        const int row = ((int)g.black_box_x + 3) & ~3;
        const int gx = left + pen + g.origin_x, gy = baseline - g.origin_y;
        for (int v = 0; v < (int)g.black_box_y; v++)
            for (int u = 0; u < (int)g.black_box_x; u++) {
                // Glyph pixels are grey levels where 64 stands for full coverage.
                double a = bitmap[(size_t)v * row + u] / 64.0;
                if (a <= 0)
                    continue;
                if (p)
                    p->paint(gx + u, gy + v, c, a);
                if (m)
                    m->cover(gx + u, gy + v, a);
            }
    });
    return width;
}

void close_label_fonts()
{
    // Fonts are destroyed before the font layer shuts down, and the map is emptied so that no dead
    // pointer can be found in it later.
    for (auto &f : label_fonts)
        destroy_platform_font(f.second);
    label_fonts.clear();
    shut_down_fonts();
}
