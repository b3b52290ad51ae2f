// The record of one blend over a clipped area, shared by the plain rule
// (graphics/blend_plain.h) and the vector rows (SSE2 and AVX2 builds of
// graphics/blend_kernels.h). Kept free of inline code, so that the AVX2 file
// emits nothing that other files could pick up.
#pragma once
#include <cstdint>

struct BlendChannel {
    uint32_t mask;
    int shift;
    int max;
};

struct BlendJob {
    int bytes;
    BlendChannel channels[3];  // red, green, blue
    uint8_t *dst;
    const uint8_t *src1, *src2, *mask;
    int dst_pitch, src1_pitch, src2_pitch, mask_pitch;
    int width, height;
    int alpha;                 // 0..255 (global)
    int mode;                  // BlendMode bits
    uint32_t key, key_bits;
};

// Blend every row of the job: vectors while whole registers remain, then the
// plain rule for the last pixels of each row. The SSE2 rows run on every
// x86-64 processor; the AVX2 rows take the wide registers first, then the
// 128-bit ones.
void blend_rows_sse2(const BlendJob &job);
void blend_rows_avx2(const BlendJob &job);
// The AVX2 rows of one kind of pixel each, which blend_rows_avx2 chooses.
void blend_rows_avx2_32(const BlendJob &job);
void blend_rows_avx2_565(const BlendJob &job);
void blend_rows_avx2_555(const BlendJob &job);
void blend_rows_avx2_24(const BlendJob &job);
