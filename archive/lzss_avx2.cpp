// The LZSS decoder's AVX2 part: one group at a time, far from the buffers'
// ends. A group's items are parsed in vector lanes (a table per flag byte
// places each reference's two bytes in a lane and marks the literals):
// lengths, where each item starts, how far back it reads. Then each item is
// one 32-byte store without a branch on its kind (the bytes past its length
// are written over by the next item): a copy reads its source, a literal or a
// run repeats one byte. A group of runs alone is one fill; a group of copies
// none longer than 16 bytes moves 16 bytes an item.
// Only the decoder lives here (nothing inline from other headers after the
// target switch), so no AVX2 code can stand in for a function other files call.
#include <cstddef>
#include <cstdint>
#include <immintrin.h>
#include <utility>

#include "archive/lzss.h"
#include "archive/lzss_avx2.h"
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

enum {
    // A group's flag byte and 16 item bytes are loaded at once.
    GROUP_INPUT = 17,
    // A group writes at most 8 x 17 bytes; an item's store runs up to 32
    // past its start (at most 119), a group of runs fills 160. Past that the
    // group keeps 32 zero bytes (the part of a store an item does not use)
    // and its item bytes (the literals' source).
    GROUP_ZEROS = 160,
    GROUP_ITEM_BYTES = GROUP_ZEROS + 32,
    GROUP_OUTPUT = GROUP_ITEM_BYTES + 16,
};

// Per flag byte: the byte shuffle that puts each reference's two bytes in a
// 16-bit lane high byte first (a literal's byte alone in the high half), and
// -1 in the lanes of literals.
struct GroupShapes {
    uint8_t value[256][16];
    int16_t literal[256][8];
};

constexpr GroupShapes make_group_shapes()
{
    GroupShapes s{};
    for (int flags = 0; flags < 256; flags++) {
        int offset = 0;
        for (int k = 0; k < 8; k++) {
            if (flags >> k & 1) {
                s.value[flags][2 * k] = 0x80;
                s.value[flags][2 * k + 1] = (uint8_t)offset;
                s.literal[flags][k] = -1;
                offset += 1;
            } else {
                s.value[flags][2 * k] = (uint8_t)(offset + 1);
                s.value[flags][2 * k + 1] = (uint8_t)offset;
                offset += 2;
            }
        }
    }
    return s;
}

alignas(16) constexpr GroupShapes group_shapes = make_group_shapes();

// Byte j of a copy from d bytes back repeats source byte j mod d (both
// halves of the register hold the same 16 source bytes).
struct NearPatterns {
    uint8_t index[17][32];
};

constexpr NearPatterns make_near_patterns()
{
    NearPatterns p{};
    for (int d = 1; d <= 16; d++)
        for (int j = 0; j < 32; j++)
            p.index[d][j] = (uint8_t)(j % d);
    return p;
}

alignas(32) constexpr NearPatterns near_patterns = make_near_patterns();

// One group's items, relative to the group's output: start where each item
// writes; from where a copy reads (the zeros for the others); fill where the
// byte a literal or a run repeats is (a zero for copies); the running sums of
// the lengths; the runs. The kinds (runs, near copies, the end reference,
// items of 17 bytes) stay in vectors, a byte an item, until the group is
// written: held in general registers through the parse of the next group
// they would be spilled, and the spills would take the stores a group of
// runs is made of.
struct GroupItems {
    __m128i start, from, fill;
    __m128i sum, run;
    __m128i runs_nears, ends_longest;
    unsigned flags;
};

inline void parse_group(const uint8_t *group, size_t written, GroupItems *g)
{
    unsigned flags = group[0];
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    __m128i raw = _mm_loadu_si128((const __m128i *)(group + 1));
    __m128i shape = _mm_load_si128((const __m128i *)group_shapes.value[flags]);
    __m128i literal = _mm_load_si128((const __m128i *)group_shapes.literal[flags]);
    __m128i value = _mm_shuffle_epi8(raw, shape);
    // Lengths (a literal's 2 - 1) and their running sums: where each item starts.
    __m128i length = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(value, _mm_set1_epi16(15)), _mm_set1_epi16(2)), literal);
    __m128i sum = _mm_add_epi16(length, _mm_slli_si128(length, 2));
    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 8));
    __m128i start = _mm_sub_epi16(sum, length);
    // Output byte k went to ring position (k + 1) mod 4096: the distance back is this plus 1.
    __m128i position = _mm_srli_epi16(value, 4);
    __m128i ring = _mm_set1_epi16((short)(written & (LZSS_RING_SIZE - 1)));
    __m128i back =
        _mm_and_si128(_mm_sub_epi16(_mm_add_epi16(ring, start), position), _mm_set1_epi16(LZSS_RING_SIZE - 1));
    __m128i run = _mm_andnot_si128(literal, _mm_cmpeq_epi16(back, zero));
    __m128i overlap = _mm_andnot_si128(literal, _mm_cmpgt_epi16(_mm_sub_epi16(length, one), back));
    g->runs_nears = _mm_packs_epi16(run, _mm_andnot_si128(run, overlap));
    g->ends_longest = _mm_packs_epi16(_mm_andnot_si128(literal, _mm_cmpeq_epi16(position, zero)),
                                      _mm_cmpgt_epi16(length, _mm_set1_epi16(16)));
    g->start = start;
    g->from = _mm_sub_epi16(_mm_sub_epi16(start, back), one);
    g->sum = sum;
    g->flags = flags;
    g->run = run;
}

// For a group with literals or runs: their stores read the zeros, and where
// the byte each repeats is (the flag byte's shape found again in its table).
// A literal's byte is among the kept item bytes, at the place the shape took
// it from. A run repeats the last byte of the item before it, read where that
// item took it from (a copy's source, a literal's item byte), so that it does
// not wait on the store just made; a run before any other item of the group
// reads the byte before the group.
inline void place_repeats(GroupItems *g)
{
    const __m128i one = _mm_set1_epi16(1), zeros_at = _mm_set1_epi16(GROUP_ZEROS);
    const __m128i shape = _mm_load_si128((const __m128i *)group_shapes.value[g->flags]);
    const __m128i literal = _mm_load_si128((const __m128i *)group_shapes.literal[g->flags]);
    __m128i literal_at = _mm_add_epi16(_mm_srli_epi16(shape, 8), _mm_set1_epi16(GROUP_ITEM_BYTES));
    // One past each item's last source byte, carried forward over runs (0,
    // the byte before the group, ahead of the first other item).
    __m128i last = _mm_add_epi16(g->from, _mm_sub_epi16(g->sum, g->start));
    last = _mm_blendv_epi8(last, _mm_add_epi16(literal_at, one), literal);
    __m128i carry = g->run;
    last = _mm_blendv_epi8(last, _mm_slli_si128(last, 2), carry);
    carry = _mm_and_si128(carry, _mm_slli_si128(carry, 2));
    last = _mm_blendv_epi8(last, _mm_slli_si128(last, 4), carry);
    carry = _mm_and_si128(carry, _mm_slli_si128(carry, 4));
    last = _mm_blendv_epi8(last, _mm_slli_si128(last, 8), carry);
    g->from = _mm_blendv_epi8(g->from, zeros_at, _mm_or_si128(g->run, literal));
    __m128i fill = _mm_blendv_epi8(zeros_at, _mm_sub_epi16(last, one), g->run);
    g->fill = _mm_blendv_epi8(fill, literal_at, literal);
}

// A copy from 2 to 16 bytes back that overlaps itself: its source repeated.
inline void copy_near(uint8_t *dst, int distance)
{
    __m256i x = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)(dst - distance)));
    x = _mm256_shuffle_epi8(x, _mm256_load_si256((const __m256i *)near_patterns.index[distance]));
    _mm256_storeu_si256((__m256i *)dst, x);
}

// Every item as one store: its source's 32 bytes, or its byte repeated (the
// other part reads zeros).
// Lane K of a vector of eight offsets: taken from a general register that
// holds four of them, which is cheaper than taking each out of the vector.
template <int K>
inline int lane(__m128i v)
{
    uint64_t four = K < 4 ? (uint64_t)_mm_cvtsi128_si64(v) : (uint64_t)_mm_extract_epi64(v, 1);
    return (int16_t)(four >> (16 * (K % 4)));
}

template <int K>
inline void copy_item(uint8_t *dst, const GroupItems *g)
{
    int start = lane<K>(g->start);
    int from = lane<K>(g->from);
    int fill = lane<K>(g->fill);
    __m256i v = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(dst + from)), _mm256_set1_epi8((char)dst[fill]));
    _mm256_storeu_si256((__m256i *)(dst + start), v);
}

template <int K>
inline void copy_far(uint8_t *dst, const GroupItems *g)
{
    int start = lane<K>(g->start);
    int from = lane<K>(g->from);
    _mm256_storeu_si256((__m256i *)(dst + start), _mm256_loadu_si256((const __m256i *)(dst + from)));
}

// A copy of at most 16 bytes: half the store, which is what the copies of a
// finely textured picture mostly are.
template <int K>
inline void copy_short(uint8_t *dst, const GroupItems *g)
{
    int start = lane<K>(g->start);
    int from = lane<K>(g->from);
    _mm_storeu_si128((__m128i *)(dst + start), _mm_loadu_si128((const __m128i *)(dst + from)));
}

// Any item with a branch on its kind, near copies included.
template <int K>
inline void copy_item_or_near(uint8_t *dst, const GroupItems *g, unsigned nears)
{
    if (nears >> K & 1) {
        int start = lane<K>(g->start);
        int from = lane<K>(g->from);
        copy_near(dst + start, start - from);
    } else {
        copy_item<K>(dst, g);
    }
}

template <int... K>
inline void copy_items(uint8_t *dst, const GroupItems *g, std::integer_sequence<int, K...>)
{
    (copy_item<K>(dst, g), ...);
}

template <int... K>
inline void copy_fars(uint8_t *dst, const GroupItems *g, std::integer_sequence<int, K...>)
{
    (copy_far<K>(dst, g), ...);
}

template <int... K>
inline void copy_shorts(uint8_t *dst, const GroupItems *g, std::integer_sequence<int, K...>)
{
    (copy_short<K>(dst, g), ...);
}

template <int... K>
inline void copy_items_or_nears(uint8_t *dst, const GroupItems *g, unsigned nears, std::integer_sequence<int, K...>)
{
    (copy_item_or_near<K>(dst, g, nears), ...);
}

} // namespace

void decode_lzss_groups_avx2(const uint8_t *packed, size_t packed_size, size_t *in, uint8_t *out, size_t out_size,
                            size_t *written)
{
    size_t i = *in, w = *written;
    const auto eight = std::make_integer_sequence<int, 8>();
    if (packed_size - i < GROUP_INPUT || out_size - w < GROUP_OUTPUT)
        return;
    // Each group is parsed while the one before it is written, so that the
    // branch on a group's kind is decided by the time its stores come.
    GroupItems g, next;
    parse_group(packed + i, w, &g);
    for (;;) {
        unsigned runs_nears = (unsigned)_mm_movemask_epi8(g.runs_nears);
        unsigned ends_longest = (unsigned)_mm_movemask_epi8(g.ends_longest);
        if (ends_longest & 0xFF)
            break; // the careful loop ends the stream
        unsigned runs = runs_nears & 0xFF, nears = runs_nears >> 8;
        size_t next_i = i + GROUP_INPUT - (unsigned)__builtin_popcount(g.flags);
        size_t next_w = w + (uint16_t)_mm_extract_epi16(g.sum, 7);
        int more = packed_size - next_i >= GROUP_INPUT && out_size - next_w >= GROUP_OUTPUT;
        if (more)
            parse_group(packed + next_i, next_w, &next);
        uint8_t *dst = out + w;
        if ((runs_nears | g.flags) == 0) {
            if ((ends_longest >> 8) == 0)
                copy_shorts(dst, &g, eight);
            else
                copy_fars(dst, &g, eight);
        } else if (runs == 0xFF) {
            // Always five stores, the most a group can cover: a loop that
            // stopped at the group's length would branch differently from
            // one group of runs to the next.
            __m256i v = _mm256_set1_epi8((char)dst[-1]);
#pragma GCC unroll 5
            for (unsigned j = 0; j < GROUP_ZEROS; j += 32)
                _mm256_storeu_si256((__m256i *)(dst + j), v);
        } else {
            place_repeats(&g);
            _mm256_storeu_si256((__m256i *)(dst + GROUP_ZEROS), _mm256_setzero_si256());
            _mm_storeu_si128((__m128i *)(dst + GROUP_ITEM_BYTES), _mm_loadu_si128((const __m128i *)(packed + i + 1)));
            if (nears == 0)
                copy_items(dst, &g, eight);
            else
                copy_items_or_nears(dst, &g, nears, eight);
        }
        i = next_i;
        w = next_w;
        if (!more)
            break;
        g = next;
    }
    *in = i;
    *written = w;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
