// Small helpers the scene's effects share: the rectangle test the compositor's
// refresh bits come from, and the little-endian doubles of saved records.
#pragma once
#include <cstdint>
#include <cstring>

#include "archive/little_endian.h"
#include "platform/surface.h"

// 1 when a and b share at least one pixel (both non-empty); b may be null.
inline int rects_meet(const Rect &a, const Rect *b)
{
    if (!b)
        return 0;
    int32_t left = a.left > b->left ? a.left : b->left, right = a.right < b->right ? a.right : b->right;
    int32_t top = a.top > b->top ? a.top : b->top, bottom = a.bottom < b->bottom ? a.bottom : b->bottom;
    return left < right && top < bottom;
}

// The bits 1, 2 and 4 for the rectangles r meets.
inline int refresh_bits(const Rect &r, const Rect *first, const Rect *second, const Rect *third)
{
    return (rects_meet(r, first) ? 1 : 0) | (rects_meet(r, second) ? 2 : 0) | (rects_meet(r, third) ? 4 : 0);
}

inline void write_double_le(uint8_t *p, double v)
{
    uint64_t bits;
    memcpy(&bits, &v, 8);
    write_u32_le(p, (uint32_t)bits);
    write_u32_le(p + 4, (uint32_t)(bits >> 32));
}

inline double read_double_le(const uint8_t *p)
{
    uint64_t bits = (uint64_t)read_u32_le(p) | ((uint64_t)read_u32_le(p + 4) << 32);
    double v;
    memcpy(&v, &bits, 8);
    return v;
}
