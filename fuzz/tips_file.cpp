// Fuzzes the glossary file reader ("tips.dat" of the install folder) and the
// lookups, the folding and the tokenising of every page it accepts.
#include "text/glossary_texts.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KeywordTexts texts = {};
    if (!parse_tips_file(data, size, &texts))
        return 0;
    keyword_texts = texts;
    memset(keyword_state, 0, sizeof keyword_state);
    for (int c = 0; c < KEYWORD_CATEGORY_COUNT; c++)
        for (int i = 0; i < keyword_texts.count[c]; i++) {
            int id = (int)keyword_texts.ids[c][i];
            if (id < 0 || id >= KEYWORD_COUNT)
                __builtin_trap();
            int category, index;
            if (!find_keyword(id, &category, &index))
                __builtin_trap();
            char name[KEYWORD_PAGE_BYTES];
            strncpy(name, get_keyword_name(id), sizeof name - 1);
            name[sizeof name - 1] = '\0';
            fold_fullwidth_punctuation(name, sizeof name);
            // The pages as the detail window takes them, and one past them.
            for (uint32_t p = 0; p <= keyword_texts.page_count[id] && p < 64; p++) {
                char text[KEYWORD_PAGE_BYTES];
                strncpy(text, get_keyword_page_text(c, i, (int)p), sizeof text - 1);
                text[sizeof text - 1] = '\0';
                fold_fullwidth_punctuation(text, sizeof text);
                KeywordPage page;
                parse_keyword_text(text, &page);
                size_t n = strlen(page.text);
                for (size_t k = 0; k < n; k++)
                    if (page.colour[k] > 15 || page.link[k] < -1 || page.link[k] >= KEYWORD_COUNT)
                        __builtin_trap();
            }
        }
    free_keyword_texts(&keyword_texts);
    return 0;
}
