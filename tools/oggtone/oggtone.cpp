// oggtone: encodes generated tones into an Ogg Vorbis file, for test sounds
// and placeholder media. Each segment is a sine tone (or silence) of a given
// length; comments such as LOOPSTART and LOOPLENGTH are written as given.
//
//   oggtone OUT.ogg [--rate HZ] [--channels 1|2] [--quality Q] [--left]
//           [--fade MS] [--comment KEY=VALUE]... FREQ:SECONDS[:AMPLITUDE]...
//
// FREQ is in Hz or a note name (A4 is 440 Hz, equal temperament): a letter
// C, D, E, F, G, A or B, an optional '#' (sharp) or 'b' (flat) and an octave
// 0..8, such as C#5 or Bb3. FREQ 0 is silence; AMPLITUDE is 0..1 of full scale (default 0.5). --left
// puts the tone on the left channel only. --fade MS rises each tone from
// silence over its first MS and falls back over its last MS (at most half
// the tone each), so that notes in a row sound apart without clicks. Exit status 0, or 1 with a one-line
// message on standard error.
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Segment {
    double frequency;
    double seconds;
    double amplitude;
};

struct ToneOptions {
    const char *out_path = nullptr;
    long rate = 44100;
    int channels = 2;
    float quality = 0.5f;
    int left_only = 0;
    double fade_ms = 0;
    std::vector<std::string> comments;
    std::vector<Segment> segments;
};

static int fail(const char *message, const char *detail)
{
    fprintf(stderr, "oggtone: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    return 1;
}

// A note name at text (C4 .. B4 the octave from middle C) as its frequency;
// *end is the byte after it. 0 when text holds no note name.
static int parse_note(const char *text, double *frequency, const char **end)
{
    static const char letters[] = "CDEFGAB";
    static const int semitones[] = {0, 2, 4, 5, 7, 9, 11};
    const char *letter = text[0] ? strchr(letters, text[0]) : nullptr;
    if (!letter)
        return 0;
    int semitone = semitones[letter - letters];
    const char *at = text + 1;
    if (*at == '#' || *at == 'b')
        semitone += *at++ == '#' ? 1 : -1;
    if (*at < '0' || *at > '8')
        return 0;
    // The note's number counts semitones from C0; A4 is 57 of them.
    int note = 12 * (*at - '0') + semitone;
    *frequency = 440.0 * pow(2.0, (note - 57) / 12.0);
    *end = at + 1;
    return 1;
}

static int parse_segment(const char *text, Segment *out)
{
    const char *after = nullptr;
    char *end = nullptr;
    if (!parse_note(text, &out->frequency, &after)) {
        out->frequency = strtod(text, &end);
        after = end;
    }
    if (after == text || *after != ':' || out->frequency < 0)
        return 0;
    const char *at = after + 1;
    out->seconds = strtod(at, &end);
    if (end == at || out->seconds < 0 || out->seconds > 600)
        return 0;
    out->amplitude = 0.5;
    if (*end == ':') {
        at = end + 1;
        out->amplitude = strtod(at, &end);
        if (end == at || out->amplitude < 0 || out->amplitude > 1)
            return 0;
    }
    return *end == '\0';
}

static int parse_options(int argc, char **argv, ToneOptions *options, const char **error)
{
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!strcmp(arg, "--rate") && value) {
            options->rate = strtol(value, nullptr, 10);
            i++;
        } else if (!strcmp(arg, "--channels") && value) {
            options->channels = atoi(value);
            i++;
        } else if (!strcmp(arg, "--quality") && value) {
            options->quality = strtof(value, nullptr);
            i++;
        } else if (!strcmp(arg, "--comment") && value) {
            if (!strchr(value, '=')) {
                *error = "a comment is KEY=VALUE";
                return 0;
            }
            options->comments.push_back(value);
            i++;
        } else if (!strcmp(arg, "--fade") && value) {
            char *end = nullptr;
            options->fade_ms = strtod(value, &end);
            if (end == value || *end != '\0' || options->fade_ms < 0 || options->fade_ms > 10000) {
                *error = "the fade is 0..10000 ms";
                return 0;
            }
            i++;
        } else if (!strcmp(arg, "--left")) {
            options->left_only = 1;
        } else if (arg[0] == '-' && arg[1] == '-') {
            *error = "unknown option";
            return 0;
        } else if (!options->out_path) {
            options->out_path = arg;
        } else {
            Segment segment;
            if (!parse_segment(arg, &segment)) {
                *error = "a segment is FREQ:SECONDS[:AMPLITUDE]";
                return 0;
            }
            options->segments.push_back(segment);
        }
    }
    if (!options->out_path || options->segments.empty()) {
        *error = "usage: oggtone OUT.ogg [options] FREQ:SECONDS[:AMPLITUDE]...";
        return 0;
    }
    if (options->channels < 1 || options->channels > 2 || options->rate < 8000 || options->rate > 192000) {
        *error = "channels must be 1 or 2 and the rate 8000..192000";
        return 0;
    }
    return 1;
}

// The level of frame i of a tone of frames frames under a fade of fade
// frames at each end: a straight rise and fall, 1 between them.
static double fade_level(long i, long frames, long fade)
{
    if (fade > frames / 2)
        fade = frames / 2;
    if (fade <= 0)
        return 1.0;
    long edge = i < frames - 1 - i ? i : frames - 1 - i;
    return edge < fade ? (double)edge / (double)fade : 1.0;
}

// The samples of every segment, one float per channel and frame. The phase
// runs on across segments so that a change of tone does not click.
static std::vector<float> generate_tones(const ToneOptions &options)
{
    std::vector<float> samples;
    double phase = 0;
    const long fade = lround(options.fade_ms * (double)options.rate / 1000.0);
    for (const Segment &segment : options.segments) {
        long frames = lround(segment.seconds * (double)options.rate);
        double step = 2 * M_PI * segment.frequency / (double)options.rate;
        for (long i = 0; i < frames; i++) {
            double level = segment.amplitude * fade_level(i, frames, fade);
            float value = segment.frequency > 0 ? (float)(level * sin(phase)) : 0.0f;
            phase += step;
            samples.push_back(value);
            if (options.channels == 2)
                samples.push_back(options.left_only ? 0.0f : value);
        }
        phase = fmod(phase, 2 * M_PI);
    }
    return samples;
}

static int write_pages(ogg_stream_state *stream, FILE *out, int flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
        if (fwrite(page.header, 1, (size_t)page.header_len, out) != (size_t)page.header_len ||
            fwrite(page.body, 1, (size_t)page.body_len, out) != (size_t)page.body_len)
            return 0;
    }
    return 1;
}

static int encode_file(const ToneOptions &options, const std::vector<float> &samples, FILE *out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, options.channels, options.rate, options.quality) != 0) {
        vorbis_info_clear(&info);
        return 0;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "ENCODER", "oggtone");
    for (const std::string &c : options.comments) {
        size_t eq = c.find('=');
        vorbis_comment_add_tag(&comment, c.substr(0, eq).c_str(), c.substr(eq + 1).c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number keeps the output the same for the same input.
    ogg_stream_init(&stream, 0x50C5);

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    int ok = write_pages(&stream, out, 1);

    // Frames go in by blocks; a last call with 0 frames ends the stream.
    const long frames = (long)(samples.size() / (size_t)options.channels);
    const long step = 1024;
    long at = 0;
    int ended = 0;
    while (ok && !ended) {
        long n = frames - at < step ? frames - at : step;
        if (n > 0) {
            float **buffer = vorbis_analysis_buffer(&dsp, (int)n);
            for (long i = 0; i < n; i++)
                for (int c = 0; c < options.channels; c++)
                    buffer[c][i] = samples[(size_t)((at + i) * options.channels + c)];
            at += n;
        } else {
            ended = 1;
        }
        vorbis_analysis_wrote(&dsp, (int)n);
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                ok = ok && write_pages(&stream, out, 0);
            }
        }
    }
    ok = ok && write_pages(&stream, out, 1);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return ok;
}

int main(int argc, char **argv)
{
    ToneOptions options;
    const char *error = nullptr;
    if (!parse_options(argc, argv, &options, &error))
        return fail(error, nullptr);
    std::vector<float> samples = generate_tones(options);
    FILE *out = fopen(options.out_path, "wb");
    if (!out)
        return fail("cannot write", options.out_path);
    int ok = encode_file(options, samples, out);
    if (fclose(out) != 0)
        ok = 0;
    if (!ok) {
        remove(options.out_path);
        return fail("encoding failed", options.out_path);
    }
    return 0;
}
