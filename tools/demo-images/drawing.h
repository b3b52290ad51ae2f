// The picture generator's drawing kit: RGB pictures and 8-bit masks drawn in
// doubles, shapes with soft edges, seeded noise, text labels in the game's
// face, standing figures, and the output (PNG files and the container list).
// Owns the output folder and the container list.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

[[noreturn]] void fail(const char *format, ...);

struct Colour {
    double r, g, b;
};

inline Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

inline double clamp01(double v)
{
    return v < 0 ? 0 : v > 1 ? 1 : v;
}

inline double smooth(double e0, double e1, double x)
{
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// An RGB picture (0..255 per channel in doubles while drawing).
struct Picture {
    int width, height;
    std::vector<Colour> pixels;
    Picture(int w, int h, Colour c = {0, 0, 0}) : width(w), height(h), pixels((size_t)w * h, c) {}
    Colour &at(int x, int y) { return pixels[(size_t)y * width + x]; }
    // Blends c over the pixel with coverage a (0..1), clipped to the picture.
    void paint(int x, int y, Colour c, double a)
    {
        if (x < 0 || y < 0 || x >= width || y >= height || a <= 0)
            return;
        Colour &p = at(x, y);
        p = mix(p, c, clamp01(a));
    }
};

// An 8-bit mask (0..1 while drawing).
struct Mask {
    int width, height;
    std::vector<double> values;
    Mask(int w, int h, double v = 0) : width(w), height(h), values((size_t)w * h, v) {}
    double &at(int x, int y) { return values[(size_t)y * width + x]; }
    void cover(int x, int y, double a)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        double &v = at(x, y);
        v = v > a ? v : a;
    }
};

// Seeded value noise in 0..1: one lattice value, smooth between lattice
// points, and three octaves of it.
double lattice(int x, int y, int seed);
double value_noise(double x, double y, int seed);
double cloud(double x, double y, int seed);

// Shapes. A null picture or mask is skipped; the mask takes the shape's
// coverage where it is larger than what it holds (fill_rect sets it).
void fill_ellipse(Picture *p, Mask *m, double cx, double cy, double rx, double ry, Colour c, double angle = 0);
void fill_polygon(Picture *p, Mask *m, const std::vector<std::pair<double, double>> &pts, Colour c,
                  double alpha = 1);
void fill_rect(Picture *p, Mask *m, int x0, int y0, int x1, int y1, Colour c, double mask_value = 1);
// A rectangle [x0, x1) x [y0, y1) with corners of radius r, soft-edged; the
// mask is raised to mask_value times the coverage.
void fill_rounded(Picture *p, Mask *m, double x0, double y0, double x1, double y1, double r, Colour c,
                  double mask_value = 1);
// The same with a vertical gradient from top to bottom.
void fill_rounded_gradient(Picture *p, Mask *m, double x0, double y0, double x1, double y1, double r, Colour top,
                           Colour bottom, double mask_value = 1);
// The rim of such a rectangle, width pixels wide, inside its edge.
void stroke_rounded(Picture *p, double x0, double y0, double x1, double y1, double r, double width, Colour c);

// A vertical gradient through colour stops at fractions of the height.
void vertical_gradient(Picture *p, const std::vector<std::pair<double, Colour>> &stops);
// A glow: colour added around a point with a falloff.
void glow(Picture *p, double cx, double cy, double radius, Colour c, double strength);

// Text in the game's face (AR PL UMing TW, the engine's "MingLiu"): UTF-8
// text whose double-byte characters are size x size and single-byte ones
// half as wide, its cell's top at y; align 0 puts its left end at x, 1 its
// centre, 2 its right end. Weight 700 is bold. The mask, when given, takes
// the glyphs' coverage. Returns the text's width.
enum TextAlign { ALIGN_LEFT, ALIGN_CENTRE, ALIGN_RIGHT };
int draw_label(Picture *p, Mask *m, double x, double y, const char *utf8, int size, Colour c, int align = ALIGN_LEFT,
               int weight = 400);
int label_width(const char *utf8, int size, int weight = 400);
// Lets go of the faces (the end of the run).
void close_label_fonts();

// A standing figure drawn into a picture and its mask; smile changes the mouth.
struct Figure {
    Colour hair, skin, dress, accent;
    int long_hair, hat, lantern, smile;
};
void draw_figure(Picture *p, Mask *m, const Figure &f);

// Output: the folder (with png/ made), the PNG files, and the container list.
void set_output_folder(const std::string &dir);
// Writes NAME.png and returns its file name.
std::string save_picture(const std::string &name, const Picture &p);
std::string save_mask(const std::string &name, const Mask &m);
// One line of the container list.
void add_container(const char *archive, const std::string &container, const char *kind,
                   const std::vector<std::string> &images);
// An image file of the list placed at (x, y).
std::string placed(const std::string &file, int x, int y);
// A picture with its mask: "NAME.gux" and "NAME.msk" of one image each.
void add_masked(const char *archive, const std::string &name, const Picture &p, const Mask &m);
void write_container_list();
