// Direct3D textures and the effects' textured triangles, over SDL_Renderer:
// what the design's Direct3D textures, D3DX sprites and pre-transformed
// triangle lists gave it. Textures are A8R8G8B8 or A4R4G4B4 (SDL's ARGB8888
// and ARGB4444) with a CPU copy that a lock hands out and the unlock uploads.
// An effect scene is drawn into an off-screen target of the renderer, with
// alpha blending and linear filtering, and read back into a CPU surface.
// Vertices use the design's pixel centres (at integer coordinates, corners
// at -0.5), moved here once onto SDL's (+0.5).
#pragma once
#include <cstdint>

#include "platform/surface.h"

struct RenderDevice;
struct RenderTexture;

enum TextureFormat {
    TEXTURE_A8R8G8B8 = 1,
    TEXTURE_A4R4G4B4 = 2,
};

// What the device gives for a wanted texture: the format becomes the one it
// offers (both are offered wherever SDL runs), the size the nearest it can
// make. 1, or 0 without a device.
int check_texture_requirements(RenderDevice *device, int *format, int *width, int *height);

// A texture of format and size, all texels 0. Null on failure.
RenderTexture *create_render_texture(RenderDevice *device, int format, int width, int height);
void destroy_render_texture(RenderTexture *texture);

// 32 for A8R8G8B8, 16 for A4R4G4B4.
int render_texture_bits(const RenderTexture *texture);

// The CPU copy for writing (null while the texture is lost); the unlock
// uploads it. 1 or 0.
uint8_t *lock_render_texture(RenderTexture *texture, int *pitch);
int unlock_render_texture(RenderTexture *texture);

// A reset of the renderer loses every texture; a restore makes it anew from
// its CPU copy. 1 or 0.
int render_texture_lost(const RenderTexture *texture);
int restore_render_texture(RenderTexture *texture);

// One vertex of a triangle list: position (design pixel centres), colour
// with alpha, texture coordinates 0..1.
struct EffectVertex {
    float x, y;
    uint8_t r, g, b, a;
    float u, v;
};

// Starts a scene of width x height cleared to black; every draw until the
// end goes into it. 1 or 0.
int begin_effect_scene(RenderDevice *device, int width, int height);

// Draws count vertices (a multiple of 3) as triangles with the texture (its
// texels modulated by the vertex colour, alpha-blended over the scene).
int draw_effect_triangles(RenderDevice *device, RenderTexture *texture, const EffectVertex *vertices, int count);

// Ends the scene and reads it back into the top-left of target (which must
// be at least the scene's size). 1 or 0.
int end_effect_scene(RenderDevice *device, Surface *target);

// What the device report tells of the renderer.
struct RenderDeviceReport {
    char description[64];  // the renderer's name
    char driver[64];       // the video driver
    char version[32];      // the SDL version
    uint32_t flags;        // the renderer's flags
    int accelerated;
    int max_texture_width, max_texture_height;  // 0: no limit
};

// 1 with the report, or 0 without a device.
int describe_render_device(RenderDevice *device, RenderDeviceReport *out);
