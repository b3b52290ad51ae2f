// Fuzzes the movie decoder over movie files: open, the frames at a run of
// positions with the sound taken along, a seek back to the start and one
// into the middle, in two screen formats.
#include "platform/movie_decoder.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const SurfaceFormat *format : {&FORMAT_XRGB8888, &FORMAT_RGB565}) {
        FILE *file = fmemopen(const_cast<uint8_t *>(data), size, "rb");
        MovieDecoder *d = open_movie_decoder(file, format == &FORMAT_XRGB8888);
        if (!d)
            return 0;
        int w = 0, h = 0;
        get_movie_frame_size(d, &w, &h);
        // The frame is scaled to the surface: a small one does for any size.
        Surface *frame = create_surface(48, 36, format);
        int16_t pcm[2 * 2048];
        for (uint32_t ms = 0; ms < 2000; ms += 45) {
            MovieFrameResult r = read_movie_frame(d, ms, frame);
            while (take_movie_audio(d, pcm, 2048) == 2048) {
            }
            if (r == MOVIE_FRAME_END)
                break;
        }
        for (uint32_t ms : {0u, 170u}) {
            seek_movie_decoder(d, ms);
            read_movie_frame(d, ms + 60, frame);
            take_movie_audio(d, pcm, 2048);
        }
        destroy_surface(frame);
        close_movie_decoder(d);
    }
    return 0;
}
