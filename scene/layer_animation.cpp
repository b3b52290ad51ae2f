// Layer animations: the ".anm" reader, the image sets in the layers' planes,
// the track operations and clock, and the saved layout of `LayerAnimation`.
// Owns `layer_animations`.
#include "scene/layer_animation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/effect_common.h"
#include "scene/layer_motion.h"
#include "script/transition.h"

// Plays sets of images on the scene layers. Loading parses the track file into the layer's record,
// then fills one plane and one placement for each image of the set the record names. Starting and
// finishing a track only sets flags and a start time; the tick turns the clock into a current
// frame per track and returns a bit mask of changed layers, and the blit list turns those frames
// into planes and rectangles to draw. Planes must be released before a record is zeroed, because
// the number of images is found through its set name. Saved records are checked in full before
// they replace anything.
LayerAnimation layer_animations[LAYER_COUNT];

// The saved layout.
static const int OFF_SET_NAME = 0;
static const int OFF_TRACKS = 16;
// The tracks fill 120400 bytes between the padded name and this word, so the two load coordinates
// follow at 120420 and 120424.
static const int OFF_REDRAW = OFF_TRACKS + ANIM_TRACK_COUNT * ANM_TRACK_BYTES;
static const int OFF_LOAD_X = OFF_REDRAW + 4;
static const int OFF_LOAD_Y = OFF_LOAD_X + 4;
static const int OFF_PLACEMENTS = OFF_LOAD_Y + 4;
// 120428 + 2400 bytes of placements + 4 = 122832, a multiple of 8. This keeps the cross-fade, a
// double 8 bytes into each state, aligned.
static const int OFF_STATES = OFF_PLACEMENTS + ANIM_PLACEMENT_COUNT * (int)IMAGE_ENTRY_BYTES + 4;  // 4 bytes of padding
// Two words, a double, five flags and the start time: 8 + 8 + 20 + 4.
static const int TRACK_STATE_BYTES = 40;
// Within a track (the record's parallel arrays).
static const int TRACK_OFF_IMAGE = 4;
// The record keeps all images of a track, then all durations, then all blends. The ".anm" file
// instead stores the three values of each frame together, so the two readers cannot share their
// offsets although a track takes the same number of bytes in both.
static const int TRACK_OFF_DURATION = 4 + 4 * ANIM_FRAME_COUNT;
static const int TRACK_OFF_BLEND = 4 + 8 * ANIM_FRAME_COUNT;
static_assert(OFF_REDRAW == 120416 && OFF_PLACEMENTS == 120428 && OFF_STATES == 122832);
static_assert(OFF_STATES + ANIM_TRACK_COUNT * TRACK_STATE_BYTES == (int)LAYER_ANIMATION_RECORD_SIZE);
static_assert(TRACK_OFF_BLEND + 4 * ANIM_FRAME_COUNT == (int)ANM_TRACK_BYTES);
static_assert(ANIM_SET_NAME_BYTES + ANIM_TRACK_COUNT * ANM_TRACK_BYTES == (int)ANM_FILE_BYTES);

// Placements come from image files and saves: sides as the surfaces allow,
// offsets as far as the layer records allow.
static const int32_t PLACEMENT_OFFSET_LIMIT = 1 << 20;

static int valid_layer(int layer)
{
    return layer >= 0 && layer < LAYER_COUNT;
}

// The range check for the track operations: they take numbers unchecked and give up when this
// returns null. The pointer leads into the live record, so writes through it take effect at the
// next tick.
TrackState *find_track_state(int layer, int track)
{
    if (!valid_layer(layer) || track < 0 || track >= ANIM_TRACK_COUNT)
        return nullptr;
    return &layer_animations[layer].states[track];
}

// The frames before the first -1.
static int count_track_frames(const AnimTrack &track)
{
    // Images 3, 4, -1 give 2 frames, a leading -1 gives 0, and a track without an end mark uses
    // the full array.
    for (int i = 0; i < ANIM_FRAME_COUNT; i++)
        if (track.image[i] == ANIM_IMAGE_END)
            return i;
    return ANIM_FRAME_COUNT;
}

// Frames before a track's end show an image of the set or nothing.
static int valid_track_images(const AnimTrack &track)
{
    // Entries behind the end mark are not checked, as playback stops before them. Image 0 passes
    // here and stands for a frame that draws nothing.
    int count = count_track_frames(track);
    for (int i = 0; i < count; i++)
        if (track.image[i] < 0 || track.image[i] >= ANIM_PLACEMENT_COUNT)
            return 0;
    return 1;
}

// A set name: empty, or a plain file name ended within the record's field.
static int valid_set_name(const char *name, size_t capacity)
{
    // The terminator is looked for first, so that the file name test gets a string that ends
    // inside the field.
    const char *end = (const char *)memchr(name, 0, capacity);
    return end && (end == name || is_plain_file_name(name));
}

// Builds the result in a static record and copies it only when every track is valid, so a refused
// file leaves *out as it was. Only the name, the tracks and the states are replaced; placements,
// load position and redraw request stay. The static buffers mean that two calls must not overlap.
int parse_anm(const uint8_t *bytes, size_t size, LayerAnimation *out)
{
    if (size > ANM_FILE_BYTES)
        return 0;
    // A short file reads as far as it goes; the rest stays zero.
    static uint8_t file[ANM_FILE_BYTES];
    memset(file, 0, sizeof file);
    if (size)
        memcpy(file, bytes, size);
    static LayerAnimation read;
    memset(&read, 0, sizeof read);
    memcpy(read.set_name, file, ANIM_SET_NAME_BYTES);
    if (!valid_set_name(read.set_name, sizeof read.set_name))
        return 0;
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        const uint8_t *at = file + ANIM_SET_NAME_BYTES + t * ANM_TRACK_BYTES;
        AnimTrack &track = read.tracks[t];
        track.loop = read_u32_le(at);
        for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
            // Each frame is a triple of image, duration and blend after the loop word: those of
            // frame 2 lie at 28, 32 and 36 from the start of the track.
            track.image[i] = (int32_t)read_u32_le(at + 4 + 12 * i);
            track.duration_ms[i] = read_u32_le(at + 8 + 12 * i);
            track.blend_percent[i] = read_u32_le(at + 12 + 12 * i);
        }
        if (!valid_track_images(track))
            return 0;
        // The count is derived here, as the file does not hold it. The rest of the state stays
        // zero, so a freshly parsed track is stopped at frame 0; a cross-fade of 1.0 means no fade
        // under way.
        read.states[t].frame_count = count_track_frames(track);
        read.states[t].crossfade = 1.0;
    }
    memcpy(out->set_name, read.set_name, sizeof out->set_name);
    memcpy(out->tracks, read.tracks, sizeof out->tracks);
    for (int t = 0; t < ANIM_TRACK_COUNT; t++)
        out->states[t] = read.states[t];
    return 1;
}

// Reads and parses the ".anm" file into *out. 1 or 0.
static int read_anm_file(const char *file_name, const char *archive, LayerAnimation *out)
{
    ArchiveEntry entry = open_image_entry(archive, file_name);
    if (!entry.file)
        return 0;
    // One byte more than the format tells a longer file from a whole one.
    uint8_t *bytes = (uint8_t *)malloc(ANM_FILE_BYTES + 1);
    // When the allocation fails nothing is read, and the test of `bytes` below makes the result 0.
    // A file shorter than the format is accepted, so ferror is what tells a failed read from a
    // short file.
    size_t size = bytes ? fread(bytes, 1, ANM_FILE_BYTES + 1, entry.file) : 0;
    int parsed = bytes && !ferror(entry.file) && parse_anm(bytes, size, out);
    free(bytes);
    close_archive_entry(&entry);
    return parsed;
}

// The order matters: the images are found through the set name that the parse has just put into
// the record.
int load_anm(const char *file_name, const char *archive, int layer)
{
    return valid_layer(layer) && read_anm_file(file_name, archive, &layer_animations[layer]) &&
           load_layer_images(layer);
}

// "<set>.gux" into out with the archive of the layer's images.
static int set_image_file(int layer, const LayerAnimation &a, char *file, size_t file_size, char *archive,
                          size_t archive_size)
{
    // snprintf returns the length it needed, so a name that would be cut off is refused instead of
    // opening another file. An empty set name has no images.
    if (!a.set_name[0] || snprintf(file, file_size, "%s.gux", a.set_name) >= (int)file_size)
        return 0;
    // Background and sprites choose their archive by different rules, and every caller has to go
    // through here to find the same file for the same layer.
    if (layer == 0)
        snprintf(archive, archive_size, "%s", select_image_archive(file));
    else
        select_image_archive_by_initial(file, archive, archive_size);
    return 1;
}

// The placement is drawn at its offset: one past any picture is refused.
static int placement_in_reach(const ImageEntry *entry)
{
    // Offsets are stored unsigned but mean signed values: 0xFFFFFFF6 is -10, a picture starting 10
    // pixels to the left.
    int32_t x = (int32_t)entry->x, y = (int32_t)entry->y;
    return x >= -PLACEMENT_OFFSET_LIMIT && x <= PLACEMENT_OFFSET_LIMIT && y >= -PLACEMENT_OFFSET_LIMIT &&
           y <= PLACEMENT_OFFSET_LIMIT;
}

// Image k goes to plane base + k - 1 and its placement to entry k - 1. A track's image number
// therefore picks both the plane and the placement without conversion. Offsets set earlier by
// `place_animation_image` are overwritten with those of the image file.
int load_layer_images(int layer)
{
    if (!valid_layer(layer))
        return 0;
    char file[ANIM_SET_NAME_CAPACITY + 8], archive[64];
    if (!set_image_file(layer, layer_animations[layer], file, sizeof file, archive, sizeof archive))
        return 0;
    int count = count_container_images(archive, file);
    // The limit keeps the set inside the placement array and inside the layer's own block of
    // planes; a larger set would run into the next layer.
    if (count <= 0 || count > ANIM_PLACEMENT_COUNT)
        return 0;
    int base = layer_base_plane(layer);
    for (int k = 1; k <= count; k++) {
        ImageEntry entry;
        int bits = 0;
        if (!load_image_to_plane_with_info(file, base + k - 1, k, &entry, &bits, archive))
            return 0;
        if (!placement_in_reach(&entry))
            return 0;
        layer_animations[layer].placements[k - 1] = entry;
    }
    return 1;
}

// Follows the steps and limits of `load_layer_images`, but writes no plane or placement, so the
// two have to be changed together. *first receives the entry of image 1 as soon as that image
// passes, even when a later one then fails.
int check_layer_images(int layer, const LayerAnimation *a, ImageEntry *first, char *failed)
{
    char file[ANIM_SET_NAME_CAPACITY + 8], archive[64];
    if (!valid_layer(layer) || !set_image_file(layer, *a, file, sizeof file, archive, sizeof archive)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.gux", a->set_name);
        return 0;
    }
    int count = count_container_images(archive, file);
    if (count <= 0 || count > ANIM_PLACEMENT_COUNT) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
        return 0;
    }
    for (int k = 1; k <= count; k++) {
        ImageEntry entry;
        if (!check_image_file(file, k, archive, 0, &entry, failed))
            return 0;
        if (!placement_in_reach(&entry)) {
            snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
            return 0;
        }
        if (k == 1)
            *first = entry;
    }
    return 1;
}

// Asks the container again each time through the record's set name, so the answer is right only
// while that name belongs to the loaded planes. With a result of 0 or less the loops of the
// callers do nothing.
int count_animation_images(int layer)
{
    char file[ANIM_SET_NAME_CAPACITY + 8], archive[64];
    if (!valid_layer(layer) ||
        !set_image_file(layer, layer_animations[layer], file, sizeof file, archive, sizeof archive))
        return 0;
    int count = count_container_images(archive, file);
    return count > ANIM_PLACEMENT_COUNT ? ANIM_PLACEMENT_COUNT : count;
}

void release_layer_images(int layer, int keep)
{
    if (!valid_layer(layer))
        return;
    // Counted before the record is zeroed below; without the set name the count would be 0 and the
    // planes would stay in use.
    int count = count_animation_images(layer);
    for (int k = 0; k < count; k++)
        release_plane(layer_base_plane(layer) + k);
    if (!keep)
        memset(&layer_animations[layer], 0, sizeof layer_animations[layer]);
}

// Nothing stops at once: the tick ends the track when its present pass runs out. With `wait` set,
// `any_track_waited` reports 1 until that happens or `clear_track_waits` is called.
int finish_track(int layer, int track, int wait)
{
    TrackState *s = find_track_state(layer, track);
    if (!s)
        return 0;
    s->stop_at_end = 1;
    s->wait = wait != 0;
    return 1;
}

// The current frame is not reset here. The next tick of a visible layer finds almost no time
// elapsed and goes back to frame 0, as only steps forward are limited to one frame.
int start_track(int layer, int track)
{
    TrackState *s = find_track_state(layer, track);
    if (!s)
        return 0;
    s->looped = 0;
    s->stop_at_end = 0;
    s->running = 1;
    s->start_ms = get_clock_ms();
    return 1;
}

int stop_track(int layer, int track)
{
    TrackState *s = find_track_state(layer, track);
    if (!s)
        return 0;
    // A track is drawn while it is running or finished. Both flags have to go to take its image
    // off the screen, and the redraw request makes that visible.
    s->running = 0;
    s->finished = 0;
    layer_animations[layer].redraw = 1;
    return 1;
}

int place_animation_image(int layer, int image, int x, int y)
{
    // Image numbers given here are one below the placement index: -1 reaches entry 0, and the
    // highest accepted number is ANIM_PLACEMENT_COUNT - 2.
    if (!valid_layer(layer) || image + 1 < 0 || image + 1 >= ANIM_PLACEMENT_COUNT)
        return 0;
    ImageEntry &p = layer_animations[layer].placements[image + 1];
    // Cut to 16 bits and then sign-extended, so 65526 becomes -10.
    p.x = (uint32_t)(int16_t)x;
    p.y = (uint32_t)(int16_t)y;
    layer_animations[layer].redraw = 1;
    return 1;
}

// Differs from `start_track` in leaving `looped` as it was and in reporting nothing for a bad
// number.
void start_mouth_track(int layer, int track)
{
    TrackState *s = find_track_state(layer, track);
    if (!s)
        return;
    s->stop_at_end = 0;
    s->running = 1;
    s->start_ms = get_clock_ms();
}

// Lets the mouth finish its present pass. Unlike `finish_track` it leaves the wait flag alone.
void end_mouth_track(int layer, int track)
{
    TrackState *s = find_track_state(layer, track);
    if (s)
        s->stop_at_end = 1;
}

// Adds up durations until they reach the elapsed time. With frames of 100 and 200 ms, 100 gives
// frame 0, 101 gives frame 1, and 301 gives -1 once frame 1 has been shown. When frame 5 is due
// while 2 is shown, the answer is 3. A track without frames gives -1 at once. Layer and track are
// not checked here, so the caller has to pass valid ones.
int track_frame_at(int track, int layer, uint32_t elapsed, double *crossfade)
{
    const AnimTrack &t = layer_animations[layer].tracks[track];
    const TrackState &s = layer_animations[layer].states[track];
    // 1.
    *crossfade = 1.0;
    // 2. The first frame that ends at or after the elapsed time.
    uint32_t end = 0;
    for (int i = 0; i < s.frame_count; i++) {
        uint32_t start = end;
        end += t.duration_ms[i];
        if (end < elapsed)
            continue;
        // 3. The background's cross-fade over the first part of the frame.
        if (t.blend_percent[i] != 0) {
            // A blend of 50 percent in a 400 ms frame lasts 200 ms, and 50 ms into it the
            // cross-fade is 0.25. A very short frame can round down to a blend of 0, which the
            // next test keeps out of the division.
            uint32_t blend = (uint32_t)(int64_t)(t.blend_percent[i] * 0.01 * t.duration_ms[i]);
            if (blend != 0 && elapsed - start < blend)
                *crossfade = (double)(elapsed - start) / blend;
        }
        // 4. At most one frame further per tick, so that each is shown.
        return i - s.current <= 1 ? i : s.current + 1;
    }
    // 5. Past the last frame.
    return s.current < s.frame_count - 1 ? s.current + 1 : -1;
}

// Bit L of the result stands for layer L, and layers below `first` are neither advanced nor
// reported. Calls have to come regularly, since a track moves on by no more than one frame in
// each.
int tick_layer_animations(int first)
{
    if (first < 0)
        first = 0;
    // Read once, so that all tracks of a tick are measured against the same moment.
    uint32_t now = get_clock_ms();
    int changed = 0;
    for (int L = first; L < LAYER_COUNT; L++) {
        LayerAnimation &a = layer_animations[L];
        // 1. Hidden layers stand still while their clocks go on.
        if (layers[L].visible) {
            for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
                TrackState &s = a.states[t];
                if (!s.running)
                    continue;
                // A start still ahead (the restart after a load) counts as frame 0.
                int32_t elapsed = (int32_t)(now - s.start_ms);
                // The cross-fade is updated on every tick, including those where the frame stays
                // the same. The signed difference also survives the clock wrapping round.
                int f = track_frame_at(t, L, elapsed < 0 ? 0 : (uint32_t)elapsed, &s.crossfade);
                if (f != s.current) {
                    if (f != -1) {
                        s.current = f;
                    } else if (a.tracks[t].loop == 0 || s.stop_at_end) {
                        // `current` is left at the last frame, so a finished track goes on being
                        // drawn there until `stop_track`. Clearing the wait flag lets
                        // `any_track_waited` fall back to 0.
                        s.finished = 1;
                        s.running = 0;
                        s.wait = 0;
                    } else {
                        // A new pass counts from this tick and not from the exact end of the last
                        // one, so lateness is not carried over: a pass noticed 20 ms late starts
                        // its next round at 0.
                        s.start_ms = now;
                        s.current = 0;
                        s.looped = 1;
                    }
                    changed |= 1 << L;
                }
                // The background is recomposed through every frame of a cross-fade.
                if (L == 0 && s.crossfade != 1.0)
                    changed |= 1;
            }
        }
        // 2.
        if (a.redraw) {
            // The request is cleared as it is taken, and it is looked at for hidden layers too.
            a.redraw = 0;
            changed = 7;
        }
    }
    return changed;
}

// Looks at hidden layers as well. Since the tick does not advance those, a wait on one of them
// stays until the layer is shown again or the waits are cleared.
int any_track_waited()
{
    for (const LayerAnimation &a : layer_animations)
        for (const TrackState &s : a.states)
            if (s.wait)
                return 1;
    return 0;
}

void clear_track_waits()
{
    for (LayerAnimation &a : layer_animations)
        for (TrackState &s : a.states)
            s.wait = 0;
}

// Moving the start by the length of the pause keeps the elapsed time: a track started at 1000 and
// paused from 1300 to 1800 gets the start 1500, and at 1800 is still 300 ms in. Hidden layers are
// skipped, as their clocks are meant to go on.
void shift_layer_animation_timers(uint32_t interval)
{
    for (int L = 0; L < LAYER_COUNT; L++) {
        if (!layers[L].visible)
            continue;
        for (TrackState &s : layer_animations[L].states)
            if (s.running)
                s.start_ms += interval;
    }
}

// Returns the images in track order, with images[i] and crossfades[i] belonging together. Tracks
// that show nothing leave no gap, so the index is not a track number.
int list_shown_track_images(int layer, int images[ANIM_TRACK_COUNT], double crossfades[ANIM_TRACK_COUNT])
{
    if (!valid_layer(layer))
        return 0;
    const LayerAnimation &a = layer_animations[layer];
    int n = 0;
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        const TrackState &s = a.states[t];
        if (!s.running && !s.finished)
            continue;
        if (s.current < 0 || s.current >= ANIM_FRAME_COUNT)
            continue;
        int h = a.tracks[t].image[s.current];
        // Image 0 draws nothing, and -1 turns up when a track without frames has been started.
        if (h <= 0 || h >= ANIM_PLACEMENT_COUNT)
            continue;
        images[n] = h;
        crossfades[n] = s.crossfade;
        n++;
    }
    return n;
}

// The list entries point into `srcs` and `dsts`, so both arrays have to stay alive and unchanged
// until the blits are done. With an offset of (100, 50), a 64 x 32 image placed at (20, -10) gets
// the destination (120, 40, 184, 72).
int list_track_blits(int layer, int target, Point offset, BlitListEntry list[ANIM_TRACK_COUNT],
                     Rect srcs[ANIM_TRACK_COUNT], Rect dsts[ANIM_TRACK_COUNT])
{
    int images[ANIM_TRACK_COUNT];
    double crossfades[ANIM_TRACK_COUNT];
    int count = list_shown_track_images(layer, images, crossfades);
    for (int i = 0; i < count; i++) {
        const ImageEntry &p = layer_animations[layer].placements[images[i]];
        int x = offset.x + (int32_t)p.x, y = offset.y + (int32_t)p.y;
        srcs[i] = Rect{0, 0, (int)p.width, (int)p.height};
        dsts[i] = Rect{x, y, x + (int)p.width, y + (int)p.height};
        // The same number serves as plane offset and as placement index, as `load_layer_images`
        // laid them out. Images without a green key are copied whole.
        list[i] = {target, layer_base_plane(layer) + images[i], &srcs[i], &dsts[i], p.green_key ? BLT_SRC_COLOUR_KEY : 0};
    }
    return count;
}

// The script's "<name>.anm" and the archive of the layer's images into file
// (LAYER_NAME_CAPACITY + 8) and archive (64); 0 for a name that fits no
// layer or is no plain file name.
static int animation_file(int layer, const char *name, char *file, char *archive)
{
    // strnlen never reads past the capacity, so a name without an end is refused and not followed.
    // The longest accepted name has 15 characters and with its extension fits the file buffer.
    if (!valid_layer(layer) || !name || strnlen(name, LAYER_NAME_CAPACITY) >= LAYER_NAME_CAPACITY ||
        !is_plain_file_name(name))
        return 0;
    snprintf(file, LAYER_NAME_CAPACITY + 8, "%s.anm", name);
    if (layer == 0)
        snprintf(archive, 64, "%s", select_image_archive(file));
    else
        select_image_archive_by_initial(file, archive, 64);
    return 1;
}

// Leaves the layer visible at its start position, but no track runs yet: the parsed states are
// stopped, so the list of shown images stays empty until `start_track`. On failure the result
// tells whether the animation and its images or the mask was at fault.
int load_layer_animation(int layer, const char *name, int x, int y)
{
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    if (!animation_file(layer, name, file, archive))
        return LAYER_LOAD_IMAGE_FAILED;
    Layer &l = layers[layer];
    LayerAnimation &a = layer_animations[layer];
    // 1.-2. An earlier animation gives back its planes (zeroing the record).
    a.load_x = x;
    a.load_y = y;
    // Has to come before the new file is parsed, since the old set name is needed to count the
    // planes to release.
    if (l.animated)
        release_layer_images(layer, 0);
    // Set before the load, so that after a failure further down the next load or `release_layer`
    // still gives back the planes already filled.
    l.animated = 1;
    // 3. The file, from the archive of the layer's images.
    if (!load_anm(file, archive, layer))
        return LAYER_LOAD_IMAGE_FAILED;
    // 4. A sprite's mask and work plane come from the set's ".msk".
    if (layer > 0) {
        int w = 0, h = 0;
        // The base plane now holds image 1 of the set, and the mask has to match its size exactly.
        get_plane_size(layer_base_plane(layer), &w, &h);
        int mask = load_sprite_mask(layer, a.set_name, 0, w, h);
        if (mask != LAYER_LOAD_OK)
            return mask;
        // A sprite takes the size of image 1 and is placed at (x, y). For the background, (x, y)
        // is the corner of the source window instead, and the destination is the full screen.
        l.dst = Rect{x, y, x + w, y + h};
        l.src = Rect{0, 0, w, h};
        parts_image_flags[layer] = 0;
    } else {
        l.src = Rect{x, y, x + 800, y + 600};
        l.dst = Rect{0, 0, 800, 600};
        // The transition's own entry: a new background animation ends its
        // redraws of animated sprites.
        parts_image_flags[0] = 0;
    }
    l.visible = 1;
    l.changed = 1;
    // 5. Shown 1 : 1 and unfiltered.
    l.transformed = 0;
    // The planes hold fresh pixels. A sum left over from the previous image would make
    // `apply_layer_filter` refuse the other kind.
    l.filter_strength = 0;
    l.zoom_x = l.zoom_y = 1.0;
    l.angle = 0;
    if (layer > 0) {
        // Both were made from the previous image.
        free_mask_buffer(&l.t_mask);
        release_plane(LAYER_TRANSFORM_PLANE + layer);
    } else {
        // The middle of the 800 x 600 screen.
        transform_centres[1] = TransformCentre{400, 300};
    }
    // Matches the filter 0 the mask was loaded with above.
    l.colour_filter = 0;
    return LAYER_LOAD_OK;
}

// The five flags of a state after its cross-fade, in order.
static int32_t TrackState::*const state_words[] = {
    &TrackState::looped, &TrackState::running, &TrackState::wait, &TrackState::stop_at_end, &TrackState::finished,
};

void write_layer_animation_record(const LayerAnimation *a, uint8_t out[LAYER_ANIMATION_RECORD_SIZE])
{
    memset(out, 0, LAYER_ANIMATION_RECORD_SIZE);
    memcpy(out + OFF_SET_NAME, a->set_name, ANIM_SET_NAME_BYTES);  // the padding stays 0
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        const AnimTrack &track = a->tracks[t];
        uint8_t *at = out + OFF_TRACKS + t * ANM_TRACK_BYTES;
        write_u32_le(at, track.loop);
        for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
            // The frames are spread over three parallel arrays here, unlike in the ".anm" file.
            write_u32_le(at + TRACK_OFF_IMAGE + 4 * i, (uint32_t)track.image[i]);
            write_u32_le(at + TRACK_OFF_DURATION + 4 * i, track.duration_ms[i]);
            write_u32_le(at + TRACK_OFF_BLEND + 4 * i, track.blend_percent[i]);
        }
    }
    write_u32_le(out + OFF_REDRAW, (uint32_t)a->redraw);
    write_u32_le(out + OFF_LOAD_X, (uint32_t)a->load_x);
    write_u32_le(out + OFF_LOAD_Y, (uint32_t)a->load_y);
    for (int h = 0; h < ANIM_PLACEMENT_COUNT; h++) {
        const ImageEntry &p = a->placements[h];
        uint8_t *at = out + OFF_PLACEMENTS + h * IMAGE_ENTRY_BYTES;
        // The order of these six words is part of the format and has to match the list of pointers
        // in the reader.
        const uint32_t words[6] = {p.width, p.height, p.x, p.y, p.green_key, p.packed_size};
        for (int w = 0; w < 6; w++)
            write_u32_le(at + 4 * w, words[w]);
    }
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        const TrackState &s = a->states[t];
        uint8_t *at = out + OFF_STATES + t * TRACK_STATE_BYTES;
        // Within a state the frame count lies at 0, the current frame at 4, the cross-fade at 8,
        // the flags from 16 to 32 and the start time at 36.
        write_u32_le(at, (uint32_t)s.frame_count);
        write_u32_le(at + 4, (uint32_t)s.current);
        write_double_le(at + 8, s.crossfade);
        for (int w = 0; w < 5; w++)
            write_u32_le(at + 16 + 4 * w, (uint32_t)(s.*state_words[w]));
        write_u32_le(at + 36, s.start_ms);
    }
}

// Fills a static record and copies it to *anim at the very end, so a refused save leaves the
// target alone. As with `parse_anm`, calls must not overlap.
int read_layer_animation_record(const uint8_t in[LAYER_ANIMATION_RECORD_SIZE], LayerAnimation *anim)
{
    static LayerAnimation a;
    memset(&a, 0, sizeof a);
    // The name with the record's padding: a 13-character name ends in it.
    memcpy(a.set_name, in + OFF_SET_NAME, ANIM_SET_NAME_CAPACITY);
    // With bytes 13 to 15 zero, a name that uses all 13 characters still has its terminator.
    if (in[13] || in[14] || in[15])
        return 0;
    if (!valid_set_name(a.set_name, ANIM_SET_NAME_CAPACITY))
        return 0;
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        AnimTrack &track = a.tracks[t];
        const uint8_t *at = in + OFF_TRACKS + t * ANM_TRACK_BYTES;
        track.loop = read_u32_le(at);
        for (int i = 0; i < ANIM_FRAME_COUNT; i++) {
            track.image[i] = (int32_t)read_u32_le(at + TRACK_OFF_IMAGE + 4 * i);
            track.duration_ms[i] = read_u32_le(at + TRACK_OFF_DURATION + 4 * i);
            track.blend_percent[i] = read_u32_le(at + TRACK_OFF_BLEND + 4 * i);
        }
        // The images later index the placements and planes, so a value out of range must not get
        // past this point.
        if (!valid_track_images(track))
            return 0;
    }
    a.redraw = (int32_t)read_u32_le(in + OFF_REDRAW);
    a.load_x = (int32_t)read_u32_le(in + OFF_LOAD_X);
    a.load_y = (int32_t)read_u32_le(in + OFF_LOAD_Y);
    for (int h = 0; h < ANIM_PLACEMENT_COUNT; h++) {
        ImageEntry &p = a.placements[h];
        const uint8_t *at = in + OFF_PLACEMENTS + h * IMAGE_ENTRY_BYTES;
        uint32_t *words[6] = {&p.width, &p.height, &p.x, &p.y, &p.green_key, &p.packed_size};
        for (int w = 0; w < 6; w++)
            *words[w] = read_u32_le(at + 4 * w);
        int32_t x = (int32_t)p.x, y = (int32_t)p.y;
        // The sides are compared unsigned, so a negative one in the save counts as huge and is
        // refused too.
        if (p.width > IMAGE_MAX_SIDE || p.height > IMAGE_MAX_SIDE || x < -PLACEMENT_OFFSET_LIMIT ||
            x > PLACEMENT_OFFSET_LIMIT || y < -PLACEMENT_OFFSET_LIMIT || y > PLACEMENT_OFFSET_LIMIT)
            return 0;
    }
    for (int t = 0; t < ANIM_TRACK_COUNT; t++) {
        TrackState &s = a.states[t];
        const uint8_t *at = in + OFF_STATES + t * TRACK_STATE_BYTES;
        // Taken from the save and not counted again from the track; the range check below keeps it
        // inside the arrays.
        s.frame_count = (int32_t)read_u32_le(at);
        s.current = (int32_t)read_u32_le(at + 4);
        s.crossfade = read_double_le(at + 8);
        for (int w = 0; w < 5; w++)
            s.*state_words[w] = (int32_t)read_u32_le(at + 16 + 4 * w);
        s.start_ms = read_u32_le(at + 36);
        // The frames walked and the frame shown lie inside the track (a
        // record never loaded has no frames at all).
        if (s.frame_count < 0 || s.frame_count > ANIM_FRAME_COUNT || s.current < 0 ||
            s.current >= (s.frame_count > 0 ? s.frame_count : 1))
            return 0;
        // The finiteness test is needed beside the range: a NaN compares false with both bounds
        // and would otherwise pass.
        if (!std::isfinite(s.crossfade) || s.crossfade < 0.0 || s.crossfade > 1.0)
            return 0;
    }
    memcpy(anim, &a, sizeof a);
    return 1;
}

// Meant for after the images are back in their planes, since loading them resets each offset to
// that of the image file. The saved offsets restore what `place_animation_image` had set. Tracks
// that are not running keep their frame, so a finished one goes on showing its last image.
void resume_layer_animation(int layer, const int32_t saved_offsets[ANIM_PLACEMENT_COUNT][2], uint32_t now)
{
    if (!valid_layer(layer))
        return;
    LayerAnimation &a = layer_animations[layer];
    for (TrackState &s : a.states) {
        if (s.running) {
            s.current = 0;
            // The start lies half a second ahead, and the tick treats the time before it as 0.
            // Frame 0 therefore stays up 500 ms longer than its own duration.
            s.start_ms = now + 500;
        }
    }
    for (int h = 0; h < ANIM_PLACEMENT_COUNT; h++) {
        a.placements[h].x = (uint32_t)saved_offsets[h][0];
        a.placements[h].y = (uint32_t)saved_offsets[h][1];
    }
}

// Tries everything `load_layer_animation` would read, but into a record of its own, so the
// animation on screen is not disturbed.
int check_layer_animation_files(int layer, const char *name, char *failed)
{
    char file[LAYER_NAME_CAPACITY + 8], archive[64];
    if (!animation_file(layer, name, file, archive)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s.anm", name ? name : "");
        return 0;
    }
    // Zeroed because the parse fills only part of the record. It is taken from the heap, being
    // well over 100000 bytes.
    LayerAnimation *a = static_cast<LayerAnimation *>(calloc(1, sizeof(LayerAnimation)));
    if (!a || !read_anm_file(file, archive, a)) {
        // Also reached when the allocation failed, where freeing null does nothing.
        free(a);
        snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
        return 0;
    }
    // An otherwise empty layer marked as animated is enough to have `check_layer_files` look at
    // the image set and not at a still image.
    Layer l = {};
    l.animated = 1;
    int ok = check_layer_files(layer, &l, a, failed);
    free(a);
    return ok;
}
