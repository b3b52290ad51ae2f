// Presentation over SDL_Renderer. Owns the renderer and frame texture of each
// RenderDevice and the last captured frame.
#include "platform/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/sdl_bridge.h"

struct RenderDevice {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;          // streaming texture of the frame
    uint32_t texture_format;
    int texture_width, texture_height;
    std::atomic<int> resets;
    // The software renderer draws into the window's own surface, which keeps
    // what was drawn from one present to the next until SDL replaces it (a
    // size change) or something else is drawn there. While it holds the
    // whole texture but for the rectangles uploaded since, a 1:1 copy moves
    // only those, in place of the whole frame on every pass.
    int software;
    SDL_Rect kept_source;  // the texture's part last copied, to kept_at
    SDL_Point kept_at;
    std::atomic<int> window_replaced;
    enum { MAX_COPIED = 16 };
    SDL_Rect copied[MAX_COPIED];
    int copied_count;  // -1: the target is not known to hold the rest: all of it
    // A scaled copy is drawn again only when something was uploaded since,
    // or it lands elsewhere: the filtering mixes neighbours, so no part of
    // it can be moved alone, but an unchanged frame needs no new copy.
    int scaled_kept;
    SDL_Rect scaled_source;
    SDL_FRect scaled_at;
};

static std::vector<uint32_t> captured_pixels;
static int captured_width, captured_height;
static int capture_frames;

// Renderer resets arrive as events; they are noted whoever pumps the queue.
static int SDLCALL watch_render_events(void *data, SDL_Event *event)
{
    RenderDevice *device = (RenderDevice *)data;
    if (event->type == SDL_RENDER_TARGETS_RESET)
        device->resets |= 1;
    else if (event->type == SDL_RENDER_DEVICE_RESET)
        device->resets |= 3;
    if (event->type == SDL_RENDER_TARGETS_RESET || event->type == SDL_RENDER_DEVICE_RESET ||
        (event->type == SDL_WINDOWEVENT && event->window.windowID == SDL_GetWindowID(device->window) &&
         event->window.event != SDL_WINDOWEVENT_MOVED && event->window.event != SDL_WINDOWEVENT_ENTER &&
         event->window.event != SDL_WINDOWEVENT_LEAVE && event->window.event != SDL_WINDOWEVENT_FOCUS_GAINED &&
         event->window.event != SDL_WINDOWEVENT_FOCUS_LOST))
        device->window_replaced = 1;
    return 1;
}

RenderDevice *create_render_device(PlatformWindow *window, int vsync)
{
    SDL_Window *sdl = sdl_window_of(window);
    if (!sdl)
        return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    uint32_t flags = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer *renderer = SDL_CreateRenderer(sdl, -1, flags | SDL_RENDERER_ACCELERATED);
    if (!renderer)
        renderer = SDL_CreateRenderer(sdl, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!renderer)
        return nullptr;
    apply_window_icons(window);
    RenderDevice *device = new RenderDevice{};
    device->window = sdl;
    device->renderer = renderer;
    SDL_RendererInfo info;
    device->software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    device->copied_count = -1;
    SDL_AddEventWatch(watch_render_events, device);
    return device;
}

void destroy_render_device(RenderDevice *device)
{
    if (!device)
        return;
    SDL_DelEventWatch(watch_render_events, device);
    if (device->texture)
        SDL_DestroyTexture(device->texture);
    SDL_DestroyRenderer(device->renderer);
    delete device;
}

SDL_Renderer *sdl_renderer_of(RenderDevice *device)
{
    return device ? device->renderer : nullptr;
}

int get_render_output_size(RenderDevice *device, int *width, int *height)
{
    if (!device || SDL_GetRendererOutputSize(device->renderer, width, height) != 0)
        return 0;
    return 1;
}

int render_window_minimised(RenderDevice *device)
{
    return device && (SDL_GetWindowFlags(device->window) & SDL_WINDOW_MINIMIZED) != 0;
}

uint32_t sdl_format_of(const SurfaceFormat &f)
{
    if (f.bits_per_pixel == 32)
        return SDL_PIXELFORMAT_RGB888;  // XRGB8888
    if (f.bits_per_pixel == 24)
        return SDL_PIXELFORMAT_BGR24;   // bytes blue, green, red
    return f.red_mask == 0x7C00u ? SDL_PIXELFORMAT_RGB555 : SDL_PIXELFORMAT_RGB565;
}

// Notes a rectangle of the texture as changed since the last copy to the
// target; past the list's room, all of it is.
static void note_copied(RenderDevice *device, SDL_Rect area)
{
    if (device->copied_count < 0)
        return;
    if (device->copied_count == RenderDevice::MAX_COPIED)
        device->copied_count = -1;
    else
        device->copied[device->copied_count++] = area;
}

// One rectangle of the surface into the same place of the texture, cut to
// both; *touched is set when it lands on own (null: no rectangle is watched).
static int upload_rect(RenderDevice *device, const Surface *surface, Rect r, const Rect *own, int *touched)
{
    if (!cut_rect(&r, surface->width, surface->height) || !cut_rect(&r, device->texture_width, device->texture_height))
        return 1;
    if (own && rects_overlap(r, *own))
        *touched = 1;
    int bytes = format_bytes_per_pixel(&surface->format);
    const uint8_t *first = surface->pixels + (size_t)r.top * surface->pitch + (size_t)r.left * bytes;
    SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
    note_copied(device, area);
    return SDL_UpdateTexture(device->texture, &area, first, surface->pitch) == 0;
}

// Uploads the layers' changed parts into the frame texture, re-creating it
// (and then uploading all of every layer) when its size or format changed or
// the device was reset. *touched (when own is given) tells whether anything
// of own was uploaded.
static int upload_frame(RenderDevice *device, const TextureLayer *layers, int layer_count, const Rect *own = nullptr,
                        int *touched = nullptr)
{
    if (layer_count < 1 || !layers[0].surface)
        return 0;
    const Surface *frame = layers[0].surface;
    uint32_t format = sdl_format_of(frame->format);
    if (device->texture && (device->texture_width != frame->width || device->texture_height != frame->height ||
                            device->texture_format != format)) {
        SDL_DestroyTexture(device->texture);
        device->texture = nullptr;
    }
    int fresh = 0;
    if (!device->texture) {
        device->texture =
            SDL_CreateTexture(device->renderer, format, SDL_TEXTUREACCESS_STREAMING, frame->width, frame->height);
        if (!device->texture)
            return 0;
        SDL_SetTextureBlendMode(device->texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(device->texture, SDL_ScaleModeLinear);
        device->texture_width = frame->width;
        device->texture_height = frame->height;
        device->texture_format = format;
        device->copied_count = -1;
        fresh = 1;
    }
    int uploaded = 1;
    for (int i = 0; i < layer_count && uploaded; i++) {
        const TextureLayer &layer = layers[i];
        if (!layer.surface || layer.surface->format.bits_per_pixel != frame->format.bits_per_pixel) {
            uploaded = 0;
        } else if (fresh || !layer.changed) {
            uploaded = upload_rect(device, layer.surface, Rect{0, 0, layer.surface->width, layer.surface->height},
                                   own, touched);
        } else {
            for (int k = 0; k < layer.changed_count && uploaded; k++)
                uploaded = upload_rect(device, layer.surface, layer.changed[k], own, touched);
        }
    }
    // A texture that missed a part takes all again on the next upload.
    if (!uploaded) {
        SDL_DestroyTexture(device->texture);
        device->texture = nullptr;
    }
    return uploaded;
}

// The target for drawing the frame, cleared black unless what follows covers
// all of it (width x height at the top-left corner). 1 when it was cleared.
static int start_target(RenderDevice *device, float width, float height)
{
    SDL_SetRenderTarget(device->renderer, nullptr);
    SDL_RenderSetViewport(device->renderer, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(device->renderer, &w, &h) == 0 && width >= (float)w && height >= (float)h)
        return 0;
    SDL_SetRenderDrawColor(device->renderer, 0, 0, 0, 255);
    SDL_RenderClear(device->renderer);
    return 1;
}

// src of the texture onto the target 1:1 with its corner at x, y. While the
// software renderer's window holds the last such copy, only the rectangles
// uploaded since are moved. cleared: the target was cleared before.
static int copy_frame_to_target(RenderDevice *device, SDL_Rect src, int x, int y, int cleared)
{
    if (device->window_replaced.exchange(0))
        device->copied_count = -1;
    device->scaled_kept = 0;
    const SDL_Rect &ks = device->kept_source;
    int same_place = ks.x == src.x && ks.y == src.y && ks.w == src.w && ks.h == src.h && device->kept_at.x == x &&
                     device->kept_at.y == y;
    int copied = 1;
    if (same_place && device->copied_count >= 0) {
        for (int i = 0; i < device->copied_count && copied; i++) {
            SDL_Rect part;
            if (!SDL_IntersectRect(&device->copied[i], &src, &part))
                continue;
            // SDL's copy between surfaces of one format streams its stores
            // past the cache, which costs a trip to memory for every cache
            // line a row only partly covers: for the few small rectangles of
            // a still frame, more than the whole frame. Columns widened to
            // 16-pixel bounds of the target cover whole lines; what they add
            // is the texture's too.
            int shift = x - src.x;
            int left = std::max(((part.x + shift) & ~15) - shift, src.x);
            int right = std::min(((part.x + part.w + shift + 15) & ~15) - shift, src.x + src.w);
            part.x = left;
            part.w = right - left;
            SDL_Rect dst = {part.x - src.x + x, part.y - src.y + y, part.w, part.h};
            copied = SDL_RenderCopy(device->renderer, device->texture, &part, &dst) == 0;
        }
    } else {
        SDL_Rect dst = {x, y, src.w, src.h};
        copied = SDL_RenderCopy(device->renderer, device->texture, &src, &dst) == 0;
    }
    // A target that was cleared first, or missed a copy, takes all next time.
    device->copied_count = device->software && copied && !cleared ? 0 : -1;
    device->kept_source = src;
    device->kept_at = {x, y};
    return copied;
}

// A scaled copy of src to dst, unless the software renderer's window still
// holds the last one and nothing was uploaded since (uploaded).
static int scale_frame_to_target(RenderDevice *device, SDL_Rect src, SDL_FRect dst, int uploaded)
{
    if (device->window_replaced.exchange(0))
        device->scaled_kept = 0;
    const SDL_Rect &ks = device->scaled_source;
    const SDL_FRect &ka = device->scaled_at;
    if (device->scaled_kept && !uploaded && ks.x == src.x && ks.y == src.y && ks.w == src.w && ks.h == src.h &&
        ka.x == dst.x && ka.y == dst.y && ka.w == dst.w && ka.h == dst.h)
        return 1;
    // A quad from the target's corner over all of it leaves nothing to clear.
    start_target(device, dst.x <= 0 && dst.y <= 0 ? dst.x + dst.w : 0, dst.x <= 0 && dst.y <= 0 ? dst.y + dst.h : 0);
    int copied = SDL_RenderCopyF(device->renderer, device->texture, &src, &dst) == 0;
    device->copied_count = -1;
    device->scaled_kept = device->software && copied;
    device->scaled_source = src;
    device->scaled_at = dst;
    return copied;
}

int render_frame_quad(RenderDevice *device, const TextureLayer *layers, int layer_count, const float corners[4][2],
                      const Rect *src_rect)
{
    // Anything uploaded lands somewhere in this.
    static const Rect ANYWHERE = {0, 0, 1 << 30, 1 << 30};
    int uploaded = 0;
    if (!device || !upload_frame(device, layers, layer_count, &ANYWHERE, &uploaded))
        return 0;
    // The design's pixel centres sit at integer coordinates: SDL's at +0.5.
    float x[4], y[4];
    for (int i = 0; i < 4; i++) {
        x[i] = corners[i][0] + 0.5f;
        y[i] = corners[i][1] + 0.5f;
    }
    SDL_Rect src = {src_rect->left, src_rect->top, src_rect->right - src_rect->left,
                    src_rect->bottom - src_rect->top};
    int axis_aligned = y[0] == y[1] && y[2] == y[3] && x[0] == x[3] && x[1] == x[2];
    if (axis_aligned) {
        SDL_FRect dst = {x[0], y[0], x[2] - x[0], y[2] - y[0]};
        if (dst.x == (float)(int)dst.x && dst.y == (float)(int)dst.y && dst.w == (float)src.w && dst.h == (float)src.h) {
            // A quad from the target's corner over all of it leaves nothing to clear.
            int cleared = start_target(device, x[0] <= 0 && y[0] <= 0 ? x[2] : 0, x[0] <= 0 && y[0] <= 0 ? y[2] : 0);
            return copy_frame_to_target(device, src, (int)dst.x, (int)dst.y, cleared);
        }
        return scale_frame_to_target(device, src, dst, uploaded);
    }
    device->copied_count = -1;
    device->scaled_kept = 0;
    start_target(device, 0, 0);
    float u0 = (float)src_rect->left / device->texture_width, u1 = (float)src_rect->right / device->texture_width;
    float v0 = (float)src_rect->top / device->texture_height, v1 = (float)src_rect->bottom / device->texture_height;
    SDL_Vertex vertices[4];
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; i++)
        vertices[i] = SDL_Vertex{{x[i], y[i]}, {255, 255, 255, 255}, {uv[i][0], uv[i][1]}};
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    return SDL_RenderGeometry(device->renderer, device->texture, vertices, 4, indices, 6) == 0;
}

int render_surface_copy(RenderDevice *device, const TextureLayer *layers, int layer_count)
{
    return render_surface_copy_over(device, layers, layer_count, nullptr, 0, nullptr, nullptr);
}

int render_surface_copy_over(RenderDevice *device, const TextureLayer *layers, int layer_count, const Rect *own,
                             int write_now, int (*write)(uint8_t *pixels, int pitch, void *data), void *data)
{
    int touched = 0;
    if (!device || !upload_frame(device, layers, layer_count, own, &touched))
        return 0;
    if (own && (own->left < 0 || own->top < 0 || own->right > device->texture_width ||
                own->bottom > device->texture_height || own->left >= own->right || own->top >= own->bottom))
        return 0;
    if (own && (write_now || touched)) {
        const Rect &r = *own;
        // A streaming texture's memory, written in place: on the software
        // renderer the texture itself, elsewhere SDL's copy that the unlock
        // sends on, so that the picture is moved once less than through the
        // caller's surface.
        SDL_Rect area = {r.left, r.top, r.right - r.left, r.bottom - r.top};
        void *pixels = nullptr;
        int pitch = 0;
        int written = SDL_LockTexture(device->texture, &area, &pixels, &pitch) == 0;
        if (written) {
            written = write((uint8_t *)pixels, pitch, data);
            SDL_UnlockTexture(device->texture);
        }
        // A texture left half written takes all again on the next upload.
        if (!written) {
            SDL_DestroyTexture(device->texture);
            device->texture = nullptr;
            return 0;
        }
        note_copied(device, area);
    }
    const Surface *surface = layers[0].surface;
    int cleared = start_target(device, (float)surface->width, (float)surface->height);
    return copy_frame_to_target(device, SDL_Rect{0, 0, surface->width, surface->height}, 0, 0, cleared);
}

int render_present(RenderDevice *device)
{
    if (!device)
        return 0;
    if (capture_frames) {
        int w = 0, h = 0;
        if (SDL_GetRendererOutputSize(device->renderer, &w, &h) == 0 && w > 0 && h > 0) {
            captured_pixels.assign((size_t)w * h, 0);
            if (SDL_RenderReadPixels(device->renderer, nullptr, SDL_PIXELFORMAT_RGB888, captured_pixels.data(),
                                     w * 4) == 0) {
                captured_width = w;
                captured_height = h;
            } else {
                captured_pixels.clear();
                captured_width = captured_height = 0;
            }
        }
    }
    SDL_RenderPresent(device->renderer);
    return 1;
}

int take_render_resets(RenderDevice *device)
{
    if (!device)
        return 0;
    int resets = device->resets.exchange(0);
    if ((resets & 2) && device->texture) {
        SDL_DestroyTexture(device->texture);
        device->texture = nullptr;
    }
    return resets;
}

void enable_frame_capture(int on)
{
    capture_frames = on;
    if (!on) {
        captured_pixels.clear();
        captured_width = captured_height = 0;
    }
}

int read_presented_frame(std::vector<uint32_t> *pixels, int *width, int *height)
{
    if (captured_pixels.empty())
        return 0;
    *pixels = captured_pixels;
    *width = captured_width;
    *height = captured_height;
    return 1;
}
