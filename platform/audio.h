// The sound device and its streaming buffers: what DirectSound 8 gave the
// design. One SDL audio device mixes at 44.1 kHz, 16-bit stereo; each buffer
// is a ring of 16-bit PCM in its own channel count (1 or 2) and rate, played
// from a play cursor that the mixer advances, once or looping. Volume and pan
// are in hundredths of a decibel with DirectSound's pan law (a positive pan
// attenuates the left side by that much, a negative one the right side;
// -10000 and +-10000 are silence). A buffer made without global focus is
// muted, while its cursor runs on, as long as the focus window has not the
// focus. A buffer may carry the layer's own reverb, set up by the standard
// I3DL2 environment presets 0..29 (DirectSound's numbering).
//
// Every function may be called from any thread: the streaming threads write
// their rings and set volume and pan while the mixer plays them. Between lock
// and unlock a buffer is the caller's alone (the mixer waits), so a writer
// must not keep it locked for long.
//
// Capture mode (tests): devices created while it is on open no SDL device;
// the mixed output is pulled by mix_captured_audio, so the play cursors move
// only when a test says so.
#pragma once
#include <cstdint>

struct AudioDevice;
struct AudioBuffer;
struct PlatformWindow;

enum {
    AUDIO_DEVICE_RATE = 44100,
    AUDIO_DEVICE_CHANNELS = 2,
    AUDIO_VOLUME_SILENT = -10000, // hundredths of a decibel
    AUDIO_PAN_RIGHT_ONLY = 10000,
    AUDIO_PAN_LEFT_ONLY = -10000,
    AUDIO_MIN_RATE = 100,         // DirectSound's range of buffer rates
    AUDIO_MAX_RATE = 200000,
    AUDIO_REVERB_PRESET_COUNT = 30,
};

// Opens the output device (44.1 kHz, 16-bit stereo). Null when no device can
// be opened (SDL's audio could not start or refused the format).
AudioDevice *create_audio_device();

// Devices opened since the last reset, so tests can see when the sound
// system was made again.
int audio_device_open_count();
void reset_audio_device_open_count();

// Stops the mixer and frees the device and every buffer still made from it.
void destroy_audio_device(AudioDevice *device);

// Buffers without global focus follow window's focus from now on, as the
// window's events report it (null: they always sound). 1.
int set_audio_focus_window(AudioDevice *device, PlatformWindow *window);

// What the focus events say: 1 focused, 0 not (what the window's events call).
void set_audio_focus(AudioDevice *device, int focused);

// A silent ring of bytes bytes of 16-bit PCM, channels 1 or 2 at rate
// AUDIO_MIN_RATE..AUDIO_MAX_RATE, stopped, cursor 0, volume 0, pan 0. bytes
// must be a whole number of frames. Null when refused or out of memory.
AudioBuffer *create_audio_buffer(AudioDevice *device, int channels, int rate, uint32_t bytes, int global_focus);

// Stops and frees the buffer (null is fine).
void destroy_audio_buffer(AudioBuffer *buffer);

// Locks bytes bytes of the ring from offset: the first part runs to the end of
// the ring at most, the second (size 0 when none) from its start. 1, or 0
// (nothing locked) when offset is past the ring or bytes exceeds it.
int lock_audio_buffer(AudioBuffer *buffer, uint32_t offset, uint32_t bytes, void **part1, uint32_t *bytes1,
                      void **part2, uint32_t *bytes2);
void unlock_audio_buffer(AudioBuffer *buffer);

// Plays from the cursor, round the ring when looping, else up to its end
// (where it stops and the cursor returns to 0). 1.
int play_audio_buffer(AudioBuffer *buffer, int looping);

// Stops the buffer; the cursor stays where it is.
void stop_audio_buffer(AudioBuffer *buffer);

// 1 while the buffer plays.
int audio_buffer_playing(AudioBuffer *buffer);

// The play cursor: the byte of the ring that is heard next.
uint32_t get_audio_buffer_position(AudioBuffer *buffer);

// Volume -10000..0 and pan -10000..10000 (values beyond are limited). 1.
int set_audio_buffer_volume(AudioBuffer *buffer, int32_t hundredths_db);
int set_audio_buffer_pan(AudioBuffer *buffer, int32_t pan);

// Puts the reverb with environment preset 0..29 on the buffer. 1, or 0 for
// another number (the buffer then plays dry).
int set_audio_buffer_reverb(AudioBuffer *buffer, int preset);

// From now on devices are created in capture mode (or, with 0, on SDL again).
void begin_audio_capture();
void end_audio_capture();

// Capture mode: mixes the next frames frames of the device into out
// (interleaved left, right) and advances every playing cursor by as much.
void mix_captured_audio(AudioDevice *device, int16_t *out, uint32_t frames);
