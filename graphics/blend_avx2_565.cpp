// The AVX2 rows of 16-bit 5-6-5 pixels.
#include "graphics/blend_rows.h"

#define BLEND_AVX2_KIND KIND_565
#define BLEND_AVX2_ROWS blend_rows_avx2_565
#include "graphics/blend_avx2_rows.h"
