// CPU drawing surfaces with DirectDraw's blit and fill rules.
// Owns nothing global; surfaces are made and freed by their callers.
#include "platform/surface.h"

#include <cstdlib>
#include <cstring>
#include <vector>

const SurfaceFormat FORMAT_XRGB8888 = {32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
const SurfaceFormat FORMAT_RGB888 = {24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
const SurfaceFormat FORMAT_RGB565 = {16, 0xF800u, 0x07E0u, 0x001Fu};
const SurfaceFormat FORMAT_RGB555 = {16, 0x7C00u, 0x03E0u, 0x001Fu};

int format_bytes_per_pixel(const SurfaceFormat *format)
{
    return format->bits_per_pixel / 8;
}

Surface *create_surface(int width, int height, const SurfaceFormat *format)
{
    if (!format || width < 1 || height < 1 || width > SURFACE_MAX_SIDE || height > SURFACE_MAX_SIDE)
        return nullptr;
    int bpp = format->bits_per_pixel;
    if (bpp != 16 && bpp != 24 && bpp != 32)
        return nullptr;
    size_t pitch = ((size_t)width * (size_t)(bpp / 8) + 15) & ~(size_t)15;
    // A little slack past the last row lets vector routines read a whole
    // register at the end of a row without leaving the allocation.
    size_t bytes = pitch * (size_t)height + 64;
    void *pixels = aligned_alloc(64, (bytes + 63) & ~(size_t)63);
    if (!pixels)
        return nullptr;
    memset(pixels, 0, bytes);
    Surface *surface = new Surface{};
    surface->width = width;
    surface->height = height;
    surface->pitch = (int)pitch;
    surface->format = *format;
    surface->pixels = (uint8_t *)pixels;
    return surface;
}

void destroy_surface(Surface *surface)
{
    if (!surface)
        return;
    free(surface->pixels);
    delete surface;
}

uint8_t *lock_surface(Surface *surface, int *pitch)
{
    if (!surface || surface->lost)
        return nullptr;
    if (pitch)
        *pitch = surface->pitch;
    return surface->pixels;
}

void unlock_surface(Surface *)
{
}

int lock_surface_pair(Surface *src, Surface *dst)
{
    if (!lock_surface(src, nullptr))
        return 0;
    if (!lock_surface(dst, nullptr)) {
        unlock_surface(src);
        return 0;
    }
    return 1;
}

void unlock_surface_pair(Surface *src, Surface *dst)
{
    unlock_surface(dst);
    unlock_surface(src);
}

void mark_surface_lost(Surface *surface)
{
    if (surface)
        surface->lost = 1;
}

int restore_surface(Surface *surface)
{
    if (!surface)
        return 0;
    surface->lost = 0;
    return 1;
}

int rect_inside_surface(const Surface *surface, const Rect *r)
{
    return r->left < r->right && r->top < r->bottom && r->left >= 0 && r->top >= 0 &&
           r->right <= surface->width && r->bottom <= surface->height;
}

uint32_t read_surface_pixel(const Surface *surface, int x, int y)
{
    int bytes = format_bytes_per_pixel(&surface->format);
    return load_pixel_bytes(surface->pixels + (size_t)y * surface->pitch + (size_t)x * bytes, bytes);
}

void write_surface_pixel(Surface *surface, int x, int y, uint32_t pixel)
{
    int bytes = format_bytes_per_pixel(&surface->format);
    store_pixel_bytes(surface->pixels + (size_t)y * surface->pitch + (size_t)x * bytes, bytes, pixel);
}

static int same_format(const SurfaceFormat *a, const SurfaceFormat *b)
{
    return a->bits_per_pixel == b->bits_per_pixel && a->red_mask == b->red_mask &&
           a->green_mask == b->green_mask && a->blue_mask == b->blue_mask;
}

static void copy_rows_keyed(uint8_t *d, int dpitch, const uint8_t *s, int spitch, int w, int h, int bytes,
                            uint32_t key, uint32_t colour_bits)
{
    key &= colour_bits;
    for (int y = 0; y < h; y++) {
        const uint8_t *sp = s + (size_t)y * spitch;
        uint8_t *dp = d + (size_t)y * dpitch;
        if (bytes == 4) {
            const uint32_t *s32 = (const uint32_t *)sp;
            uint32_t *d32 = (uint32_t *)dp;
            for (int x = 0; x < w; x++)
                if ((s32[x] & colour_bits) != key)
                    d32[x] = s32[x];
        } else {
            for (int x = 0; x < w; x++) {
                uint32_t v = load_pixel_bytes(sp + (size_t)x * bytes, bytes);
                if ((v & colour_bits) != key)
                    store_pixel_bytes(dp + (size_t)x * bytes, bytes, v);
            }
        }
    }
}

int blit_surface(Surface *dst, int x, int y, Surface *src, const Rect *src_rect, int keyed)
{
    if (!dst || !src || dst->lost || src->lost || !same_format(&dst->format, &src->format))
        return 0;
    Rect s = src_rect ? *src_rect : Rect{0, 0, src->width, src->height};
    if (!rect_inside_surface(src, &s))
        return 0;
    int w = s.right - s.left, h = s.bottom - s.top;
    Rect d = {x, y, x + w, y + h};
    if (!rect_inside_surface(dst, &d))
        return 0;
    int bytes = format_bytes_per_pixel(&dst->format);
    const uint8_t *sp = src->pixels + (size_t)s.top * src->pitch + (size_t)s.left * bytes;
    uint8_t *dp = dst->pixels + (size_t)y * dst->pitch + (size_t)x * bytes;
    size_t row = (size_t)w * bytes;
    if (keyed) {
        uint32_t colour_bits = dst->format.red_mask | dst->format.green_mask | dst->format.blue_mask;
        if (src == dst) {
            // Overlapping keyed copy: read the source rows before writing any.
            std::vector<uint8_t> copy(row * h);
            for (int r = 0; r < h; r++)
                memcpy(copy.data() + row * r, sp + (size_t)r * src->pitch, row);
            copy_rows_keyed(dp, dst->pitch, copy.data(), (int)row, w, h, bytes, src->colour_key, colour_bits);
        } else {
            copy_rows_keyed(dp, dst->pitch, sp, src->pitch, w, h, bytes, src->colour_key, colour_bits);
        }
        return 1;
    }
    if (src == dst && dp > sp) {
        for (int r = h - 1; r >= 0; r--)
            memmove(dp + (size_t)r * dst->pitch, sp + (size_t)r * src->pitch, row);
    } else {
        for (int r = 0; r < h; r++)
            memmove(dp + (size_t)r * dst->pitch, sp + (size_t)r * src->pitch, row);
    }
    return 1;
}

int fill_surface_rect(Surface *surface, const Rect *rect, uint32_t pixel)
{
    if (!surface || surface->lost)
        return 0;
    Rect r = rect ? *rect : Rect{0, 0, surface->width, surface->height};
    if (!rect_inside_surface(surface, &r))
        return 0;
    int bytes = format_bytes_per_pixel(&surface->format);
    int w = r.right - r.left;
    for (int y = r.top; y < r.bottom; y++) {
        uint8_t *p = surface->pixels + (size_t)y * surface->pitch + (size_t)r.left * bytes;
        if (bytes == 4) {
            uint32_t *q = (uint32_t *)p;
            for (int x = 0; x < w; x++)
                q[x] = pixel;
        } else if (bytes == 2) {
            uint16_t *q = (uint16_t *)p;
            for (int x = 0; x < w; x++)
                q[x] = (uint16_t)pixel;
        } else {
            for (int x = 0; x < w; x++)
                store_pixel_bytes(p + (size_t)x * 3, 3, pixel);
        }
    }
    return 1;
}
