// The AVX2 rows of 16-bit 5-5-5 pixels.
#include "graphics/blend_rows.h"

#define BLEND_AVX2_KIND KIND_555
#define BLEND_AVX2_ROWS blend_rows_avx2_555
#include "graphics/blend_avx2_rows.h"
