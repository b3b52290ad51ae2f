// anm: the game maker's layer-animation tool. Writes an ".anm" file from a
// readable text form and prints a file back in the same form (through the
// engine's own reader, so a file it prints is one the engine accepts).
//   anm make OUT.anm SOURCE.txt
//   anm dump IN.anm
// The text form, one statement a line ("#" starts a comment):
//   set NAME                      the image set's base name (at most 13 bytes)
//   track T [loop]                track T (0..99) follows, repeating with loop
//   frame IMAGE MS [PERCENT]      a frame: image number (0 nothing, h: file
//                                 image h + 1), duration, cross-fade percent
// A track ends after its last frame (image -1 written behind it unless it
// holds 100 frames); tracks not named hold no frames.
// Exit status 0 on success, 1 with a one-line message on standard error.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "archive/little_endian.h"
#include "platform/files.h"
#include "scene/layer_animation.h"
#include "tools/tool_source.h"

static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("anm: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

static std::string read_text(const char *path)
{
    std::string text;
    if (read_checked_file(path, TOOL_SOURCE_MAX_BYTES, &text) != FILE_CHECK_OK)
        fail("cannot open %s", path);
    return text;
}

// The frames of a track in the file: image, duration, percent per frame.
struct TextTrack {
    int named = 0;
    uint32_t loop = 0;
    std::vector<int64_t> frames;  // triples
};

static long long parse_number(const std::string &word, int line)
{
    char *end = nullptr;
    long long v = strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end)
        fail("line %d: %s is no number", line, word.c_str());
    return v;
}

static void make_file(const char *out_path, const char *source_path)
{
    std::istringstream text(read_text(source_path));
    std::string name;
    std::vector<TextTrack> tracks(ANIM_TRACK_COUNT);
    TextTrack *current = nullptr;
    std::string raw;
    int line = 0;
    while (std::getline(text, raw)) {
        line++;
        raw = raw.substr(0, raw.find('#'));
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty())
            continue;
        if (w[0] == "set" && w.size() == 2) {
            if (w[1].size() > ANIM_SET_NAME_BYTES)
                fail("line %d: the set name is longer than %d bytes", line, ANIM_SET_NAME_BYTES);
            name = w[1];
        } else if (w[0] == "track" && (w.size() == 2 || (w.size() == 3 && w[2] == "loop"))) {
            long long t = parse_number(w[1], line);
            if (t < 0 || t >= ANIM_TRACK_COUNT)
                fail("line %d: track %lld is outside 0..99", line, t);
            current = &tracks[t];
            if (current->named)
                fail("line %d: track %lld is named twice", line, t);
            current->named = 1;
            current->loop = w.size() == 3;
        } else if (w[0] == "frame" && (w.size() == 3 || w.size() == 4)) {
            if (!current)
                fail("line %d: a frame outside a track", line);
            if (current->frames.size() == 3 * ANIM_FRAME_COUNT)
                fail("line %d: more than %d frames", line, ANIM_FRAME_COUNT);
            for (size_t i = 1; i < 4; i++)
                current->frames.push_back(i < w.size() ? parse_number(w[i], line) : 0);
        } else {
            fail("line %d: cannot read \"%s\"", line, raw.c_str());
        }
    }
    std::vector<uint8_t> bytes(ANM_FILE_BYTES, 0);
    memcpy(bytes.data(), name.data(), name.size());
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        uint8_t *at = bytes.data() + ANIM_SET_NAME_BYTES + t * ANM_TRACK_BYTES;
        const TextTrack &track = tracks[t];
        write_u32_le(at, track.loop);
        size_t count = track.frames.size() / 3;
        for (size_t i = 0; i < count; i++)
            for (int k = 0; k < 3; k++)
                write_u32_le(at + 4 + 12 * i + 4 * k, (uint32_t)track.frames[3 * i + k]);
        if (count < ANIM_FRAME_COUNT)
            write_u32_le(at + 4 + 12 * count, (uint32_t)ANIM_IMAGE_END);
    }
    FILE *f = fopen(out_path, "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0)
        fail("cannot write %s", out_path);
}

static void dump_file(const char *path)
{
    std::string bytes = read_text(path);
    static LayerAnimation anim;
    if (!parse_anm((const uint8_t *)bytes.data(), bytes.size(), &anim))
        fail("%s is no animation file the engine reads", path);
    printf("set %s\n", anim.set_name);
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        const AnimTrack &track = anim.tracks[t];
        int count = anim.states[t].frame_count;
        if (count == 0 && track.loop == 0)
            continue;
        printf("track %d%s\n", t, track.loop ? " loop" : "");
        for (int i = 0; i < count; i++)
            printf("  frame %d %u %u\n", track.image[i], track.duration_ms[i], track.blend_percent[i]);
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "make") == 0)
        make_file(argv[2], argv[3]);
    else if (argc == 3 && strcmp(argv[1], "dump") == 0)
        dump_file(argv[2]);
    else
        fail("usage: anm make OUT.anm SOURCE.txt | anm dump IN.anm");
    return 0;
}
