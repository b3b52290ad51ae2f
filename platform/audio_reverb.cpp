// The layer's reverb: input filter and pre-delay, four early reflection taps,
// two diffusing all-passes and a four-line feedback delay network whose lines
// decay by the preset's decay time (slower or faster above the HF reference by
// its HF ratio). Owns the preset table.
#include "platform/audio_reverb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// DirectSound's presets, in its numbering (I3DL2 level 2 values).
const ReverbPreset reverb_presets[] = {
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},    // 0 default
    {-1000, -100, 0.0f, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 100.0f, 100.0f, 5000.0f},    // 1 generic
    {-1000, -6000, 0.0f, 0.17f, 0.10f, -1204, 0.001f, 207, 0.002f, 100.0f, 100.0f, 5000.0f},   // 2 padded cell
    {-1000, -454, 0.0f, 0.40f, 0.83f, -1646, 0.002f, 53, 0.003f, 100.0f, 100.0f, 5000.0f},     // 3 room
    {-1000, -1200, 0.0f, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 100.0f, 60.0f, 5000.0f},    // 4 bathroom
    {-1000, -6000, 0.0f, 0.50f, 0.10f, -1376, 0.003f, -1104, 0.004f, 100.0f, 100.0f, 5000.0f}, // 5 living room
    {-1000, -300, 0.0f, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 100.0f, 100.0f, 5000.0f},      // 6 stone room
    {-1000, -476, 0.0f, 4.32f, 0.59f, -789, 0.020f, -289, 0.030f, 100.0f, 100.0f, 5000.0f},    // 7 auditorium
    {-1000, -500, 0.0f, 3.92f, 0.70f, -1230, 0.020f, -2, 0.029f, 100.0f, 100.0f, 5000.0f},     // 8 concert hall
    {-1000, 0, 0.0f, 2.91f, 1.30f, -602, 0.015f, -302, 0.022f, 100.0f, 100.0f, 5000.0f},       // 9 cave
    {-1000, -698, 0.0f, 7.24f, 0.33f, -1166, 0.020f, 16, 0.030f, 100.0f, 100.0f, 5000.0f},     // 10 arena
    {-1000, -1000, 0.0f, 10.05f, 0.23f, -602, 0.020f, 198, 0.030f, 100.0f, 100.0f, 5000.0f},   // 11 hangar
    {-1000, -4000, 0.0f, 0.30f, 0.10f, -1831, 0.002f, -1630, 0.030f, 100.0f, 100.0f, 5000.0f}, // 12 carpeted hallway
    {-1000, -300, 0.0f, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 100.0f, 100.0f, 5000.0f},    // 13 hallway
    {-1000, -237, 0.0f, 2.70f, 0.79f, -1214, 0.013f, 395, 0.020f, 100.0f, 100.0f, 5000.0f},    // 14 stone corridor
    {-1000, -270, 0.0f, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 100.0f, 100.0f, 5000.0f},     // 15 alley
    {-1000, -3300, 0.0f, 1.49f, 0.54f, -2560, 0.162f, -613, 0.088f, 79.0f, 100.0f, 5000.0f},   // 16 forest
    {-1000, -800, 0.0f, 1.49f, 0.67f, -2273, 0.007f, -2217, 0.011f, 50.0f, 100.0f, 5000.0f},   // 17 city
    {-1000, -2500, 0.0f, 1.49f, 0.21f, -2780, 0.300f, -2014, 0.100f, 27.0f, 100.0f, 5000.0f},  // 18 mountains
    {-1000, -1000, 0.0f, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 100.0f, 100.0f, 5000.0f},  // 19 quarry
    {-1000, -2000, 0.0f, 1.49f, 0.50f, -2466, 0.179f, -2514, 0.100f, 21.0f, 100.0f, 5000.0f},  // 20 plain
    {-1000, 0, 0.0f, 1.65f, 1.50f, -1363, 0.008f, -1153, 0.012f, 100.0f, 100.0f, 5000.0f},     // 21 parking lot
    {-1000, -1000, 0.0f, 2.81f, 0.14f, 429, 0.014f, 648, 0.021f, 80.0f, 60.0f, 5000.0f},       // 22 sewer pipe
    {-1000, -4000, 0.0f, 1.49f, 0.10f, -449, 0.007f, 1700, 0.011f, 100.0f, 100.0f, 5000.0f},   // 23 underwater
    {-1000, -600, 0.0f, 1.10f, 0.83f, -400, 0.005f, 500, 0.010f, 100.0f, 100.0f, 5000.0f},     // 24 small room
    {-1000, -600, 0.0f, 1.30f, 0.83f, -1000, 0.010f, -200, 0.020f, 100.0f, 100.0f, 5000.0f},   // 25 medium room
    {-1000, -600, 0.0f, 1.50f, 0.83f, -1600, 0.020f, -1000, 0.040f, 100.0f, 100.0f, 5000.0f},  // 26 large room
    {-1000, -600, 0.0f, 1.80f, 0.70f, -1300, 0.015f, -800, 0.030f, 100.0f, 100.0f, 5000.0f},   // 27 medium hall
    {-1000, -600, 0.0f, 1.80f, 0.70f, -2000, 0.030f, -1400, 0.060f, 100.0f, 100.0f, 5000.0f},  // 28 large hall
    {-1000, -200, 0.0f, 1.30f, 0.90f, 0, 0.002f, 0, 0.010f, 100.0f, 75.0f, 5000.0f},           // 29 plate
};
const int reverb_preset_count = (int)(sizeof reverb_presets / sizeof reverb_presets[0]);

enum {
    LINE_COUNT = 4,
    LINE_CAPACITY = 4096,       // samples; the longest line is 2251 at full density
    ALLPASS_COUNT = 2,
    ALLPASS_CAPACITY = 512,
    PREDELAY_CAPACITY = 32768,  // 0.3 s of reflections delay and 0.1 s of reverb delay at 44.1 kHz
    EARLY_TAPS = 4,
};

// Mutually prime line lengths at 44.1 kHz and full density; lower density
// shortens them (fewer, closer echoes).
static const int line_lengths[LINE_COUNT] = {1687, 1601, 2053, 2251};
static const int allpass_lengths[ALLPASS_COUNT] = {142, 379};
// The reflection taps as multiples of the reflections delay, alternating sides.
static const float early_tap_scale[EARLY_TAPS] = {1.0f, 1.21f, 1.47f, 1.83f};

struct Reverb {
    float input_gain;     // room level (the late tail is normalised by the line count)
    float input_pole;     // room HF: one-pole low-pass of the input
    float input_state;
    float early_gain;
    float late_gain;
    int early_taps[EARLY_TAPS];
    int late_delay;
    float predelay[PREDELAY_CAPACITY];
    int predelay_at;
    float allpass_coefficient;
    float allpass[ALLPASS_COUNT][ALLPASS_CAPACITY];
    int allpass_length[ALLPASS_COUNT];
    int allpass_at[ALLPASS_COUNT];
    float line[LINE_COUNT][LINE_CAPACITY];
    int line_length[LINE_COUNT];
    int line_at[LINE_COUNT];
    float line_gain[LINE_COUNT]; // decay per trip round the line
    float line_pole[LINE_COUNT]; // HF damping of the trip
    float line_state[LINE_COUNT];
};

static float level_gain(int32_t hundredths_db)
{
    if (hundredths_db <= -10000)
        return 0.0f;
    return powf(10.0f, (float)hundredths_db / 2000.0f);
}

// The pole of y = (1 - p) x + p y' whose gain at angular frequency w is g:
// with B = (1 - g^2 cos w) / (1 - g^2), p = B - sqrt(B^2 - 1).
static float pole_for_gain(float g, float w)
{
    if (g >= 0.9999f)
        return 0.0f;
    if (g < 0.001f)
        g = 0.001f;
    double g2 = (double)g * g;
    double b = (1.0 - g2 * cos((double)w)) / (1.0 - g2);
    return (float)(b - sqrt(b * b - 1.0));
}

static int clamp_int(int v, int low, int high)
{
    return v < low ? low : v > high ? high : v;
}

Reverb *create_reverb(const ReverbPreset *p, int rate)
{
    Reverb *r = new (std::nothrow) Reverb;
    if (!r)
        return nullptr;
    memset(r, 0, sizeof *r);
    double fs = rate;
    float w = (float)(2.0 * M_PI * p->hf_reference / fs);
    float room = level_gain(p->room);
    r->input_gain = room;
    r->input_pole = pole_for_gain(level_gain(p->room_hf), w);
    r->early_gain = level_gain(p->reflections) * 0.5f;
    // Four lines of unit-gain echoes carry about twice the energy of a single
    // path; the factor keeps the tail near the preset's reverb level.
    r->late_gain = level_gain(p->reverb) * 0.5f;

    for (int i = 0; i < EARLY_TAPS; i++)
        r->early_taps[i] = clamp_int((int)lround(p->reflections_delay * early_tap_scale[i] * fs), 1, PREDELAY_CAPACITY - 1);
    r->late_delay = clamp_int((int)lround((p->reflections_delay + p->reverb_delay) * fs), 1, PREDELAY_CAPACITY - 1);

    r->allpass_coefficient = 0.7f * p->diffusion / 100.0f;
    for (int i = 0; i < ALLPASS_COUNT; i++)
        r->allpass_length[i] = clamp_int((int)lround(allpass_lengths[i] * fs / 44100.0), 1, ALLPASS_CAPACITY);

    float density_scale = 0.4f + 0.6f * p->density / 100.0f;
    float decay = p->decay_time > 0.1f ? p->decay_time : 0.1f;
    float hf_ratio = p->decay_hf_ratio < 1.0f ? p->decay_hf_ratio : 1.0f; // above 1 nothing is damped
    for (int i = 0; i < LINE_COUNT; i++) {
        int length = clamp_int((int)lround(line_lengths[i] * density_scale * fs / 44100.0), 16, LINE_CAPACITY);
        r->line_length[i] = length;
        // -60 dB after decay seconds: each trip of length samples loses 60 length / (fs decay) dB.
        double trip = length / fs;
        double gain = pow(10.0, -3.0 * trip / decay);
        double hf_gain = pow(10.0, -3.0 * trip / (decay * hf_ratio));
        r->line_gain[i] = (float)gain;
        r->line_pole[i] = pole_for_gain((float)(hf_gain / gain), w);
    }
    return r;
}

void destroy_reverb(Reverb *reverb)
{
    delete reverb;
}

static inline float flush_tiny(float v)
{
    return fabsf(v) < 1e-20f ? 0.0f : v;
}

void process_reverb(Reverb *r, float *stereo, uint32_t frames)
{
    for (uint32_t f = 0; f < frames; f++) {
        float left = stereo[2 * f], right = stereo[2 * f + 1];

        // 1. Room level and room HF, then into the pre-delay.
        float in = 0.5f * (left + right) * r->input_gain;
        r->input_state = flush_tiny((1.0f - r->input_pole) * in + r->input_pole * r->input_state);
        r->predelay[r->predelay_at] = r->input_state;

        // 2. Early reflections: taps alternating left and right.
        float early[2] = {0, 0};
        for (int i = 0; i < EARLY_TAPS; i++)
            early[i & 1] += r->predelay[(r->predelay_at - r->early_taps[i]) & (PREDELAY_CAPACITY - 1)];

        // 3. The late tail's input, diffused.
        float x = r->predelay[(r->predelay_at - r->late_delay) & (PREDELAY_CAPACITY - 1)];
        r->predelay_at = (r->predelay_at + 1) & (PREDELAY_CAPACITY - 1);
        for (int i = 0; i < ALLPASS_COUNT; i++) {
            float *buffer = r->allpass[i];
            int at = r->allpass_at[i];
            float delayed = buffer[at];
            float v = x + r->allpass_coefficient * delayed;
            buffer[at] = flush_tiny(v);
            x = delayed - r->allpass_coefficient * v;
            r->allpass_at[i] = at + 1 == r->allpass_length[i] ? 0 : at + 1;
        }

        // 4. The network: each line's output decays and is damped, the four
        //    are mixed by a Householder matrix (I - J/2) and fed back.
        float out[LINE_COUNT];
        float sum = 0;
        for (int i = 0; i < LINE_COUNT; i++) {
            float v = r->line[i][r->line_at[i]] * r->line_gain[i];
            r->line_state[i] = flush_tiny((1.0f - r->line_pole[i]) * v + r->line_pole[i] * r->line_state[i]);
            out[i] = r->line_state[i];
            sum += out[i];
        }
        for (int i = 0; i < LINE_COUNT; i++) {
            r->line[i][r->line_at[i]] = x + out[i] - 0.5f * sum;
            r->line_at[i] = r->line_at[i] + 1 == r->line_length[i] ? 0 : r->line_at[i] + 1;
        }

        // 5. Wet on top of the dry sound.
        stereo[2 * f] = left + early[0] * r->early_gain + (out[0] + out[2]) * r->late_gain;
        stereo[2 * f + 1] = right + early[1] * r->early_gain + (out[1] + out[3]) * r->late_gain;
    }
}
