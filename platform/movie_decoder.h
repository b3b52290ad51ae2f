// Movie files through FFmpeg: what DirectShow's multimedia stream with its
// DirectDraw video sample and its audio renderer gave the design. A decoder
// reads one movie from an open file and nothing else: no URL, no protocol and
// no other file is ever opened on behalf of the movie, and only the usual
// movie containers are probed. Video frames are converted into a surface of
// the caller's pixel format (scaled to its size when a stream changes its
// frame size), audio into 44.1 kHz 16-bit stereo.
//
// Time is the caller's: it asks for the frame due at a position in ms (the
// engine's clock drives it, so a virtual clock plays a movie the same way
// every time) and takes the audio decoded so far, which runs up to
// MOVIE_AUDIO_LEAD_MS ahead of the position asked for. FFmpeg may decode on
// threads of its own; every call is made from one thread.
#pragma once
#include <cstdint>
#include <cstdio>

#include "platform/surface.h"

struct MovieDecoder;

enum {
    MOVIE_MAX_SIDE = 4096,       // wider or higher frames are refused
    MOVIE_AUDIO_RATE = 44100,
    MOVIE_AUDIO_LEAD_MS = 250,
    MOVIE_AUDIO_MAX_PENDING_MS = 5000, // older audio not taken by then is dropped
};

enum MovieFrameResult {
    MOVIE_FRAME_NEW,  // the frame due at the position was written into the surface
    MOVIE_FRAME_SAME, // the frame written last is still the one due
    MOVIE_FRAME_END,  // the position lies past the movie's end (or its data failed)
};

// Opens the movie in file, which the decoder takes over (it is closed with
// the decoder, also when the open fails). with_audio 0 leaves the sound out
// altogether. Null when the file holds no video stream that can be decoded,
// or its frames are larger than MOVIE_MAX_SIDE on a side.
MovieDecoder *open_movie_decoder(FILE *file, int with_audio);

// Closes the decoder and its file (null is fine).
void close_movie_decoder(MovieDecoder *decoder);

// The size of the video frames as the stream announces it.
void get_movie_frame_size(const MovieDecoder *decoder, int *width, int *height);

// 1 when the movie's sound is decoded (with_audio and a decodable audio stream).
int movie_has_audio(const MovieDecoder *decoder);

// Writes the frame due at position_ms (the last one starting at or before it;
// the first frame before that) into frame, converted to its format and size,
// when it is not the one written last. Decodes the sound up to the lead.
MovieFrameResult read_movie_frame(MovieDecoder *decoder, uint32_t position_ms, Surface *frame);

// Moves to position_ms: the next read shows the frame due there and the
// sound starts there. Pending sound is dropped. 1, or 0 when the stream
// cannot move (the next read then reports the end).
int seek_movie_decoder(MovieDecoder *decoder, uint32_t position_ms);

// Takes up to max_frames frames of the decoded sound (interleaved left,
// right). Returns the frames taken.
uint32_t take_movie_audio(MovieDecoder *decoder, int16_t *out, uint32_t max_frames);
