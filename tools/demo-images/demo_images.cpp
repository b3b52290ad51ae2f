// demo-images: draws every picture of the demo game as PNG files, and the list
// of the image containers to pack them into.
//   demo-images OUT_DIR
// Writes OUT_DIR/png/*.png and OUT_DIR/containers.txt, one container a line:
//   ARCHIVE CONTAINER KIND PNG[@X,Y] ...
// KIND is "colour" (24-bit) or "mask" (8-bit grey); ARCHIVE is the archive the
// engine's image routing looks in for the container's name. Everything is
// drawn from code (gradients, shapes, a seeded noise), the same on every run.
// Exit status 0, or 1 with a one-line message on standard error.
#include <cmath>
#include <string>
#include <vector>

#include "tools/demo-images/drawing.h"
#include "tools/demo-images/system_screens.h"

// Bands of mist: white over the picture where a stretched noise is dense.
static void mist(Picture *p, double top, double bottom, double density, int seed, Colour tone = {235, 238, 240})
{
    for (int y = 0; y < p->height; y++) {
        double band = smooth(top - 60, top + 40, y) * (1 - smooth(bottom - 40, bottom + 60, y));
        if (band <= 0)
            continue;
        for (int x = 0; x < p->width; x++) {
            double n = cloud(x / 160.0, y / 40.0, seed);
            p->paint(x, y, tone, band * density * smooth(0.3, 0.75, n));
        }
    }
}

// A ridge line of hills: filled below a noisy horizon.
static void hills(Picture *p, double base, double height, double scale, int seed, Colour c)
{
    std::vector<std::pair<double, double>> pts;
    pts.push_back({-2, (double)p->height + 2});
    for (int x = -2; x <= p->width + 2; x += 4)
        pts.push_back({(double)x, base - height * cloud(x / scale, seed * 0.37, seed)});
    pts.push_back({(double)p->width + 2, (double)p->height + 2});
    fill_polygon(p, nullptr, pts, c);
}

// Still water: a gradient with horizontal shimmer lines.
static void water(Picture *p, int top, Colour near, Colour far, int seed)
{
    for (int y = top; y < p->height; y++) {
        double t = (double)(y - top) / (p->height - top);
        Colour c = mix(far, near, t);
        for (int x = 0; x < p->width; x++) {
            double s = value_noise(x / 70.0, y / 3.0, seed);
            double shine = smooth(0.72, 0.9, s) * 0.35;
            p->at(x, y) = mix(c, {230, 236, 240}, shine * (1 - t * 0.6));
        }
    }
}

// ---- Backgrounds (800 x 600) ------------------------------------------------

static void draw_title()
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, {18, 24, 52}}, {0.55, {64, 74, 110}}, {1, {26, 30, 48}}});
    hills(&p, 330, 50, 140, 3, {44, 52, 82});
    water(&p, 330, {20, 24, 40}, {70, 80, 112}, 5);
    mist(&p, 280, 400, 0.7, 7, {170, 178, 200});
    // A lantern on the far shore and its reflection.
    glow(&p, 560, 318, 120, {255, 190, 110}, 0.8);
    fill_ellipse(&p, nullptr, 560, 318, 5, 7, {255, 236, 190});
    for (int y = 334; y < 470; y++)
        for (int x = 552; x < 568; x++)
            if (value_noise(x / 3.0, y / 2.0, 11) > 0.55)
                p.paint(x, y, {255, 210, 150}, 0.5 * (1 - (y - 334) / 136.0));
    add_container("CHIP.ARC", "title.gux", "colour", {save_picture("title", p)});
}

static void draw_lake()
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, {168, 186, 206}}, {0.45, {226, 222, 212}}, {0.52, {236, 226, 210}}, {1, {120, 138, 150}}});
    hills(&p, 300, 70, 180, 21, {150, 164, 178});
    hills(&p, 312, 40, 90, 22, {122, 138, 152});
    water(&p, 312, {88, 108, 122}, {178, 190, 198}, 23);
    mist(&p, 250, 360, 0.85, 24);
    // Reeds in the foreground.
    for (int i = 0; i < 60; i++) {
        double x = 20 + i * 13.1 + 8 * value_noise(i, 1, 25);
        if (x > 260 && x < 600)
            continue;
        double h = 60 + 90 * value_noise(i, 2, 26), lean = 18 * (value_noise(i, 3, 27) - 0.5);
        fill_polygon(&p, nullptr, {{x - 2, 600}, {x + 2, 600}, {x + lean + 0.6, 600 - h}, {x + lean - 0.6, 600 - h}},
                     {52, 66, 58});
    }
    add_container("CHIP.ARC", "bg_lake.gux", "colour", {save_picture("bg_lake", p)});
}

static void draw_pier()
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, {196, 200, 204}}, {0.5, {214, 216, 216}}, {1, {150, 156, 160}}});
    water(&p, 330, {96, 108, 116}, {188, 194, 198}, 31);
    // The pier: planks converging on a point in the fog.
    Colour wood = {104, 80, 62};
    fill_polygon(&p, nullptr, {{250, 600}, {550, 600}, {418, 330}, {382, 330}}, wood);
    for (int i = 0; i < 28; i++) {
        double t = i / 28.0, y = 600 - 270 * (1 - (1 - t) * (1 - t));
        double half = 150 - (150 - 18) * (600 - y) / 270;
        fill_polygon(&p, nullptr, {{400 - half, y}, {400 + half, y}, {400 + half, y - 1.5}, {400 - half, y - 1.5}},
                     {70, 54, 42});
    }
    for (int side : {-1, 1})
        for (int i = 0; i < 6; i++) {
            double t = i / 6.0, y = 600 - 270 * (1 - (1 - t) * (1 - t));
            double half = 150 - (150 - 18) * (600 - y) / 270, w = 10 * (1 - t) + 2;
            double x = 400 + side * (half + w / 2);
            fill_polygon(&p, nullptr, {{x - w / 2, y}, {x + w / 2, y}, {x + w / 2, y - 70 * (1 - t) - 14}, {x - w / 2, y - 70 * (1 - t) - 14}},
                         {60, 46, 36});
        }
    // A small boat tied at the end.
    fill_polygon(&p, nullptr, {{430, 352}, {500, 352}, {490, 362}, {440, 362}}, {84, 62, 46});
    mist(&p, 220, 420, 0.9, 33);
    add_container("CHIP.ARC", "bg_pier.gux", "colour", {save_picture("bg_pier", p)});
}

static void draw_tower()
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, {8, 12, 30}}, {0.6, {30, 40, 72}}, {1, {10, 14, 28}}});
    for (int i = 0; i < 140; i++) {
        double x = lattice(i, 1, 41) * 800, y = lattice(i, 2, 41) * 300;
        fill_ellipse(&p, nullptr, x, y, 0.9, 0.9, {230, 232, 255});
    }
    hills(&p, 380, 40, 120, 42, {18, 22, 36});
    water(&p, 380, {12, 16, 30}, {40, 50, 80}, 43);
    // The lighthouse with its red bands and its beam.
    fill_polygon(&p, nullptr, {{548, 382}, {612, 382}, {596, 170}, {564, 170}}, {214, 214, 206});
    for (int band = 0; band < 3; band++) {
        double y0 = 340 - band * 62, y1 = y0 - 22;
        double half0 = 32 - 16 * (382 - y0) / 212, half1 = 32 - 16 * (382 - y1) / 212;
        fill_polygon(&p, nullptr, {{580 - half0, y0}, {580 + half0, y0}, {580 + half1, y1}, {580 - half1, y1}},
                     {168, 46, 40});
    }
    fill_rect(&p, nullptr, 560, 146, 600, 170, {255, 236, 170});
    fill_polygon(&p, nullptr, {{554, 146}, {606, 146}, {580, 124}}, {40, 40, 48});
    glow(&p, 580, 158, 220, {255, 220, 140}, 0.55);
    fill_polygon(&p, nullptr, {{580, 150}, {580, 166}, {0, 120}, {0, 40}}, {255, 240, 200}, 0.25);
    mist(&p, 360, 470, 0.45, 44, {120, 130, 170});
    add_container("CHIP.ARC", "bg_tower.gux", "colour", {save_picture("bg_tower", p)});
}

static void draw_shore()
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, {120, 170, 214}}, {0.48, {244, 214, 170}}, {1, {120, 150, 150}}});
    glow(&p, 210, 250, 260, {255, 200, 120}, 0.7);
    fill_ellipse(&p, nullptr, 210, 250, 34, 34, {255, 246, 214});
    hills(&p, 290, 50, 160, 51, {132, 140, 150});
    // The far tower, a faint shape in what is left of the mist.
    fill_polygon(&p, nullptr, {{612, 292}, {628, 292}, {624, 232}, {616, 232}}, {150, 150, 156});
    water(&p, 292, {70, 104, 118}, {214, 204, 184}, 53);
    mist(&p, 270, 330, 0.5, 54);
    fill_polygon(&p, nullptr, {{0, 600}, {0, 520}, {300, 560}, {800, 540}, {800, 600}}, {96, 86, 64});
    add_container("CHIP.ARC", "bg_shore.gux", "colour", {save_picture("bg_shore", p)});
}

// ---- Sprites ------------------------------------------------------------------

static void draw_sprites()
{
    struct Sprite {
        const char *archive;
        const char *name;
        Figure figure;
    };
    const Sprite sprites[] = {
        {"Chip_a.arc", "ali01", {{52, 40, 44}, {246, 222, 204}, {210, 220, 236}, {120, 150, 200}, 1, 0, 0, 0}},
        {"Chip_a.arc", "ali02", {{52, 40, 44}, {246, 222, 204}, {210, 220, 236}, {120, 150, 200}, 1, 0, 0, 1}},
        {"Chip_b.arc", "bel01", {{70, 62, 58}, {226, 196, 170}, {88, 84, 76}, {150, 120, 70}, 0, 1, 1, 0}},
    };
    for (const Sprite &s : sprites) {
        Picture p(300, 520);
        Mask m(300, 520);
        draw_figure(&p, &m, s.figure);
        add_masked(s.archive, s.name, p, m);
    }
}

// ---- The message window skin -------------------------------------------------

static const int BUTTONS = 9, BUTTON_W = 56, BUTTON_H = 22, BUTTON_Y = 172;

static int button_x(int i)
{
    return 248 + i * (BUTTON_W + 4);
}

// A button face: a rounded bar with i + 1 dots telling the buttons apart.
static void button_face(Picture *p, Mask *m, int i, Colour face, Colour dots)
{
    fill_ellipse(p, m, BUTTON_H / 2.0, BUTTON_H / 2.0, BUTTON_H / 2.0, BUTTON_H / 2.0, face);
    fill_ellipse(p, m, BUTTON_W - BUTTON_H / 2.0, BUTTON_H / 2.0, BUTTON_H / 2.0, BUTTON_H / 2.0, face);
    fill_rect(p, m, BUTTON_H / 2, 0, BUTTON_W - BUTTON_H / 2, BUTTON_H, face);
    for (int d = 0; d <= i; d++) {
        double x = BUTTON_W / 2.0 + (d - i / 2.0) * 5;
        fill_ellipse(p, nullptr, x, BUTTON_H / 2.0, 1.6, 1.6, dots);
    }
}

static void draw_skin()
{
    std::vector<std::string> frames, masks;
    auto add_frame = [&](const std::string &name, const Picture &p, const Mask &m, int x, int y) {
        frames.push_back(placed(save_picture(name, p), x, y));
        masks.push_back(placed(save_mask(name + "_m", m), x, y));
    };

    // Frame 0: the window base, a dark panel with a light rim.
    {
        Picture p(800, 200, {22, 30, 58});
        Mask m(800, 200);
        vertical_gradient(&p, {{0, {40, 52, 92}}, {1, {14, 18, 38}}});
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 800; x++) {
                double inside = std::fmin(std::fmin(x - 6.0, 793.0 - x), std::fmin(y - 6.0, 193.0 - y));
                double rim = inside >= 0 && inside < 2 ? 1 : 0;
                if (rim)
                    p.at(x, y) = {180, 196, 230};
                m.at(x, y) = inside < 0 ? 0 : rim ? 1 : 0.82;
            }
        add_frame("win_base", p, m, 0, 0);
    }
    // Frames 1..27: the nine buttons disabled, normal, hovered; 28 quick save on.
    const Colour faces[3] = {{70, 74, 86}, {58, 90, 150}, {110, 160, 230}};
    for (int state = 0; state < 3; state++)
        for (int i = 0; i < BUTTONS; i++) {
            Picture p(BUTTON_W, BUTTON_H);
            Mask m(BUTTON_W, BUTTON_H);
            button_face(&p, &m, i, faces[state], state ? Colour{240, 244, 255} : Colour{130, 134, 140});
            add_frame("btn" + std::to_string(state) + std::to_string(i), p, m, button_x(i), BUTTON_Y);
        }
    auto on_button = [&](int i, const std::string &name) {
        Picture p(BUTTON_W, BUTTON_H);
        Mask m(BUTTON_W, BUTTON_H);
        button_face(&p, &m, i, {220, 150, 60}, {255, 250, 230});
        add_frame(name, p, m, button_x(i), BUTTON_Y);
    };
    on_button(1, "btn_on1");
    // Frame 29: the name plate, centred on x 141.
    {
        Picture p(240, 36);
        Mask m(240, 36);
        fill_rect(&p, &m, 0, 0, 240, 36, {60, 76, 124}, 0.9);
        fill_rect(&p, &m, 0, 34, 240, 36, {200, 210, 240}, 1);
        add_frame("name_plate", p, m, 21, 16);
    }
    // Frame 30 is not used by the engine.
    {
        Picture p(2, 2);
        Mask m(2, 2);
        add_frame("unused30", p, m, 0, 0);
    }
    // Frames 31..38: the skip and auto indicators' pieces (placed from (636, 429)).
    auto indicator = [&](const std::string &name, int w, int h, int x, int y, Colour c) {
        Picture p(w, h, c);
        Mask m(w, h, 0.85);
        add_frame(name, p, m, x, y);
    };
    indicator("skip_plate", 160, 36, 0, 0, {30, 36, 60});
    indicator("skip_read", 64, 20, 12, 8, {120, 200, 140});
    indicator("skip_all", 64, 20, 12, 8, {230, 140, 90});
    indicator("selskip_on", 20, 20, 126, 8, {240, 220, 120});
    indicator("selskip_off", 20, 20, 126, 8, {90, 90, 100});
    indicator("auto_plate", 160, 36, 0, 0, {30, 36, 60});
    indicator("selauto_on", 20, 20, 126, 8, {240, 220, 120});
    indicator("selauto_off", 20, 20, 126, 8, {90, 90, 100});
    // Frames 39 and 40: auto and skip switched on.
    on_button(6, "btn_on6");
    on_button(7, "btn_on7");
    add_container("CHIP.ARC", "WinBase0.gux", "colour", frames);
    add_container("CHIP.ARC", "WinBase0.msk", "mask", masks);

    // The hit map: the button's number + 1 under each button.
    Mask hits(800, 200);
    for (int i = 0; i < BUTTONS; i++)
        fill_rect(nullptr, &hits, button_x(i), BUTTON_Y, button_x(i) + BUTTON_W, BUTTON_Y + BUTTON_H, {0, 0, 0},
                  (i + 1) / 255.0);
    add_container("CHIP.ARC", "Winip0.msk", "mask", {save_mask("winip", hits)});

    // The choice bars, normal and hovered (664 x 63).
    const Colour bars[2][2] = {{{26, 34, 66}, {70, 90, 150}}, {{60, 84, 150}, {150, 190, 250}}};
    for (int h = 0; h < 2; h++) {
        Picture p(664, 63);
        Mask m(664, 63);
        for (int y = 0; y < 63; y++)
            for (int x = 0; x < 664; x++) {
                double edge = std::fmin(std::fmin(x, 663 - x), std::fmin(y, 62 - y));
                int rim = edge < 2;
                p.at(x, y) = rim ? bars[h][1] : mix(bars[h][0], bars[h][1], 0.35 * std::fabs(y - 31) / 31);
                m.at(x, y) = rim ? 1 : 0.86;
            }
        add_masked("CHIP.ARC", "SelWnd0" + std::to_string(h), p, m);
    }
}

// ---- Fixed interface and weather pictures --------------------------------------

static void draw_click_wait()
{
    // 77 cells of 64 x 33, ten a row: a small diamond that bobs and glints.
    Picture p(640, 264);
    Mask m(640, 264);
    for (int k = 0; k < 77; k++) {
        double cx = (k % 10) * 64 + 32, cy = (k / 10) * 33 + 16 + 4 * std::sin(k * 2 * M_PI / 77);
        double w = 8 * (0.6 + 0.4 * std::fabs(std::cos(k * 2 * M_PI / 77)));
        fill_polygon(&p, &m, {{cx, cy - 9}, {cx + w, cy}, {cx, cy + 9}, {cx - w, cy}}, {250, 230, 170});
    }
    add_masked("CHIP.ARC", "clkwait", p, m);
}

static void draw_weather()
{
    // Snow: flakes of 14 (rows 0 and 101), 28 (row 14) and 57 x 59 (row 42).
    Picture snow(172, 115);
    Mask snow_m(172, 115);
    auto flake = [&](double cx, double cy, double r, double a) {
        fill_ellipse(&snow, nullptr, cx, cy, r, r, {255, 255, 255});
        for (int y = (int)(cy - r - 1); y <= (int)(cy + r + 1); y++)
            for (int x = (int)(cx - r - 1); x <= (int)(cx + r + 1); x++) {
                double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
                if (d < 1)
                    snow_m.cover(x, y, a * (1 - d * d));
            }
    };
    for (int i = 0; i < 8; i++)
        flake(14 * i + 7, 7, 3 + i % 2, 1);
    for (int i = 0; i < 12; i++)
        flake(14 * i + 7, 108, 3, 0.8);
    for (int i = 0; i < 3; i++)
        flake(28 * i + 14, 28, 8, 0.9);
    for (int i = 0; i < 3; i++)
        flake(57 * i + 28, 71, 20, 0.8);
    add_masked("CHIP.ARC", "snow", snow, snow_m);

    // Rain: three 1 x 298 streaks; rain2 a colder tone.
    for (int v = 0; v < 2; v++) {
        Picture rain(4, 298);
        Mask rain_m(4, 298);
        for (int d = 0; d < 3; d++)
            for (int y = 0; y < 298; y++) {
                rain.at(d, y) = v ? Colour{190, 210, 255} : Colour{220, 226, 236};
                rain_m.at(d, y) = 0.5 * std::sin(M_PI * y / 298.0) * (1 - d * 0.2);
            }
        add_container("CHIP.ARC", v ? "rain2.gux" : "rain.gux", "colour", {save_picture(v ? "rain2" : "rain", rain)});
        if (!v)
            add_container("CHIP.ARC", "rain.msk", "mask", {save_mask("rain_m", rain_m)});
    }
    // Slanted rain: 150 x 259 cells, two rows.
    Picture rain3(452, 518, {220, 226, 236});
    Mask rain3_m(452, 518);
    for (int row = 0; row < 2; row++)
        for (int d = 0; d < 3; d++)
            for (int s = 0; s < 6; s++) {
                double x0 = 150 * d + 20 + s * 22, y0 = 259 * row;
                double dir = row ? -1 : 1;
                fill_polygon(nullptr, &rain3_m,
                             {{x0, y0}, {x0 + 1.2, y0}, {x0 + 1.2 + dir * 90, y0 + 258}, {x0 + dir * 90, y0 + 258}},
                             {0, 0, 0});
            }
    for (double &v : rain3_m.values)
        v *= 0.5;
    add_masked("CHIP.ARC", "rain3", rain3, rain3_m);

    // Sun flare 408 x 484 and the drifting light 128 x 128 (no mask).
    Picture sun(408, 484);
    Mask sun_m(408, 484);
    for (int y = 0; y < 484; y++)
        for (int x = 0; x < 408; x++) {
            double d = std::hypot(x - 204.0, y - 242.0) / 204;
            sun.at(x, y) = mix({255, 240, 200}, {255, 170, 90}, clamp01(d));
            sun_m.at(x, y) = clamp01(1 - d) * clamp01(1 - d);
        }
    add_masked("CHIP.ARC", "sun", sun, sun_m);
    Picture light(128, 128);
    glow(&light, 64, 64, 64, {255, 236, 190}, 1.0);
    add_container("CHIP.ARC", "light.gux", "colour", {save_picture("light", light)});

    // Petals at three depths: six variants, each a column of frames.
    struct Cell {
        int x, w, h;
    };
    const Cell cells[3][6] = {
        {{0, 91, 72}, {91, 86, 84}, {177, 35, 68}, {212, 33, 64}, {245, 82, 76}, {327, 81, 80}},
        {{0, 46, 36}, {46, 43, 42}, {89, 18, 34}, {107, 17, 32}, {124, 41, 38}, {165, 41, 40}},
        {{0, 23, 18}, {23, 22, 21}, {45, 9, 17}, {54, 9, 16}, {63, 21, 19}, {84, 21, 20}},
    };
    const int frame_counts[6] = {15, 10, 10, 10, 8, 6};
    const int widths[3] = {408, 206, 106}, heights[3] = {1080, 540, 270};
    const char *names[3] = {"petal_l", "petal_m", "petal_s"};
    for (int depth = 0; depth < 3; depth++) {
        Picture petal(widths[depth], heights[depth], {246, 196, 214});
        Mask petal_m(widths[depth], heights[depth]);
        for (int v = 0; v < 6; v++) {
            const Cell &c = cells[depth][v];
            for (int f = 0; f < frame_counts[v]; f++) {
                double cx = c.x + c.w / 2.0, cy = c.h * f + c.h / 2.0;
                double angle = f * 2 * M_PI / frame_counts[v];
                double rx = c.w * 0.42, ry = c.h * 0.22 * (0.5 + 0.5 * std::fabs(std::cos(angle)));
                fill_ellipse(&petal, &petal_m, cx, cy, rx, ry < 1 ? 1 : ry, {250, 206, 222}, angle * 0.5);
            }
        }
        add_masked("CHIP.ARC", names[depth], petal, petal_m);
    }
}

// The script-driven overlays: the fairy dust's 8 x 8 sparks (four cells in a
// row, in "effect.arc") and the two picture frames of the screen.
static void draw_effects()
{
    Picture sparks(32, 8);
    Mask sparks_m(32, 8);
    const Colour tints[4] = {{255, 250, 210}, {210, 240, 255}, {255, 215, 240}, {225, 255, 215}};
    for (int k = 0; k < 4; k++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                double dx = x + 0.5 - 4, dy = y + 0.5 - 4;
                double star = clamp01(1 - std::fmin(std::fabs(dx), std::fabs(dy)) / 1.2) * clamp01(1 - std::hypot(dx, dy) / 4);
                double core = clamp01(1 - std::hypot(dx, dy) / 2.2);
                sparks.at(8 * k + x, y) = tints[k];
                sparks_m.at(8 * k + x, y) = std::fmax(star, core);
            }
    add_masked("effect.arc", "fairy", sparks, sparks_m);

    // "sepfrm": a sepia vignette whose mask darkens towards the corners.
    Picture sepia(800, 600, {70, 46, 24});
    Mask sepia_m(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            double dx = (x - 399.5) / 400, dy = (y - 299.5) / 300;
            sepia_m.at(x, y) = smooth(0.55, 1.25, std::hypot(dx, dy));
        }
    add_masked("CHIP.ARC", "sepfrm", sepia, sepia_m);

    // "tvfrm": a dark screen bezel with rounded inner corners (borders 38 and 18).
    Picture tv(800, 600);
    vertical_gradient(&tv, {{0, {40, 40, 44}}, {1, {18, 18, 20}}});
    Mask tv_m(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            double ix = std::fmax(0, std::fmax(18 + 24 - x, x - (781 - 24)));
            double iy = std::fmax(0, std::fmax(38 + 24 - y, y - (527 - 24)));
            int inside = x >= 18 && x < 782 && y >= 38 && y < 528;
            tv_m.at(x, y) = inside ? clamp01(std::hypot(ix, iy) - 23) : 1;
        }
    add_masked("CHIP.ARC", "tvfrm", tv, tv_m);
}

static void draw_screens()
{
    // The page mode's backdrop.
    Picture novel(800, 600);
    vertical_gradient(&novel, {{0, {16, 18, 30}}, {1, {28, 30, 46}}});
    Mask novel_m(800, 600, 0.75);
    add_masked("CHIP.ARC", "novel", novel, novel_m);
    // The tint the menus put over the scene.
    Picture tint(800, 600);
    vertical_gradient(&tint, {{0, {20, 30, 70}}, {1, {8, 10, 30}}});
    Mask tint_m(800, 600, 0.6);
    add_masked("CHIP.ARC", "tdfilt", tint, tint_m);
    // The "new" mark, 38 x 21: the save/load screen's newest slot, and the
    // glossary's unread keywords (which show its top-left 18 x 15).
    Picture mark(38, 21);
    Mask mark_m(38, 21);
    fill_rounded_gradient(&mark, &mark_m, 0, 0, 38, 21, 5, {240, 120, 90}, {200, 60, 50});
    stroke_rounded(&mark, 0, 0, 38, 21, 5, 1, {255, 220, 200});
    draw_label(&mark, nullptr, 19, 4, "NEW", 13, {255, 255, 255}, ALIGN_CENTRE, 700);
    add_masked("CHIP.ARC", "new", mark, mark_m);
    // The noise picture of the noise filters.
    Picture noise(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            double v = lattice(x, y, 61) * 255;
            noise.at(x, y) = {v, v, v};
        }
    add_container("CHIP.ARC", "chatns.gux", "colour", {save_picture("chatns", noise)});
    // The chat frame, 272 x 288.
    Picture chat(272, 288, {40, 60, 50});
    Mask chat_m(272, 288);
    for (int y = 0; y < 288; y++)
        for (int x = 0; x < 272; x++) {
            double edge = std::fmin(std::fmin(x, 271 - x), std::fmin(y, 287 - y));
            chat_m.at(x, y) = edge < 6 ? 1 : 0;
            if (edge < 6)
                chat.at(x, y) = {120, 200, 150};
        }
    add_masked("CHIP.ARC", "chatwnd", chat, chat_m);
    // The fog's mask and the built-in rule mask of the transitions.
    Mask fog(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            fog.at(x, y) = smooth(0.25, 0.8, cloud(x / 200.0, y / 120.0, 71));
    add_container("CHIP.ARC", "fog.msk", "mask", {save_mask("fog", fog)});
    Mask rule(800, 600);
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            rule.at(x, y) = clamp01((x + y) / 1400.0 * 0.85 + 0.15 * value_noise(x / 24.0, y / 24.0, 81));
    add_container("CHIP.ARC", "SaveEf.msk", "mask", {save_mask("saveef", rule)});
}

int main(int argc, char **argv)
{
    if (argc != 2)
        fail("usage: demo-images OUT_DIR");
    set_output_folder(argv[1]);
    draw_title();
    draw_lake();
    draw_pier();
    draw_tower();
    draw_shore();
    draw_sprites();
    draw_skin();
    draw_click_wait();
    draw_weather();
    draw_effects();
    draw_screens();
    draw_system_screens();
    write_container_list();
    close_label_fonts();
    return 0;
}
