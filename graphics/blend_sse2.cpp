// The vector rows of blend_planes built with SSE2 (every x86-64 processor).
#include "graphics/blend_kernels.h"

void blend_rows_sse2(const BlendJob &job)
{
    blend_rows<Lanes128<false>, Lanes128<false>>(job);
}
