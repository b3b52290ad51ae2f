// The notes of surface writes: what a watch learns of the writes (never less
// than what was written), the copy that writes only what differs onto a
// watched surface, the calls before each access, and the write stamps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/surface.h"

namespace {

// Advances the caller's seed and returns its upper 24 bits. The low 8 are dropped because in such
// a generator they repeat after few steps, and callers take small remainders and single bits of
// the result.
uint32_t next_value(uint32_t *seed)
{
    *seed = *seed * 1103515245u + 12345u;
    return *seed >> 8;
}

// The rectangle has at least one pixel and stays within w x h. With w = 97 and x0 = 96 only one
// width is left, giving x1 = 97. Both sizes must be above zero.
Rect random_rect(uint32_t *seed, int w, int h)
{
    int x0 = (int)(next_value(seed) % w), y0 = (int)(next_value(seed) % h);
    int x1 = x0 + 1 + (int)(next_value(seed) % (w - x0)), y1 = y0 + 1 + (int)(next_value(seed) % (h - y0));
    return {x0, y0, x1, y1};
}

// A watch marked whole holds every pixel, whatever its rectangles say. Otherwise the first count
// rectangles are searched, with right and bottom exclusive.
int watch_holds(const SurfaceWatch &w, int x, int y)
{
    if (w.whole)
        return 1;
    for (int i = 0; i < w.count; i++)
        if (x >= w.rects[i].left && x < w.rects[i].right && y >= w.rects[i].top && y < w.rects[i].bottom)
            return 1;
    return 0;
}

void fill_random(Surface *s, uint32_t seed)
{
    // Only channel bits are kept, so the 32-bit unused byte is written as 0.
    uint32_t bits = s->format.red_mask | s->format.green_mask | s->format.blue_mask;
    for (int y = 0; y < s->height; y++)
        for (int x = 0; x < s->width; x++)
            write_surface_pixel(s, x, y, next_value(&seed) & bits);
}

// Goes over the size of a, so b must be at least as large.
int same_pixels(const Surface *a, const Surface *b)
{
    for (int y = 0; y < a->height; y++)
        for (int x = 0; x < a->width; x++)
            if (read_surface_pixel(a, x, y) != read_surface_pixel(b, x, y))
                return 0;
    return 1;
}

// What the calls before the accesses saw.
struct Seen {
    // -1 stands for no write seen yet, as the calls report 0 or 1.
    int writes = 0, reads = 0, covers = -1;
    Rect rect = {};
    uint32_t pixel_before = 0;
};
// The calls receive the watch but nothing of the test's own, so what they see is gathered here. A
// test resets it before it starts counting.
Seen seen;

void see_write(SurfaceWatch *w, const Rect *r, int covers)
{
    seen.writes++;
    seen.rect = *r;
    seen.covers = covers;
    // The pixel is loaded straight from memory, because read_surface_pixel would itself count as a
    // read and call see_read. The corner of the rectangle stands for the whole.
    const Surface *s = w->surface;
    int bytes = format_bytes_per_pixel(&s->format);
    seen.pixel_before = load_pixel_bytes(s->pixels + (size_t)r->top * s->pitch + (size_t)r->left * bytes, bytes);
}

void see_read(SurfaceWatch *)
{
    seen.reads++;
}

} // namespace

// Keeps its own record of every pixel written and asks the watch about each. The check goes one
// way only: the watch may report more than was written, but must not miss a pixel.
TEST(SurfaceWatch, EveryPixelWrittenLiesInTheWatchsRectangles)
{
    const int W = 97, H = 61;
    Surface *s = create_surface(W, H, &FORMAT_XRGB8888), *src = create_surface(W, H, &FORMAT_XRGB8888);
    fill_random(src, 5);
    SurfaceWatch watch = {};
    watch_surface(&watch, s);
    EXPECT_TRUE(watch.whole) << "a new watch knows nothing of what came before";
    uint32_t seed = 77;
    for (int round = 0; round < 40; round++) {
        // Clearing starts a fresh round, so rectangles of earlier rounds cannot cover up a miss in
        // this one.
        clear_surface_watch(&watch);
        std::vector<uint8_t> written((size_t)W * H, 0);
        // Between 1 and 30 writes are made, so the watch meets both few and many rectangles to
        // keep.
        int ops = 1 + (int)(next_value(&seed) % 30);
        for (int op = 0; op < ops; op++) {
            Rect r = random_rect(&seed, W, H);
            switch (next_value(&seed) % 4) {
            case 0:
                fill_surface_rect(s, &r, next_value(&seed));
                break;
            case 1:
                // The copy may be keyed and leave pixels alone, yet its whole rectangle is entered
                // as written, and the watch must hold all of it.
                blit_surface(s, r.left, r.top, src, &r, (int)(next_value(&seed) & 1));
                break;
            case 2:
                // Nothing is written through the lock; asking for it is enough to be noted.
                lock_surface_rect(s, &r, nullptr);
                unlock_surface(s);
                break;
            default:
                // The rectangle shrinks to the one pixel written, so that the record below marks
                // just that.
                r = {r.left, r.top, r.left + 1, r.top + 1};
                write_surface_pixel(s, r.left, r.top, next_value(&seed));
                break;
            }
            for (int y = r.top; y < r.bottom; y++)
                for (int x = r.left; x < r.right; x++)
                    written[(size_t)y * W + x] = 1;
        }
        // Reads and copies out of it are no writes.
        lock_surface_to_read(s, nullptr);
        unlock_surface(s);
        // This writes to src, which has no watch, and only reads the watched surface.
        blit_surface(src, 0, 0, s, nullptr, 0);
        EXPECT_LE(watch.count, SURFACE_WATCH_RECTS);
        for (int y = 0; y < H; y++)
            for (int x = 0; x < W; x++)
                if (written[(size_t)y * W + x]) {
                    ASSERT_TRUE(watch_holds(watch, x, y)) << "round " << round << " (" << x << ", " << y << ")";
                }
    }
    // Nothing written: nothing to learn; a lock that may write anywhere: all.
    clear_surface_watch(&watch);
    read_surface_pixel(s, 3, 3);
    EXPECT_FALSE(watch.whole);
    EXPECT_EQ(watch.count, 0);
    lock_surface(s, nullptr);
    unlock_surface(s);
    EXPECT_TRUE(watch.whole);
    unwatch_surface(&watch);
    destroy_surface(src);
    destroy_surface(s);
}

// Two watches look at the same surface: one takes any write, the other only pixels that change. An
// unwatched surface gets the same copy to show that skipping equal pixels does not alter the
// result.
TEST(SurfaceWatch, ACopyOntoAWatchedSurfaceWritesWhatAPlainCopyWritesAndNotesOnlyChanges)
{
    const SurfaceFormat *formats[] = {&FORMAT_XRGB8888, &FORMAT_RGB888, &FORMAT_RGB565};
    const int sizes[][2] = {{1, 1}, {7, 3}, {33, 17}, {129, 9}};
    uint32_t seed = 9;
    for (const SurfaceFormat *f : formats)
        for (const auto &size : sizes) {
            const int w = size[0], h = size[1];
            // The extra columns and rows leave a margin around the copy at (2, 1), where no change
            // may be reported.
            Surface *src = create_surface(w, h, f), *watched = create_surface(w + 3, h + 2, f),
                    *plain = create_surface(w + 3, h + 2, f);
            fill_random(src, seed++);
            fill_random(watched, seed++);
            // The destination holds the source's pixels at (2, 1) but for a few.
            Rect all = {0, 0, w, h};
            blit_surface(watched, 2, 1, src, &all, 0);
            std::vector<uint8_t> changed((size_t)w * h, 0);
            // A 33 x 17 copy gets 29 changes and a 1 x 1 copy one. Places may repeat, which is why
            // the record is toggled and not set.
            for (int k = 0; k < 1 + w * h / 20; k++) {
                int x = (int)(next_value(&seed) % w), y = (int)(next_value(&seed) % h);
                uint32_t old = read_surface_pixel(watched, x + 2, y + 1);
                // Flipping the lowest bit is the smallest difference possible, so the comparison
                // has to be exact.
                write_surface_pixel(watched, x + 2, y + 1, old ^ 1u);
                changed[(size_t)y * w + x] ^= 1; // twice is back as it was
            }
            // Must come after the changes and before the watched copy, so that both surfaces start
            // from the same pixels.
            blit_surface(plain, 0, 0, watched, nullptr, 0);
            SurfaceWatch changes = {}, writes = {};
            watch_surface(&changes, watched);
            changes.changes_only = 1;
            watch_surface(&writes, watched);
            // A new watch starts out whole, which would hold every pixel and make the checks below
            // meaningless.
            clear_surface_watch(&changes);
            clear_surface_watch(&writes);
            ASSERT_EQ(blit_surface(watched, 2, 1, src, &all, 0), 1);
            ASSERT_EQ(blit_surface(plain, 2, 1, src, &all, 0), 1);
            EXPECT_TRUE(same_pixels(watched, plain)) << f->bits_per_pixel << " bits, " << w << " x " << h;
            ASSERT_EQ(writes.count, 1);
            EXPECT_TRUE(writes.rects[0].left == 2 && writes.rects[0].top == 1 && writes.rects[0].right == w + 2 &&
                        writes.rects[0].bottom == h + 1)
                << "the plain watch learns of the whole copy";
            for (int y = 0; y < h; y++) {
                // Changed pixels must be held, but unchanged ones are checked only in rows without
                // any change. Within a changed row the watch may report more than needed.
                int row_changed = 0;
                for (int x = 0; x < w; x++) {
                    row_changed |= changed[(size_t)y * w + x];
                    if (changed[(size_t)y * w + x]) {
                        EXPECT_TRUE(watch_holds(changes, x + 2, y + 1)) << f->bits_per_pixel << " bits";
                    }
                }
                // The margin columns are included, so x runs over the full width of w + 3.
                for (int x = 0; x < w + 3 && !row_changed; x++)
                    EXPECT_FALSE(watch_holds(changes, x, y + 1)) << "row " << y << " was not changed";
            }
            unwatch_surface(&changes);
            unwatch_surface(&writes);
            destroy_surface(plain);
            destroy_surface(watched);
            destroy_surface(src);
        }
}

// Goes through each kind of access once and counts the calls. The rectangle, the covers flag and
// the pixel's old value show what a watcher can know before the surface changes.
TEST(SurfaceWatch, ItsCallsComeBeforeEachAccess)
{
    Surface *s = create_surface(9, 5, &FORMAT_RGB565), *src = create_surface(9, 5, &FORMAT_RGB565);
    fill_surface_rect(s, nullptr, 0x1234);
    fill_surface_rect(src, nullptr, 0x4321);
    SurfaceWatch watch = {};
    watch_surface(&watch, s);
    watch.before_write = see_write;
    watch.before_read = see_read;
    seen = Seen();
    // The same 3 x 3 rectangle serves as source part and as place in the destination, so the call
    // must report it unchanged.
    Rect part = {1, 2, 4, 5};
    ASSERT_EQ(blit_surface(s, 1, 2, src, &part, 0), 1);
    EXPECT_EQ(seen.covers, 1) << "an opaque copy sets every pixel";
    EXPECT_EQ(seen.pixel_before, 0x1234u) << "called before the pixels change";
    EXPECT_TRUE(seen.rect.left == 1 && seen.rect.top == 2 && seen.rect.right == 4 && seen.rect.bottom == 5);
    blit_surface(s, 1, 2, src, &part, 1);
    EXPECT_EQ(seen.covers, 0) << "a keyed copy may leave pixels";
    fill_surface_rect(s, &part, 0);
    EXPECT_EQ(seen.covers, 1);
    lock_surface(s, nullptr);
    unlock_surface(s);
    EXPECT_EQ(seen.covers, 0);
    EXPECT_TRUE(seen.rect.left == 0 && seen.rect.right == 9 && seen.rect.bottom == 5) << "a lock may write anywhere";
    // The opaque copy, the keyed copy, the fill and the lock make four.
    EXPECT_EQ(seen.writes, 4);
    EXPECT_EQ(seen.reads, 0);
    read_surface_pixel(s, 0, 0);
    lock_surface_to_read(s, nullptr);
    unlock_surface(s);
    blit_surface(src, 0, 0, s, nullptr, 0);
    // The single pixel, the read lock and the copy out make three, and none of them counts as a
    // write.
    EXPECT_EQ(seen.reads, 3);
    EXPECT_EQ(seen.writes, 4);
    // A destroyed surface tells its watchers first, then lets go of them.
    destroy_surface(s);
    // Destruction is announced as one more write that covers everything, the last moment at which
    // a watcher can still save the old pixels.
    EXPECT_EQ(seen.writes, 5);
    EXPECT_EQ(seen.covers, 1);
    EXPECT_EQ(watch.surface, nullptr);
    EXPECT_TRUE(watch.whole);
    destroy_surface(src);
}

// Stamps must grow across surfaces, not just within one. Whoever remembers a surface by address
// and stamp can then tell that another has taken its place.
TEST(SurfaceWatch, StampsTellWrittenAndNewSurfacesApart)
{
    Surface *a = create_surface(4, 4, &FORMAT_XRGB8888);
    uint64_t made = a->write_stamp;
    read_surface_pixel(a, 1, 1);
    lock_surface_to_read(a, nullptr);
    unlock_surface(a);
    EXPECT_EQ(a->write_stamp, made) << "reads keep the stamp";
    write_surface_pixel(a, 1, 1, 5);
    EXPECT_GT(a->write_stamp, made);
    uint64_t written = a->write_stamp;
    destroy_surface(a);
    Surface *b = create_surface(4, 4, &FORMAT_XRGB8888);
    EXPECT_GT(b->write_stamp, written) << "a new surface, even at the old one's address, has a stamp of its own";
    destroy_surface(b);
}

// Runs copy_kept and a plain copy side by side through random events. copy_kept may skip work when
// it knows the pixels are already there, so each event tries whether it notices that they no
// longer are.
TEST(SurfaceWatch, AKeptCopyLeavesWhatAPlainCopyLeavesWhateverHappensBetween)
{
    const SurfaceFormat *formats[] = {&FORMAT_XRGB8888, &FORMAT_RGB888, &FORMAT_RGB565};
    for (const SurfaceFormat *f : formats) {
        const int W = 61, H = 37;
        Surface *src = create_surface(23, 11, f), *kept_dst = create_surface(W, H, f), *plain = create_surface(W, H, f);
        fill_random(src, 3);
        fill_random(kept_dst, 4);
        blit_surface(plain, 0, 0, kept_dst, nullptr, 0);
        // Starts empty, so the first copy has no earlier one to build on.
        KeptCopy kept = {};
        SurfaceWatch changes = {};
        watch_surface(&changes, kept_dst);
        changes.changes_only = 1;
        uint32_t seed = 21;
        const Rect most = {2, 1, 21, 10};
        for (int round = 0; round < 80; round++) {
            // Between two copies: the destination drawn on, the source changed,
            // or nothing at all; now and then the copy moved or of another part.
            Rect r = random_rect(&seed, W, H);
            uint32_t v = next_value(&seed);
            // Half of the rounds change nothing in between, and those are the ones where work can
            // be skipped.
            switch (next_value(&seed) % 4) {
            case 0:
                fill_surface_rect(kept_dst, &r, v);
                // The plain destination is drawn on in the same way, or the two would differ for a
                // reason other than the copy.
                fill_surface_rect(plain, &r, v);
                break;
            case 1:
                r = random_rect(&seed, src->width, src->height);
                fill_surface_rect(src, &r, v);
                break;
            default:
                break;
            }
            // Every tenth round takes another part and every seventh another place. The 23 x 11
            // source still fits: x is at most 29, and 29 + 23 = 52 is within 61.
            Rect part = round % 10 == 9 ? random_rect(&seed, src->width, src->height) : most;
            int x = round % 7 == 6 ? (int)(next_value(&seed) % 30) : 5, y = 3;
            clear_surface_watch(&changes);
            ASSERT_EQ(copy_kept(&kept, kept_dst, x, y, src, &part), 1);
            ASSERT_EQ(blit_surface(plain, x, y, src, &part, 0), 1);
            ASSERT_TRUE(same_pixels(kept_dst, plain)) << f->bits_per_pixel << " bits, round " << round;
        }
        // A copy again with nothing changed in between changes nothing.
        clear_surface_watch(&changes);
        copy_kept(&kept, kept_dst, 5, 3, src, &most);
        // The last round took another part, so the first copy here may still change pixels. Only
        // the third is measured, after the watch is cleared.
        copy_kept(&kept, kept_dst, 5, 3, src, &most);
        clear_surface_watch(&changes);
        copy_kept(&kept, kept_dst, 5, 3, src, &most);
        EXPECT_FALSE(changes.whole);
        EXPECT_EQ(changes.count, 0);
        forget_kept_copy(&kept);
        unwatch_surface(&changes);
        destroy_surface(plain);
        destroy_surface(kept_dst);
        destroy_surface(src);
    }
}
