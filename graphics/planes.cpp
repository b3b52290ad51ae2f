// The plane table, image uploads into planes, fills and the blit-list runners.
// Owns `plane_info_table` and `plane_source_table`; the surfaces themselves
// sit in `graphics_device`.planes.
#include "graphics/planes.h"

#include <cstring>
#include <emmintrin.h>

#include "archive/image_loader.h"
#include "graphics/device.h"
#include "graphics/effect_renderer.h"
#include "graphics/stretch.h"
#include "media/movie.h"
#include "script/compose.h"
#include "text/message_window.h"

PlaneInfo plane_info_table[2048];
PlaneSource plane_source_table[2048];

static void copy_name(char *dst, const char *src)
{
    if (!src)
        src = "";
    size_t n = strnlen(src, PLANE_NAME_CAPACITY - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// A CPU write to the back buffer replaces the frame the renderer holds.
static void note_plane_written(int plane)
{
    if (plane == PLANE_BACK_BUFFER)
        graphics_device.quad_on_back_buffer = 0;
}

int create_plane(int plane, int width, int height)
{
    // 1. Planes exist only on a created device.
    if (!graphics_device.back_buffer || !is_plane_number(plane))
        return 0;
    // 2. Same size: keep it whole; another size: start again, forgetting the
    // image it was loaded from, which a reload could not fit into it.
    Surface *old = graphics_device.planes[plane];
    if (old) {
        if (old->width == width && old->height == height)
            return 1;
        release_plane(plane);
    }
    // 3. Every plane is a CPU surface in the screen format (new surfaces are black).
    Surface *surface = create_surface(width, height, &graphics_device.surface_format);
    if (!surface)
        return 0;
    graphics_device.planes[plane] = surface;
    // 4. Info and a black colour key; the source record is the loader's.
    plane_info_table[plane] = {1, width, height};
    surface->colour_key = 0;
    return 1;
}

void release_plane(int plane)
{
    if (!is_plane_number(plane) || !graphics_device.planes[plane])
        return;
    destroy_surface(graphics_device.planes[plane]);
    graphics_device.planes[plane] = nullptr;
    plane_info_table[plane].allocated = 0;
    plane_source_table[plane].name[0] = 0;
}

int get_plane_size(int plane, int *width, int *height)
{
    Surface *surface = is_plane_number(plane) ? graphics_device.planes[plane] : nullptr;
    if (!surface)
        return 0;
    if (width)
        *width = surface->width;
    if (height)
        *height = surface->height;
    return 1;
}

void fill_surface(Surface *surface, uint32_t colour)
{
    if (surface)
        fill_surface_rect(surface, nullptr, colour_to_pixel(colour));
}

void fill_plane(int plane, uint32_t colour)
{
    Surface *surface = plane_surface(plane);
    if (!surface)
        return;
    fill_surface(surface, colour);
    note_plane_written(plane);
}

void clear_plane_rect(int plane, const Rect *r)
{
    Surface *surface = plane_surface(plane);
    if (!surface || !r)
        return;
    Rect c = {r->left < 0 ? 0 : r->left, r->top < 0 ? 0 : r->top,
              r->right > surface->width ? surface->width : r->right,
              r->bottom > surface->height ? surface->height : r->bottom};
    if (c.left < c.right && c.top < c.bottom) {
        fill_surface_rect(surface, &c, 0);
        note_plane_written(plane);
    }
}

int align_pointer_8(void *raw, void **aligned)
{
    *aligned = (void *)(((uintptr_t)raw + 7) & ~(uintptr_t)7);
    return 1;
}

// One pixel from its blue, green and red bytes in the screen format.
static inline uint32_t convert_bgr(uint8_t b, uint8_t g, uint8_t r)
{
    const PixelFormat &f = graphics_device.format;
    if (graphics_device.bits_per_pixel == 16) {
        const SurfaceFormat &s = graphics_device.surface_format;
        return ((((uint32_t)r >> f.red_loss) << f.red_shift) & s.red_mask) |
               ((((uint32_t)g >> f.green_loss) << f.green_shift) & s.green_mask) |
               ((((uint32_t)b >> f.blue_loss) << f.blue_shift) & s.blue_mask);
    }
    return ((uint32_t)r << f.red_shift) | ((uint32_t)g << f.green_shift) | ((uint32_t)b << f.blue_shift);
}

static void convert_row_plain(uint8_t *dst, int bytes, const uint8_t *b, const uint8_t *g, const uint8_t *r,
                              int count)
{
    for (int x = 0; x < count; x++) {
        store_pixel_bytes(dst + (size_t)x * bytes, bytes, convert_bgr(b[x], g[x], r[x]));
    }
}

// Sixteen pixels a step; the rest of the row goes through the plain path, so
// the result is the per-pixel formula for any width. Only the layouts whose
// channels sit where the shifts below put them take this path.
static int convert_row_vector(uint8_t *dst, int bytes, const uint8_t *b, const uint8_t *g, const uint8_t *r,
                              int count)
{
    const PixelFormat &f = graphics_device.format;
    int x = 0;
    __m128i zero = _mm_setzero_si128();
    if (bytes == 4 && f.red_shift == 16 && f.green_shift == 8 && f.blue_shift == 0) {
        for (; x + 16 <= count; x += 16) {
            __m128i vb = _mm_loadu_si128((const __m128i *)(b + x));
            __m128i vg = _mm_loadu_si128((const __m128i *)(g + x));
            __m128i vr = _mm_loadu_si128((const __m128i *)(r + x));
            __m128i bg_lo = _mm_unpacklo_epi8(vb, vg), bg_hi = _mm_unpackhi_epi8(vb, vg);
            __m128i r0_lo = _mm_unpacklo_epi8(vr, zero), r0_hi = _mm_unpackhi_epi8(vr, zero);
            __m128i *out = (__m128i *)(dst + (size_t)x * 4);
            _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(bg_lo, r0_lo));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(bg_lo, r0_lo));
            _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(bg_hi, r0_hi));
            _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(bg_hi, r0_hi));
        }
    } else if (bytes == 2) {
        const SurfaceFormat &s = graphics_device.surface_format;
        __m128i rm = _mm_set1_epi16((short)s.red_mask), gm = _mm_set1_epi16((short)s.green_mask),
                bm = _mm_set1_epi16((short)s.blue_mask);
        __m128i rl = _mm_cvtsi32_si128(f.red_loss), gl = _mm_cvtsi32_si128(f.green_loss),
                bl = _mm_cvtsi32_si128(f.blue_loss);
        __m128i rs = _mm_cvtsi32_si128(f.red_shift), gs = _mm_cvtsi32_si128(f.green_shift),
                bs = _mm_cvtsi32_si128(f.blue_shift);
        for (; x + 8 <= count; x += 8) {
            __m128i vb = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(b + x)), zero);
            __m128i vg = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(g + x)), zero);
            __m128i vr = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(r + x)), zero);
            __m128i v = _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vr, rl), rs), rm);
            v = _mm_or_si128(v, _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vg, gl), gs), gm));
            v = _mm_or_si128(v, _mm_and_si128(_mm_sll_epi16(_mm_srl_epi16(vb, bl), bs), bm));
            _mm_storeu_si128((__m128i *)(dst + (size_t)x * 2), v);
        }
    }
    return x;
}

// Writes the block's rows; the caller has checked that it fits.
static void write_colour_block(Surface *surface, const uint8_t *colour_planes, int width, int height,
                               int src_x, int src_y, int cols, int rows, int dst_x, int dst_y, int green_key)
{
    int bytes = format_bytes_per_pixel(&surface->format);
    size_t plane_bytes = (size_t)width * (size_t)height;
    const uint8_t *blue = colour_planes, *green = colour_planes + plane_bytes, *red = colour_planes + 2 * plane_bytes;
    for (int row = 0; row < rows; row++) {
        size_t s = (size_t)(src_y + row) * (size_t)width + (size_t)src_x;
        uint8_t *d = surface->pixels + (size_t)(dst_y + row) * surface->pitch + (size_t)dst_x * bytes;
        if (green_key) {
            for (int c = 0; c < cols; c++) {
                if (blue[s + c] == 0 && green[s + c] == 255 && red[s + c] == 0)
                    continue;
                convert_row_plain(d + (size_t)c * bytes, bytes, blue + s + c, green + s + c, red + s + c, 1);
            }
            continue;
        }
        int done = graphics_device.mmx_usable ? convert_row_vector(d, bytes, blue + s, green + s, red + s, cols) : 0;
        convert_row_plain(d + (size_t)done * bytes, bytes, blue + s + done, green + s + done, red + s + done,
                          cols - done);
    }
}

int upload_plane_image(const uint8_t *colour_planes, int plane, int width, int height, int image_number,
                       const char *archive, const char *name, int filter)
{
    // 1. The plane must exist and hold the image.
    Surface *surface = is_plane_number(plane) ? graphics_device.planes[plane] : nullptr;
    if (!surface || !colour_planes || width < 1 || height < 1 || !lock_surface(surface, nullptr))
        return 0;
    if (surface->width < width || surface->height < height) {
        unlock_surface(surface);
        return 0;
    }
    // 2.-3. Convert every pixel into the screen format.
    write_colour_block(surface, colour_planes, width, height, 0, 0, width, height, 0, 0, 0);
    // 4. The image's top-left colour is what keyed copies leave out.
    surface->colour_key = read_surface_pixel(surface, 0, 0);
    unlock_surface(surface);
    // 5. Remember how to load it again.
    PlaneSource &source = plane_source_table[plane];
    source.kind = 0;
    source.image_number = image_number;
    source.filter = filter;
    copy_name(source.archive, archive);
    copy_name(source.name, name);
    return 1;
}

int write_plane_diff(const uint8_t *colour_planes, int plane, int width, int height, int x, int y,
                     int diff_mask, int green_key)
{
    // 1. The plane must exist and be usable.
    Surface *surface = is_plane_number(plane) ? graphics_device.planes[plane] : nullptr;
    if (!surface || !colour_planes || width < 1 || height < 1 || !lock_surface(surface, nullptr))
        return 0;
    // 2. Only the part of the block inside the plane is written.
    int src_x = x < 0 ? -x : 0, src_y = y < 0 ? -y : 0;
    int dst_x = x < 0 ? 0 : x, dst_y = y < 0 ? 0 : y;
    int64_t cols = (int64_t)width - src_x, rows = (int64_t)height - src_y;
    if (cols > surface->width - dst_x)
        cols = surface->width - dst_x;
    if (rows > surface->height - dst_y)
        rows = surface->height - dst_y;
    if (cols > 0 && rows > 0)
        write_colour_block(surface, colour_planes, width, height, src_x, src_y, (int)cols, (int)rows, dst_x,
                           dst_y, green_key);
    // 3. The plane now holds image 1 with its diffs.
    plane_source_table[plane].kind = 1;
    plane_source_table[plane].diff_mask = diff_mask;
    unlock_surface(surface);
    return 1;
}

int reload_planes()
{
    // 1. Every allocated plane comes back at its size.
    for (int plane = 0; plane < PLANE_COUNT; plane++) {
        const PlaneInfo &info = plane_info_table[plane];
        if (!info.allocated)
            continue;
        if (!create_plane(plane, info.width, info.height) || !reload_plane_image(plane))
            return 0;
    }
    // 2. A playing movie is reopened at its saved time.
    reopen_movie();
    // 3. What the planes cannot rebuild themselves: the message text, whose
    //    planes were drawn on and come back black, and the scene. The text
    //    goes first: an open screen's rebuild then takes the link hotspots.
    redraw_message_text(0);
    redraw_after_restore();
    // 4.
    if (effect_renderer && graphics_device.renderer && !reload_effect_textures())
        return 0;
    return 1;
}

int reload_plane_image(int plane)
{
    // A copy: the loaders write the record again while they read from it.
    PlaneSource source = plane_source_table[plane];
    if (!source.name[0])
        return 1;
    if (source.kind == 1)
        return load_image_with_diffs(plane, (uint32_t)source.diff_mask, source.archive, source.name, source.filter);
    return reload_image_to_plane(source.name, plane, source.image_number, source.archive, source.filter);
}

// Rectangles whose edges lie beyond any surface by more than the surfaces'
// own sizes cannot be clipped without overflowing: such entries are skipped.
static int rect_within_reach(const Rect *r)
{
    const int32_t reach = 1 << 28;
    return r->left > -reach && r->left < reach && r->top > -reach && r->top < reach && r->right > -reach &&
           r->right < reach && r->bottom > -reach && r->bottom < reach;
}

// A negative destination edge moves the source edge in by the overhang.
static void clip_negative_destination(Rect *s, Rect *d)
{
    if (d->left < 0) {
        s->left -= d->left;
        d->left = 0;
    }
    if (d->top < 0) {
        s->top -= d->top;
        d->top = 0;
    }
}

// Width and height of a blit destination as the table records them.
static int destination_size(int plane, int *width, int *height)
{
    if (plane == PLANE_BACK_BUFFER) {
        *width = graphics_device.back_buffer_width;
        *height = graphics_device.back_buffer_height;
        return 1;
    }
    if (!is_plane_number(plane))
        return 0;
    *width = plane_info_table[plane].width;
    *height = plane_info_table[plane].height;
    return 1;
}

// The steps of a blit list: each entry's rectangles copied, with negative
// destination edges moving the source edges by the same amount, and handed
// with the destination's width and height to copy, up to the end marker. An
// entry with a rectangle missing or out of reach, or no such destination, is
// passed over.
typedef void (*ListEntryCopy)(const BlitListEntry *e, Rect s, Rect d, int width, int height);
static void run_blit_list(const BlitListEntry *entries, ListEntryCopy copy)
{
    if (!entries)
        return;
    for (const BlitListEntry *e = entries; e->dst_plane != PLANE_LIST_END; e++) {
        if (!e->src_rect || !e->dst_rect || !rect_within_reach(e->src_rect) || !rect_within_reach(e->dst_rect))
            continue;
        // 1.
        Rect s = *e->src_rect;
        Rect d = *e->dst_rect;
        clip_negative_destination(&s, &d);
        int width, height;
        if (destination_size(e->dst_plane, &width, &height))
            copy(e, s, d, width, height);
    }
}

// The kept copy that blt_fast_kept runs its list through, else null.
static KeptCopy *list_kept_copy;

static void blt_fast_entry(const BlitListEntry *e, Rect s, Rect d, int width, int height)
{
    // 2. After the destination's negative edges, negative source edges move the destination.
    if (s.left < 0) {
        d.left -= s.left;
        s.left = 0;
    }
    if (s.top < 0) {
        d.top -= s.top;
        s.top = 0;
    }
    // 3. Cut at the destination's right and bottom edges.
    if (width < d.right)
        s.right -= d.right - width;
    if (height < d.bottom)
        s.bottom -= d.bottom - height;
    // 4. Copy; a source rectangle outside its plane is refused by the copy.
    Surface *src = plane_surface(e->src_plane);
    Surface *dst = plane_surface(e->dst_plane);
    int keyed = e->flags & BLT_SRC_COLOUR_KEY;
    int copied = !src || !dst ? 0
                 : list_kept_copy && !keyed ? copy_kept(list_kept_copy, dst, d.left, d.top, src, &s)
                                            : blit_surface(dst, d.left, d.top, src, &s, keyed);
    if (copied)
        note_plane_written(e->dst_plane);
}

void blt_fast_list(const BlitListEntry *entries)
{
    run_blit_list(entries, blt_fast_entry);
}

void blt_fast_kept(KeptCopy *kept, const BlitListEntry *entries)
{
    list_kept_copy = kept;
    run_blit_list(entries, blt_fast_entry);
    list_kept_copy = nullptr;
}

static void stretch_blt_entry(const BlitListEntry *e, Rect s, Rect d, int width, int height)
{
    // 2. Right and bottom edges past the destination move both rectangles.
    if (width < d.right) {
        s.right -= d.right - width;
        d.right = width;
    }
    if (height < d.bottom) {
        s.bottom -= d.bottom - height;
        d.bottom = height;
    }
    // 3. Stretch; the stretch refuses rectangles outside their surfaces.
    Surface *src = plane_surface(e->src_plane);
    Surface *dst = plane_surface(e->dst_plane);
    if (src && dst &&
        stretch_blit(&s, dst, src, &d, nullptr, nullptr, 0, (e->flags & BLT_STRETCH_KEYED) != 0))
        note_plane_written(e->dst_plane);
}

void stretch_blt_list(const BlitListEntry *entries)
{
    run_blit_list(entries, stretch_blt_entry);
}
