// mat: the game maker's tool for effect-animation definitions (".mat"), written
// from and read back into a readable text form through the engine's own layout.
//   mat encode IN.txt OUT.mat
//   mat decode IN.mat
// The text form, one setting a line ('#' starts a comment):
//   loops N          0 or 1 once, n > 1 n times, negative endless
//   draw_mode N      blend mode bits (2: masked, the ".msk" masks are loaded)
//   first_fade_in N  1: the first frame fades in
//   end_mode N       1: the last frame fades out; 2: it stays
//   frame IMAGE MS   one line per frame, in order: the image (0-based) and its ms
//   frame_count N    optional: the stored count, when it is not the number of frames
// encode writes what the text says (so that a test can make a file the engine
// refuses); decode prints the text form, and fails for a file the engine refuses.
// Exit status 0 on success, 1 with a one-line message on standard error.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/archive.h"
#include "platform/files.h"
#include "scene/mat_animation.h"
#include "tools/tool_source.h"

static void fail(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("mat: ", stderr);
    vfprintf(stderr, format, args);
    fputc('\n', stderr);
    va_end(args);
    exit(1);
}

// A decimal i32 (with sign) that is the whole word, else the tool fails.
static int32_t parse_number(const char *word, const char *path, int line)
{
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(word, &end, 10);
    if (!*word || *end || errno || v < INT32_MIN || v > INT32_MAX)
        fail("%s:%d: \"%s\" is no 32-bit number", path, line, word);
    return (int32_t)v;
}

static void encode(const char *in_path, const char *out_path)
{
    FILE *in = open_checked_file(in_path, TOOL_SOURCE_MAX_BYTES, nullptr, nullptr);
    if (!in)
        fail("cannot read %s", in_path);
    MatDefinition def = {};
    int frames = 0, line = 0, count_given = 0;
    int32_t stored_count = 0;
    char text[512];
    while (fgets(text, sizeof text, in)) {
        line++;
        char *hash = strchr(text, '#');
        if (hash)
            *hash = 0;
        char key[64], a[64], b[64], extra[8];
        int n = sscanf(text, "%63s %63s %63s %7s", key, a, b, extra);
        if (n <= 0)
            continue;
        if (strcmp(key, "frame") == 0) {
            if (n != 3)
                fail("%s:%d: a frame is \"frame IMAGE MS\"", in_path, line);
            if (frames == MAT_MAX_FRAMES)
                fail("%s:%d: more than %d frames", in_path, line, MAT_MAX_FRAMES);
            def.image[frames] = parse_number(a, in_path, line);
            def.duration[frames] = parse_number(b, in_path, line);
            frames++;
            continue;
        }
        if (n != 2)
            fail("%s:%d: \"%s\" takes one number", in_path, line, key);
        int32_t v = parse_number(a, in_path, line);
        if (strcmp(key, "loops") == 0)
            def.loops = v;
        else if (strcmp(key, "draw_mode") == 0)
            def.draw_mode = v;
        else if (strcmp(key, "first_fade_in") == 0)
            def.first_fade_in = v;
        else if (strcmp(key, "end_mode") == 0)
            def.end_mode = v;
        else if (strcmp(key, "frame_count") == 0) {
            stored_count = v;
            count_given = 1;
        }
        else
            fail("%s:%d: unknown setting \"%s\"", in_path, line, key);
    }
    fclose(in);
    def.frame_count = count_given ? stored_count : frames;
    uint8_t bytes[MAT_FILE_BYTES];
    write_mat_definition(&def, bytes);
    if (!write_file_atomically(out_path, bytes, sizeof bytes))
        fail("cannot write %s", out_path);
}

static void decode(const char *in_path)
{
    FILE *in = open_checked_file(in_path, ARCHIVE_ENTRY_MAX_BYTES, nullptr, nullptr);
    if (!in)
        fail("cannot read %s", in_path);
    uint8_t bytes[MAT_FILE_BYTES];
    size_t got = fread(bytes, 1, sizeof bytes, in);
    fclose(in);
    MatDefinition def;
    if (!read_mat_definition(bytes, got, &def))
        fail("%s: not an effect animation the engine accepts", in_path);
    printf("loops %d\ndraw_mode %d\nfirst_fade_in %d\nend_mode %d\n", def.loops, def.draw_mode, def.first_fade_in,
           def.end_mode);
    for (int i = 0; i < def.frame_count; i++)
        printf("frame %d %d\n", def.image[i], def.duration[i]);
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "encode") == 0)
        encode(argv[2], argv[3]);
    else if (argc == 3 && strcmp(argv[1], "decode") == 0)
        decode(argv[2]);
    else
        fail("usage: mat encode IN.txt OUT.mat | mat decode IN.mat");
    return 0;
}
