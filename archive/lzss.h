// The LZSS coder of every image: a 4096-byte ring, matches of 2 to 17 bytes
// named by their absolute ring position, flag bytes announcing eight items.
// The encoder owns its ring and search tree (file-static, not reentrant; the
// save writer on the window thread is its only user); the decoder keeps
// nothing between calls and may run anywhere.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

enum {
    LZSS_RING_SIZE = 4096,
    LZSS_MATCH_MAX = 17,
};

// The longest stream that decodes to length bytes: every item a literal, a
// flag byte for each eight items, the two-byte end reference last.
constexpr uint64_t lzss_packed_bound(uint64_t length)
{
    return length + length / 8 + 3;
}

// Which decoder runs: the AVX2 one where the processor has it (found at
// start-up); tests switch it off to check the SSE2 one.
struct LzssDecoder {
    int avx2_usable;
};
extern LzssDecoder lzss_decoder;

// Decodes the stream of packed_size bytes at packed into out, which holds
// out_size bytes; stores the number of bytes written in *produced. Returns 1
// when the stream ended with its end reference; 0 when it is damaged: it runs
// out of input before the end reference or would write more than out_size
// bytes (nothing is ever read or written past either buffer). Bytes of out
// past *produced may have been written over; callers clear what they keep.
int decode_lzss(const uint8_t *packed, size_t packed_size, uint8_t *out, size_t out_size, size_t *produced);

// Writes the compressed stream of length input bytes, end reference included,
// at out's current position. Returns the number of bytes written (at least 3),
// or 0 when writing failed. The output for a given input is part of the save
// format: the match search follows its fixed tree rules exactly.
uint32_t encode_lzss(const uint8_t *input, FILE *out, uint32_t length);
