// The glossary's texts from "tips.dat" in the install folder (keyword names
// and pages in ten category lists), the folding of full-width punctuation
// and the tokenising of a page into text, colours and link ids.
// Owns `keyword_texts`.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/keywords.h"

enum {
    KEYWORD_CATEGORY_COUNT = 10,
    KEYWORD_PAGE_BYTES = 1024, // a tokenised page holds at most 1023 bytes
    TIPS_TABLE_BYTES = 4 * KEYWORD_COUNT,
    TIPS_FILE_MAX_BYTES = 4 << 20, // 257 keywords' names and pages fit many times over
};

struct KeywordTexts {
    char *blob;         // the text block, with one NUL added past its end
    uint32_t blob_size; // L, the block's length in the file
    int32_t count[KEYWORD_CATEGORY_COUNT];
    uint32_t *ids[KEYWORD_CATEGORY_COUNT]; // each list in display order (malloc'd)
    uint32_t name_offset[KEYWORD_COUNT];
    uint32_t page_count[KEYWORD_COUNT];
};

extern KeywordTexts keyword_texts;

// A tokenised page: text with a colour index and a link id (-1 none) per byte.
struct KeywordPage {
    char text[KEYWORD_PAGE_BYTES];
    uint8_t colour[KEYWORD_PAGE_BYTES];
    int16_t link[KEYWORD_PAGE_BYTES];
};

// Parses a whole "tips.dat" (size bytes) into *out, which is emptied first.
// 1, or 0 with *out empty when the file is damaged: a block length past the
// file, a list that runs past the tables, a keyword id above 256, page
// counts a block of that size cannot hold.
int parse_tips_file(const uint8_t *bytes, size_t size, KeywordTexts *out);

// Reads "%s\\tips.dat" of the install folder into keyword_texts (game
// start-up). A missing file gives an empty glossary; a damaged one (or one
// that is no regular file of at most TIPS_FILE_MAX_BYTES) too, with a line on
// standard error. 1 when the glossary has texts.
int load_tips_file();

// Frees what *texts holds and empties it.
void free_keyword_texts(KeywordTexts *texts);

// The first list position of keyword id: 1 with (category, index), or 0
// with both -1.
int find_keyword(int id, int *category, int *index);

// The keyword's name ("" when the glossary has none for the id).
const char *get_keyword_name(int id);

// Page `page` (from 0) of the keyword at (category, index): the (page + 1)-th
// string after its name in the text block; "" when there is none or the
// keyword has fewer pages.
const char *get_keyword_page_text(int category, int index, int page);

// Replaces the full-width punctuation codes of the text by their single-byte
// forms, copying escape codes and every other character whole; the result
// stays within capacity bytes (a character that does not fit is dropped
// with the rest).
void fold_fullwidth_punctuation(char *text, size_t capacity);

// Tokenises a page: the markup removed, colour 15 and no link to start; a
// colour code sets the colour, a link start and end bracket the bytes of a
// link (a valid keyword still unseen becomes met). page->text gets the
// result (at most 1023 bytes).
void parse_keyword_text(const char *text, KeywordPage *page);
