// Fuzzes a sound channel's stream reading with whole archive entries: the
// decoder callbacks over a bounded entry, the Vorbis open with its loop
// comments and format checks, and the decoding passes with their loop jumps
// and loop-end cuts (a few repeats, a bounded number of passes).
#include "media/sound_channel.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

enum { PASS_LIMIT = 48 };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fd = memfd_create("entry", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data, size) != (ssize_t)size) {
        close(fd);
        return 0;
    }
    SoundChannel *c = new SoundChannel;
    c->entry.file = open_bounded_stream(fd, 0, (uint32_t)size);
    c->entry.size = (uint32_t)size;
    close(fd);
    c->decode_buffer = static_cast<uint8_t *>(malloc(DECODE_BUFFER_BYTES));
    c->loops_left.store(2);
    if (c->entry.file && c->decode_buffer && open_channel_decoder(c)) {
        if (get_sound_length(c) < 0)
            __builtin_trap();
        for (int pass = 0; pass < PASS_LIMIT && c->state.load() != CHANNEL_DRAINING; pass++) {
            decode_channel_pass(c);
            if (c->decoded_count < 0 || c->decoded_count > CHUNK_MAX_BYTES)
                __builtin_trap();
            c->chunk_ready = 0; // as if the ring took the chunk
        }
    }
    clear_channel_stream(c);
    close_archive_entry(&c->entry);
    free(c->decode_buffer);
    delete c;
    return 0;
}
