// One playing sound: an Ogg Vorbis stream from an archive entry, decoded
// ahead by its own streaming thread into a five-second ring of the sound
// device, with loops, fades, volume ramps and pan changes. The window thread
// reaches a channel only through the request functions below; the sound
// system (media/sound_system) is the only creator and destroyer of channels.
// Owns `SoundChannel` records (one per playing sound).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

#include <vorbis/vorbisfile.h>

#include "archive/archive.h"
#include "platform/audio.h"

// Channel states.
enum {
    CHANNEL_STREAMING = 0,
    CHANNEL_DRAINING = 1, // the data has ended; the last data and silence play out
    CHANNEL_FINISHED = 2,
    CHANNEL_OPENING = 3,  // waiting out the start delay or being opened
    CHANNEL_FAILED = 4,
};

enum {
    DECODE_BUFFER_BYTES = 882000, // five seconds of 44.1 kHz 16-bit stereo
    DECODE_READ_BYTES = 8192,
    CHUNK_MIN_BYTES = (DECODE_BUFFER_BYTES >> 4) - 8202, // 46923: a chunk holds at least this much
    CHUNK_MAX_BYTES = CHUNK_MIN_BYTES - 1 + DECODE_READ_BYTES,
    CHANNEL_PASS_MS = 16,
    CHANNEL_PAUSED_PASS_MS = 1,
    // A decoder that fails this many reads in a row has no more data to give.
    DECODE_FAILURE_LIMIT = 256,
};

// What the decoder callbacks read through: the entry's start in the archive
// file, its size and the file stream.
struct OggSource {
    int32_t entry_start;
    int32_t entry_size;
    FILE *file;
};

// The PCM format of the ring (the stream's channels and rate, 16 bits).
struct SoundFormat {
    int32_t channels;
    int32_t rate;
    int32_t bits_per_sample;
    int32_t block_align;
    int32_t bytes_per_second;
};

// The play parameters a channel is created with.
struct SoundStart {
    int32_t volume;      // 0..1000
    int32_t loops;       // > 0 further repeats, < 0 endless, 0 once
    int32_t fade_in;     // non-zero: fade in over fade_ms
    uint32_t fade_ms;
    uint32_t start_delay_ms;
    int32_t pan;         // -1000..1000
    int32_t reverb_preset; // 0 none, else an I3DL2 environment preset
};

// Fields marked (W) are written by the window thread, (T) by the streaming
// thread; (L) ones are read and written only under `lock`.
struct SoundChannel {
    ArchiveEntry entry{};
    std::atomic<int32_t> state{CHANNEL_OPENING};     // (T)
    std::atomic<int32_t> stop_request{0};            // (W) the thread ends at its next check
    std::atomic<int32_t> loops_left{0};
    std::atomic<int32_t> loop_start{0};              // samples per channel ("LOOPSTART")
    std::atomic<int32_t> loop_length{0};             // samples per channel ("LOOPLENGTH")
    std::atomic<int32_t> end_passed{0};              // (T) the cursor has passed the last data byte
    int32_t global_focus = 0;
    std::atomic<int32_t> play_pending{0};            // (T) from the buffer's creation to the first play
    std::thread thread;
    std::mutex lock;                                 // start order, requests, the buffer's lifetime
    std::condition_variable wake;                    // a stop wakes the sleeping thread at once
    int64_t entry_start = 0;
    uint32_t ring_size = 0;
    uint32_t write_offset = 0;
    uint32_t end_offset = 0;
    SoundFormat format{};                            // (T) set before the state leaves opening
    AudioDevice *device = nullptr;
    AudioBuffer *buffer = nullptr;                   // (L for the window thread)
    std::atomic<int32_t> paused{0};                  // (W)
    uint32_t start_delay = 0;
    std::atomic<int32_t> fade_direction{0};          // (L) 1 in, -1 out, 0 none
    std::atomic<int32_t> volume{0};                  // (L) 0..1000
    std::atomic<int32_t> pan{0};                     // (L) -1000..1000
    int32_t reverb_preset = 0;
    int32_t ring_wrapped = 0;
    uint32_t fade_start = 0;                         // (L)
    uint32_t fade_length = 0;                        // (L)
    int32_t volume_change_pending = 0;               // (L)
    int32_t ramp_active = 0;                         // (L)
    int32_t pan_change_pending = 0;                  // (L)
    int32_t target_volume = 0;                       // (L)
    uint32_t ramp_start = 0;                         // (L)
    uint32_t ramp_length = 0;                        // (L)
    uint32_t pause_time = 0;                         // (L)
    uint32_t end_check_cursor = 0;
    int32_t chunk_size = 0;
    int64_t decoded_bytes = 0;                       // since the stream start, reset at each loop jump
    std::atomic<int64_t> played_bytes{0};            // (T) heard, folded back at loop jumps
    uint32_t last_cursor = 0;
    int32_t data_end_reached = 0;
    int32_t chunk_ready = 0;
    std::atomic<int32_t> stream_open{0};
    OggSource source{};
    uint8_t read_buffer[DECODE_READ_BYTES];
    OggVorbis_File vorbis{};
    vorbis_info *info = nullptr;
    uint32_t decode_buffer_size = DECODE_BUFFER_BYTES;
    int32_t decoded_count = 0;
    uint8_t *decode_buffer = nullptr;                // the chunk is always at its start
    // Kept beside the design's fields:
    std::atomic<int64_t> total_samples{0};           // (T) per channel, from the stream
    int64_t loop_jump_bytes = 0;                     // decoded_bytes right after the last loop jump
    int32_t failed_reads = 0;                        // decoder failures in a row
    std::atomic<uint32_t> passes{0};                 // (T) passes made (tests wait on it)
};

// A new channel for entry_name of archive_name in folder, with the device's
// buffers and the given parameters, its streaming thread started. Its state is
// CHANNEL_FAILED, with no thread, when the entry cannot be opened or memory
// runs out. Null only when the record itself cannot be had.
SoundChannel *create_sound_channel(AudioDevice *device, int global_focus, const char *archive_name,
                                   const char *entry_name, const char *folder, const SoundStart *start);

// Stops and joins the thread (it wakes at once), mutes and releases the
// buffer, the decoder and the entry. delete_channel also frees the record.
void close_channel(SoundChannel *channel);
void delete_channel(SoundChannel *channel);

// Pauses (1) or resumes (0) a channel that has a buffer and streams or
// drains; a resume shifts a running ramp and fade by the paused time.
void pause_channel(SoundChannel *channel, int pause);

// Starts a fade-out over length_ms that finishes the sound: 1, or 0 for a
// length of 0, a channel that is not opening, streaming or draining, or one
// already fading out.
int fade_out_channel(SoundChannel *channel, uint32_t length_ms);

// Volume change toward target (0..1000), a ramp over length_ms or (0) at the
// next pass; a pan change (-1000..1000). Both are applied by the thread.
void request_volume_change(SoundChannel *channel, int32_t target, uint32_t length_ms);
void request_pan_change(SoundChannel *channel, int32_t pan);

// 1 while opening or streaming, or draining with the end not yet heard.
int channel_is_playing(const SoundChannel *channel);

// Seconds heard, while streaming or draining; else 0.
double get_channel_position(const SoundChannel *channel);

// The sound's length in bytes (to the loop end while loops remain): waits,
// polling every 1 ms, while the channel is still opening; 0 when the stream
// did not open.
double get_sound_length(SoundChannel *channel);

// DirectSound levels: hundredths of a decibel for a volume 0..1000
// (2000 log10(v / 1000), -10000 for 0 or less) and for a pan -1000..1000.
int32_t volume_to_db(int32_t volume);
int32_t pan_to_db(int32_t pan);

// The decoder callbacks over an OggSource.
size_t ogg_read_entry(void *destination, size_t size, size_t count, void *source);
int ogg_seek_entry(void *source, ogg_int64_t offset, int origin);
int ogg_close_entry(void *source);
long ogg_tell_entry(void *source);

// The streaming thread's steps, also run by the fuzz target and benchmarks.
// Opens the Vorbis stream of the channel's entry (clearing one left open),
// reads the loop comments and the format: 1, or 0 when it is no Ogg Vorbis.
int open_channel_decoder(SoundChannel *channel);
// Closes the Vorbis stream when open.
void clear_channel_stream(SoundChannel *channel);
// Decodes the next chunk: 2 when one is still pending, 1 more data, 0 end.
int decode_channel_chunk(SoundChannel *channel);
// One pass's decoding: a chunk, and at the end of the data a jump back to the
// loop start or the change to draining.
void decode_channel_pass(SoundChannel *channel);
// One pass's writing of the pending chunk or of silence into the ring.
void write_channel_buffer(SoundChannel *channel);
