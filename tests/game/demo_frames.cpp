// Frame read-back and the demo's pictures for the end-to-end checks.
#include "tests/game/demo_frames.h"

#include <png.h>

#include <cstdio>

#include "tests/support/game_driver.h"

int read_demo_frame(DemoFrame *frame)
{
    return read_game_frame(&frame->pixels, &frame->width, &frame->height);
}

// Returns 0 on either read failure, but by the second one the picture already has the new size, so
// callers must not use it then.
int read_demo_picture(const std::string &name, DemoFrame *picture)
{
    std::string path = std::string(SORVANE_BINARY_DIR) + "/demo/images/png/" + name + ".png";
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return 0;
    // On a little-endian machine the bytes B, G, R, A read as the word 0xAARRGGBB, the channel
    // order the shifts below expect.
    image.format = PNG_FORMAT_BGRA;
    picture->width = (int)image.width;
    picture->height = (int)image.height;
    picture->pixels.assign((size_t)image.width * image.height, 0);
    if (!png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr))
        return 0;
    // Drops alpha without blending, so a transparent pixel keeps its stored colour.
    for (uint32_t &p : picture->pixels)
        p &= 0x00FFFFFF;
    return 1;
}

// Clips only at the right and bottom edges: x0 and y0 must not be negative.
int count_text_pixels(const DemoFrame &frame, int x0, int y0, int x1, int y1)
{
    int count = 0;
    for (int y = y0; y < y1 && y < frame.height; y++)
        for (int x = x0; x < x1 && x < frame.width; x++) {
            uint32_t p = frame.at(x, y);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
            int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
            // For example, (255, 120, 180) counts with hi 255 and lo 120, while pure red fails
            // with lo 0.
            count += hi >= 250 && lo >= 110;
        }
    return count;
}

int close_colours(uint32_t a, uint32_t b, int tolerance)
{
    // Stops before bit 24, so the top byte never matters.
    for (int shift = 0; shift < 24; shift += 8) {
        // The casts keep the difference signed: 0x10 against 0x12 gives -2, within a tolerance of
        // 2, where unsigned subtraction would wrap.
        int d = (int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF);
        if (d > tolerance || d < -tolerance)
            return 0;
    }
    return 1;
}
