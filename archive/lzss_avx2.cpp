// The LZSS decoder's AVX2 part: groups are parsed two at a time into item
// lists (where each item's bytes come from and go to), then the items are
// copied without branches on their kind. Parsing a chunk of pairs before
// copying keeps the copies from waiting on the lists' stores.
// Only the decoder lives here (nothing inline from other headers after the
// target switch), so no AVX2 code can stand in for a function other files call.
#include <cstddef>
#include <cstdint>
#include <immintrin.h>

#include "archive/lzss.h"
#include "archive/lzss_avx2.h"
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#endif

namespace {

enum {
    // A pair's input: two flag bytes and at most 32 item bytes.
    PAIR_INPUT = 34,
    // A pair writes at most 16 x 17 bytes, each item as a 32-byte move; past
    // them it keeps its two groups' item bytes (the literals' source) and 32
    // zero bytes (the part of a move an item does not use).
    PAIR_LITERALS = 304,
    PAIR_ZEROS = PAIR_LITERALS + 32,
    PAIR_OUTPUT = PAIR_ZEROS + 32,
    CHUNK_PAIRS = 32,
};

enum { PAIR_ITEMS, PAIR_FILL };

// Parsed pairs. For item k of pair e, relative to the pair's output:
// far[e][k] is where its 32-byte move reads (the reference's source, the
// literal in the kept item bytes, or the zeros), fill[e][k] the byte a run
// repeats (or a zero), start[e][k] where it writes; back[e][k] is the ring
// distance less one, for references 2 to 16 bytes back.
struct PairChunk {
    alignas(32) int16_t far[CHUNK_PAIRS][16];
    alignas(32) int16_t fill[CHUNK_PAIRS][16];
    alignas(32) int16_t start[CHUNK_PAIRS][16];
    alignas(32) int16_t back[CHUNK_PAIRS][16];
    alignas(32) uint8_t item_bytes[CHUNK_PAIRS][32];
    size_t output_at[CHUNK_PAIRS];
    const uint8_t *fill_from[CHUNK_PAIRS]; // a pair of runs only: the byte they repeat
    uint32_t runs[CHUNK_PAIRS];            // two mask bits per item
    uint32_t nears[CHUNK_PAIRS];
    uint16_t total[CHUNK_PAIRS];
    uint8_t kind[CHUNK_PAIRS];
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

alignas(32) constexpr GroupShapes group_shapes = make_group_shapes();

// Byte j of a copy from d bytes back repeats source byte j mod d.
struct NearPatterns {
    uint8_t index[17][16];
};

constexpr NearPatterns make_near_patterns()
{
    NearPatterns p{};
    for (int d = 1; d <= 16; d++)
        for (int j = 0; j < 16; j++)
            p.index[d][j] = (uint8_t)(j % d);
    return p;
}

alignas(16) constexpr NearPatterns near_patterns = make_near_patterns();

// Adds the low half's last 16-bit lane to every lane of the high half (the
// second group follows the first), or takes the larger with max.
__m256i carry_into_high_half(__m256i v)
{
    const __m256i last_lane = _mm256_setr_epi8(14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15,
                                               14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15, 14, 15);
    return _mm256_shuffle_epi8(_mm256_permute2x128_si256(v, v, 0x08), last_lane);
}

// The groups at a and b (the one after a), written from written on, as pair e
// of the chunk; LITERALS 0 for two groups of references alone (their flag
// bytes 0), the common kind, which takes no shape from the tables. Returns 0,
// with nothing stored, when either holds the end reference. *last_own is one
// past the pair's last byte that is not a run's (0 for a pair of runs).
template <int LITERALS>
int parse_pair(const uint8_t *a, const uint8_t *b, size_t written, PairChunk *c, int e, unsigned *last_own)
{
    __m256i raw = _mm256_loadu2_m128i((const __m128i *)(b + 1), (const __m128i *)(a + 1));
    __m256i shape, literal;
    if (LITERALS) {
        shape = _mm256_loadu2_m128i((const __m128i *)group_shapes.value[b[0]],
                                    (const __m128i *)group_shapes.value[a[0]]);
        literal = _mm256_loadu2_m128i((const __m128i *)group_shapes.literal[b[0]],
                                      (const __m128i *)group_shapes.literal[a[0]]);
    } else {
        shape = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8,
                                 11, 10, 13, 12, 15, 14);
        literal = _mm256_setzero_si256();
    }
    __m256i value = _mm256_shuffle_epi8(raw, shape);
    // Lengths (a literal's 2 - 1), their running sums: where each item starts.
    __m256i length = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_and_si256(value, _mm256_set1_epi16(15)), _mm256_set1_epi16(2)), literal);
    __m256i sum = _mm256_add_epi16(length, _mm256_slli_si256(length, 2));
    sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 4));
    sum = _mm256_add_epi16(sum, _mm256_slli_si256(sum, 8));
    sum = _mm256_add_epi16(sum, carry_into_high_half(sum));
    __m256i start = _mm256_sub_epi16(sum, length);
    // Ring positions to distances: output byte k went to ring position (k + 1) mod 4096.
    __m256i position = _mm256_srli_epi16(value, 4);
    __m256i ring = _mm256_set1_epi16((short)(written & (LZSS_RING_SIZE - 1)));
    __m256i back = _mm256_and_si256(_mm256_sub_epi16(_mm256_add_epi16(ring, start), position),
                                    _mm256_set1_epi16(LZSS_RING_SIZE - 1));
    __m256i zero = _mm256_setzero_si256();
    if (_mm256_movemask_epi8(_mm256_andnot_si256(literal, _mm256_cmpeq_epi16(position, zero))))
        return 0;
    __m256i run = _mm256_andnot_si256(literal, _mm256_cmpeq_epi16(back, zero));
    __m256i short_back = _mm256_cmpeq_epi16(_mm256_min_epu16(back, _mm256_set1_epi16(15)), back);
    unsigned runs = (unsigned)_mm256_movemask_epi8(run);
    c->total[e] = (uint16_t)_mm256_extract_epi16(sum, 15);
    if (runs == 0xFFFFFFFFu) {
        c->kind[e] = PAIR_FILL;
        *last_own = 0;
        return 1;
    }
    c->kind[e] = PAIR_ITEMS;
    c->runs[e] = runs;
    c->nears[e] = (unsigned)_mm256_movemask_epi8(_mm256_andnot_si256(_mm256_or_si256(literal, run), short_back));
    __m256i zeros_at = _mm256_set1_epi16(PAIR_ZEROS);
    __m256i literal_at = _mm256_add_epi16(_mm256_srli_epi16(shape, 8),
                                          _mm256_setr_m128i(_mm_set1_epi16(PAIR_LITERALS),
                                                            _mm_set1_epi16(PAIR_LITERALS + 16)));
    __m256i far = _mm256_sub_epi16(_mm256_sub_epi16(start, back), _mm256_set1_epi16(1));
    far = _mm256_blendv_epi8(far, zeros_at, run);
    if (LITERALS)
        far = _mm256_blendv_epi8(far, literal_at, literal);
    // A run repeats the last byte of the item before it: one past that byte
    // is the running maximum of the other items' ends; 0 before the first
    // means the byte before the pair.
    __m256i own = _mm256_andnot_si256(run, sum);
    own = _mm256_max_epi16(own, _mm256_slli_si256(own, 2));
    own = _mm256_max_epi16(own, _mm256_slli_si256(own, 4));
    own = _mm256_max_epi16(own, _mm256_slli_si256(own, 8));
    own = _mm256_max_epi16(own, carry_into_high_half(own));
    *last_own = (uint16_t)_mm256_extract_epi16(own, 15);
    __m256i fill = _mm256_blendv_epi8(zeros_at, _mm256_sub_epi16(own, _mm256_set1_epi16(1)), run);
    _mm256_store_si256((__m256i *)c->far[e], far);
    _mm256_store_si256((__m256i *)c->fill[e], fill);
    _mm256_store_si256((__m256i *)c->start[e], start);
    _mm256_store_si256((__m256i *)c->back[e], back);
    _mm256_store_si256((__m256i *)c->item_bytes[e], raw);
    return 1;
}

// Any item: its source's 32 bytes, or its run byte repeated (the other part reads zeros).
void copy_item(uint8_t *dst, int far, int fill, int start)
{
    __m256i v = _mm256_or_si256(_mm256_loadu_si256((const __m256i *)(dst + far)), _mm256_set1_epi8((char)dst[fill]));
    _mm256_storeu_si256((__m256i *)(dst + start), v);
}

void copy_far(uint8_t *dst, int far, int start)
{
    _mm256_storeu_si256((__m256i *)(dst + start), _mm256_loadu_si256((const __m256i *)(dst + far)));
}

// A reference 2 to 16 bytes back, over what copy_item wrote: its source
// repeated by a shuffle (the bytes read past it are not used).
void copy_near(uint8_t *d, int distance)
{
    __m128i x = _mm_loadu_si128((const __m128i *)(d - distance));
    x = _mm_shuffle_epi8(x, _mm_load_si128((const __m128i *)near_patterns.index[distance]));
    _mm_storeu_si128((__m128i *)d, x);
    d[16] = d[16 - distance];
}

void copy_pair(uint8_t *dst, const PairChunk *c, int e)
{
    if (c->kind[e] == PAIR_FILL) {
        __m256i v = _mm256_set1_epi8((char)*c->fill_from[e]);
        for (unsigned i = 0; i < c->total[e]; i += 32)
            _mm256_storeu_si256((__m256i *)(dst + i), v);
        return;
    }
    _mm256_storeu_si256((__m256i *)(dst + PAIR_LITERALS), _mm256_load_si256((const __m256i *)c->item_bytes[e]));
    _mm256_storeu_si256((__m256i *)(dst + PAIR_ZEROS), _mm256_setzero_si256());
    const int16_t *far = c->far[e], *fill = c->fill[e], *start = c->start[e];
    unsigned runs = c->runs[e], nears = c->nears[e];
    if (nears == 0 && runs == 0) {
#pragma GCC unroll 16
        for (int k = 0; k < 16; k++)
            copy_far(dst, far[k], start[k]);
    } else if (nears == 0) {
        // Runs come in stretches: four items at a time, copies alone or runs
        // alone (of one byte, as nothing else comes between them) where they can.
#pragma GCC unroll 4
        for (int q = 0; q < 16; q += 4) {
            unsigned quad = (runs >> (2 * q)) & 0xFF;
            if (quad == 0) {
                for (int k = q; k < q + 4; k++)
                    copy_far(dst, far[k], start[k]);
            } else if (quad == 0xFF) {
                __m256i v = _mm256_set1_epi8((char)dst[fill[q]]);
                for (int k = q; k < q + 4; k++)
                    _mm256_storeu_si256((__m256i *)(dst + start[k]), v);
            } else {
                for (int k = q; k < q + 4; k++)
                    copy_item(dst, far[k], fill[k], start[k]);
            }
        }
    } else {
#pragma GCC unroll 16
        for (int k = 0; k < 16; k++) {
            copy_item(dst, far[k], fill[k], start[k]);
            if (nears >> (2 * k) & 1)
                copy_near(dst + start[k], c->back[e][k] + 1);
        }
    }
}

} // namespace

void decode_lzss_pairs_avx2(const uint8_t *packed, size_t packed_size, size_t *in, uint8_t *out, size_t out_size,
                            size_t *written)
{
    PairChunk chunk;
    size_t i = *in, w = *written;
    // The byte a pair of runs repeats: the last one written so far, kept
    // where an earlier item left it so that such pairs wait on no store.
    const uint8_t *origin = out + w - 1;
    for (int more = 1; more;) {
        int count = 0;
        for (; count < CHUNK_PAIRS; count++) {
            if (packed_size - i < PAIR_INPUT || out_size - w < PAIR_OUTPUT) {
                more = 0;
                break;
            }
            // A group of references (the common kind) is 17 bytes: a branch
            // rather than the count keeps the next group's place off the loads.
            size_t second = i + 17;
            if (packed[i] != 0)
                second -= (unsigned)__builtin_popcount(packed[i]);
            unsigned last_own;
            int parsed = (packed[i] | packed[second]) != 0
                             ? parse_pair<1>(packed + i, packed + second, w, &chunk, count, &last_own)
                             : parse_pair<0>(packed + i, packed + second, w, &chunk, count, &last_own);
            if (!parsed) {
                more = 0;
                break;
            }
            chunk.output_at[count] = w;
            if (chunk.kind[count] == PAIR_FILL)
                chunk.fill_from[count] = origin;
            else
                origin = out + w + last_own - 1;
            i = second + 17;
            if (packed[second] != 0)
                i -= (unsigned)__builtin_popcount(packed[second]);
            w += chunk.total[count];
        }
        for (int e = 0; e < count; e++)
            copy_pair(out + chunk.output_at[e], &chunk, e);
    }
    *in = i;
    *written = w;
}

#if defined(__clang__)
#pragma clang attribute pop
#endif
