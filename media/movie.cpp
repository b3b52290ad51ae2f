// Movie playback over the platform's movie decoder: the stream record with
// its frame sample and its sound ring, the frame pull with looping, and the
// stop, pause, resume, close and reopen operations. Owns `movie_mode`,
// `movie_request_mode`, `movie_time`, `movie_file`, `movie_sample_rect` and
// the open stream (file-static `movie_stream`).
#include "media/movie.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "archive/archive.h"
#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/device.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "media/sound_system.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/movie_decoder.h"
#include "script/transition.h"

int32_t movie_mode;
int32_t movie_request_mode;
int64_t movie_time;
char movie_file[MOVIE_FILE_CAPACITY];
Rect movie_sample_rect;

enum {
    AUDIO_FRAME_BYTES = 4,   // 16-bit stereo
    AUDIO_WRITE_MARGIN = 64, // the writer stays this far behind the play cursor
    AUDIO_CHUNK_FRAMES = 4096,
};

// The open movie: its decoder, the frame sample, the clock of the stream and
// the ring its sound is written into ahead of the play cursor.
struct MovieStream {
    MovieDecoder *decoder;
    Surface *surface;       // the latest frame, in the screen's format (start_movie)
    int running;
    uint32_t run_start_ms;  // the clock when the stream last started running
    uint32_t run_from_ms;   // the stream's position then
    uint32_t held_ms;       // its position while stopped
    int32_t volume;         // hundredths of a decibel
    AudioBuffer *audio;     // null: the movie plays silent
    uint32_t ring_bytes;
    uint32_t write_offset;  // where the next sound goes
    uint32_t last_cursor;   // the play cursor at the previous feed
    uint32_t ahead_bytes;   // written and not yet played
    int audio_playing;
};

static MovieStream *movie_stream;
// The stream stood still when stop_movie closed it (the game clock was
// paused): the next reopen leaves it standing at its time.
static int movie_held;

static const Rect FULL_SCREEN = {0, 0, 800, 600};

// The movie volume (0..1000) in hundredths of a decibel.
static int32_t movie_volume_hundredths(int32_t volume)
{
    if (volume >= 1000)
        return 0;
    if (volume <= 0)
        return AUDIO_VOLUME_SILENT;
    return (int32_t)(2000.0 * std::log10(volume / 1000.0));
}

static uint32_t stream_position(const MovieStream *s)
{
    return s->running ? s->run_from_ms + (get_clock_ms() - s->run_start_ms) : s->held_ms;
}

static int64_t ms_to_movie_time(uint32_t ms)
{
    return (int64_t)ms * MOVIE_TIME_UNITS_PER_MS;
}

// A kept stream time as a position; times before the start or past the
// clock's range (a damaged save) are held at its ends.
static uint32_t movie_time_to_ms(int64_t time)
{
    if (time <= 0)
        return 0;
    int64_t ms = time / MOVIE_TIME_UNITS_PER_MS;
    return ms > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)ms;
}

static AudioDevice *sound_device()
{
    return sound_system && sound_system->manager ? sound_system->manager->device : nullptr;
}

// Writes silence over bytes of the ring from offset (wrapping).
static void silence_ring(MovieStream *s, uint32_t offset, uint32_t bytes)
{
    void *parts[2];
    uint32_t sizes[2];
    if (!bytes || !lock_audio_buffer(s->audio, offset, bytes, &parts[0], &sizes[0], &parts[1], &sizes[1]))
        return;
    for (int i = 0; i < 2; i++)
        if (sizes[i])
            memset(parts[i], 0, sizes[i]);
    unlock_audio_buffer(s->audio);
}

// Empties the ring: what was written for the old place is not heard.
static void flush_ring(MovieStream *s)
{
    if (!s->audio)
        return;
    silence_ring(s, 0, s->ring_bytes);
    s->last_cursor = s->write_offset = get_audio_buffer_position(s->audio);
    s->ahead_bytes = 0;
}

static void stop_sound(MovieStream *s)
{
    if (s->audio && s->audio_playing)
        stop_audio_buffer(s->audio);
    s->audio_playing = 0;
}

// Moves the decoded sound into the ring behind what is still to be played;
// what the cursor has passed is silenced, so that a writer that falls behind
// leaves a gap instead of playing old sound again.
static void feed_movie_audio(MovieStream *s)
{
    if (!s->audio)
        return;
    uint32_t cursor = get_audio_buffer_position(s->audio);
    uint32_t played = (cursor + s->ring_bytes - s->last_cursor) % s->ring_bytes;
    silence_ring(s, s->last_cursor, played);
    s->last_cursor = cursor;
    if (played >= s->ahead_bytes) {
        s->ahead_bytes = 0;
        s->write_offset = cursor;
    } else {
        s->ahead_bytes -= played;
    }
    uint32_t room = s->ring_bytes - s->ahead_bytes;
    room = room > AUDIO_WRITE_MARGIN ? room - AUDIO_WRITE_MARGIN : 0;
    static int16_t pcm[AUDIO_CHUNK_FRAMES * 2];
    for (uint32_t frames = room / AUDIO_FRAME_BYTES; frames;) {
        uint32_t asked = frames < (uint32_t)AUDIO_CHUNK_FRAMES ? frames : (uint32_t)AUDIO_CHUNK_FRAMES;
        uint32_t taken = take_movie_audio(s->decoder, pcm, asked);
        uint32_t bytes = taken * AUDIO_FRAME_BYTES;
        void *p1, *p2;
        uint32_t n1, n2;
        if (!bytes || !lock_audio_buffer(s->audio, s->write_offset, bytes, &p1, &n1, &p2, &n2))
            break;
        memcpy(p1, pcm, n1);
        if (n2)
            memcpy(p2, (const uint8_t *)pcm + n1, n2);
        unlock_audio_buffer(s->audio);
        s->write_offset = (s->write_offset + bytes) % s->ring_bytes;
        s->ahead_bytes += bytes;
        frames -= taken;
        if (taken < asked)
            break;
    }
    if (s->running && !s->audio_playing && s->ahead_bytes) {
        play_audio_buffer(s->audio, 1);
        s->audio_playing = 1;
    }
}

// The stream at position ms, running or not as it was. The decoder only
// moves when the position is not the one it holds.
static void move_stream(MovieStream *s, uint32_t ms)
{
    if (ms != stream_position(s)) {
        seek_movie_decoder(s->decoder, ms);
        flush_ring(s);
    }
    s->held_ms = s->run_from_ms = ms;
    s->run_start_ms = get_clock_ms();
}

// The ring on the sound device at the movie volume; without a device, or for
// a movie without sound, the movie plays silent.
static void make_sound_ring(MovieStream *s)
{
    AudioDevice *device = sound_device();
    if (!device || !movie_has_audio(s->decoder) || s->audio)
        return;
    s->ring_bytes = (uint32_t)MOVIE_AUDIO_RATE * MOVIE_AUDIO_RING_MS / 1000 * AUDIO_FRAME_BYTES;
    s->audio = create_audio_buffer(device, 2, MOVIE_AUDIO_RATE, s->ring_bytes, sound_system->manager->global_focus);
    if (s->audio) {
        set_audio_buffer_volume(s->audio, s->volume);
        flush_ring(s);
    }
}

static void run_stream(MovieStream *s)
{
    s->run_from_ms = stream_position(s);
    s->run_start_ms = get_clock_ms();
    s->running = 1;
}

static void halt_stream(MovieStream *s)
{
    s->held_ms = stream_position(s);
    s->running = 0;
    stop_sound(s);
    movie_time = ms_to_movie_time(s->held_ms);
}

int open_movie(const char *path, int reopen)
{
    // 2. The name: the one kept for reopening, or the path given.
    const char *source = reopen ? movie_file : path;
    if (!source || strnlen(source, MOVIE_FILE_CAPACITY) >= MOVIE_FILE_CAPACITY)
        return 0;
    char name[MOVIE_FILE_CAPACITY];
    memcpy(name, source, strlen(source) + 1);
    // 1. The sound is decoded only when it can be heard.
    int with_audio = !config_values.values[CONFIG_MOVIE_MUTE] && sound_device() != nullptr;
    // 3. The file; a failure closes everything.
    close_movie();
    MovieDecoder *decoder = open_movie_decoder(open_game_file(name, MOVIE_FILE_MAX_BYTES), with_audio);
    if (!decoder)
        return 0;
    // 5.-6.
    MovieStream *s = new MovieStream{};
    s->decoder = decoder;
    s->volume = movie_volume_hundredths(config_values.values[CONFIG_MOVIE_VOLUME]);
    movie_stream = s;
    memcpy(movie_file, name, sizeof name);
    if (reopen)
        move_stream(s, movie_time_to_ms(movie_time));
    return 1;
}

int start_movie()
{
    MovieStream *s = movie_stream;
    if (!s)
        return 0;
    int w = 0, h = 0;
    get_movie_frame_size(s->decoder, &w, &h);
    if (w < 1 || h < 1 || w > MOVIE_MAX_SIDE || h > MOVIE_MAX_SIDE)
        return 0;
    destroy_surface(s->surface);
    s->surface = create_surface(w, h, &graphics_device.surface_format);
    if (!s->surface)
        return 0;
    movie_sample_rect = Rect{0, 0, w, h};
    make_sound_ring(s);
    run_stream(s);
    return 1;
}

void drop_movie_sound()
{
    MovieStream *s = movie_stream;
    if (!s || !s->audio)
        return;
    stop_sound(s);
    destroy_audio_buffer(s->audio);
    s->audio = nullptr;
    s->ahead_bytes = 0;
}

void restore_movie_sound()
{
    MovieStream *s = movie_stream;
    if (!s || !s->surface || s->audio)
        return;
    make_sound_ring(s);
    // What the old ring held ahead of its cursor was lost with it: the
    // sound is decoded again from the stream's place, in step with the picture.
    if (s->audio)
        seek_movie_decoder(s->decoder, stream_position(s));
}

// Copies the sample into dst of the target: one copy at the same size, the
// software stretch otherwise.
static void copy_movie_frame(Surface *target, const Rect *dst, Surface *sample)
{
    int w = dst->right - dst->left, h = dst->bottom - dst->top;
    if (w == movie_sample_rect.right && h == movie_sample_rect.bottom)
        blit_surface(target, dst->left, dst->top, sample, &movie_sample_rect, 0);
    else
        stretch_blit(&movie_sample_rect, target, sample, dst, nullptr, nullptr,
                     config_values.values[CONFIG_USE_FILT] != 0, 0);
}

int update_movie_frame(int plane, const Rect *dst, int no_rewind)
{
    // 1.
    Surface *target = plane_surface(plane);
    MovieStream *s = movie_stream;
    if (!target || !dst || !s || !s->surface)
        return 0;
    // 2. The frame due now, and the sound up to a little ahead of it.
    MovieFrameResult result = read_movie_frame(s->decoder, stream_position(s), s->surface);
    feed_movie_audio(s);
    // 3. The end: the scene's movies loop, full-screen ones close.
    if (result == MOVIE_FRAME_END) {
        if (movie_mode == MOVIE_MODE_BACKGROUND || movie_mode == MOVIE_MODE_INSET) {
            if (!no_rewind) {
                move_stream(s, 0);
                read_movie_frame(s->decoder, 0, s->surface);
            }
        } else {
            close_movie();
        }
        return 1;
    }
    // 4.
    copy_movie_frame(target, dst, s->surface);
    return 0;
}

void stop_movie()
{
    movie_held = movie_stream && !movie_stream->running;
    if (movie_stream)
        halt_stream(movie_stream);
    close_movie();
}

void pause_movie()
{
    if (movie_stream)
        halt_stream(movie_stream);
}

void resume_movie()
{
    MovieStream *s = movie_stream;
    if (!s)
        return;
    move_stream(s, movie_time_to_ms(movie_time));
    run_stream(s);
}

void close_movie()
{
    MovieStream *s = movie_stream;
    if (!s)
        return;
    halt_stream(s);
    destroy_audio_buffer(s->audio);
    destroy_surface(s->surface);
    close_movie_decoder(s->decoder);
    delete s;
    movie_stream = nullptr;
}

int movie_stream_open()
{
    return movie_stream != nullptr;
}

int64_t get_movie_stream_time()
{
    return movie_stream ? ms_to_movie_time(stream_position(movie_stream)) : 0;
}

void seek_movie_stream(int64_t time)
{
    if (movie_stream)
        move_stream(movie_stream, movie_time_to_ms(time));
}

void reopen_movie()
{
    if (movie_mode == MOVIE_MODE_NONE || movie_stream)
        return;
    const int held = movie_held;
    movie_held = 0;
    if (open_movie(nullptr, 1) && start_movie()) {
        // A movie the clock's pause stopped runs again only when the clock does.
        if (held)
            halt_stream(movie_stream);
        return;
    }
    close_movie();
    movie_mode = MOVIE_MODE_NONE;
}

void release_movie()
{
    if (movie_mode == MOVIE_MODE_NONE)
        return;
    release_plane(PLANE_MOVIE_SKIP);
    close_movie();
    movie_mode = MOVIE_MODE_NONE;
}

void update_scene_movie_frame()
{
    int no_rewind = read_script_var(VAR_MOVIE_NO_REWIND);
    if (movie_mode == MOVIE_MODE_BACKGROUND)
        update_movie_frame(PLANE_LAYER_BASE, &FULL_SCREEN, no_rewind);
    else if (movie_mode == MOVIE_MODE_INSET)
        update_movie_frame(PLANE_INSET_PANEL, &movie_sample_rect, no_rewind);
}

void restore_scene_movie(const char *name, int64_t time)
{
    if (movie_mode == MOVIE_MODE_BACKGROUND)
        create_plane(PLANE_LAYER_BASE, 800, 600);
    if ((movie_mode == MOVIE_MODE_BACKGROUND || movie_mode == MOVIE_MODE_INSET) && is_plain_file_name(name) &&
        open_movie(name, 0)) {
        seek_movie_stream(time);
        if (start_movie()) {
            if (movie_mode == MOVIE_MODE_INSET)
                create_plane(PLANE_INSET_PANEL, movie_sample_rect.right, movie_sample_rect.bottom);
            return;
        }
    }
    close_movie();
    movie_mode = MOVIE_MODE_NONE;
}

int check_scene_movie_file(int32_t mode, const char *name, char *failed)
{
    if (mode != MOVIE_MODE_BACKGROUND && mode != MOVIE_MODE_INSET)
        return 1;
    return check_movie_file(name, failed);
}

int check_movie_file(const char *name, char *failed)
{
    MovieDecoder *decoder = nullptr;
    if (is_plain_file_name(name)) {
        FILE *file = open_game_file(name, MOVIE_FILE_MAX_BYTES);
        note_archive_lookup(nullptr, name, file != nullptr);
        decoder = open_movie_decoder(file, 0);
    }
    int w = 0, h = 0;
    if (decoder)
        get_movie_frame_size(decoder, &w, &h);
    close_movie_decoder(decoder);
    if (w < 1 || h < 1 || w > MOVIE_MAX_SIDE || h > MOVIE_MAX_SIDE) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", name);
        return 0;
    }
    return 1;
}

int movie_skippable()
{
    return movie_mode == MOVIE_MODE_SKIPPABLE && movie_request_mode != 0;
}

void skip_movie()
{
    update_movie_frame(transition_state.front_plane, &FULL_SCREEN, read_script_var(VAR_MOVIE_NO_REWIND));
    release_plane(PLANE_MOVIE_SKIP);
    close_movie();
    movie_mode = MOVIE_MODE_NONE;
    movie_request_mode = 0;
}
