// Fuzzes the LZSS decoder (the AVX2 one where the processor has it, and the
// SSE2 one) with arbitrary streams and output sizes against a plain
// byte-by-byte ring decoder (same result, same count, same bytes), and checks
// that the encoder's stream of the same bytes decodes back to them.
#include "archive/lzss.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The stream decoded through a 4096-byte ring, one byte at a time: the first
// output byte goes to ring position 1. Counts only whole items in *produced.
static int decode_through_ring(const uint8_t *packed, size_t packed_size, uint8_t *out, size_t out_size,
                               size_t *produced)
{
    static uint8_t ring[LZSS_RING_SIZE];
    memset(ring, 0, sizeof ring);
    unsigned r = 1;
    size_t in = 0, written = 0;
    *produced = 0;
    for (;;) {
        if (in >= packed_size)
            return 0;
        unsigned flags = packed[in++];
        for (int item = 0; item < 8; item++, flags >>= 1) {
            if (flags & 1) {
                if (in >= packed_size || written >= out_size)
                    return 0;
                ring[r] = out[written++] = packed[in++];
                r = (r + 1) % LZSS_RING_SIZE;
            } else {
                if (packed_size - in < 2)
                    return 0;
                unsigned position = (packed[in] << 4) | (packed[in + 1] >> 4);
                unsigned length = (packed[in + 1] & 15) + 2;
                in += 2;
                if (position == 0)
                    return 1;
                if (out_size - written < length)
                    return 0;
                for (unsigned j = 0; j < length; j++) {
                    ring[r] = out[written++] = ring[position];
                    r = (r + 1) % LZSS_RING_SIZE;
                    position = (position + 1) % LZSS_RING_SIZE;
                }
            }
            *produced = written;
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the room the decoder gets.
    size_t room = (size_t)(data[0] | (data[1] << 8)) * 4;
    std::vector<uint8_t> expected(room);
    size_t expected_produced = 0;
    int expected_ok = decode_through_ring(data + 2, size - 2, expected.data(), expected.size(), &expected_produced);
    int avx2 = lzss_decoder.avx2_usable;
    for (int pass = 0; pass < 2; pass++) {
        lzss_decoder.avx2_usable = pass == 0 ? avx2 : 0;
        std::vector<uint8_t> out(room);
        size_t produced = 0;
        int ok = decode_lzss(data + 2, size - 2, out.data(), out.size(), &produced);
        if (produced > room || ok != expected_ok || produced != expected_produced ||
            (produced > 0 && memcmp(out.data(), expected.data(), produced) != 0))
            __builtin_trap();
    }
    lzss_decoder.avx2_usable = avx2;

    char *packed = nullptr;
    size_t packed_size = 0;
    FILE *f = open_memstream(&packed, &packed_size);
    uint32_t written = encode_lzss(data, f, (uint32_t)size);
    fclose(f);
    std::vector<uint8_t> back(size);
    size_t produced = 0;
    if (written != packed_size || !decode_lzss((const uint8_t *)packed, packed_size, back.data(), size, &produced) ||
        produced != size || memcmp(back.data(), data, size) != 0)
        __builtin_trap();
    free(packed);
    return 0;
}
