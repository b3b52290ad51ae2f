// The demo game's system-screen pictures: the six yes/no dialogs, the save
// and load screens with the "new" mark, the shortcut menu, the three-page
// config screen with its overlay cells, the backlog and the glossary windows, each container with its masks and the
// id maps that the screens hit-test. The places below are the screens' own:
// where the engine draws a cell, a text or a thumbnail, the pictures leave
// room for it there.
#include "tools/demo-images/system_screens.h"

#include <string>
#include <vector>

#include "tools/demo-images/drawing.h"

namespace {

// ---- Looks shared by every screen --------------------------------------------

enum Look { LOOK_NORMAL, LOOK_HOVERED, LOOK_ACTIVE, LOOK_DISABLED, LOOK_PALE };

struct LookColours {
    Colour top, bottom, rim, label;
};

const LookColours looks[] = {
    {{56, 78, 132}, {32, 46, 86}, {124, 146, 196}, {224, 232, 248}},   // normal
    {{124, 168, 236}, {76, 122, 200}, {214, 230, 255}, {255, 255, 255}}, // hovered
    {{236, 176, 88}, {198, 128, 48}, {255, 226, 166}, {255, 252, 240}},  // in force, selected, current
    {{66, 70, 82}, {50, 54, 64}, {92, 96, 108}, {128, 132, 144}},       // disabled
    {{222, 228, 238}, {200, 208, 222}, {150, 164, 194}, {40, 50, 82}},  // pale (the page in front)
};

const Colour NAVY_TOP = {34, 44, 80}, NAVY_BOTTOM = {12, 16, 34};
const Colour RIM = {176, 192, 228}, LABEL = {214, 222, 240}, DIM_LABEL = {150, 164, 200};

// A button face with its label centred, through the mask's rounded shape.
void draw_button(Picture *p, Mask *m, double x0, double y0, double x1, double y1, const char *label, Look look,
                 int size = 16, double radius = 6)
{
    const LookColours &c = looks[look];
    fill_rounded_gradient(p, m, x0, y0, x1, y1, radius, c.top, c.bottom);
    stroke_rounded(p, x0, y0, x1, y1, radius, look == LOOK_HOVERED ? 2 : 1.2, c.rim);
    if (label && *label)
        draw_label(p, nullptr, (x0 + x1) / 2, (y0 + y1) / 2 - size / 2.0, label, size, c.label, ALIGN_CENTRE,
                   look == LOOK_DISABLED ? 400 : 700);
}

// A button as an image of its own: w x h with its face filling it.
struct ButtonImage {
    Picture picture;
    Mask mask;
    ButtonImage(int w, int h, const char *label, Look look, int size = 16)
        : picture(w, h), mask(w, h)
    {
        draw_button(&picture, &mask, 0, 0, w, h, label, look, size);
    }
};

// The images of one container with their masks, in order.
struct ImageSet {
    std::string name;
    std::vector<std::string> images, masks;

    explicit ImageSet(const std::string &set_name) : name(set_name) {}
    void add(const Picture &p, const Mask &m, int x, int y)
    {
        std::string file = name + "_" + std::to_string(images.size());
        images.push_back(placed(save_picture(file, p), x, y));
        masks.push_back(placed(save_mask(file + "_m", m), x, y));
    }
    void add(const ButtonImage &b, int x, int y) { add(b.picture, b.mask, x, y); }
    void write(const std::string &gux, const std::string &msk) const
    {
        add_container("CHIP.ARC", gux, "colour", images);
        add_container("CHIP.ARC", msk, "mask", masks);
    }
};

// An id map of the 800 x 600 screen (or of a dialog): id k is the byte k.
struct IdMap {
    Mask map;
    IdMap(int w = 800, int h = 600) : map(w, h) {}
    void mark(int x0, int y0, int x1, int y1, int id) { fill_rect(nullptr, &map, x0, y0, x1, y1, {}, id / 255.0); }
    void write(const std::string &container, const std::string &file) const
    {
        add_container("CHIP.ARC", container, "mask", {save_mask(file, map)});
    }
};

struct Box {
    int x0, y0, x1, y1;
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
};

// A full-screen base: the navy gradient, through a mask of `veil` so that the
// scene behind shows faintly, with a heading and a subtitle at the top left.
Picture screen_base(Mask *m, double veil, const char *heading, const char *subtitle)
{
    Picture p(800, 600);
    vertical_gradient(&p, {{0, NAVY_TOP}, {0.5, {22, 30, 60}}, {1, NAVY_BOTTOM}});
    // A faint mist over the lower half, as over the lake.
    for (int y = 300; y < 600; y++)
        for (int x = 0; x < 800; x++)
            p.paint(x, y, {120, 140, 180}, 0.10 * smooth(300, 600, y) * smooth(0.35, 0.8, cloud(x / 180.0, y / 50.0, 91)));
    for (double &v : m->values)
        v = veil;
    if (heading) {
        int w = draw_label(&p, nullptr, 32, 10, heading, 28, RIM, ALIGN_LEFT, 700);
        if (subtitle)
            draw_label(&p, nullptr, 32 + w + 10, 22, subtitle, 14, DIM_LABEL, ALIGN_LEFT, 700);
    }
    return p;
}

// ---- The yes/no dialogs -------------------------------------------------------

const int DIALOG_W = 418, DIALOG_H = 240;
const Box DIALOG_YES = {64, 162, 194, 206}, DIALOG_NO = {224, 162, 354, 206};

void draw_yesno_dialogs()
{
    struct Question {
        const char *line1, *line2;
    };
    const Question questions[6] = {
        {"要覆寫這個存檔嗎？", "原本的紀錄將被現在的進度取代。"},
        {"要回到標題畫面嗎？", "尚未存檔的進度將會消失。"},
        {"要結束遊戲嗎？", "尚未存檔的進度將會消失。"},
        {"要回到標題畫面嗎？", "這段劇情的進度無法保留。"},
        {"要讀取這個存檔嗎？", "目前的進度將會消失。"},
        {"要讀取快速存檔嗎？", "目前的進度將會消失。"},
    };
    for (int k = 1; k <= 6; k++) {
        ImageSet set("yesno" + std::to_string(k));
        Picture base(DIALOG_W, DIALOG_H);
        Mask base_m(DIALOG_W, DIALOG_H);
        fill_rounded_gradient(&base, &base_m, 0, 0, DIALOG_W, DIALOG_H, 14, {46, 60, 104}, {16, 22, 46});
        stroke_rounded(&base, 4, 4, DIALOG_W - 4, DIALOG_H - 4, 10, 1.5, RIM);
        const Question &q = questions[k - 1];
        draw_label(&base, nullptr, DIALOG_W / 2.0, 52, q.line1, 22, {246, 248, 255}, ALIGN_CENTRE, 700);
        draw_label(&base, nullptr, DIALOG_W / 2.0, 98, q.line2, 16, DIM_LABEL, ALIGN_CENTRE);
        fill_rect(&base, nullptr, 44, 140, DIALOG_W - 44, 141, {90, 110, 160});
        set.add(base, base_m, 0, 0);
        const Look button_looks[4] = {LOOK_NORMAL, LOOK_NORMAL, LOOK_HOVERED, LOOK_HOVERED};
        for (int i = 0; i < 4; i++) {
            const Box &b = i % 2 == 0 ? DIALOG_YES : DIALOG_NO;
            set.add(ButtonImage(b.w(), b.h(), i % 2 == 0 ? "是" : "否", button_looks[i], 20), b.x0, b.y0);
        }
        set.write("yesno" + std::to_string(k) + ".gux", "yesno" + std::to_string(k) + ".msk");
    }
    IdMap hits(DIALOG_W, DIALOG_H);
    hits.mark(DIALOG_YES.x0, DIALOG_YES.y0, DIALOG_YES.x1, DIALOG_YES.y1, 1);
    hits.mark(DIALOG_NO.x0, DIALOG_NO.y0, DIALOG_NO.x1, DIALOG_NO.y1, 2);
    hits.write("yesnoip.msk", "yesnoip");
}

// ---- The save and load screens ---------------------------------------------------

// The slot sheet's place and its ten cells of 360 x 82; the engine draws each
// slot's thumbnail at (18, 8) of its cell and its texts from (108, 9).
const int SHEET_X = 32, SHEET_Y = 102, SHEET_W = 736, SHEET_H = 434;
const int CELL_W = 360, CELL_H = 82;
// The page tabs: tab r at x 49 r, 44 wide; the tenth at 435, 142 wide.
const int TABS_X = 32, TABS_Y = 58, TABS_W = 577, TABS_H = 36;

Box cell_box(int j)
{
    int x = (j < 5 ? 0 : 376), y = 88 * (j % 5);
    return {x, y, x + CELL_W, y + CELL_H};
}

Box tab_box(int r)
{
    int x = r <= 8 ? 49 * r : 435, w = r <= 8 ? 44 : 142;
    return {x, 0, x + w, TABS_H};
}

// Buttons 21..28 and the heading (29) on the screen.
Box save_load_button(int id)
{
    if (id >= 21 && id <= 25)
        return {304 + 94 * (id - 21), 12, 304 + 94 * (id - 21) + 88, 44};
    if (id >= 26 && id <= 28)
        return {392 + 128 * (id - 26), 552, 392 + 128 * (id - 26) + 120, 588};
    return {32, 548, 232, 592};
}

// A slot sheet: the ten cells in one look over a transparent sheet.
void slot_sheet(ImageSet *set, Colour face, Colour rim, double rim_width, Colour inset, Colour accent)
{
    Picture p(SHEET_W, SHEET_H);
    Mask m(SHEET_W, SHEET_H);
    for (int j = 0; j < 10; j++) {
        Box c = cell_box(j);
        fill_rounded_gradient(&p, &m, c.x0, c.y0, c.x1, c.y1, 7, face, mix(face, {0, 0, 0}, 0.08));
        stroke_rounded(&p, c.x0, c.y0, c.x1, c.y1, 7, rim_width, rim);
        // The thumbnail's frame, and the line under the slot's label row.
        fill_rect(&p, nullptr, c.x0 + 17, c.y0 + 7, c.x0 + 107, c.y0 + 75, mix(inset, rim, 0.5));
        fill_rect(&p, nullptr, c.x0 + 18, c.y0 + 8, c.x0 + 106, c.y0 + 74, inset);
        fill_rect(&p, nullptr, c.x0 + 108, c.y0 + 24, c.x1 - 12, c.y0 + 25, mix(face, rim, 0.6));
        if (accent.r >= 0)
            fill_rounded(&p, nullptr, c.x0 + 4, c.y0 + 10, c.x0 + 8, c.y1 - 10, 2, accent);
    }
    set->add(p, m, SHEET_X, SHEET_Y);
}

void tab_strip(ImageSet *set, Look look)
{
    Picture p(TABS_W, TABS_H);
    Mask m(TABS_W, TABS_H);
    for (int r = 0; r < 10; r++) {
        Box t = tab_box(r);
        std::string label = r <= 8 ? std::to_string(r + 1) : "自動‧快速";
        draw_button(&p, &m, t.x0, t.y0, t.x1, t.y1, label.c_str(), look, r <= 8 ? 16 : 14, 6);
    }
    set->add(p, m, TABS_X, TABS_Y);
}

void draw_save_load_screen(int load)
{
    const char *mode = load ? "load" : "save";
    ImageSet set(mode);
    // 0. The base.
    Mask base_m(800, 600);
    Picture base = screen_base(&base_m, 0.9, nullptr, nullptr);
    fill_rect(&base, nullptr, 24, 50, 776, 51, {70, 88, 136});
    fill_rect(&base, nullptr, 24, 542, 776, 543, {70, 88, 136});
    draw_label(&base, nullptr, 620, 68, "右鍵返回", 14, DIM_LABEL);
    set.add(base, base_m, 0, 0);
    // 1-10. Buttons 21..25, normal and hovered.
    const char *top_labels[5] = {"系統設定", "文字與聲音", "語音設定", load ? "存檔" : "讀檔", "選單"};
    for (int id = 21; id <= 25; id++) {
        Box b = save_load_button(id);
        set.add(ButtonImage(b.w(), b.h(), top_labels[id - 21], LOOK_NORMAL, 14), b.x0, b.y0);
        set.add(ButtonImage(b.w(), b.h(), top_labels[id - 21], LOOK_HOVERED, 14), b.x0, b.y0);
    }
    // 11-13. The slot sheets: page 9 in save mode (not savable), normal, hovered.
    const Colour none = {-1, 0, 0};
    slot_sheet(&set, {78, 84, 100}, {108, 114, 130}, 1.2, {46, 50, 60}, none);
    slot_sheet(&set, {218, 226, 238}, {140, 156, 190}, 1.2, {58, 66, 86}, none);
    slot_sheet(&set, {238, 243, 252}, {96, 146, 222}, 2.5, {58, 66, 86}, {96, 146, 222});
    // 14-16. The tab strips: normal, hovered, the page shown.
    tab_strip(&set, LOOK_NORMAL);
    tab_strip(&set, LOOK_HOVERED);
    tab_strip(&set, LOOK_PALE);
    // 17-24. Buttons 26..28 and the heading (29), normal and hovered. The
    // heading is never hovered: its second image is the back button's look
    // in the title menu's screens, over the back button.
    const char *bottom_labels[3] = {"返回遊戲", "回到標題", "結束遊戲"};
    for (int id = 26; id <= 28; id++) {
        Box b = save_load_button(id);
        set.add(ButtonImage(b.w(), b.h(), bottom_labels[id - 26], LOOK_NORMAL), b.x0, b.y0);
        set.add(ButtonImage(b.w(), b.h(), bottom_labels[id - 26], LOOK_HOVERED), b.x0, b.y0);
    }
    {
        Box b = save_load_button(29);
        Picture p(b.w(), b.h());
        Mask m(b.w(), b.h());
        int w = draw_label(&p, &m, 0, 4, load ? "讀檔" : "存檔", 30, RIM, ALIGN_LEFT, 700);
        draw_label(&p, &m, w + 10, 18, load ? "LOAD" : "SAVE", 16, DIM_LABEL, ALIGN_LEFT, 700);
        set.add(p, m, b.x0, b.y0);
        Box back = save_load_button(26);
        set.add(ButtonImage(back.w(), back.h(), bottom_labels[0], LOOK_DISABLED), back.x0, back.y0);
    }
    set.write(std::string(mode) + ".gux", std::string(mode) + ".msk");

    IdMap hits;
    for (int j = 0; j < 10; j++) {
        Box c = cell_box(j);
        hits.mark(SHEET_X + c.x0, SHEET_Y + c.y0, SHEET_X + c.x1, SHEET_Y + c.y1, j + 1);
    }
    for (int r = 0; r < 10; r++) {
        Box t = tab_box(r);
        hits.mark(TABS_X + t.x0, TABS_Y + t.y0, TABS_X + t.x1, TABS_Y + t.y1, 11 + r);
    }
    for (int id = 21; id <= 28; id++) {
        Box b = save_load_button(id);
        hits.mark(b.x0, b.y0, b.x1, b.y1, id);
    }
    hits.write(std::string(mode) + "ip.msk", std::string(mode) + "ip");
}

// ---- The shortcut menu --------------------------------------------------------------

const Box MENU_PANEL = {150, 130, 650, 450};

Box shortcut_button(int item)
{
    if (item <= 5)
        return {168 + 94 * (item - 1), 226, 168 + 94 * (item - 1) + 88, 274};
    return {168 + 158 * (item - 6), 316, 168 + 158 * (item - 6) + 148, 364};
}

void draw_shortcut_menu()
{
    ImageSet set("shortcut");
    // 0. The scene dimmed, and the menu's panel.
    Picture base(800, 600, {6, 8, 20});
    Mask base_m(800, 600, 0.55);
    const Box &b = MENU_PANEL;
    fill_rounded_gradient(&base, &base_m, b.x0, b.y0, b.x1, b.y1, 16, {44, 58, 102}, {16, 22, 46});
    stroke_rounded(&base, b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4, 12, 1.5, RIM);
    draw_label(&base, nullptr, 400, 410, "右鍵或空白鍵返回遊戲", 14, DIM_LABEL, ALIGN_CENTRE);
    set.add(base, base_m, 0, 0);
    // 1-16. Items 1..8, normal and hovered.
    const char *labels[8] = {"系統設定", "文字與聲音", "語音設定", "存檔", "讀檔", "返回遊戲", "回到標題", "結束遊戲"};
    for (int item = 1; item <= 8; item++) {
        Box k = shortcut_button(item);
        int size = item <= 5 ? 15 : 17;
        set.add(ButtonImage(k.w(), k.h(), labels[item - 1], LOOK_NORMAL, size), k.x0, k.y0);
        set.add(ButtonImage(k.w(), k.h(), labels[item - 1], LOOK_HOVERED, size), k.x0, k.y0);
    }
    // 17. Item 9, the heading (drawn only); 18. the back item unavailable,
    //     over the back item.
    {
        Picture p(460, 60);
        Mask m(460, 60);
        int w = draw_label(&p, &m, 0, 6, "選單", 30, RIM, ALIGN_LEFT, 700);
        draw_label(&p, &m, w + 12, 20, "MENU", 16, DIM_LABEL, ALIGN_LEFT, 700);
        fill_rect(&p, &m, 0, 54, 460, 56, {90, 110, 160});
        set.add(p, m, 170, 148);
        Box k = shortcut_button(6);
        set.add(ButtonImage(k.w(), k.h(), labels[5], LOOK_DISABLED, 17), k.x0, k.y0);
    }
    set.write("shortcut.gux", "shortcut.msk");
    IdMap hits;
    for (int item = 1; item <= 8; item++) {
        Box k = shortcut_button(item);
        hits.mark(k.x0, k.y0, k.x1, k.y1, item);
    }
    hits.write("shortip.msk", "shortip");
}

// ---- The config screen ----------------------------------------------------------------

struct Option {
    int page, id;
    Box rect; // in its sheet
    const char *label;
};

// The options, with the rectangles the engine cuts them by.
const Option options[] = {
    {0, 1, {0, 0, 113, 30}, "視窗"},         {0, 2, {117, 0, 270, 30}, "全螢幕"},
    {0, 3, {0, 44, 67, 74}, "完整"},         {0, 4, {70, 44, 138, 74}, "縮短"},
    {0, 5, {142, 44, 209, 74}, "略過"},      {0, 6, {0, 89, 58, 119}, "開"},
    {0, 7, {62, 89, 120, 119}, "關"},        {0, 8, {372, 89, 430, 119}, "顯示"},
    {0, 9, {434, 89, 492, 119}, "隱藏"},     {0, 10, {0, 133, 58, 163}, "開"},
    {0, 11, {62, 133, 120, 163}, "關"},      {0, 12, {372, 133, 430, 163}, "開"},
    {0, 13, {434, 133, 492, 163}, "關"},     {0, 14, {0, 177, 58, 207}, "開"},
    {0, 15, {62, 177, 120, 207}, "關"},      {0, 16, {372, 177, 430, 207}, "開"},
    {0, 17, {434, 177, 492, 207}, "關"},     {0, 29, {1, 296, 114, 326}, "標準字型"},
    {0, 30, {120, 296, 233, 326}, "指定字型"}, {0, 31, {477, 295, 492, 310}, nullptr},
    {0, 32, {477, 310, 492, 326}, nullptr},
    {1, 1, {0, 0, 76, 30}, "很慢"},          {1, 2, {80, 0, 155, 30}, "慢"},
    {1, 3, {159, 0, 234, 30}, "普通"},       {1, 4, {238, 0, 313, 30}, "快"},
    {1, 5, {317, 0, 391, 30}, "瞬間"},       {1, 6, {0, 43, 104, 74}, "只略過已讀"},
    {1, 7, {108, 43, 185, 74}, "全部略過"},  {1, 8, {0, 88, 77, 118}, "停止"},
    {1, 9, {80, 88, 158, 118}, "繼續"},      {1, 21, {0, 176, 77, 206}, "停止"},
    {1, 22, {80, 176, 158, 206}, "繼續"},    {1, 23, {0, 266, 58, 296}, "開"},
    {1, 24, {62, 266, 120, 296}, "關"},      {1, 36, {0, 310, 58, 340}, "開"},
    {1, 37, {62, 310, 120, 340}, "關"},      {1, 49, {0, 354, 58, 384}, "開"},
    {1, 50, {62, 354, 120, 384}, "關"},      {1, 62, {0, 398, 58, 428}, "停止"},
    {1, 63, {62, 398, 120, 428}, "繼續"},
    {2, 1, {187, 3, 245, 33}, "開"},         {2, 2, {248, 3, 306, 33}, "關"},
    {2, 14, {207, 39, 265, 69}, "開"},       {2, 15, {268, 39, 326, 69}, "關"},
    {2, 16, {509, 39, 567, 70}, "開"},       {2, 17, {570, 39, 628, 70}, "關"},
    {2, 18, {207, 75, 265, 105}, "開"},      {2, 19, {268, 75, 326, 105}, "關"},
};

struct Slider {
    int page, first;
    int x[11];
    int top, bottom; // in its slider images
};

const Slider sliders[] = {
    {0, 18, {0, 27, 50, 71, 95, 118, 141, 164, 187, 210, 237}, 0, 30},
    {1, 10, {0, 28, 50, 73, 96, 119, 142, 165, 189, 213, 240}, 0, 30},
    {1, 25, {121, 149, 171, 194, 217, 240, 265, 286, 309, 332, 360}, 132, 162},
    {1, 38, {121, 149, 171, 194, 217, 240, 265, 286, 309, 332, 360}, 176, 206},
    {1, 51, {121, 149, 171, 194, 217, 240, 265, 286, 309, 332, 360}, 220, 250},
    {2, 3, {0, 26, 49, 73, 96, 119, 142, 165, 188, 211, 238}, 0, 30},
};

// Per page: where its option sheets and its slider images lie, and their sizes.
struct PageLayout {
    int sheet_x, sheet_y, sheet_w, sheet_h;
    int slider_x, slider_y, slider_w, slider_h;
};
const PageLayout pages[3] = {
    {270, 104, 493, 327, 270, 340, 237, 30},
    {270, 76, 392, 429, 270, 210, 361, 251},
    {40, 70, 629, 341, 380, 73, 238, 30},
};

// The page tabs (ids 101..103), the fixed buttons of the base (104..106) and
// the bottom buttons (107..110).
Box config_tab(int i) { return {190 + 110 * i, 14, 190 + 110 * i + 104, 52}; }
Box config_fixed_button(int i) { return {540 + 78 * i, 14, 540 + 78 * i + 72, 46}; }
Box config_bottom_button(int i) { return {172 + 152 * i, 550, 172 + 152 * i + 140, 586}; }
const char *const tab_labels[3] = {"畫面‧操作", "文字‧聲音", "語音"};

// Page 3: the character list (entry c at (0, 120 + 38 c) of the sheet, its
// voice switch cell at (2, 5) of the entry), the group cells, the face and
// the selected character's controls (fixed places of the engine).
const char *const character_names[6] = {"艾莉", "貝爾", "柯琳", "丹恩", "伊芙", "芬恩"};
const Box FACE_BOX = {296, 190, 522, 490};
const int GROUP_CELL[3][2] = {{55, 45}, {357, 45}, {55, 81}}; // in the sheet
const int CHARACTER_SLIDER[11] = {0, 17, 30, 44, 58, 71, 84, 97, 111, 124, 143};

Box character_entry(int c) { return {0, 120 + 38 * c, 230, 150 + 38 * c}; }

// A picture of w x h at (x, y) of the page background, opaque: the screen
// pre-composes its images over the base, so the pieces cut from those that lie
// on the page carry the page's own pixels.
Picture cut_of_page(const Picture &page, int x, int y, int w, int h, Mask *m)
{
    Picture p(w, h);
    for (int v = 0; v < h; v++)
        for (int u = 0; u < w; u++)
            p.at(u, v) = page.pixels[(size_t)(y + v) * page.width + x + u];
    for (double &a : m->values)
        a = 1;
    return p;
}

// The option sheet of a page in one look (normal, in force, hovered).
Picture option_sheet(const Picture &background, int page, int look, Mask *m)
{
    const PageLayout &l = pages[page];
    Picture p = cut_of_page(background, l.sheet_x, l.sheet_y, l.sheet_w, l.sheet_h, m);
    for (const Option &o : options) {
        if (o.page != page)
            continue;
        Look k = look == 0 ? LOOK_NORMAL : look == 1 ? LOOK_ACTIVE : LOOK_HOVERED;
        // The face arrows are only usable with the chosen face: their
        // in-force look is their usable one, the normal look unavailable.
        if (page == 0 && (o.id == 31 || o.id == 32))
            k = look == 0 ? LOOK_DISABLED : LOOK_HOVERED;
        // The mute switches of page 3 have no in-force look of their own.
        if (page == 2 && look == 1)
            k = LOOK_NORMAL;
        const Box &r = o.rect;
        if (!o.label) {
            // The face arrows: next (up) and previous (down).
            draw_button(&p, m, r.x0, r.y0, r.x1, r.y1, nullptr, k, 0, 3);
            double cx = (r.x0 + r.x1) / 2.0, top = r.y0 + 4, bottom = r.y1 - 4;
            if (o.id == 31)
                fill_polygon(&p, nullptr, {{cx, top}, {cx + 4.5, bottom}, {cx - 4.5, bottom}}, looks[k].label);
            else
                fill_polygon(&p, nullptr, {{cx - 4.5, top}, {cx + 4.5, top}, {cx, bottom}}, looks[k].label);
            continue;
        }
        draw_button(&p, m, r.x0, r.y0, r.x1, r.y1, o.label, k, 15);
    }
    if (page == 2)
        for (int c = 0; c < 6; c++) {
            Box e = character_entry(c);
            Look k = look == 0 ? LOOK_NORMAL : look == 1 ? LOOK_ACTIVE : LOOK_HOVERED;
            draw_button(&p, m, e.x0, e.y0, e.x1, e.y1, nullptr, k);
            draw_label(&p, nullptr, e.x0 + 34, e.y0 + 7, character_names[c], 16, looks[k].label, ALIGN_LEFT, 700);
        }
    return p;
}

// A slider image of a page: every segment empty or filled, normal or hovered.
Picture slider_image(const Picture &background, int page, int filled, int hovered, Mask *m)
{
    const PageLayout &l = pages[page];
    Picture p = cut_of_page(background, l.slider_x, l.slider_y, l.slider_w, l.slider_h, m);
    const Colour empty[2] = {{30, 38, 64}, {44, 58, 96}}, full[2] = {{92, 146, 222}, {140, 188, 250}};
    const Colour rims[2] = {{92, 108, 146}, {200, 220, 255}};
    for (const Slider &s : sliders) {
        if (s.page != page)
            continue;
        for (int k = 0; k < 10; k++) {
            double h = 8 + 14 * (k + 1) / 10.0; // rising bars
            double y1 = s.bottom - 4, y0 = y1 - h;
            Colour c = filled ? full[hovered] : empty[hovered];
            fill_rounded_gradient(&p, m, s.x[k] + 1.5, y0, s.x[k + 1] - 1.5, y1, 2.5, mix(c, {255, 255, 255}, 0.15), c);
            stroke_rounded(&p, s.x[k] + 1.5, y0, s.x[k + 1] - 1.5, y1, 2.5, 1, rims[hovered]);
        }
    }
    return p;
}

// The overlay "cfgalpha": page 3's switches, sample buttons, the character
// volume slider's parts and the voice state cells.
void draw_config_overlay()
{
    Picture p(540, 210);
    Mask m(540, 210);
    const char *switch_labels[2] = {"開", "關"};
    const Look switch_looks[3] = {LOOK_NORMAL, LOOK_ACTIVE, LOOK_HOVERED};
    for (int state = 0; state < 3; state++)
        for (int j = 0; j < 2; j++) {
            double x = 180 * state + 62 * j;
            draw_button(&p, &m, x, 0, x + 60, 30, switch_labels[j], switch_looks[state], 15);
        }
    const char *sample_labels[3] = {"試聽1", "試聽2", "試聽3"};
    for (int state = 0; state < 2; state++)
        for (int j = 0; j < 3; j++) {
            double x = 360 * state + 61 * j;
            draw_button(&p, &m, x, 30, x + 58, 60, sample_labels[j], state ? LOOK_HOVERED : LOOK_NORMAL, 14);
        }
    // Rows 60, 90, 120, 150: the slider empty, empty hovered, filled, filled hovered.
    const Colour fills[4] = {{30, 38, 64}, {44, 58, 96}, {92, 146, 222}, {140, 188, 250}};
    for (int row = 0; row < 4; row++)
        for (int k = 0; k < 10; k++) {
            double y1 = 60 + 30 * row + 26, y0 = y1 - (8 + 14 * (k + 1) / 10.0);
            double x0 = CHARACTER_SLIDER[k] + 1, x1 = CHARACTER_SLIDER[k + 1] - 1;
            fill_rounded_gradient(&p, &m, x0, y0, x1, y1, 2, mix(fills[row], {255, 255, 255}, 0.15), fills[row]);
            stroke_rounded(&p, x0, y0, x1, y1, 2, 1, row % 2 ? Colour{200, 220, 255} : Colour{92, 108, 146});
        }
    // Row 180: a voice muted (column 0), some muted (21), sounding (42).
    const Colour states[3] = {{150, 70, 70}, {200, 170, 80}, {90, 190, 130}};
    for (int s = 0; s < 3; s++) {
        double x = 21 * s;
        fill_rounded(&p, &m, x + 1, 181, x + 20, 201, 4, states[s]);
        stroke_rounded(&p, x + 1, 181, x + 20, 201, 4, 1, {240, 240, 240});
        if (s == 0) {
            fill_polygon(&p, nullptr, {{x + 5, 186}, {x + 7, 184}, {x + 16, 196}, {x + 14, 198}}, {255, 255, 255});
            fill_polygon(&p, nullptr, {{x + 14, 184}, {x + 16, 186}, {x + 7, 198}, {x + 5, 196}}, {255, 255, 255});
        } else if (s == 1) {
            fill_rect(&p, nullptr, (int)x + 5, 190, (int)x + 16, 193, {255, 255, 255});
        } else {
            fill_polygon(&p, nullptr, {{x + 4, 191}, {x + 6, 189}, {x + 9, 193}, {x + 15, 184}, {x + 17, 186},
                                       {x + 9, 197}},
                         {255, 255, 255});
        }
    }
    add_container("CHIP.ARC", "cfgalpha.GUX", "colour", {save_picture("cfgalpha", p)});
    add_container("CHIP.ARC", "cfgalpha.MSK", "mask", {save_mask("cfgalpha_m", m)});
}

// A row label of a page: right-aligned before x, centred on the row at y.
void row_label(Picture *p, int x, int y, const char *text)
{
    draw_label(p, nullptr, x, y + 15 - 8, text, 16, LABEL, ALIGN_RIGHT, 700);
}

// The page background: the panel with its own tab in front, and its labels.
Picture page_background(int page, Mask *m)
{
    // The image lies at (0, 0) and covers the screen down to the bottom buttons.
    Picture p(800, 540);
    const Box tab = config_tab(page);
    Colour top = {48, 64, 112}, bottom = {22, 30, 60};
    fill_rounded_gradient(&p, m, 16, 50, 784, 536, 12, top, bottom);
    fill_rounded_gradient(&p, m, tab.x0, tab.y0, tab.x1, tab.y1 + 8, 6, {70, 92, 150}, top);
    stroke_rounded(&p, 16, 50, 784, 536, 12, 1.2, {110, 130, 180});
    draw_label(&p, nullptr, (tab.x0 + tab.x1) / 2.0, tab.y0 + 10, tab_labels[page], 16, {255, 255, 255}, ALIGN_CENTRE,
               700);
    const PageLayout &l = pages[page];
    auto at = [&](int sheet_y) { return l.sheet_y + sheet_y; };
    if (page == 0) {
        row_label(&p, 255, at(0), "顯示模式");
        row_label(&p, 255, at(44), "特效演出");
        row_label(&p, 255, at(89), "語音定位");
        row_label(&p, 630, at(89), "略過圖示");
        row_label(&p, 255, at(133), "游標自動移動");
        row_label(&p, 630, at(133), "確認對話框");
        row_label(&p, 255, at(177), "游標自動隱藏");
        row_label(&p, 630, at(177), "背景執行");
        row_label(&p, 255, l.slider_y, "文字視窗濃度");
        draw_label(&p, nullptr, l.slider_x + l.slider_w + 12, l.slider_y + 8, "淡──濃", 14, DIM_LABEL);
        row_label(&p, 255, at(296), "字型");
        // The face name's box (the engine writes the name at (513, 401)).
        fill_rounded(&p, nullptr, 509, 398, 741, 431, 4, {10, 14, 30});
        stroke_rounded(&p, 509, 398, 741, 431, 4, 1, {90, 110, 160});
    } else if (page == 1) {
        row_label(&p, 255, at(0), "文字速度");
        row_label(&p, 255, at(43), "略過範圍");
        row_label(&p, 255, at(88), "選項後的略過");
        row_label(&p, 255, l.slider_y, "自動播放間隔");
        draw_label(&p, nullptr, l.slider_x + 252, l.slider_y + 8, "短──長", 14, DIM_LABEL);
        row_label(&p, 255, at(176), "選項後的自動");
        fill_rect(&p, nullptr, 60, at(226), 740, at(227), {90, 110, 160});
        draw_label(&p, nullptr, 60, at(234) - 2, "聲音", 14, DIM_LABEL, ALIGN_LEFT, 700);
        row_label(&p, 255, at(266), "音樂");
        row_label(&p, 255, at(310), "效果音");
        row_label(&p, 255, at(354), "影片聲音");
        row_label(&p, 255, at(398), "換頁時的語音");
    } else {
        row_label(&p, l.sheet_x + 175, at(3), "全部語音");
        const char *groups[3] = {"主要角色", "配角", "其他語音"};
        for (int g = 0; g < 3; g++)
            draw_label(&p, nullptr, l.sheet_x + GROUP_CELL[g][0] + 28, at(GROUP_CELL[g][1]) + 3, groups[g], 16, LABEL,
                       ALIGN_LEFT, 700);
        draw_label(&p, nullptr, 541, 196, "角色語音", 18, RIM, ALIGN_LEFT, 700);
        draw_label(&p, nullptr, 541, 222, "從左側選擇角色", 14, DIM_LABEL);
        draw_label(&p, nullptr, 541, 316, "語音", 16, LABEL, ALIGN_LEFT, 700);
        draw_label(&p, nullptr, 541, 386, "音量", 16, LABEL, ALIGN_LEFT, 700);
        draw_label(&p, nullptr, 541, 460, "試聽", 16, LABEL, ALIGN_LEFT, 700);
        stroke_rounded(&p, FACE_BOX.x0 - 3, FACE_BOX.y0 - 3, FACE_BOX.x1 + 3, FACE_BOX.y1 + 3, 6, 1.2, {110, 130, 180});
    }
    return p;
}

// Character c's face for page 3: the figure's head and shoulders with a name plate.
Picture face_picture(int c, Mask *m)
{
    const Figure figures[6] = {
        {{52, 40, 44}, {246, 222, 204}, {210, 220, 236}, {120, 150, 200}, 1, 0, 0, 1},
        {{70, 62, 58}, {226, 196, 170}, {88, 84, 76}, {150, 120, 70}, 0, 1, 0, 0},
        {{150, 80, 50}, {244, 218, 196}, {150, 60, 70}, {240, 200, 120}, 1, 0, 0, 1},
        {{30, 30, 36}, {220, 186, 156}, {60, 90, 70}, {180, 170, 120}, 0, 0, 0, 0},
        {{220, 200, 140}, {250, 228, 214}, {120, 90, 150}, {230, 220, 250}, 1, 0, 0, 0},
        {{110, 110, 120}, {214, 180, 150}, {70, 70, 110}, {170, 60, 60}, 0, 1, 0, 1},
    };
    Picture whole(300, 520);
    Mask whole_m(300, 520);
    vertical_gradient(&whole, {{0, {150, 170, 200}}, {1, {70, 86, 120}}});
    draw_figure(&whole, &whole_m, figures[c]);
    const int w = FACE_BOX.w(), h = FACE_BOX.h();
    Picture p(w, h);
    const int left = (300 - w) / 2;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            p.at(x, y) = whole.at(left + x, y + 10);
    fill_rect(&p, nullptr, 0, h - 40, w, h, {16, 22, 46});
    draw_label(&p, nullptr, w / 2.0, h - 31, character_names[c], 20, {255, 255, 255}, ALIGN_CENTRE, 700);
    fill_rounded(nullptr, m, 0, 0, w, h, 4, {});
    return p;
}

// Marks a slider's ids: id first + k where the pointer is nearest boundary k.
void mark_slider(IdMap *hits, int left, int top, int bottom, const int x[11], int first)
{
    for (int k = 0; k <= 10; k++) {
        int x0 = k == 0 ? x[0] : (x[k - 1] + x[k]) / 2, x1 = k == 10 ? x[10] : (x[k] + x[k + 1]) / 2;
        hits->mark(left + x0, top, left + x1, bottom, first + k);
    }
}

void draw_config_screen()
{
    ImageSet set("cfgbg");
    // 0. The base, with the save, load and menu buttons that are always there.
    Mask base_m(800, 600);
    Picture base = screen_base(&base_m, 0.92, "設定", "CONFIG");
    const char *fixed[3] = {"存檔", "讀檔", "選單"};
    for (int i = 0; i < 3; i++) {
        Box b = config_fixed_button(i);
        draw_button(&base, nullptr, b.x0, b.y0, b.x1, b.y1, fixed[i], LOOK_NORMAL, 15);
    }
    set.add(base, base_m, 0, 0);
    // 1-3. The page backgrounds (opaque where the page lies).
    std::vector<Picture> backgrounds;
    for (int page = 0; page < 3; page++) {
        Mask m(800, 540);
        backgrounds.push_back(page_background(page, &m));
        set.add(backgrounds.back(), m, 0, 0);
    }
    // 4-9. The tabs of the pages, normal and hovered.
    for (int i = 0; i < 3; i++) {
        Box t = config_tab(i);
        set.add(ButtonImage(t.w(), t.h() - 6, tab_labels[i], LOOK_NORMAL), t.x0, t.y0);
        set.add(ButtonImage(t.w(), t.h() - 6, tab_labels[i], LOOK_HOVERED), t.x0, t.y0);
    }
    // 10-15 are not drawn by the screen.
    for (int k = 10; k <= 15; k++)
        set.add(Picture(2, 2), Mask(2, 2), 0, 0);
    // 16-36. Per page the option sheets (normal, in force, hovered) and the
    // slider images (empty, filled, empty hovered, filled hovered).
    for (int page = 0; page < 3; page++) {
        const PageLayout &l = pages[page];
        for (int look = 0; look < 3; look++) {
            Mask m(l.sheet_w, l.sheet_h);
            Picture p = option_sheet(backgrounds[page], page, look, &m);
            set.add(p, m, l.sheet_x, l.sheet_y);
        }
        const int order[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (const auto &o : order) {
            Mask m(l.slider_w, l.slider_h);
            Picture p = slider_image(backgrounds[page], page, o[0], o[1], &m);
            set.add(p, m, l.slider_x, l.slider_y);
        }
    }
    // 37-42. The faces of characters 0..5.
    for (int c = 0; c < 6; c++) {
        Mask m(FACE_BOX.w(), FACE_BOX.h());
        Picture p = face_picture(c, &m);
        set.add(p, m, FACE_BOX.x0, FACE_BOX.y0);
    }
    // 43-50. Defaults, back, title and quit, normal and hovered; 51 back
    // unavailable (the title menu's config screen).
    const char *bottom[4] = {"預設值", "返回遊戲", "回到標題", "結束遊戲"};
    for (int i = 0; i < 4; i++) {
        Box b = config_bottom_button(i);
        set.add(ButtonImage(b.w(), b.h(), bottom[i], LOOK_NORMAL), b.x0, b.y0);
        set.add(ButtonImage(b.w(), b.h(), bottom[i], LOOK_HOVERED), b.x0, b.y0);
    }
    {
        Box b = config_bottom_button(1);
        set.add(ButtonImage(b.w(), b.h(), bottom[1], LOOK_DISABLED), b.x0, b.y0);
    }
    set.write("cfgbg.gux", "cfgbg.msk");
    draw_config_overlay();

    // The id maps of the three pages.
    for (int page = 0; page < 3; page++) {
        IdMap hits;
        for (int i = 0; i < 3; i++)
            if (i != page) {
                Box t = config_tab(i);
                hits.mark(t.x0, t.y0, t.x1, t.y1 - 6, 101 + i);
            }
        for (int i = 0; i < 3; i++) {
            Box b = config_fixed_button(i);
            hits.mark(b.x0, b.y0, b.x1, b.y1, 104 + i);
        }
        for (int i = 0; i < 4; i++) {
            Box b = config_bottom_button(i);
            hits.mark(b.x0, b.y0, b.x1, b.y1, 107 + i);
        }
        const PageLayout &l = pages[page];
        for (const Option &o : options)
            if (o.page == page)
                hits.mark(l.sheet_x + o.rect.x0, l.sheet_y + o.rect.y0, l.sheet_x + o.rect.x1, l.sheet_y + o.rect.y1,
                          o.id);
        for (const Slider &s : sliders)
            if (s.page == page)
                mark_slider(&hits, l.slider_x, l.slider_y + s.top, l.slider_y + s.bottom, s.x, s.first);
        if (page == 2) {
            for (int c = 0; c < 6; c++) {
                Box e = character_entry(c);
                int x = l.sheet_x + e.x0, y = l.sheet_y + e.y0;
                hits.mark(x, y, x + e.w(), y + e.h(), 20 + c);
                hits.mark(x + 2, y + 5, x + 23, y + 27, 38 + c);
            }
            for (int g = 0; g < 3; g++) {
                int x = l.sheet_x + GROUP_CELL[g][0], y = l.sheet_y + GROUP_CELL[g][1];
                hits.mark(x, y, x + 21, y + 22, 35 + g);
            }
            for (int j = 0; j < 2; j++)
                hits.mark(541 + 62 * j, 338, 601 + 62 * j, 368, 53 + j);
            mark_slider(&hits, 568, 408, 438, CHARACTER_SLIDER, 55);
            for (int j = 0; j < 3; j++)
                hits.mark(541 + 61 * j, 482, 599 + 61 * j, 512, 66 + j);
        }
        std::string name = "cfg_p" + std::to_string(page + 1) + "m";
        hits.write(name + ".msk", name);
    }
}

// ---- The backlog -----------------------------------------------------------------

// The engine draws page line n's text from (49, 24 + 33 n) and highlights a
// voiced run of lines with "NmBase" from (38, 14 + 33 n), 648 wide; the four
// scroll buttons stand on the right.
Box backlog_button(int b)
{
    const int y[4] = {40, 92, 468, 520};
    return {744, y[b - 1], 788, y[b - 1] + 44};
}

void draw_backlog_screen()
{
    ImageSet set("blog");
    Mask base_m(800, 600);
    Picture base = screen_base(&base_m, 0.88, nullptr, nullptr);
    fill_rect(&base, nullptr, 736, 24, 737, 576, {70, 88, 136});
    draw_label(&base, nullptr, 766, 300, "右鍵返回", 12, DIM_LABEL, ALIGN_CENTRE);
    set.add(base, base_m, 0, 0);
    // 1-4 normal, 5-8 hovered, 9-12 unusable: page up, line up, line down, page down.
    const char *labels[4] = {"▲▲", "▲", "▼", "▼▼"};
    const Look looks_of[3] = {LOOK_NORMAL, LOOK_HOVERED, LOOK_DISABLED};
    for (Look look : looks_of)
        for (int b = 1; b <= 4; b++) {
            Box box = backlog_button(b);
            set.add(ButtonImage(box.w(), box.h(), labels[b - 1], look, 12), box.x0, box.y0);
        }
    set.write("blog.gux", "blog.msk");
    IdMap hits;
    for (int b = 1; b <= 4; b++) {
        Box box = backlog_button(b);
        hits.mark(box.x0, box.y0, box.x1, box.y1, b);
    }
    for (int n = 0; n < 17; n++)
        hits.mark(38, 14 + 33 * n, 686, 14 + 33 * (n + 1), 5 + n);
    hits.write("blogip.msk", "blogip");
    // The highlight: bands for three lines (rows 0..111), two (112..190) and
    // one (191..236), soft at their edges.
    Picture band(648, 237, {70, 110, 190});
    Mask band_m(648, 237);
    const int bands[3][2] = {{0, 112}, {112, 191}, {191, 237}};
    for (const auto &b : bands)
        fill_rounded(nullptr, &band_m, 0, b[0], 648, b[1], 8, {}, 0.42);
    add_masked("CHIP.ARC", "NmBase", band, band_m);
}

// ---- The glossary windows ----------------------------------------------------------

// The keyword list: names from (140, 48 + 42 k) for rows 0..10 with the "new"
// mark at x 108, the ten category tabs on the right, scrolling beside the
// rows, back, title and quit at the bottom.
Box keyword_tab(int c) { return {648, 48 + 46 * c, 788, 88 + 46 * c}; }
Box keyword_row(int k) { return {100, 48 + 42 * k, 570, 90 + 42 * k}; }
const Box KEYWORD_SCROLL_UP = {584, 48, 632, 88}, KEYWORD_SCROLL_DOWN = {584, 470, 632, 510};
Box keyword_list_button(int id) { return {140 + 160 * (id - 1), 548, 280 + 160 * (id - 1), 588}; }

void draw_keyword_list()
{
    ImageSet set("key_w");
    Mask base_m(800, 600);
    Picture base = screen_base(&base_m, 0.9, "用語集", "GLOSSARY");
    // The tabs in their normal look belong to the base.
    const char *categories[10] = {"人物", "地名", "事物", "歷史", "傳說", "生物", "習俗", "語彙", "其他", "雜記"};
    for (int c = 0; c < 10; c++) {
        Box t = keyword_tab(c);
        draw_button(&base, nullptr, t.x0, t.y0, t.x1, t.y1, categories[c], LOOK_NORMAL);
    }
    set.add(base, base_m, 0, 0);
    // 1-3 back, title and quit; 4-6 hovered.
    const char *labels[3] = {"返回遊戲", "回到標題", "結束遊戲"};
    for (Look look : {LOOK_NORMAL, LOOK_HOVERED})
        for (int id = 1; id <= 3; id++) {
            Box b = keyword_list_button(id);
            set.add(ButtonImage(b.w(), b.h(), labels[id - 1], look), b.x0, b.y0);
        }
    // 7, 8 scroll up and down; 9, 10 hovered.
    for (Look look : {LOOK_NORMAL, LOOK_HOVERED})
        for (int down = 0; down < 2; down++) {
            const Box &b = down ? KEYWORD_SCROLL_DOWN : KEYWORD_SCROLL_UP;
            set.add(ButtonImage(b.w(), b.h(), down ? "▼" : "▲", look, 14), b.x0, b.y0);
        }
    // 11-21 the hovered rows: a band under the name.
    for (int k = 0; k < 11; k++) {
        Box r = keyword_row(k);
        Picture p(r.w(), r.h());
        Mask m(r.w(), r.h());
        fill_rounded(&p, &m, 0, 4, r.w(), r.h() - 4, 6, {70, 110, 190}, 0.5);
        set.add(p, m, r.x0, r.y0);
    }
    // 22-31 the hovered tabs; 32-41 the current category's tab.
    for (Look look : {LOOK_HOVERED, LOOK_ACTIVE})
        for (int c = 0; c < 10; c++) {
            Box t = keyword_tab(c);
            set.add(ButtonImage(t.w(), t.h(), categories[c], look), t.x0, t.y0);
        }
    set.write("key_w.gux", "key_w.msk");
    IdMap hits;
    for (int id = 1; id <= 3; id++) {
        Box b = keyword_list_button(id);
        hits.mark(b.x0, b.y0, b.x1, b.y1, id);
    }
    hits.mark(KEYWORD_SCROLL_UP.x0, KEYWORD_SCROLL_UP.y0, KEYWORD_SCROLL_UP.x1, KEYWORD_SCROLL_UP.y1, 4);
    hits.mark(KEYWORD_SCROLL_DOWN.x0, KEYWORD_SCROLL_DOWN.y0, KEYWORD_SCROLL_DOWN.x1, KEYWORD_SCROLL_DOWN.y1, 5);
    for (int c = 0; c < 10; c++) {
        Box t = keyword_tab(c);
        hits.mark(t.x0, t.y0, t.x1, t.y1, 6 + c);
    }
    for (int k = 0; k < 11; k++) {
        Box r = keyword_row(k);
        hits.mark(r.x0, r.y0, r.x1, r.y1, 16 + k);
    }
    hits.write("key_wi.msk", "key_wi");
}

// The keyword detail: its name at (82, 50), the page counter ending at x 700,
// eleven lines from (52, 138) 30 apart; back, title, quit and the list at the
// bottom, the previous and next page below the text.
Box keyword_detail_button(int id)
{
    if (id <= 4)
        return {76 + 164 * (id - 1), 548, 226 + 164 * (id - 1), 588};
    return {id == 5 ? 560 : 640, 488, id == 5 ? 620 : 700, 524};
}

void draw_keyword_detail()
{
    ImageSet set("key_d");
    Mask base_m(800, 600);
    Picture base = screen_base(&base_m, 0.9, nullptr, nullptr);
    fill_rect(&base, nullptr, 52, 84, 748, 85, {70, 88, 136});
    set.add(base, base_m, 0, 0);
    // 1-4 back, title, quit and the list; 5-8 hovered; 9, 10 previous and
    // next page; 11, 12 hovered.
    const char *labels[4] = {"返回遊戲", "回到標題", "結束遊戲", "用語一覽"};
    for (Look look : {LOOK_NORMAL, LOOK_HOVERED})
        for (int id = 1; id <= 4; id++) {
            Box b = keyword_detail_button(id);
            set.add(ButtonImage(b.w(), b.h(), labels[id - 1], look), b.x0, b.y0);
        }
    for (Look look : {LOOK_NORMAL, LOOK_HOVERED})
        for (int id = 5; id <= 6; id++) {
            Box b = keyword_detail_button(id);
            set.add(ButtonImage(b.w(), b.h(), id == 5 ? "←" : "→", look, 14), b.x0, b.y0);
        }
    set.write("key_d.gux", "key_d.msk");
    IdMap hits;
    for (int id = 1; id <= 6; id++) {
        Box b = keyword_detail_button(id);
        hits.mark(b.x0, b.y0, b.x1, b.y1, id);
    }
    hits.write("key_di.msk", "key_di");
}

} // namespace

void draw_system_screens()
{
    draw_yesno_dialogs();
    draw_save_load_screen(0);
    draw_save_load_screen(1);
    draw_shortcut_menu();
    draw_config_screen();
    draw_backlog_screen();
    draw_keyword_list();
    draw_keyword_detail();
}
