// OpenCV headers over planes and masks, and the unused byte of 32-bit pixels.
#include "graphics/opencv_images.h"

#include <cstring>

cv::Mat surface_image(const Surface *surface, const Rect &rect)
{
    return cv::Mat(rect.bottom - rect.top, rect.right - rect.left, CV_8UC4,
                   surface->pixels + (size_t)rect.top * surface->pitch + (size_t)rect.left * 4, (size_t)surface->pitch);
}

cv::Mat mask_image(const MaskBuffer *mask, const Rect &rect)
{
    return cv::Mat(rect.bottom - rect.top, rect.right - rect.left, CV_8UC1,
                   mask->bytes + (size_t)rect.top * mask->width + rect.left, (size_t)mask->width);
}

int unused_bytes_clear(const Surface *surface, const Rect &rect)
{
    uint32_t seen = 0;
    for (int y = rect.top; y < rect.bottom; y++) {
        const uint8_t *row = surface->pixels + (size_t)y * surface->pitch + (size_t)rect.left * 4;
        for (int x = 0; x < rect.right - rect.left; x++) {
            uint32_t p;
            memcpy(&p, row + (size_t)x * 4, 4);
            seen |= p;
        }
    }
    return (seen >> 24) == 0;
}

void clear_unused_bytes(Surface *surface, const Rect &rect)
{
    cv::Mat image = surface_image(surface, rect);
    cv::bitwise_and(image, cv::Scalar(255, 255, 255, 0), image);
}

