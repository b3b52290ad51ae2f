// Glyph caches, the face list and the font backends.
#include "tests/text/text_fixture.h"

#include <cstdlib>

using FontsTest = TextTest;

// Makes a 4 x 4 glyph at full ink. It comes from malloc because a bitmap handed to cache_glyph is
// released with free, by the cache once it has accepted it or by the caller if it was refused.
static uint8_t *make_bitmap()
{
    uint8_t *b = (uint8_t *)malloc(16);
    memset(b, 64, 16);
    return b;
}

TEST_F(FontsTest, CachesAreKeyedBySizeAndFace)
{
    ASSERT_NE(create_glyph_cache(12, 24, "FakeMing"), nullptr);
    ASSERT_NE(create_glyph_cache(14, 28, "FakeMing"), nullptr);
    // Creating a key twice gives null, not the cache that is already there. find_glyph_cache is
    // the way to get that one.
    EXPECT_EQ(create_glyph_cache(12, 24, "FakeMing"), nullptr) << "a key that exists";
    EXPECT_NE(find_glyph_cache(12, 24, "FakeMing"), nullptr);
    EXPECT_EQ(find_glyph_cache(12, 24, "fakeming"), nullptr) << "faces compare exactly";

    GlyphMetrics g = {4, 4, 0, 20, 12, 0};
    FontMetrics f = {24, 20, 4, 12, 24, 700};
    // A result of 1 means the bitmap now belongs to the cache, even when the glyph was already
    // stored, so each call gets a new bitmap and the test frees neither.
    EXPECT_EQ(cache_glyph("FakeMing", 14, 28, 0xA4A4, make_bitmap(), &g, &f), 1);
    EXPECT_EQ(cache_glyph("FakeMing", 14, 28, 0xA4A4, make_bitmap(), &g, &f), 1) << "a duplicate is freed";
    EXPECT_EQ(has_cached_glyph("FakeMing", 14, 28, 0xA4A4), 1);
    EXPECT_EQ(has_cached_glyph("FakeMing", 12, 24, 0xA4A4), 0);
    // No cache was made for 16 x 32, so the call returns 0 and the bitmap stays with the caller,
    // who has to free it.
    uint8_t *orphan = make_bitmap();
    EXPECT_EQ(cache_glyph("FakeMing", 16, 32, 0xA4A4, orphan, &g, &f), 0);
    free(orphan);

    GlyphMetrics got;
    FontMetrics font;
    // One lookup fills in both the glyph's metrics and those of the font it was stored with.
    EXPECT_NE(get_cached_glyph(&got, 14, 28, "FakeMing", 0xA4A4, &font), nullptr);
    EXPECT_EQ(got.origin_y, 20);
    EXPECT_EQ(font.descent, 4);
    EXPECT_EQ(get_cached_metrics("FakeMing", 14, 28, &font), 1);
    // Font metrics arrive with the first glyph stored in a cache. Nothing was put in the 12 x 24
    // one, so it has none to give.
    EXPECT_EQ(get_cached_metrics("FakeMing", 12, 24, &font), 0);

    clear_glyph_caches();
    EXPECT_EQ(has_cached_glyph("FakeMing", 14, 28, 0xA4A4), 0);
    EXPECT_EQ(get_cached_metrics("FakeMing", 14, 28, &font), 0);
    EXPECT_NE(find_glyph_cache(14, 28, "FakeMing"), nullptr) << "caches stay";
}

TEST_F(FontsTest, FaceNamesAreCutForRequestsAndDisplay)
{
    char request[FONT_REQUEST_FACE_BYTES + 1];
    // Longer than the limit: 40 bytes come out as 31 plus the terminator.
    std::string forty(40, 'f');
    copy_font_request_face(request, forty.c_str());
    EXPECT_EQ(strlen(request), 31u);

    // Names are cut to 22 bytes without splitting a double-byte character. After 21 single bytes
    // the character would end at 23, so it is dropped whole and 21 remain; after 20 it ends at
    // exactly 22 and stays, and only the "b" goes.
    struct ShortCase {
        std::string name;
        size_t shown;
    } cases[] = {
        {std::string(22, 'a'), 22},
        {std::string(21, 'a') + ZH, 21},
        {std::string(20, 'a') + ZH "b", 22},
        {std::string(30, 'a'), 22},
    };
    for (ShortCase &c : cases) {
        // The name is shortened in place, so each case works on a writable, terminated copy and
        // c.name stays whole for the failure message.
        std::vector<char> face(c.name.begin(), c.name.end());
        face.push_back('\0');
        shorten_font_name(face.data());
        EXPECT_EQ(strlen(face.data()), c.shown) << c.name;
    }
}

TEST_F(FontsTest, FaceListTakesFixedPitchFacesAndMarksTheFaceInUse)
{
    config_values.values[CONFIG_USE_DEFAULT_FONT] = 1;
    strcpy(config_values.FontName, "FakeGothic");
    build_font_list();
    ASSERT_NE(font_list.head, nullptr);
    EXPECT_STREQ(font_list.head->face, "FakeMing");
    EXPECT_STREQ(font_list.current->face, "FakeGothic");
    // The tail directly after the head means that the list holds exactly two faces.
    EXPECT_EQ(font_list.tail, font_list.head->next) << "the proportional face is left out";

    // Building again replaces the choice of the first build, and a configured name that is not in
    // the list still leaves a usable current entry.
    strcpy(config_values.FontName, "Elsewhere");
    build_font_list();
    EXPECT_EQ(font_list.current, font_list.head) << "without the face in use the first is current";

    // A leading "@" is how Windows names the vertical variant of a face. It is refused even though
    // it is fixed pitch.
    PlatformFace vertical = {"@FakeMing", 1, 1};
    EXPECT_EQ(accept_font_family(&vertical), 0);
}

TEST_F(FontsTest, FakeBackendGivesGdiShapedGlyphs)
{
    PlatformFont *font = create_platform_font("FakeMing", 12, 24, 700, 1);
    ASSERT_NE(font, nullptr);
    FontMetrics m;
    get_platform_font_metrics(font, &m);
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.descent, 4);
    GlyphMetrics g;
    // Without a buffer the call only reports the metrics and the byte count, as GDI's
    // GetGlyphOutline does. The caller then allocates and asks again.
    long size = get_platform_glyph(font, 0xA4A4, &g, nullptr, 0);
    EXPECT_EQ(g.black_box_x, 22u);
    EXPECT_EQ(size, 24L * (long)g.black_box_y) << "rows padded to 4 bytes";
    std::vector<uint8_t> bits((size_t)size);
    EXPECT_EQ(get_platform_glyph(font, 0xA4A4, &g, bits.data(), bits.size()), size);
    EXPECT_EQ(bits[0], 64);
    // The first row holds 22 ink bytes and is padded to 24, so bytes 22 and 23 are not part of the
    // glyph.
    EXPECT_EQ(bits[22], 0) << "padding";
    // A blank glyph has size 0, which callers must take as nothing to draw.
    EXPECT_EQ(get_platform_glyph(font, 0x20, &g, nullptr, 0), 0L);
    // Three glyph calls have been made by now, yet only one render is counted.
    EXPECT_EQ(platform_glyph_render_count(), 1);
    destroy_platform_font(font);
}

// The real backend on the face the setup script installs; skipped elsewhere.
TEST_F(FontsTest, FreeTypeBackendSizesLikeGdi)
{
    use_fake_fonts(0);
    std::vector<PlatformFace> faces = list_platform_faces();
    // Points into faces, so that vector has to outlive it.
    const PlatformFace *uming = nullptr;
    for (const PlatformFace &f : faces)
        if (f.name == "AR PL UMing TW")
            uming = &f;
    if (!uming) {
        shut_down_fonts();
        GTEST_SKIP() << "AR PL UMing TW is not installed";
    }
    EXPECT_EQ(uming->fixed_pitch, 1);
    // Asks by the name "MingLiu" and not by the installed face's own name, so the mapping between
    // the two is exercised as well.
    PlatformFont *font = create_platform_font("MingLiu", 12, 24, 700, 1);
    ASSERT_NE(font, nullptr);
    FontMetrics m;
    get_platform_font_metrics(font, &m);
    EXPECT_EQ(m.height, 24);
    EXPECT_EQ(m.ascent + m.descent, 24);
    EXPECT_GT(m.descent, 0);
    EXPECT_EQ(m.ave_char_width, 12);
    GlyphMetrics g;
    long size = get_platform_glyph(font, 0xA4A4, &g, nullptr, 0);
    ASSERT_GT(size, 0);
    // Rounds the width up to a multiple of 4: 22 gives 24, and 24 stays 24.
    size_t pitch = (g.black_box_x + 3) & ~3u;
    EXPECT_EQ((size_t)size, pitch * g.black_box_y);
    EXPECT_LE(g.black_box_x, 24u);
    EXPECT_LE(g.black_box_y, 24u);
    // Two cells are 24 pixels wide; the bounds of 23 and 26 leave room for the rounding of a
    // scaled outline.
    EXPECT_GE(g.cell_inc_x, 23) << "a double-byte glyph spans two cells";
    EXPECT_LE(g.cell_inc_x, 26);
    // The top of the box may not rise above the ascent, or the glyph would leave its cell.
    EXPECT_LE(g.origin_y, m.ascent);
    std::vector<uint8_t> bits((size_t)size);
    ASSERT_EQ(get_platform_glyph(font, 0xA4A4, &g, bits.data(), bits.size()), size);
    int most = 0;
    for (uint8_t v : bits)
        most = std::max(most, (int)v);
    EXPECT_EQ(most, 64) << "grey levels 0..64";

    // Bold glyphs carry more ink than regular ones.
    PlatformFont *regular = create_platform_font("MingLiu", 12, 24, 400, 1);
    // The regular glyph may have a box of another size, so it gets its own size query and buffer,
    // and the ink is compared as a sum over each whole bitmap.
    GlyphMetrics gr;
    long regular_size = get_platform_glyph(regular, 0xA4A4, &gr, nullptr, 0);
    std::vector<uint8_t> regular_bits((size_t)regular_size);
    get_platform_glyph(regular, 0xA4A4, &gr, regular_bits.data(), regular_bits.size());
    long ink = 0, regular_ink = 0;
    for (uint8_t v : bits)
        ink += v;
    for (uint8_t v : regular_bits)
        regular_ink += v;
    EXPECT_GT(ink, regular_ink);
    destroy_platform_font(regular);
    destroy_platform_font(font);

    PlatformFont *big = create_platform_font("MingLiu", 24, 48, 700, 1);
    get_platform_font_metrics(big, &m);
    EXPECT_EQ(m.height, 48);
    destroy_platform_font(big);
    shut_down_fonts();
}

// "MingLiu" in any case is UMing's TW face, and a face file is opened once:
// not again for another size, weight, handle or name of the same face, nor by
// the face list. Skipped without UMing.
TEST_F(FontsTest, FreeTypeOpensEachFaceOnceAndMingLiuIsUMingTW)
{
    use_fake_fonts(0);
    int installed = 0;
    for (const PlatformFace &f : list_platform_faces())
        installed |= f.name == "AR PL UMing TW";
    // Drops whatever the installation check opened. Without this the face could still be open and
    // the first request below would not count as an open.
    shut_down_fonts();
    if (!installed)
        GTEST_SKIP() << "AR PL UMing TW is not installed";
    reset_platform_face_open_count();

    struct Request {
        const char *face;
        int cell_width, cell_height, weight;
    };
    // The first entry is the base; the others change the weight, the size, the width, the case of
    // the name, or use the face's real name. All must end at the same open face.
    const Request requests[] = {{"MingLiu", 12, 24, 700},        {"MingLiu", 12, 24, 400},
                                {"MingLiu", 24, 48, 700},        {"mingliu", 10, 24, 700},
                                {"MINGLIU", 12, 24, 700},        {"AR PL UMing TW", 14, 28, 400}};
    // Each handle is destroyed before the next request, so a count that stays at 1 shows that the
    // open face outlives its handles.
    for (int round = 0; round < 3; round++)
        for (const Request &r : requests) {
            SCOPED_TRACE(std::string(r.face) + " " + std::to_string(r.cell_width) + "x" +
                         std::to_string(r.cell_height));
            PlatformFont *font = create_platform_font(r.face, r.cell_width, r.cell_height, r.weight, 1);
            ASSERT_NE(font, nullptr);
            EXPECT_EQ(get_platform_font_family(font), "AR PL UMing TW");
            GlyphMetrics g;
            EXPECT_GT(get_platform_glyph(font, 0xA4A4, &g, nullptr, 0), 0);
            destroy_platform_font(font);
            EXPECT_EQ(platform_face_open_count(), 1);
        }

    // The face list opens each of its other faces at most once (two names of
    // one file and index share it) and UMing TW not again.
    int listed = (int)list_platform_faces().size();
    // Includes the single open from the loop above, hence at least 1. Names can share a face, so
    // the number listed is only an upper bound.
    int opened = platform_face_open_count();
    EXPECT_GE(opened, 1);
    EXPECT_LE(opened, listed);
    // A second listing must find every face already open.
    list_platform_faces();
    EXPECT_EQ(platform_face_open_count(), opened);
    shut_down_fonts();
}

// A glyph asked for again, among others of other sizes, weights and
// qualities, is the glyph its font gives when first asked: kept renders are
// told apart by all of what they were rendered for. On both backends (the
// real one only where UMing is installed).
TEST_F(FontsTest, GlyphsAskedForAgainAreThoseOfTheirOwnFont)
{
    struct Request {
        int cell_width, cell_height, weight, smooth;
        unsigned code;
    };
    // Most entries differ from the first in a single field: width, weight, smoothing or code. The
    // last shares everything but the code with the second. A key that left out one of these would
    // return another entry's render.
    const Request requests[] = {{12, 24, 700, 1, 0xA4A4}, {10, 24, 700, 1, 0xA4A4}, {12, 24, 400, 1, 0xA4A4},
                                {12, 24, 700, 0, 0xA4A4}, {14, 28, 700, 1, 0xA4A4}, {12, 24, 700, 1, 0xA4E5},
                                {4, 8, 700, 1, 0xA4A4},   {10, 24, 700, 1, 'A'}};
    struct Glyph {
        GlyphMetrics metrics;
        std::vector<uint8_t> bits;
    };
    // Fetches a glyph in the usual two steps, size first and then the bits. It returns nothing and
    // fills out instead, because the ASSERT macros need a function that returns void.
    auto fetch = [](const Request &r, Glyph *out) {
        PlatformFont *font = create_platform_font("MingLiu", r.cell_width, r.cell_height, r.weight, r.smooth);
        ASSERT_NE(font, nullptr);
        long size = get_platform_glyph(font, r.code, &out->metrics, nullptr, 0);
        ASSERT_GT(size, 0);
        out->bits.assign((size_t)size, 0);
        ASSERT_EQ(get_platform_glyph(font, r.code, &out->metrics, out->bits.data(), out->bits.size()), size);
        destroy_platform_font(font);
    };
    for (int fake : {1, 0}) {
        SCOPED_TRACE(fake ? "fake backend" : "FreeType");
        use_fake_fonts(fake);
        if (!fake) {
            int installed = 0;
            for (const PlatformFace &f : list_platform_faces())
                installed |= f.name == "AR PL UMing TW";
            if (!installed)
                continue;
        }
        // Each alone from a fresh start, then all of them in turn, twice.
        std::vector<Glyph> first(std::size(requests));
        // Shutting down before each request means no kept render can serve it, so first[i] is a
        // fresh render to compare with.
        for (size_t i = 0; i < std::size(requests); i++) {
            shut_down_fonts();
            fetch(requests[i], &first[i]);
        }
        shut_down_fonts();
        // The first round starts empty and fills up as it goes; the second asks again when renders
        // of all the other requests may be kept.
        for (int round = 0; round < 2; round++)
            for (size_t i = 0; i < std::size(requests); i++) {
                SCOPED_TRACE("request " + std::to_string(i) + " round " + std::to_string(round));
                Glyph again;
                fetch(requests[i], &again);
                EXPECT_EQ(memcmp(&again.metrics, &first[i].metrics, sizeof again.metrics), 0);
                EXPECT_EQ(again.bits, first[i].bits);
            }
        // Clears the state of this backend before the loop switches to the other.
        shut_down_fonts();
    }
    // The loop ends on the real backend, or skips it, so the fake one is put back here.
    use_fake_fonts(1);
}
