// The inset panel and the top image: their loads, moves, per-frame steps and
// draws, and their saved layouts. Owns `inset_panel` and `top_image`.
#include "scene/inset_panel.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/movie.h"
#include "platform/files.h"
#include "scene/layer_motion.h"
#include "scene/mask_rect.h"
#include "text/message_state.h"
#include "text/text_links.h"

// Places a picture window in the scene and a masked image on the composition plane, moves both by
// the clock, and turns both into fixed-size records and back. For the window, panel_src chooses
// the part of the picture and panel_dst its place on the plane; a scroll moves the first, a glide
// the second. step_inset_panel computes these positions and draw_inset_panel handles the fade,
// while draw_top_image moves and draws in one call. Positions come from a start time and now, so
// skipped frames do not change where a move ends. Records hold names, not pixels, so the restore
// functions reload pictures after a record is taken.
InsetPanel inset_panel;
TopImage top_image;

enum {
    HURRY_THIRD = 0,
    HURRY_FINISH = 2,
};

// Saved coordinates beyond these are no game's (scripts place in 16 bits).
static const int32_t COORDINATE_LIMIT = 1 << 20;

// A plain name of the field's size: "<name><extension>" into out.
static int picture_file(const char *name, size_t capacity, const char *extension, char *out, size_t size)
{
    // A name that fills its whole field has no terminator and is refused before anything reads it
    // as a string.
    if (!name || strnlen(name, capacity) >= capacity || !is_plain_file_name(name))
        return 0;
    // snprintf returns the length it wanted to write, so a name that was cut short counts as a
    // failure.
    return snprintf(out, size, "%s%s", name, extension) < (int)size;
}

static void store_name(char *field, size_t capacity, const char *name)
{
    memset(field, 0, capacity);
    // At most capacity - 1 bytes are copied, so the cleared last byte stays as terminator. The
    // clearing also keeps remains of a longer old name out of the saved record.
    memcpy(field, name, strnlen(name, capacity - 1));
}

// The name stays in panel_name; load_inset_panel therefore also looks for the plane before it
// treats the picture as loaded.
void release_inset_panel()
{
    free_mask_buffer(&inset_panel.panel_mask);
    release_plane(PLANE_INSET_PANEL);
}

// The picture and, when there is one, its mask into the panel.
static int load_panel_picture(const char *name, uint32_t diff_mask)
{
    InsetPanel &p = inset_panel;
    // The 8 spare bytes hold a four-character extension and the terminator.
    char image[INSET_NAME_BYTES + 8], mask[INSET_NAME_BYTES + 8];
    if (!picture_file(name, INSET_NAME_BYTES, ".gux", image, sizeof image) ||
        !picture_file(name, INSET_NAME_BYTES, ".msk", mask, sizeof mask))
        return 0;
    // The old mask goes first, so a new picture without a mask file is not drawn through the shape
    // of the previous one.
    free_mask_buffer(&p.panel_mask);
    if (!load_image_with_diffs(PLANE_INSET_PANEL, diff_mask, select_image_archive(image), image, 0))
        return 0;
    // A picture without a mask file is copied as it is.
    load_mask_buffer(select_image_archive(mask), mask, 1, &p.panel_mask);
    return 1;
}

// Reads the picture's size before touching the panel, so an unusable name or unreadable picture
// header leaves the old panel as it was.
int load_inset_panel(const char *name, int x, int y, uint32_t diff_mask)
{
    InsetPanel &p = inset_panel;
    char image[INSET_NAME_BYTES + 8];
    ImageEntry entry;
    int bits = 0;
    if (!picture_file(name, INSET_NAME_BYTES, ".gux", image, sizeof image) ||
        !read_image_info(image, select_image_archive(image), &entry, &bits, 1, 0))
        return 0;
    int w = (int)entry.width, h = (int)entry.height;
    p.panel_entry = entry;
    p.bounds = p.panel_src = Rect{0, 0, w, h};
    // The window starts at the picture's full size: a 200 x 100 picture at (50, 30) gives {50, 30,
    // 250, 130}.
    p.panel_dst = Rect{x, y, x + w, y + h};
    // The same picture with the same diffs stays loaded.
    if (strcasecmp(name, p.panel_name) != 0 || diff_mask != p.panel_diff_mask || !plane_surface(PLANE_INSET_PANEL)) {
        store_name(p.panel_name, sizeof p.panel_name, name);
        p.panel_diff_mask = diff_mask;
        if (!load_panel_picture(name, diff_mask))
            return 0;
    }
    p.panel_shown = 1;
    // A glide left over from before would pull the newly placed window away at the next step.
    p.glide_on = 0;
    return 1;
}

void show_inset_panel(int on)
{
    inset_panel.panel_shown = on != 0;
    // Applies to showing as well as hiding: either call ends a movie playing in the panel. The
    // movie is closed before its plane and mask are released.
    if (movie_mode == MOVIE_MODE_INSET) {
        close_movie();
        movie_mode = MOVIE_MODE_NONE;
        release_inset_panel();
    }
}

void show_movie_in_inset_panel(const Rect *frame, const char *movie_file_name, int x, int y)
{
    InsetPanel &p = inset_panel;
    free_mask_buffer(&p.panel_mask);
    p.bounds = p.panel_src = *frame;
    // With the name empty, the next load_inset_panel finds no match and reads its picture again,
    // and restore_inset_panel has no file to load.
    memset(p.panel_name, 0, sizeof p.panel_name);
    // The window keeps the size of the panel's last picture.
    p.panel_dst = Rect{x, y, x + (int)p.panel_entry.width, y + (int)p.panel_entry.height};
    p.panel_diff_mask = 0;
    p.panel_shown = 1;
    p.glide_on = 0;
    // "<movie>.msk" without the movie's last extension; none is no error.
    char mask[MOVIE_FILE_CAPACITY + 8];
    snprintf(mask, sizeof mask, "%s", movie_file_name);
    // Only the last dot counts: "a.b.mpg" becomes "a.b.msk".
    char *dot = strrchr(mask, '.');
    if (dot)
        *dot = 0;
    strncat(mask, ".msk", sizeof mask - strlen(mask) - 1);
    if (is_plain_file_name(mask))
        load_mask_buffer(select_image_archive(mask), mask, 1, &p.panel_mask);
}

// The window keeps its top left corner and takes the new size. In a picture 400 wide, x 300 with
// width 150 ends at 450, so the panel is hidden and the result is 0; the rectangles have changed
// by then.
int set_inset_rect(int x, int y, int width, int height)
{
    InsetPanel &p = inset_panel;
    p.panel_src = Rect{x, y, x + width, y + height};
    p.panel_dst.right = p.panel_dst.left + width;
    p.panel_dst.bottom = p.panel_dst.top + height;
    if (p.panel_src.right > p.bounds.right || p.panel_src.bottom > p.bounds.bottom) {
        p.panel_shown = 0;
        return 0;
    }
    return 1;
}

// dx and dy are distances from the window's present corner, not a target. The fade is timed from
// glide_start as well, so a fade time with ms 0 can fade a masked panel in place.
void glide_inset_panel(int dx, int dy, uint32_t ms, int easing, int hurry_mode, int end, uint32_t fade_ms,
                       uint32_t now)
{
    InsetPanel &p = inset_panel;
    p.glide_from_x = p.panel_dst.left;
    p.glide_from_y = p.panel_dst.top;
    p.glide_dx = dx;
    p.glide_dy = dy;
    p.glide_ms = ms;
    p.glide_easing = easing;
    p.glide_end = (int16_t)end;
    p.glide_fade_ms = fade_ms;
    p.glide_start = now;
    if (ms != 0)
        p.glide_on = 1;
    // Skipping shortens the glide.
    int skipping = message_state.skip_mode || message_state.read_skip;
    // Shortening glide_ms rather than clearing glide_on lets step_inset_panel still put the window
    // at its end point and apply INSET_HIDE_AT_END. HURRY_THIRD turns 900 ms into 300, but only
    // when message_effects_skipped() holds.
    if (skipping || message_effects_skipped()) {
        if (hurry_mode == HURRY_THIRD && message_effects_skipped())
            p.glide_ms /= 3;
        else if (hurry_mode == HURRY_FINISH)
            p.glide_ms = 0;
    }
}

void scroll_inset_panel(int x, int y, uint32_t ms, uint32_t now)
{
    InsetPanel &p = inset_panel;
    p.scroll_from_x = p.panel_src.left;
    p.scroll_from_y = p.panel_src.top;
    // x and y are a target in the picture, unlike the glide's distances, so the way left from the
    // present corner is worked out here.
    p.scroll_dx = x - p.scroll_from_x;
    p.scroll_dy = y - p.scroll_from_y;
    p.scroll_ms = ms;
    p.scroll_start = now;
    if (ms != 0)
        p.scroll_on = 1;
}

int inset_panel_moving()
{
    return inset_panel.glide_on || inset_panel.scroll_on;
}

// min(elapsed / ms, 1); a start still ahead counts as 0.
static double progress_of(uint32_t now, uint32_t start, uint32_t ms, int *done)
{
    // The signed difference survives a wrap of the 32-bit clock: start 0xFFFFFFFB and now 5 give
    // 10. With ms 0 the move is done at once, and the division below is not reached.
    int32_t e = (int32_t)(now - start);
    if (e < 0)
        e = 0;
    *done = (uint32_t)e >= ms;
    return *done ? 1.0 : (double)e / ms;
}

void step_inset_panel(uint32_t now)
{
    InsetPanel &p = inset_panel;
    // 1.
    if (!p.panel_shown)
        return;
    // 2. The picture scrolls under the window.
    if (p.scroll_on) {
        int done;
        double t = progress_of(now, p.scroll_start, p.scroll_ms, &done);
        // The source takes the window's size, so a scroll changes which part is seen and not how
        // much.
        int w = p.panel_dst.right - p.panel_dst.left, h = p.panel_dst.bottom - p.panel_dst.top;
        // The cast drops the fraction toward zero: a third of 100 gives 33. At the end t is
        // exactly 1, so the full distance is reached.
        p.panel_src.left = p.scroll_from_x + (int)(t * p.scroll_dx);
        p.panel_src.top = p.scroll_from_y + (int)(t * p.scroll_dy);
        p.panel_src.right = p.panel_src.left + w;
        p.panel_src.bottom = p.panel_src.top + h;
        if (done)
            p.scroll_on = 0;
    }
    // 3. The window glides.
    if (p.glide_on) {
        int done;
        // done depends on the elapsed time alone; the easing bends only the path between the two
        // ends.
        double t = ease_progress(p.glide_easing, progress_of(now, p.glide_start, p.glide_ms, &done));
        // Runs after the scroll because the window takes its size from panel_src, which the scroll
        // may just have set.
        int w = p.panel_src.right - p.panel_src.left, h = p.panel_src.bottom - p.panel_src.top;
        p.panel_dst.left = p.glide_from_x + (int)(t * p.glide_dx);
        p.panel_dst.top = p.glide_from_y + (int)(t * p.glide_dy);
        p.panel_dst.right = p.panel_dst.left + w;
        p.panel_dst.bottom = p.panel_dst.top + h;
        if (done) {
            p.glide_on = 0;
            if (p.glide_end == INSET_HIDE_AT_END)
                p.panel_shown = 0;
        }
    }
}

void draw_inset_panel(int plane, uint32_t now)
{
    InsetPanel &p = inset_panel;
    if (!p.panel_shown)
        return;
    Point at = {p.panel_dst.left, p.panel_dst.top}, from = {p.panel_src.left, p.panel_src.top};
    Size size = {p.panel_src.right - p.panel_src.left, p.panel_src.bottom - p.panel_src.top};
    // The fade exists only as a scaling of the mask, so this plain copy returns before it.
    if (!p.panel_mask.bytes) {
        Rect dst = {at.x, at.y, at.x + size.width, at.y + size.height};
        BlitListEntry list[2] = {{plane, PLANE_INSET_PANEL, &p.panel_src, &dst, 0},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
        return;
    }
    // The glide's fade scales the mask for this draw; when its time is over
    // a fade-out hides the panel and the fade is done.
    int alpha = -1;
    // -1 means the mask is used unscaled. A quarter of the way through, t x 255 is cut to 63; a
    // negative glide_end turns that into 255 - 63 = 192 for a fade-out.
    if (p.glide_end != 0 && p.glide_fade_ms != 0) {
        int done;
        double t = progress_of(now, p.glide_start, p.glide_fade_ms, &done);
        alpha = (int)(t * 255);
        if (p.glide_end < 0)
            alpha = 255 - alpha;
        if (done) {
            // step_inset_panel skips a hidden panel, so the glide has to be ended here, or
            // inset_panel_moving would go on reporting a move that nothing finishes.
            if (p.glide_end == INSET_HIDE_AT_END) {
                p.panel_shown = 0;
                p.glide_on = 0;
            }
            // Clearing the end mode stops later draws from running the fade again.
            p.glide_end = 0;
            if (!p.panel_shown)
                return;
            alpha = -1;
        }
    }
    // Starts empty because the restore below is also called when nothing was scaled.
    MaskRectBackup backup = {};
    if (alpha >= 0)
        scale_mask_rect(&p.panel_src, &backup, alpha, &p.panel_mask);
    blend_planes(plane, plane, PLANE_INSET_PANEL, at, at, from, size, 0, &p.panel_mask, BLEND_MASK);
    restore_mask_rect(&backup);
}

// Finishes a glide early: with a duration of 0 the next step places the window at its end point.
// Returns 1 only when a shown panel was gliding.
int end_inset_glide()
{
    if (!inset_panel.panel_shown || !inset_panel.glide_on)
        return 0;
    inset_panel.glide_ms = 0;
    return 1;
}

int restore_inset_panel()
{
    InsetPanel &p = inset_panel;
    // The buffer is reset without being freed, so a mask the panel still owned has to be released
    // before the record is taken. A panel without a name counts as restored.
    p.panel_mask = MaskBuffer{};
    if (!p.panel_name[0])
        return 1;
    return load_panel_picture(p.panel_name, p.panel_diff_mask);
}

// The top image's picture and mask; the plane is released when the mask fails.
static int load_top_picture(const char *name, int *width, int *height)
{
    char image[TOP_IMAGE_NAME_BYTES + 8], mask[TOP_IMAGE_NAME_BYTES + 8];
    if (!picture_file(name, TOP_IMAGE_NAME_BYTES, ".gux", image, sizeof image) ||
        !picture_file(name, TOP_IMAGE_NAME_BYTES, ".msk", mask, sizeof mask))
        return 0;
    ImageEntry entry;
    int bits = 0;
    if (!load_image_to_plane_with_info(image, PLANE_TOP_IMAGE, 1, &entry, &bits, select_image_archive(image)))
        return 0;
    // The mask is required here, unlike the panel's, because draw_top_image has no path that
    // copies without one.
    if (!load_mask_buffer(select_image_archive(mask), mask, 1, &top_image.top_mask)) {
        release_plane(PLANE_TOP_IMAGE);
        return 0;
    }
    *width = (int)entry.width;
    *height = (int)entry.height;
    return 1;
}

// Name, position and size are stored only after both files have loaded. The old mask is freed
// first, since the load fills the same buffer.
int show_top_image(int x, int y, const char *name)
{
    TopImage &t = top_image;
    free_mask_buffer(&t.top_mask);
    int w = 0, h = 0;
    if (!load_top_picture(name, &w, &h)) {
        // The old picture is gone with its mask: nothing is drawn.
        t.top_shown = 0;
        return 0;
    }
    store_name(t.top_name, sizeof t.top_name, name);
    t.top_x = x;
    t.top_y = y;
    t.top_width = w;
    t.top_height = h;
    return 1;
}

void hide_top_image()
{
    TopImage &t = top_image;
    if (!t.top_shown)
        return;
    release_plane(PLANE_TOP_IMAGE);
    free_mask_buffer(&t.top_mask);
    t.top_shown = 0;
}

// Starts from the present position, so a new move given halfway through another carries on from
// there without a jump. With ms 0 the next draw puts the image at its target.
void move_top_image(int x, int y, uint32_t ms, uint32_t now)
{
    TopImage &t = top_image;
    t.top_moving = 1;
    t.top_start = now;
    t.top_from_x = t.top_x;
    t.top_from_y = t.top_y;
    t.top_to_x = x;
    t.top_to_y = y;
    t.top_ms = ms;
}

void draw_top_image(uint32_t now)
{
    TopImage &t = top_image;
    if (!t.top_shown)
        return;
    // (Not while the save/load screen or the config screen is open: system screens.)
    if (t.top_moving) {
        int32_t d = (int32_t)(now - t.top_start);
        if (d < 0)
            d = 0;
        // Passing this test means top_ms is above 0, which keeps the division below valid.
        if ((uint32_t)d < t.top_ms) {
            double f = (double)d / t.top_ms;
            // A move from 100 to 40 that is a quarter done gives 100 + (int)(-15.0) = 85.
            t.top_x = t.top_from_x + (int)(f * (t.top_to_x - t.top_from_x));
            t.top_y = t.top_from_y + (int)(f * (t.top_to_y - t.top_from_y));
        } else {
            // The target is assigned directly, so no rounding is left over at the end.
            t.top_x = t.top_to_x;
            t.top_y = t.top_to_y;
            t.top_moving = 0;
        }
    }
    blend_planes(PLANE_COMPOSITION, PLANE_COMPOSITION, PLANE_TOP_IMAGE, {t.top_x, t.top_y}, {t.top_x, t.top_y}, {0, 0},
                 {t.top_width, t.top_height}, 0, &t.top_mask, BLEND_MASK);
}

int restore_top_image()
{
    TopImage &t = top_image;
    // As for the panel, the buffer is reset without being freed, and a mask still owned must be
    // gone by now.
    t.top_mask = MaskBuffer{};
    if (!t.top_shown)
        return 1;
    char name[TOP_IMAGE_NAME_BYTES];
    // show_top_image clears top_name before copying the new name into it, so passing the field
    // itself would wipe the name being read.
    memcpy(name, t.top_name, sizeof name);
    return show_top_image(t.top_x, t.top_y, name);
}

// A file name a check could not even form.
static int unnamed_file(const char *name, size_t capacity, const char *extension, char *failed)
{
    // The length is bounded by the field, so a name without a terminator can still be reported.
    snprintf(failed, CHECKED_NAME_BYTES, "%.*s%s", (int)strnlen(name, capacity), name, extension);
    return 0;
}

// Looks only at the two structs it is given, not at the globals, so a record can be checked before
// it replaces the present state. On failure, failed is passed on to receive the file's name.
int check_inset_files(const InsetPanel *p, const TopImage *t, char *failed)
{
    char image[INSET_NAME_BYTES + TOP_IMAGE_NAME_BYTES + 8], mask[INSET_NAME_BYTES + TOP_IMAGE_NAME_BYTES + 8];
    // The panel's picture with its diffs; its mask may be missing.
    if (p->panel_name[0]) {
        if (!picture_file(p->panel_name, INSET_NAME_BYTES, ".gux", image, sizeof image))
            return unnamed_file(p->panel_name, INSET_NAME_BYTES, ".gux", failed);
        if (!check_image_with_diffs(p->panel_diff_mask, select_image_archive(image), image, nullptr, failed))
            return 0;
    }
    // The top image's picture and mask.
    if (t->top_shown) {
        // Both names are formed before either file is checked; if one cannot be formed, the
        // picture's name is the one reported.
        if (!picture_file(t->top_name, TOP_IMAGE_NAME_BYTES, ".gux", image, sizeof image) ||
            !picture_file(t->top_name, TOP_IMAGE_NAME_BYTES, ".msk", mask, sizeof mask))
            return unnamed_file(t->top_name, TOP_IMAGE_NAME_BYTES, ".gux", failed);
        if (!check_image_file(image, 1, select_image_archive(image), 0, nullptr, failed) ||
            !check_mask_file(select_image_archive(mask), mask, 1, nullptr, failed))
            return 0;
    }
    return 1;
}

// Moving the start along with the clock keeps the elapsed time: start 4000 at now 5000, shifted by
// 700, is 4700 at 5700, still 1000 ms. Idle moves are left alone because their start is set anew
// when they begin.
void shift_inset_timers(uint32_t interval)
{
    if (inset_panel.glide_on)
        inset_panel.glide_start += interval;
    if (inset_panel.scroll_on)
        inset_panel.scroll_start += interval;
    if (top_image.top_shown && top_image.top_moving)
        top_image.top_start += interval;
}

// The saved layouts as tables of 32-bit fields by offset.
struct InsetWord {
    int offset;
    int32_t InsetPanel::*field;
};
struct InsetUnsigned {
    int offset;
    uint32_t InsetPanel::*field;
};
struct InsetRect {
    int offset;
    Rect InsetPanel::*field;
};

enum {
    INSET_OFF_NAME = 56,
    INSET_OFF_ENTRY = 72,
    TOP_OFF_NAME = 4,
};

// Writing and reading both walk these tables, so the two directions cannot disagree on an offset.
// The offsets are the saved format; changing one makes existing records read wrongly.
static const InsetWord inset_words[] = {
    {0, &InsetPanel::panel_shown},      {104, &InsetPanel::scroll_on},     {108, &InsetPanel::scroll_from_x},
    {112, &InsetPanel::scroll_from_y},  {116, &InsetPanel::scroll_dx},     {120, &InsetPanel::scroll_dy},
    {132, &InsetPanel::glide_on},       {136, &InsetPanel::glide_from_x},  {140, &InsetPanel::glide_from_y},
    {144, &InsetPanel::glide_dx},       {148, &InsetPanel::glide_dy},      {160, &InsetPanel::glide_easing},
    {164, &InsetPanel::glide_end},
};
static const InsetUnsigned inset_unsigned[] = {
    {4, &InsetPanel::panel_diff_mask}, {124, &InsetPanel::scroll_ms},    {128, &InsetPanel::scroll_start},
    {152, &InsetPanel::glide_ms},      {156, &InsetPanel::glide_start},  {168, &InsetPanel::glide_fade_ms},
};
static const InsetRect inset_rects[] = {
    {8, &InsetPanel::bounds},
    {24, &InsetPanel::panel_src},
    {40, &InsetPanel::panel_dst},
};
// The entry takes 24 bytes: 72 + 24 + 8 = 104, where scroll_on begins. Bytes 96 to 103 are written
// as zero, since a pointer means nothing in a saved record.
static_assert((int)INSET_OFF_ENTRY + (int)IMAGE_ENTRY_BYTES + 8 == 104, "the two mask pointer slots follow the entry");
static_assert(168 + 4 == INSET_RECORD_SIZE);

static void put_rect(uint8_t *out, const Rect &r)
{
    write_u32_le(out, (uint32_t)r.left);
    write_u32_le(out + 4, (uint32_t)r.top);
    write_u32_le(out + 8, (uint32_t)r.right);
    write_u32_le(out + 12, (uint32_t)r.bottom);
}

static Rect get_rect(const uint8_t *in)
{
    return Rect{(int32_t)read_u32_le(in), (int32_t)read_u32_le(in + 4), (int32_t)read_u32_le(in + 8),
                (int32_t)read_u32_le(in + 12)};
}

// Keeps sums of two saved values far from the 32-bit limit: 1048576 + 1048576 is only 2097152.
static int within_limit(int32_t v)
{
    return v >= -COORDINATE_LIMIT && v <= COORDINATE_LIMIT;
}

// A name field: terminated, and empty or a plain name.
static int valid_name_field(const char *name, size_t capacity)
{
    // The terminator is looked for first, so the name check runs only on a string that ends inside
    // its field.
    return memchr(name, 0, capacity) && (!name[0] || is_plain_file_name(name));
}

void write_inset_record(const InsetPanel *p, uint8_t out[INSET_RECORD_SIZE])
{
    // Cleared first so that bytes no table covers hold zero and not whatever was in the buffer.
    memset(out, 0, INSET_RECORD_SIZE);
    for (const InsetWord &w : inset_words)
        write_u32_le(out + w.offset, (uint32_t)(p->*w.field));
    for (const InsetUnsigned &w : inset_unsigned)
        write_u32_le(out + w.offset, p->*w.field);
    for (const InsetRect &r : inset_rects)
        put_rect(out + r.offset, p->*r.field);
    memcpy(out + INSET_OFF_NAME, p->panel_name, INSET_NAME_BYTES);
    const ImageEntry &e = p->panel_entry;
    // This order is part of the format and must match the pointer list in read_inset_record.
    const uint32_t entry[6] = {e.width, e.height, e.x, e.y, e.green_key, e.packed_size};
    for (int i = 0; i < 6; i++)
        write_u32_le(out + INSET_OFF_ENTRY + 4 * i, entry[i]);
}

// Fills a local panel and copies it over *panel only when every check has passed. That copy also
// replaces panel_mask with an empty buffer, so the picture and mask need restore_inset_panel
// afterwards.
int read_inset_record(const uint8_t in[INSET_RECORD_SIZE], InsetPanel *panel)
{
    InsetPanel p = {};
    for (const InsetWord &w : inset_words)
        p.*w.field = (int32_t)read_u32_le(in + w.offset);
    for (const InsetUnsigned &w : inset_unsigned)
        p.*w.field = read_u32_le(in + w.offset);
    for (const InsetRect &r : inset_rects) {
        Rect v = get_rect(in + r.offset);
        // A single edge out of range refuses the whole record; nothing is clamped.
        if (!within_limit(v.left) || !within_limit(v.top) || !within_limit(v.right) || !within_limit(v.bottom))
            return 0;
        p.*r.field = v;
    }
    memcpy(p.panel_name, in + INSET_OFF_NAME, INSET_NAME_BYTES);
    uint32_t *entry[6] = {&p.panel_entry.width, &p.panel_entry.height,    &p.panel_entry.x,
                          &p.panel_entry.y,     &p.panel_entry.green_key, &p.panel_entry.packed_size};
    for (int i = 0; i < 6; i++)
        *entry[i] = read_u32_le(in + INSET_OFF_ENTRY + 4 * i);
    // Width and height are unsigned, so one upper limit also catches a negative number stored
    // there.
    if (!valid_name_field(p.panel_name, INSET_NAME_BYTES) || p.panel_entry.width > IMAGE_MAX_SIDE ||
        p.panel_entry.height > IMAGE_MAX_SIDE)
        return 0;
    // These starts and distances are added together in step_inset_panel, so each is held to the
    // same limit as the rectangles.
    for (int32_t v : {p.scroll_from_x, p.scroll_from_y, p.scroll_dx, p.scroll_dy, p.glide_from_x, p.glide_from_y,
                      p.glide_dx, p.glide_dy})
        if (!within_limit(v))
            return 0;
    *panel = p;
    return 1;
}

struct TopWord {
    int offset;
    int32_t TopImage::*field;
};

// top_ms and top_start are left out on purpose: the reader applies the coordinate limit to each
// word in this table, and a clock value may well be larger. They are handled separately at offsets
// 68 and 72.
static const TopWord top_words[] = {
    {0, &TopImage::top_shown},   {20, &TopImage::top_x},      {24, &TopImage::top_y},
    {28, &TopImage::top_width},  {32, &TopImage::top_height}, {44, &TopImage::reserved},
    {48, &TopImage::top_moving}, {52, &TopImage::top_from_x}, {56, &TopImage::top_from_y},
    {60, &TopImage::top_to_x},   {64, &TopImage::top_to_y},
};
// The name field fills bytes 4 to 19, right up to top_x at 20, and top_start at 72 ends the record
// at 76 bytes.
static_assert((int)TOP_OFF_NAME + (int)TOP_IMAGE_NAME_BYTES == 20 && 72 + 4 == TOP_IMAGE_RECORD_SIZE);

void write_top_image_record(const TopImage *t, uint8_t out[TOP_IMAGE_RECORD_SIZE])
{
    memset(out, 0, TOP_IMAGE_RECORD_SIZE);
    for (const TopWord &w : top_words)
        write_u32_le(out + w.offset, (uint32_t)(t->*w.field));
    memcpy(out + TOP_OFF_NAME, t->top_name, TOP_IMAGE_NAME_BYTES);
    write_u32_le(out + 68, t->top_ms);
    write_u32_le(out + 72, t->top_start);
}

// Like the panel's reader, leaves *top untouched on failure and gives it an empty mask on success,
// for restore_top_image to fill.
int read_top_image_record(const uint8_t in[TOP_IMAGE_RECORD_SIZE], TopImage *top)
{
    TopImage t = {};
    for (const TopWord &w : top_words) {
        t.*w.field = (int32_t)read_u32_le(in + w.offset);
        if (!within_limit(t.*w.field))
            return 0;
    }
    memcpy(t.top_name, in + TOP_OFF_NAME, TOP_IMAGE_NAME_BYTES);
    t.top_ms = read_u32_le(in + 68);
    t.top_start = read_u32_le(in + 72);
    // Sizes are signed here, so negative values need their own test; a size of 0 is accepted.
    if (!valid_name_field(t.top_name, TOP_IMAGE_NAME_BYTES) || t.top_width < 0 || t.top_height < 0 ||
        t.top_width > IMAGE_MAX_SIDE || t.top_height > IMAGE_MAX_SIDE)
        return 0;
    *top = t;
    return 1;
}
