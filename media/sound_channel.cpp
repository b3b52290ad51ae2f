// Sound channels: creation and closing, the requests of the window thread,
// the streaming thread with its passes (decode, ring writing, pan, volume
// ramps, fades), the decoder callbacks over an archive entry and the
// DirectSound level conversions.
#include "media/sound_channel.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/clock.h"

// The initialisers follow the field order of ov_callbacks: read, seek, close, tell. vorbisfile
// needs the seek and tell callbacks to work out the total length and to jump to a loop start.
static const ov_callbacks entry_callbacks = {ogg_read_entry, ogg_seek_entry, ogg_close_entry, ogg_tell_entry};

int32_t volume_to_db(int32_t volume)
{
    // log10 of zero is minus infinity, which has no int32_t value, so silence is decided before
    // the formula. A volume of 500 gives 2000 * log10(0.5) = -602, the fraction cut off toward
    // zero.
    if (volume <= 0)
        return AUDIO_VOLUME_SILENT;
    if (volume > 1000)
        volume = 1000;
    return (int32_t)(2000.0 * log10((double)volume / 1000.0));
}

// The sign tells which side is quietened: a DirectSound pan below zero lowers the right channel,
// one above zero the left. Both halves reuse the volume curve, so -500 gives volume_to_db(500) =
// -602 and 500 gives +602.
int32_t pan_to_db(int32_t pan)
{
    if (pan < -1000)
        return AUDIO_PAN_LEFT_ONLY;
    if (pan < 0)
        return volume_to_db(pan + 1000);
    if (pan == 0)
        return 0;
    if (pan <= 1000)
        return -volume_to_db(1000 - pan);
    return AUDIO_PAN_RIGHT_ONLY;
}

// The decoder callbacks. The entry's stream is bounded already; the read
// keeps the design's rule of zeroing a destination that reaches past the end.
size_t ogg_read_entry(void *destination, size_t size, size_t count, void *source)
{
    OggSource *s = static_cast<OggSource *>(source);
    long at = ftell(s->file);
    // The division test comes before the product is used, so size * count cannot overflow.
    // Returning 0 tells the decoder that there is no more data.
    if (at < 0 || size == 0 || count > SIZE_MAX / size || size * count > (size_t)INT32_MAX)
        return 0;
    // The size is stored signed but read as unsigned, and the sum is made in 64 bits, so a large
    // entry does not give a negative end.
    int64_t end = (int64_t)s->entry_start + (uint32_t)s->entry_size;
    int64_t wanted = (int64_t)(size * count);
    if (at + wanted > end) {
        memset(destination, 0, size * count);
        if (at >= end)
            return 0;
        // Reading stops at the entry's end, because the archive file may go on behind it. With 100
        // bytes left and 8192 wanted, 100 are read and the rest of the destination stays zero.
        return fread(destination, 1, (size_t)(end - at), s->file);
    }
    return fread(destination, size, count, s->file);
}

int ogg_seek_entry(void *source, ogg_int64_t offset, int origin)
{
    OggSource *s = static_cast<OggSource *>(source);
    // The low half is sign-extended, so an offset of -1 stays -1 for the seeks relative to the
    // current position or the end.
    int64_t low = (int32_t)(uint32_t)offset; // only the low 32 bits count
    switch (origin) {
    case SEEK_SET:
        return fseeko(s->file, (off_t)(s->entry_start + low), SEEK_SET);
    case SEEK_CUR:
        return fseeko(s->file, (off_t)low, SEEK_CUR);
    case SEEK_END:
        // The end meant here is the entry's, not the archive file's, so the seek is made from the
        // file's start. For an entry at 1000 of 500 bytes, offset 0 lands at 1500.
        return fseeko(s->file, (off_t)(s->entry_start + (int64_t)(uint32_t)s->entry_size + low), SEEK_SET);
    default:
        return -1;
    }
}

// ov_clear calls this. Leaving the file open lets open_channel_decoder clear one decoder and open
// another on the same entry.
int ogg_close_entry(void *)
{
    return 0; // the channel closes its entry itself
}

long ogg_tell_entry(void *source)
{
    OggSource *s = static_cast<OggSource *>(source);
    // Positions are given relative to the entry, matching ogg_seek_entry. After a seek to the end
    // of a 500-byte entry at 1000, the file stands at 1500 and the decoder is told 500.
    return ftell(s->file) - s->entry_start;
}

// A loop comment as a decimal integer: 0 when absent, negative or not a
// number, and no more than INT32_MAX.
static int32_t read_loop_comment(vorbis_comment *comment, const char *key)
{
    const char *text = comment ? vorbis_comment_query(comment, key, 0) : nullptr;
    if (!text)
        return 0;
    char *end = nullptr;
    long long value = strtoll(text, &end, 10);
    // When strtoll finds no digits it leaves end at text. Digits followed by other text still
    // count, so "123abc" gives 123.
    if (end == text || value < 0)
        return 0;
    return value > INT32_MAX ? INT32_MAX : (int32_t)value;
}

static int32_t frame_bytes(const SoundChannel *c)
{
    // A frame is one 16-bit sample for each channel, so 4 bytes in stereo. It converts the
    // per-channel sample counts of the loop points and the total into ring bytes.
    return c->format.channels * 2;
}

void clear_channel_stream(SoundChannel *c)
{
    // The flag guards ov_clear, so repeated calls do nothing. info points into the decoder's own
    // data and must be dropped with it.
    if (c->stream_open.load()) {
        ov_clear(&c->vorbis);
        c->stream_open.store(0);
        c->info = nullptr;
    }
}

int open_channel_decoder(SoundChannel *c)
{
    // 1.
    if (!c->entry.file)
        return 0;
    clear_channel_stream(c);
    // 2.
    c->source.entry_start = (int32_t)(uint32_t)c->entry_start;
    c->source.entry_size = (int32_t)c->entry.size;
    c->source.file = c->entry.file;
    if (ov_open_callbacks(&c->source, &c->vorbis, nullptr, 0, entry_callbacks) != 0)
        return 0;
    c->info = ov_info(&c->vorbis, 0);
    // Later code divides by the channels and the rate and sizes the ring from them, so a stream
    // with values out of range is refused here.
    if (!c->info || c->info->channels < 1 || c->info->rate < 1 || c->info->rate > AUDIO_MAX_RATE) {
        // stream_open is not set yet, so clear_channel_stream would skip this decoder; it has to
        // be cleared directly.
        ov_clear(&c->vorbis);
        c->info = nullptr;
        return 0;
    }
    // 3.
    vorbis_comment *comment = ov_comment(&c->vorbis, 0);
    c->loop_start.store(read_loop_comment(comment, "LOOPSTART"));
    c->loop_length.store(read_loop_comment(comment, "LOOPLENGTH"));
    // 4.
    c->format.channels = c->info->channels;
    c->format.rate = (int32_t)c->info->rate;
    c->format.bits_per_sample = 16;
    c->format.block_align = c->format.channels * 2;
    c->format.bytes_per_second = c->format.block_align * c->format.rate;
    ogg_int64_t total = ov_pcm_total(&c->vorbis, 0);
    // ov_pcm_total gives a negative error code when the length cannot be known, and that is stored
    // as 0.
    c->total_samples.store(total > 0 ? total : 0);
    c->decoded_bytes = 0;
    c->loop_jump_bytes = 0;
    c->failed_reads = 0;
    // Last, so that a reader of the length sees the format and loop points.
    c->stream_open.store(1);
    return 1;
}

// Steps 5-9 of the open, after the decoder: the ring, its levels and effect.
static int open_channel_stream(SoundChannel *c)
{
    // 1.
    if (!c->device || !c->entry.file || !c->thread.joinable())
        return 0;
    // 2.-4.
    if (!open_channel_decoder(c))
        return 0;
    // 5. A ring that could not hold the largest chunk beside a silence step
    //    would never play the sound's end (very low rates).
    uint64_t ring = 5ull * (uint64_t)c->format.bytes_per_second;
    // In stereo the step is 5512 bytes and the largest chunk 55114, so the ring must exceed 60626
    // bytes. At 44.1 kHz it has 882000; a stereo stream needs a rate of at least 3032 Hz.
    uint64_t silence_step = (uint64_t)c->format.channels * 44100 / 16;
    if (ring > UINT32_MAX || ring <= (uint64_t)CHUNK_MAX_BYTES + silence_step)
        return 0;
    AudioBuffer *buffer = create_audio_buffer(c->device, c->format.channels, c->format.rate, (uint32_t)ring,
                                              c->global_focus);
    // The decoder stays open on this failure; close_channel clears it later.
    if (!buffer)
        return 0;
    c->ring_size = (uint32_t)ring;
    // 6. The layer's new ring is silent already.
    // 7.
    {
        // The levels are set and the buffer is published in one locked step, so pause_channel
        // finds either no buffer or one that is fully set up.
        std::lock_guard<std::mutex> hold(c->lock);
        if (c->fade_direction.load() == 1) {
            // The first pass starts playing before it works out the fade level, so the buffer has
            // to begin silent or its start would be heard at full volume.
            set_audio_buffer_volume(buffer, AUDIO_VOLUME_SILENT);
            c->fade_start = get_clock_ms(); // the fade-in runs from the moment the sound opens
        } else {
            set_audio_buffer_volume(buffer, volume_to_db(c->volume.load()));
        }
        set_audio_buffer_pan(buffer, pan_to_db(c->pan.load()));
        c->buffer = buffer;
    }
    // 8. (decoded_bytes started at 0 with the decoder.)
    c->data_end_reached = 0;
    c->chunk_ready = 0;
    c->ring_wrapped = 0;
    c->chunk_size = 0;
    c->end_check_cursor = 0;
    c->played_bytes.store(0);
    // Until the first successful play, write_channel_buffer takes the cursor as 0 and writes
    // without checking for room.
    c->play_pending.store(1);
    // 9. A reverb that cannot be had leaves the sound dry.
    if (c->reverb_preset != 0)
        set_audio_buffer_reverb(buffer, c->reverb_preset);
    return 1;
}

// Gathers decoder reads until the chunk holds at least CHUNK_MIN_BYTES or the data ends. The chunk
// stays pending until write_channel_buffer clears chunk_ready, so a full ring holds back the
// decoding too.
int decode_channel_chunk(SoundChannel *c)
{
    // 1.
    if (c->chunk_ready)
        return 2;
    // The loop end is in bytes from the stream's start, like decoded_bytes. A stereo loop from
    // 44100 with length 88200 ends at 132300 * 4 = 529200. With no repeats left it is -1, and the
    // sound plays on to the stream's end.
    const int64_t loop_end = c->loops_left.load() != 0 && c->loop_length.load() != 0
                                 ? ((int64_t)c->loop_start.load() + c->loop_length.load()) * frame_bytes(c)
                                 : -1;
    int32_t chunk = 0;
    int result = 1;
    for (;;) {
        // 2. Gaps in the data are skipped; a decoder that only fails has ended.
        int bitstream = 0;
        // The arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples. One call may return
        // far less than the buffer holds, hence the loop.
        long n = ov_read(&c->vorbis, reinterpret_cast<char *>(c->read_buffer), DECODE_READ_BYTES, 0, 2, 1,
                         &bitstream);
        if (n == 0) {
            result = 0;
            break;
        }
        if (n < 0) {
            if (++c->failed_reads >= DECODE_FAILURE_LIMIT) {
                result = 0;
                break;
            }
            continue;
        }
        c->failed_reads = 0;
        // 3. Cut at the loop end.
        if (loop_end >= 0 && c->decoded_bytes + chunk + n > loop_end) {
            // With the loop end at 529200 and 525000 bytes decoded so far, a read of 8192 is cut
            // to 4200. The next read is then cut to nothing, which reports the end of the data.
            n = (long)(loop_end - (c->decoded_bytes + chunk));
            if (n <= 0) {
                result = 0;
                break;
            }
        }
        // 4.
        memcpy(c->decode_buffer + chunk, c->read_buffer, (size_t)n);
        chunk += (int32_t)n;
        // Before its last read a chunk has at most 46922 bytes, and a read adds at most 8192, so
        // it stops at CHUNK_MAX_BYTES (55114), well inside decode_buffer.
        if (chunk >= CHUNK_MIN_BYTES)
            break;
    }
    // 5.
    c->decoded_bytes += chunk;
    c->decoded_count = chunk;
    c->chunk_size = chunk;
    // The chunk is marked ready at the end of the data as well, so the shorter tail still reaches
    // the ring.
    c->chunk_ready = 1;
    return result;
}

void decode_channel_pass(SoundChannel *c)
{
    if (decode_channel_chunk(c) != 0)
        return;
    c->data_end_reached = 1;
    int32_t loops = c->loops_left.load();
    // The state changes while the last chunk may still be pending; write_channel_buffer writes
    // that chunk first and silence afterwards.
    if (loops == 0) {
        c->state.store(CHANNEL_DRAINING);
        return;
    }
    // A loop that gave no data since its last jump, or whose start cannot be
    // reached, would repeat the ring's old contents for ever: it drains.
    if (c->decoded_bytes == c->loop_jump_bytes || ov_pcm_seek(&c->vorbis, c->loop_start.load()) != 0) {
        c->state.store(CHANNEL_DRAINING);
        return;
    }
    // decoded_bytes counts from the stream's start, so after the jump it restarts at the loop
    // start's byte offset. Otherwise the next comparison with the loop end would cut too early.
    c->decoded_bytes = (int64_t)frame_bytes(c) * c->loop_start.load();
    c->loop_jump_bytes = c->decoded_bytes;
    // A negative count is left alone and so repeats endlessly.
    if (loops > 0)
        c->loops_left.store(loops - 1);
}

// Bytes the cursor moved from last to now, round the ring when it wrapped.
static uint32_t cursor_distance(uint32_t last, uint32_t now, uint32_t ring)
{
    // In a ring of 882000, a move from 880000 to 1000 is 2000 + 1000 = 3000 bytes. A full lap
    // would look like no movement, so the cursor has to be read more than once per lap.
    return now >= last ? now - last : ring - last + now;
}

// Locks bytes at offset and copies from data (or zeros with data null).
static int write_ring(AudioBuffer *buffer, uint32_t offset, uint32_t bytes, const uint8_t *data)
{
    void *part1, *part2;
    uint32_t bytes1, bytes2;
    // A range that crosses the ring's end comes back as two parts. The second continues the data
    // where the first stopped, and has 0 bytes when there was no crossing.
    if (!lock_audio_buffer(buffer, offset, bytes, &part1, &bytes1, &part2, &bytes2))
        return 0;
    if (data) {
        memcpy(part1, data, bytes1);
        if (bytes2)
            memcpy(part2, data + bytes1, bytes2);
    } else {
        memset(part1, 0, bytes1);
        if (bytes2)
            memset(part2, 0, bytes2);
    }
    unlock_audio_buffer(buffer);
    return 1;
}

// Works with the write offset W, the play cursor P and the ring size R. F is the stretch from W
// forward to P that may be overwritten: with R = 882000, W = 800000 and P = 18000 in a wrapped
// ring, F is 100000. A pass writes either the pending chunk or, while draining, silence.
void write_channel_buffer(SoundChannel *c)
{
    // 1.
    AudioBuffer *buffer = c->buffer;
    if (!buffer)
        return;
    const uint32_t R = c->ring_size;
    uint32_t W = c->write_offset;
    const int started = !c->play_pending.load();
    uint32_t P = started ? get_audio_buffer_position(buffer) : 0;
    uint32_t F;
    if (P >= W)
        F = P - W;
    else if (c->ring_wrapped || P > c->last_cursor)
        F = R - W + P;
    else
        F = P;
    const int32_t state = c->state.load();

    // 2.
    if ((state == CHANNEL_STREAMING && started) || (state == CHANNEL_DRAINING && !c->end_passed.load()))
        c->played_bytes.fetch_add(cursor_distance(c->last_cursor, P, R));
    // Playing lags behind decoding, so the heard position is folded back once it crosses the loop
    // end. With a stereo loop from 44100 of length 88200, 530000 played bytes become 530000 -
    // 352800 = 177200, just after the loop start at 176400.
    if (c->data_end_reached) {
        int64_t played = c->played_bytes.load();
        int64_t bytes = frame_bytes(c);
        if (c->loops_left.load() != 0 && c->loop_length.load() != 0) {
            if (played > ((int64_t)c->loop_start.load() + c->loop_length.load()) * bytes)
                c->played_bytes.store(played - (int64_t)c->loop_length.load() * bytes);
        } else {
            int64_t total = (uint32_t)(c->total_samples.load() * bytes); // as 32 bits
            if (played > total)
                c->played_bytes.store(played - total);
        }
    }

    // 3.
    uint32_t room = c->ring_wrapped ? F : R - W + P;
    // The room must be strictly larger than the chunk. If W landed exactly on P, a full ring could
    // not be told from an empty one.
    if (c->chunk_ready && (!started || room > (uint32_t)c->chunk_size)) {
        uint32_t size = (uint32_t)c->chunk_size;
        if (write_ring(buffer, W, size, c->decode_buffer)) {
            // Playing starts after the first chunk is in the ring. If it fails, play_pending stays
            // set and the next written chunk tries again.
            if (c->play_pending.load() && play_audio_buffer(buffer, 1))
                c->play_pending.store(0);
            W += size;
            // The chunk is smaller than the ring, so one subtraction brings W back into range:
            // 870000 + 50000 becomes 38000 in a ring of 882000.
            if (W >= R) {
                W -= R;
                c->ring_wrapped = 1;
            }
        }
        c->chunk_ready = 0;
        if (state == CHANNEL_DRAINING) {
            // Nothing is decoded while draining, so this chunk is the last and the byte before W
            // is the sound's final one. When W has wrapped to exactly 0, that byte is the ring's
            // last.
            c->end_offset = W ? W - 1 : R - 1;
            c->end_check_cursor = 0;
        }
    } else if (state == CHANNEL_DRAINING && F > (uint32_t)c->chunk_size) {
        // 4.
        write_ring(buffer, W, F, nullptr);
        int passed_now = 0;
        if (!c->end_passed.load()) {
            if (!c->ring_wrapped) {
                uint32_t P2 = get_audio_buffer_position(buffer);
                // Without a wrapped write offset, the end has been heard when the cursor is beyond
                // the last byte or has jumped back to the ring's start since the previous check.
                passed_now = P2 > c->end_offset || P2 < c->end_check_cursor;
                c->end_check_cursor = P2;
            } else {
                // The stretch of F bytes from W has been played, so the end was heard if the last
                // byte lies in it. With R = 882000, W = 800000, F = 100000 and the last byte at
                // 9999, the distance is 91999, which is less than F.
                passed_now = cursor_distance(W, c->end_offset, R) < F;
            }
        }
        // From here on chunk_size is the least free space that triggers more silence: 5512 bytes
        // in stereo, about 31 ms at 44.1 kHz.
        c->chunk_size = c->format.channels * 44100 / 16;
        if (passed_now) {
            set_audio_buffer_volume(buffer, AUDIO_VOLUME_SILENT);
            c->end_passed.store(1);
        }
        // The sum is made in 64 bits because W + F can exceed 32 bits in a very large ring.
        W = (uint32_t)(((uint64_t)W + F) % R);
    }
    c->write_offset = W;
    // 5.
    c->last_cursor = P;
}

// Steps 5-7 of a pass: pan, volume requests and fades (under the lock, so a
// request of the window thread is taken whole).
static void apply_channel_levels(SoundChannel *c)
{
    std::lock_guard<std::mutex> hold(c->lock);
    AudioBuffer *buffer = c->buffer;
    // The clock is read under the lock, so it is not earlier than a start time a request has just
    // stored. Otherwise the unsigned subtraction would wrap and end the ramp or fade at once.
    uint32_t now = get_clock_ms();
    // 5.
    if (c->pan_change_pending) {
        if (buffer)
            set_audio_buffer_pan(buffer, pan_to_db(c->pan.load()));
        c->pan_change_pending = 0;
    }
    // 6.
    if (c->volume_change_pending) {
        // A fade takes its levels from volume, so during one the new target is simply stored,
        // without a ramp, and step 7 uses it in the same pass.
        if (c->fade_direction.load() != 0) {
            c->volume.store(c->target_volume);
            c->volume_change_pending = 0;
        } else if (c->ramp_active) {
            uint32_t t = now - c->ramp_start;
            if (t > c->ramp_length)
                t = c->ramp_length;
            int32_t volume = c->volume.load();
            // volume keeps the starting value until the ramp is done, so each pass interpolates
            // from the same point. From 1000 to 200 over 400 ms, the level at 100 ms is 1000 - 2 *
            // 100 = 800. ramp_active implies a non-zero length, so the division holds.
            int32_t level = volume + (int32_t)((double)(c->target_volume - volume) / c->ramp_length * t);
            if (buffer)
                set_audio_buffer_volume(buffer, volume_to_db(level));
            if (t >= c->ramp_length) {
                if (buffer)
                    set_audio_buffer_volume(buffer, volume_to_db(c->target_volume));
                c->volume.store(c->target_volume);
                c->ramp_active = 0;
                c->volume_change_pending = 0;
            }
        } else {
            if (buffer)
                set_audio_buffer_volume(buffer, volume_to_db(c->target_volume));
            c->volume.store(c->target_volume);
            c->volume_change_pending = 0;
        }
    }
    // 7. A fade of length 0 reaches its end level at once.
    int32_t direction = c->fade_direction.load();
    if (direction != 0) {
        uint32_t t = now - c->fade_start;
        if (t > c->fade_length)
            t = c->fade_length;
        int32_t volume = c->volume.load();
        // With volume 800 and a length of 1000 ms, part is 200 after 250 ms: a fade-in plays at
        // 200, a fade-out at 600.
        int32_t part = c->fade_length ? (int32_t)((double)volume / c->fade_length * t) : volume;
        int32_t level = direction > 0 ? part : volume - part;
        if (buffer)
            set_audio_buffer_volume(buffer, volume_to_db(level));
        if (t >= c->fade_length) {
            // The thread's loop sees the finished state at its next check and ends. A failed
            // channel keeps its state, so the failure stays visible.
            if (direction < 0 && c->state.load() != CHANNEL_FAILED)
                c->state.store(CHANNEL_FINISHED);
            c->fade_direction.store(0);
        }
    }
}

// Sleeps up to ms, waking at once for a stop request.
static void wait_for_next_pass(SoundChannel *c, uint32_t ms)
{
    std::unique_lock<std::mutex> hold(c->lock);
    // The condition is tested before sleeping as well, so a stop requested earlier in the pass
    // ends the wait at once.
    c->wake.wait_for(hold, std::chrono::milliseconds(ms), [c] { return c->stop_request.load() != 0; });
}

static void stream_channel_thread(SoundChannel *c)
{
    // 1. The creator holds the lock until it has stored the thread.
    { std::lock_guard<std::mutex> hold(c->lock); }

    // 2.
    int opened = 1;
    if (c->start_delay) {
        uint32_t since = get_clock_ms();
        for (;;) {
            if (c->stop_request.load()) {
                c->state.store(CHANNEL_FINISHED);
                break;
            }
            if (c->state.load() == CHANNEL_FINISHED)
                break;
            if (get_clock_ms() - since >= c->start_delay)
                break;
            c->passes.fetch_add(1);
            wait_for_next_pass(c, CHANNEL_PASS_MS);
        }
        // The stream is opened only if the wait left the state at opening; a stop during the delay
        // skips straight to the clean-up.
        opened = c->state.load() == CHANNEL_OPENING;
    }

    if (opened) {
        // 3.
        c->state.store(open_channel_stream(c) ? CHANNEL_STREAMING : CHANNEL_FAILED);
        // 4. (A failed channel makes empty passes until it is closed.)
        for (;;) {
            int32_t state = c->state.load();
            if (c->stop_request.load() || (state == CHANNEL_DRAINING && c->end_passed.load())) {
                c->state.store(CHANNEL_FINISHED);
                break;
            }
            if (state == CHANNEL_FINISHED)
                break;
            // A paused channel neither decodes nor writes, and the stop check above still runs.
            // The short wait lets a resume take effect quickly.
            if (c->paused.load()) {
                c->passes.fetch_add(1);
                wait_for_next_pass(c, CHANNEL_PAUSED_PASS_MS);
                continue;
            }
            // Decoding comes before writing, so a new chunk can enter the ring in the same pass.
            if (state == CHANNEL_STREAMING)
                decode_channel_pass(c);
            write_channel_buffer(c);
            apply_channel_levels(c);
            c->passes.fetch_add(1);
            wait_for_next_pass(c, CHANNEL_PASS_MS);
        }
    }

    // 6.
    std::lock_guard<std::mutex> hold(c->lock);
    // The buffer is released under the lock because pause_channel uses it under the same lock from
    // another thread; afterwards that function finds null and returns.
    if (c->buffer) {
        stop_audio_buffer(c->buffer);
        destroy_audio_buffer(c->buffer);
        c->buffer = nullptr;
    }
}

SoundChannel *create_sound_channel(AudioDevice *device, int global_focus, const char *archive_name,
                                   const char *entry_name, const char *folder, const SoundStart *start)
{
    SoundChannel *c = new (std::nothrow) SoundChannel;
    if (!c)
        return nullptr;
    c->device = device;
    c->global_focus = global_focus;
    c->entry = open_archive_entry(archive_name, entry_name, folder);
    if (!c->entry.file) {
        c->state.store(CHANNEL_FAILED);
        return c;
    }
    // The file position right after opening is taken as the entry's start, so it must be read
    // before anything moves the stream.
    c->entry_start = ftello(c->entry.file);
    c->volume.store(start->volume);
    c->loops_left.store(start->loops);
    c->fade_direction.store(start->fade_in ? 1 : 0);
    c->fade_length = start->fade_ms;
    c->start_delay = start->start_delay_ms;
    c->pan.store(start->pan);
    c->reverb_preset = start->reverb_preset;
    c->decode_buffer = static_cast<uint8_t *>(malloc(DECODE_BUFFER_BYTES));
    // What was obtained so far stays with the channel on failure; close_channel releases it.
    if (!c->decode_buffer || c->entry_start < 0) {
        c->state.store(CHANNEL_FAILED);
        return c;
    }
    // The thread waits for the lock, so it never runs before its handle is stored.
    std::lock_guard<std::mutex> hold(c->lock);
    try {
        c->thread = std::thread(stream_channel_thread, c);
    } catch (...) {
        // std::thread throws when the system cannot start a thread. The handle then stays
        // unjoinable, and close_channel skips the join.
        c->state.store(CHANNEL_FAILED);
    }
    return c;
}

void close_channel(SoundChannel *c)
{
    if (c->thread.joinable()) {
        {
            std::lock_guard<std::mutex> hold(c->lock);
            // Setting the flag under the lock keeps it from falling between the thread's test and
            // its sleep, where the wake-up would be lost. The lock is given up before the join,
            // since the thread needs it to finish.
            c->stop_request.store(1);
        }
        c->wake.notify_all();
        c->thread.join();
    }
    if (c->buffer) {
        set_audio_buffer_volume(c->buffer, AUDIO_VOLUME_SILENT);
        destroy_audio_buffer(c->buffer);
        c->buffer = nullptr;
    }
    free(c->decode_buffer);
    c->decode_buffer = nullptr;
    // The decoder reads through the entry's file, so it is cleared before the entry is closed.
    clear_channel_stream(c);
    close_archive_entry(&c->entry);
}

void delete_channel(SoundChannel *c)
{
    if (!c)
        return;
    // Destroying a std::thread that is still joinable ends the whole program, so the join must
    // come before the delete.
    close_channel(c);
    delete c;
}

void pause_channel(SoundChannel *c, int pause)
{
    std::lock_guard<std::mutex> hold(c->lock);
    int32_t state = c->state.load();
    // A repeated pause is ignored, which keeps the first pause_time, and a resume without a pause
    // does nothing.
    if (!c->buffer || (state != CHANNEL_STREAMING && state != CHANNEL_DRAINING) || (pause != 0) == (c->paused.load() != 0))
        return;
    uint32_t now = get_clock_ms();
    if (pause) {
        c->pause_time = now;
        stop_audio_buffer(c->buffer);
        c->paused.store(1);
        return;
    }
    uint32_t paused_for = now - c->pause_time;
    // Moving the start keeps the elapsed part unchanged. A ramp begun at 1000, paused at 1500 and
    // resumed at 4500 gets the start 4000, so 500 ms have still passed.
    if (c->ramp_active)
        c->ramp_start += paused_for;
    if (c->fade_direction.load() != 0)
        c->fade_start += paused_for;
    play_audio_buffer(c->buffer, 1);
    c->paused.store(0);
}

int fade_out_channel(SoundChannel *c, uint32_t length_ms)
{
    std::lock_guard<std::mutex> hold(c->lock);
    int32_t state = c->state.load();
    if (length_ms == 0 || (state != CHANNEL_STREAMING && state != CHANNEL_DRAINING && state != CHANNEL_OPENING) ||
        c->fade_direction.load() == -1)
        return 0;
    // The start, length and direction are stored under one lock, so a pass cannot combine the new
    // direction with old times.
    c->fade_start = get_clock_ms();
    c->fade_length = length_ms;
    c->fade_direction.store(-1);
    return 1;
}

void request_volume_change(SoundChannel *c, int32_t target, uint32_t length_ms)
{
    std::lock_guard<std::mutex> hold(c->lock);
    c->target_volume = target;
    c->ramp_active = length_ms != 0;
    c->ramp_start = get_clock_ms();
    c->ramp_length = length_ms;
    c->volume_change_pending = 1;
}

void request_pan_change(SoundChannel *c, int32_t pan)
{
    std::lock_guard<std::mutex> hold(c->lock);
    c->pan.store(pan);
    c->pan_change_pending = 1;
}

int channel_is_playing(const SoundChannel *c)
{
    int32_t state = c->state.load();
    // A sound still waiting out its start delay counts as playing. While draining, it stops
    // counting as soon as the end is heard, even before the thread marks it finished.
    return state == CHANNEL_STREAMING || state == CHANNEL_OPENING ||
           (state == CHANNEL_DRAINING && !c->end_passed.load());
}

double get_channel_position(const SoundChannel *c)
{
    int32_t state = c->state.load();
    if ((state != CHANNEL_STREAMING && state != CHANNEL_DRAINING) || c->format.rate <= 0 || c->format.channels <= 0)
        return 0.0;
    // Bytes are divided by channels, bytes per sample and rate: 882000 / 2 / 2 / 44100 is 5
    // seconds.
    return (double)c->played_bytes.load() / c->format.channels / (c->format.bits_per_sample / 8) / c->format.rate;
}

double get_sound_length(SoundChannel *c)
{
    // The opening state includes the start delay, so the caller may wait that long too. A failed
    // or stopped channel leaves that state and ends the wait.
    while (!c->stream_open.load() && c->state.load() == CHANNEL_OPENING)
        sleep_ms(1);
    if (!c->stream_open.load())
        return 0.0;
    double bytes = frame_bytes(c);
    // The loop end is measured from the stream's start and counts one run, not the repeats: start
    // 44100 and length 88200 in stereo give 529200 bytes.
    if (c->loops_left.load() != 0 && c->loop_length.load() != 0)
        return ((double)c->loop_start.load() + c->loop_length.load()) * bytes;
    return (double)c->total_samples.load() * bytes;
}
