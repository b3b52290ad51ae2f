// The AVX2 rows of 24-bit pixels.
#include "graphics/blend_rows.h"

#define BLEND_AVX2_KIND KIND_24
#define BLEND_AVX2_ROWS blend_rows_avx2_24
#include "graphics/blend_avx2_rows.h"
