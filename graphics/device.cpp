// The graphics device over CPU surfaces and SDL_Renderer: creation, release,
// restore after a renderer reset, presentation and the three end-of-frame
// paths. Owns `graphics_device` and `mmx_channel_masks`.
#include "graphics/device.h"

#include <cstdlib>
#include <cstring>

#include "graphics/effect_renderer.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "common/config_record.h"
#include "platform/render.h"
#include "platform/window.h"
#include "shell/display_scaler.h"
#include "shell/display_settings.h"
#include "shell/game_window.h"
#include "shell/program.h"

GraphicsDevice graphics_device;
uint64_t mmx_channel_masks[3];

// The frame texture's layers as they were last uploaded, each watched for
// what changed in it since.
static SurfaceWatch texture_layer_watches[2];

// While plane 0 stands for plane 1, a write to either or a read of plane 0
// first gives plane 0 what it stands for.
static void settle_before_write(SurfaceWatch *, const Rect *, int)
{
    settle_frame_texture();
}

static void settle_before_read(SurfaceWatch *)
{
    settle_frame_texture();
}

static SurfaceWatch frame_texture_guards[2];

// What plane 0 stands for while frame_texture_behind: a rectangle of another
// surface (plane 1's frame, or the CPU stretch's picture in the back buffer),
// at the same place in plane 0.
static int stand_in_plane;
static Rect stand_in_rect;

// What the last CPU stretch left: plane 1's writes since, the back buffer it
// wrote with its stamp and the rectangles it used. A pass with all of them
// unchanged would write the same pixels again.
struct StretchedFrame {
    SurfaceWatch source;
    const Surface *back_buffer;
    uint64_t back_buffer_stamp;
    Rect out, clip;
};
static StretchedFrame stretched_frame;

// The CPU stretch's picture goes straight into the frame texture's memory at
// present time, moved once less than through the back buffer, which keeps
// the borders around it. Its picture rectangle (stretched_frame.out) then
// stands for the stretch of plane 1. Until the next composition begins,
// plane 1 is guarded: a write to it, or a read of the back buffer (and so of
// plane 0 standing for it), first stretches the picture into the back buffer.
// Afterwards the picture is the texture's alone; a pass that finds plane 1
// unchanged guards it again.
static int picture_in_texture;  // the back buffer's picture rectangle is the texture's
static int picture_unwritten;   // ... and the texture does not hold it yet
static int picture_guarded;     // plane 1 is as stretched
static SurfaceWatch picture_guards[2];  // plane 1's writes, the back buffer's reads
// The last composition began by reading plane 0 (a transition that reads
// it runs for many passes): its picture goes through the back buffer.
static int frame_texture_read;

static SurfaceFormat forced_format;
static int format_forced;

void force_screen_format(const SurfaceFormat *format)
{
    format_forced = format != nullptr;
    if (format)
        forced_format = *format;
}

// The screen's layout: the forced one, the setting in the environment, else
// the desktop's XRGB8888.
static SurfaceFormat screen_format()
{
    if (format_forced)
        return forced_format;
    const char *depth = getenv("SORVANE_SCREEN_DEPTH");
    if (depth) {
        int bits = atoi(depth);
        if (bits == 16)
            return FORMAT_RGB565;
        if (bits == 15)
            return FORMAT_RGB555;
        if (bits == 24)
            return FORMAT_RGB888;
    }
    return FORMAT_XRGB8888;
}

static int channel_bits(uint32_t mask)
{
    return __builtin_popcount(mask);
}

int read_pixel_format(const Surface *surface, PixelFormat *out)
{
    if (!surface)
        return 0;
    const SurfaceFormat &f = surface->format;
    // A zero mask has no lowest bit: such screens (under 16 bits) are refused.
    if (!f.red_mask || !f.green_mask || !f.blue_mask)
        return 0;
    PixelFormat p = {};
    p.red_shift = (uint8_t)__builtin_ctz(f.red_mask);
    p.green_shift = (uint8_t)__builtin_ctz(f.green_mask);
    p.blue_shift = (uint8_t)__builtin_ctz(f.blue_mask);
    if (f.bits_per_pixel == 16) {
        p.red_mask = f.red_mask * 65537u;
        p.green_mask = f.green_mask * 65537u;
        p.blue_mask = f.blue_mask * 65537u;
        p.red_max = (uint8_t)(f.red_mask >> p.red_shift);
        p.green_max = (uint8_t)(f.green_mask >> p.green_shift);
        p.blue_max = (uint8_t)(f.blue_mask >> p.blue_shift);
        p.red_loss = (uint8_t)(8 - channel_bits(f.red_mask));
        p.green_loss = (uint8_t)(8 - channel_bits(f.green_mask));
        p.blue_loss = (uint8_t)(8 - channel_bits(f.blue_mask));
    } else {
        p.red_mask = f.red_mask;
        p.green_mask = f.green_mask;
        p.blue_mask = f.blue_mask;
        p.red_max = p.green_max = p.blue_max = 8;
    }
    *out = p;
    return 1;
}

int query_cpu_flags()
{
    __builtin_cpu_init();
    int flags = 0;
    if (__builtin_cpu_supports("sse2"))
        flags |= 1;
    if (__builtin_cpu_supports("sse"))
        flags |= 2;
    if (__builtin_cpu_supports("avx2"))
        flags |= 4;
    return flags;
}

void build_mmx_masks()
{
    const PixelFormat &f = graphics_device.format;
    uint32_t masks[3] = {f.red_mask, f.green_mask, f.blue_mask};
    for (int i = 0; i < 3; i++) {
        if (graphics_device.bits_per_pixel == 24)
            mmx_channel_masks[i] = (uint64_t)masks[i] | ((uint64_t)masks[i] << 24);
        else
            mmx_channel_masks[i] = (uint64_t)masks[i] | ((uint64_t)masks[i] << 32);
    }
}

uint32_t colour_to_pixel(uint32_t colour)
{
    const PixelFormat &f = graphics_device.format;
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    return ((r >> f.red_loss) << f.red_shift) | ((g >> f.green_loss) << f.green_shift) |
           ((b >> f.blue_loss) << f.blue_shift);
}

static void clear_plane_tables()
{
    memset(plane_info_table, 0, sizeof plane_info_table);
    memset(plane_source_table, 0, sizeof plane_source_table);
}

// The steps both creations share once the back buffer's size is known:
// surfaces, pixel format, processor features and the plane tables.
static int finish_device(PlatformWindow *window, int width, int height, int windowed, int reload)
{
    graphics_device.surface_format = screen_format();
    graphics_device.bits_per_pixel = graphics_device.surface_format.bits_per_pixel;
    graphics_device.back_buffer_width = width;
    graphics_device.back_buffer_height = height;
    graphics_device.back_buffer = create_surface(width, height, &graphics_device.surface_format);
    if (!graphics_device.back_buffer || !read_pixel_format(graphics_device.back_buffer, &graphics_device.format)) {
        release_device();
        return 0;
    }
    graphics_device.window = window;
    graphics_device.windowed = windowed;
    graphics_device.ready = 1;
    int cpu = query_cpu_flags();
    graphics_device.mmx_usable = windowed ? (cpu & 1) : (cpu & 3) != 0;
    if (graphics_device.mmx_usable)
        build_mmx_masks();
    graphics_device.sse_usable = windowed ? (cpu >> 1) & 1 : 0;
    graphics_device.avx2_usable = graphics_device.mmx_usable && (cpu & 4);
    if (!reload) {
        clear_plane_tables();
    } else if (!reload_planes()) {
        release_device();
        return 0;
    }
    // Plane 0 receives the finished frame: always the back buffer's size.
    if (!create_plane(0, width, height)) {
        release_device();
        return 0;
    }
    return 1;
}

// A fresh record and the renderer on the window; the back buffer gets the
// window's drawable size (800 x 600 without a window).
static int open_renderer(PlatformWindow *window, int *width, int *height)
{
    memset(&graphics_device, 0, sizeof graphics_device);
    *width = 800;
    *height = 600;
    if (!window)
        return 1;
    DisplaySettings display;
    load_display_settings(&display);
    graphics_device.vsync = display.vsync;
    // The frame composition asks for UseCV every frame; the setting changes
    // only where the device is made again, so it is read here once.
    graphics_device.use_cv = display.use_cv;
    graphics_device.renderer = create_render_device(window, graphics_device.vsync);
    if (!graphics_device.renderer || !get_render_output_size(graphics_device.renderer, width, height)) {
        release_device();
        return 0;
    }
    return 1;
}

int create_windowed_device(PlatformWindow *window, int reload)
{
    // 1.-11. A fresh record, the renderer, the back buffer's size.
    int width, height;
    if (!open_renderer(window, &width, &height))
        return 0;
    // 12.-14.
    return finish_device(window, width, height, 1, reload);
}

int create_exclusive_device(PlatformWindow *window, int bits_per_pixel, int reload)
{
    (void)bits_per_pixel;  // the screen keeps its own depth; planes use the screen format
    int width, height;
    if (!open_renderer(window, &width, &height))
        return 0;
    return finish_device(window, width, height, 0, reload);
}

void release_device()
{
    // The effect's textures live on the renderer: they go first.
    release_effect_textures();
    for (int plane = 0; plane < PLANE_COUNT; plane++) {
        destroy_surface(graphics_device.planes[plane]);
        graphics_device.planes[plane] = nullptr;
    }
    destroy_surface(graphics_device.back_buffer);
    graphics_device.back_buffer = nullptr;
    destroy_render_device(graphics_device.renderer);
    graphics_device.renderer = nullptr;
    graphics_device.ready = 0;
    graphics_device.frame_texture_behind = 0;
    picture_in_texture = picture_unwritten = picture_guarded = 0;
    stretched_frame.back_buffer = nullptr;
}

// A renderer reset loses what lives on the renderer's side: the back buffer
// and the frame texture (plane 0). System-memory planes survive it.
static void note_render_resets()
{
    if (!take_render_resets(graphics_device.renderer))
        return;
    mark_surface_lost(graphics_device.back_buffer);
    mark_surface_lost(graphics_device.planes[0]);
    // Whatever the reset took, the frame texture is given all again.
    for (SurfaceWatch &w : texture_layer_watches)
        unwatch_surface(&w);
}

int restore_surfaces()
{
    // 1.
    if (!graphics_device.ready)
        return 1;
    note_render_resets();
    // 2.-3. The back buffer comes back black.
    Surface *back = graphics_device.back_buffer;
    if (back && back->lost) {
        if (!restore_surface(back))
            return 0;
        fill_surface(back, 0);
        graphics_device.quad_on_back_buffer = 0;
    }
    // 4. Lost planes come back black with their recorded image loaded again;
    // planes that were not lost keep their contents.
    for (int plane = 0; plane < PLANE_COUNT; plane++) {
        Surface *surface = graphics_device.planes[plane];
        if (!surface || !surface->lost)
            continue;
        if (!restore_surface(surface))
            return 0;
        fill_surface(surface, 0);
        if (!reload_plane_image(plane))
            return 0;
    }
    // 5. The effect's lost textures are decoded again.
    if (effect_renderer && graphics_device.renderer && !reload_effect_textures())
        return 0;
    return 1;
}

// The layers of the frame texture for a present, with what changed in each
// since its last upload: base gives the texture its size, over (plane 1
// standing in plane 0) lies on its top-left corner. A layer new to its place,
// or over a base that changed, goes up whole.
static int texture_layers(Surface *base, Surface *over, TextureLayer *out)
{
    Surface *surfaces[2] = {base, over};
    // Plane 1 over all of plane 0 leaves nothing of plane 0 to show.
    if (over && over->width >= base->width && over->height >= base->height) {
        surfaces[0] = over;
        surfaces[1] = nullptr;
    }
    int n = 0, all = 0;
    for (int i = 0; i < 2; i++) {
        SurfaceWatch *w = &texture_layer_watches[i];
        if (!surfaces[i]) {
            unwatch_surface(w);
            continue;
        }
        if (w->surface != surfaces[i]) {
            watch_surface(w, surfaces[i]);
            w->changes_only = 1;
        }
        all = all || w->whole;
        out[n++] = TextureLayer{surfaces[i], all ? nullptr : w->rects, w->count};
        all = all || w->count > 0;
    }
    return n;
}

// 1 while the texture may be given the picture: plane 1 and the back buffer
// as the stretch found and left them.
static int picture_held()
{
    const StretchedFrame &s = stretched_frame;
    Surface *back = graphics_device.back_buffer;
    return picture_in_texture && picture_guarded && picture_guards[0].surface == graphics_device.planes[1] &&
           picture_guards[1].surface == back && s.back_buffer == back && s.back_buffer_stamp == back->write_stamp;
}

// The picture stretched from plane 1 into the texture's memory over the
// picture rectangle.
static int write_picture(uint8_t *pixels, int pitch, void *)
{
    const StretchedFrame &s = stretched_frame;
    Surface picture = {};
    picture.width = s.out.right - s.out.left;
    picture.height = s.out.bottom - s.out.top;
    picture.pitch = pitch;
    picture.format = graphics_device.back_buffer->format;
    picture.pixels = pixels;
    const Rect all = {0, 0, picture.width, picture.height};
    return stretch_blit(&s.clip, &picture, graphics_device.planes[1], &all, nullptr, nullptr, 0, 0);
}

// Before plane 1 changes or the back buffer is read: the picture the back
// buffer stands for is stretched into it.
static void settle_picture()
{
    if (!picture_guarded)
        return;
    int held = picture_held();
    picture_guarded = picture_in_texture = picture_unwritten = 0;
    if (!held)
        return;
    // Plane 0, standing for the back buffer's picture, is not to be given it
    // before it is there.
    int behind = graphics_device.frame_texture_behind;
    graphics_device.frame_texture_behind = 0;
    StretchedFrame &s = stretched_frame;
    if (stretch_plane(PLANE_BACK_BUFFER, 1, &s.out, &s.clip, nullptr, nullptr, 0))
        s.back_buffer_stamp = graphics_device.back_buffer->write_stamp;
    else
        s.back_buffer = nullptr;
    graphics_device.frame_texture_behind = behind;
}

static void settle_picture_before_write(SurfaceWatch *, const Rect *, int)
{
    settle_picture();
}

static void settle_picture_before_read(SurfaceWatch *)
{
    settle_picture();
}

static void guard_picture()
{
    Surface *guarded[2] = {graphics_device.planes[1], graphics_device.back_buffer};
    for (int i = 0; i < 2; i++)
        if (picture_guards[i].surface != guarded[i])
            watch_surface(&picture_guards[i], guarded[i]);
    picture_guards[0].before_write = settle_picture_before_write;
    picture_guards[1].before_read = settle_picture_before_read;
    picture_guarded = 1;
}

int present_frame(PlatformWindow *window)
{
    // 1.
    if (!graphics_device.ready || !graphics_device.back_buffer || !graphics_device.renderer)
        return 0;
    // A minimised window has nothing to show; a reset renderer first gets its
    // surfaces back (it can happen without any change of activation).
    if ((window && platform_window_minimised(window)) || render_window_minimised(graphics_device.renderer))
        return 0;
    note_render_resets();
    if (graphics_device.back_buffer->lost || (graphics_device.planes[0] && graphics_device.planes[0]->lost)) {
        restore_surfaces();
        return 0;
    }
    // 4. A window whose client area was made smaller than the configured size
    //    is put back where it was before the last move; the frame still shows.
    int width = 0, height = 0;
    if (window && graphics_device.windowed && !full_screen &&
        get_render_output_size(graphics_device.renderer, &width, &height) &&
        (width < client_width || height < client_height)) {
        config_values.values[CONFIG_WND_POS_X] = previous_window_pos.x;
        config_values.values[CONFIG_WND_POS_Y] = previous_window_pos.y;
        set_platform_window_windowed(window, previous_window_pos.x, previous_window_pos.y, client_width,
                                     client_height);
    }
    // 3.-6. Draw what the back buffer holds and show it (SDL waits for the
    // vertical blank itself when the renderer was made with V-sync).
    TextureLayer layers[2];
    int drawn;
    if (graphics_device.quad_on_back_buffer && graphics_device.planes[0]) {
        Surface *over = graphics_device.frame_texture_behind && stand_in_plane == 1 ? graphics_device.planes[1]
                                                                                       : nullptr;
        int n = texture_layers(graphics_device.planes[0], over, layers);
        drawn = render_frame_quad(graphics_device.renderer, layers, n, graphics_device.quad_corners,
                                  &graphics_device.quad_source);
    } else if (picture_held()) {
        int n = texture_layers(graphics_device.back_buffer, nullptr, layers);
        drawn = render_surface_copy_over(graphics_device.renderer, layers, n, &stretched_frame.out, picture_unwritten,
                                         write_picture, nullptr);
        if (drawn)
            picture_unwritten = 0;
    } else {
        picture_in_texture = 0;
        int n = texture_layers(graphics_device.back_buffer, nullptr, layers);
        drawn = render_surface_copy(graphics_device.renderer, layers, n);
    }
    if (!drawn)
        return 0;
    for (SurfaceWatch &w : texture_layer_watches)
        clear_surface_watch(&w);
    return render_present(graphics_device.renderer);
}

void clear_screen(PlatformWindow *window)
{
    if (!graphics_device.back_buffer)
        return;
    fill_plane(PLANE_BACK_BUFFER, 0);
    present_frame(window);
}

static const Rect FRAME = {0, 0, 800, 600};

static void copy_plane_rect(int dst_plane, int src_plane, const Rect &r)
{
    BlitListEntry list[2] = {{dst_plane, src_plane, &r, &r, 0}, {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
    blt_fast_list(list);
}

void settle_frame_texture()
{
    if (!graphics_device.frame_texture_behind)
        return;
    graphics_device.frame_texture_behind = 0;
    copy_plane_rect(0, stand_in_plane, stand_in_rect);
}

// Plane 0 stands for r of the plane: a read or write of plane 0, or a write
// of the plane, before the next composition first copies it.
static void stand_in_for(int plane, const Rect &r)
{
    Surface *guarded[2] = {plane_surface(plane), graphics_device.planes[0]};
    for (int i = 0; i < 2; i++) {
        SurfaceWatch &guard = frame_texture_guards[i];
        if (guard.surface != guarded[i])
            watch_surface(&guard, guarded[i]);
        guard.before_write = settle_before_write;
        guard.before_read = i == 1 ? settle_before_read : nullptr;
    }
    stand_in_plane = plane;
    stand_in_rect = r;
    graphics_device.frame_texture_behind = 1;
}

void begin_frame_composition(int reads_frame_texture)
{
    frame_texture_read = reads_frame_texture;
    if (reads_frame_texture)
        settle_frame_texture();
    graphics_device.frame_texture_behind = 0;
    // Plane 1 is about to change: the texture alone keeps the picture.
    picture_guarded = 0;
}

void copy_composed_frame()
{
    if (!graphics_device.windowed || !graphics_device.planes[1] || !graphics_device.planes[0]) {
        copy_plane_rect(graphics_device.windowed ? 0 : PLANE_BACK_BUFFER, 1, FRAME);
        return;
    }
    // The quad takes plane 1 itself.
    stand_in_for(1, FRAME);
}

void draw_frame_quad()
{
    if (!graphics_device.ready || !display_scaler)
        return;
    // The renderer draws plane 0 at present time; the back buffer records it.
    for (int i = 0; i < 4; i++) {
        graphics_device.quad_corners[i][0] = display_scaler->corners[i].x;
        graphics_device.quad_corners[i][1] = display_scaler->corners[i].y;
    }
    graphics_device.quad_source = display_scaler->source_clip;
    graphics_device.quad_on_back_buffer = 1;
}

// 1 when the last stretch read plane 1 as it is and wrote the back buffer
// that is still as it left it, with the same rectangles.
static int frame_already_stretched(Rect out, Rect clip)
{
    const StretchedFrame &s = stretched_frame;
    return s.source.surface && s.source.surface == graphics_device.planes[1] && !s.source.whole &&
           s.source.count == 0 && s.back_buffer == graphics_device.back_buffer &&
           s.back_buffer_stamp == graphics_device.back_buffer->write_stamp && same_rect(s.out, out) &&
           same_rect(s.clip, clip);
}

static void note_frame_stretched(Rect out, Rect clip)
{
    StretchedFrame &s = stretched_frame;
    if (s.source.surface != graphics_device.planes[1]) {
        watch_surface(&s.source, graphics_device.planes[1]);
        s.source.changes_only = 1;
    }
    clear_surface_watch(&s.source);
    s.back_buffer = graphics_device.back_buffer;
    s.back_buffer_stamp = graphics_device.back_buffer->write_stamp;
    s.out = out;
    s.clip = clip;
}

void stretch_frame_to_back_buffer()
{
    const Rect &frame = FRAME;
    int bw = graphics_device.back_buffer_width, bh = graphics_device.back_buffer_height;
    if (!graphics_device.back_buffer || !graphics_device.planes[1])
        return;
    if (bw == 800 && bh == 600) {
        if (frame_already_stretched(frame, frame)) {
            graphics_device.quad_on_back_buffer = 0;
            return;
        }
        copy_plane_rect(PLANE_BACK_BUFFER, 1, frame);
        note_frame_stretched(frame, frame);
        return;
    }
    if (!display_scaler || !create_plane(0, bw, bh))
        return;
    // The output rectangle from the scaler's quad: each sum in floating point, then truncated.
    const ScalerPoint *c = display_scaler->corners;
    Rect out;
    out.left = (int)c[0].x;
    out.top = (int)c[0].y;
    out.right = (int)((float)out.left + (c[2].x - c[0].x));
    out.bottom = (int)((float)out.top + (c[2].y - c[0].y));
    // The quad may start half a pixel outside; the stretch keeps to the plane.
    cut_rect(&out, bw, bh);
    // The picture is stretched into the back buffer; plane 0, where the
    // design stretches it first, stands for it there.
    if (frame_already_stretched(out, display_scaler->source_clip)) {
        graphics_device.quad_on_back_buffer = 0;
        if (picture_in_texture)
            guard_picture();
        stand_in_for(PLANE_BACK_BUFFER, out);
        return;
    }
    // The back buffer black around the picture: the borders alone, as the
    // picture covers the rest, and not again while they are as this left them.
    const StretchedFrame &last = stretched_frame;
    if (last.back_buffer != graphics_device.back_buffer ||
        last.back_buffer_stamp != graphics_device.back_buffer->write_stamp || !same_rect(last.out, out)) {
        const Rect borders[4] = {{0, 0, bw, out.top}, {0, out.bottom, bw, bh}, {0, out.top, out.left, out.bottom},
                                 {out.right, out.top, bw, out.bottom}};
        for (const Rect &r : borders)
            clear_plane_rect(PLANE_BACK_BUFFER, &r);
    }
    graphics_device.quad_on_back_buffer = 0;
    picture_in_texture = 0;
    if (!frame_texture_read && out.left < out.right && out.top < out.bottom &&
        rect_inside_surface(graphics_device.planes[1], &display_scaler->source_clip)) {
        note_frame_stretched(out, display_scaler->source_clip);
        picture_in_texture = picture_unwritten = 1;
        guard_picture();
        stand_in_for(PLANE_BACK_BUFFER, out);
        return;
    }
    if (!stretch_plane(PLANE_BACK_BUFFER, 1, &out, &display_scaler->source_clip, nullptr, nullptr, 0)) {
        clear_plane_rect(PLANE_BACK_BUFFER, &out);
        stretched_frame.back_buffer = nullptr;
        return;
    }
    note_frame_stretched(out, display_scaler->source_clip);
    stand_in_for(PLANE_BACK_BUFFER, out);
}
