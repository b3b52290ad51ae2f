// Texture sprites: loading from "Chip_3D.arc", copying from surfaces, the
// reload after a device reset, and the fatal texture error with its device
// report. Owns nothing global.
#include "graphics/texture_sprite.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/image_container.h"
#include "common/config_record.h"
#include "graphics/device.h"
#include "graphics/filters.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "platform/render_textures.h"
#include "platform/window.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "shell/program.h"

const char TEXTURE_SPRITE_ARCHIVE[] = "Chip_3D.arc";
static const char SPRITE_ERROR_CAPTION[] = "D3D Error(Chip)";
static const char DEVICE_REPORT_NAME[] = "info.txt";

// The box texts by error number (1..5).
static const char *const sprite_error_texts[] = {
    "",
    "テクスチャ作成に失敗しました",
    "[%s]のオープンに失敗しました",
    "適切なピクセルフォーマットが利用できませんでした",
    "適切なテクスチャサイズが利用できませんでした",
    "不明なエラーが発生しました",
};

// Channel masks {alpha, red, green, blue} of the two texture formats.
static const uint32_t TEXEL_MASKS_32[4] = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
// Four bits a channel. decode_tile picks this set or the 32-bit one by the bit depth of the
// texture it was given, not by the setting.
static const uint32_t TEXEL_MASKS_16[4] = {0xF000u, 0x0F00u, 0x00F0u, 0x000Fu};

// dst must be a buffer of SPRITE_NAME_BYTES. A null src gives an empty string, and text that does
// not fit is cut with the terminator kept. Reload looks the entry up by this copy, so names have
// to fit in SPRITE_NAME_BYTES - 1 bytes.
static void copy_text(char *dst, const char *src)
{
    snprintf(dst, SPRITE_NAME_BYTES, "%s", src ? src : "");
}

// Tiles lie row by row: with tiles_x = 3, tile (1, 2) is textures[2 * 3 + 1], slot 7. The result
// is null for a released sprite, for a tile outside the picture, and for a slot whose texture was
// not made.
RenderTexture *sprite_tile(const TextureSprite *sprite, int tx, int ty)
{
    if (!sprite || !sprite->textures || tx < 0 || ty < 0 || tx >= sprite->tiles_x || ty >= sprite->tiles_y)
        return nullptr;
    return sprite->textures[ty * sprite->tiles_x + tx];
}

// The tiles of a picture and their (empty) texture array.
static int allocate_tiles(TextureSprite *sprite, int width, int height)
{
    sprite->width = width;
    sprite->height = height;
    // Rounds up, so a partly filled edge still gets its tile. A 600 x 480 picture gives (600 +
    // 255) / 256 = 3 across and (480 + 255) / 256 = 2 down, six tiles in all.
    sprite->tiles_x = (width + SPRITE_TILE - 1) / SPRITE_TILE;
    sprite->tiles_y = (height + SPRITE_TILE - 1) / SPRITE_TILE;
    sprite->texture_count = sprite->tiles_x * sprite->tiles_y;
    // Zeroed memory makes a slot without a texture read as null, which is what
    // reload_texture_sprite tests before making one.
    sprite->textures = (RenderTexture **)calloc((size_t)sprite->texture_count, sizeof(RenderTexture *));
    return sprite->textures != nullptr;
}

// One 256 x 256 texture in the format D3D.Tex16 asks for: SPRITE_OK, or the
// error of the failed step (3, 4, 1).
static int make_tile_texture(RenderDevice *device, RenderTexture **out)
{
    int wanted = config_values.values[CONFIG_D3D_TEX16] ? TEXTURE_A4R4G4B4 : TEXTURE_A8R8G8B8;
    int format = wanted, width = SPRITE_TILE, height = SPRITE_TILE;
    // The check gets pointers and may change the format and the size, so both are compared again
    // afterwards.
    if (!check_texture_requirements(device, &format, &width, &height))
        return SPRITE_NO_TEXTURE;
    // Either of the two formats will do, even when it is not the one wanted. The code that fills
    // the texture therefore asks the texture for its bit depth and does not rely on the setting.
    if (format != TEXTURE_A8R8G8B8 && format != TEXTURE_A4R4G4B4)
        return SPRITE_NO_FORMAT;
    if (width != SPRITE_TILE || height != SPRITE_TILE)
        return SPRITE_NO_SIZE;
    *out = create_render_texture(device, format, SPRITE_TILE, SPRITE_TILE);
    return *out ? SPRITE_OK : SPRITE_NO_TEXTURE;
}

// Decodes the tile's part of image n into its locked texture.
static int decode_tile(ImageContainer *container, int n, RenderTexture *texture, int tx, int ty)
{
    int pitch = 0;
    uint8_t *texels = lock_render_texture(texture, &pitch);
    if (!texels)
        return 0;
    int bits = render_texture_bits(texture);
    // Clears all 256 rows at full pitch. Where the picture ends inside an edge tile, the rest
    // keeps alpha 0 and is transparent.
    memset(texels, 0, (size_t)pitch * SPRITE_TILE);
    // The tile's square in picture coordinates: tile (1, 0) runs from 256 to 512 across and from 0
    // to 256 down.
    Rect clip = {SPRITE_TILE * tx, SPRITE_TILE * ty, SPRITE_TILE * tx + SPRITE_TILE, SPRITE_TILE * ty + SPRITE_TILE};
    int decoded = decode_container_image(container, n, bits == 32 ? TEXEL_MASKS_32 : TEXEL_MASKS_16, texels, pitch,
                                         &clip, bits);
    // The unlock stands first in the condition so that the texture is unlocked even when decoding
    // failed.
    return unlock_render_texture(texture) && decoded;
}

// The sprite must be initialised before the call, with textures null or owned by it, because the
// old textures are released before the fields are reset. On failure the error stays in the sprite,
// the program is asked to close, and the tiles made so far remain until the next release.
void load_texture_sprite(TextureSprite *sprite, RenderDevice *device, const char *name, int n)
{
    // 1.
    release_texture_sprite(sprite);
    *sprite = TextureSprite{};
    ImageContainer container = open_image_container(TEXTURE_SPRITE_ARCHIVE, name);
    int w = 0, h = 0, key = 0;
    if (container.error != 0 || container.kind != CONTAINER_DOVF || n < 0 ||
        !get_container_image_size(n, &w, &h, &key, &container)) {
        close_image_container(&container);
        sprite->error = SPRITE_NOT_OPENED;
        report_sprite_error(sprite, name);
        return;
    }
    // 2.
    if (!allocate_tiles(sprite, w, h)) {
        close_image_container(&container);
        sprite->error = SPRITE_NO_TEXTURE;
        report_sprite_error(sprite, name);
        return;
    }
    // 3.
    for (int ty = 0; ty < sprite->tiles_y; ty++)
        for (int tx = 0; tx < sprite->tiles_x; tx++) {
            RenderTexture **slot = &sprite->textures[ty * sprite->tiles_x + tx];
            sprite->error = make_tile_texture(device, slot);
            // Decoding runs only if the texture was made; otherwise the more exact error from
            // make_tile_texture is kept.
            if (sprite->error == SPRITE_OK && !decode_tile(&container, n, *slot, tx, ty))
                sprite->error = SPRITE_UNKNOWN;
            if (sprite->error != SPRITE_OK) {
                close_image_container(&container);
                report_sprite_error(sprite, name);
                return;
            }
        }
    // 4.
    sprite->offset_x = (int)container.entries[n].x;
    sprite->offset_y = (int)container.entries[n].y;
    // The entry index, the archive name and the entry name are all that reload_texture_sprite
    // needs to decode the same image again.
    sprite->entry_index = n;
    sprite->from_surface = 0;
    copy_text(sprite->archive, TEXTURE_SPRITE_ARCHIVE);
    copy_text(sprite->entry_name, name);
    close_image_container(&container);
}

// The tile's part of a surface into its texture, every texel opaque.
static int copy_surface_tile(const Surface *surface, int bits_per_pixel, RenderTexture *texture, int tx, int ty)
{
    int pitch = 0;
    uint8_t *texels = lock_render_texture(texture, &pitch);
    if (!texels)
        return 0;
    memset(texels, 0, (size_t)pitch * SPRITE_TILE);
    int left = SPRITE_TILE * tx, top = SPRITE_TILE * ty;
    // Edge tiles copy only what the surface still has: at a width of 600, tile column 2 starts at
    // 512 and takes 88 columns. Reading on to 256 would run past the surface.
    int cols = surface->width - left < SPRITE_TILE ? surface->width - left : SPRITE_TILE;
    int rows = surface->height - top < SPRITE_TILE ? surface->height - top : SPRITE_TILE;
    int sixteen = render_texture_bits(texture) == 16;
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < cols; x++) {
            int b, g, r;
            unpack_pixel(bits_per_pixel, read_surface_pixel(surface, left + x, top + y), &b, &g, &r);
            if (sixteen) {
                // Keeps the top four bits of each channel under full alpha: r = 200, g = 100, b =
                // 50 become 12, 6 and 3, so the texel is 0xFC63.
                uint16_t t = (uint16_t)(0xF000u | ((r / 16) << 8) | ((g / 16) << 4) | (b / 16));
                memcpy(texels + (size_t)y * pitch + (size_t)x * 2, &t, 2);
            } else {
                uint32_t t = 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
                memcpy(texels + (size_t)y * pitch + (size_t)x * 4, &t, 4);
            }
        }
    return unlock_render_texture(texture);
}

// The caller keeps the surface; bits_per_pixel tells how its pixels split into channels. The
// surface stays locked while all tiles are copied, so each way out of the loop has to unlock it.
void create_sprite_from_surface(TextureSprite *sprite, RenderDevice *device, Surface *surface, int bits_per_pixel)
{
    // 1.
    release_texture_sprite(sprite);
    *sprite = TextureSprite{};
    if (!surface || !lock_surface_to_read(surface, nullptr) || !allocate_tiles(sprite, surface->width, surface->height)) {
        if (surface)
            unlock_surface(surface);
        sprite->error = SPRITE_UNKNOWN;
        report_sprite_error(sprite, nullptr);
        return;
    }
    // 2.
    for (int ty = 0; ty < sprite->tiles_y; ty++)
        for (int tx = 0; tx < sprite->tiles_x; tx++) {
            RenderTexture **slot = &sprite->textures[ty * sprite->tiles_x + tx];
            sprite->error = make_tile_texture(device, slot);
            if (sprite->error == SPRITE_OK && !copy_surface_tile(surface, bits_per_pixel, *slot, tx, ty))
                sprite->error = SPRITE_UNKNOWN;
            if (sprite->error != SPRITE_OK) {
                unlock_surface(surface);
                report_sprite_error(sprite, nullptr);
                return;
            }
        }
    // 3.
    unlock_surface(surface);
    // Marks that there is no archive entry to decode from, so reload_texture_sprite leaves this
    // sprite alone.
    sprite->from_surface = 1;
}

// May be called again on the same sprite, since the array pointer is cleared at the end. The other
// fields, such as the tile counts and the error, keep their values.
void release_texture_sprite(TextureSprite *sprite)
{
    if (!sprite || !sprite->textures)
        return;
    for (int i = 0; i < sprite->texture_count; i++)
        destroy_render_texture(sprite->textures[i]);
    free(sprite->textures);
    sprite->textures = nullptr;
}

// Returns 1 when there was nothing to do or each tile is usable again, and 0 otherwise. A sprite
// that already carries an error is refused without a second message.
int reload_texture_sprite(TextureSprite *sprite, RenderDevice *device)
{
    // 1.
    if (sprite->error != SPRITE_OK)
        return 0;
    if (!sprite->textures || sprite->from_surface)
        return 1;
    // 2.
    ImageContainer container = open_image_container(sprite->archive, sprite->entry_name);
    int w = 0, h = 0, key = 0;
    // The size is read only to prove that the entry is there; the tile layout stays as loaded.
    // This failure sets no error and shows no box, so a later call can try again.
    if (container.error != 0 || !get_container_image_size(sprite->entry_index, &w, &h, &key, &container)) {
        close_image_container(&container);
        return 0;
    }
    // 3.
    for (int ty = 0; ty < sprite->tiles_y; ty++)
        for (int tx = 0; tx < sprite->tiles_x; tx++) {
            RenderTexture **slot = &sprite->textures[ty * sprite->tiles_x + tx];
            int fresh = 0;
            // A new texture has no pixels yet and is not lost either, so fresh forces it through
            // the decoding below.
            if (!*slot) {
                sprite->error = make_tile_texture(device, slot);
                if (sprite->error != SPRITE_OK) {
                    close_image_container(&container);
                    report_sprite_error(sprite, sprite->entry_name);
                    return 0;
                }
                fresh = 1;
            }
            if (!fresh && !render_texture_lost(*slot))
                continue;
            // A failed restore also leaves the error unset, so the next reload starts over. Tiles
            // already restored are then skipped as intact.
            if (render_texture_lost(*slot) && !restore_render_texture(*slot)) {
                close_image_container(&container);
                return 0;
            }
            // Restoring does not bring the pixels back by itself here; the tile is decoded again
            // from the archive.
            if (!decode_tile(&container, sprite->entry_index, *slot, tx, ty)) {
                sprite->error = SPRITE_UNKNOWN;
                close_image_container(&container);
                report_sprite_error(sprite, sprite->entry_name);
                return 0;
            }
        }
    // 4.
    close_image_container(&container);
    return 1;
}

// Returns to its caller after asking the program to close, so callers must stop working on the
// sprite themselves.
void report_sprite_error(TextureSprite *sprite, const char *image_name)
{
    // A number outside 1 to 5 is shown as the unknown error, which keeps the index inside the text
    // table.
    int error = sprite->error >= SPRITE_NO_TEXTURE && sprite->error <= SPRITE_UNKNOWN ? sprite->error : SPRITE_UNKNOWN;
    std::string name = big5_to_utf8(image_name ? image_name : "");
    // Error 2 names the image in its brackets.
    std::string text = sprite_error_texts[error];
    size_t at = text.find("%s");
    // The name is put in by plain replacement, so a percent sign in it is not read as a format.
    if (at != std::string::npos)
        text.replace(at, 2, name);
    show_message_box(main_window, BOX_OK | BOX_TEXT_UTF8, SPRITE_ERROR_CAPTION, "%s", text.c_str());
    write_device_report();
    // Set before the close message is posted, so it already holds when that message is handled.
    close_allowed = 1;
    post_window_message(WINDOW_MESSAGE_CLOSE, 0);
}

// One line of the report, printf-style.
static void add_line(std::string *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A line is cut at 159 characters, then gets its newline, so a long driver description cannot
// overrun the buffer.
static void add_line(std::string *out, const char *format, ...)
{
    char buffer[160];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    *out += buffer;
    *out += '\n';
}

// The report's text: the identifier, the device's capabilities, the memory.
static std::string device_report_text()
{
    std::string out;
    RenderDeviceReport report;
    // When this is 0 the report's fields are not used: the texts print empty and the capabilities
    // section is left out.
    int described = describe_render_device(graphics_device.renderer, &report);
    // 1. The identifier: what SDL tells of the renderer and its driver; the
    //    hardware identifiers are not known here.
    add_line(&out, "DEVICEIDENTIFIER -------------------------------------------------------------");
    if (graphics_device.ready) {
        add_line(&out, "Description      : %s", described ? report.description : "");
        add_line(&out, "Driver           : %s", described ? report.driver : "");
        add_line(&out, "VendorId         : 0x%08x", 0u);
        add_line(&out, "DeviceId         : 0x%08x", 0u);
        add_line(&out, "SubSysId         : 0x%08x", 0u);
        add_line(&out, "Revision         : %d", 0);
        add_line(&out, "DeviceIdentifier : 0x%08x", 0u);
        add_line(&out, "WHQLLevel        : %d", 0);
        if (described && report.version[0])
            add_line(&out, "Version          : %s", report.version);
    }
    // 2.
    if (described) {
        add_line(&out, "D3DDEVICEDESC ----------------------------------------------------------------");
        add_line(&out, "DevCaps          : 0x%08x", report.flags);
        add_line(&out, "RenderBitDepth   : 0x%08x", (unsigned)graphics_device.bits_per_pixel);
        // The zeros in this section are constants, not values asked from the device.
        add_line(&out, "ZBufferBitDepth  : 0x%08x", 0u);
        add_line(&out, "AspectRatio      : %d", 0);
        add_line(&out, "MaxAnisotropy    : %d", 0);
        add_line(&out, "ExtentsAdjust    : %d", 0);
        add_line(&out, "TextureOpCaps    : 0x%08x", 0u);
        add_line(&out, "MinTextureSize   : %dx%d", 1, 1);
        add_line(&out, "MaxTextureSize   : %dx%d", report.max_texture_width, report.max_texture_height);
        add_line(&out, "deviceGUID       : %s", report.accelerated ? "HAL" : "RGB");
    }
    // 3.
    add_line(&out, "VRAM -------------------------------------------------------------------------");
    add_line(&out, "Total           : %u", 0u);
    add_line(&out, "Free            : %u", 0u);
    return out;
}

// Can be called without a sprite, as the text comes from graphics_device alone.
void write_device_report()
{
    std::string path;
    resolve_game_path(DEVICE_REPORT_NAME, &path);
    std::string text = device_report_text();
    write_file_atomically(path, text.data(), text.size());
}
