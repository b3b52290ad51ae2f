// The AVX2 rows of blend_planes, by kind of pixel: each kind is built in a
// file of its own (graphics/blend_avx2_rows.h). The choice itself needs no
// AVX2; a kind the vectors do not serve takes the plain rule.
#include "graphics/blend_kernels.h"

void blend_rows_avx2(const BlendJob &job)
{
    switch (blend_kind(job)) {
    case KIND_32: return blend_rows_avx2_32(job);
    case KIND_565: return blend_rows_avx2_565(job);
    case KIND_555: return blend_rows_avx2_555(job);
    case KIND_24: return blend_rows_avx2_24(job);
    default: return blend_rows_plain(job);
    }
}
