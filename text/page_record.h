// The page-mode record (instance page_record): whether the full-screen page
// mode is on and how full its page is. The message instructions keep its
// counters; the markup and the layout read page_mode. Saved raw, 32 bytes.
#pragma once
#include <cstddef>
#include <cstdint>

enum { PAGE_RECORD_BYTES = 32, PAGE_LINE_BOUND = 1024 };

struct PageRecord {
    int32_t page_window_type;
    int32_t page_mode;
    int32_t mode_switch_fade;
    int32_t page_text_x;
    int32_t page_lines;
    int32_t page_messages;
    int32_t lines_counted;
    int32_t page_message_total;
};

extern PageRecord page_record;

void write_page_record(const PageRecord *record, uint8_t *out);

// 1 and *out filled, or 0 with *out untouched (counts must not be negative).
int read_page_record(const uint8_t *bytes, size_t size, PageRecord *out);
