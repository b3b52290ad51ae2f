// CPU surfaces: DirectDraw's rules for blits and fills.
#include <gtest/gtest.h>

#include "platform/surface.h"

// Checks the rules callers of CPU surfaces rely on: layout, refusal, overlap, loss and colour
// keys. Each test makes its own surfaces, writes known pixels, and reads them back after calls
// that should or should not have changed them. A rectangle that does not fit is refused whole,
// with a return of 0, and not clipped.
TEST(Surface, RowsAreAlignedAndRectanglesOutsideAreRefused)
{
    Surface *s = create_surface(7, 5, &FORMAT_RGB888);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pitch % 16, 0);
    // Seven pixels of 3 bytes need 21, so with the rule above the pitch is at least 32.
    EXPECT_GE(s->pitch, 21);
    EXPECT_EQ((uintptr_t)s->pixels % 16, 0u);
    Rect outside = {5, 0, 8, 5}, empty = {2, 2, 2, 4}, inside = {1, 1, 3, 2};
    EXPECT_EQ(fill_surface_rect(s, &outside, 0x123456), 0);
    EXPECT_EQ(fill_surface_rect(s, &empty, 0x123456), 0);
    // Column 5 is inside both the surface and the refused rectangle, so even the part that fits
    // was left alone.
    EXPECT_EQ(read_surface_pixel(s, 5, 0), 0u);
    EXPECT_EQ(fill_surface_rect(s, &inside, 0x123456), 1);
    EXPECT_EQ(read_surface_pixel(s, 2, 1), 0x123456u);
    // Right edges are exclusive: column 3 is not filled.
    EXPECT_EQ(read_surface_pixel(s, 3, 1), 0u);
    EXPECT_EQ(create_surface(0, 5, &FORMAT_RGB888), nullptr);
    EXPECT_EQ(create_surface(5, SURFACE_MAX_SIDE + 1, &FORMAT_RGB888), nullptr);
    destroy_surface(s);
}

TEST(Surface, BlitRefusesWhatDoesNotFitAndOverlapsLikeMemmove)
{
    Surface *s = create_surface(10, 1, &FORMAT_RGB565);
    Surface *d = create_surface(4, 1, &FORMAT_RGB565);
    for (int x = 0; x < 10; x++)
        write_surface_pixel(s, x, 0, (uint32_t)x + 1);
    Rect wide = {0, 0, 5, 1};
    EXPECT_EQ(blit_surface(d, 0, 0, s, &wide, 0), 0);
    // Four pixels fit the destination only at x = 0; starting at 1 they would need a fifth column.
    Rect four = {6, 0, 10, 1};
    EXPECT_EQ(blit_surface(d, 1, 0, s, &four, 0), 0);
    EXPECT_EQ(blit_surface(d, 0, 0, s, &four, 0), 1);
    EXPECT_EQ(read_surface_pixel(d, 3, 0), 10u);
    // Within one surface, to the right and to the left.
    Rect first = {0, 0, 6, 1};
    EXPECT_EQ(blit_surface(s, 2, 0, s, &first, 0), 1);
    // A plain left-to-right copy would read pixels it had just written and repeat 1, 2, 1, 2.
    for (int x = 2; x < 8; x++)
        EXPECT_EQ(read_surface_pixel(s, x, 0), (uint32_t)x - 1);
    Rect back = {2, 0, 8, 1};
    EXPECT_EQ(blit_surface(s, 0, 0, s, &back, 0), 1);
    for (int x = 0; x < 6; x++)
        EXPECT_EQ(read_surface_pixel(s, x, 0), (uint32_t)x + 1);
    // Formats must agree; a lost surface takes no copy.
    Surface *other = create_surface(4, 1, &FORMAT_XRGB8888);
    EXPECT_EQ(blit_surface(other, 0, 0, s, &four, 0), 0);
    // A lost surface refuses locks too, and a pair fails whichever of the two is lost.
    mark_surface_lost(d);
    EXPECT_EQ(blit_surface(d, 0, 0, s, &four, 0), 0);
    EXPECT_EQ(lock_surface(d, nullptr), nullptr);
    EXPECT_EQ(lock_surface_pair(s, d), 0);
    EXPECT_EQ(lock_surface_pair(d, s), 0);
    restore_surface(d);
    EXPECT_NE(lock_surface(d, nullptr), nullptr);
    EXPECT_EQ(lock_surface_pair(s, d), 1);
    unlock_surface_pair(s, d);
    destroy_surface(other);
    destroy_surface(d);
    destroy_surface(s);
}

TEST(Surface, KeyedBlitComparesTheColourChannelsOnly)
{
    Surface *s = create_surface(3, 1, &FORMAT_XRGB8888);
    Surface *d = create_surface(3, 1, &FORMAT_XRGB8888);
    write_surface_pixel(s, 0, 0, 0xFF00FF00u);  // the key with a top byte set
    write_surface_pixel(s, 1, 0, 0x0000FF01u);
    write_surface_pixel(s, 2, 0, 0x0000FF00u);
    s->colour_key = 0x0000FF00u;
    fill_surface_rect(d, nullptr, 0x00333333u);
    // A null rectangle means the whole source.
    EXPECT_EQ(blit_surface(d, 0, 0, s, nullptr, 1), 1);
    EXPECT_EQ(read_surface_pixel(d, 0, 0), 0x00333333u);
    EXPECT_EQ(read_surface_pixel(d, 1, 0), 0x0000FF01u);
    EXPECT_EQ(read_surface_pixel(d, 2, 0), 0x00333333u);
    destroy_surface(d);
    destroy_surface(s);
}
