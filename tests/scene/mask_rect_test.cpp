// Mask rectangles scaled for one draw and put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scene/mask_rect.h"

TEST(MaskRect, ScaleAndRestoreKeepOutsideBytesAndCutToTheMask)
{
    MaskBuffer mask;
    ASSERT_EQ(create_mask_buffer(&mask, 10, 4), 1);
    for (int i = 0; i < 40; i++)
        mask.bytes[i] = 200;
    Rect r = {8, 2, 20, 9};  // reaches past the mask
    MaskRectBackup backup;
    scale_mask_rect(&r, &backup, 128, &mask);
    EXPECT_EQ(mask.bytes[2 * 10 + 8], 100);
    EXPECT_EQ(mask.bytes[3 * 10 + 9], 100);
    EXPECT_EQ(mask.bytes[2 * 10 + 7], 200);
    EXPECT_EQ(restore_mask_rect(&backup), 1);
    EXPECT_EQ(mask.bytes[3 * 10 + 9], 200);
    EXPECT_EQ(restore_mask_rect(&backup), 0);
    // Without a mask the backup comes back empty and nothing happens.
    scale_mask_rect(&r, &backup, 0, nullptr);
    EXPECT_EQ(restore_mask_rect(&backup), 0);
    free_mask_buffer(&mask);
}

// Every byte of odd rectangles scaled as the plain product shifted down by
// 8 gives it, at the alphas of the ends, between and past them; scaled into
// the copy the same, the mask left as it was, rectangles of every size
// after each other in the one copy.
TEST(MaskRect, ScaledBytesAreTheProductShiftedDown)
{
    MaskBuffer mask;
    ASSERT_EQ(create_mask_buffer(&mask, 53, 7), 1);
    uint32_t seed = 5;
    std::vector<uint8_t> before((size_t)53 * 7);
    for (uint8_t &b : before) {
        seed = seed * 1103515245u + 12345u;
        b = (uint8_t)(seed >> 16);
    }
    before[0] = 255;
    const Rect rects[] = {{0, 0, 53, 7}, {3, 1, 40, 6}, {17, 2, 18, 3}, {1, 0, 52, 7}, {-4, 4, 60, 9}};
    for (const Rect &r : rects)
        for (int alpha : {0, 1, 127, 204, 255, 256, 300, -3}) {
            memcpy(mask.bytes, before.data(), before.size());
            const MaskBuffer *copy = scale_mask_rect_into_copy(&r, alpha, &mask);
            ASSERT_NE(copy, nullptr);
            const int bottom = r.bottom < 7 ? r.bottom : 7;
            ASSERT_EQ(copy->width, 53);
            ASSERT_EQ(copy->height, bottom);
            ASSERT_EQ(memcmp(mask.bytes, before.data(), before.size()), 0) << "alpha " << alpha;
            for (int y = r.top; y < bottom; y++)
                for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < 53; x++)
                    ASSERT_EQ(copy->bytes[(size_t)y * 53 + x], (uint8_t)((before[(size_t)y * 53 + x] * alpha) >> 8))
                        << "copy, alpha " << alpha << " at " << x << ", " << y;
            MaskRectBackup backup;
            scale_mask_rect(&r, &backup, alpha, &mask);
            for (int y = 0; y < 7; y++)
                for (int x = 0; x < 53; x++) {
                    uint8_t b = before[(size_t)y * 53 + x];
                    int inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    ASSERT_EQ(mask.bytes[(size_t)y * 53 + x], inside ? (uint8_t)((b * alpha) >> 8) : b)
                        << "alpha " << alpha << " at " << x << ", " << y;
                }
            restore_mask_rect(&backup);
        }
    const Rect off = {53, 0, 60, 7};
    EXPECT_EQ(scale_mask_rect_into_copy(&off, 100, &mask), nullptr) << "nothing of it on the mask";
    EXPECT_EQ(scale_mask_rect_into_copy(&rects[0], 100, nullptr), nullptr);
    forget_spare_mask_copy();
    free_mask_buffer(&mask);
}

TEST(MaskRect, RampGrowsAwayFromTheNamedEdge)
{
    MaskBuffer mask;
    ASSERT_EQ(create_mask_buffer(&mask, 300, 1), 1);
    for (int i = 0; i < 300; i++)
        mask.bytes[i] = 255;
    // Over 32 columns from 0 to 256: column i by 8i (column 31: 248).
    Rect r = {0, 0, 32, 1};
    MaskRectBackup backup;
    ramp_mask_rect(&r, &backup, 256, &mask, 0, 0);
    EXPECT_EQ(mask.bytes[0], 0);
    EXPECT_EQ(mask.bytes[31], (255 * 248) >> 8);
    restore_mask_rect(&backup);
    ramp_mask_rect(&r, &backup, 0, &mask, 1, 256);
    EXPECT_EQ(mask.bytes[0], (255 * 248) >> 8);
    EXPECT_EQ(mask.bytes[31], 0);
    restore_mask_rect(&backup);
    // Over 300 columns the step is 0: every byte scaled by 0.
    Rect wide = {0, 0, 300, 1};
    ramp_mask_rect(&wide, &backup, 0, &mask, 0, 256);
    EXPECT_EQ(mask.bytes[299], 0);
    restore_mask_rect(&backup);
    EXPECT_EQ(mask.bytes[299], 255);
    free_mask_buffer(&mask);
}

// Backups made while others are out, of two masks and of several sizes, put
// back in any order: each restores its own bytes, the spare copy of one never
// serving two.
TEST(MaskRect, NestedBackupsRestoreTheirOwnBytes)
{
    MaskBuffer a, b;
    ASSERT_EQ(create_mask_buffer(&a, 16, 8), 1);
    ASSERT_EQ(create_mask_buffer(&b, 16, 8), 1);
    for (int i = 0; i < 16 * 8; i++) {
        a.bytes[i] = (uint8_t)(i * 7 + 1);
        b.bytes[i] = (uint8_t)(255 - i * 3);
    }
    const std::vector<uint8_t> first_a(a.bytes, a.bytes + 16 * 8), first_b(b.bytes, b.bytes + 16 * 8);
    const Rect small = {1, 1, 4, 3}, large = {0, 0, 16, 8};
    for (int order = 0; order < 4; order++) {
        MaskRectBackup one, two;
        scale_mask_rect(order & 1 ? &large : &small, &one, 100, &a);
        scale_mask_rect(order & 1 ? &small : &large, &two, 50, &b);
        if (order & 2) {
            EXPECT_EQ(restore_mask_rect(&one), 1);
            EXPECT_EQ(restore_mask_rect(&two), 1);
        } else {
            EXPECT_EQ(restore_mask_rect(&two), 1);
            EXPECT_EQ(restore_mask_rect(&one), 1);
        }
        EXPECT_EQ(std::vector<uint8_t>(a.bytes, a.bytes + 16 * 8), first_a) << "order " << order;
        EXPECT_EQ(std::vector<uint8_t>(b.bytes, b.bytes + 16 * 8), first_b) << "order " << order;
    }
    forget_spare_mask_copy();
    free_mask_buffer(&a);
    free_mask_buffer(&b);
}
