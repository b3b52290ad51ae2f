// The save files: names, the system file, the slot layout as a table of
// records with one writer and one reader each, the save, the load with its
// restore sequence, the newest-slot scans and the auto save. Owns the save
// records declared in save_files.h.
#include "screens/save_files.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "archive/lzss.h"
#include "common/config_record.h"
#include "common/script_vars.h"
#include "graphics/planes.h"
#include "graphics/stretch.h"
#include "media/movie.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/fairy_effect.h"
#include "scene/fog_effect.h"
#include "scene/inset_panel.h"
#include "scene/layer.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "scene/overlay_picture.h"
#include "scene/parts_image.h"
#include "scene/mat_animation.h"
#include "scene/screen_effect.h"
#include "scene/screen_frame.h"
#include "scene/ticker.h"
#include "scene/weather.h"
#include "screens/click_map.h"
#include "screens/clock_pause.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "script/compose.h"
#include "script/frame_timers.h"
#include "script/game_start.h"
#include "script/message_instructions.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "text/backlog.h"
#include "text/choice_state.h"
#include "text/keywords.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"
#include "text/page_record.h"
#include "text/read_flags.h"
#include "text/reveal.h"
#include "text/window_buttons.h"

SceneThumbnail scene_thumbnail;
int32_t save_load_locked;
int32_t auto_save_requested;
int32_t auto_save_deferred;
char chapter_title[CHAPTER_TITLE_BYTES + 1];
char scene_movie_name[SCENE_MOVIE_NAME_BYTES];
ScriptRuleMask script_rule_mask;
PartsImage parts_images[PARTS_IMAGE_COUNT];

// ---------------------------------------------------------------------------
// Names

int make_slot_path(int32_t slot, int32_t is_auto, char *out, size_t size)
{
    if (is_auto ? slot < 0 || slot > 9 : slot < 0 || slot > 999)
        return 0;
    int n = is_auto ? snprintf(out, size, "%s\\asave%1d.%s", save_folder, slot, save_file_extension)
                    : snprintf(out, size, "%s\\save%03d.%s", save_folder, slot, save_file_extension);
    return n > 0 && (size_t)n < size;
}

static std::string native_path(const char *engine_path)
{
    std::string native;
    resolve_game_path(engine_path, &native);
    return native;
}

static std::string system_save_path()
{
    char path[300];
    snprintf(path, sizeof path, "%s\\save000", save_folder);
    return native_path(path);
}

static std::string slot_native_path(int32_t slot, int32_t is_auto)
{
    char path[300];
    if (!save_folder[0] || !make_slot_path(slot, is_auto, path, sizeof path))
        return "";
    return native_path(path);
}

// The names the save files are written under: "save000", and "save" with
// three digits or "asave" with one, then "." and the extension (any letter
// case: the resolver writes beside an existing file of another case).
static int is_save_file_name(const char *name)
{
    std::string n(name);
    if (equal_ignoring_ascii_case(n, "save000"))
        return 1;
    size_t digits = n.size() >= 5 && equal_ignoring_ascii_case(n.substr(0, 5), "asave") ? 1 : 3;
    size_t prefix = digits == 1 ? 5 : 4;
    if (n.size() < prefix + digits + 1 || (digits == 3 && !equal_ignoring_ascii_case(n.substr(0, 4), "save")))
        return 0;
    for (size_t i = prefix; i < prefix + digits; i++)
        if (n[i] < '0' || n[i] > '9')
            return 0;
    return n[prefix + digits] == '.' && equal_ignoring_ascii_case(n.substr(prefix + digits + 1), save_file_extension);
}

int remove_save_temporaries()
{
    if (!save_folder[0])
        return 0;
    return remove_write_temporaries(native_path(save_folder), is_save_file_name);
}

// ---------------------------------------------------------------------------
// The system file

enum {
    SYS_PLAY_TIME = 0,
    SYS_VARS = 4,
    SYS_READ_FLAGS = 4004,
    SYS_KEYWORDS = 1012004,
};
static_assert(SYS_READ_FLAGS == SYS_VARS + 2 * (SCRIPT_VAR_COUNT - PLAY_VAR_COUNT));
static_assert((int)SYS_KEYWORDS == (int)SYS_READ_FLAGS + (int)READ_FLAGS_SAVE_BYTES);
static_assert((int)SYSTEM_SAVE_BYTES == (int)SYS_KEYWORDS + (int)KEYWORD_COUNT);
static_assert(SLOT_FILE_MAX_BYTES == THUMBNAIL_HEADER_BYTES + lzss_packed_bound(THUMBNAIL_BYTES) + SLOT_RECORDS_BYTES);

int write_system_save()
{
    if (!save_folder[0])
        return 0;
    uint8_t *bytes = static_cast<uint8_t *>(malloc(SYSTEM_SAVE_BYTES));
    if (!bytes)
        return 0;
    write_u32_le(bytes + SYS_PLAY_TIME, play_time_total);
    for (int i = PLAY_VAR_COUNT; i < SCRIPT_VAR_COUNT; i++)
        write_u16_le(bytes + SYS_VARS + 2 * (i - PLAY_VAR_COUNT), (uint16_t)script_vars[i]);
    write_read_flags(bytes + SYS_READ_FLAGS);
    memcpy(bytes + SYS_KEYWORDS, keyword_state, KEYWORD_COUNT);
    int ok = write_file_atomically(system_save_path(), bytes, SYSTEM_SAVE_BYTES);
    free(bytes);
    return ok;
}

int read_system_save()
{
    std::string data;
    if (!save_folder[0] || read_checked_file(system_save_path(), SYSTEM_SAVE_BYTES, &data) != FILE_CHECK_OK ||
        data.size() != SYSTEM_SAVE_BYTES)
        return 0;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(data.data());
    // Every field takes any value: the size is the whole check.
    play_time_total = read_u32_le(bytes + SYS_PLAY_TIME);
    for (int i = PLAY_VAR_COUNT; i < SCRIPT_VAR_COUNT; i++)
        script_vars[i] = (int16_t)read_u16_le(bytes + SYS_VARS + 2 * (i - PLAY_VAR_COUNT));
    read_read_flags(bytes + SYS_READ_FLAGS, READ_FLAGS_SAVE_BYTES);
    memcpy(keyword_state, bytes + SYS_KEYWORDS, KEYWORD_COUNT);
    return 1;
}

// ---------------------------------------------------------------------------
// The slot records. Each has its byte size, one writer from the live game and
// one reader into SlotContents that checks what it reads; the stamp alone is
// written and not read.

struct SlotContents {
    char script_name[SLOT_SCRIPT_NAME_BYTES];
    int32_t pc_offset;
    ScriptCallStack call_stack;
    int32_t page_mode_at_show;
    MessageState message;
    ChoiceState choice;
    BgmState bgm;
    int32_t sprite_filters[SPRITE_COUNT];
    Layer layers[LAYER_COUNT];
    LayerAnimation animations[LAYER_COUNT];
    InsetPanel inset;
    SeSlot se[SCRIPT_SE_COUNT];
    ScriptRuleMask rule_mask;
    WeatherState weather;
    int32_t parts_image_flags[PARTS_IMAGE_FLAG_COUNT];
    ScreenEffect screen_effect;
    TintPulse tint;
    ClickMap click;
    TopImage top;
    FaceRecord face;
    int32_t transform_mode;
    TransformCentre centres[TRANSFORM_CENTRE_COUNT];
    PageRecord page;
    int32_t movie_mode;
    int64_t movie_time;
    Backlog log;
    char movie_name[SCENE_MOVIE_NAME_BYTES];
    OverlayPicture overlay;
    uint32_t play_time_game;
    MotionTimer move_timer, zoom_timer;
    PartsImage parts[PARTS_IMAGE_COUNT];
    Crosshair crosshairs[CROSSHAIR_COUNT];
    MatSavedState mat;
    TickerRecord ticker;
    FogRecord fog;
    int32_t save_load_locked;
    int16_t vars[PLAY_VAR_COUNT];
    char chapter_title[CHAPTER_TITLE_BYTES + 1];
};

typedef void (*RecordWriterFn)(uint8_t *out, int index);
typedef int (*RecordReaderFn)(const uint8_t *in, int index, SlotContents *c);

struct SlotRecord {
    uint32_t bytes;
    RecordWriterFn write; // null: a reserved block of zeros
    RecordReaderFn read;  // null: not read
    int index;            // the layer or the record's own number
};

// A name field: terminated inside its bytes and, when not empty, a plain name.
static int plain_name_field(const char *field, size_t n)
{
    return memchr(field, 0, n) && (!field[0] || is_plain_file_name(field));
}

static void write_stamp(uint8_t *out, int) { write_u32_le(out, get_clock_ms()); }

static void write_script_name(uint8_t *out, int)
{
    memset(out, 0, SLOT_SCRIPT_NAME_BYTES);
    memcpy(out, script_file.name, strnlen(script_file.name, SLOT_SCRIPT_NAME_BYTES - 1));
}
static int read_script_name(const uint8_t *in, int, SlotContents *c)
{
    memcpy(c->script_name, in, SLOT_SCRIPT_NAME_BYTES);
    return memchr(c->script_name, 0, SLOT_SCRIPT_NAME_BYTES) && c->script_name[0] &&
           is_plain_file_name(c->script_name);
}

static void write_pc(uint8_t *out, int) { write_u32_le(out, script_file.pc); }
static int read_pc(const uint8_t *in, int, SlotContents *c)
{
    c->pc_offset = (int32_t)read_u32_le(in);
    return c->pc_offset >= 0;
}

static void write_stack(uint8_t *out, int) { write_call_stack(&script_call_stack, out); }
static int read_stack(const uint8_t *in, int, SlotContents *c) { return read_call_stack(in, &c->call_stack); }

static void write_page_mode_at_show(uint8_t *out, int)
{
    write_u32_le(out, (uint32_t)message_window_state.page_mode_at_show);
}
static int read_page_mode_at_show(const uint8_t *in, int, SlotContents *c)
{
    c->page_mode_at_show = (int32_t)read_u32_le(in);
    return 1;
}

// The clock values the records keep go into the slot as the time elapsed
// since them against the game clock's "now" (as the motion slots do), and are
// made times of the loading run's clock as they are read: a loaded game goes
// on where it was, whichever run of the program, with whatever clock, loads
// it. The same subtraction turns a time into its elapsed time and back. Only
// running timers are turned; an idle one's value is kept as it is.
static void swap_time_and_elapsed(uint32_t *value, uint32_t now) { *value = now - *value; }

static void swap_message_clocks(MessageState *m, uint32_t now)
{
    if (m->voice_reveal) {
        uint32_t start = (uint32_t)m->voice_reveal_start;
        swap_time_and_elapsed(&start, now);
        m->voice_reveal_start = (int32_t)start;
    }
}

static void swap_inset_clocks(InsetPanel *p, uint32_t now)
{
    if (p->scroll_on)
        swap_time_and_elapsed(&p->scroll_start, now);
    if (p->glide_on)
        swap_time_and_elapsed(&p->glide_start, now);
}

static void swap_top_clocks(TopImage *t, uint32_t now)
{
    if (t->top_moving)
        swap_time_and_elapsed(&t->top_start, now);
}

static void swap_weather_clocks(WeatherState *w, uint32_t now)
{
    if (weather_keeps_spawn_times(w))
        for (uint32_t &t : w->last_spawn)
            swap_time_and_elapsed(&t, now);
}

static void write_message(uint8_t *out, int)
{
    MessageState m = message_state;
    swap_message_clocks(&m, game_clock_now());
    write_message_state(&m, out);
}
static int read_message(const uint8_t *in, int, SlotContents *c)
{
    if (!read_message_state(in, MESSAGE_STATE_BYTES, &c->message))
        return 0;
    swap_message_clocks(&c->message, game_clock_now());
    return 1;
}

static void write_choice(uint8_t *out, int) { write_choice_state(&choice_state, out); }
static int read_choice(const uint8_t *in, int, SlotContents *c)
{
    return read_choice_state(in, CHOICE_STATE_BYTES, &c->choice);
}

static void write_bgm(uint8_t *out, int) { write_bgm_state(&bgm_state, out); }
static int read_bgm(const uint8_t *in, int, SlotContents *c) { return read_bgm_state(in, &c->bgm); }

static void write_se(uint8_t *out, int) { write_se_slots(se_slots, out); }
static int read_se(const uint8_t *in, int, SlotContents *c) { return read_se_slots(in, c->se); }

static void write_sprite_filters(uint8_t *out, int)
{
    for (int n = 0; n < SPRITE_COUNT; n++)
        write_u32_le(out + 4 * n, (uint32_t)sprite_colour_filters[n]);
}
static int read_sprite_filters(const uint8_t *in, int, SlotContents *c)
{
    for (int n = 0; n < SPRITE_COUNT; n++)
        c->sprite_filters[n] = (int32_t)read_u32_le(in + 4 * n);
    return 1;
}

static void write_layer(uint8_t *out, int L) { write_layer_record(&layers[L], out); }
static int read_layer(const uint8_t *in, int L, SlotContents *c) { return read_layer_record(in, &c->layers[L]); }

static void write_animation(uint8_t *out, int L) { write_layer_animation_record(&layer_animations[L], out); }
static int read_animation(const uint8_t *in, int L, SlotContents *c)
{
    return read_layer_animation_record(in, &c->animations[L]);
}

static void write_inset(uint8_t *out, int)
{
    InsetPanel p = inset_panel;
    swap_inset_clocks(&p, game_clock_now());
    write_inset_record(&p, out);
}
static int read_inset(const uint8_t *in, int, SlotContents *c)
{
    if (!read_inset_record(in, &c->inset))
        return 0;
    swap_inset_clocks(&c->inset, game_clock_now());
    return 1;
}

static void write_top(uint8_t *out, int)
{
    TopImage t = top_image;
    swap_top_clocks(&t, game_clock_now());
    write_top_image_record(&t, out);
}
static int read_top(const uint8_t *in, int, SlotContents *c)
{
    if (!read_top_image_record(in, &c->top))
        return 0;
    swap_top_clocks(&c->top, game_clock_now());
    return 1;
}

static void write_transform_mode(uint8_t *out, int) { write_u32_le(out, (uint32_t)transform_mode); }
static int read_transform_mode(const uint8_t *in, int, SlotContents *c)
{
    c->transform_mode = (int32_t)read_u32_le(in);
    return 1;
}

static void write_centres(uint8_t *out, int)
{
    for (int i = 0; i < TRANSFORM_CENTRE_COUNT; i++)
        write_transform_centre(&transform_centres[i], out + 8 * i);
}
static int read_centres(const uint8_t *in, int, SlotContents *c)
{
    for (int i = 0; i < TRANSFORM_CENTRE_COUNT; i++)
        if (!read_transform_centre(in + 8 * i, &c->centres[i]))
            return 0;
    return 1;
}

static void write_overlay(uint8_t *out, int) { write_overlay_record(&overlay_picture, out); }
static int read_overlay(const uint8_t *in, int, SlotContents *c) { return read_overlay_record(in, &c->overlay); }

// The motion slots are saved against the game clock's "now" (the pause time
// while a menu is up), so that they go on from the same elapsed time.
static MotionTimer *const motion_timers[2] = {&layer_move_timer, &layer_zoom_timer};
static void write_motion(uint8_t *out, int i) { write_motion_timer(motion_timers[i], game_clock_now(), out); }
static int read_motion(const uint8_t *in, int i, SlotContents *c)
{
    return read_motion_timer(in, i == 0 ? &c->move_timer : &c->zoom_timer);
}

static void write_rule_mask(uint8_t *out, int)
{
    memset(out, 0, RULE_MASK_RECORD_BYTES);
    write_u32_le(out, (uint32_t)script_rule_mask.active);
    memcpy(out + 12, script_rule_mask.name, sizeof script_rule_mask.name);
}
static int read_rule_mask(const uint8_t *in, int, SlotContents *c)
{
    c->rule_mask = ScriptRuleMask{};
    c->rule_mask.active = (int32_t)read_u32_le(in);
    memcpy(c->rule_mask.name, in + 12, sizeof c->rule_mask.name);
    return plain_name_field(c->rule_mask.name, sizeof c->rule_mask.name) &&
           (!c->rule_mask.active || c->rule_mask.name[0]);
}

static void write_weather(uint8_t *out, int)
{
    WeatherState w = weather_state;
    swap_weather_clocks(&w, game_clock_now());
    write_weather_record(&w, out);
}
static int read_weather(const uint8_t *in, int, SlotContents *c)
{
    if (!read_weather_record(in, WEATHER_RECORD_BYTES, &c->weather))
        return 0;
    swap_weather_clocks(&c->weather, game_clock_now());
    return 1;
}

static void write_parts_flags(uint8_t *out, int) { write_parts_image_flags(parts_image_flags, out); }
static int read_parts_flags(const uint8_t *in, int, SlotContents *c)
{
    read_parts_image_flags(in, c->parts_image_flags);
    return 1;
}

static void write_effect(uint8_t *out, int) { write_screen_effect(&screen_effect, out); }
static int read_effect(const uint8_t *in, int, SlotContents *c) { return read_screen_effect(in, &c->screen_effect); }

static void write_tint(uint8_t *out, int) { write_tint_pulse(&tint_pulse, out); }
static int read_tint(const uint8_t *in, int, SlotContents *c)
{
    read_tint_pulse(in, &c->tint);
    return 1;
}

static void write_crosshairs(uint8_t *out, int) { write_crosshair_records(out); }
static int read_crosshairs(const uint8_t *in, int, SlotContents *c)
{
    return read_crosshair_records(in, CROSSHAIR_RECORD_BYTES, c->crosshairs);
}

// The effect animations, the ticker and the fog are written by their objects
// when these exist (zeros otherwise, which read back as idle).
static void write_mat(uint8_t *out, int) { save_mat_state(out); }
static int read_mat(const uint8_t *in, int, SlotContents *c) { return read_mat_state(in, MAT_STATE_BYTES, &c->mat); }

static void write_ticker(uint8_t *out, int) { save_ticker_state(out); }
static int read_ticker(const uint8_t *in, int, SlotContents *c)
{
    return read_ticker_record(in, TICKER_RECORD_BYTES, &c->ticker);
}

static void write_fog(uint8_t *out, int) { save_fog_effect(out); }
static int read_fog(const uint8_t *in, int, SlotContents *c) { return read_fog_record(in, FOG_RECORD_BYTES, &c->fog); }

static void write_click(uint8_t *out, int) { write_click_map(&click_map, out); }
static int read_click(const uint8_t *in, int, SlotContents *c) { return read_click_map(in, &c->click); }

static void write_face(uint8_t *out, int) { write_face_record(&face_picture, out); }
static int read_face(const uint8_t *in, int, SlotContents *c)
{
    return read_face_record(in, FACE_RECORD_BYTES, &c->face);
}

static void write_log(uint8_t *out, int) { write_backlog(&backlog, out); }
static int read_log(const uint8_t *in, int, SlotContents *c) { return read_backlog(in, BACKLOG_BYTES, &c->log); }

static void write_page(uint8_t *out, int) { write_page_record(&page_record, out); }
static int read_page(const uint8_t *in, int, SlotContents *c)
{
    return read_page_record(in, PAGE_RECORD_BYTES, &c->page);
}

static void write_movie_mode(uint8_t *out, int) { write_u32_le(out, (uint32_t)movie_mode); }
static int read_movie_mode(const uint8_t *in, int, SlotContents *c)
{
    c->movie_mode = (int32_t)read_u32_le(in);
    return c->movie_mode >= MOVIE_MODE_NONE && c->movie_mode <= MOVIE_MODE_INSET;
}

// The open stream's own time, 0 without a stream.
static void write_movie_time(uint8_t *out, int)
{
    uint64_t time = (uint64_t)get_movie_stream_time();
    write_u32_le(out, (uint32_t)time);
    write_u32_le(out + 4, (uint32_t)(time >> 32));
}
static int read_movie_time(const uint8_t *in, int, SlotContents *c)
{
    c->movie_time = (int64_t)((uint64_t)read_u32_le(in) | (uint64_t)read_u32_le(in + 4) << 32);
    return 1;
}

static void write_movie_name(uint8_t *out, int) { memcpy(out, scene_movie_name, SCENE_MOVIE_NAME_BYTES); }
static int read_movie_name(const uint8_t *in, int, SlotContents *c)
{
    memcpy(c->movie_name, in, SCENE_MOVIE_NAME_BYTES);
    return plain_name_field(c->movie_name, SCENE_MOVIE_NAME_BYTES);
}

static void write_play_time(uint8_t *out, int) { write_u32_le(out, play_time_game); }
static int read_play_time(const uint8_t *in, int, SlotContents *c)
{
    c->play_time_game = read_u32_le(in);
    return 1;
}

static void write_parts(uint8_t *out, int)
{
    memset(out, 0, PARTS_IMAGE_COUNT * PARTS_IMAGE_RECORD_BYTES);
    for (int i = 0; i < PARTS_IMAGE_COUNT; i++) {
        const PartsImage &p = parts_images[i];
        uint8_t *at = out + i * PARTS_IMAGE_RECORD_BYTES;
        const int32_t words[5] = {p.shown, p.width, p.height, p.x, p.y};
        for (int w = 0; w < 5; w++)
            write_u32_le(at + 4 * w, (uint32_t)words[w]);
        memcpy(at + 28, p.name, PARTS_IMAGE_NAME_BYTES);
    }
}
static int read_parts(const uint8_t *in, int, SlotContents *c)
{
    for (int i = 0; i < PARTS_IMAGE_COUNT; i++) {
        PartsImage &p = c->parts[i];
        const uint8_t *at = in + i * PARTS_IMAGE_RECORD_BYTES;
        p = PartsImage{};
        int32_t *words[5] = {&p.shown, &p.width, &p.height, &p.x, &p.y};
        for (int w = 0; w < 5; w++)
            *words[w] = (int32_t)read_u32_le(at + 4 * w);
        memcpy(p.name, at + 28, PARTS_IMAGE_NAME_BYTES);
        if (!plain_name_field(p.name, PARTS_IMAGE_NAME_BYTES))
            return 0;
    }
    return 1;
}

static void write_lock(uint8_t *out, int) { write_u32_le(out, (uint32_t)save_load_locked); }
static int read_lock(const uint8_t *in, int, SlotContents *c)
{
    c->save_load_locked = (int32_t)read_u32_le(in);
    return 1;
}

static void write_vars(uint8_t *out, int)
{
    for (int i = 0; i < PLAY_VAR_COUNT; i++)
        write_u16_le(out + 2 * i, (uint16_t)script_vars[i]);
}
static int read_vars(const uint8_t *in, int, SlotContents *c)
{
    for (int i = 0; i < PLAY_VAR_COUNT; i++)
        c->vars[i] = (int16_t)read_u16_le(in + 2 * i);
    return 1;
}

static void write_title(uint8_t *out, int) { memcpy(out, chapter_title, CHAPTER_TITLE_BYTES); }
static int read_title(const uint8_t *in, int, SlotContents *c)
{
    // 120 bytes without a terminator read back as a terminated 120-byte string.
    memset(c->chapter_title, 0, sizeof c->chapter_title);
    memcpy(c->chapter_title, in, CHAPTER_TITLE_BYTES);
    return 1;
}

#define LAYER_PAIR(L)                                                                                                  \
    {LAYER_RECORD_SIZE, write_layer, read_layer, L}, { LAYER_ANIMATION_RECORD_SIZE, write_animation, read_animation, L }

static constexpr SlotRecord slot_records[] = {
    {4, write_stamp, nullptr, 1},                           // 1 save_stamp (dropped by the load)
    {SLOT_SCRIPT_NAME_BYTES, write_script_name, read_script_name, 2},
    {4, write_pc, read_pc, 3},
    {CALL_STACK_BYTES, write_stack, read_stack, 4},
    {4, write_page_mode_at_show, read_page_mode_at_show, 5},
    {MESSAGE_STATE_BYTES, write_message, read_message, 6},
    {CHOICE_STATE_BYTES, write_choice, read_choice, 7},
    {BGM_STATE_RECORD_BYTES, write_bgm, read_bgm, 8},
    {24, write_sprite_filters, read_sprite_filters, 9},
    LAYER_PAIR(0), LAYER_PAIR(1), LAYER_PAIR(2), LAYER_PAIR(3),  // 10 each Layer, then its
    LAYER_PAIR(4), LAYER_PAIR(5), LAYER_PAIR(6),                 //    LayerAnimation
    {INSET_RECORD_SIZE, write_inset, read_inset, 11},
    {SE_SLOTS_RECORD_BYTES, write_se, read_se, 12},
    {RULE_MASK_RECORD_BYTES, write_rule_mask, read_rule_mask, 13},
    {WEATHER_RECORD_BYTES, write_weather, read_weather, 14},
    {PARTS_IMAGE_FLAGS_BYTES, write_parts_flags, read_parts_flags, 15},
    {BACKLOG_BYTES, write_log, read_log, 16},
    {CLICK_MAP_RECORD_BYTES, write_click, read_click, 17},
    {TOP_IMAGE_RECORD_SIZE, write_top, read_top, 18},
    {FACE_RECORD_BYTES, write_face, read_face, 19},
    {SCREEN_EFFECT_BYTES, write_effect, read_effect, 20},
    {4, write_transform_mode, read_transform_mode, 21},
    {TINT_PULSE_BYTES, write_tint, read_tint, 22},
    {3 * 8, write_centres, read_centres, 23},               // 23-25 transform_centres
    {PAGE_RECORD_BYTES, write_page, read_page, 26},
    {4, write_movie_mode, read_movie_mode, 27},
    {8, write_movie_time, read_movie_time, 28},             // 28 the movie's stream time, 0 without a stream
    {SCENE_MOVIE_NAME_BYTES, write_movie_name, read_movie_name, 29},
    {OVERLAY_RECORD_SIZE, write_overlay, read_overlay, 30},
    {4, write_play_time, read_play_time, 31},
    {CROSSHAIR_RECORD_BYTES, write_crosshairs, read_crosshairs, 32},
    {MOTION_TIMER_RECORD_SIZE, write_motion, read_motion, 0},  // 33 layer_move_timer
    {MOTION_TIMER_RECORD_SIZE, write_motion, read_motion, 1},  // 34 layer_zoom_timer
    {PARTS_IMAGE_COUNT * PARTS_IMAGE_RECORD_BYTES, write_parts, read_parts, 35},
    {MAT_STATE_BYTES, write_mat, read_mat, 36},
    {TICKER_RECORD_BYTES, write_ticker, read_ticker, 37},
    {FOG_RECORD_BYTES, write_fog, read_fog, 38},
    {4, write_lock, read_lock, 39},
    {2 * PLAY_VAR_COUNT, write_vars, read_vars, 40},
    {CHAPTER_TITLE_BYTES, write_title, read_title, 41},
};
#undef LAYER_PAIR

static constexpr uint32_t sum_record_bytes()
{
    uint32_t total = 0;
    for (const SlotRecord &r : slot_records)
        total += r.bytes;
    return total;
}
static_assert(sum_record_bytes() == SLOT_RECORDS_BYTES);
static_assert(sizeof slot_records / sizeof slot_records[0] == SLOT_RECORD_COUNT - 1 + 2 * LAYER_COUNT - 2,
              "41 records, record 10 as 14 and records 23 to 25 as one block");

// Offsets the readers of single records use.
enum {
    SLOT_OFF_STAMP = 0,
    SLOT_OFF_SCRIPT_NAME = 4,
    SLOT_OFF_PC = 21,
};

static void write_slot_records(uint8_t *out)
{
    size_t at = 0;
    for (const SlotRecord &r : slot_records) {
        if (r.write)
            r.write(out + at, r.index);
        else
            memset(out + at, 0, r.bytes);
        at += r.bytes;
    }
}

static int read_slot_records(const uint8_t *in, SlotContents *c)
{
    size_t at = 0;
    for (const SlotRecord &r : slot_records) {
        if (r.read && !r.read(in + at, r.index, c))
            return 0;
        at += r.bytes;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// The thumbnail

int slot_records_offset(const uint8_t *file, size_t size, size_t *offset)
{
    size_t start = 0;
    if (size >= 4 && read_u32_le(file) == CONTAINER_MAGIC_GUXF) {
        if (size < THUMBNAIL_HEADER_BYTES)
            return 0;
        uint64_t packed = read_u32_le(file + THUMBNAIL_HEADER_BYTES - 4);
        start = THUMBNAIL_HEADER_BYTES + packed;
    }
    if (start > size || size - start != SLOT_RECORDS_BYTES)
        return 0;
    *offset = start;
    return 1;
}

// The container header and the LZSS stream of the thumbnail, into a buffer.
static int encode_thumbnail(std::string *out)
{
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    if (!f)
        return 0;
    ImageEntry entry = {THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 0, 0, 0, 0};
    ImageContainerHeader header = {CONTAINER_MAGIC_GUXF, 1, 24, &entry};
    int ok = write_container_header(f, &header);
    uint32_t packed = ok ? encode_lzss(scene_thumbnail.pixels, f, THUMBNAIL_BYTES) : 0;
    ok = fclose(f) == 0 && packed != 0 && size == THUMBNAIL_HEADER_BYTES + (size_t)packed;
    if (ok) {
        // The packed size goes into the header's entry once it is known.
        out->assign(data, size);
        write_u32_le(reinterpret_cast<uint8_t *>(&(*out)[THUMBNAIL_HEADER_BYTES - 4]), packed);
    }
    free(data);
    return ok;
}

int load_slot_thumbnail(int32_t slot, int32_t is_auto, int plane)
{
    std::string path = slot_native_path(slot, is_auto);
    FILE *f = path.empty() ? nullptr : open_checked_file(path, SLOT_FILE_MAX_BYTES, nullptr, nullptr);
    if (!f)
        return 0;
    uint8_t head[THUMBNAIL_HEADER_BYTES];
    uint8_t *packed = nullptr, *planes = nullptr;
    int ok = fread(head, 1, sizeof head, f) == sizeof head && read_u32_le(head) == CONTAINER_MAGIC_GUXF &&
             read_u16_le(head + 4) == 1 && read_u16_le(head + 6) == 24 &&
             read_u32_le(head + 8) == THUMBNAIL_WIDTH && read_u32_le(head + 12) == THUMBNAIL_HEIGHT;
    // The packed size is believed only as far as the file goes.
    uint32_t size = ok ? read_u32_le(head + THUMBNAIL_HEADER_BYTES - 4) : 0;
    long long left = ok ? stream_bytes_left(f) : -1;
    ok = ok && left >= 0 && size <= (unsigned long long)left;
    if (ok) {
        packed = static_cast<uint8_t *>(malloc((size_t)size + 1));
        planes = static_cast<uint8_t *>(calloc(1, THUMBNAIL_BYTES));
        size_t produced = 0;
        ok = packed && planes && fread(packed, 1, size, f) == size &&
             decode_lzss(packed, size, planes, THUMBNAIL_BYTES, &produced);
        if (ok && produced < THUMBNAIL_BYTES)
            memset(planes + produced, 0, THUMBNAIL_BYTES - produced);
    }
    fclose(f);
    ok = ok && create_plane(plane, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT) &&
         upload_plane_image(planes, plane, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, 1, "", "", 0);
    free(packed);
    free(planes);
    return ok;
}

void capture_scene_thumbnail()
{
    drop_scene_thumbnail();
    // 1.
    redraw_message_text(1);
    redraw_scene(1, 1);
    // 2.
    scene_thumbnail.ready = capture_thumbnail(&scene_thumbnail.pixels);
    // 3.
    redraw_scene(0, 1);
    redraw_message_text(1);
}

int quick_save()
{
    capture_scene_thumbnail();
    int saved = save_game(next_quick_slot(), 0);
    drop_scene_thumbnail();
    return saved;
}

void drop_scene_thumbnail()
{
    free(scene_thumbnail.pixels);
    scene_thumbnail = SceneThumbnail{};
}

// ---------------------------------------------------------------------------
// Saving

int save_game(int32_t slot, int32_t is_auto)
{
    // 1. A failed system file does not stop the slot.
    write_system_save();
    // 2.
    std::string path = slot_native_path(slot, is_auto);
    if (path.empty())
        return 0;
    // 3.
    std::string file;
    if (scene_thumbnail.ready && scene_thumbnail.pixels && !encode_thumbnail(&file))
        file.clear();
    // A tune that has ended is kept as ended, so that the load does not play it again.
    if (!config_values.values[CONFIG_BGM_MUTE])
        forget_ended_bgm();
    // 4. The mouth tracks of playing voices are stopped in the file.
    TrackState *mouths[VOICE_SLOT_COUNT] = {};
    for (int i = 0; i < VOICE_SLOT_COUNT; i++) {
        const VoiceSlot &v = voice_slots[i];
        TrackState *t = v.playing && v.lipsync_active ? find_track_state(v.lipsync_layer, v.lipsync_track) : nullptr;
        if (t && t->running) {
            t->running = 0;
            mouths[i] = t;
        }
    }
    // 5.
    size_t start = file.size();
    file.resize(start + SLOT_RECORDS_BYTES);
    write_slot_records(reinterpret_cast<uint8_t *>(&file[start]));
    // 9. (done here, so that a failed write leaves them running too)
    for (TrackState *t : mouths)
        if (t)
            t->running = 1;
    // 7. The whole file at once: a failed write leaves the old one.
    if (!write_file_atomically(path, file.data(), file.size()))
        return 0;
    SaveLoadScreen &s = save_load_screen;
    const int normal = slot <= 100 && !is_auto;
    // 6.
    if (normal && s.hovered_id >= 1 && s.hovered_id <= SAVE_LOAD_ITEMS) {
        memset(s.captions[s.hovered_id - 1], 0, SLOT_CAPTION_BYTES);
        memcpy(s.captions[s.hovered_id - 1], chapter_title, CHAPTER_TITLE_BYTES);
    }
    // 8.
    if (!is_auto && slot > 100) {
        s.quick_saved = 1;
        if (choice_state.shown || message_state.shown)
            s.quick_saved_during_text = 1;
    } else if (normal) {
        s.newest_slot = find_newest_slot(0, 0);
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Reading slot headers

// Opens a slot file and positions it at its records (after the thumbnail).
// A file whose records are not whole is refused, as the loader refuses it.
static FILE *open_slot_records(int32_t slot, int32_t is_auto)
{
    std::string path = slot_native_path(slot, is_auto);
    uint64_t size = 0;
    FILE *f = path.empty() ? nullptr : open_checked_file(path, SLOT_FILE_MAX_BYTES, &size, nullptr);
    if (!f)
        return nullptr;
    // The loader's rule places the records from the file's head and size.
    uint8_t head[THUMBNAIL_HEADER_BYTES];
    size_t head_bytes = size < sizeof head ? (size_t)size : sizeof head, start = 0;
    if (fread(head, 1, head_bytes, f) != head_bytes || !slot_records_offset(head, (size_t)size, &start) ||
        fseek(f, (long)start, SEEK_SET) != 0) {
        fclose(f);
        return nullptr;
    }
    return f;
}

int read_slot_stamp(int32_t slot, uint32_t *stamp, int32_t is_auto)
{
    *stamp = 0;
    FILE *f = open_slot_records(slot, is_auto);
    if (!f)
        return 0;
    uint8_t bytes[4];
    int ok = fread(bytes, 1, 4, f) == 4;
    fclose(f);
    if (ok)
        *stamp = read_u32_le(bytes + SLOT_OFF_STAMP);
    return ok;
}

int read_auto_slot_header(int32_t slot, char *script_name, int32_t *pc)
{
    FILE *f = open_slot_records(slot, 1);
    if (!f)
        return 0;
    uint8_t bytes[SLOT_OFF_PC + 4];
    int ok = fread(bytes, 1, sizeof bytes, f) == sizeof bytes;
    fclose(f);
    if (!ok)
        return 0;
    memcpy(script_name, bytes + SLOT_OFF_SCRIPT_NAME, SLOT_SCRIPT_NAME_BYTES);
    script_name[SLOT_SCRIPT_NAME_BYTES - 1] = '\0';
    *pc = (int32_t)read_u32_le(bytes + SLOT_OFF_PC);
    return 1;
}

// ---------------------------------------------------------------------------
// The newest slot

// 1 with the file's last write time in seconds.
static int slot_write_time(int32_t slot, int32_t is_auto, double *seconds)
{
    std::string path = slot_native_path(slot, is_auto);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    *seconds = (double)st.st_mtim.tv_sec + st.st_mtim.tv_nsec * 1e-9;
    return 1;
}

int find_newest_slot(int32_t quick_only, int32_t is_auto)
{
    // 1.
    int first = quick_only ? 101 : 1, end = is_auto ? 6 : 107;
    // 2.
    int best = -1;
    double best_time = 0;
    for (int slot = first; slot < end; slot++) {
        double t;
        if (!slot_write_time(slot, is_auto, &t))
            continue;
        double difference = t - best_time;
        if (best < 0 || difference > 0) {
            best = slot;
            best_time = t;
        } else if (difference == 0) {
            uint32_t best_stamp, stamp;
            read_slot_stamp(best, &best_stamp, is_auto);
            read_slot_stamp(slot, &stamp, is_auto);
            if (stamp > best_stamp)
                best = slot;
        }
    }
    // 3.
    return best;
}

int newest_quick_slot()
{
    return find_newest_slot(1, 0);
}

int next_quick_slot()
{
    int newest = newest_quick_slot();
    return newest < QUICK_SLOT_FIRST || newest >= QUICK_SLOT_LAST ? QUICK_SLOT_FIRST : newest + 1;
}

void scan_save_slots()
{
    int newest = find_newest_slot(0, 0);
    if (newest >= 1)
        save_load_screen.page = save_page_of_slot(newest);
    save_load_screen.quick_saved = 0;
    for (int slot = QUICK_SLOT_FIRST; slot <= QUICK_SLOT_LAST; slot++)
        if (slot_file_exists(slot, 0))
            save_load_screen.quick_saved = 1;
}

// ---------------------------------------------------------------------------
// The auto save

void run_auto_save()
{
    // 1.
    if (!auto_save_requested)
        return;
    // 2.
    if (message_state.shown && !message_state.complete)
        return;
    // 3.
    if (choice_state.shown && choice_fade.running && choice_fade.fade_in) {
        auto_save_deferred = 1;
        return;
    }
    if (auto_save_deferred) {
        auto_save_deferred = 0;
        return;
    }
    // 4.
    if (transition_state.active)
        return;
    // 5. A request at the newest auto slot's place writes nothing.
    int target = 1;
    int newest = find_newest_slot(0, 1);
    if (newest >= 1) {
        char name[SLOT_SCRIPT_NAME_BYTES] = "";
        int32_t pc = -1;
        if (read_auto_slot_header(newest, name, &pc) && equal_ignoring_ascii_case(name, script_file.name) &&
            pc == (int32_t)script_file.pc) {
            auto_save_requested = 0;
            return;
        }
        target = newest % AUTO_SLOT_COUNT + 1;
    }
    // 6.
    capture_scene_thumbnail();
    save_game(target, 1);
    drop_scene_thumbnail();
    auto_save_requested = 0;
}

// ---------------------------------------------------------------------------
// Loading

// Step 4: what the running game holds is let go.
static void release_running_game()
{
    // 4.1
    release_movie();
    // 4.2
    free_mask_buffer(&inset_panel.panel_mask);
    for (PartsImage &p : parts_images)
        free_mask_buffer(&p.mask);
    // 4.3
    for (int L = 0; L < LAYER_COUNT; L++)
        release_layer(L);
    // 4.4
    free_overlay_picture();
    free_mask_buffer(&script_rule_mask.mask);
    // 4.5
    if (top_image.top_shown)
        release_plane(PLANE_TOP_IMAGE);
    free_mask_buffer(&top_image.top_mask);
    // 4.6
    stop_tint_counter();
    // 4.7
    free_weather_mask();
    // 4.8-4.9
    free_click_map();
    free_face_picture();
    // 4.10
    clear_link_hotspots();
    config_values.values[CONFIG_MSG_POS_X] = message_window_home.x;
    config_values.values[CONFIG_MSG_POS_Y] = message_window_home.y;
    // 4.11 The script's timer and timed wait end, and its input lock is
    //      lifted: no slot keeps any of them, and left standing they would
    //      hold the loaded script, its window and the player back as a new
    //      start's load does not (a timer still armed makes the loaded
    //      script's next timer wait wait for the game before's deadline).
    stop_char_wait_counter();
    vm_timer = VmTimer{};
    script_wait.active = 0;
    input_locked = 0;
    // 4.12
    for (CaptionLabel *label : {&chapter_title_label, &clock_label, &skip_labels[0], &skip_labels[1]})
        stop_caption_label(label);
    stop_fairy_effect();
    // The wheel and the stick pan the background only where the script
    // allows it: no slot keeps the permission, and the game before's would
    // let the player pan a loaded background that a new start's load keeps
    // still.
    stick_pan_enabled = 0;
}

// Step 5: the records read go live.
static void apply_slot_contents(const SlotContents &c)
{
    script_call_stack = c.call_stack;
    message_window_state.page_mode_at_show = c.page_mode_at_show;
    message_state = c.message;
    // The last message's mode keeps a page from turning after a message kept
    // out of the log. No slot keeps it apart, but every message instruction
    // leaves it in the message record's mode: the game before's would keep a
    // loaded page standing that the play saved turns, and a new start's
    // would turn a page that the play keeps under a message kept out.
    last_message_mode = message_state.mode;
    choice_state = c.choice;
    bgm_state = c.bgm;
    memcpy(sprite_colour_filters, c.sprite_filters, sizeof sprite_colour_filters);
    for (int L = 0; L < LAYER_COUNT; L++) {
        layers[L] = c.layers[L];
        layer_animations[L] = c.animations[L];
    }
    inset_panel = c.inset;
    memcpy(se_slots, c.se, sizeof se_slots);
    script_rule_mask = c.rule_mask;
    weather_state = c.weather;
    memcpy(parts_image_flags, c.parts_image_flags, sizeof parts_image_flags);
    screen_effect = c.screen_effect;
    tint_pulse = c.tint;
    click_map = c.click;
    top_image = c.top;
    face_picture = c.face;
    transform_mode = c.transform_mode;
    memcpy(transform_centres, c.centres, sizeof transform_centres);
    page_record = c.page;
    movie_mode = c.movie_mode;
    backlog = c.log;
    memcpy(scene_movie_name, c.movie_name, sizeof scene_movie_name);
    overlay_picture = c.overlay;
    play_time_game = c.play_time_game;
    layer_move_timer = c.move_timer;
    layer_zoom_timer = c.zoom_timer;
    memcpy(parts_images, c.parts, sizeof parts_images);
    memcpy(crosshairs, c.crosshairs, sizeof crosshairs);
    // A slot that no longer loads leaves its animations idle; a ticker that
    // cannot start again stays off (the load goes on, as the design reads them).
    load_mat_state(&c.mat);
    load_ticker_state(&c.ticker);
    load_fog_effect(&c.fog);
    save_load_locked = c.save_load_locked;
    memcpy(script_vars, c.vars, sizeof c.vars);
    memcpy(chapter_title, c.chapter_title, sizeof chapter_title);
}

// An 8-bit mask named name + ".msk" from the archive chosen for it.
static int load_named_mask(const char *name, MaskBuffer *mask)
{
    char file[PARTS_IMAGE_NAME_BYTES + 8];
    snprintf(file, sizeof file, "%s.msk", name);
    return load_mask_buffer(select_image_archive(file), file, 1, mask);
}

// The records of a whole slot file into *c. 1 when every check passes.
static int parse_slot_file(const uint8_t *file, size_t size, SlotContents *c)
{
    size_t start = 0;
    return slot_records_offset(file, size, &start) && read_slot_records(file + start, c);
}

int check_slot_file(const uint8_t *file, size_t size)
{
    SlotContents *c = static_cast<SlotContents *>(calloc(1, sizeof(SlotContents)));
    int ok = c && parse_slot_file(file, size, c);
    free(c);
    return ok;
}

// ---------------------------------------------------------------------------
// The checks before a load: every file the records name is read as the
// restore would read it, while the running game still stands.

char load_failed_file[CHECKED_NAME_BYTES];

static int name_failed(char *failed, const char *format, const char *name)
{
    snprintf(failed, CHECKED_NAME_BYTES, format, name);
    return 0;
}

// The saved script at its program counter, and every caller of the call
// stack at its return offset. The saved script is kept in *text.
static int check_slot_scripts(const SlotContents &c, ScriptText *text, char *failed)
{
    if (!read_script_text(c.script_name, text) || c.pc_offset > text->body_size) {
        free_script_text(text);
        return name_failed(failed, "%s.ryk", c.script_name);
    }
    for (int i = 0; i < c.call_stack.depth; i++) {
        const CallFrame &frame = c.call_stack.frames[i];
        if (!script_offset_fits(frame.name, frame.return_offset)) {
            free_script_text(text);
            return name_failed(failed, "%s.ryk", frame.name);
        }
    }
    return 1;
}

// Steps 11 and 21: the rule mask and the parts images with their masks.
static int check_slot_masks(const SlotContents &c, char *failed)
{
    if (c.rule_mask.active && !check_script_rule_mask_file(c.rule_mask.name, failed))
        return 0;
    for (const PartsImage &p : c.parts)
        if (p.name[0] && !check_parts_image_files(p.name, failed))
            return 0;
    return 1;
}

// Everything the restore of steps 9 to 23 will load, in their order.
static int check_slot_files(const SlotContents &c, char *failed)
{
    // 9.
    for (int L = 0; L < LAYER_COUNT; L++)
        if (!check_layer_files(L, &c.layers[L], &c.animations[L], failed))
            return 0;
    // 10.
    if (c.overlay.shown && !check_overlay_files(c.overlay.name, failed))
        return 0;
    // 11., 21.
    if (!check_slot_masks(c, failed))
        return 0;
    // 12.-13.
    if (!check_inset_files(&c.inset, &c.top, failed))
        return 0;
    if (c.face.loaded && !check_face_files(c.face.name, failed))
        return 0;
    // 15.
    if (c.weather.fil_name[0] &&
        !check_weather_mask_file(c.weather.fil_name, select_weather_mask_archive(c.weather.fil_name), failed))
        return 0;
    // 18.-19.
    if (!check_scene_movie_file(c.movie_mode, c.movie_name, failed))
        return 0;
    if (c.click.loaded && !check_click_map_files(c.click.file_name, select_image_archive(c.click.file_name), failed))
        return 0;
    // The effect animations of record 36.
    if (!check_mat_files(&c.mat, failed))
        return 0;
    // 23.
    if (c.message.skin_number != message_state.skin_number &&
        !check_window_skin_files(c.vars[VAR_WINDOW_SKIN], failed))
        return 0;
    return 1;
}

// The slot read and checked by prepare_game_load, with its script.
static SlotContents *prepared_slot;
static ScriptText prepared_script;

static void drop_prepared_game()
{
    free(prepared_slot);
    prepared_slot = nullptr;
    free_script_text(&prepared_script);
}

int prepare_game_load(int32_t slot, int32_t is_auto)
{
    drop_prepared_game();
    memset(load_failed_file, 0, sizeof load_failed_file);
    // 1. The whole file is read and every record checked before anything of
    //    the running game is touched.
    char path[300];
    std::string native = slot_native_path(slot, is_auto);
    if (native.empty() || !make_slot_path(slot, is_auto, path, sizeof path))
        return 0;
    // The box names the slot's file without its folder.
    snprintf(load_failed_file, sizeof load_failed_file, "%s", path + strlen(save_folder) + 1);
    std::string data;
    if (read_checked_file(native, SLOT_FILE_MAX_BYTES, &data) != FILE_CHECK_OK)
        return 0;
    SlotContents *c = static_cast<SlotContents *>(calloc(1, sizeof(SlotContents)));
    // 3. (the thumbnail is skipped by the records' offset) 5.-6.
    if (!c || !parse_slot_file(reinterpret_cast<const uint8_t *>(data.data()), data.size(), c)) {
        free(c);
        return 0;
    }
    data.clear();
    // 7., 9.-23. The script, its program counter and its callers; every file
    //    the restore will load.
    if (!check_slot_scripts(*c, &prepared_script, load_failed_file)) {
        free(c);
        return 0;
    }
    if (!check_slot_files(*c, load_failed_file)) {
        free(c);
        free_script_text(&prepared_script);
        return 0;
    }
    prepared_slot = c;
    memset(load_failed_file, 0, sizeof load_failed_file);
    return 1;
}

int load_game(int32_t slot, int32_t is_auto)
{
    return prepare_game_load(slot, is_auto) && load_prepared_game();
}

void report_failed_load()
{
    if (load_failed_file[0])
        show_missing_file(load_failed_file);
}

int load_prepared_game()
{
    SlotContents *c = prepared_slot;
    if (!c)
        return 0;
    prepared_slot = nullptr;
    // 2.
    const int32_t loaded_skin = message_state.skin_number;
    // 4.
    release_running_game();
    // 5.
    apply_slot_contents(*c);
    // 7. The script read by the checks; its program counter lies inside.
    install_script_text(&prepared_script);
    set_script_pc(c->pc_offset);
    const int64_t movie_time_loaded = c->movie_time;
    free(c);
    // 8.
    empty_glyph_fade_queue();
    finish_all_fades = 0;
    MessageState &m = message_state;
    m.resume_skip_after_choice = m.skip_mode = m.read_skip = m.read_skip_suppressed = m.hidden_by_player = 0;
    m.already_read = 1;
    refresh_window_button_states();
    backlog.open = 0;
    if (plane_surface(WINDOW_TEXT_PLANE))
        fill_plane(WINDOW_TEXT_PLANE, 0);
    if (message_coverage.bytes)
        memset(message_coverage.bytes, 0, (size_t)message_coverage.width * message_coverage.height);
    redraw_message_text(0);
    // A choice's bars and the window behind it are still those of the game
    // before: both are drawn again from the records read. Its fade is the
    // game before's too (left running, it blended the loaded choice's bars
    // in over the first frames, where a new start's load shows them whole).
    if (choice_state.shown)
        choice_state.items_dirty = choice_state.window_dirty = 1;
    choice_fade = ChoiceFade{};
    // 9. Layers 0..6 are rebuilt from their records; the running animation
    //    tracks restart at frame 0 500 ms later and keep their saved
    //    placements (restore_layer does both).
    for (int L = 0; L < LAYER_COUNT; L++)
        if (!restore_layer(L))
            return 0;
    // 10.
    if (overlay_picture.shown) {
        OverlayPicture saved = overlay_picture;
        if (!load_overlay_picture(saved.name, saved.bound))
            return 0;
    }
    // 11.
    if (script_rule_mask.active && !load_named_mask(script_rule_mask.name, &script_rule_mask.mask))
        return 0;
    // 12.
    if (!restore_inset_panel())
        return 0;
    // 13. The screen frame of variable 991; the top image at its saved
    //     place; the face picture by its name.
    select_screen_frame(script_vars[VAR_SCREEN_FRAME]);
    if (!restore_top_image())
        return 0;
    if (face_picture.loaded) {
        char face[FACE_NAME_BYTES];
        memcpy(face, face_picture.name, sizeof face);
        face_picture = FaceRecord{};
        if (!load_face_picture(face))
            return 0;
    }
    // 14.
    uint32_t now = game_clock_now();
    resume_motion_timer(&layer_move_timer, now);
    resume_motion_timer(&layer_zoom_timer, now);
    // 15.
    if (weather_state.fil_name[0]) {
        char name[WEATHER_NAME_BYTES];
        memcpy(name, weather_state.fil_name, sizeof name);
        if (!load_weather_mask(name, select_weather_mask_archive(name)))
            return 0;
    }
    // 16.
    restart_tint_counter();
    // 17.
    restart_script_bgm(1);
    // 18.
    restore_scene_movie(scene_movie_name, movie_time_loaded);
    // 19. The click map comes back with its selection and input as saved.
    if (click_map.loaded) {
        ClickMap saved = click_map;
        click_map.loaded = 0;
        if (load_click_map(saved.file_name, select_image_archive(saved.file_name))) {
            click_map.input_code = saved.input_code;
            click_map.selected_region = saved.selected_region;
            click_map.cursor_column = saved.cursor_column;
            click_map.cursor_row = saved.cursor_row;
        }
    }
    // 20.
    stop_script_se();
    for (VoiceSlot &v : voice_slots)
        v.playing = v.lipsync_active = 0;
    stop_every_voice();
    restart_script_se(1);
    // 21.
    for (int i = 0; i < PARTS_IMAGE_COUNT; i++) {
        PartsImage &p = parts_images[i];
        p.mask = MaskBuffer{};
        if (!p.name[0])
            continue;
        char image[PARTS_IMAGE_NAME_BYTES + 8];
        snprintf(image, sizeof image, "%s.gux", p.name);
        if (!load_image_to_plane(image, PLANE_PARTS_IMAGE + i, 1, select_image_archive(image), 0) ||
            !load_named_mask(p.name, &p.mask))
            return 0;
    }
    // 22.
    memset(voice_slots, 0, sizeof voice_slots);
    auto_mode = AutoMode{};
    auto_save_requested = 0;
    // 23. A slot saved under another skin brings that skin back, named by its
    //     variable 978. A skin that cannot be loaded leaves the window
    //     without one; the game goes on.
    if (m.skin_number != loaded_skin) {
        m.skin_number = loaded_skin;
        load_window_skin(script_vars[VAR_WINDOW_SKIN]);
        m.skin_number = script_vars[VAR_WINDOW_SKIN];
    }
    // 24. A fade of the window is the game before's: the loaded window
    //     stands as a new start's load leaves it (left running, the fade
    //     went on over the window of a loaded choice).
    MessageWindowState &w = message_window_state;
    if (!m.shown && !choice_state.shown)
        w.visible = 0;
    else if (choice_state.shown && backlog.count >= 1)
        w.visible = 1;
    w.fading = 0;
    save_load_screen.quick_saved_during_text = 0;
    // 25.
    compose_scene(0);
    start_screen_transition(TRANSITION_LOAD, 500);
    // 26. The screen frame's fade starts with the transition.
    // 27.
    if (m.shown) {
        w.visible = 1;
        w.fading = 0;
    }
    return 1;
}
