// Frames of the end-to-end tests: the presented frame read back, the demo's
// own pictures as the picture generator drew them, and the counts the checks
// use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An XRGB8888 frame (or picture) of width x height pixels.
struct DemoFrame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

// The program's last presented frame; 0 when none was presented.
int read_demo_frame(DemoFrame *frame);

// One of the demo's pictures as drawn by demo-images (NAME.png of its output
// folder in the build); 0 when it cannot be read.
int read_demo_picture(const std::string &name, DemoFrame *picture);

// Pixels of the rectangle [x0, x1) x [y0, y1) that are drawn text: bright
// (one channel at 250 or more) and not a dark tint (every channel at 110 or
// more), as the white and pink text colours are and the pictures are not.
int count_text_pixels(const DemoFrame &frame, int x0, int y0, int x1, int y1);

// 1 when every channel of a and b differs by at most tolerance.
int close_colours(uint32_t a, uint32_t b, int tolerance);
