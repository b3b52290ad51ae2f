// Fonts and glyph bitmaps: what GDI fonts (CreateFontIndirectA,
// GetTextMetricsA, GetGlyphOutlineA with GGO_GRAY8_BITMAP) and the face
// enumeration gave the design, over FreeType and fontconfig.
// Guarantees: sizes follow GDI's rules (a font of cell W x H has cell height H,
// average width W, and a double-byte glyph advances two cells); grey bitmaps
// use levels 0..64 with rows padded to 4 bytes; weight 700 is emboldened. Each
// face file is opened once and each cell size made once, then kept until
// shut_down_fonts; creating and destroying a font handle costs no file access.
// The last few hundred glyphs rendered are kept, so a glyph drawn again soon
// is not rendered again.
// Engine-side names and text are Big5; the conversions happen here. A fake
// backend with built-in box glyphs makes tests independent of installed fonts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The font metrics the engine reads (TEXTMETRICA's fields in use).
struct FontMetrics {
    int32_t height;          // cell height: ascent + descent
    int32_t ascent;
    int32_t descent;
    int32_t ave_char_width;  // the cell width of the request
    int32_t max_char_width;
    int32_t weight;
};

// One glyph's placement (GLYPHMETRICS): the black box is the bitmap's size,
// the origin the offset of its top-left corner from the pen position on the
// baseline (y upwards), the increment the advance.
struct GlyphMetrics {
    uint32_t black_box_x;
    uint32_t black_box_y;
    int32_t origin_x;
    int32_t origin_y;
    int16_t cell_inc_x;
    int16_t cell_inc_y;
};

struct PlatformFont;

// A font of the Big5 face name at cell width x cell height (weight 400 or
// 700). smooth 0 gives two-level glyphs (0 or 64), as GDI's plain quality
// drew them. An unknown face falls back to fontconfig's best Traditional
// Chinese match; "MingLiu" means AR PL UMing TW. Null only when no outline
// face can be found at all.
PlatformFont *create_platform_font(const char *face, int cell_width, int cell_height, int weight, int smooth);

// Gives back a handle (the face and its size stay loaded for the next one).
void destroy_platform_font(PlatformFont *font);

// The font's metrics; 1, or 0 for a null font.
int get_platform_font_metrics(PlatformFont *font, FontMetrics *out);

// The grey bitmap of the character code (a double-byte Big5 code as
// lead * 256 + trail, a single byte as its value), as GetGlyphOutlineA gave
// it: with buffer null returns the bytes needed; otherwise fills metrics and,
// when size is enough, the buffer, and returns the bytes written. A glyph
// without ink needs 0 bytes (black box 0 x 0). -1 on failure.
long get_platform_glyph(PlatformFont *font, unsigned code, GlyphMetrics *metrics, uint8_t *buffer, size_t size);

// A selectable face (Big5 name). fixed_pitch: every double-byte glyph of the
// face has one advance (fontconfig reports no spacing for most CJK faces).
struct PlatformFace {
    std::string name;
    int outline;
    int fixed_pitch;
};

// The Traditional Chinese outline faces of the system (or of the fake
// backend), in fontconfig's order, each family once.
std::vector<PlatformFace> list_platform_faces();

// Frees every loaded face and size (game shut-down).
void shut_down_fonts();

// Switches to the fake backend (on 1) or back to FreeType. Fake faces:
// "FakeMing" and "FakeGothic" (fixed pitch) and "FakeSans" (not); any other
// name falls back to "FakeMing". A fake glyph is a full-ink box
// (one cell wide, or two for a double-byte code; none for the spaces) with
// ascent H - H / 6 and descent H / 6. The user-defined code 0xFA40 has no
// outline there (a glyph request fails), so tests can reach the fallbacks.
enum { FAKE_FONT_FAILING_CODE = 0xFA40 };
void use_fake_fonts(int on);

// Lets go of the glyphs kept from recent renders (shut_down_fonts and
// use_fake_fonts do so too), so a run that starts again finds none kept.
void forget_rendered_glyphs();

// Glyphs rendered by get_platform_glyph with a buffer since the last reset
// (both backends), so tests can see what the cache saved.
int platform_glyph_render_count();
void reset_platform_glyph_render_count();

// Face files the FreeType backend opened since the last reset (a face already
// loaded is not opened again), so tests can see that each is opened once.
int platform_face_open_count();
void reset_platform_face_open_count();

// Fonts asked of either backend since the last reset (each create call, made
// or refused), so tests can see how often a size is measured.
int platform_font_create_count();
void reset_platform_font_create_count();

// The family name (UTF-8) of the FreeType face a font draws with; empty for a
// fake or null font.
std::string get_platform_font_family(PlatformFont *font);
