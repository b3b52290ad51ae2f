// The sound device over SDL audio: the mixer callback plays every buffer of
// the device (resampled to 44.1 kHz by linear steps, reverb, volume and pan),
// focus events mute the buffers without global focus. Owns the capture switch.
#include "platform/audio.h"

#include <cstdio>
#include <cstdlib>

#include "platform/audio_reverb.h"
#include "platform/sdl_bridge.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

enum {
    MIX_BLOCK_FRAMES = 1024, // the mixer works in blocks of this many frames
    DEVICE_BUFFER_FRAMES = 1024,
};

struct AudioBuffer {
    AudioDevice *device;
    std::mutex lock; // ring, cursor, play state and levels
    uint8_t *ring;
    uint32_t bytes;
    uint32_t frames;
    int channels;
    uint64_t position; // in frames, 32.32 fixed point
    uint64_t step;     // rate / 44100 in 32.32 fixed point
    int playing;
    int looping;
    int global_focus;
    float gain_left, gain_right;
    int32_t volume, pan;
    Reverb *reverb;
    float block[2 * MIX_BLOCK_FRAMES]; // the buffer's share of one mixer block
};

struct AudioDevice {
    SDL_AudioDeviceID sdl_id; // 0 in capture mode
    std::mutex lock;          // the buffer list
    std::vector<AudioBuffer *> buffers;
    std::atomic<int> focused{1};
    std::atomic<uint32_t> focus_window_id{0};
    int watching;
    float mix[2 * MIX_BLOCK_FRAMES];
};

static std::atomic<int> capture_mode{0};

void begin_audio_capture()
{
    capture_mode.store(1);
}

void end_audio_capture()
{
    capture_mode.store(0);
}

static float level_gain(int32_t hundredths_db)
{
    if (hundredths_db <= AUDIO_VOLUME_SILENT)
        return 0.0f;
    return powf(10.0f, (float)hundredths_db / 2000.0f);
}

// DirectSound's law: the volume applies to both sides, a pan attenuates only
// the side it turns away from.
static void update_gains(AudioBuffer *b)
{
    float volume = level_gain(b->volume);
    b->gain_left = volume * (b->pan > 0 ? level_gain(-b->pan) : 1.0f);
    b->gain_right = volume * (b->pan < 0 ? level_gain(b->pan) : 1.0f);
}

// The buffer's next frames frames at the device rate into b->block (stereo),
// advancing its cursor. Returns the frames written; the rest of the block is
// silence (a one-shot buffer that reached its end).
static uint32_t render_buffer(AudioBuffer *b, uint32_t frames)
{
    const int16_t *pcm = reinterpret_cast<const int16_t *>(b->ring);
    const uint64_t end = (uint64_t)b->frames << 32;
    uint32_t f = 0;
    while (f < frames) {
        uint32_t at = (uint32_t)(b->position >> 32);
        uint32_t next = at + 1 < b->frames ? at + 1 : (b->looping ? 0 : at);
        float frac = (float)(uint32_t)b->position * (1.0f / 4294967296.0f);
        float left, right;
        if (b->channels == 2) {
            left = pcm[2 * at];
            right = pcm[2 * at + 1];
            if (frac != 0.0f) {
                left += (pcm[2 * next] - left) * frac;
                right += (pcm[2 * next + 1] - right) * frac;
            }
        } else {
            left = pcm[at];
            if (frac != 0.0f)
                left += (pcm[next] - left) * frac;
            right = left;
        }
        b->block[2 * f] = left;
        b->block[2 * f + 1] = right;
        f++;
        // The cursor never rests on the ring's end: it wraps or, in a
        // one-shot play, stops at 0.
        b->position += b->step;
        if (b->position >= end) {
            if (!b->looping) {
                b->playing = 0;
                b->position = 0;
                break;
            }
            b->position -= end;
        }
    }
    if (f < frames)
        memset(b->block + 2 * f, 0, sizeof(float) * 2 * (frames - f));
    return f;
}

// Mixes frames (at most one block) of every playing buffer into device->mix.
static void mix_block(AudioDevice *device, uint32_t frames)
{
    memset(device->mix, 0, sizeof(float) * 2 * frames);
    int focused = device->focused.load(std::memory_order_relaxed);
    for (AudioBuffer *b : device->buffers) {
        std::lock_guard<std::mutex> hold(b->lock);
        if (!b->playing)
            continue;
        render_buffer(b, frames);
        if (b->reverb)
            process_reverb(b->reverb, b->block, frames);
        // Muted buffers still move on, as DirectSound's do without the focus.
        if (!focused && !b->global_focus)
            continue;
        float gl = b->gain_left, gr = b->gain_right;
        if (gl == 0.0f && gr == 0.0f)
            continue;
        for (uint32_t f = 0; f < frames; f++) {
            device->mix[2 * f] += b->block[2 * f] * gl;
            device->mix[2 * f + 1] += b->block[2 * f + 1] * gr;
        }
    }
}

static void store_block(const float *mix, int16_t *out, uint32_t frames)
{
    for (uint32_t i = 0; i < 2 * frames; i++) {
        float v = mix[i];
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        out[i] = (int16_t)lrintf(v);
    }
}

static void mix_into(AudioDevice *device, int16_t *out, uint32_t frames)
{
    std::lock_guard<std::mutex> hold(device->lock);
    while (frames > 0) {
        uint32_t n = frames < (uint32_t)MIX_BLOCK_FRAMES ? frames : (uint32_t)MIX_BLOCK_FRAMES;
        mix_block(device, n);
        store_block(device->mix, out, n);
        out += 2 * n;
        frames -= n;
    }
}

static void SDLCALL audio_callback(void *userdata, Uint8 *stream, int length)
{
    mix_into(static_cast<AudioDevice *>(userdata), reinterpret_cast<int16_t *>(stream),
             (uint32_t)length / (2 * sizeof(int16_t)));
}

void mix_captured_audio(AudioDevice *device, int16_t *out, uint32_t frames)
{
    if (device && !device->sdl_id)
        mix_into(device, out, frames);
}

// Starts SDL's audio and opens the output in the mixer's format (SDL converts
// for the hardware); 0 when either fails.
static SDL_AudioDeviceID open_output_device(const SDL_AudioSpec *want)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec have;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, want, &have, 0);
    if (!id)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return id;
}

// Devices opened since the last reset (window thread only).
static int device_open_count;

int audio_device_open_count() { return device_open_count; }
void reset_audio_device_open_count() { device_open_count = 0; }

AudioDevice *create_audio_device()
{
    AudioDevice *device = new (std::nothrow) AudioDevice;
    if (!device)
        return nullptr;
    device->sdl_id = 0;
    device->watching = 0;
    if (capture_mode.load()) {
        device_open_count++;
        return device;
    }
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = AUDIO_DEVICE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = AUDIO_DEVICE_CHANNELS;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = audio_callback;
    want.userdata = device;
    device->sdl_id = open_output_device(&want);
    // A desktop without a sound server or card still plays the game, in
    // silence, on SDL's dummy output (which keeps time like a real one);
    // only a driver the player chose must open or fail.
    if (!device->sdl_id && !getenv("SDL_AUDIODRIVER")) {
        fprintf(stderr, "No sound output could be opened (%s); playing without sound.\n", SDL_GetError());
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        device->sdl_id = open_output_device(&want);
    }
    if (!device->sdl_id) {
        delete device;
        return nullptr;
    }
    SDL_PauseAudioDevice(device->sdl_id, 0);
    device_open_count++;
    return device;
}

static int SDLCALL watch_focus_events(void *userdata, SDL_Event *event)
{
    AudioDevice *device = static_cast<AudioDevice *>(userdata);
    if (event->type != SDL_WINDOWEVENT || event->window.windowID != device->focus_window_id.load())
        return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        set_audio_focus(device, 1);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        set_audio_focus(device, 0);
        break;
    }
    return 0;
}

int set_audio_focus_window(AudioDevice *device, PlatformWindow *window)
{
    if (!device)
        return 0;
    device->focus_window_id.store(window ? platform_window_id(window) : 0);
    device->focused.store(1);
    if (window && !device->watching) {
        SDL_AddEventWatch(watch_focus_events, device);
        device->watching = 1;
    }
    return 1;
}

void set_audio_focus(AudioDevice *device, int focused)
{
    if (device)
        device->focused.store(focused ? 1 : 0);
}

static void free_buffer(AudioBuffer *buffer)
{
    destroy_reverb(buffer->reverb);
    free(buffer->ring);
    delete buffer;
}

void destroy_audio_device(AudioDevice *device)
{
    if (!device)
        return;
    if (device->watching)
        SDL_DelEventWatch(watch_focus_events, device);
    if (device->sdl_id) {
        SDL_CloseAudioDevice(device->sdl_id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    for (AudioBuffer *b : device->buffers)
        free_buffer(b);
    delete device;
}

AudioBuffer *create_audio_buffer(AudioDevice *device, int channels, int rate, uint32_t bytes, int global_focus)
{
    if (!device || channels < 1 || channels > 2 || rate < AUDIO_MIN_RATE || rate > AUDIO_MAX_RATE)
        return nullptr;
    uint32_t frame_bytes = (uint32_t)channels * 2;
    if (bytes == 0 || bytes % frame_bytes != 0)
        return nullptr;
    AudioBuffer *b = new (std::nothrow) AudioBuffer;
    if (!b)
        return nullptr;
    b->ring = static_cast<uint8_t *>(calloc(bytes, 1));
    if (!b->ring) {
        delete b;
        return nullptr;
    }
    b->device = device;
    b->bytes = bytes;
    b->frames = bytes / frame_bytes;
    b->channels = channels;
    b->position = 0;
    b->step = ((uint64_t)rate << 32) / AUDIO_DEVICE_RATE;
    b->playing = 0;
    b->looping = 0;
    b->global_focus = global_focus != 0;
    b->volume = 0;
    b->pan = 0;
    b->reverb = nullptr;
    update_gains(b);
    std::lock_guard<std::mutex> hold(device->lock);
    device->buffers.push_back(b);
    return b;
}

void destroy_audio_buffer(AudioBuffer *buffer)
{
    if (!buffer)
        return;
    AudioDevice *device = buffer->device;
    {
        // Once out of the list the mixer cannot reach it any more.
        std::lock_guard<std::mutex> hold(device->lock);
        for (size_t i = 0; i < device->buffers.size(); i++) {
            if (device->buffers[i] == buffer) {
                device->buffers.erase(device->buffers.begin() + (long)i);
                break;
            }
        }
    }
    free_buffer(buffer);
}

int lock_audio_buffer(AudioBuffer *buffer, uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1,
                      void **part2, uint32_t *bytes2)
{
    if (!buffer || offset >= buffer->bytes || bytes > buffer->bytes)
        return 0;
    buffer->lock.lock();
    uint32_t first = buffer->bytes - offset < bytes ? buffer->bytes - offset : bytes;
    *part1 = buffer->ring + offset;
    *bytes1 = first;
    *part2 = bytes > first ? buffer->ring : nullptr;
    *bytes2 = bytes - first;
    return 1;
}

void unlock_audio_buffer(AudioBuffer *buffer)
{
    buffer->lock.unlock();
}

int play_audio_buffer(AudioBuffer *buffer, int looping)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->playing = 1;
    buffer->looping = looping != 0;
    return 1;
}

void stop_audio_buffer(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->playing = 0;
}

int audio_buffer_playing(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    return buffer->playing;
}

uint32_t get_audio_buffer_position(AudioBuffer *buffer)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    return (uint32_t)(buffer->position >> 32) * (uint32_t)buffer->channels * 2;
}

int set_audio_buffer_volume(AudioBuffer *buffer, int32_t hundredths_db)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->volume = hundredths_db < AUDIO_VOLUME_SILENT ? AUDIO_VOLUME_SILENT : hundredths_db > 0 ? 0 : hundredths_db;
    update_gains(buffer);
    return 1;
}

int set_audio_buffer_pan(AudioBuffer *buffer, int32_t pan)
{
    std::lock_guard<std::mutex> hold(buffer->lock);
    buffer->pan = pan < AUDIO_PAN_LEFT_ONLY ? AUDIO_PAN_LEFT_ONLY : pan > AUDIO_PAN_RIGHT_ONLY ? AUDIO_PAN_RIGHT_ONLY : pan;
    update_gains(buffer);
    return 1;
}

int set_audio_buffer_reverb(AudioBuffer *buffer, int preset)
{
    if (preset < 0 || preset >= reverb_preset_count)
        return 0;
    Reverb *reverb = create_reverb(&reverb_presets[preset], AUDIO_DEVICE_RATE);
    if (!reverb)
        return 0;
    std::lock_guard<std::mutex> hold(buffer->lock);
    destroy_reverb(buffer->reverb);
    buffer->reverb = reverb;
    return 1;
}
