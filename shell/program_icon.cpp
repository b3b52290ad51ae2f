// The program's icon, drawn by hand at each size as a map of colour letters:
// small icons are not scaled down from the large one, so that every line of
// the 16 x 16 picture still falls on whole pixels.
#include "shell/program_icon.h"

#include <cstring>

static const char *const ICON_32[PROGRAM_ICON_LARGE] = {
    "................................",
    "................................",
    "................................",
    "...kkkkkkkkkkkk.................",
    "...kssssssssssk.................",
    "...ksskkkkkkssk.................",
    "...ksskkkkkkssk.................",
    "...kssssssssssk.................",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    ".kllllllllllllllllllllllllllllk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbwwwwwwwwwwwwwwwwwwwwwbbbbk.",
    ".kbbbwwwwwwwwwwwwwwwwwwwwwbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbwwwwwwwwwwwwwwwwwwwbbbbbbk.",
    ".kbbbwwwwwwwwwwwwwwwwwwwbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbwwwwwwwwwwwwbbbbpppppbbbbk.",
    ".kbbbwwwwwwwwwwwwbbbbbpppbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbpbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    ".kbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "................................",
    "................................",
    "................................",
};

static const char *const ICON_16[PROGRAM_ICON_SMALL] = {
    "................",
    ".kkkkkkk........",
    ".ksssssk........",
    ".ksssssk........",
    ".kkkkkkkkkkkkkk.",
    "kllllllllllllllk",
    "kbbbbbbbbbbbbbbk",
    "kbbwwwwwwwwwwbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbwwwwwwwwwbbbk",
    "kbbbbbbbbbbbbbbk",
    "kbbwwwwwbbpppbbk",
    "kbbbbbbbbbbpbbbk",
    "kbbbbbbbbbbbbbbk",
    ".kkkkkkkkkkkkkk.",
    "................",
};

// The letters of the maps: transparent, outline, the window's lit top edge,
// its body, the text, the name plate and the click-wait mark.
static const struct {
    char letter;
    uint32_t argb;
} ICON_COLOURS[] = {
    {'.', 0x00000000}, {'k', 0xFF141C33}, {'l', 0xFF6F8FD8}, {'b', 0xFF2B4583},
    {'w', 0xFFF5F5F0}, {'s', 0xFFE9B949}, {'p', 0xFFF2789A},
};

static uint32_t icon_colour(char letter)
{
    for (const auto &c : ICON_COLOURS)
        if (c.letter == letter)
            return c.argb;
    return 0;
}

int draw_program_icon(int size, uint32_t *argb)
{
    const char *const *map = size == PROGRAM_ICON_LARGE ? ICON_32 : size == PROGRAM_ICON_SMALL ? ICON_16 : nullptr;
    if (!map || !argb)
        return 0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++)
            argb[y * size + x] = icon_colour(map[y][x]);
    return 1;
}
