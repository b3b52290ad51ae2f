// CPU drawing surfaces: what DirectDraw's surfaces gave the design. Every plane
// and the back buffer is one of these {width, height, pitch, pixel format,
// colour key, pixels}; rows start 16-byte aligned. Blits and fills follow
// DirectDraw's rules: an empty rectangle, or one that is not inside its
// surface, fails and draws nothing; a copy within one surface acts like memmove.
// Every write to a surface is noted (a write stamp and the surface's watches),
// so that a copy of it elsewhere (the frame texture, the composed frame) is
// brought up to date only where it changed: code that writes pixels takes a
// writing lock first or writes through the blit and fill calls here.
#pragma once
#include <cstdint>

// Rectangle {left, top, right, bottom}; right and bottom are exclusive.
struct Rect {
    int32_t left, top, right, bottom;
};

// A position {x, y} and a size {width, height} in pixels.
struct Point {
    int32_t x, y;
};

struct Size {
    int32_t width, height;
};

// A pixel layout: 16 (565 or 555 in the low 16 bits), 24 (packed blue, green,
// red bytes) or 32 bits per pixel (XRGB8888), with its channel masks.
struct SurfaceFormat {
    int bits_per_pixel;
    uint32_t red_mask, green_mask, blue_mask;
};

extern const SurfaceFormat FORMAT_XRGB8888;
extern const SurfaceFormat FORMAT_RGB888;
extern const SurfaceFormat FORMAT_RGB565;
extern const SurfaceFormat FORMAT_RGB555;

struct SurfaceWatch;

struct Surface {
    int width, height;
    int pitch;                 // bytes from one row to the next, a multiple of 16
    SurfaceFormat format;
    uint32_t colour_key;       // source colour key (low value) for keyed copies
    uint8_t *pixels;           // first row, 16-byte aligned
    int lost;                  // contents went with the renderer; see restore_surface
    // The write count of all surfaces at this one's last write or creation:
    // a surface that keeps its pointer and stamp holds the same pixels.
    uint64_t write_stamp;
    SurfaceWatch *watches;     // told of every write
};

// What one watcher learns of a surface's writes since it was last cleared:
// rectangles covering every pixel written (merged into at most
// SURFACE_WATCH_RECTS, so they may cover more), or the whole surface. With
// changes_only it learns only of pixels that changed: a copy of pixels equal
// to those it lands on is not noted. before_write and before_read, when set,
// are called before each write and each read; covers is 1 when the write sets
// every pixel of rect whatever was there (an opaque copy or a fill). A watch on
// a surface that is destroyed is left on none, as whole.
enum { SURFACE_WATCH_RECTS = 8 };

struct SurfaceWatch {
    Surface *surface;
    SurfaceWatch *next;
    void (*before_write)(SurfaceWatch *watch, const Rect *rect, int covers);
    void (*before_read)(SurfaceWatch *watch);
    int changes_only;
    int whole;
    int count;
    Rect rects[SURFACE_WATCH_RECTS];
};

// Puts the watch on the surface (taking it off any other), starting as whole:
// what was written before is not known to it.
void watch_surface(SurfaceWatch *watch, Surface *surface);
void unwatch_surface(SurfaceWatch *watch);

// Nothing written since.
void clear_surface_watch(SurfaceWatch *watch);

// Notes a write of rect (null: the whole surface) before it is made: the stamp
// and every watch. For code that writes pixels without a writing lock.
void note_surface_write(Surface *surface, const Rect *rect);

// Tells the watches of a read before it is made (the locks, blits and pixel
// reads here do).
void note_surface_read(const Surface *surface);

// The largest width or height a surface may have.
enum { SURFACE_MAX_SIDE = 16384 };

// A new surface filled with zero bits and with colour key 0, or null when the
// size is not within 1..SURFACE_MAX_SIDE or memory runs out.
Surface *create_surface(int width, int height, const SurfaceFormat *format);

// Frees the surface (null is allowed).
void destroy_surface(Surface *surface);

// Bytes per pixel of the format (2, 3 or 4).
inline int format_bytes_per_pixel(const SurfaceFormat *format)
{
    return format->bits_per_pixel / 8;
}

// The pixel pointer for reading and writing and its pitch, or null while the
// surface is lost (restore it first). lock_surface may write anywhere,
// lock_surface_rect only inside rect, lock_surface_to_read nowhere.
uint8_t *lock_surface(Surface *surface, int *pitch);
uint8_t *lock_surface_rect(Surface *surface, const Rect *rect, int *pitch);
uint8_t *lock_surface_to_read(Surface *surface, int *pitch);
// A lock holds nothing to give back: its notes were made when it was taken.
inline void unlock_surface(Surface *)
{
}

// As lock_surface_rect, for a write that sets every pixel of rect whatever
// was there (the watches are told it covers rect).
uint8_t *lock_surface_to_cover(Surface *surface, const Rect *rect, int *pitch);

// Locks src to read and then dst to write, for a routine that reads one
// surface into another: 1, or 0 with neither left locked.
// unlock_surface_pair undoes it (dst first).
int lock_surface_pair(Surface *src, Surface *dst);
void unlock_surface_pair(Surface *src, Surface *dst);

// Marks a surface lost (its renderer was reset) / restores it: a restored
// surface is usable again with its contents undefined (the caller refills it).
// Both count as writes of the whole surface.
void mark_surface_lost(Surface *surface);
int restore_surface(Surface *surface);

// 1 when r is non-empty and lies inside the surface.
int rect_inside_surface(const Surface *surface, const Rect *r);

// Copies src_rect of src to (x, y) of dst (BltFast). With keyed, source pixels
// equal to src's colour key (compared on the colour channels) are skipped.
// On a watched surface rows are compared first and only the pixels that
// differ are written.
// Both surfaces must have the same format. Returns 1, or 0 when a rectangle
// is empty or outside its surface, a surface is lost, or the formats differ.
int blit_surface(Surface *dst, int x, int y, Surface *src, const Rect *src_rect, int keyed);

// As blit_surface without keying, but the watch unseen is not told: for a
// watcher that puts back pixels it keeps track of itself.
int blit_surface_unseen(Surface *dst, int x, int y, Surface *src, const Rect *src_rect, const SurfaceWatch *unseen);

// A copy made again and again from one place to another (a window onto the
// frame): what it wrote last time is taken to be there still, but where the
// destination was written or the source changed since. The whole area counts
// as written (for the watches and the calls before writes); only those parts
// are copied again. Zeroed to start; forget_kept_copy lets go of the surfaces.
struct KeptCopy {
    SurfaceWatch source_changes, written_over;
    Rect src_rect;
    int x, y;
};

// As blit_surface without keying, through kept. 1, or 0 as blit_surface.
int copy_kept(KeptCopy *kept, Surface *dst, int x, int y, Surface *src, const Rect *src_rect);
void forget_kept_copy(KeptCopy *kept);

// Fills rect (null: the whole surface) with a pixel value of the surface's
// format (Blt with a colour fill). 0 when the rectangle is empty or outside.
int fill_surface_rect(Surface *surface, const Rect *rect, uint32_t pixel);

// One pixel value of 2, 3 or 4 bytes at p (little-endian; 3 bytes are blue,
// green, red).
inline uint32_t load_pixel_bytes(const uint8_t *p, int bytes)
{
    if (bytes == 4)
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
    if (bytes == 2)
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8);
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
}

inline void store_pixel_bytes(uint8_t *p, int bytes, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    if (bytes >= 3)
        p[2] = (uint8_t)(v >> 16);
    if (bytes == 4)
        p[3] = (uint8_t)(v >> 24);
}

// 1 when a contains every pixel of b.
int rect_contains(const Rect *a, const Rect *b);

// 1 when two rectangles share a pixel.
int rects_overlap(const Rect &a, const Rect &b);

// 1 when a and b are the same rectangle.
inline int same_rect(const Rect &a, const Rect &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The smallest rectangle holding a and b.
inline Rect rect_union(const Rect &a, const Rect &b)
{
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
            a.bottom > b.bottom ? a.bottom : b.bottom};
}

// The pixels of a outside b as up to four rectangles (above, below, left of
// and right of b; all of a when they do not overlap): their count.
int rect_outside(const Rect &a, const Rect &b, Rect parts[4]);

// Cuts r to {0, 0, width, height}; 1 when something is left.
int cut_rect(Rect *r, int width, int height);

// Reads / writes one pixel value (x, y must be inside; for tests and tools).
uint32_t read_surface_pixel(const Surface *surface, int x, int y);
void write_surface_pixel(Surface *surface, int x, int y, uint32_t pixel);
