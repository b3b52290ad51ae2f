// Line breaking and the layout words of message_state.
#include "text/layout.h"

#include <cstring>

#include "common/config_record.h"
#include "platform/big5.h"
#include "text/fonts.h"
#include "text/message_state.h"
#include "text/page_record.h"

const char *get_message_face(int special_font)
{
    return special_font ? config_values.SpecialFontName : get_font_face_in_use();
}

void get_font_metrics(int cell_width, int cell_height, const char *face, FontMetrics *metrics)
{
    memset(metrics, 0, sizeof *metrics);
    if (get_cached_metrics(face, cell_width, cell_height, metrics))
        return;
    PlatformFont *font;
    if (!create_font(&font, cell_width, cell_height, 1, face))
        return;
    get_platform_font_metrics(font, metrics);
    destroy_platform_font(font);
}

// The size percent of a byte: a first layout leaves the parser's percent, a
// repeated one finds a packed word.
static int byte_size(uint32_t entry) { return entry > 511 ? layout_word_size(entry) : (int)entry; }

struct LineCells {
    int width;
    int height;
    int limit;
};

static LineCells current_cells()
{
    if (page_record.page_mode)
        return {14, 28, 728};
    return {12, 24, 624};
}

static int descent_of(int cell_width, int cell_height, const char *face)
{
    FontMetrics metrics;
    get_font_metrics(cell_width, cell_height, face, &metrics);
    return metrics.descent;
}

// The descents of the sizes a line has measured, so that each differing size
// is measured once per line (a size the glyph cache has not drawn yet would
// make a font for every byte of it).
struct LineDescents {
    enum { KEPT = 16 };
    int size[KEPT], descent[KEPT];
    int count;
};

static int descent_for_size(LineDescents *kept, int p, const LineCells &cells, const char *face)
{
    for (int i = 0; i < kept->count; i++)
        if (kept->size[i] == p)
            return kept->descent[i];
    int d = descent_of((int)(p * 0.01 * cells.width), (int)(p * 0.01 * cells.height), face);
    if (kept->count < LineDescents::KEPT) {
        kept->size[kept->count] = p;
        kept->descent[kept->count++] = d;
    }
    return d;
}

// Gives bytes first..last the words of line `line` whose largest size is m,
// all characters on one baseline.
static void lay_out_line(int first, int last, int m, int line, const LineCells &cells)
{
    MessageState &s = message_state;
    const char *face = get_message_face(s.special_font);
    int line_height = (int)(m * 0.01 * cells.height);
    int line_descent = descent_of((int)(m * 0.01 * cells.width), line_height, face);
    LineDescents kept = {};
    for (int k = first; k <= last; k++) {
        int p = byte_size(s.layout[k]);
        int h = (int)(p * 0.01 * cells.height);
        int y = line_height - h;
        if (p != m)
            y += descent_for_size(&kept, p, cells, face) - line_descent;
        s.layout[k] = make_layout_word(p, line, y, line_height);
    }
}

void layout_message_text()
{
    MessageState &s = message_state;
    const int length = (int)strnlen(s.text, MESSAGE_TEXT_BYTES - 1);
    const LineCells cells = current_cells();
    int line = 0, start = 0, x = 0, largest = 0;
    int i = 0;
    while (i < length) {
        if (s.text[i] == '\\' && i + 1 < length && s.text[i + 1] == 'n') {
            int ended = line;
            if (start != i) {
                lay_out_line(start, i - 1, largest, line, cells);
                line++;
            }
            s.layout[i] = s.layout[i + 1] = make_layout_word(0, ended, 0, 0);
            x = largest = 0;
            start = i + 2;
            i += 2;
            continue;
        }
        int first = i;
        int cells_of_char = 1;
        if (i + 1 < length && is_big5_pair((uint8_t)s.text[i], (uint8_t)s.text[i + 1])) {
            i++;
            cells_of_char = 2;
        }
        int p = byte_size(s.layout[i]);
        int advance = (int)(p * 0.01 * cells.width) * cells_of_char;
        x += advance;
        if (p > largest)
            largest = p;
        int last = i == length - 1;
        if (x >= cells.limit || last) {
            // A character past the limit moves on, unless it is the last of
            // the text or alone on its line.
            int moves = x > cells.limit && !last && first > start;
            int end = moves ? first - 1 : i;
            lay_out_line(start, end, largest, line, cells);
            line++;
            if (moves) {
                x = advance;
                largest = p;
            } else {
                x = largest = 0;
            }
            start = end + 1;
        }
        i++;
    }
}

int measure_layout_line(const char *text, int line, int *width, int *height, const uint32_t *words)
{
    *width = 0;
    *height = 0;
    int bytes = 0;
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    for (int i = 0; i < length; i++) {
        int l = layout_word_line(words[i]);
        if (l > line)
            break;
        if (l != line)
            continue;
        int size = layout_word_size(words[i]);
        *width += (int)(size * 0.01 * 12);
        if (size != 0)
            *height = layout_word_height(words[i]);
        bytes++;
    }
    return bytes;
}

int layout_char_x_in(const char *text, const uint32_t *words, int line, int k)
{
    int length = (int)strnlen(text, MESSAGE_TEXT_BYTES - 1);
    int x = 0;
    for (int i = 0; i < length && k > 0; i++) {
        uint32_t w = words[i];
        int size = layout_word_size(w);
        if (layout_word_line(w) != line || size == 0)
            continue;
        x += (int)(size * 0.01 * 12);
        k--;
    }
    return x;
}

int layout_char_x(int line, int k) { return layout_char_x_in(message_state.text, message_state.layout, line, k); }
