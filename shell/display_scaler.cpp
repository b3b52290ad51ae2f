// The display scaler's geometry and its two point mappings.
// Owns `display_scaler`.
#include "shell/display_scaler.h"

#include <cmath>

DisplayScaler *display_scaler = nullptr;

int create_display_scaler(int mode, int output_width, int output_height, int back_buffer_width,
                          int back_buffer_height)
{
    // An output without pixels would divide by zero in the shift and mappings.
    if (output_width < 1 || output_height < 1)
        return 0;
    free_display_scaler();
    display_scaler = new DisplayScaler{};
    display_scaler->mode = mode;
    display_scaler->output_width = output_width;
    display_scaler->output_height = output_height;
    display_scaler->back_buffer_width = back_buffer_width;
    display_scaler->back_buffer_height = back_buffer_height;
    update_display_scaler(display_scaler);
    return 1;
}

void free_display_scaler()
{
    delete display_scaler;
    display_scaler = nullptr;
}

void update_display_scaler(DisplayScaler *s)
{
    if (!s || s->output_width < 1 || s->output_height < 1)
        return;
    int W = s->output_width, H = s->output_height;
    // 1.-2. The picture is 4 : 3; f is the height a full-width 4 : 3 picture needs.
    double f = (s->mode == 0) ? 3.0 * ((double)W / 4.0) : (double)H;
    float L, R, T, B;
    if (H < f) {
        // 3. Wider than 4 : 3 in mode 0: bars at the sides.
        double width = 4.0 * ((double)H / 3.0);
        L = (float)(((double)W - width) * 0.5);
        R = (float)(width + L);
        T = 0;
        B = (float)H;
    } else {
        // 4. Bars at top and bottom in mode 0, none otherwise.
        T = (float)(s->mode == 0 ? ((double)H - f) * 0.5 : 0.0);
        B = (float)(f + T);
        L = 0;
        R = (float)W;
    }
    // 5. Half-pixel shift for outputs of 800 x 600 or less (integer quotients).
    float dx = (float)(800 / W) * 0.5f, dy = (float)(600 / H) * 0.5f;
    s->corners[0] = {L - dx, T - dy, 0, 0};
    s->corners[1] = {R - dx, T - dy, 0, 0};
    s->corners[2] = {R - dx, B - dy, 0, 0};
    s->corners[3] = {L - dx, B - dy, 0, 0};
    // 6. Source clip; mode 2 crops what lies outside the output.
    s->source_clip = {0, 0, 800, 600};
    if (s->mode == 2) {
        double r = (double)H / 600.0;
        if (800.0 * r > W) {
            int u = (int)((800.0 * r - W) * 0.5 / r);
            s->source_clip.left = u;
            s->source_clip.right = 800 - u;
        } else if (800.0 * r < W) {
            double sc = (double)W / 800.0;
            int u = (int)((600.0 * sc - H) * 0.5 / sc);
            s->source_clip.top = u;
            s->source_clip.bottom = 600 - u;
        }
    }
}

// The scales of the mappings: in mode 2 with the sides cropped both are the
// vertical one, otherwise both the horizontal one.
static void mapping_scales(const DisplayScaler *s, float *sx, float *sy)
{
    const float inv800 = 1.0f / 800.0f, inv600 = 1.0f / 600.0f;
    float x = (float)(int)(s->corners[2].x - s->corners[0].x) * inv800;
    float y = (float)(int)(s->corners[2].y - s->corners[0].y) * inv600;
    if (s->mode == 2) {
        if (s->source_clip.left != 0)
            x = y;
        else
            y = x;
    }
    *sx = x;
    *sy = y;
}

void window_to_logical(int *x, int *y)
{
    const DisplayScaler *s = display_scaler;
    if (!s)
        return;
    float sx, sy;
    mapping_scales(s, &sx, &sy);
    int lx = (int)(((float)*x - (s->corners[0].x + sx / 2)) / sx);
    int ly = (int)(((float)*y - (s->corners[0].y + sy / 2)) / sy);
    if (s->mode == 2) {
        if (s->source_clip.left != 0)
            lx += s->source_clip.left;
        else
            ly += s->source_clip.top;
    }
    *x = lx;
    *y = ly;
}

void logical_to_window(int *x, int *y)
{
    const DisplayScaler *s = display_scaler;
    if (!s)
        return;
    float sx, sy;
    mapping_scales(s, &sx, &sy);
    int lx = *x, ly = *y;
    if (s->mode == 2) {
        if (s->source_clip.left != 0)
            lx -= s->source_clip.left;
        else
            ly -= s->source_clip.top;
    }
    *x = (int)(s->corners[0].x + sx * (float)lx);
    *y = (int)(s->corners[0].y + sy * (float)ly);
}
