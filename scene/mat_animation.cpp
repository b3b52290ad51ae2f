// Effect animations: the ".mat" reader, the slots with their planes and masks,
// the instances' frame decision and drawing, and the saved block.
// Owns `mat_animator`.
#include "scene/mat_animation.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "archive/archive.h"
#include "archive/image_loader.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/effect_common.h"
#include "scene/mask_rect.h"

// Loading turns a ".mat" definition, its images and, for masked effects, its masks into a slot.
// Starting an instance ties a position and a start time to that slot, so several instances can
// play one slot and share its definition, planes and masks. On a draw, each playing instance
// derives its frame and opacity from the clock, is blended into the composition plane and adds its
// rectangle to the refresh bits. Stopping leaves a finished mark that the next draw turns into one
// last refresh. The saved block stores elapsed times instead of clock readings and is checked in
// full before it is applied.
MatAnimator *mat_animator = nullptr;

static const char MAT_ARCHIVE[] = "effect.arc";

enum {
    MAT_OFF_LOOPS = 0,
    MAT_OFF_DRAW_MODE = 4,
    MAT_OFF_FRAME_COUNT = 8,
    MAT_OFF_FIRST_FADE_IN = 12,
    MAT_OFF_END_MODE = 16,
    MAT_OFF_IMAGE = 20,
    MAT_OFF_DURATION = 420,
    // The longest animation the frame decision counts in u32 ms without
    // running into the clock's wrap.
    MAT_MAX_TOTAL_MS = 0x7FFFFFFF,
    // The blend bits a definition may carry; read_mat_definition refuses a draw mode with any
    // other bit set.
    MAT_BLEND_BITS = BLEND_COLOUR_KEY | BLEND_MASK | BLEND_ADDITIVE,
};
// Ties the offsets to the array length: 20 + 4 * 100 = 420 for the durations, and 420 + 4 * 100 =
// 820 for the whole file. Changing MAT_MAX_FRAMES alone stops the build instead of silently moving
// the durations.
static_assert(MAT_OFF_DURATION == MAT_OFF_IMAGE + 4 * MAT_MAX_FRAMES);
static_assert(MAT_FILE_BYTES == MAT_OFF_DURATION + 4 * MAT_MAX_FRAMES);

// The saved instance, 56 bytes, fields in this order.
enum {
    SAVED_SLOT = 0,
    SAVED_LOOPS_LEFT = 4,
    SAVED_PLAYING = 8,
    SAVED_X = 12,
    SAVED_Y = 16,
    SAVED_DELAYING = 20,
    SAVED_DELAY_MS = 24,
    SAVED_HOLD = 28,
    SAVED_FRAME = 32,
    SAVED_ALPHA = 36,
    // Eight bytes after the alpha, which is stored as a double; the other fields take four.
    SAVED_ELAPSED_MS = 44,
    SAVED_FADING_OUT = 48,
    SAVED_FADE_MS = 52,
    // A slot record is a four-byte present flag followed by the name field, 4 + 13 = 17 bytes with
    // no padding between records.
    SAVED_SLOT_RECORD = 4 + MAT_SAVED_NAME_BYTES,
    SAVED_INSTANCES = MAT_SLOT_COUNT * SAVED_SLOT_RECORD,
};
static_assert(SAVED_FADE_MS + 4 == MAT_SAVED_INSTANCE_BYTES);
static_assert(SAVED_INSTANCES + MAT_INSTANCE_COUNT * MAT_SAVED_INSTANCE_BYTES == MAT_STATE_BYTES);

static int32_t get_i32(const uint8_t *p) { return (int32_t)read_u32_le(p); }
static void put_i32(uint8_t *p, int32_t v) { write_u32_le(p, (uint32_t)v); }

// The inverse of read_mat_definition, using the same offsets. It writes the unused frames too, so
// the output has a fixed size and nothing in it is left unset.
void write_mat_definition(const MatDefinition *def, uint8_t out[MAT_FILE_BYTES])
{
    put_i32(out + MAT_OFF_LOOPS, def->loops);
    put_i32(out + MAT_OFF_DRAW_MODE, def->draw_mode);
    put_i32(out + MAT_OFF_FRAME_COUNT, def->frame_count);
    put_i32(out + MAT_OFF_FIRST_FADE_IN, def->first_fade_in);
    put_i32(out + MAT_OFF_END_MODE, def->end_mode);
    for (int i = 0; i < MAT_MAX_FRAMES; i++) {
        put_i32(out + MAT_OFF_IMAGE + 4 * i, def->image[i]);
        put_i32(out + MAT_OFF_DURATION + 4 * i, def->duration[i]);
    }
}

// Parses into a local and copies it out at the end, so *out is untouched on failure. Bytes beyond
// MAT_FILE_BYTES are ignored. Whether an image number exists in the container is not known here;
// the loaders check that against the real count.
int read_mat_definition(const uint8_t *bytes, size_t size, MatDefinition *out)
{
    if (size < MAT_FILE_BYTES)
        return 0;
    MatDefinition d = {};
    d.loops = get_i32(bytes + MAT_OFF_LOOPS);
    d.draw_mode = get_i32(bytes + MAT_OFF_DRAW_MODE);
    d.frame_count = get_i32(bytes + MAT_OFF_FRAME_COUNT);
    d.first_fade_in = get_i32(bytes + MAT_OFF_FIRST_FADE_IN);
    d.end_mode = get_i32(bytes + MAT_OFF_END_MODE);
    if (d.frame_count < 1 || d.frame_count > MAT_MAX_FRAMES || (d.draw_mode & ~MAT_BLEND_BITS) != 0)
        return 0;
    // Summed in 64 bits because a hundred durations of up to 2^31 - 1 would wrap a 32-bit total
    // and could slip under the limit.
    uint64_t total = 0;
    for (int i = 0; i < MAT_MAX_FRAMES; i++) {
        d.image[i] = get_i32(bytes + MAT_OFF_IMAGE + 4 * i);
        d.duration[i] = get_i32(bytes + MAT_OFF_DURATION + 4 * i);
        // Only the frames in use are read by the player.
        if (i >= d.frame_count)
            continue;
        if (d.image[i] < 0 || d.image[i] >= MAT_MAX_IMAGES || d.duration[i] < 0)
            return 0;
        total += (uint64_t)d.duration[i];
    }
    if (total > MAT_MAX_TOTAL_MS)
        return 0;
    *out = d;
    return 1;
}

// Cannot overflow for a definition that passed read_mat_definition, which limits the sum to
// MAT_MAX_TOTAL_MS.
static uint32_t total_duration(const MatDefinition *def)
{
    uint32_t total = 0;
    for (int i = 0; i < def->frame_count; i++)
        total += (uint32_t)def->duration[i];
    return total;
}

// calloc gives the idle state directly: null slots, and instances that are neither playing nor
// finished.
int create_mat_animator()
{
    mat_animator = (MatAnimator *)calloc(1, sizeof(MatAnimator));
    return mat_animator != nullptr;
}

void destroy_mat_animator()
{
    if (!mat_animator)
        return;
    for (MatSlot *&slot : mat_animator->slots) {
        free_mat_slot(slot);
        slot = nullptr;
    }
    free(mat_animator);
    mat_animator = nullptr;
}

// Walks the slot's full range of planes and masks, not image_count, so a load that failed halfway
// is released the same way as a complete one. It relies on first_plane being set already.
void release_mat_slot(MatSlot *slot)
{
    if (!slot)
        return;
    for (int k = 0; k < MAT_MAX_IMAGES; k++) {
        release_plane(slot->first_plane + k);
        free_mask_buffer(&slot->mask[k]);
    }
}

// Accepts null, as release_mat_slot returns at once and free ignores it; callers therefore pass
// empty slots without a test.
void free_mat_slot(MatSlot *slot)
{
    release_mat_slot(slot);
    free(slot);
}

// The definition's bytes from the archive entry; 1 when all 820 were there.
static int read_mat_file(const char *file_name, MatDefinition *def)
{
    uint32_t size = 0;
    FILE *file = open_install_archive_entry(MAT_ARCHIVE, file_name, &size);
    if (!file)
        return 0;
    uint8_t bytes[MAT_FILE_BYTES];
    // A short read needs no test of its own: the count goes on as the size, and
    // read_mat_definition refuses anything under 820 bytes.
    size_t got = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    return read_mat_definition(bytes, got, def);
}

// Fills a zeroed slot step by step and reports through slot->error. On an early return, what was
// loaded so far stays in the slot, and the caller must free it.
void load_mat_slot_files(MatSlot *slot, int number, const char *name)
{
    // Set before the first return, since freeing a failed slot releases planes from this number
    // on; left at zero it would release planes belonging to others. Each slot number has its own
    // block of MAT_MAX_IMAGES planes.
    slot->first_plane = MAT_FIRST_PLANE + MAT_MAX_IMAGES * number;
    // Failure is assumed until the last line clears it, so each early return below counts as an
    // error.
    slot->error = -1;
    // The name becomes archive keys: a plain name that fits an entry name.
    size_t length = strlen(name);
    if (length == 0 || length >= ARCHIVE_NAME_BYTES || !is_plain_file_name(name))
        return;
    snprintf(slot->name, sizeof slot->name, "%s", name);
    char file[ARCHIVE_KEY_BYTES + 4];
    snprintf(file, sizeof file, "%s.mat", name);
    if (!read_mat_file(file, &slot->def))
        return;
    snprintf(file, sizeof file, "%s.gux", name);
    int count = count_container_images(MAT_ARCHIVE, file);
    if (count < 1 || count > MAT_MAX_IMAGES)
        return;
    slot->image_count = count;
    // The definition was checked against MAT_MAX_IMAGES alone. A container with 3 images allows
    // numbers 0 to 2, so a frame in use that asks for image 3 fails here.
    for (int i = 0; i < slot->def.frame_count; i++)
        if (slot->def.image[i] >= count)
            return;
    // Images are counted from 0 in the slot but from 1 in the container, hence k + 1; the masks
    // follow the same numbering.
    for (int k = 0; k < count; k++) {
        int bits = 0;
        if (!load_image_to_plane_with_info(file, slot->first_plane + k, k + 1, &slot->entries[k], &bits, MAT_ARCHIVE))
            return;
    }
    if (slot->def.draw_mode == BLEND_MASK) {
        char mask_file[ARCHIVE_KEY_BYTES + 4];
        snprintf(mask_file, sizeof mask_file, "%s.msk", name);
        for (int k = 0; k < count; k++) {
            if (!load_mask_buffer(MAT_ARCHIVE, mask_file, k + 1, &slot->mask[k]))
                return;
            // A mask is read one byte per pixel of its image.
            if (!mask_fits(&slot->mask[k], (int)slot->entries[k].width, (int)slot->entries[k].height))
                return;
        }
    }
    slot->error = 0;
}

// Goes through the files in the order load_mat_slot_files does, but without touching a slot or a
// plane. On failure, failed receives the name of the file at fault and must have room for
// CHECKED_NAME_BYTES.
int check_mat_slot_files(const char *name, char *failed)
{
    size_t length = strlen(name);
    char file[ARCHIVE_KEY_BYTES + 4];
    // Built before the name is tested so that a refused name can still be reported; snprintf cuts
    // one that is too long.
    snprintf(file, sizeof file, "%s.mat", name);
    MatDefinition def;
    if (length == 0 || length >= ARCHIVE_NAME_BYTES || !is_plain_file_name(name) || !read_mat_file(file, &def)) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
        return 0;
    }
    snprintf(file, sizeof file, "%s.gux", name);
    int count = count_container_images(MAT_ARCHIVE, file);
    int images_ok = count >= 1 && count <= MAT_MAX_IMAGES;
    for (int i = 0; images_ok && i < def.frame_count; i++)
        images_ok = def.image[i] < count;
    if (!images_ok) {
        snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
        return 0;
    }
    ImageEntry entries[MAT_MAX_IMAGES];
    for (int k = 0; k < count; k++)
        if (!check_image_file(file, k + 1, MAT_ARCHIVE, 0, &entries[k], failed))
            return 0;
    if (def.draw_mode != BLEND_MASK)
        return 1;
    snprintf(file, sizeof file, "%s.msk", name);
    for (int k = 0; k < count; k++) {
        ImageEntry mask;
        if (!check_mask_file(MAT_ARCHIVE, file, k + 1, &mask, failed))
            return 0;
        if (mask.width != entries[k].width || mask.height != entries[k].height) {
            snprintf(failed, CHECKED_NAME_BYTES, "%s", file);
            return 0;
        }
    }
    return 1;
}

// Changes nothing in the animator, whereas load_mat_state empties the slots before it can find a
// bad file. Without an animator it succeeds, as load_mat_state does.
int check_mat_files(const MatSavedState *state, char *failed)
{
    if (!mat_animator)
        return 1;
    for (int s = 0; s < MAT_SLOT_COUNT; s++)
        if (state->present[s] && !check_mat_slot_files(state->name[s], failed))
            return 0;
    return 1;
}

int load_mat_slot(int slot, const char *name)
{
    if (!mat_animator || slot < 0 || slot >= MAT_SLOT_COUNT || !name)
        return 0;
    // The old slot must go first: the new one uses the same plane numbers, and releasing the old
    // one afterwards would drop the images just loaded. A failed load therefore leaves the slot
    // empty, not with its former content.
    free_mat_slot(mat_animator->slots[slot]);
    mat_animator->slots[slot] = nullptr;
    MatSlot *s = (MatSlot *)calloc(1, sizeof(MatSlot));
    if (!s)
        return 0;
    load_mat_slot_files(s, slot, name);
    if (s->error) {
        free_mat_slot(s);
        return 0;
    }
    mat_animator->slots[slot] = s;
    return 1;
}

// Leaves the finished mark for draw_mat_animations, which refreshes the last drawn rectangle once
// and clears the mark.
static void stop_instance(MatInstance *m)
{
    m->playing = 0;
    m->finished = 1;
}

void unload_mat_slot(int slot)
{
    if (!mat_animator || slot < 0 || slot >= MAT_SLOT_COUNT)
        return;
    // Instances playing this slot are stopped while it still exists, so that none is left playing
    // an empty slot. Other instances go on.
    for (MatInstance &m : mat_animator->instances)
        if (m.playing && m.slot == slot)
            stop_instance(&m);
    free_mat_slot(mat_animator->slots[slot]);
    mat_animator->slots[slot] = nullptr;
}

// The slots are unloaded before the structure is overwritten, or their pointers would be lost with
// planes and masks still held. The wipe also drops the finished marks and last rectangles, so no
// refresh follows from them; the paused flag survives.
void clear_mat_animator()
{
    if (!mat_animator)
        return;
    for (int s = 0; s < MAT_SLOT_COUNT; s++)
        unload_mat_slot(s);
    const int32_t paused = mat_animator->paused;
    *mat_animator = MatAnimator{};
    mat_animator->paused = paused;
}

// Null for a slot number out of range as well as for an empty slot. An instance read from a save
// may carry any slot number while it is not playing, so the range test is needed.
static MatSlot *slot_of(const MatInstance *m)
{
    if (!mat_animator || m->slot < 0 || m->slot >= MAT_SLOT_COUNT)
        return nullptr;
    return mat_animator->slots[m->slot];
}

// Replaces whatever the instance was doing. An unknown or empty slot leaves it as it was.
void start_mat_instance(int instance, int slot, int x, int y, uint32_t delay_ms, int hold)
{
    if (!mat_animator || instance < 0 || instance >= MAT_INSTANCE_COUNT || slot < 0 || slot >= MAT_SLOT_COUNT)
        return;
    const MatSlot *s = mat_animator->slots[slot];
    if (!s)
        return;
    MatInstance &m = mat_animator->instances[instance];
    m = MatInstance{};
    m.slot = slot;
    m.x = x;
    m.y = y;
    m.loops_left = s->def.loops;
    m.delay_ms = delay_ms;
    m.playing = 1;
    m.delaying = delay_ms != 0;
    m.start_ms = get_clock_ms();
    // Kept in the instance so that the end of a pass is found without adding up the durations at
    // each draw.
    m.total_ms = total_duration(&s->def);
    // A held instance skips the timeline: it shows the last frame at full opacity, without delay,
    // until it is stopped.
    if (hold) {
        m.hold = 1;
        m.delaying = 0;
        m.frame = s->def.frame_count - 1;
        m.alpha = 1.0;
    }
}

void stop_mat_instance(int instance, uint32_t fade_ms, int fade)
{
    if (!mat_animator || instance < 0 || instance >= MAT_INSTANCE_COUNT)
        return;
    MatInstance &m = mat_animator->instances[instance];
    if (!m.playing)
        return;
    if (fade) {
        // hold freezes the current frame, so the timeline no longer runs, and start_ms now marks
        // the start of the fade. The instance stays playing until mat_instance_frame sees the fade
        // time used up; with fade_ms 0 that is at its next call.
        m.hold = 1;
        m.fading_out = 1;
        m.fade_ms = fade_ms;
        m.start_ms = get_clock_ms();
    } else {
        stop_instance(&m);
    }
}

// Ends the instance at once even in the middle of a fade, and clears the fade fields, which
// stop_mat_instance leaves alone when it stops without one.
void end_mat_instance(int instance)
{
    if (!mat_animator || instance < 0 || instance >= MAT_INSTANCE_COUNT)
        return;
    MatInstance &m = mat_animator->instances[instance];
    if (!m.playing)
        return;
    m.fading_out = 0;
    m.fade_ms = 0;
    stop_instance(&m);
}

// Returns the image number to draw, or -1 for nothing, and updates the instance on the way: alpha,
// frame, loops and the finished mark. Times are unsigned differences from start_ms, so they stay
// right when the clock wraps.
int mat_instance_frame(MatInstance *m, uint32_t now)
{
    MatSlot *s = slot_of(m);
    if (!s) {
        stop_instance(m);
        return -1;
    }
    MatDefinition &def = s->def;
    // 1.
    if (m->delaying) {
        if (now - m->start_ms < m->delay_ms)
            return -1;
        m->delaying = 0;
        // Moved by the delay, not set to now, so a late draw loses no time: with a delay of 500
        // and a first draw after 520 ms, the animation is already 20 ms in.
        m->start_ms += m->delay_ms;
    }
    if (m->hold) {
        // 2.
        if (m->fading_out) {
            uint32_t t = now - m->start_ms;
            if (t < m->fade_ms) {
                // With fade_ms 400, 100 ms into the fade gives 1 - 100 / 400 = 0.75.
                m->alpha = 1.0 - (double)t / m->fade_ms;
                if (m->alpha < 0)
                    m->alpha = 0;
            } else {
                m->playing = 0;
                m->alpha = 0;
                m->hold = 0;
                m->fading_out = 0;
                m->finished = 1;
                return -1;
            }
        }
    } else {
        // 3.
        if (!m->playing)
            return -1;
        uint32_t t = now - m->start_ms;
        m->elapsed_ms = t;
        m->alpha = 0;
        uint32_t frame_start = 0;
        // The last frame stands when t lies past all durations, as in the draw where a pass ends.
        int frame = def.frame_count - 1;
        for (int i = 0; i < def.frame_count; i++) {
            uint32_t end = frame_start + (uint32_t)def.duration[i];
            // The first frame whose end lies after t is shown. For durations 100, 0, 200 and t =
            // 100, frame 0 ends at 100 and so does frame 1, so frame 2 is chosen; a zero duration
            // is passed over.
            if (end > t) {
                frame = i;
                m->alpha = 1.0;
                uint32_t duration = (uint32_t)def.duration[i];
                int first = i == 0 && def.first_fade_in == 1;
                int last = i == def.frame_count - 1 && def.end_mode == MAT_END_FADE_OUT;
                if ((first || last) && duration != 0) {
                    // The share of the frame already played. A first frame of 200 ms at t = 50
                    // fades in at 0.25; a last frame running from 300 to 400 at t = 340 fades out
                    // at 1 - 0.4 = 0.6. When a single frame is both, the fade-in wins.
                    double g = (double)(t - frame_start) / duration;
                    if (g > 1)
                        g = 1;
                    m->alpha = first ? g : 1.0 - g;
                }
                break;
            }
            frame_start = end;
        }
        m->frame = frame;
        // 4.
        if (t >= m->total_ms) {
            // A count of 3 gives three passes, 1 and 0 both give one, and a negative count is
            // never lowered and so loops without end.
            if (m->loops_left > 0)
                m->loops_left--;
            if (m->loops_left != 0) {
                m->alpha = 1.0;
                // The overshoot is carried into the next pass to keep the rhythm: with a total of
                // 300 and t = 320, the new pass starts 20 ms ago. The last frame is still shown
                // for this draw.
                m->start_ms = now - (t - m->total_ms);
                // The definition belongs to the slot, so this also affects other instances playing
                // it, until the slot is loaded again.
                def.first_fade_in = 0;  // later passes of this slot start without it
            } else if (def.end_mode == MAT_END_HOLD) {
                m->alpha = 1.0;
                m->hold = 1;
            } else {
                stop_instance(m);
                return -1;
            }
        }
    }
    // 5.
    if (m->frame < 0 || m->frame >= def.frame_count)
        return -1;
    return def.image[m->frame];
}

// Draws image i of the instance's slot at its placement; the drawn rectangle.
static Rect draw_mat_frame(const MatSlot *s, const MatInstance *m, int i)
{
    const ImageEntry &e = s->entries[i];
    // The image's own offset from the container is added to the instance's position, so frames of
    // different sizes can line up.
    int x = m->x + (int32_t)e.x, y = m->y + (int32_t)e.y;
    int w = (int)e.width, h = (int)e.height;
    Rect drawn = {x, y, x + w, y + h};
    int plane = s->first_plane + i;
    // The const is cast away because a fade scales the mask in place; restore_mask_rect puts the
    // bytes back before this returns.
    MaskBuffer *mask = s->mask[i].bytes ? const_cast<MaskBuffer *>(&s->mask[i]) : nullptr;
    int mode = mask ? (s->def.draw_mode | BLEND_MASK) : s->def.draw_mode;
    if (m->alpha >= 1.0) {
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, plane, {x, y}, {x, y}, {0, 0}, {w, h}, 255, mask, mode);
        return drawn;
    }
    // Cut, not rounded: 0.5 gives 127. Without a mask this goes to the blend as its opacity; with
    // one it scales the mask, where a byte of 255 becomes (255 * 127) >> 8 = 126.
    int alpha = (int)(m->alpha * 255);
    if (!mask) {
        blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, plane, {x, y}, {x, y}, {0, 0}, {w, h}, (uint16_t)alpha,
                     nullptr, mode);
        return drawn;
    }
    Rect whole = {0, 0, w, h};
    MaskRectBackup backup;
    // Fills in the backup even when it cannot save anything; then the mask is drawn unscaled and
    // the restore does nothing.
    scale_mask_rect(&whole, &backup, alpha, mask);
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, plane, {x, y}, {x, y}, {0, 0}, {w, h}, 255, mask, mode);
    // Must follow the blend and come before the next use of the mask. Otherwise the next fading
    // draw, or another instance of the slot, would scale bytes that are already scaled.
    restore_mask_rect(&backup);
    return drawn;
}

int draw_mat_animations(const Rect *first, const Rect *second, const Rect *third)
{
    if (!mat_animator)
        return 0;
    // Read once, so that all instances in this draw are decided at the same moment.
    uint32_t now = get_clock_ms();
    int bits = 0;
    for (int n = 0; n < MAT_INSTANCE_COUNT; n++) {
        MatInstance &m = mat_animator->instances[n];
        if (m.playing) {
            // 1. Paused by a menu: the frame as it stands, nothing while delaying.
            int image = -1;
            // mat_instance_frame is not called here, since it would advance frames, loops and
            // fades. The stored frame and alpha are drawn again instead.
            if (mat_animator->paused) {
                const MatSlot *s = slot_of(&m);
                if (s && !m.delaying && m.frame >= 0 && m.frame < s->def.frame_count)
                    image = s->def.image[m.frame];
            } else {
                image = mat_instance_frame(&m, now);
            }
            const MatSlot *s = slot_of(&m);
            if (image >= 0 && s && image < s->image_count) {
                mat_animator->last_rect[n] = draw_mat_frame(s, &m, image);
                bits |= refresh_bits(mat_animator->last_rect[n], first, second, third);
            }
        }
        // 2. Stopped since the last draw (possibly just now): its rectangle once more.
        if (!m.playing && m.finished) {
            bits |= refresh_bits(mat_animator->last_rect[n], first, second, third);
            m.finished = 0;
        }
    }
    return bits;
}

// Moves the start along with the clock: 150 ms into an animation, a gap of 2000 ms shifted by 2000
// leaves it 150 ms in. Delays and fades are measured from start_ms too and are held back the same
// way.
void shift_mat_timers(uint32_t interval_ms)
{
    if (!mat_animator)
        return;
    for (MatInstance &m : mat_animator->instances)
        if (m.playing)
            m.start_ms += interval_ms;
}

// start_ms is left out because a clock reading means nothing in a later run; elapsed_ms takes its
// place. total_ms is worked out again from the definition on loading.
static void write_mat_instance(const MatInstance *m, uint8_t *out)
{
    put_i32(out + SAVED_SLOT, m->slot);
    put_i32(out + SAVED_LOOPS_LEFT, m->loops_left);
    put_i32(out + SAVED_PLAYING, m->playing);
    put_i32(out + SAVED_X, m->x);
    put_i32(out + SAVED_Y, m->y);
    put_i32(out + SAVED_DELAYING, m->delaying);
    write_u32_le(out + SAVED_DELAY_MS, m->delay_ms);
    put_i32(out + SAVED_HOLD, m->hold);
    put_i32(out + SAVED_FRAME, m->frame);
    write_double_le(out + SAVED_ALPHA, m->alpha);
    write_u32_le(out + SAVED_ELAPSED_MS, m->elapsed_ms);
    put_i32(out + SAVED_FADING_OUT, m->fading_out);
    write_u32_le(out + SAVED_FADE_MS, m->fade_ms);
}

static int is_flag(int32_t v) { return v == 0 || v == 1; }

static int read_mat_instance(const uint8_t *in, MatInstance *m)
{
    MatInstance r = {};
    r.slot = get_i32(in + SAVED_SLOT);
    r.loops_left = get_i32(in + SAVED_LOOPS_LEFT);
    r.playing = get_i32(in + SAVED_PLAYING);
    r.x = get_i32(in + SAVED_X);
    r.y = get_i32(in + SAVED_Y);
    r.delaying = get_i32(in + SAVED_DELAYING);
    r.delay_ms = read_u32_le(in + SAVED_DELAY_MS);
    r.hold = get_i32(in + SAVED_HOLD);
    r.frame = get_i32(in + SAVED_FRAME);
    r.alpha = read_double_le(in + SAVED_ALPHA);
    r.elapsed_ms = read_u32_le(in + SAVED_ELAPSED_MS);
    r.fading_out = get_i32(in + SAVED_FADING_OUT);
    r.fade_ms = read_u32_le(in + SAVED_FADE_MS);
    if (!is_flag(r.playing) || !is_flag(r.delaying) || !is_flag(r.hold) || !is_flag(r.fading_out))
        return 0;
    // The frame is held to the general limit here, as the definition is not loaded yet;
    // load_mat_state compares it with the real frame count. isfinite is needed because NaN passes
    // both alpha comparisons.
    if (r.frame < 0 || r.frame >= MAT_MAX_FRAMES || !std::isfinite(r.alpha) || r.alpha < 0 || r.alpha > 1)
        return 0;
    // Positions far outside the screen are no place an instance was started at.
    if (r.x < -(1 << 20) || r.x > (1 << 20) || r.y < -(1 << 20) || r.y > (1 << 20))
        return 0;
    *m = r;
    return 1;
}

// Without an animator it writes empty slots and idle instances, a block that read_mat_state
// accepts.
void save_mat_state(uint8_t out[MAT_STATE_BYTES])
{
    memset(out, 0, MAT_STATE_BYTES);
    for (int s = 0; s < MAT_SLOT_COUNT; s++) {
        uint8_t *p = out + s * SAVED_SLOT_RECORD;
        const MatSlot *slot = mat_animator ? mat_animator->slots[s] : nullptr;
        put_i32(p, slot != nullptr);
        // The name is cut to the field: 13 bytes, NUL-padded.
        if (slot)
            memcpy(p + 4, slot->name, strnlen(slot->name, MAT_SAVED_NAME_BYTES));
    }
    for (int n = 0; n < MAT_INSTANCE_COUNT; n++) {
        MatInstance idle = {};
        const MatInstance *m = mat_animator ? &mat_animator->instances[n] : &idle;
        write_mat_instance(m, out + SAVED_INSTANCES + n * MAT_SAVED_INSTANCE_BYTES);
    }
}

// Only parses and checks: no file is opened, the animator is not touched, and *out is written when
// the whole block has passed.
int read_mat_state(const uint8_t *bytes, size_t size, MatSavedState *out)
{
    if (size < MAT_STATE_BYTES)
        return 0;
    MatSavedState st = {};
    for (int s = 0; s < MAT_SLOT_COUNT; s++) {
        const uint8_t *p = bytes + s * SAVED_SLOT_RECORD;
        st.present[s] = get_i32(p);
        memcpy(st.name[s], p + 4, MAT_SAVED_NAME_BYTES);
        // A name that fills the field has no terminator in the block, so one is added in the extra
        // byte behind it.
        st.name[s][MAT_SAVED_NAME_BYTES] = 0;
        if (!is_flag(st.present[s]))
            return 0;
        if (st.present[s] && (!st.name[s][0] || !is_plain_file_name(st.name[s])))
            return 0;
    }
    for (int n = 0; n < MAT_INSTANCE_COUNT; n++) {
        MatInstance &m = st.instances[n];
        if (!read_mat_instance(bytes + SAVED_INSTANCES + n * MAT_SAVED_INSTANCE_BYTES, &m))
            return 0;
        // A playing instance must point at a slot the block says is present. Idle ones may hold
        // any slot number.
        if (m.playing && (m.slot < 0 || m.slot >= MAT_SLOT_COUNT || !st.present[m.slot]))
            return 0;
    }
    *out = st;
    return 1;
}

// All or nothing: when one slot fails to load, the others are unloaded again and the instances
// cleared, so the animator ends up empty. What was there before the call is gone either way.
int load_mat_state(const MatSavedState *state)
{
    if (!mat_animator)
        return 1;
    for (int s = 0; s < MAT_SLOT_COUNT; s++)
        unload_mat_slot(s);
    // Also clears the finished marks that unloading has just set, so the next draw does not
    // refresh for the old scene.
    for (MatInstance &m : mat_animator->instances)
        m = MatInstance{};
    for (int s = 0; s < MAT_SLOT_COUNT; s++) {
        if (state->present[s] && !load_mat_slot(s, state->name[s])) {
            for (int k = 0; k < MAT_SLOT_COUNT; k++)
                unload_mat_slot(k);
            for (MatInstance &m : mat_animator->instances)
                m = MatInstance{};
            return 0;
        }
    }
    uint32_t now = get_clock_ms();
    for (int n = 0; n < MAT_INSTANCE_COUNT; n++) {
        MatInstance m = state->instances[n];
        m.finished = 0;
        const MatSlot *s = m.playing ? slot_of(&m) : nullptr;
        // The definition may have changed since the save: a frame it does
        // not have ends the instance.
        if (m.playing && (!s || m.frame >= s->def.frame_count))
            m.playing = 0;
        m.total_ms = s ? total_duration(&s->def) : 0;
        // Backdated so that the animation goes on where it was: 700 ms elapsed at a clock of 10000
        // gives a start of 9300. If the clock is still below elapsed_ms, the subtraction wraps and
        // later differences still come out right.
        m.start_ms = m.playing ? now - m.elapsed_ms : 0;
        mat_animator->instances[n] = m;
    }
    return 1;
}
