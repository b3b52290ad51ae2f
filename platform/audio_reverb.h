// Inside the platform layer: the reverb that stands in for DirectSound's I3DL2
// effect, with the standard environment presets. It adds early reflections
// and a late tail (a four-line feedback delay network) to a stereo block at
// the device rate, the dry sound passing unchanged.
#pragma once
#include <cstdint>

// One I3DL2 environment, in the standard's units: levels in hundredths of a
// decibel, times in seconds, diffusion and density in percent, the HF
// reference in hertz.
struct ReverbPreset {
    int32_t room;
    int32_t room_hf;
    float room_rolloff_factor; // distance rolloff; no source distance here
    float decay_time;
    float decay_hf_ratio;
    int32_t reflections;
    float reflections_delay;
    int32_t reverb;
    float reverb_delay;
    float diffusion;
    float density;
    float hf_reference;
};

// The presets by DirectSound's numbers 0 (default) .. 29 (plate).
extern const ReverbPreset reverb_presets[];
extern const int reverb_preset_count;

struct Reverb;

// A silent reverb for the preset at rate frames per second, or null (no memory).
Reverb *create_reverb(const ReverbPreset *preset, int rate);
void destroy_reverb(Reverb *reverb);

// Adds the reverberation of frames interleaved stereo frames to them in place.
void process_reverb(Reverb *reverb, float *stereo, uint32_t frames);
