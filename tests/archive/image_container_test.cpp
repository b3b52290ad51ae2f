// Image containers: the gux tool's round trips, archive routing, the container
// queries with the PNG rule, and the DOVF texture reader.
#include <gtest/gtest.h>

#include "archive/image_container.h"
#include "archive/little_endian.h"
#include "common/game_data.h"
#include "tests/support/archive_fixtures.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstring>

// Checks the gux command and the container code behind it by building small pictures in memory,
// encoding them, and comparing what comes back byte by byte. The tool tests stay in plain folders.
// The archive tests also pack the results into CHIP.ARC or CHIP+.ARC inside an install folder,
// which the lookups then search by archive and entry name. Two ways of counting meet here:
// read_image_info takes image numbers from 1, while the calls on an opened ImageContainer count
// from 0. The routing test changes the global game_data and has to reset it before it ends.
TEST(GuxTool, ColourIndexedAndDovfRoundTrips)
{
    std::string dir = make_test_folder("gux");
    TestPicture a = make_test_picture(5, 3, 3, 1), b = make_test_picture(2, 2, 3, 2);
    write_test_png(dir + "/a.png", a);
    write_test_png(dir + "/b.png", b);
    // An input may carry a suffix: "@x,y" places the image and "+key" sets its green key flag, so
    // b.png is stored at (3, -1) with the key on.
    encode_test_container({dir + "/colour.gux", dir + "/a.png", dir + "/b.png@3,-1+key"});
    std::string out;
    ASSERT_EQ(run_command({"gux", "decode", dir + "/colour.gux", dir + "/colour"}, &out), 0);
    // The decoder prints one line per image: number, width, height, x, y, key. Image 2 therefore
    // reads 2, 2 x 2, (3, -1), 1.
    EXPECT_EQ(out, "1 5 3 0 0 0\n2 2 2 3 -1 1\n");
    EXPECT_EQ(read_test_png(dir + "/colour/1.png").pixels, a.pixels);
    EXPECT_EQ(read_test_png(dir + "/colour/2.png").pixels, b.pixels);
    std::string file = read_test_file(dir + "/colour.gux");
    EXPECT_EQ(file.substr(0, 4), "GUXF");
    // The depth is a 16-bit value at offset 6, after the four magic bytes and the 16-bit image
    // count.
    EXPECT_EQ(read_u16_le((const uint8_t *)file.data() + 6), 24);

    // 8 bits: a palette PNG keeps palette and indices; a grey one gives its
    // values as indices with a grey palette.
    TestPicture indexed = make_test_picture(4, 3, 1, 0);
    // The palette set below has 15 bytes, which is five colours, so each index is reduced to 0..4
    // to stay inside it.
    for (uint8_t &v : indexed.pixels)
        v %= 5;
    indexed.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3, 250, 251, 252};
    TestPicture grey = make_test_picture(3, 3, 1, 4);
    write_test_png(dir + "/p.png", indexed);
    write_test_png(dir + "/g.png", grey);
    encode_test_container({"--bits", "8", dir + "/mask.msk", dir + "/p.png@1,2", dir + "/g.png"});
    ASSERT_EQ(run_command({"gux", "decode", dir + "/mask.msk", dir + "/mask"}, &out), 0);
    EXPECT_EQ(out, "1 4 3 1 2 0\n2 3 3 0 0 0\n");
    TestPicture p1 = read_test_png(dir + "/mask/1.png"), p2 = read_test_png(dir + "/mask/2.png");
    EXPECT_EQ(p1.pixels, indexed.pixels);
    // A decoded indexed image comes back with a full 256-entry palette, 256 x 3 = 768 bytes. The
    // 15 source bytes lead, and byte 15, the first one past them, has to be zero.
    ASSERT_EQ(p1.palette.size(), 768u);
    EXPECT_TRUE(std::equal(indexed.palette.begin(), indexed.palette.end(), p1.palette.begin()));
    EXPECT_EQ(p1.palette[15], 0);
    EXPECT_EQ(p2.pixels, grey.pixels);
    // In the grey palette entry n is the grey n, so the red byte of entry 77, at offset 231, is
    // 77.
    EXPECT_EQ(p2.palette[3 * 77], 77);

    TestPicture rgba = make_test_picture(3, 2, 4, 5);
    write_test_png(dir + "/s.png", rgba);
    // DOVF files keep the alpha channel, so a four-channel picture is the one to round-trip; the
    // negative x checks that the offset stays signed.
    encode_test_container({"--dovf", dir + "/sprite.dov", dir + "/s.png@-4,7"});
    ASSERT_EQ(run_command({"gux", "decode", dir + "/sprite.dov", dir + "/sprite"}, &out), 0);
    EXPECT_EQ(out, "1 3 2 -4 7 0\n");
    EXPECT_EQ(read_test_png(dir + "/sprite/1.png").pixels, rgba.pixels);
    EXPECT_EQ(read_test_file(dir + "/sprite.dov").substr(0, 4), "DOVF");
}

// Feeds the tool one broken command after another. Each has to return 1 and put exactly one line
// on the error stream, whether the fault lies in the arguments, the pictures or the container.
TEST(GuxTool, FailuresExitOneWithOneLine)
{
    std::string dir = make_test_folder("gux-bad");
    write_test_png(dir + "/rgba.png", make_test_picture(2, 2, 4, 0));
    write_test_png(dir + "/rgb.png", make_test_picture(2, 2, 3, 0));
    // This picture has one channel, like the grey PNG that --bits 8 accepts in the round-trip
    // test, so the extra argument for a deeper PNG is what makes the encoder refuse it.
    write_test_png(dir + "/grey16.png", make_test_picture(2, 2, 1, 0), 1);
    write_test_file(dir + "/junk.png", "not a png at all");
    // Five bytes: the magic is right, but the eight-byte header stops in the middle of the image
    // count.
    write_test_file(dir + "/junk.gux", "GUXF\x05");
    encode_test_container({dir + "/fine.gux", dir + "/rgb.png"});
    std::string fine = read_test_file(dir + "/fine.gux");
    // The header and the entry table come first in a container, so dropping the last two bytes
    // leaves them whole and shortens the image data instead.
    write_test_file(dir + "/cut.gux", fine.substr(0, fine.size() - 2));
    std::vector<std::vector<std::string>> commands = {
        {"gux"},
        {"gux", "encode", dir + "/x.gux"},
        {"gux", "encode", dir + "/x.gux", dir + "/rgba.png"},
        {"gux", "encode", "--bits", "8", dir + "/x.gux", dir + "/rgb.png"},
        {"gux", "encode", "--bits", "8", dir + "/x.gux", dir + "/grey16.png"},
        {"gux", "encode", dir + "/x.gux", dir + "/missing.png"},
        {"gux", "encode", dir + "/x.gux", dir + "/junk.png"},
        {"gux", "encode", "--frobnicate", dir + "/x.gux", dir + "/rgb.png"},
        {"gux", "decode", dir + "/missing.gux", dir + "/out"},
        {"gux", "decode", dir + "/rgb.png", dir + "/out"},
        {"gux", "decode", dir + "/junk.gux", dir + "/out"},
        {"gux", "decode", dir + "/cut.gux", dir + "/out"},
    };
    for (auto &argv : commands) {
        std::string err;
        // The last argument is printed on failure because it usually names the file that sets the
        // case apart.
        EXPECT_EQ(run_command(argv, nullptr, &err), 1) << argv.back();
        // Counting newlines catches both a message spread over several lines and one that lacks
        // its line end.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST(ImageArchives, RoutingTable)
{
    std::string dir = make_install_folder("routing");
    std::string pictures = make_test_folder("routing-pictures");
    write_test_png(pictures + "/rgb.png", make_test_picture(2, 2, 3, 0));
    encode_test_container({pictures + "/pic.gux", pictures + "/rgb.png"});
    std::string pic = read_test_file(pictures + "/pic.gux");
    std::string png = read_test_file(pictures + "/rgb.png");
    // Nothing is in the patch archive yet: the probes find no archive at all.
    EXPECT_STREQ(select_image_archive("ali_01l.gux"), "LCHIP.ARC");
    // Three ways to match the patch archive: bg01 is there only as a PNG, ev02 under its own name,
    // and ali_02l.msk is a mask whose stem looks like a character picture.
    pack_test_archive("routing-patch", {{"bg01.png", png}, {"ev02.gux", pic}, {"ali_02l.msk", pic}}, dir + "/CHIP+.ARC");

    // The patch archive is asked first. After it, a ".gux" name whose stem ends in "l" and starts
    // with a known prefix goes to a character archive, and the rest goes to CHIP.ARC. So
    // ali_01l.gux matches, ali_01.gux lacks the "l", and xyz_l.gux has no known prefix. Case does
    // not matter.
    struct { const char *name; const char *archive; } cases[] = {
        {"bg01.gux", "CHIP+.ARC"},     // its PNG twin is in the patch archive
        {"BG01.GUX", "CHIP+.ARC"},
        {"bg01.msk", "CHIP.ARC"},      // the twin rule is for ".gux" only
        {"ev02.gux", "CHIP+.ARC"},     // the name itself is there
        {"ali_02l.msk", "CHIP+.ARC"},
        {"ali_01l.gux", "LCHIP.ARC"}, {"BEL_9L.GUX", "LCHIP.ARC"}, {"ali_01.gux", "CHIP.ARC"},
        {"ali_01l.msk", "CHIP.ARC"},   // masks never go to the character archives
        {"cor_01l.gux", "LCHIP2.ARC"}, {"Dan_l.gux", "LCHIP2.ARC"},
        {"corin_l.gux", "CHIP.ARC"}, {"CORINl.gux", "CHIP.ARC"}, // the exception
        {"ali_l.x.gux", "CHIP.ARC"},   // judged by the first dot: its extension is x.gux
        {"alil", "CHIP.ARC"}, {".gux", "CHIP.ARC"}, {"xyz_l.gux", "CHIP.ARC"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(select_image_archive(c.name), c.archive) << c.name;

    // The prefixes are the game data's: another game's file moves them.
    std::string error;
    // Loading new prefixes replaces the old ones rather than adding to them, which is why
    // ali_01l.gux and cor_01l.gux fall back to CHIP.ARC below. "meiko" starts with the prefix
    // "mei" but is the new exception, as "corin" was for "cor".
    ASSERT_EQ(parse_game_data("character_prefixes_a rin aoi\ncharacter_prefixes_b mei yuk\n"
                              "character_prefix_exception meiko\n",
                              &game_data, &error), 1) << error;
    struct { const char *name; const char *archive; } moved[] = {
        {"rin_01l.gux", "LCHIP.ARC"}, {"AOI_9L.GUX", "LCHIP.ARC"}, {"mei_01l.gux", "LCHIP2.ARC"},
        {"meiko_l.gux", "CHIP.ARC"}, {"ali_01l.gux", "CHIP.ARC"}, {"cor_01l.gux", "CHIP.ARC"},
        {"corin_l.gux", "CHIP.ARC"},
    };
    for (auto &c : moved)
        EXPECT_STREQ(select_image_archive(c.name), c.archive) << c.name;
    // game_data is global, so the defaults go back before anything else routes a name.
    reset_game_data(&game_data);

    char out[32];
    // This variant builds "Chip_" plus the first letter, in the case it was given, plus ".arc".
    // The patch archive still wins, but character prefixes play no part: ali_01l.gux gives
    // Chip_a.arc.
    struct { const char *name; const char *archive; } initials[] = {
        {"abc.gux", "Chip_a.arc"}, {"Abc.gux", "Chip_A.arc"}, {"bg01.gux", "CHIP+.ARC"}, {"ev02.gux", "CHIP+.ARC"},
        {"ali_01l.gux", "Chip_a.arc"},
    };
    for (auto &c : initials) {
        select_image_archive_by_initial(c.name, out, sizeof out);
        EXPECT_STREQ(out, c.archive) << c.name;
    }
    // A capacity of 6 leaves room for five characters and the terminating zero, so the name is cut
    // instead of running over.
    select_image_archive_by_initial("abc.gux", out, 6);
    EXPECT_STREQ(out, "Chip_");
}

TEST(ImageContainers, QueriesAndThePngRule)
{
    std::string dir = make_install_folder("queries");
    TestPicture big = make_test_picture(6, 4, 3, 1);
    TestPicture indexed = make_test_picture(3, 2, 1, 2);
    // One palette colour means that 0 is the sole valid index, hence the loop that clears the
    // pixels.
    indexed.palette = {1, 2, 3};
    for (uint8_t &v : indexed.pixels)
        v = 0;
    std::string src = make_test_folder("queries-src");
    write_test_png(src + "/big.png", big);
    write_test_png(src + "/twin.png", make_test_picture(9, 7, 3, 3));
    write_test_png(src + "/alpha.png", make_test_picture(9, 7, 4, 3));
    write_test_png(src + "/idx.png", indexed);
    // Both images have the same pixels; position and key differ, so the queries below can tell
    // which entry they were given.
    encode_test_container({src + "/two.gux", src + "/big.png", src + "/big.png@1,1+key"});
    encode_test_container({"--bits", "8", src + "/eight.gux", src + "/idx.png"});
    encode_test_container({"--dovf", src + "/sprite.dov", src + "/big.png"});
    pack_test_archive("queries-arc", {
        {"two.gux", read_test_file(src + "/two.gux")},
        {"eight.gux", read_test_file(src + "/eight.gux")},
        {"eight.png", read_test_file(src + "/twin.png")},   // a twin of an 8-bit image 1
        {"two.png", read_test_file(src + "/alpha.png")},    // not RGB: ignored
        {"sprite.dov", read_test_file(src + "/sprite.dov")},
    }, dir + "/CHIP.ARC");
    write_test_file(dir + "/loose.gux", read_test_file(src + "/two.gux"));
    write_test_file(dir + "/eight.png", read_test_file(src + "/twin.png"));

    EXPECT_EQ(count_container_images("CHIP.ARC", "two.gux"), 2);
    // An empty archive name and a null one both mean a loose file in the install folder.
    EXPECT_EQ(count_container_images("", "loose.gux"), 2);
    EXPECT_EQ(count_container_images(nullptr, "loose.gux"), 2);
    // The count covers GUXF files alone. A DOVF file, a missing entry and a PNG all give 0, so 0
    // does not tell a caller which of these it met.
    EXPECT_EQ(count_container_images("CHIP.ARC", "sprite.dov"), 0);
    EXPECT_EQ(count_container_images("CHIP.ARC", "none.gux"), 0);
    EXPECT_EQ(count_container_images("CHIP.ARC", "eight.png"), 0);

    ImageEntry e;
    int bits;
    // The last two arguments are the image number, counted from 1, and no_png. Position 1 and key
    // 1 belong to the second entry.
    ASSERT_TRUE(read_image_info("two.gux", "CHIP.ARC", &e, &bits, 2, 0));
    EXPECT_EQ(e.width, 6u);
    EXPECT_EQ(e.x, 1u);
    EXPECT_EQ(e.green_key, 1u);
    EXPECT_EQ(bits, 24);
    ASSERT_TRUE(read_image_info("two.gux", "CHIP.ARC", &e, &bits, 1, 0)); // the alpha twin is ignored
    EXPECT_EQ(e.width, 6u);
    // A non-zero packed size shows that the container's own entry answered, as an answer taken
    // from a PNG twin sets this field to 0.
    EXPECT_NE(e.packed_size, 0u);
    // The twin of an 8-bit image 1 gives its size and 24 bits; with no_png, or
    // for image 2, or from a loose file, the container answers.
    ASSERT_TRUE(read_image_info("eight.gux", "CHIP.ARC", &e, &bits, 1, 0));
    EXPECT_EQ(e.width, 9u);
    EXPECT_EQ(e.height, 7u);
    EXPECT_EQ(e.packed_size, 0u);
    EXPECT_EQ(bits, 24);
    ASSERT_TRUE(read_image_info("eight.gux", "CHIP.ARC", &e, &bits, 1, 1));
    EXPECT_EQ(e.width, 3u);
    EXPECT_EQ(bits, 8);
    ASSERT_TRUE(read_image_info("loose.gux", "", &e, &bits, 1, 0));
    EXPECT_EQ(e.width, 6u);
    // The container holds two images, so 0, -1 and 3 lie just outside or below the valid range
    // 1..2.
    for (int n : {0, -1, 3})
        EXPECT_FALSE(read_image_info("two.gux", "CHIP.ARC", &e, &bits, n, 0)) << n;
    EXPECT_FALSE(read_image_info("sprite.dov", "CHIP.ARC", &e, &bits, 1, 0));
    EXPECT_FALSE(read_image_info("none.gux", "CHIP.ARC", &e, &bits, 1, 0));

    ImageContainer c = open_image_container("CHIP.ARC", "two.gux");
    EXPECT_EQ(c.error, 0);
    EXPECT_EQ(c.kind, CONTAINER_GUXF_COLOUR);
    EXPECT_EQ(c.image_count, 2);
    // Image data begins after the 8-byte header and one 24-byte entry per image: 8 + 2 x 24 = 56.
    EXPECT_EQ(c.data_start, 8 + 2 * 24);
    int w, h, key;
    // On an opened container the index counts from 0: 1 is the second image, and 2 is already past
    // the end.
    EXPECT_TRUE(get_container_image_size(1, &w, &h, &key, &c));
    EXPECT_EQ(key, 1);
    EXPECT_FALSE(get_container_image_size(2, &w, &h, &key, &c));
    EXPECT_FALSE(get_container_image_size(-1, &w, &h, &key, &c));
    close_image_container(&c);
    // Closing clears the file pointer, so a closed container can be told from an open one.
    EXPECT_EQ(c.entry.file, nullptr);
    // The error tells the cases apart: -1 when the entry does not exist, -3 when it exists but is
    // not a container, here a PNG.
    EXPECT_EQ(open_image_container("CHIP.ARC", "none.gux").error, -1);
    ImageContainer wrong = open_image_container("CHIP.ARC", "eight.png");
    EXPECT_EQ(wrong.error, -3);
    close_image_container(&wrong);
    ImageContainer eight = open_image_container("CHIP.ARC", "eight.gux");
    EXPECT_EQ(eight.kind, CONTAINER_GUXF_INDEXED);
    close_image_container(&eight);
}

TEST(ImageContainers, HeaderWriterLayout)
{
    // The fields are width, height, x, y, green key and packed size. The second x, 0xFFFFFFFF, is
    // -1 in 32 bits and has to be written unchanged.
    ImageEntry entries[2] = {{88, 66, 0, 0, 0, 1234}, {1, 2, 0xFFFFFFFF, 4, 1, 6}};
    ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, 2, 24, entries};
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    // These 45 characters move the stream away from its start. The header writer has to go back to
    // offset 0; if it wrote where it stood, the position afterwards would be 45 + 56 = 101 instead
    // of 56.
    fputs("old bytes that the header overwrites and more", f);
    ASSERT_TRUE(write_container_header(f, &header));
    EXPECT_EQ(ftell(f), 8 + 48);
    fclose(f);
    // The explicit length is needed because the text contains zero bytes; without it the string
    // would end after the \x02.
    std::string expected("GUXF\x02\x00\x18\x00", 8);
    for (const ImageEntry &e : entries)
        for (uint32_t v : {e.width, e.height, e.x, e.y, e.green_key, e.packed_size}) {
            uint8_t b[4];
            write_u32_le(b, v);
            expected.append((const char *)b, 4);
        }
    // The memory stream guarantees its buffer and size once it has been flushed or closed, so the
    // comparison waits for fclose.
    EXPECT_EQ(std::string(data, 56), expected);
    // The buffer of open_memstream belongs to the caller, and fclose does not free it.
    free(data);
}

TEST(DecodeContainerImage, TexelsInBothDepthsAndClipping)
{
    std::string dir = make_install_folder("texels");
    TestPicture rgba = make_test_picture(5, 3, 4, 9);
    write_test_png(dir + "/s.png", rgba);
    write_test_png(dir + "/c.png", make_test_picture(5, 3, 3, 9));
    // The picture under test is stored second, so a correct decode also has to find where the
    // second image's data begins.
    encode_test_container({"--dovf", dir + "/s.dov", dir + "/c.png", dir + "/s.png@2,2"});
    encode_test_container({dir + "/c.gux", dir + "/c.png"});
    // Source pixels are four bytes each in rows of 5: alpha at (2, 1) is byte (1 x 5 + 2) x 4 + 3
    // = 31.
    auto texel = [&](int x, int y, int channel) { return (uint32_t)rgba.pixels[(y * 5 + x) * 4 + channel]; };

    ImageContainer c = open_image_container("", "s.dov");
    ASSERT_EQ(c.error, 0);
    EXPECT_EQ(c.kind, CONTAINER_DOVF);
    // 32 bits, A8R8G8B8, every row pitch bytes apart.
    const uint32_t masks32[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    // The destination is 7 texels wide for a picture 5 wide. The filler value in the spare columns
    // shows whether a row is written too far.
    std::vector<uint32_t> out32(7 * 3, 0xDEADBEEFu);
    ASSERT_TRUE(decode_container_image(&c, 1, masks32, out32.data(), 7 * 4, nullptr, 32));
    for (int y = 0; y < 3; y++) {
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(out32[y * 7 + x], texel(x, y, 3) << 24 | texel(x, y, 0) << 16 | texel(x, y, 1) << 8 | texel(x, y, 2));
        EXPECT_EQ(out32[y * 7 + 5], 0xDEADBEEFu);
    }
    // 16 bits, A4R4G4B4: the upper four bits of each plane byte.
    const uint32_t masks16[4] = {0xF000, 0x0F00, 0x00F0, 0x000F};
    // For example, an alpha byte of 0xAB keeps 0xA and lands in the texel as 0xA000.
    std::vector<uint16_t> out16(5 * 3);
    ASSERT_TRUE(decode_container_image(&c, 1, masks16, out16.data(), 5 * 2, nullptr, 16));
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++)
            EXPECT_EQ(out16[y * 5 + x], (texel(x, y, 3) >> 4) << 12 | (texel(x, y, 0) >> 4) << 8 |
                                            (texel(x, y, 1) >> 4) << 4 | texel(x, y, 2) >> 4);
    // A clip past the right and bottom edges shrinks to the image and is
    // reported back; its first pixel goes to the destination pointer.
    Rect clip = {2, 1, 10, 10};
    // Right and bottom are exclusive, so the shrunk clip covers 5 - 2 = 3 columns and 3 - 1 = 2
    // rows of this 4 x 3 block.
    std::vector<uint32_t> block(4 * 3, 0xDEADBEEFu);
    ASSERT_TRUE(decode_container_image(&c, 1, masks32, block.data(), 4 * 4, &clip, 32));
    EXPECT_EQ(clip.right, 5);
    EXPECT_EQ(clip.bottom, 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 4; x++) {
            // Block texel (0, 0) is picture texel (2, 1). Column 3 and row 2 lie outside the clip
            // and have to keep the filler.
            uint32_t want = y < 2 && x < 3 ? texel(x + 2, y + 1, 3) << 24 | texel(x + 2, y + 1, 0) << 16 |
                                                 texel(x + 2, y + 1, 1) << 8 | texel(x + 2, y + 1, 2)
                                           : 0xDEADBEEFu;
            EXPECT_EQ(block[y * 4 + x], want) << x << "," << y;
        }
    // A clipped block without rows writes nothing and succeeds.
    Rect below = {0, 3, 256, 259};
    // The clip's top equals the image height of 3, so clamping the bottom to 3 leaves zero rows,
    // and a single texel is enough as destination.
    uint32_t untouched = 0xDEADBEEFu;
    EXPECT_TRUE(decode_container_image(&c, 0, masks32, &untouched, 4, &below, 32));
    EXPECT_EQ(untouched, 0xDEADBEEFu);
    EXPECT_EQ(below.bottom, 3);

    // Refused: image numbers out of range, a zero mask, a negative clip edge, no destination.
    const uint32_t no_alpha[4] = {0, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    Rect negative = {-1, 0, 5, 3};
    EXPECT_FALSE(decode_container_image(&c, -1, masks32, out32.data(), 28, nullptr, 32));
    EXPECT_FALSE(decode_container_image(&c, 2, masks32, out32.data(), 28, nullptr, 32));
    EXPECT_FALSE(decode_container_image(&c, 0, no_alpha, out32.data(), 28, nullptr, 32));
    EXPECT_FALSE(decode_container_image(&c, 0, masks32, block.data(), 16, &negative, 32));
    EXPECT_FALSE(decode_container_image(&c, 0, masks32, nullptr, 28, nullptr, 32));
    close_image_container(&c);
    // A closed container has no file behind it, and decoding from it has to fail rather than read.
    EXPECT_FALSE(decode_container_image(&c, 0, masks32, out32.data(), 28, nullptr, 32));

    // A GUXF container is refused.
    ImageContainer g = open_image_container(nullptr, "c.gux");
    ASSERT_EQ(g.error, 0);
    EXPECT_FALSE(decode_container_image(&g, 0, masks32, out32.data(), 28, nullptr, 32));
    close_image_container(&g);
}
