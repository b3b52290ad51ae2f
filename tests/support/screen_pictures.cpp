// The backlog's and the glossary windows' test pictures.
#include "tests/support/screen_pictures.h"

#include <vector>

#include "platform/files.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_skin.h"

// The middle of the 30 x 30 button: b = 1 gives (765, 165). Counting starts at 1.
void backlog_button_point(int b, int *x, int *y)
{
    *x = 750 + 15;
    *y = 100 + 50 * b + 15;
}

// The top left corner of the button, not its middle, since the drawing code below uses it as the
// placement. Sixteen ids make a row: id 17 is at (32, 572). Steps of 12 keep the 10 x 10 squares
// apart.
void glossary_button_point(int id, int *x, int *y)
{
    *x = 20 + 12 * (id % 16);
    *y = 560 + 12 * (id / 16);
}

namespace {

// Saves source pictures under numbered names. One Writer serves all the sets of a call, so n runs
// on and no picture overwrites another that is still needed.
struct Writer {
    std::string src;
    int n = 0;

    // A picture of one colour (0x00RRGGBB) as a PNG; its path with the placement.
    std::string colour(int w, int h, uint32_t rgb, int x = 0, int y = 0)
    {
        TestPicture p;
        p.width = w;
        p.height = h;
        p.channels = 3;
        for (int i = 0; i < w * h; i++)
            p.pixels.insert(p.pixels.end(), {(uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb});
        return save(p, x, y);
    }
    std::string grey(const TestPicture &p, int x = 0, int y = 0) { return save(p, x, y); }
    std::string save(const TestPicture &p, int x, int y)
    {
        std::string path = src + "/p" + std::to_string(n++) + ".png";
        write_test_png(path, p);
        // The image tool's argument form, path@x,y: a backlog button's picture could be
        // "p3.png@750,150" after its folder.
        return path + "@" + std::to_string(x) + "," + std::to_string(y);
    }
};

struct Image {
    int w, h, x, y;
    uint32_t rgb;
};

// The container of the images and its mask container (full ink).
void write_set(Writer *w, const std::string &pack_dir, const std::string &base, const std::vector<Image> &images)
{
    // The output path comes first, then the pictures. Both lists are filled in the same loop, so
    // image k and mask k belong together.
    std::vector<std::string> colours = {pack_dir + "/" + base + ".gux"};
    std::vector<std::string> masks = {"--bits", "8", pack_dir + "/" + base + ".msk"};
    for (const Image &i : images) {
        colours.push_back(w->colour(i.w, i.h, i.rgb, i.x, i.y));
        masks.push_back(w->grey(solid_picture(i.w, i.h, 1, 255), i.x, i.y));
    }
    encode_test_container(colours);
    encode_test_container(masks);
}

// Clips at the right and bottom edges only, so x and y must not be negative. A later rectangle
// overwrites an earlier one.
void fill_hit(TestPicture *map, int x, int y, int w, int h, uint8_t id)
{
    for (int r = y; r < y + h && r < map->height; r++)
        for (int c = x; c < x + w && c < map->width; c++)
            map->pixels[(size_t)r * map->width + c] = id;
}

void write_hit_map(Writer *w, const std::string &path, const TestPicture &map)
{
    encode_test_container({"--bits", "8", path, w->grey(map)});
}

} // namespace

void write_text_screen_pictures(const std::string &pack_dir)
{
    Writer w;
    // The PNG sources lie beside pack_dir, not in it, so they are not packed along with the
    // containers.
    w.src = pack_dir + ".screens";
    make_directories(w.src);
    make_directories(pack_dir);

    // The backlog: the base, the four buttons normal, hovered and disabled.
    std::vector<Image> blog = {{800, 600, 0, 0, BLOG_BASE}};
    // Button b in look 0, 1 or 2 is image 4 * look + b, in grey 0x40, 0x60 or 0x80: button 2
    // hovered is image 6.
    for (int look = 0; look < 3; look++)
        for (int b = 1; b <= 4; b++)
            blog.push_back({30, 30, 750, 100 + 50 * b, 0x404040u + 0x202020u * (uint32_t)look});
    write_set(&w, pack_dir, "blog", blog);
    TestPicture hits = solid_picture(800, 600, 1, 0);
    for (int b = 1; b <= 4; b++)
        fill_hit(&hits, 750, 100 + 50 * b, 30, 30, (uint8_t)b);
    // Seventeen lines get ids 5 to 21. The last covers rows 542 to 574, and all end at x 685, left
    // of the buttons.
    for (int n = 0; n < 17; n++)
        fill_hit(&hits, 38, 14 + 33 * n, 648, 33, (uint8_t)(5 + n));
    write_hit_map(&w, pack_dir + "/blogip.msk", hits);
    write_set(&w, pack_dir, "NmBase", {{648, 237, 0, 0, BLOG_HIGHLIGHT}});

    // The keyword list: 42 images, the base first, the others 10 x 10 at
    // their button's point.
    auto button_image = [](int id) {
        int x, y;
        glossary_button_point(id, &x, &y);
        // The id is added to the grey, so it shows in the lowest byte: button 5 is 0x808085.
        return Image{10, 10, x, y, 0x808080u + (uint32_t)id};
    };
    std::vector<Image> list = {{800, 600, 0, 0, KEY_LIST_BASE}};
    for (int k = 1; k < 42; k++)
        list.push_back(button_image(k));
    write_set(&w, pack_dir, "key_w", list);
    TestPicture list_hits = solid_picture(800, 600, 1, 0);
    // Only buttons 1 to 15 react to the mouse, though 41 are drawn; ids 16 to 26 are the eleven
    // rows.
    for (int id = 1; id <= 15; id++) {
        int x, y;
        glossary_button_point(id, &x, &y);
        fill_hit(&list_hits, x, y, 10, 10, (uint8_t)id);
    }
    for (int row = 0; row < 11; row++)
        fill_hit(&list_hits, 100, 48 + 42 * row, 500, 42, (uint8_t)(16 + row));
    write_hit_map(&w, pack_dir + "/key_wi.msk", list_hits);

    // The keyword detail: 13 images.
    std::vector<Image> detail = {{800, 600, 0, 0, KEY_DETAIL_BASE}};
    for (int k = 1; k < 13; k++)
        detail.push_back(button_image(k));
    write_set(&w, pack_dir, "key_d", detail);
    TestPicture detail_hits = solid_picture(800, 600, 1, 0);
    // Of the twelve button images only ids 1 to 6 get a hit area.
    for (int id = 1; id <= 6; id++) {
        int x, y;
        glossary_button_point(id, &x, &y);
        fill_hit(&detail_hits, x, y, 10, 10, (uint8_t)id);
    }
    write_hit_map(&w, pack_dir + "/key_di.msk", detail_hits);
}
