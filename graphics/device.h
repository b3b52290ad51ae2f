// The graphics device: the single `graphics_device` record (screen pixel
// format, the plane surfaces, the back buffer, the presentation device) with
// its creation, release, restore after loss and presentation.
#pragma once
#include <cstdint>

#include "platform/surface.h"
#include "platform/window.h"

struct RenderDevice;

// The screen's pixel layout, as every pixel routine uses it. At 16 bits per
// pixel each mask is doubled into both halves (mask x 65537), so that it covers
// two pixels of a 32-bit word.
struct PixelFormat {
    uint32_t red_mask, green_mask, blue_mask;
    uint8_t blue_max, green_max, red_max;
    uint8_t blue_loss, green_loss, red_loss;
    uint8_t blue_shift, green_shift, red_shift;
};

enum { PLANE_COUNT = 2048 };

struct GraphicsDevice {
    int mmx_usable;          // the vector (SSE2) pixel routines may be used
    int sse_usable;          // the single-precision path of the stretch may be used
    int avx2_usable;         // the wider (AVX2) blend rows may be used
    int blt_driver_found;    // kept for the record's shape: always 0 here
    int flip_chain;          // always 0: the back buffer is copied, never flipped
    int windowed;            // 1 for a window (also the borderless full-screen one)
    int ready;               // creation succeeded; present and restore need it
    int vsync;               // the VSync display setting at creation
    int use_cv;              // the UseCV display setting at creation (CPU stretch at 32 bits)
    PixelFormat format;
    SurfaceFormat surface_format;  // the format of every plane and the back buffer
    PlatformWindow *window;        // null for a device without presentation
    RenderDevice *renderer;        // presentation through SDL_Renderer, or null
    Surface *back_buffer;          // CPU side of the back buffer (plane -1)
    // What the back buffer shows: the CPU surface, or (after draw_frame_quad)
    // plane 0 drawn through these corners and source rectangle by the renderer.
    int quad_on_back_buffer;
    float quad_corners[4][2];
    Rect quad_source;
    // Plane 0 stands for plane 1 (over its top-left 800 x 600): the quad
    // takes plane 1 itself, and plane 0 is brought up to it only where it is
    // read or written (settle_frame_texture).
    int frame_texture_behind;
    Surface *planes[PLANE_COUNT];
    int bits_per_pixel;            // 16, 24 or 32
    int back_buffer_width, back_buffer_height;
};

extern GraphicsDevice graphics_device;

// The three channel masks for the vector routines: two 32-bit pixels (or four
// 16-bit ones, whose masks are already doubled) per 64 bits; at 24 bits per
// pixel two packed 3-byte pixels.
extern uint64_t mmx_channel_masks[3];

// The screen format new devices use: XRGB8888 on Linux. A test or the setting
// SORVANE_SCREEN_DEPTH (16, 15, 24 or 32 in the environment) can force 565,
// 555 or 24-bit packed; null goes back to the default.
void force_screen_format(const SurfaceFormat *format);

// Creates the device for a window: back buffer of the window's client size
// (800 x 600 without a window: a device without presentation, for tools and
// tests), presentation through SDL_Renderer. With reload, every allocated
// plane is rebuilt (reload_planes); without it the plane tables are cleared.
int create_windowed_device(PlatformWindow *window, int reload);

// The exclusive full screen of safe mode: here a window of Size_Full made full
// screen; otherwise as create_windowed_device.
int create_exclusive_device(PlatformWindow *window, int bits_per_pixel, int reload);

// Releases every surface and the presentation device; the plane tables stay.
void release_device();

// After activation: restores lost surfaces, reloads the lost planes from their
// recorded sources. 1, or 0 when a surface or a plane cannot come back.
int restore_surfaces();

// Shows the back buffer in the window. 1 when it was shown.
int present_frame(PlatformWindow *window);

// Fills the back buffer black and presents it.
void clear_screen(PlatformWindow *window);

// Fills out from the surface's layout (the 16-bit rules at 16 bits per pixel).
// 0 when a channel mask is 0 (screens under 16 bits are not supported).
int read_pixel_format(const Surface *surface, PixelFormat *out);

// Bit 0: the vector pixel routines are available (SSE2); bit 1: SSE; bit 2: AVX2.
int query_cpu_flags();

// Fills mmx_channel_masks from graphics_device.format.
void build_mmx_masks();

// A colour 0x00BBGGRR in the screen format: per channel ((v >> loss) << shift).
uint32_t colour_to_pixel(uint32_t colour);

// Present operations at the end of a frame (the frame composition picks one).
// copy_composed_frame leaves plane 0 standing for plane 1 in a window.
void copy_composed_frame();
void draw_frame_quad();
void stretch_frame_to_back_buffer();

// Copies plane 1 into plane 0 when plane 0 stands for it: what the frame
// copy of the design would have left there. Called before plane 0 or
// plane 1 is written between frames, and by a pass that reads plane 0.
void settle_frame_texture();

// A frame composition begins: with reads_frame_texture (the effects, a
// transition starting from the frame shown) plane 0 is settled; otherwise it
// no longer stands for plane 1, which is about to change.
void begin_frame_composition(int reads_frame_texture);
