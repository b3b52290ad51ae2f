// Texture sprites: a picture cut into 256 x 256 textures of the renderer,
// loaded from a DOVF image of "Chip_3D.arc" or copied from a plane's surface,
// with the fatal error path of a texture failure (a box captioned
// "D3D Error(Chip)", the device report "info.txt", the forced close).
#pragma once
#include <cstdint>

#include "platform/surface.h"

struct RenderDevice;
struct RenderTexture;

enum {
    SPRITE_TILE = 256,
    SPRITE_NAME_BYTES = 260,
};

// Sprite errors, as numbered in their boxes.
enum SpriteError {
    SPRITE_OK = 0,
    SPRITE_NO_TEXTURE = 1,     // a texture cannot be created
    SPRITE_NOT_OPENED = 2,     // the image cannot be opened
    SPRITE_NO_FORMAT = 3,      // neither texture format is offered
    SPRITE_NO_SIZE = 4,        // 256 x 256 textures cannot be made
    SPRITE_UNKNOWN = 5,        // a texture or the source cannot be locked
};

struct TextureSprite {
    int error;
    int width, height;
    int texture_count, tiles_x, tiles_y;
    RenderTexture **textures;  // tile (ty, tx) at ty x tiles_x + tx; null while missing
    int from_surface;          // made from a surface: never reloaded
    int offset_x, offset_y;    // the image's placement in its container
    int entry_index;           // image number from 0
    char archive[SPRITE_NAME_BYTES];
    char entry_name[SPRITE_NAME_BYTES];
};

// The archive of the install folder every texture sprite's image comes from.
extern const char TEXTURE_SPRITE_ARCHIVE[]; // "Chip_3D.arc"

// Image n (from 0) of the DOVF container name in "Chip_3D.arc". The outcome
// is in sprite->error; a failure has been reported (and the game closes).
void load_texture_sprite(TextureSprite *sprite, RenderDevice *device, const char *name, int n);

// The surface (of bits_per_pixel 16, 24 or 32) copied into textures with
// opaque alpha.
void create_sprite_from_surface(TextureSprite *sprite, RenderDevice *device, Surface *surface, int bits_per_pixel);

// Releases every texture and frees the array (the record stays).
void release_texture_sprite(TextureSprite *sprite);

// Rebuilds the missing or lost textures of an archive-loaded sprite after the
// device came back. 1, or 0 when the sprite has an error or a lost texture
// cannot be restored.
int reload_texture_sprite(TextureSprite *sprite, RenderDevice *device);

// The fatal path: the sprite's error in its box (image_name in error 2), the
// device report, the forced close.
void report_sprite_error(TextureSprite *sprite, const char *image_name);

// Writes "info.txt" in the current directory: the renderer's identifier,
// capabilities and memory. Nothing when it cannot be written.
void write_device_report();

// The sprite's tile texture, or null (out of range, missing).
RenderTexture *sprite_tile(const TextureSprite *sprite, int tx, int ty);
