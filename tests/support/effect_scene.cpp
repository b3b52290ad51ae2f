// The effect scene's game folder, made with the project's tools.
#include "tests/support/effect_scene.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "media/movie.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "screens/click_map.h"
#include "screens/save_files.h"
#include "script/game_start.h"
#include "shell/config.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/game_driver.h"
#include "tests/support/test_support.h"

// Builds a complete game folder on disk and, once a scene has been played, clears what it left in
// the process. Each archive takes the same path: generated pictures become containers in a pack
// folder, text sources are turned into files beside them, and the folder is then packed, so a pack
// step has to follow everything its archive should hold. Tools with one product made from known
// inputs go through run_cached, the packing through run_tool. Either throws with the tool's name
// when the tool returns non-zero, which leaves the folder half made.
static void run_tool(const std::vector<std::string> &argv)
{
    std::string err;
    if (run_command(argv, nullptr, &err) != 0)
        throw std::runtime_error(argv[0] + ": " + err);
}

// A tool whose one product is output, made from inputs alone.
static void run_cached(const std::vector<std::string> &argv, const std::string &output,
                       const std::vector<std::string> &inputs = {})
{
    std::string err;
    if (run_cached_tool(argv, output, inputs, &err) != 0)
        throw std::runtime_error(argv[0] + ": " + err);
}

// An RGB picture whose pixel(x, y) gives 0xRRGGBB, or a grey one of value.
static TestPicture picture(int w, int h, const std::function<uint32_t(int, int)> &pixel)
{
    TestPicture p;
    p.width = w;
    p.height = h;
    p.channels = 3;
    // Widening to size_t first keeps the product from being computed in int.
    p.pixels.resize((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint32_t c = pixel(x, y);
            // Rows run from the top, three bytes a pixel: in a picture 48 wide, pixel (2, 1)
            // starts at byte (1 * 48 + 2) * 3 = 150.
            uint8_t *at = &p.pixels[((size_t)y * w + x) * 3];
            // The bytes go in as red, green, blue: 0xFF8000 is stored as FF, 80, 00.
            at[0] = (uint8_t)(c >> 16);
            at[1] = (uint8_t)(c >> 8);
            at[2] = (uint8_t)c;
        }
    return p;
}

// One byte a pixel, the form the masks take; a run of columns can therefore be changed with one
// memset, as the overlay's mask is.
static TestPicture grey(int w, int h, uint8_t value)
{
    TestPicture p;
    p.width = w;
    p.height = h;
    p.channels = 1;
    p.pixels.assign((size_t)w * h, value);
    return p;
}

// One container of pictures ("png@x,y" placements as gux takes them).
struct ContainerSource {
    std::string file;  // in the pack folder
    // Non-zero adds "--bits 8" to the encoder's arguments; the value itself is not passed on.
    int mask;          // 8-bit
    // The string is joined straight onto the PNG's path, so it is either empty or starts with "@".
    std::vector<std::pair<TestPicture, std::string>> images;
};

static void write_containers(const std::string &pack, const std::vector<ContainerSource> &containers)
{
    // The PNGs go to a folder beside the pack folder (chip.effect-src next to chip), so that
    // packing chip does not take them in.
    std::string src = pack + ".effect-src";
    make_directories(src);
    make_directories(pack);
    // The count runs on across the containers of one call, so no PNG overwrites an earlier one:
    // the first container's only picture is 0.png, the next container's first is 1.png.
    int n = 0;
    for (const ContainerSource &c : containers) {
        std::vector<std::string> args;
        if (c.mask) {
            args.push_back("--bits");
            args.push_back("8");
        }
        // The arguments are ordered: options, then the container to write, then its pictures in
        // their frame order.
        args.push_back(pack + "/" + c.file);
        for (const auto &image : c.images) {
            std::string png = src + "/" + std::to_string(n++) + ".png";
            write_test_png(png, image.first);
            args.push_back(png + image.second);
        }
        encode_test_container(args);
    }
}

// argv has to name the same text_path and output as the other parameters, since only those two are
// handed to the cache. The text is written first because it is the input the tool reads, and the
// output's folder must already exist; write_containers has made it in both uses.
static void write_text_and_run(const std::string &text_path, const std::string &text,
                               const std::vector<std::string> &argv, const std::string &output)
{
    write_test_file(text_path, text);
    run_cached(argv, output, {text_path});
}

std::string make_effect_scene_game(const std::string &name, const std::string &start_script,
                                   const std::map<std::string, std::string> &scripts)
{
    std::string game = make_test_game(name, start_script);
    for (const auto &s : scripts) {
        // The map's key is a name without extension: "second" gives second.txt and, assembled from
        // it, second.ryk in the game folder.
        write_test_file(game + "/" + s.first + ".txt", s.second);
        const std::string source = game + "/" + s.first + ".txt", script = game + "/" + s.first + ".ryk";
        run_cached({"ryk", "asm", source, script}, script, {source});
    }
    // CHIP.ARC: the skin and start-up pictures of make_test_game, and the scene's.
    write_containers(game + "/chip",
                     {{"bg01.gux", 0, {{picture(800, 600, [](int x, int y) {
                                            // Dividing by 799 and 599 rather than the size lets
                                            // the last column and row reach 255: the bottom right
                                            // pixel is 0xFFFF40, the top left 0x000040.
                                            return (uint32_t)(x * 255 / 799) << 16 | (uint32_t)(y * 255 / 599) << 8 |
                                                   0x40;
                                        }),
                                        ""}}},
                      {"inset1.gux", 0, {{picture(400, 150, [](int x, int y) {
                                              // Here green follows x and blue follows y over a
                                              // fixed red of 0x20, so the corners run from
                                              // 0x200000 to 0x20FFFF.
                                              return (uint32_t)(x * 255 / 399) << 8 | (uint32_t)(y * 255 / 149) |
                                                     0x200000;
                                          }),
                                          ""}}},
                      {"inset1.msk", 1, {{grey(400, 150, 255), ""}}},
                      {"top1.gux", 0, {{picture(48, 48, [](int, int) { return 0xFF8000u; }), ""}}},
                      {"top1.msk", 1, {{grey(48, 48, 255), ""}}}});
    // make_test_game has already packed this folder once, before the scene's pictures were in it;
    // packing it again replaces that archive with the full set.
    run_tool({"arc", "pack", game + "/CHIP.ARC", game + "/chip"});
    // The sprite and the animation, in the archives of their initials.
    write_containers(game + "/chip_c", {{"chr01.gux", 0, {{picture(60, 80, [](int, int) { return 0x10E070u; }), ""}}},
                                        {"chr01.msk", 1, {{grey(60, 80, 255), ""}}}});
    run_tool({"arc", "pack", game + "/Chip_c.arc", game + "/chip_c"});
    // The base comes first and counts as frame 0, so the two placed pictures are the frames 1 and
    // 2 that the track text names. The mask container repeats the three sizes in the same order.
    write_containers(game + "/chip_a",
                     {{"achr.gux", 0,
                       {{picture(40, 40, [](int, int) { return 0x303030u; }), ""},
                        {picture(10, 10, [](int, int) { return 0xE02020u; }), "@5,5"},
                        {picture(10, 10, [](int, int) { return 0x20C0F0u; }), "@20,20"}}},
                      {"achr.msk", 1, {{grey(40, 40, 255), ""}, {grey(10, 10, 255), ""}, {grey(10, 10, 255), ""}}}});
    // The track's round lasts 250 + 250 = 500 ms. The .anm is written into chip_a, so this must
    // precede the packing, while its text stays outside the archive.
    write_text_and_run(game + "/achr.txt", "set achr\ntrack 0 loop\n  frame 1 250\n  frame 2 250\n",
                       {"anm", "make", game + "/chip_a/achr.anm", game + "/achr.txt"}, game + "/chip_a/achr.anm");
    run_tool({"arc", "pack", game + "/Chip_a.arc", game + "/chip_a"});
    // The overlay picture: blue, shown only over the right half of the screen.
    TestPicture right_half = grey(800, 600, 0);
    // Each row gets its last 400 bytes set: row 1 covers bytes 1200 to 1599. The left half keeps
    // the 0 that grey filled in.
    for (int y = 0; y < 600; y++)
        memset(&right_half.pixels[(size_t)y * 800 + 400], 255, 400);
    write_containers(game + "/chip_o", {{"ovl01.gux", 0, {{picture(800, 600, [](int, int) { return 0x2040C0u; }), ""}}},
                                        {"ovl01.msk", 1, {{right_half, ""}}}});
    run_tool({"arc", "pack", game + "/Chip_o.arc", game + "/chip_o"});
    // The effect animation and the fairy dust.
    write_containers(game + "/effect",
                     {{"spark.gux", 0,
                       {{picture(12, 12, [](int, int) { return 0x0000FFu; }), ""},
                        {picture(12, 12, [](int, int) { return 0xFFFF00u; }), ""}}},
                      {"fairy.gux", 0, {{picture(8, 8, [](int, int) { return 0xFFFFFFu; }), ""}}},
                      {"fairy.msk", 1, {{grey(8, 8, 255), ""}}}});
    // spark.mat has to lie beside spark.gux before the effect folder is packed. One round of the
    // two frames takes 6000 ms.
    write_text_and_run(game + "/spark.txt", "loops -1\nframe 0 3000\nframe 1 3000\n",
                       {"mat", "encode", game + "/spark.txt", game + "/effect/spark.mat"}, game + "/effect/spark.mat");
    run_tool({"arc", "pack", game + "/effect.arc", game + "/effect"});
    // The music and the sound effect.
    auto tone = [&game](const std::string &file, int hz) {
        // The text after the colon is the length in seconds, giving "440:30" for the music. No
        // input file is listed, as the arguments alone describe the tone. file begins with a slash
        // because it is joined directly to the game folder.
        run_cached({"oggtone", game + file, std::to_string(hz) + ":30"}, game + file);
    };
    make_directories(game + "/bgm");
    make_directories(game + "/se");
    tone("/bgm/theme.ogg", EFFECT_SCENE_MUSIC_HZ);
    tone("/bgm/theme.sub", EFFECT_SCENE_MUSIC_HZ);
    tone("/se/beep.ogg", EFFECT_SCENE_SE_HZ);
    run_tool({"arc", "pack", game + "/bgm.arc", game + "/bgm"});
    run_tool({"arc", "pack", game + "/se.arc", game + "/se"});
    make_directories(game + "/voice");
    tone("/voice/talk.ogg", EFFECT_SCENE_VOICE_HZ);
    run_tool({"arc", "pack", game + "/voice.arc", game + "/voice"});
    // The background movie, a loose file of the install folder.
    run_cached({"moviegen", game + "/bg.mpg", "--size", "800x600", "--frames", "300", "--gop", "5", "--silent"},
               game + "/bg.mpg");
    // Left to the end, so that a tool failing above throws before the settings point at an
    // incomplete folder.
    install_test_game(game);
    return game;
}

void forget_effect_scene_game()
{
    // The game is stopped before anything is cleared, because stopping still runs frame passes
    // that may use these records.
    if (game_running())
        stop_game();
    zero_story_records();
    movie_mode = MOVIE_MODE_NONE;
    free_click_map();
    memset(parts_images, 0, sizeof parts_images);
    memset(scene_movie_name, 0, sizeof scene_movie_name);
    memset(chapter_title, 0, sizeof chapter_title);
    save_load_locked = auto_save_requested = auto_save_deferred = 0;
    // These are the two keys install_test_game writes, so a folder has to be installed again
    // before the next game starts from it.
    for (const char *subpath : {CONFIG_KEY_SUBPATH, DISPLAY_KEY_SUBPATH}) {
        char path[512];
        settings_key_path(subpath, path, sizeof path);
        std::string file = get_registry_key_file(path);
        // No file for the key means nothing to do, and the result of remove is not checked.
        if (!file.empty())
            remove(file.c_str());
    }
    // An empty save_folder means there is no folder to resolve or empty.
    if (save_folder[0]) {
        std::string folder;
        resolve_game_path(save_folder, &folder);
        // The star stands outside the quotes so that the shell expands it, and -f lets an already
        // empty folder count as success. A subfolder in there makes rm fail, and so throws.
        if (system(("rm -f '" + folder + "'/*").c_str()) != 0)
            throw std::runtime_error("cannot empty " + folder);
    }
}
