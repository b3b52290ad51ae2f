// The AVX2 rows of 32-bit XRGB pixels.
#include "graphics/blend_rows.h"

#define BLEND_AVX2_KIND KIND_32
#define BLEND_AVX2_ROWS blend_rows_avx2_32
#include "graphics/blend_avx2_rows.h"
