// moviegen: encodes a small movie of generated frames, with a tone as its
// sound, for test movies and placeholder media, so that a test can tell
// which frame it sees. The solid pattern (the default) fills frame k with one
// colour: red 40 + 15 (k mod 13), green 200 - 10 (k mod 13), blue 90. The
// bars pattern splits the frame into 8 columns and 2 rows: the cell of
// column c (x * 8 / W) and row r (y * 2 / H) of frame k shows bar colour
// (c - k) mod 8, at full strength in the top row and halved in the bottom
// one, so the bars move one column right every frame and a pixel tells its
// place, its scale and its frame.
//
//   moviegen OUT [--size WxH] [--frames N] [--fps F] [--gop N]
//            [--codec mpeg1video|mpeg4] [--container mpeg|avi]
//            [--tone HZ | --silent] [--pattern solid|bars]
//
// Defaults: 320x240, 10 frames at 25 fps, every frame a key frame, MPEG-1
// video in an MPEG program stream with a 440 Hz stereo MPEG audio layer 2
// tone as long as the video. Exit status 0, or 1 with a one-line message on
// standard error.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct MovieOptions {
    const char *out_path = nullptr;
    int width = 320, height = 240;
    int frames = 10;
    int fps = 25;
    int gop = 1;
    std::string codec = "mpeg1video";
    std::string container = "mpeg";
    double tone_hz = 440;
    int silent = 0;
    int bars = 0;
};

enum { BAR_COLUMNS = 8, BAR_ROWS = 2 };

// The colours of the bars (top row; the bottom row halves each channel).
static const uint8_t bar_colours[BAR_COLUMNS][3] = {
    {230, 30, 30}, {30, 200, 30}, {30, 30, 230}, {230, 230, 30},
    {30, 220, 220}, {220, 30, 220}, {235, 235, 235}, {20, 20, 20},
};

enum { AUDIO_RATE = 44100 };

static int fail(const char *message, const char *detail = nullptr)
{
    fprintf(stderr, "moviegen: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    return 1;
}

static int parse_options(int argc, char **argv, MovieOptions *o)
{
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--silent") {
            o->silent = 1;
            continue;
        }
        if (a.rfind("--", 0) == 0 && !value)
            return 0;
        if (a == "--size") {
            if (sscanf(value, "%dx%d", &o->width, &o->height) != 2)
                return 0;
        } else if (a == "--frames") {
            o->frames = atoi(value);
        } else if (a == "--fps") {
            o->fps = atoi(value);
        } else if (a == "--gop") {
            o->gop = atoi(value);
        } else if (a == "--codec") {
            o->codec = value;
        } else if (a == "--container") {
            o->container = value;
        } else if (a == "--tone") {
            o->tone_hz = atof(value);
        } else if (a == "--pattern") {
            if (strcmp(value, "bars") != 0 && strcmp(value, "solid") != 0)
                return 0;
            o->bars = strcmp(value, "bars") == 0;
        } else if (a.rfind("--", 0) == 0 || o->out_path) {
            return 0;
        } else {
            o->out_path = argv[i];
            continue;
        }
        i++;
    }
    return o->out_path && o->width > 0 && o->height > 0 && o->frames > 0 && o->fps > 0 && o->gop > 0;
}

// The colour of pixel (x, y) of frame k (see the top of the file).
static void pixel_colour(const MovieOptions &o, int k, int x, int y, int *r, int *g, int *b)
{
    if (!o.bars) {
        *r = 40 + 15 * (k % 13);
        *g = 200 - 10 * (k % 13);
        *b = 90;
        return;
    }
    int column = (int)((int64_t)x * BAR_COLUMNS / o.width);
    int shift = (int)((int64_t)y * BAR_ROWS / o.height);
    const uint8_t *c = bar_colours[((column - k) % BAR_COLUMNS + BAR_COLUMNS) % BAR_COLUMNS];
    *r = c[0] >> shift;
    *g = c[1] >> shift;
    *b = c[2] >> shift;
}

// BT.601, limited range.
static int luma(int r, int g, int b) { return (int)lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255); }
static int chroma_u(int r, int g, int b) { return (int)lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255); }
static int chroma_v(int r, int g, int b) { return (int)lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255); }

// Fills a YUV 4:2:0 frame with frame k; each chroma sample takes the colour
// of the top-left pixel of its 2 x 2 block.
static void fill_frame(AVFrame *frame, int k, const MovieOptions &o)
{
    int r, g, b;
    for (int row = 0; row < frame->height; row++)
        for (int x = 0; x < frame->width; x++) {
            pixel_colour(o, k, x, row, &r, &g, &b);
            frame->data[0][(size_t)row * frame->linesize[0] + x] = (uint8_t)luma(r, g, b);
        }
    for (int row = 0; row < (frame->height + 1) / 2; row++)
        for (int x = 0; x < (frame->width + 1) / 2; x++) {
            pixel_colour(o, k, 2 * x, 2 * row, &r, &g, &b);
            frame->data[1][(size_t)row * frame->linesize[1] + x] = (uint8_t)chroma_u(r, g, b);
            frame->data[2][(size_t)row * frame->linesize[2] + x] = (uint8_t)chroma_v(r, g, b);
        }
}

struct Output {
    AVFormatContext *format = nullptr;
    AVStream *video_stream = nullptr, *audio_stream = nullptr;
    AVCodecContext *video = nullptr, *audio = nullptr;
    AVPacket *packet = nullptr;
};

static AVCodecContext *open_encoder(Output *out, const AVCodec *codec, AVCodecContext *ctx, AVStream **stream)
{
    if (out->format->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(ctx, codec, nullptr) < 0)
        return nullptr;
    *stream = avformat_new_stream(out->format, nullptr);
    if (!*stream || avcodec_parameters_from_context((*stream)->codecpar, ctx) < 0)
        return nullptr;
    (*stream)->time_base = ctx->time_base;
    return ctx;
}

static int add_video(Output *out, const MovieOptions &o)
{
    const AVCodec *codec = avcodec_find_encoder_by_name(o.codec.c_str());
    if (!codec)
        return 0;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    out->video = ctx;
    ctx->width = o.width;
    ctx->height = o.height;
    ctx->time_base = AVRational{1, o.fps};
    ctx->framerate = AVRational{o.fps, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->gop_size = o.gop;
    ctx->max_b_frames = 0;
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 2;
    // Room in the program stream's buffer model for large intra frames.
    ctx->bit_rate = 20000000;
    ctx->rc_max_rate = 20000000;
    ctx->rc_buffer_size = 8 * 1024 * 1024;
    return open_encoder(out, codec, ctx, &out->video_stream) != nullptr;
}

static int add_audio(Output *out)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
    if (!codec)
        return 0;
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    out->audio = ctx;
    ctx->sample_fmt = AV_SAMPLE_FMT_S16;
    ctx->sample_rate = AUDIO_RATE;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&ctx->ch_layout, &stereo);
    ctx->bit_rate = 192000;
    ctx->time_base = AVRational{1, AUDIO_RATE};
    return open_encoder(out, codec, ctx, &out->audio_stream) != nullptr;
}

// Sends a frame (null: the end) and writes every packet that comes out.
static int encode(Output *out, AVCodecContext *ctx, AVStream *stream, AVFrame *frame)
{
    if (avcodec_send_frame(ctx, frame) < 0)
        return 0;
    for (;;) {
        int r = avcodec_receive_packet(ctx, out->packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return 1;
        if (r < 0)
            return 0;
        av_packet_rescale_ts(out->packet, ctx->time_base, stream->time_base);
        out->packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out->format, out->packet) < 0)
            return 0;
    }
}

// Fills a stereo audio frame with the tone from sample start on.
static void fill_tone(AVFrame *frame, int64_t start, double hz)
{
    int16_t *s = (int16_t *)frame->data[0];
    for (int i = 0; i < frame->nb_samples; i++) {
        double t = (double)(start + i) / (double)AUDIO_RATE;
        int16_t v = (int16_t)lround(16000 * sin(2 * M_PI * hz * t));
        s[2 * i] = s[2 * i + 1] = v;
    }
}

static int write_movie(Output *out, const MovieOptions &o)
{
    AVFrame *picture = av_frame_alloc();
    AVFrame *sound = av_frame_alloc();
    int ok = picture && sound;
    if (ok) {
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = o.width;
        picture->height = o.height;
        ok = av_frame_get_buffer(picture, 0) >= 0;
    }
    if (ok && out->audio) {
        sound->format = AV_SAMPLE_FMT_S16;
        sound->sample_rate = AUDIO_RATE;
        av_channel_layout_copy(&sound->ch_layout, &out->audio->ch_layout);
        sound->nb_samples = out->audio->frame_size;
        ok = av_frame_get_buffer(sound, 0) >= 0;
    }
    int64_t total_samples = (int64_t)o.frames * AUDIO_RATE / o.fps;
    int next_frame = 0;
    int64_t next_sample = 0;
    // The two streams are written in the order of their times.
    while (ok && (next_frame < o.frames || (out->audio && next_sample < total_samples))) {
        int video_first = !out->audio || next_sample >= total_samples ||
                          (next_frame < o.frames && av_compare_ts(next_frame, out->video->time_base, next_sample,
                                                                  out->audio->time_base) <= 0);
        if (video_first) {
            ok = av_frame_make_writable(picture) >= 0;
            fill_frame(picture, next_frame, o);
            picture->pts = next_frame++;
            ok = ok && encode(out, out->video, out->video_stream, picture);
        } else {
            ok = av_frame_make_writable(sound) >= 0;
            fill_tone(sound, next_sample, o.tone_hz);
            sound->pts = next_sample;
            next_sample += sound->nb_samples;
            ok = ok && encode(out, out->audio, out->audio_stream, sound);
        }
    }
    ok = ok && encode(out, out->video, out->video_stream, nullptr);
    if (ok && out->audio)
        ok = encode(out, out->audio, out->audio_stream, nullptr);
    av_frame_free(&picture);
    av_frame_free(&sound);
    return ok;
}

int main(int argc, char **argv)
{
    MovieOptions o;
    if (!parse_options(argc, argv, &o))
        return fail("usage: moviegen OUT [--size WxH] [--frames N] [--fps F] [--gop N] "
                    "[--codec mpeg1video|mpeg4] [--container mpeg|avi] [--tone HZ | --silent] [--pattern solid|bars]");
    av_log_set_level(AV_LOG_ERROR);
    Output out;
    if (avformat_alloc_output_context2(&out.format, nullptr, o.container.c_str(), o.out_path) < 0)
        return fail("unknown container", o.container.c_str());
    int ok = (out.packet = av_packet_alloc()) != nullptr;
    if (ok && !add_video(&out, o))
        ok = !fail("cannot encode video with", o.codec.c_str());
    if (ok && !o.silent && !add_audio(&out))
        ok = !fail("cannot encode the tone");
    if (ok && avio_open(&out.format->pb, o.out_path, AVIO_FLAG_WRITE) < 0)
        ok = !fail("cannot write", o.out_path);
    if (ok && avformat_write_header(out.format, nullptr) < 0)
        ok = !fail("cannot write the header of", o.out_path);
    if (ok && !write_movie(&out, o))
        ok = !fail("encoding failed for", o.out_path);
    if (ok && av_write_trailer(out.format) < 0)
        ok = !fail("cannot finish", o.out_path);
    if (out.format->pb)
        avio_closep(&out.format->pb);
    avcodec_free_context(&out.video);
    avcodec_free_context(&out.audio);
    av_packet_free(&out.packet);
    avformat_free_context(out.format);
    return ok ? 0 : 1;
}
