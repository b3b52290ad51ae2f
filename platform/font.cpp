// Fonts over FreeType and fontconfig, and the fake backend of the tests.
// Owns the FreeType library, the loaded faces with their cell sizes, the
// name-to-face table and the glyphs rendered lately; handles are small
// records pointing into them.
#include "platform/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

#include "platform/big5.h"
#include "platform/files.h"

namespace {

struct SizeSlot {
    int cell_width;
    int cell_height;
    FT_Size size;
    FontMetrics metrics;
};

// One opened face, unique by file and index. It belongs to loaded_faces and is freed only in
// shut_down_fonts, so handles and the name table may hold plain pointers to it.
struct FaceSlot {
    std::string file;
    int index;
    FT_Face face;
    // Both are positive distances in font units, and their sum is never 0 because find_size
    // divides by it.
    long ascent_units;  // the Windows ascent and descent of the face (GDI's cell)
    long descent_units;
    long full_advance;  // advance of a double-byte glyph, in font units
    std::vector<SizeSlot *> sizes;
};

}

// The handle owns neither face nor size; many handles may share them.
struct PlatformFont {
    FaceSlot *face;   // null for a fake font
    SizeSlot *size;
    int fake_face;    // fake backend: index into fake_faces
    int weight;
    int smooth;
    // A copy of the size's metrics with this font's own weight, since fonts of different weights
    // share one SizeSlot.
    FontMetrics metrics;
};

static int fake_fonts_on;
static int glyph_render_count;
static int face_open_count;
static int font_create_count;
static FT_Library ft_library;
static int fontconfig_ready;
static std::vector<FaceSlot *> loaded_faces;
// Several names may lead to one face. The transparent comparison lets find_face look up a C string
// without building a std::string.
static std::map<std::string, FaceSlot *, std::less<>> faces_by_name;

// One rendered glyph and what it was rendered for.
struct RenderedGlyph {
    // Compared as an address and never followed. Glyphs must be forgotten before sizes are freed,
    // or a new size at the same address could match an old glyph.
    const SizeSlot *size; // null for a fake font
    int fake_face;
    int cell_width, cell_height;
    int weight;
    int smooth;
    unsigned code;
    GlyphMetrics metrics;
    std::vector<uint8_t> bitmap;
    int valid;
};

// The glyphs rendered lately, the oldest given up first: the size query and
// the fetch of one glyph (the GDI calling pattern) render it once, and text
// drawn again at a size the engine keeps no glyph cache for (speaker names,
// ruby, the special face) is not rendered again on every pass.
enum { RENDERED_GLYPH_COUNT = 256 };
static RenderedGlyph rendered_glyphs[RENDERED_GLYPH_COUNT];
// The place the next rendering takes. A hit does not move it, so glyphs leave in the order they
// were rendered, not by last use.
static int next_rendered_glyph;

static int renders_for(const RenderedGlyph &r, const PlatformFont *font, unsigned code)
{
    // The cell measures matter for fake fonts, whose size is null in every case and so cannot tell
    // them apart.
    return r.valid && r.code == code && r.size == font->size && r.fake_face == font->fake_face &&
           r.cell_width == font->metrics.ave_char_width && r.cell_height == font->metrics.height &&
           r.weight == font->weight && r.smooth == font->smooth;
}

// Every kept glyph let go with its bitmap's memory, and the next one rendered
// kept first, as at the start: what is kept, and where, follows from what was
// drawn since.
void forget_rendered_glyphs()
{
    for (RenderedGlyph &r : rendered_glyphs) {
        r.valid = 0;
        std::vector<uint8_t>().swap(r.bitmap);
    }
    next_rendered_glyph = 0;
}

// Double-byte characters whose advances tell a fixed-pitch face.
static const uint32_t PITCH_SAMPLES[] = {0x4E00, 0x4E2D, 0x6587, 0x9F8D, 0x3010, 0xFF01, 0x3002};

// ---- fake backend ----

static const char *const fake_faces[] = {"FakeMing", "FakeGothic", "FakeSans"};
// Runs parallel to fake_faces; the loops over both count to 3.
static const int fake_fixed_pitch[] = {1, 1, 0};

static int find_fake_face(const char *name)
{
    for (int i = 0; i < 3; i++)
        if (strcmp(name, fake_faces[i]) == 0)
            return i;
    // An unknown name gets the first fake face, so with fake fonts no name makes creation fail.
    return 0;
}

// A 12 by 24 cell gives descent 4, ascent 20 and a maximum width of 24; ascent and descent add up
// to the cell height.
static void make_fake_metrics(int cell_width, int cell_height, int weight, FontMetrics *m)
{
    m->height = cell_height;
    m->descent = cell_height / 6;
    m->ascent = cell_height - m->descent;
    m->ave_char_width = cell_width;
    m->max_char_width = 2 * cell_width;
    m->weight = weight;
}

static void render_fake_glyph(PlatformFont *font, unsigned code, RenderedGlyph *out)
{
    out->bitmap.clear();
    GlyphMetrics &g = out->metrics;
    memset(&g, 0, sizeof g);
    int cells = code > 0xFF ? 2 : 1;
    g.cell_inc_x = (int16_t)(cells * font->metrics.ave_char_width);
    // The two spaces have an advance but no box and no bitmap.
    if (code == 0x20 || code == 0xA140)
        return;
    int width = cells * font->metrics.ave_char_width - 2;
    int rows = font->metrics.ascent - 1;
    // Very small cells would give a width or row count of 0 or less; one pixel is the least.
    if (width < 1)
        width = 1;
    if (rows < 1)
        rows = 1;
    g.black_box_x = (uint32_t)width;
    g.black_box_y = (uint32_t)rows;
    g.origin_x = 1;
    g.origin_y = font->metrics.ascent - 1;
    // Rows are padded to a multiple of 4 bytes. Code 0xA440 in a 12 by 24 cell is 22 wide and 19
    // high, so its pitch is 24 and its bitmap 456 bytes.
    int pitch = (width + 3) & ~3;
    out->bitmap.assign((size_t)(pitch * rows), 0);
    for (int y = 0; y < rows; y++)
        memset(&out->bitmap[(size_t)(y * pitch)], 64, (size_t)width);
}

// ---- FreeType backend ----

static int start_font_libraries()
{
    // A failed start leaves the pointer null, so the next call tries again; a library already
    // running is not started twice.
    if (!ft_library && FT_Init_FreeType(&ft_library) != 0) {
        ft_library = nullptr;
        return 0;
    }
    if (!fontconfig_ready)
        fontconfig_ready = FcInit() ? 1 : 0;
    return fontconfig_ready;
}

static FaceSlot *open_face_file(const std::string &file, int index)
{
    // Different names can lead to the same file, which is opened once and shared. The font
    // libraries must be running before this call.
    for (FaceSlot *slot : loaded_faces)
        if (slot->file == file && slot->index == index)
            return slot;
    FT_Face face;
    if (FT_New_Face(ft_library, file.c_str(), index, &face) != 0)
        return nullptr;
    // Counted before the face is accepted, so a refused face counts too.
    face_open_count++;
    // Scaling needs outlines, and the glyph lookups below pass Unicode values.
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    FaceSlot *slot = new FaceSlot{file, index, face, 0, 0, 0, {}};
    TT_OS2 *os2 = (TT_OS2 *)FT_Get_Sfnt_Table(face, FT_SFNT_OS2);
    // FreeType marks a missing OS/2 table with version 0xFFFF.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        slot->ascent_units = os2->usWinAscent;
        slot->descent_units = os2->usWinDescent;
    } else {
        slot->ascent_units = face->ascender;
        // FreeType gives the descender as a negative number below the baseline, hence the sign
        // change.
        slot->descent_units = -face->descender;
    }
    if (slot->ascent_units + slot->descent_units <= 0) {
        // The last resort splits the em 7 to 1: 1000 units give 875 and 125.
        slot->ascent_units = face->units_per_EM * 7 / 8;
        slot->descent_units = face->units_per_EM - slot->ascent_units;
    }
    slot->full_advance = face->units_per_EM;
    // The ideograph for "one" stands for all double-byte characters. A face without it keeps the
    // full em as its advance.
    FT_UInt gi = FT_Get_Char_Index(face, 0x4E00);
    FT_Fixed advance;
    if (gi && FT_Get_Advance(face, gi, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0)
        slot->full_advance = advance;
    loaded_faces.push_back(slot);
    return slot;
}

// The face behind a Big5 name, asked of fontconfig once per name.
static FaceSlot *find_face(const char *face_name)
{
    // The table is searched by the name's exact bytes, so another letter case is a new entry and a
    // new question to fontconfig.
    auto known = faces_by_name.find(face_name);
    if (known != faces_by_name.end())
        return known->second;
    std::string family = big5_to_utf8(face_name);
    if (equal_ignoring_ascii_case(family, "MingLiu"))
        family = "AR PL UMing TW";
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8 *)family.c_str());
    FcPatternAddString(pattern, FC_LANG, (const FcChar8 *)"zh-tw");
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    // FcFontMatch expects both substitutions to have been made. It looks for the nearest font, so
    // an uninstalled family can still yield a face.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FaceSlot *slot = nullptr;
    FcChar8 *file;
    int index = 0;
    // The file string belongs to match, so the face is opened before match is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        slot = open_face_file((const char *)file, index);
    }
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    // Only a success is remembered; a name that failed is asked again next time.
    if (slot)
        faces_by_name.emplace(face_name, slot);
    return slot;
}

// The size object of a cell: GDI scales the Windows ascent plus descent to
// the cell height and the average width (half a double-byte advance) to the
// cell width.
static SizeSlot *find_size(FaceSlot *slot, int cell_width, int cell_height)
{
    for (SizeSlot *s : slot->sizes)
        if (s->cell_width == cell_width && s->cell_height == cell_height)
            return s;
    FT_Size size;
    if (FT_New_Size(slot->face, &size) != 0)
        return nullptr;
    // FT_Request_Size works on the face's active size, so the new one must be activated first.
    FT_Activate_Size(size);
    double em = slot->face->units_per_EM;
    double cell_units = (double)(slot->ascent_units + slot->descent_units);
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    // Requests are in 1/64 pixel and scale the em. With an em and full advance of 1000, ascent
    // plus descent of 1200 and a 12 by 24 cell, the width is 1536 (24 pixels) and the height 1280
    // (20 pixels).
    request.width = (FT_Long)llround(2.0 * cell_width * 64.0 * em / (double)slot->full_advance);
    request.height = (FT_Long)llround(cell_height * 64.0 * em / cell_units);
    // 64 is one whole pixel, the least asked for in either direction.
    if (request.width < 64)
        request.width = 64;
    if (request.height < 64)
        request.height = 64;
    if (FT_Request_Size(slot->face, &request) != 0) {
        FT_Done_Size(size);
        return nullptr;
    }
    SizeSlot *s = new SizeSlot{cell_width, cell_height, size, {}};
    s->metrics.height = cell_height;
    s->metrics.ascent = (int32_t)floor(cell_height * (double)slot->ascent_units / cell_units + 0.5);
    // Descent is the remainder, not rounded by itself, so the two always fill the cell. Units of
    // 900 and 300 at height 24 give 18 and 6.
    s->metrics.descent = cell_height - s->metrics.ascent;
    s->metrics.ave_char_width = cell_width;
    s->metrics.max_char_width = 2 * cell_width;
    slot->sizes.push_back(s);
    return s;
}

// Decodes the first character only. Each form checks the length before reading further bytes, and
// an empty string gives 0. E4 B8 80 becomes 0x4000 + 0xE00 + 0 = 0x4E00.
static uint32_t decode_utf8(const std::string &s)
{
    const unsigned char *p = (const unsigned char *)s.c_str();
    if (p[0] < 0x80)
        return p[0];
    if ((p[0] & 0xE0) == 0xC0 && s.size() >= 2)
        return (uint32_t)(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && s.size() >= 3)
        return (uint32_t)(p[0] & 0x0F) << 12 | (uint32_t)(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    if ((p[0] & 0xF8) == 0xF0 && s.size() >= 4)
        return (uint32_t)(p[0] & 0x07) << 18 | (uint32_t)(p[1] & 0x3F) << 12 | (uint32_t)(p[2] & 0x3F) << 6 |
               (p[3] & 0x3F);
    return 0xFFFD;
}

// Unicode of a Big5 character code (the single bytes 0x80..0xFF have none).
static uint32_t code_to_unicode(unsigned code)
{
    if (code < 0x80)
        return code;
    if (code < 0x100)
        return 0xFFFD;
    // The lead byte is the high half of the code: 0xA440 becomes A4 40, which is U+4E00.
    char pair[2] = {(char)(code >> 8), (char)(code & 0xFF)};
    return decode_utf8(big5_to_utf8(pair, 2));
}

static int render_freetype_glyph(PlatformFont *font, unsigned code, RenderedGlyph *out)
{
    out->bitmap.clear();
    FT_Face face = font->face->face;
    // All sizes of a face share it, and the last one used may belong to another font, so this
    // font's size is activated before each load.
    FT_Activate_Size(font->size->size);
    // A character the face lacks gives index 0, and the face's missing-glyph shape is rendered
    // instead of failing.
    FT_UInt gi = FT_Get_Char_Index(face, code_to_unicode(code));
    // Embedded bitmaps are refused so that an outline is there to embolden, and the hinting target
    // matches the render mode used below.
    FT_Int32 load = FT_LOAD_NO_BITMAP | (font->smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, gi, load) != 0)
        return 0;
    FT_GlyphSlot glyph = face->glyph;
    // A face that is already bold is not thickened again. This must come between load and render,
    // while the glyph is still an outline.
    if (glyph->format == FT_GLYPH_FORMAT_OUTLINE && font->weight >= 700 && !(face->style_flags & FT_STYLE_FLAG_BOLD)) {
        // GDI's synthetic bold: about one pixel at the 24-pixel cell.
        FT_Pos strength = FT_MulFix(face->units_per_EM, face->size->metrics.y_scale) / 24;
        FT_Outline_Embolden(&glyph->outline, strength);
    }
    if (FT_Render_Glyph(glyph, font->smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return 0;
    const FT_Bitmap &bitmap = glyph->bitmap;
    GlyphMetrics &g = out->metrics;
    memset(&g, 0, sizeof g);
    // Adding 32 rounds 1/64 pixels to the nearest whole one: 1500 gives 23 and 1536 gives 24.
    g.cell_inc_x = (int16_t)((glyph->advance.x + 32) >> 6);
    // A blank glyph such as a space is a success with an advance and an empty bitmap.
    if (bitmap.width == 0 || bitmap.rows == 0)
        return 1;
    g.black_box_x = bitmap.width;
    g.black_box_y = bitmap.rows;
    g.origin_x = glyph->bitmap_left;
    g.origin_y = glyph->bitmap_top;
    size_t pitch = (bitmap.width + 3) & ~3u;
    out->bitmap.assign(pitch * bitmap.rows, 0);
    for (unsigned y = 0; y < bitmap.rows; y++) {
        const unsigned char *row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
        uint8_t *levels = &out->bitmap[y * pitch];
        for (unsigned x = 0; x < bitmap.width; x++) {
            // Monochrome rows hold eight pixels a byte, leftmost in the highest bit: x = 10 is bit
            // 5 of byte 1.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                levels[x] = (row[x >> 3] >> (7 - (x & 7)) & 1) ? 64 : 0;
            else
                levels[x] = (uint8_t)((row[x] * 64 + 127) / 255);
        }
    }
    return 1;
}

// ---- the interface ----

PlatformFont *create_platform_font(const char *face, int cell_width, int cell_height, int weight, int smooth)
{
    if (cell_width <= 0 || cell_height <= 0)
        return nullptr;
    // Counted before the face is sought, so a failed creation counts, while a refused cell size
    // does not.
    font_create_count++;
    PlatformFont *font = new PlatformFont{nullptr, nullptr, 0, weight, smooth, {}};
    if (fake_fonts_on) {
        font->fake_face = find_fake_face(face);
        make_fake_metrics(cell_width, cell_height, weight, &font->metrics);
        return font;
    }
    FaceSlot *slot = start_font_libraries() ? find_face(face) : nullptr;
    SizeSlot *size = slot ? find_size(slot, cell_width, cell_height) : nullptr;
    if (!size) {
        delete font;
        return nullptr;
    }
    font->face = slot;
    font->size = size;
    font->metrics = size->metrics;
    font->metrics.weight = weight;
    return font;
}

// The face and size stay loaded for the next font that asks for them.
void destroy_platform_font(PlatformFont *font)
{
    delete font;
}

int get_platform_font_metrics(PlatformFont *font, FontMetrics *out)
{
    if (!font)
        return 0;
    *out = font->metrics;
    return 1;
}

// The rendered glyph of the code in the font: a kept one, else rendered now
// in place of the oldest. Null when it cannot be rendered.
static const RenderedGlyph *find_rendered_glyph(PlatformFont *font, unsigned code)
{
    for (const RenderedGlyph &r : rendered_glyphs)
        if (renders_for(r, font, code))
            return &r;
    RenderedGlyph &r = rendered_glyphs[next_rendered_glyph];
    // Rendering overwrites the slot's bitmap even when it fails, so the old glyph is disowned
    // first.
    r.valid = 0;
    int ok = 1;
    // The font's own face decides, not the current switch, so a font keeps the backend it was
    // created with.
    if (font->face)
        ok = render_freetype_glyph(font, code, &r);
    else if (code == FAKE_FONT_FAILING_CODE)
        ok = 0;
    else
        render_fake_glyph(font, code, &r);
    if (!ok)
        return nullptr;
    r.size = font->size;
    r.fake_face = font->fake_face;
    r.cell_width = font->metrics.ave_char_width;
    r.cell_height = font->metrics.height;
    r.weight = font->weight;
    r.smooth = font->smooth;
    r.code = code;
    r.valid = 1;
    // Reached only after a success; a failed rendering leaves its slot to be tried next.
    next_rendered_glyph = (next_rendered_glyph + 1) % RENDERED_GLYPH_COUNT;
    return &r;
}

long get_platform_glyph(PlatformFont *font, unsigned code, GlyphMetrics *metrics, uint8_t *buffer, size_t size)
{
    if (!font)
        return -1;
    // The slot may be reused by a later rendering, so its contents are copied out within this
    // call.
    const RenderedGlyph *r = find_rendered_glyph(font, code);
    if (!r)
        return -1;
    if (metrics)
        *metrics = r->metrics;
    size_t needed = r->bitmap.size();
    // Without a buffer the answer is the size needed, which is 0 for a blank glyph. A caller asks
    // once for the size and again with a buffer, and the second call finds the glyph kept.
    if (!buffer)
        return (long)needed;
    if (size < needed)
        return -1;
    memcpy(buffer, r->bitmap.data(), needed);
    // Counts copies into a buffer, including those served from kept glyphs; size queries are not
    // counted.
    glyph_render_count++;
    return (long)needed;
}

static int face_has_fixed_pitch(FaceSlot *slot)
{
    FT_Fixed first = 0;
    int found = 0;
    for (uint32_t ch : PITCH_SAMPLES) {
        FT_UInt gi = FT_Get_Char_Index(slot->face, ch);
        FT_Fixed advance;
        // A character the face lacks says nothing about its pitch and is passed over.
        if (!gi || FT_Get_Advance(slot->face, gi, FT_LOAD_NO_SCALE, &advance) != 0)
            continue;
        if (found++ == 0)
            first = advance;
        else if (advance != first)
            return 0;
    }
    // A single advance has nothing to be compared with, so at least two samples must be present
    // and equal.
    return found >= 2;
}

std::vector<PlatformFace> list_platform_faces()
{
    std::vector<PlatformFace> list;
    if (fake_fonts_on) {
        for (int i = 0; i < 3; i++)
            list.push_back({fake_faces[i], 1, fake_fixed_pitch[i]});
        return list;
    }
    if (!start_font_libraries())
        return list;
    FcPattern *pattern = FcNameParse((const FcChar8 *)":lang=zh-tw:outline=true");
    FcObjectSet *objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_OUTLINE, (char *)nullptr);
    FcFontSet *set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set && i < set->nfont; i++) {
        FcChar8 *family, *file;
        int index = 0;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
            FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
        std::string name = utf8_to_big5((const char *)family);
        int seen = 0;
        // The first usable file of a family stands for it. The check comes before the open, so its
        // other styles are not opened here.
        for (const PlatformFace &f : list)
            seen |= f.name == name;
        if (seen)
            continue;
        FaceSlot *slot = open_face_file((const char *)file, index);
        // The name is not listed yet, so a later file of the same family can still take its place.
        if (!slot)
            continue;
        // A listed name is then found by find_face without asking fontconfig. emplace leaves an
        // entry that is already there as it is.
        faces_by_name.emplace(name, slot);
        list.push_back({name, 1, face_has_fixed_pitch(slot)});
    }
    if (set)
        FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return list;
}

void shut_down_fonts()
{
    // The sizes the kept glyphs name go now.
    forget_rendered_glyphs();
    // Sizes go before their face and faces before the library, since each belongs to the next.
    for (FaceSlot *slot : loaded_faces) {
        for (SizeSlot *s : slot->sizes) {
            FT_Done_Size(s->size);
            delete s;
        }
        FT_Done_Face(slot->face);
        delete slot;
    }
    loaded_faces.clear();
    faces_by_name.clear();
    if (ft_library)
        FT_Done_FreeType(ft_library);
    // Cleared along with fontconfig_ready, so that start_font_libraries can start both again.
    ft_library = nullptr;
    if (fontconfig_ready)
        FcFini();
    fontconfig_ready = 0;
}

void use_fake_fonts(int on)
{
    // Applies to fonts created and lists made from now on; existing fonts are not converted.
    fake_fonts_on = on;
    forget_rendered_glyphs();
}

int platform_glyph_render_count() { return glyph_render_count; }
void reset_platform_glyph_render_count() { glyph_render_count = 0; }

int platform_face_open_count() { return face_open_count; }
void reset_platform_face_open_count() { face_open_count = 0; }

int platform_font_create_count() { return font_create_count; }
void reset_platform_font_create_count() { font_create_count = 0; }

std::string get_platform_font_family(PlatformFont *font)
{
    if (!font || !font->face || !font->face->face->family_name)
        return std::string();
    // The name FreeType read from the opened file, which can differ from the one asked for when
    // fontconfig chose a substitute.
    return font->face->face->family_name;
}
