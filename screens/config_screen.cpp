// The config screen: its pages as tables of controls (choices, sliders and
// actions, each with its setting, values, default and rectangles), the
// enabled test, hit test and keyboard cursor, the effects of a change, the
// defaults, opening, page switches, closing and painting.
// Owns config_screen.
#include "screens/config_screen.h"

#include <cstdio>
#include <cstring>

#include "archive/image_loader.h"
#include "common/config_record.h"
#include "common/interface_files.h"
#include "common/script_vars.h"
#include "graphics/blend.h"
#include "graphics/planes.h"
#include "media/sound_channel.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/mouse_cursor.h"
#include "screens/clock_pause.h"
#include "screens/save_files.h"
#include "screens/save_load_screen.h"
#include "screens/screen_helpers.h"
#include "screens/shortcut_menu.h"
#include "screens/system_requests.h"
#include "screens/yesno_dialog.h"
#include "script/compose.h"
#include "script/transition.h"
#include "script/vm.h"
#include "shell/config.h"
#include "shell/cursor.h"
#include "shell/game_window.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "text/message_state.h"
#include "text/message_window.h"

ConfigScreen config_screen;

#define ROW_TOP(a, b, c) {a, b, c, 104, 105, 106}
#define ROW_BOTTOM {0, 107, 108, 109, 110}
const ButtonGrid config_grids[CONFIG_PAGE_COUNT] = {
    {{ROW_TOP(0, 102, 103), {1, 2}, {3, 4, 5}, {6, 7, 8, 9}, {10, 11, 12, 13}, {14, 15, 16, 17}, {18}, {29, 30, 31},
      {29, 30, 32}, ROW_BOTTOM}},
    {{ROW_TOP(101, 0, 103), {1, 2, 3, 4, 5}, {6, 7}, {8, 9}, {10}, {21, 22}, {23, 24, 25}, {36, 37, 38},
      {49, 50, 51}, {62, 63}, ROW_BOTTOM}},
    {{ROW_TOP(101, 102, 0), {1, 2, 3}, {14, 15, 16, 17}, {18, 19}, {20}, {21}, {22}, {23}, {24, 53, 54},
      {25, 55, 55}, {0, 66, 67, 68}, ROW_BOTTOM}},
};
#undef ROW_TOP
#undef ROW_BOTTOM

// ---------------------------------------------------------------------------
// The controls

// Settings that are not a plain configuration index.
enum {
    SETTING_DISPLAY = -1,        // windowed (0) or full screen (1)
    SETTING_FONT_FACE = -2,      // next (31) and previous (32) face
    SETTING_ALL_VOICES = -3,     // the mute of all voices
    SETTING_GROUP_0 = -4,        // the mute of voice group 0
    SETTING_GROUP_1 = -5,        // the mute of voice group 1
    SETTING_UNLISTED = -6,       // the mute of voices of no listed speaker
    SETTING_ALL_VOLUMES = -7,    // the volume of all voices (index 22)
    SETTING_CHARACTER = -8,      // the selected character
    SETTING_GROUP_TOGGLE = -9,   // 35..37 toggle the group mutes 45, 44, 46
    SETTING_MUTE_TOGGLE = -10,   // 38..52 toggle the mute at index id
    SETTING_CHARACTER_MUTE = -11,   // 53, 54: the selected character's voice on, off
    SETTING_CHARACTER_VOLUME = -12, // 55..65: its volume
    SETTING_SAMPLE = -13,        // 66..68 play a voice sample
    SETTING_SYS_VOICE = -14,     // 69
    NO_DEFAULT = -32768,
};

enum ControlKind { CONTROL_CHOICE, CONTROL_SLIDER, CONTROL_ACTION };

struct ConfigControl {
    int8_t page;
    uint8_t first, last;
    uint8_t kind;
    int16_t setting;
    int16_t base, step; // the value of id: base + (id - first) x step
    int16_t fallback;   // the value the defaults set
};

static const ConfigControl config_controls[] = {
    // Page 1.
    {0, 1, 2, CONTROL_CHOICE, SETTING_DISPLAY, 0, 1, 0},
    {0, 3, 5, CONTROL_CHOICE, CONFIG_EFFECT_SKIP, 0, 1, 0},
    {0, 6, 7, CONTROL_CHOICE, CONFIG_DISABLE_PAN, 0, 1, 0},
    {0, 8, 9, CONTROL_CHOICE, CONFIG_SKIP_ICON, 1, -1, 1},
    {0, 10, 11, CONTROL_CHOICE, CONFIG_DISABLE_CURSOR, 0, 1, 0},
    {0, 12, 13, CONTROL_CHOICE, CONFIG_DIALOG, 1, -1, 1},
    {0, 14, 15, CONTROL_CHOICE, CONFIG_CURSOR_HIDE, 1, -1, 1},
    {0, 16, 17, CONTROL_CHOICE, CONFIG_DEACTIVE_PLAY, 1, -1, 1},
    {0, 18, 28, CONTROL_SLIDER, CONFIG_MSG_ALPHA, 1, 1, 9},
    {0, 29, 30, CONTROL_CHOICE, CONFIG_USE_DEFAULT_FONT, 0, 1, 0},
    {0, 31, 32, CONTROL_ACTION, SETTING_FONT_FACE, 0, 0, NO_DEFAULT},
    // Page 2.
    {1, 1, 5, CONTROL_CHOICE, CONFIG_MSG_SPEED, 0, 1, 2},
    {1, 6, 7, CONTROL_CHOICE, CONFIG_SKIP_TYPE, 1, -1, 1},
    {1, 8, 9, CONTROL_CHOICE, CONFIG_SEL_SKIP, 1, -1, 0},
    {1, 10, 20, CONTROL_SLIDER, CONFIG_AUTO_MSG, 1, 1, 7},
    {1, 21, 22, CONTROL_CHOICE, CONFIG_SEL_AUTO, 1, -1, 0},
    {1, 23, 24, CONTROL_CHOICE, CONFIG_BGM_MUTE, 0, 1, 0},
    {1, 25, 35, CONTROL_SLIDER, CONFIG_BGM_VOLUME, 0, 100, 400},
    {1, 36, 37, CONTROL_CHOICE, CONFIG_SE_MUTE, 0, 1, 0},
    {1, 38, 48, CONTROL_SLIDER, CONFIG_SE_VOLUME, 0, 100, 800},
    {1, 49, 50, CONTROL_CHOICE, CONFIG_MOVIE_MUTE, 0, 1, 0},
    {1, 51, 61, CONTROL_SLIDER, CONFIG_MOVIE_VOLUME, 0, 100, 1000},
    {1, 62, 63, CONTROL_CHOICE, CONFIG_VOICE_SKIP, 0, 1, 0},
    // Page 3 (the mutes as values: on 0, off 1).
    {2, 1, 2, CONTROL_CHOICE, SETTING_ALL_VOICES, 0, 1, 0},
    {2, 3, 13, CONTROL_SLIDER, SETTING_ALL_VOLUMES, 0, 100, 1000},
    {2, 14, 15, CONTROL_CHOICE, SETTING_GROUP_0, 0, 1, NO_DEFAULT},
    {2, 16, 17, CONTROL_CHOICE, SETTING_GROUP_1, 0, 1, NO_DEFAULT},
    {2, 18, 19, CONTROL_CHOICE, SETTING_UNLISTED, 0, 1, NO_DEFAULT},
    {2, 20, 34, CONTROL_CHOICE, SETTING_CHARACTER, 0, 1, NO_DEFAULT},
    {2, 35, 37, CONTROL_ACTION, SETTING_GROUP_TOGGLE, 0, 0, NO_DEFAULT},
    {2, 38, 52, CONTROL_ACTION, SETTING_MUTE_TOGGLE, 0, 0, NO_DEFAULT},
    {2, 53, 54, CONTROL_CHOICE, SETTING_CHARACTER_MUTE, 0, 1, NO_DEFAULT},
    {2, 55, 65, CONTROL_SLIDER, SETTING_CHARACTER_VOLUME, 0, 100, NO_DEFAULT},
    {2, 66, 68, CONTROL_ACTION, SETTING_SAMPLE, 0, 0, NO_DEFAULT},
    {2, 69, 69, CONTROL_ACTION, SETTING_SYS_VOICE, 0, 0, NO_DEFAULT},
};

static const ConfigControl *find_control(int page, int id)
{
    for (const ConfigControl &c : config_controls)
        if (c.page == page && id >= c.first && id <= c.last)
            return &c;
    return nullptr;
}

static int control_value(const ConfigControl *c, int id)
{
    return c->base + (id - c->first) * c->step;
}

// ---------------------------------------------------------------------------
// Sounds that follow a change at once

enum { SPEAKER_COUNT = 6, UNLISTED_MUTE = 46, FURTHER_VOLUME_FIRST = 19 };

// Each playing voice channel speaking as speaker: the character channels of
// both banks of a voice slot with that speaker, and the sample channel.
static void for_voices_of(int speaker, void (*act)(SoundChannel *channel, int channel_number))
{
    for (int s = 0; s < VOICE_SLOT_COUNT; s++) {
        if (voice_slots[s].speaker != speaker)
            continue;
        for (int bank = 0; bank < 2; bank++) {
            int n = voice_channel_table[bank][s][VOICE_KIND_CHARACTER];
            if (SoundChannel *channel = get_slot_channel(VOICE_SLOT_BASE + n))
                act(channel, n);
        }
    }
    if (sample_speaker == speaker)
        if (SoundChannel *channel = get_slot_channel(VOICE_SLOT_BASE + VOICE_SAMPLE_CHANNEL))
            act(channel, VOICE_SAMPLE_CHANNEL);
}

static void fade_voice_of(SoundChannel *channel, int)
{
    fade_out_channel(channel, VOICE_FADE_MS);
}

static void speaker_volume_of(SoundChannel *channel, int n)
{
    request_volume_change(channel, voice_channel_volume(n, config_screen.selected_character), 0);
}

// 1 when every voice volume the all-voices slider sets holds value.
static int voice_volumes_are(int value)
{
    for (int s = 0; s < SPEAKER_COUNT; s++)
        if (config_values.values[CONFIG_VOICE_VOLUME + s] != value)
            return 0;
    for (int i = 0; i < 4; i++)
        if (config_values.values[FURTHER_VOLUME_FIRST + i] != value)
            return 0;
    return 1;
}

// The five script effect channels in use at their slots' pan, or centred.
static void apply_effect_pan()
{
    for (int k = 0; k < SCRIPT_SE_COUNT; k++)
        if (se_slots[k].in_use)
            if (SoundChannel *channel = get_slot_channel(k))
                request_pan_change(channel, config_values.values[CONFIG_DISABLE_PAN] ? 0 : se_slots[k].pan);
    update_voice_pan();
}

// The five script effect channels in use at once to their slot's tenths of
// the SE volume.
static void apply_effect_volumes(int32_t volume)
{
    for (int k = 0; k < SCRIPT_SE_COUNT; k++)
        if (se_slots[k].in_use && get_slot_channel(k))
            ramp_channel_volume(k, (int32_t)(se_slots[k].volume * volume * 0.1), 0);
}

static void apply_music_volume(int32_t volume)
{
    ramp_bgm_volume(0, (int32_t)(bgm_state.mix * volume * 0.1), 0);
    ramp_bgm_volume(1, (int32_t)((10 - bgm_state.mix) * volume * 0.1), 0);
}

// A new sound system, playing while inactive by DeactivePlay (never under
// the input lock), with the script's music and effects again: music still
// heard, or held back by a mute (one the defaults just lifted too), starts
// again; a tune that has ended is not played a second time.
static void recreate_sound_system(int music_was_muted)
{
    if (!music_was_muted && !config_values.values[CONFIG_BGM_MUTE])
        forget_ended_bgm();
    free_sound_system();
    create_sound_system(main_window, input_locked ? 0 : config_values.values[CONFIG_DEACTIVE_PLAY]);
    if (bgm_state.playing)
        restart_script_bgm(0);
    restart_script_se(0);
}

// ---------------------------------------------------------------------------
// Values in force and their changes

static int title_context()
{
    return read_script_var(VAR_MENUS_RESTRICTED) != 0;
}

// The value of a setting as the screen shows it.
static int current_value(int setting)
{
    const int32_t *v = config_values.values;
    const int c = config_screen.selected_character;
    switch (setting) {
    case SETTING_DISPLAY:
        return full_screen != 0;
    case SETTING_ALL_VOICES:
        return voice_mute_matches(3, 1);
    case SETTING_GROUP_0:
        return voice_mute_matches(1, 1);
    case SETTING_GROUP_1:
        return voice_mute_matches(0, 1);
    case SETTING_UNLISTED:
        return v[UNLISTED_MUTE] != 0;
    case SETTING_ALL_VOLUMES:
        return v[22];
    case SETTING_CHARACTER:
        return c;
    case SETTING_CHARACTER_MUTE:
        return v[CONFIG_VOICE_MUTE + c] != 0;
    case SETTING_CHARACTER_VOLUME:
        return c < SPEAKER_COUNT ? v[CONFIG_VOICE_VOLUME + c] : 0;
    case CONFIG_EFFECT_SKIP:
    case CONFIG_DEACTIVE_PLAY:
        return input_locked ? 0 : v[setting];
    case CONFIG_MSG_SPEED:
        return get_message_speed();
    default:
        return setting >= 0 && setting < CONFIG_VALUE_COUNT ? v[setting] : 0;
    }
}

// The face list's next or previous face (wrapping) into FontName.
static void step_font_face(int previous)
{
    FontListNode *n = font_list.current;
    if (!n)
        return;
    n = previous ? (n->previous ? n->previous : font_list.tail) : (n->next ? n->next : font_list.head);
    font_list.current = n;
    snprintf(config_values.FontName, sizeof config_values.FontName, "%s", n->face);
}

// Glyphs come from another face: the caches are emptied and made again.
static void change_text_face(int setting, int value)
{
    clear_glyph_caches();
    if (setting == SETTING_FONT_FACE)
        step_font_face(value);
    else
        config_values.values[CONFIG_USE_DEFAULT_FONT] = value;
    create_standard_glyph_caches();
}

// Sets a setting and applies it at once. 1 when something changed.
static int set_value(int setting, int value)
{
    int32_t *v = config_values.values;
    const int c = config_screen.selected_character;
    switch (setting) {
    case SETTING_DISPLAY:
        if ((full_screen != 0) == (value != 0))
            return 0;
        toggle_full_screen();
        screen_dirty = 1;
        return 1;
    case SETTING_ALL_VOICES:
    case SETTING_GROUP_0:
    case SETTING_GROUP_1:
    case SETTING_UNLISTED: {
        const int type = setting == SETTING_ALL_VOICES ? 3 : setting == SETTING_GROUP_0 ? 1
                         : setting == SETTING_GROUP_1   ? 0
                                                        : 2;
        if (voice_mute_matches(type, value))
            return 0;
        set_voice_mute(type, value);
        return 1;
    }
    case SETTING_ALL_VOLUMES:
        // Index 22 is the last of the further voice volumes set with the rest.
        if (voice_volumes_are(value))
            return 0;
        set_voice_volume_all(value);
        return 1;
    case CONFIG_USE_DEFAULT_FONT:
        if ((v[setting] != 0) == (value != 0))
            return 0;
        change_text_face(setting, value);
        return 1;
    case SETTING_CHARACTER:
        if (value < 0 || value >= CONFIG_CHARACTER_COUNT || value == c)
            return 0;
        config_screen.selected_character = value;
        return 1;
    case SETTING_CHARACTER_MUTE:
        if ((v[CONFIG_VOICE_MUTE + c] != 0) == (value != 0))
            return 0;
        v[CONFIG_VOICE_MUTE + c] = value;
        if (value)
            for_voices_of(c, fade_voice_of);
        return 1;
    case SETTING_CHARACTER_VOLUME:
        if (c >= SPEAKER_COUNT || v[CONFIG_VOICE_VOLUME + c] == value)
            return 0;
        v[CONFIG_VOICE_VOLUME + c] = value;
        for_voices_of(c, speaker_volume_of);
        return 1;
    default:
        break;
    }
    if (setting < 0 || setting >= CONFIG_VALUE_COUNT || current_value(setting) == value)
        return 0;
    v[setting] = value;
    // The effects of the change beyond the value.
    switch (setting) {
    case CONFIG_CURSOR_HIDE:
        if (!value) {
            show_system_cursor(1);
            cursor_state.visible = 1;
        }
        break;
    case CONFIG_SKIP_TYPE:
        if (value)
            message_state.resume_skip_after_choice = 0;
        break;
    case CONFIG_DISABLE_PAN:
        apply_effect_pan();
        break;
    case CONFIG_DEACTIVE_PLAY:
        recreate_sound_system(0);
        break;
    case CONFIG_BGM_MUTE:
        if (value) {
            // Heard until now: a tune that has ended stays ended at the unmute.
            forget_ended_bgm();
            stop_bgm(0);
            stop_bgm(1);
        } else if (bgm_state.playing) {
            restart_script_bgm(0);
        }
        break;
    case CONFIG_SE_MUTE:
        if (value)
            stop_script_se();
        else
            restart_script_se(0);
        break;
    case CONFIG_BGM_VOLUME:
        apply_music_volume(value);
        break;
    case CONFIG_SE_VOLUME:
        apply_effect_volumes(value);
        break;
    // The movie volume and mute are taken when a movie opens: a playing
    // movie keeps the ones it opened with.
    default:
        break;
    }
    return 1;
}

// Settings whose defaults are stored as they stand: under the input lock
// the screen shows another value than the one kept, and the sound settings'
// effects follow once, after all the defaults are in.
static int default_stored_as_is(int setting)
{
    switch (setting) {
    case CONFIG_EFFECT_SKIP:
    case CONFIG_MSG_SPEED:
    case CONFIG_DEACTIVE_PLAY:
    case CONFIG_BGM_MUTE:
    case CONFIG_SE_MUTE:
        return 1;
    default:
        return 0;
    }
}

// The defaults of every control that has one, and the rest of the defaults.
static int restore_defaults()
{
    const int recreate = !current_value(CONFIG_DEACTIVE_PLAY);
    const int music_was_muted = config_values.values[CONFIG_BGM_MUTE] != 0;
    const int effects_were_muted = config_values.values[CONFIG_SE_MUTE] != 0;
    int32_t *v = config_values.values;
    int changed = set_value(SETTING_DISPLAY, 0);
    for (const ConfigControl &c : config_controls) {
        if (c.fallback == NO_DEFAULT || c.setting == SETTING_DISPLAY)
            continue;
        if (default_stored_as_is(c.setting)) {
            changed |= v[c.setting] != c.fallback;
            v[c.setting] = c.fallback;
        } else {
            changed |= set_value(c.setting, c.fallback);
        }
    }
    v[CONFIG_DISABLE_QUICK] = 0;
    for (int i = CONFIG_VOICE_VOLUME; i <= CONFIG_OTHER_VOICE_VOLUME; i++)
        v[i] = 1000;
    for (int i = CONFIG_VOICE_MUTE; i <= CONFIG_OTHER_VOICE_MUTE; i++)
        v[i] = 0;
    // The face in use becomes "MingLiu" again.
    if (v[CONFIG_USE_DEFAULT_FONT] || strcmp(config_values.FontName, load_string_resource(STRING_DEFAULT_FONT))) {
        clear_glyph_caches();
        snprintf(config_values.FontName, sizeof config_values.FontName, "%s",
                 load_string_resource(STRING_DEFAULT_FONT));
        for (FontListNode *n = font_list.head; n; n = n->next)
            if (!strcmp(n->face, config_values.FontName))
                font_list.current = n;
        create_standard_glyph_caches();
    }
    // The sound system comes back with its defaults: re-created when
    // DeactivePlay was off, the muted music and effects restarted, and the
    // playing channels at the default volumes at once.
    if (recreate)
        recreate_sound_system(music_was_muted);
    else if (music_was_muted || effects_were_muted) {
        if (music_was_muted && bgm_state.playing)
            restart_script_bgm(0);
        if (effects_were_muted)
            restart_script_se(0);
    }
    apply_music_volume(400);
    apply_effect_volumes(800);
    for (int n = 0; n <= VOICE_SAMPLE_CHANNEL; n++)
        if (SoundChannel *channel = get_slot_channel(VOICE_SLOT_BASE + n))
            request_volume_change(channel, 1000, 0);
    return 1 | changed;
}

// ---------------------------------------------------------------------------
// Enabled test, hit test, keyboard cursor

int config_button_enabled(int32_t id)
{
    const ConfigScreen &s = config_screen;
    if ((id == CONFIG_SAVE || id == CONFIG_LOAD) && save_load_locked)
        return 0;
    if (id == CONFIG_SAVE && s.restricted)
        return 0;
    if (id >= CONFIG_PAGE_1)
        return 1;
    const ConfigControl *c = find_control(s.page, id);
    if (!c)
        return 1;
    const int c_voice_on = config_values.values[CONFIG_VOICE_MUTE + s.selected_character] == 0;
    if (s.page == 0 && (id == 31 || id == 32))
        return config_values.values[CONFIG_USE_DEFAULT_FONT] != 0;
    if (s.page == 2) {
        if (id >= 66 && id <= 68)
            return c_voice_on;
        if (id == 69)
            return s.selected_character <= 4 || (s.selected_character >= 8 && s.selected_character <= 11);
        if (c->setting == SETTING_CHARACTER || c->setting == SETTING_CHARACTER_MUTE)
            return current_value(c->setting) != control_value(c, id);
        return 1;
    }
    if (c->kind != CONTROL_CHOICE)
        return 1;
    return current_value(c->setting) != control_value(c, id);
}

int config_button_at(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= SCREEN_WIDTH || y >= SCREEN_HEIGHT)
        return -1;
    int id = hit_map_byte(&config_screen.hit_map, x, y);
    if (id == CONFIG_BACK && config_screen.restricted)
        return 0;
    return id && config_button_enabled(id) ? id : 0;
}

static int config_first_enabled(int id)
{
    return config_button_enabled(id);
}

static int config_move_enabled(int id)
{
    return !(id == CONFIG_BACK && config_screen.restricted) && config_button_enabled(id) &&
           id != config_screen.hovered_id;
}

static int config_nav(int direction, int first)
{
    ConfigScreen &s = config_screen;
    const ButtonGrid *grid = &config_grids[s.page];
    s.hovered_id = first ? grid_nav_first(grid, config_first_enabled, &s.cursor)
                         : grid_nav_move(grid, &config_grid_rules, config_move_enabled, config_first_enabled,
                                         s.hovered_id, (GridDirection)direction, &s.cursor);
    return s.hovered_id;
}

int config_nav_first() { return config_nav(GRID_UP, 1); }
int config_nav_up() { return config_nav(GRID_UP, 0); }
int config_nav_left() { return config_nav(GRID_LEFT, 0); }
int config_nav_down() { return config_nav(GRID_DOWN, 0); }
int config_nav_right() { return config_nav(GRID_RIGHT, 0); }

int config_same_control(int32_t page, int32_t a, int32_t b)
{
    const ConfigControl *ca = find_control(page, a);
    if (ca && ca->kind == CONTROL_SLIDER && ca == find_control(page, b))
        return 1;
    if (page != 2)
        return 0;
    // A character's select id and its voice switch, 18 ids apart.
    auto select_and_switch = [](int s, int m) { return s >= 20 && s <= 34 && m == s + 18; };
    return select_and_switch(a, b) || select_and_switch(b, a);
}

// ---------------------------------------------------------------------------
// Opening, switching, closing

static int load_page_hit_map(int page)
{
    char name[32];
    format_interface_file(INTERFACE_CONFIG_PAGE_HIT_MAPS, page + 1, name, sizeof name);
    free_mask_buffer(&config_screen.hit_map);
    return load_hit_map(name, &config_screen.hit_map);
}

static void free_config_resources()
{
    ConfigScreen &s = config_screen;
    release_screen_images();
    free_mask_buffer(&s.overlay_mask);
    free_mask_buffer(&s.font_coverage);
    free_mask_buffer(&s.hit_map);
    s.open = 0;
}

int open_config_screen(int32_t page, int32_t restricted)
{
    ConfigScreen &s = config_screen;
    s.page = page >= 1 && page <= CONFIG_PAGE_COUNT ? page - 1 : 0;
    const int was_paused = clock_pause.paused;
    int kept = keep_screen_picture();
    pause_game_clock();
    redraw_scene(0, 0);
    int bits = 0;
    ImageEntry overlay;
    const char *overlay_file = interface_file(INTERFACE_CONFIG_OVERLAY);
    int ok = kept &&
             load_screen_images(interface_file(INTERFACE_CONFIG_PICTURES), s.placements, CONFIG_IMAGE_LIMIT,
                                &s.image_count) &&
             s.image_count == CONFIG_IMAGE_LIMIT &&
             build_menu_buttons(s.placements, s.image_count, interface_file(INTERFACE_CONFIG_MASKS)) &&
             load_image_to_plane_with_info(overlay_file, PLANE_CONFIG_OVERLAY, 1, &overlay, &bits,
                                           select_image_archive(overlay_file)) &&
             load_hit_map(interface_file(INTERFACE_CONFIG_OVERLAY_MASK), &s.overlay_mask) &&
             create_plane(PLANE_CONFIG_FONT_NAME, 224, 27) &&
             create_mask_buffer(&s.font_coverage, 224, 27) && load_page_hit_map(s.page);
    if (!ok) {
        free_config_resources();
        release_plane(PLANE_SCRATCH_2040);
        // A screen that does not open leaves the clock as it found it.
        if (!was_paused)
            resume_game_clock(0);
        return 0;
    }
    message_state.skip_mode = 0;
    s.hovered_id = 0;
    s.open = 1;
    screen_dirty = 1;
    s.restricted = restricted != 0;
    draw_config_screen(1);
    show_screen_from_kept_picture();
    return 1;
}

int switch_config_page(int32_t page)
{
    ConfigScreen &s = config_screen;
    play_system_sound(SOUND_CLICK);
    s.page = page >= 1 && page <= CONFIG_PAGE_COUNT ? page - 1 : CONFIG_PAGE_COUNT - 1;
    if (!load_page_hit_map(s.page)) {
        close_config_screen(0);
        return 0;
    }
    s.hovered_id = 0;
    screen_dirty = 1;
    draw_config_screen(1);
    start_screen_transition(TRANSITION_MENU, 300);
    return 1;
}

void close_config_screen(int32_t keep_paused)
{
    free_config_resources();
    if (!keep_paused)
        resume_game_clock(0);
    redraw_message_text(0);
    fade_out_voice_sample();
}

void cancel_config_screen()
{
    play_system_sound(SOUND_CANCEL);
    close_config_screen(300);
    close_menu_transition();
}

// ---------------------------------------------------------------------------
// Input

void hover_config_screen(int32_t x, int32_t y)
{
    ConfigScreen &s = config_screen;
    int id = config_button_at(x, y);
    if (id < 0)
        id = 0;
    if (id == s.hovered_id)
        return;
    if (id && !config_same_control(s.page, id, s.hovered_id))
        play_system_sound(SOUND_CURSOR);
    s.hovered_id = id;
    s.dirty = 1;
}

void move_config_cursor(int direction)
{
    int before = config_screen.hovered_id;
    if (config_nav(direction, 0) != before) {
        play_system_sound(SOUND_CURSOR);
        config_screen.dirty = 1;
    }
}

// The decide key's next id of a control: the next value's id for a slider
// (rising, wrapping to the lowest), else the next id of the group (wrapping).
static int next_id_by_key(const ConfigControl *c, int id)
{
    if (c->kind == CONTROL_SLIDER) {
        int value = current_value(c->setting) + c->step;
        int top = control_value(c, c->last);
        int low = control_value(c, c->first);
        if (value > top)
            value = c->step == 1 ? 1 : 0;
        if (value < low)
            value = low;
        return c->first + (value - c->base) / c->step;
    }
    return id >= c->last ? c->first : id + 1;
}

// Moves the keyboard cursor onto id within its row, or by the characters' rule.
static void follow_with_cursor(int id)
{
    ConfigScreen &s = config_screen;
    if (s.page == 2 && id >= 20 && id <= 34) {
        s.cursor.column = id > 27;
        s.cursor.row = (id - 20) % 8 + 4;
        return;
    }
    for (int col = 0; col < GRID_COLUMNS; col++)
        if (grid_cell(&config_grids[s.page], s.cursor.row, col) == id) {
            s.cursor.column = col;
            return;
        }
}

// The actions that are not a value: faces, mute toggles, samples, SysVoice.
static int run_control_action(const ConfigControl *c, int id)
{
    int32_t *v = config_values.values;
    switch (c->setting) {
    case SETTING_FONT_FACE:
        change_text_face(SETTING_FONT_FACE, id == 32);
        screen_dirty = 1;
        return 1;
    case SETTING_GROUP_TOGGLE: {
        static const int index[3] = {45, 44, 46}, type[3] = {1, 0, 2};
        int k = id - 35;
        v[index[k]] = !v[index[k]];
        set_voice_mute(type[k], v[index[k]]);
        return 1;
    }
    case SETTING_MUTE_TOGGLE:
        v[id] = !v[id];
        if (v[id] && id - CONFIG_VOICE_MUTE < SPEAKER_COUNT)
            for_voices_of(id - CONFIG_VOICE_MUTE, fade_voice_of);
        return 1;
    case SETTING_SAMPLE:
        play_voice_sample(id - 66, config_screen.selected_character);
        return 0;
    case SETTING_SYS_VOICE: {
        int ch = config_screen.selected_character;
        config_values.SysVoice = config_values.SysVoice == ch ? -1 : ch;
        return 1;
    }
    default:
        return 0;
    }
}

// The ids common to all pages.
static int run_common_button(int id, int by_key)
{
    switch (id) {
    case CONFIG_PAGE_1:
    case CONFIG_PAGE_1 + 1:
    case CONFIG_PAGE_1 + 2:
        switch_config_page(id - CONFIG_PAGE_1 + 1);
        return 0;
    case CONFIG_SAVE:
    case CONFIG_LOAD:
        close_config_screen(0);
        if (title_context())
            save_load_switch_locked = 1;
        open_save_load_screen(id == CONFIG_SAVE ? SAVE_MODE : LOAD_MODE, 1);
        return 0;
    case CONFIG_SHORTCUT:
        close_config_screen(0);
        open_shortcut_menu();
        return 0;
    case CONFIG_DEFAULTS:
        return restore_defaults();
    case CONFIG_BACK:
        if (title_context())
            return 0;
        close_config_screen(300);
        close_menu_transition();
        return 0;
    case CONFIG_TITLE:
        if (title_context()) {
            // Back to the title menu's own scene: no menu_closing frame
            // follows to resume the clock, so it resumes here.
            close_config_screen(0);
            compose_scene(0);
            start_screen_transition(TRANSITION_MENU, 300);
            return 0;
        }
        system_requests.title = 1;
        ask_yesno(YESNO_TITLE, by_key, 0);
        return 0;
    case CONFIG_QUIT:
        system_requests.quit = 1;
        ask_yesno(YESNO_QUIT, by_key, 0);
        return 0;
    default:
        return 0;
    }
}

void activate_config_button(int32_t by_key)
{
    ConfigScreen &s = config_screen;
    const int id = s.hovered_id;
    if (id <= 0)
        return;
    int changed = 0;
    if (id >= CONFIG_PAGE_1) {
        // The buttons that leave the screen or ask play their click first;
        // a page switch plays its own.
        if (id >= CONFIG_SAVE && id != CONFIG_DEFAULTS && id != CONFIG_BACK)
            play_system_sound(SOUND_CLICK);
        changed = run_common_button(id, by_key);
    } else if (const ConfigControl *c = find_control(s.page, id)) {
        if (c->kind == CONTROL_ACTION) {
            changed = run_control_action(c, id);
        } else if (by_key) {
            // A slider steps its value; a choice takes the hovered value and
            // the cursor goes on to the group's next id.
            int next = next_id_by_key(c, id);
            changed = set_value(c->setting, control_value(c, c->kind == CONTROL_SLIDER ? next : id));
            s.hovered_id = next;
            follow_with_cursor(next);
        } else {
            changed = set_value(c->setting, control_value(c, id));
        }
        if (id == 69)
            play_system_sound(SOUND_CLICK);
    }
    if (changed && s.open) {
        s.dirty = 1;
        if (id != 69)
            play_system_sound(SOUND_CLICK);
    }
}

// ---------------------------------------------------------------------------
// Painting

// The rectangles of the options (left, top, right, bottom in the sheet).
struct OptionRect {
    int8_t page;
    uint8_t id;
    int16_t left, top, right, bottom;
};

static const OptionRect option_rects[] = {
    {0, 1, 0, 0, 113, 30},      {0, 2, 117, 0, 270, 30},    {0, 3, 0, 44, 67, 74},      {0, 4, 70, 44, 138, 74},
    {0, 5, 142, 44, 209, 74},   {0, 6, 0, 89, 58, 119},     {0, 7, 62, 89, 120, 119},   {0, 8, 372, 89, 430, 119},
    {0, 9, 434, 89, 492, 119},  {0, 10, 0, 133, 58, 163},   {0, 11, 62, 133, 120, 163}, {0, 12, 372, 133, 430, 163},
    {0, 13, 434, 133, 492, 163}, {0, 14, 0, 177, 58, 207},  {0, 15, 62, 177, 120, 207}, {0, 16, 372, 177, 430, 207},
    {0, 17, 434, 177, 492, 207}, {0, 29, 1, 296, 114, 326}, {0, 30, 120, 296, 233, 326}, {0, 31, 477, 295, 492, 310},
    {0, 32, 477, 310, 492, 326},
    {1, 1, 0, 0, 76, 30},       {1, 2, 80, 0, 155, 30},     {1, 3, 159, 0, 234, 30},    {1, 4, 238, 0, 313, 30},
    {1, 5, 317, 0, 391, 30},    {1, 6, 0, 43, 104, 74},     {1, 7, 108, 43, 185, 74},   {1, 8, 0, 88, 77, 118},
    {1, 9, 80, 88, 158, 118},   {1, 21, 0, 176, 77, 206},   {1, 22, 80, 176, 158, 206}, {1, 23, 0, 266, 58, 296},
    {1, 24, 62, 266, 120, 296}, {1, 36, 0, 310, 58, 340},   {1, 37, 62, 310, 120, 340}, {1, 49, 0, 354, 58, 384},
    {1, 50, 62, 354, 120, 384}, {1, 62, 0, 398, 58, 428},   {1, 63, 62, 398, 120, 428},
    {2, 1, 187, 3, 245, 33},    {2, 2, 248, 3, 306, 33},    {2, 14, 207, 39, 265, 69},  {2, 15, 268, 39, 326, 69},
    {2, 16, 509, 39, 567, 70},  {2, 17, 570, 39, 628, 70},  {2, 18, 207, 75, 265, 105}, {2, 19, 268, 75, 326, 105},
};

// A slider: its first id, the eleven x boundaries of its ten segments, its rows.
struct SliderRect {
    int8_t page;
    uint8_t first;
    int16_t x[11];
    int16_t top, bottom;
};

#define SLIDER_P2_X {121, 149, 171, 194, 217, 240, 265, 286, 309, 332, 360}
static const SliderRect slider_rects[] = {
    {0, 18, {0, 27, 50, 71, 95, 118, 141, 164, 187, 210, 237}, 0, 30},
    {1, 10, {0, 28, 50, 73, 96, 119, 142, 165, 189, 213, 240}, 0, 30},
    {1, 25, SLIDER_P2_X, 132, 162},
    {1, 38, SLIDER_P2_X, 176, 206},
    {1, 51, SLIDER_P2_X, 220, 250},
    {2, 3, {0, 26, 49, 73, 96, 119, 142, 165, 188, 211, 238}, 0, 30},
};
#undef SLIDER_P2_X

// The page's images: option sheets (normal, in force, hovered), then the
// slider's empty part, filled part, empty hovered, filled hovered.
struct PageImages {
    int sheet[3];
    int slider[4];
};
static const PageImages page_images[CONFIG_PAGE_COUNT] = {
    {{16, 17, 18}, {19, 20, 21, 22}},
    {{23, 24, 25}, {26, 27, 28, 29}},
    {{30, 31, 32}, {33, 34, 35, 36}},
};

enum {
    IMAGE_SCREEN_BASE = 0,
    IMAGE_PAGE_BACKGROUND = 1,
    IMAGE_TAB = 4,
    IMAGE_FACE = 37,
    IMAGE_DEFAULTS = 43,
    IMAGE_BACK = 45,
    IMAGE_TITLE = 47,
    IMAGE_QUIT = 49,
    IMAGE_BACK_RESTRICTED = 51,
};

struct ConfigPaint {
    BlitListEntry entries[80];
    Rect src[79], dst[79];
    int count;
};

static void paint_cut(ConfigPaint *p, int image, Rect cut)
{
    if (p->count >= 79 || image < 0 || image >= config_screen.image_count)
        return;
    const ImageEntry &e = config_screen.placements[image];
    int i = p->count++;
    int x = (int32_t)e.x + cut.left, y = (int32_t)e.y + cut.top;
    p->src[i] = cut;
    p->dst[i] = {x, y, x + cut.right - cut.left, y + cut.bottom - cut.top};
    p->entries[i] = {transition_state.back_plane, SCREEN_IMAGE_PLANE + image, &p->src[i], &p->dst[i], 0};
}

static void paint_image(ConfigPaint *p, int image)
{
    if (image < 0 || image >= config_screen.image_count)
        return;
    const ImageEntry &e = config_screen.placements[image];
    paint_cut(p, image, Rect{0, 0, (int32_t)e.width, (int32_t)e.height});
}

// Which sheet an option is cut from: 0 normal, 1 in force, 2 hovered.
static int option_look(int page, int id)
{
    const ConfigScreen &s = config_screen;
    const ConfigControl *c = find_control(page, id);
    int in_force = 0;
    if (page == 0 && (id == 31 || id == 32))
        in_force = config_values.values[CONFIG_USE_DEFAULT_FONT] != 0;
    else if (c && c->kind == CONTROL_CHOICE && !(page == 2 && (id <= 2 || (id >= 14 && id <= 19))))
        in_force = current_value(c->setting) == control_value(c, id);
    return in_force ? 1 : s.hovered_id == id ? 2 : 0;
}

static void paint_slider(ConfigPaint *p, const SliderRect &r)
{
    const ConfigControl *c = find_control(r.page, r.first);
    const int value = current_value(c->setting);
    int n = c->step == 100 ? value / 100 : value - 1;
    n = n < 0 ? 0 : n > 10 ? 10 : n;
    const ConfigScreen &s = config_screen;
    const int hovered = s.hovered_id >= c->first && s.hovered_id <= c->last;
    const PageImages &images = page_images[r.page];
    if (n >= 1)
        paint_cut(p, images.slider[hovered ? 3 : 1], Rect{r.x[0], r.top, r.x[n], r.bottom});
    if (n < 10)
        paint_cut(p, images.slider[hovered ? 2 : 0], Rect{r.x[n], r.top, r.x[10], r.bottom});
}

// A cell of the "cfgalpha" overlay blended through its mask at (x, y).
static void blend_overlay_cell(int x, int y, int cell_x, int cell_y, int w, int h)
{
    if (w <= 0)
        return;
    int back = transition_state.back_plane;
    blend_planes(back, back, PLANE_CONFIG_OVERLAY, {x, y}, {x, y}, {cell_x, cell_y}, {w, h}, 255,
                 &config_screen.overlay_mask, BLEND_MASK);
}

// Page 1's face name.
static void paint_font_name()
{
    ConfigScreen &s = config_screen;
    fill_plane(PLANE_CONFIG_FONT_NAME, 0);
    memset(s.font_coverage.bytes, 0, 224 * 27);
    char face[FONT_FACE_BYTES];
    snprintf(face, sizeof face, "%s", config_values.FontName);
    shorten_font_name(face);
    draw_text(PLANE_CONFIG_FONT_NAME, config_values.values[CONFIG_USE_DEFAULT_FONT] ? 15 : 13, 3, 4, 10, 20,
              config_values.FontName, face, s.font_coverage.bytes, nullptr);
    int back = transition_state.back_plane;
    if (smooth_text_enabled) {
        blend_planes(back, back, PLANE_CONFIG_FONT_NAME, {513, 401}, {513, 401}, {0, 0}, {224, 27}, 255,
                     &s.font_coverage, BLEND_MASK);
    } else {
        Rect src = {0, 0, 224, 27}, dst = {513, 401, 737, 428};
        BlitListEntry keyed[2] = {{back, PLANE_CONFIG_FONT_NAME, &src, &dst, BLT_SRC_COLOUR_KEY},
                                  {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(keyed);
    }
}

// Page 3's characters, group states, voice switch, samples and volume.
static void paint_voices(ConfigPaint *p)
{
    const ConfigScreen &s = config_screen;
    const int32_t *v = config_values.values;
    const int c = s.selected_character;
    const PageImages &images = page_images[2];
    const ImageEntry &sheet = s.placements[images.sheet[0]];
    for (int k = 0; k < SPEAKER_COUNT; k++) {
        Rect entry = {0, 120 + 38 * k, 230, 150 + 38 * k};
        int look = k == c ? 1 : s.hovered_id == 20 + k || s.hovered_id == 38 + k ? 2 : 0;
        paint_cut(p, images.sheet[look], entry);
    }
    if (IMAGE_FACE + c < IMAGE_DEFAULTS)
        paint_image(p, IMAGE_FACE + c);
    // The cells below are blended, after the list of plain copies.
    p->entries[p->count] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(p->entries);
    p->count = 0;
    const int sx = (int32_t)sheet.x, sy = (int32_t)sheet.y;
    for (int k = 0; k < SPEAKER_COUNT; k++)
        blend_overlay_cell(sx + 2, sy + 120 + 38 * k + 5, v[CONFIG_VOICE_MUTE + k] ? 0 : 42, 180, 21, 22);
    static const int group_type[3] = {1, 0, 2}, group_first[3] = {14, 16, 18};
    for (int g = 0; g < 3; g++) {
        const OptionRect *r = nullptr;
        for (const OptionRect &o : option_rects)
            if (o.page == 2 && o.id == group_first[g])
                r = &o;
        int column = voice_mute_matches(group_type[g], 0) ? 42 : voice_mute_matches(group_type[g], 1) ? 0 : 21;
        blend_overlay_cell(sx + r->left - 152, sy + r->top + 6, column, 180, 21, 22);
    }
    for (int j = 0; j < 2; j++) {
        int in_force = (v[CONFIG_VOICE_MUTE + c] != 0) == j;
        int column = 62 * j + (in_force ? 180 : s.hovered_id == 53 + j ? 360 : 0);
        blend_overlay_cell(541 + 62 * j, 338, column, 0, 60, 30);
    }
    for (int j = 0; j < 3; j++)
        blend_overlay_cell(541 + 61 * j, 482, 61 * j + (s.hovered_id == 66 + j ? 360 : 0), 30, 58, 30);
    static const int widths[10] = {17, 13, 14, 14, 13, 13, 13, 14, 13, 19};
    int n = c < SPEAKER_COUNT ? v[CONFIG_VOICE_VOLUME + c] / 100 : 0;
    n = n < 0 ? 0 : n > 10 ? 10 : n;
    int w = 0;
    for (int k = 0; k < n; k++)
        w += widths[k];
    const int hovered = s.hovered_id >= 55 && s.hovered_id <= 65;
    blend_overlay_cell(568, 408, 0, hovered ? 150 : 120, w, 30);
    blend_overlay_cell(568 + w, 408, w, hovered ? 90 : 60, 143 - w, 30);
}

int draw_config_screen(int32_t forced)
{
    ConfigScreen &s = config_screen;
    if (!s.open || (!forced && !s.dirty))
        return 0;
    s.painted_hovered_id = s.hovered_id;
    ConfigPaint p = {};
    // 1.
    paint_image(&p, IMAGE_SCREEN_BASE);
    paint_image(&p, IMAGE_PAGE_BACKGROUND + s.page);
    // 2.
    for (int i = 0; i < CONFIG_PAGE_COUNT; i++)
        if (i != s.page)
            paint_image(&p, IMAGE_TAB + 2 * i + (s.hovered_id == CONFIG_PAGE_1 + i));
    // 3.
    paint_image(&p, IMAGE_DEFAULTS + (s.hovered_id == CONFIG_DEFAULTS));
    paint_image(&p, s.restricted ? IMAGE_BACK_RESTRICTED : IMAGE_BACK + (s.hovered_id == CONFIG_BACK));
    paint_image(&p, IMAGE_TITLE + (s.hovered_id == CONFIG_TITLE));
    paint_image(&p, IMAGE_QUIT + (s.hovered_id == CONFIG_QUIT));
    // 4.
    const PageImages &images = page_images[s.page];
    for (const OptionRect &o : option_rects)
        if (o.page == s.page)
            paint_cut(&p, images.sheet[option_look(s.page, o.id)], Rect{o.left, o.top, o.right, o.bottom});
    for (const SliderRect &r : slider_rects)
        if (r.page == s.page)
            paint_slider(&p, r);
    // 6.
    if (s.page == 2)
        paint_voices(&p);
    p.entries[p.count] = {PLANE_LIST_END, 0, nullptr, nullptr, 0};
    blt_fast_list(p.entries);
    // 5.
    if (s.page == 0)
        paint_font_name();
    return 1;
}
