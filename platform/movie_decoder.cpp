// FFmpeg behind platform/movie_decoder.h: the container read from the open
// file through an I/O context of our own, video decoded and converted by
// swscale into the caller's surface, sound resampled by swresample into
// 44.1 kHz stereo. Owns nothing global; each MovieDecoder is its caller's.
#include "platform/movie_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <deque>
#include <vector>

#include <sys/stat.h>

// The containers a movie may come in. Playlists, image sequences and the
// like are not among them: they name other files.
static const char MOVIE_CONTAINERS[] = "mpeg,mpegvideo,mpegts,avi,mov,matroska,ogg,asf";

enum {
    IO_BUFFER_BYTES = 32768,
    DECODE_THREADS = 4,
    MAX_QUEUED_VIDEO_PACKETS = 128, // read ahead for the sound no further than this
    DEFAULT_FRAME_MS = 40,
    MAX_AUDIO_RATE = 768000,
};

// Times past this many ms (about 35 years) are held there, so that crafted
// timestamps cannot overflow the arithmetic on them.
static const int64_t TIME_LIMIT_MS = (int64_t)1 << 40;

struct MovieDecoder {
    FILE *file;
    AVIOContext *io;
    AVFormatContext *format;
    int video_index, audio_index;
    AVCodecContext *video, *audio;
    int width, height;
    int64_t origin_ms;   // the first picture's time: position 0
    int64_t frame_ms;    // a frame's length when the stream gives none
    AVPacket *packet;
    std::deque<AVPacket *> video_packets; // read, not yet sent to the decoder
    AVFrame *current;    // the frame due at the last position read
    AVFrame *next;       // decoded, not yet due
    AVFrame *audio_frame;
    int have_current, have_next;
    int64_t next_ms, last_video_ms;
    int demux_end, video_flushed, video_end;
    int64_t end_ms;      // the end of the latest frame or sound decoded
    SwsContext *scaler;
    int scaler_key[6];   // source width, height, format; destination width, height, format
    SwrContext *resampler;
    int resampler_rate, resampler_format;
    AVChannelLayout resampler_layout;
    int64_t audio_until_ms; // the sound decoded reaches this far
    int64_t audio_skip_ms;  // after a seek, sound before this is dropped (-1: none)
    std::vector<int16_t> pcm; // pending sound, interleaved stereo, from pcm_read on
    size_t pcm_read;
};

static int64_t clamp_ms(int64_t ms)
{
    return ms < -TIME_LIMIT_MS ? -TIME_LIMIT_MS : ms > TIME_LIMIT_MS ? TIME_LIMIT_MS : ms;
}

// A timestamp of a stream as ms from the movie's start.
static int64_t stream_ms(const MovieDecoder *d, int64_t ts, AVRational time_base)
{
    if (time_base.num <= 0 || time_base.den <= 0)
        return 0;
    return clamp_ms(av_rescale_q(ts, time_base, AVRational{1, 1000})) - d->origin_ms;
}

static int read_file(void *opaque, uint8_t *buffer, int size)
{
    size_t n = fread(buffer, 1, (size_t)size, (FILE *)opaque);
    return n ? (int)n : AVERROR_EOF;
}

static int64_t seek_file(void *opaque, int64_t offset, int whence)
{
    FILE *file = (FILE *)opaque;
    if (whence & AVSEEK_SIZE) {
        struct stat st;
        return fstat(fileno(file), &st) == 0 ? (int64_t)st.st_size : -1;
    }
    whence &= ~AVSEEK_FORCE;
    if (fseeko(file, (off_t)offset, whence) != 0)
        return -1;
    return (int64_t)ftello(file);
}

// The movie is this one file: the demuxers that would open another (a
// reference inside a container, a playlist entry) are refused.
static int refuse_nested_open(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

static int open_container(MovieDecoder *d)
{
    uint8_t *buffer = (uint8_t *)av_malloc(IO_BUFFER_BYTES);
    if (!buffer)
        return 0;
    d->io = avio_alloc_context(buffer, IO_BUFFER_BYTES, 0, d->file, read_file, nullptr, seek_file);
    if (!d->io) {
        av_free(buffer);
        return 0;
    }
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return 0;
    format->pb = d->io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuse_nested_open;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", MOVIE_CONTAINERS, 0);
    int opened = avformat_open_input(&format, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return 0; // the context was freed by the failed open
    d->format = format;

    // The probe decodes a few frames: no larger ones than playback would.
    // (It may find more streams than the header announced.)
    unsigned announced = format->nb_streams;
    AVDictionary **stream_options = (AVDictionary **)av_calloc(announced ? announced : 1, sizeof *stream_options);
    if (!stream_options)
        return 0;
    for (unsigned i = 0; i < announced; i++)
        av_dict_set_int(&stream_options[i], "max_pixels", (int64_t)MOVIE_MAX_SIDE * MOVIE_MAX_SIDE, 0);
    int found = avformat_find_stream_info(format, stream_options);
    for (unsigned i = 0; i < announced; i++)
        av_dict_free(&stream_options[i]);
    av_free(stream_options);
    if (found < 0)
        return 0;
    return 1;
}

// A decoder for stream index, or null.
static AVCodecContext *open_stream_decoder(MovieDecoder *d, int index, const AVCodec *codec)
{
    AVStream *stream = d->format->streams[index];
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return nullptr;
    ctx->thread_count = DECODE_THREADS;
    ctx->max_pixels = (int64_t)MOVIE_MAX_SIDE * MOVIE_MAX_SIDE;
    ctx->pkt_timebase = stream->time_base;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    return ctx;
}

static int open_video(MovieDecoder *d)
{
    const AVCodec *codec = nullptr;
    d->video_index = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->video_index < 0 || !codec)
        return 0;
    d->video = open_stream_decoder(d, d->video_index, codec);
    if (!d->video || d->video->width < 1 || d->video->height < 1)
        return 0;
    d->width = d->video->width;
    d->height = d->video->height;
    // Position 0 is the first picture; the sound may start a little before.
    AVStream *stream = d->format->streams[d->video_index];
    if (stream->start_time != AV_NOPTS_VALUE)
        d->origin_ms = stream_ms(d, stream->start_time, stream->time_base);
    else if (d->format->start_time != AV_NOPTS_VALUE)
        d->origin_ms = clamp_ms(d->format->start_time / 1000);
    AVRational rate = stream->avg_frame_rate;
    if (rate.num <= 0 || rate.den <= 0)
        rate = stream->r_frame_rate;
    d->frame_ms = DEFAULT_FRAME_MS;
    if (rate.num > 0 && rate.den > 0) {
        int64_t ms = av_rescale(1000, rate.den, rate.num);
        d->frame_ms = ms < 1 ? 1 : ms > 1000 ? 1000 : ms;
    }
    return 1;
}

// A movie whose sound cannot be decoded plays without it.
static void open_audio(MovieDecoder *d)
{
    const AVCodec *codec = nullptr;
    int index = av_find_best_stream(d->format, AVMEDIA_TYPE_AUDIO, -1, d->video_index, &codec, 0);
    if (index < 0 || !codec)
        return;
    AVCodecContext *ctx = open_stream_decoder(d, index, codec);
    if (!ctx)
        return;
    d->audio = ctx;
    d->audio_index = index;
}

MovieDecoder *open_movie_decoder(FILE *file, int with_audio)
{
    if (!file)
        return nullptr;
    // A broken movie is the script's failure to report, not FFmpeg's.
    av_log_set_level(AV_LOG_FATAL);
    MovieDecoder *d = new MovieDecoder{};
    d->file = file;
    d->video_index = d->audio_index = -1;
    d->audio_skip_ms = -1;
    if (!open_container(d) || !open_video(d)) {
        close_movie_decoder(d);
        return nullptr;
    }
    if (with_audio)
        open_audio(d);
    for (unsigned i = 0; i < d->format->nb_streams; i++)
        if ((int)i != d->video_index && (int)i != d->audio_index)
            d->format->streams[i]->discard = AVDISCARD_ALL;
    d->packet = av_packet_alloc();
    d->current = av_frame_alloc();
    d->next = av_frame_alloc();
    d->audio_frame = av_frame_alloc();
    if (!d->packet || !d->current || !d->next || !d->audio_frame) {
        close_movie_decoder(d);
        return nullptr;
    }
    return d;
}

static void drop_video_packets(MovieDecoder *d)
{
    for (AVPacket *p : d->video_packets)
        av_packet_free(&p);
    d->video_packets.clear();
}

void close_movie_decoder(MovieDecoder *d)
{
    if (!d)
        return;
    drop_video_packets(d);
    av_packet_free(&d->packet);
    av_frame_free(&d->current);
    av_frame_free(&d->next);
    av_frame_free(&d->audio_frame);
    sws_freeContext(d->scaler);
    swr_free(&d->resampler);
    av_channel_layout_uninit(&d->resampler_layout);
    avcodec_free_context(&d->video);
    avcodec_free_context(&d->audio);
    avformat_close_input(&d->format);
    if (d->io) {
        av_freep(&d->io->buffer);
        avio_context_free(&d->io);
    }
    if (d->file)
        fclose(d->file);
    delete d;
}

void get_movie_frame_size(const MovieDecoder *d, int *width, int *height)
{
    *width = d->width;
    *height = d->height;
}

int movie_has_audio(const MovieDecoder *d)
{
    return d->audio != nullptr;
}

// A resampler for the frame's layout, rate and sample format (made again when
// the stream changes them). 0 when the frame's sound cannot be converted.
static int prepare_resampler(MovieDecoder *d, const AVFrame *frame)
{
    if (frame->sample_rate < 1 || frame->sample_rate > MAX_AUDIO_RATE || frame->ch_layout.nb_channels < 1 ||
        !av_channel_layout_check(&frame->ch_layout))
        return 0;
    if (d->resampler && d->resampler_rate == frame->sample_rate && d->resampler_format == frame->format &&
        av_channel_layout_compare(&d->resampler_layout, &frame->ch_layout) == 0)
        return 1;
    swr_free(&d->resampler);
    av_channel_layout_uninit(&d->resampler_layout);
    AVChannelLayout in;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame->ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &frame->ch_layout) < 0)
        return 0;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int made = swr_alloc_set_opts2(&d->resampler, &stereo, AV_SAMPLE_FMT_S16, MOVIE_AUDIO_RATE, &in,
                                   (AVSampleFormat)frame->format, frame->sample_rate, 0, nullptr) >= 0 &&
               swr_init(d->resampler) >= 0;
    av_channel_layout_uninit(&in);
    if (!made) {
        swr_free(&d->resampler);
        return 0;
    }
    d->resampler_rate = frame->sample_rate;
    d->resampler_format = frame->format;
    av_channel_layout_copy(&d->resampler_layout, &frame->ch_layout);
    return 1;
}

// Appends a decoded sound frame to the pending sound, less what lies before
// a seek's target.
static void convert_audio_frame(MovieDecoder *d, const AVFrame *frame)
{
    if (frame->nb_samples < 1 || !prepare_resampler(d, frame))
        return;
    int64_t start_ms = d->audio_until_ms;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        start_ms = stream_ms(d, frame->best_effort_timestamp, d->format->streams[d->audio_index]->time_base);
    int capacity = swr_get_out_samples(d->resampler, frame->nb_samples);
    if (capacity < 1)
        return;
    size_t old_size = d->pcm.size();
    d->pcm.resize(old_size + (size_t)capacity * 2);
    uint8_t *out = (uint8_t *)(d->pcm.data() + old_size);
    int made = swr_convert(d->resampler, &out, capacity, (const uint8_t **)frame->extended_data, frame->nb_samples);
    if (made < 0)
        made = 0;
    d->pcm.resize(old_size + (size_t)made * 2);
    int64_t length_ms = av_rescale(frame->nb_samples, 1000, frame->sample_rate);
    d->audio_until_ms = clamp_ms(start_ms + length_ms);
    if (d->audio_until_ms > d->end_ms)
        d->end_ms = d->audio_until_ms;

    if (d->audio_skip_ms >= 0) {
        int64_t skip_frames = av_rescale(d->audio_skip_ms - start_ms, MOVIE_AUDIO_RATE, 1000);
        if (skip_frames > made)
            skip_frames = made;
        if (skip_frames > 0)
            d->pcm.erase(d->pcm.begin() + (ptrdiff_t)old_size, d->pcm.begin() + (ptrdiff_t)(old_size + skip_frames * 2));
        if (d->audio_until_ms >= d->audio_skip_ms)
            d->audio_skip_ms = -1;
    }

    // Sound nobody takes (no sound device) is not kept for ever.
    size_t limit = (size_t)MOVIE_AUDIO_RATE * MOVIE_AUDIO_MAX_PENDING_MS / 1000 * 2;
    size_t pending = d->pcm.size() - d->pcm_read;
    if (pending > limit)
        d->pcm_read += pending - limit;
    if (d->pcm_read > d->pcm.size() / 2) {
        d->pcm.erase(d->pcm.begin(), d->pcm.begin() + (ptrdiff_t)d->pcm_read);
        d->pcm_read = 0;
    }
}

// Sends a sound packet (null: the end) and converts what comes out.
static void decode_audio_packet(MovieDecoder *d, const AVPacket *packet)
{
    if (avcodec_send_packet(d->audio, packet) < 0 && packet)
        return;
    while (avcodec_receive_frame(d->audio, d->audio_frame) == 0) {
        convert_audio_frame(d, d->audio_frame);
        av_frame_unref(d->audio_frame);
    }
}

// Reads one packet: video is queued for its decoder, sound decoded at once.
static void read_packet(MovieDecoder *d)
{
    if (av_read_frame(d->format, d->packet) < 0) {
        d->demux_end = 1;
        if (d->audio)
            decode_audio_packet(d, nullptr);
        return;
    }
    if (d->packet->stream_index == d->video_index) {
        AVPacket *queued = av_packet_alloc();
        if (queued) {
            av_packet_move_ref(queued, d->packet);
            d->video_packets.push_back(queued);
        }
    } else if (d->audio && d->packet->stream_index == d->audio_index) {
        decode_audio_packet(d, d->packet);
    }
    av_packet_unref(d->packet);
}

// The next decoded video frame into out; 0 at the end of the video (or when
// its decoder failed).
static int decode_next_video_frame(MovieDecoder *d, AVFrame *out)
{
    if (d->video_end)
        return 0;
    for (;;) {
        int received = avcodec_receive_frame(d->video, out);
        if (received == 0)
            return 1;
        if (received != AVERROR(EAGAIN))
            break;
        if (!d->video_packets.empty()) {
            AVPacket *p = d->video_packets.front();
            d->video_packets.pop_front();
            // A packet the decoder refuses is dropped; the next may decode.
            avcodec_send_packet(d->video, p);
            av_packet_free(&p);
        } else if (!d->demux_end) {
            read_packet(d);
        } else if (!d->video_flushed) {
            d->video_flushed = 1;
            avcodec_send_packet(d->video, nullptr);
        } else {
            break;
        }
    }
    d->video_end = 1;
    return 0;
}

static int pixel_format_of(const Surface *surface)
{
    switch (surface->format.bits_per_pixel) {
    case 32:
        return AV_PIX_FMT_BGR0; // bytes blue, green, red, unused
    case 24:
        return AV_PIX_FMT_BGR24;
    case 16:
        return surface->format.green_mask == 0x03E0u ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB565LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// Converts frame into the whole surface. 0 when it cannot be converted.
static int convert_video_frame(MovieDecoder *d, const AVFrame *frame, Surface *surface)
{
    int dst_format = pixel_format_of(surface);
    if (frame->width < 1 || frame->height < 1 || dst_format == AV_PIX_FMT_NONE ||
        !sws_isSupportedInput((AVPixelFormat)frame->format))
        return 0;
    int key[6] = {frame->width, frame->height, frame->format, surface->width, surface->height, dst_format};
    if (!d->scaler || memcmp(key, d->scaler_key, sizeof key) != 0) {
        sws_freeContext(d->scaler);
        d->scaler = sws_alloc_context();
        if (!d->scaler)
            return 0;
        av_opt_set_int(d->scaler, "srcw", frame->width, 0);
        av_opt_set_int(d->scaler, "srch", frame->height, 0);
        av_opt_set_int(d->scaler, "src_format", frame->format, 0);
        av_opt_set_int(d->scaler, "dstw", surface->width, 0);
        av_opt_set_int(d->scaler, "dsth", surface->height, 0);
        av_opt_set_int(d->scaler, "dst_format", dst_format, 0);
        // The same pixels on every machine: exact rounding, no dither.
        av_opt_set_int(d->scaler, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, 0);
        av_opt_set_int(d->scaler, "sws_dither", 0, 0);
        if (sws_init_context(d->scaler, nullptr, nullptr) < 0) {
            sws_freeContext(d->scaler);
            d->scaler = nullptr;
            return 0;
        }
        memcpy(d->scaler_key, key, sizeof key);
    }
    int pitch = 0;
    uint8_t *pixels = lock_surface(surface, &pitch);
    if (!pixels)
        return 0;
    uint8_t *dst[4] = {pixels, nullptr, nullptr, nullptr};
    int dst_stride[4] = {pitch, 0, 0, 0};
    int rows = sws_scale(d->scaler, frame->data, frame->linesize, 0, frame->height, dst, dst_stride);
    unlock_surface(surface);
    return rows > 0;
}

// Start and end of a decoded video frame in ms.
static int64_t video_frame_start(MovieDecoder *d, const AVFrame *frame)
{
    AVRational time_base = d->format->streams[d->video_index]->time_base;
    if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
        return stream_ms(d, frame->best_effort_timestamp, time_base);
    return clamp_ms(d->last_video_ms + d->frame_ms);
}

static int64_t video_frame_length(MovieDecoder *d, const AVFrame *frame)
{
    AVRational time_base = d->format->streams[d->video_index]->time_base;
    int64_t length = 0;
    if (frame->pkt_duration > 0 && time_base.num > 0 && time_base.den > 0)
        length = clamp_ms(av_rescale_q(frame->pkt_duration, time_base, AVRational{1, 1000}));
    return length > 0 ? length : d->frame_ms;
}

// Decodes the next video frame into d->next with its start; 0 at the end.
static int fetch_next_frame(MovieDecoder *d)
{
    if (!decode_next_video_frame(d, d->next))
        return 0;
    d->have_next = 1;
    d->next_ms = video_frame_start(d, d->next);
    d->last_video_ms = d->next_ms;
    int64_t end = clamp_ms(d->next_ms + video_frame_length(d, d->next));
    if (end > d->end_ms)
        d->end_ms = end;
    return 1;
}

MovieFrameResult read_movie_frame(MovieDecoder *d, uint32_t position_ms, Surface *frame)
{
    int64_t position = position_ms;
    // The sound runs ahead of the picture, so that its ring never runs dry.
    if (d->audio)
        while (!d->demux_end && d->audio_until_ms < position + MOVIE_AUDIO_LEAD_MS &&
               d->video_packets.size() < MAX_QUEUED_VIDEO_PACKETS)
            read_packet(d);

    // Step through the frames up to the last one due; the first frame after
    // an open or a seek is due at once.
    int taken = 0;
    while (d->have_next || fetch_next_frame(d)) {
        if (d->have_current && d->next_ms > position)
            break;
        av_frame_unref(d->current);
        av_frame_move_ref(d->current, d->next);
        d->have_current = 1;
        d->have_next = 0;
        taken = 1;
    }
    if (taken && convert_video_frame(d, d->current, frame))
        return MOVIE_FRAME_NEW;
    if (!d->have_next && d->video_end && position >= d->end_ms)
        return MOVIE_FRAME_END;
    return MOVIE_FRAME_SAME;
}

// Everything decoded for the old place goes; the sound starts at position.
static void reset_after_seek(MovieDecoder *d, int64_t position)
{
    avcodec_flush_buffers(d->video);
    if (d->audio)
        avcodec_flush_buffers(d->audio);
    drop_video_packets(d);
    av_frame_unref(d->current);
    av_frame_unref(d->next);
    d->have_current = d->have_next = 0;
    d->demux_end = d->video_flushed = d->video_end = 0;
    d->last_video_ms = position - d->frame_ms;
    swr_free(&d->resampler); // its delayed samples belong to the old place
    d->pcm.clear();
    d->pcm_read = 0;
    d->audio_until_ms = position;
    d->audio_skip_ms = position;
}

int seek_movie_decoder(MovieDecoder *d, uint32_t position_ms)
{
    int64_t position = position_ms;
    // A container may land after the key frame the picture there needs (its
    // index is coarse, or it has none): then the seek goes further back, at
    // last to before the start, until the first frame is not later than the
    // position.
    int moved = 0;
    for (int64_t back = 0;; back = back ? back * 2 : 500) {
        int64_t ts = (d->origin_ms + position - back) * (AV_TIME_BASE / 1000);
        moved = av_seek_frame(d->format, -1, ts, AVSEEK_FLAG_BACKWARD) >= 0;
        reset_after_seek(d, position);
        if (!moved || !fetch_next_frame(d) || d->next_ms <= position || back > position)
            break;
    }
    // Back to the start by bytes where the container cannot seek by time.
    if (!moved && position == 0) {
        moved = av_seek_frame(d->format, -1, 0, AVSEEK_FLAG_BYTE) >= 0;
        reset_after_seek(d, position);
    }
    if (!moved)
        d->demux_end = d->video_flushed = d->video_end = 1;
    return moved;
}

uint32_t take_movie_audio(MovieDecoder *d, int16_t *out, uint32_t max_frames)
{
    size_t available = (d->pcm.size() - d->pcm_read) / 2;
    size_t n = available < max_frames ? available : max_frames;
    if (!n)
        return 0;
    memcpy(out, d->pcm.data() + d->pcm_read, n * 2 * sizeof(int16_t));
    d->pcm_read += n * 2;
    return (uint32_t)n;
}
