// The page-mode record and its save layout. Owns page_record.
#include "text/page_record.h"

#include "text/record_bytes.h"

PageRecord page_record;

static_assert(sizeof(PageRecord) == PAGE_RECORD_BYTES);

static int32_t PageRecord::*const PAGE_FIELDS[] = {
    &PageRecord::page_window_type, &PageRecord::page_mode,     &PageRecord::mode_switch_fade,
    &PageRecord::page_text_x,      &PageRecord::page_lines,    &PageRecord::page_messages,
    &PageRecord::lines_counted,    &PageRecord::page_message_total,
};

void write_page_record(const PageRecord *record, uint8_t *out)
{
    RecordWriter w = {out, 0};
    for (auto field : PAGE_FIELDS)
        put_i32(&w, record->*field);
}

int read_page_record(const uint8_t *bytes, size_t size, PageRecord *out)
{
    RecordReader r = {bytes, size, 0, 0};
    PageRecord p;
    for (auto field : PAGE_FIELDS)
        p.*field = get_i32(&r);
    // A page holds a few lines of a few logged messages; more cannot have
    // been written and would place text far outside the screen.
    if (r.failed || p.page_lines < 0 || p.page_messages < 0 || p.page_message_total < 0 ||
        p.page_lines > PAGE_LINE_BOUND || p.page_messages > PAGE_LINE_BOUND)
        return 0;
    *out = p;
    return 1;
}
