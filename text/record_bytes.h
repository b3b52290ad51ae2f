// Little-endian cursors for the records that save files hold raw: one writer
// and one reader per record use these, so a layout reads the same on any host.
// The reader refuses to step past its buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct RecordWriter {
    uint8_t *bytes;
    size_t at;
};

inline void put_u8(RecordWriter *w, uint8_t v) { w->bytes[w->at++] = v; }
inline void put_u16(RecordWriter *w, uint16_t v)
{
    put_u8(w, (uint8_t)v);
    put_u8(w, (uint8_t)(v >> 8));
}
inline void put_u32(RecordWriter *w, uint32_t v)
{
    put_u16(w, (uint16_t)v);
    put_u16(w, (uint16_t)(v >> 16));
}
inline void put_i16(RecordWriter *w, int16_t v) { put_u16(w, (uint16_t)v); }
inline void put_i32(RecordWriter *w, int32_t v) { put_u32(w, (uint32_t)v); }
inline void put_bytes(RecordWriter *w, const void *src, size_t n)
{
    memcpy(w->bytes + w->at, src, n);
    w->at += n;
}

struct RecordReader {
    const uint8_t *bytes;
    size_t size;
    size_t at;
    int failed; // set once a read would pass the end; later reads give 0
};

inline int take(RecordReader *r, size_t n)
{
    if (r->failed || r->size - r->at < n) {
        r->failed = 1;
        return 0;
    }
    return 1;
}
inline uint8_t get_u8(RecordReader *r) { return take(r, 1) ? r->bytes[r->at++] : 0; }
inline uint16_t get_u16(RecordReader *r)
{
    uint16_t lo = get_u8(r);
    return (uint16_t)(lo | (get_u8(r) << 8));
}
inline uint32_t get_u32(RecordReader *r)
{
    uint32_t lo = get_u16(r);
    return lo | ((uint32_t)get_u16(r) << 16);
}
inline int16_t get_i16(RecordReader *r) { return (int16_t)get_u16(r); }
inline int32_t get_i32(RecordReader *r) { return (int32_t)get_u32(r); }
inline void get_bytes(RecordReader *r, void *dst, size_t n)
{
    if (!take(r, n)) {
        memset(dst, 0, n);
        return;
    }
    memcpy(dst, r->bytes + r->at, n);
    r->at += n;
}

// 1 when the n-byte field holds a terminating NUL.
inline int field_is_terminated(const char *field, size_t n) { return memchr(field, 0, n) != nullptr; }
