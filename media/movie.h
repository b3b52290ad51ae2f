// Movie playback: one movie at a time, opened from the install folder into a
// stream whose frames the compositor pulls once per frame into a plane, with
// its sound streamed into a buffer of the sound device at the movie volume.
// The stream runs on the engine's clock: its position is where it last
// started plus the time since. Owns `movie_mode`, `movie_request_mode`,
// `movie_time`, `movie_file`, `movie_sample_rect` and the open stream.
#pragma once
#include <cstdint>

#include "platform/surface.h"

enum MovieMode {
    MOVIE_MODE_NONE = 0,
    MOVIE_MODE_FULL_SCREEN = 1, // the script waits; the player cannot skip
    MOVIE_MODE_SKIPPABLE = 2,   // the script waits; the player may skip
    MOVIE_MODE_BACKGROUND = 3,  // into plane 14, looping
    MOVIE_MODE_INSET = 4,       // into plane 2034, looping
};

// Movies are streamed, never held whole: the bound only refuses what no game
// ships.
constexpr uint64_t MOVIE_FILE_MAX_BYTES = 16ull << 30;

enum {
    MOVIE_FILE_CAPACITY = 260,
    PLANE_INSET_PANEL = 2034,
    PLANE_MOVIE_SKIP = 2037,        // released when a movie is skipped or a game loaded
    MOVIE_TIME_UNITS_PER_MS = 10000, // movie_time counts 100 ns, as the stream's clock did
    MOVIE_AUDIO_RING_MS = 1000,
};

extern int32_t movie_mode;
extern int32_t movie_request_mode; // the movie instruction's mode operand; 0 after a skip
extern int64_t movie_time;         // the stream's time kept by stop, pause and close
extern char movie_file[MOVIE_FILE_CAPACITY]; // the open movie's path, kept for reopening
extern Rect movie_sample_rect;     // (0, 0, frame width, frame height)

// Opens the movie at path (an engine path: the install folder, a backslash
// and the plain file name), or with reopen the one in movie_file, moved to
// movie_time. The sound is left out while the movie mute is on or there is
// no sound device. 1, or 0 when the file cannot be opened or holds no video
// that can be decoded.
int open_movie(const char *path, int reopen);

// Makes the frame sample (in the screen's format) and the sound buffer and
// runs the stream. 1, or 0 when no stream is open or the sample cannot be
// made (a frame wider or higher than the decoder allows).
int start_movie();

// Pulls the frame due now into dst of plane (the same size is copied, another
// is stretched, smoothed when UseFilt is on) and feeds the sound. At the end
// of the movie a background or inset movie starts again unless no_rewind
// (its last frame stays), a full-screen one is closed; the result is then 1.
// 0 otherwise, also without a plane, a rectangle or a running stream.
int update_movie_frame(int plane, const Rect *dst, int no_rewind);

// stop_movie: the stream stops, its time is kept, and it is closed.
// pause_movie: the stream stops where it is (its time kept); resume_movie
// moves it to movie_time and runs it. Without a stream nothing happens.
void stop_movie();
void pause_movie();
void resume_movie();

// Stops the open stream, keeps its time and frees it with its sample and
// sound. Without a stream nothing happens.
void close_movie();

// The sound device goes away: the movie's sound buffer is freed before it
// and the movie plays on silent (what freeing the sound system does first).
void drop_movie_sound();

// A new sound device: a started movie's sound goes on through it from the
// stream's place (what making the sound system does last).
void restore_movie_sound();

// 1 while a stream is open.
int movie_stream_open();

// The open stream's time (100 ns units), 0 without a stream: what a save keeps.
int64_t get_movie_stream_time();

// Moves the open stream to time (100 ns units; what a load hands back).
void seek_movie_stream(int64_t time);

// After the device was made again: when a movie mode is set and no stream is
// open, the movie in movie_file is opened at movie_time and started; when
// that fails the movie is closed and movie_mode becomes 0. A stream that
// stood still when stop_movie closed it (paused with the game clock) is
// left standing at movie_time, for resume_movie to run it.
void reopen_movie();

// What a load and the return to the title do first: when a movie mode is
// set, plane 2037 is released, the movie closed and movie_mode becomes 0.
void release_movie();

// Step 3 of the composition and the rebuild of open screens: a background
// or inset movie pulls its frame into its plane.
void update_scene_movie_frame();

// A loaded game's background or inset movie (movie_mode as loaded): its
// plane made, name (a plain name in the current folder, the install folder)
// opened, moved to time (100 ns units) and started. A mode that cannot come
// back this way (a full-screen mode, a file that does not play) becomes 0,
// so that no script waits for a movie that is not there.
void restore_scene_movie(const char *name, int64_t time);

// The scene movie of a slot (movie mode and file name) checked before its
// load, without touching the open movie: 1 when mode needs no file or the
// file opens as a movie; else 0 with the name in failed (CHECKED_NAME_BYTES
// of archive/image_loader.h).
int check_scene_movie_file(int32_t mode, const char *name, char *failed);

// 1 when the plain file name, in the current directory (the install folder),
// opens as a movie with a frame size the engine takes; else 0 with the name
// in failed.
int check_movie_file(const char *name, char *failed);

// 1 when the player may end the movie (mode 2 with a request mode).
int movie_skippable();

// The player ends the movie: its last frame into the front screen plane,
// plane 2037 released, the movie closed, both modes 0.
void skip_movie();
