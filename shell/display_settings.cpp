// The display settings over one table of their registry values.
#include "shell/display_settings.h"

#include "shell/config.h"
#include "shell/program.h"

#include <cstddef>

struct DisplayValueInfo {
    const char *name;
    size_t offset;
    int32_t missing; // the value of a field whose REG_DWORD is absent
};

#define DISPLAY_FIELD(f) offsetof(DisplaySettings, f)

// In the order the key is read and written.
static const DisplayValueInfo display_value_table[] = {
    {"Adapter", DISPLAY_FIELD(adapter), 0},
    {"DisplayMode_Window", DISPLAY_FIELD(display_mode_window), 0},
    {"Size_Full.Width", DISPLAY_FIELD(full_width), 0},
    {"Size_Full.Height", DISPLAY_FIELD(full_height), 0},
    {"Size_Window.Width", DISPLAY_FIELD(window_width), 0},
    {"Size_Window.Height", DISPLAY_FIELD(window_height), 0},
    {"FullScreen", DISPLAY_FIELD(full_screen), 0},
    {"BackBuffer.Width", DISPLAY_FIELD(back_buffer_width), 0},
    {"BackBuffer.Height", DISPLAY_FIELD(back_buffer_height), 0},
    {"KeepAspectRatio", DISPLAY_FIELD(keep_aspect_ratio), 0},
    {"VSync", DISPLAY_FIELD(vsync), 1},
    {"UnDivideTexture", DISPLAY_FIELD(undivide_texture), 0},
    {"DisableDialog", DISPLAY_FIELD(disable_dialog), 0},
    {"UseCV", DISPLAY_FIELD(use_cv), 0},
    {"JoyPad", DISPLAY_FIELD(joy_pad), 0},
};

static int32_t *display_field(DisplaySettings *settings, const DisplayValueInfo &info)
{
    return reinterpret_cast<int32_t *>(reinterpret_cast<uint8_t *>(settings) + info.offset);
}

static int32_t display_value(const DisplaySettings *settings, const DisplayValueInfo &info)
{
    return *reinterpret_cast<const int32_t *>(reinterpret_cast<const uint8_t *>(settings) + info.offset);
}

int load_display_settings(DisplaySettings *out)
{
    // 1.
    RegistryKey *key = open_settings_key(DISPLAY_KEY_SUBPATH);

    // 2. Only REG_DWORD values count.
    int adapter_stored = 0;
    for (const DisplayValueInfo &info : display_value_table) {
        int32_t value = 0;
        uint32_t type = 0, size = 0;
        int32_t *field = display_field(out, info);
        if (key && read_registry_value(key, info.name, &type, &value, 4, &size) == REGISTRY_READ
            && type == REGISTRY_DWORD && size == 4) {
            *field = value;
            if (info.offset == DISPLAY_FIELD(adapter))
                adapter_stored = 1;
        } else {
            *field = info.missing;
        }
    }

    // The monitor index and the zoom mode index lists and tables.
    if (out->adapter < 0)
        out->adapter = 0;
    if (out->keep_aspect_ratio < 0 || out->keep_aspect_ratio > 2)
        out->keep_aspect_ratio = out->keep_aspect_ratio < 0 ? 0 : 2;

    // 3. Safe mode runs at the game's own size without a controller.
    if (safe_mode) {
        out->full_width = out->window_width = 800;
        out->full_height = out->window_height = 600;
        out->joy_pad = 0;
    }

    // 4.
    close_settings_key(key);
    return adapter_stored;
}

void save_display_settings(const DisplaySettings *settings)
{
    if (safe_mode)
        return;
    RegistryKey *key = open_settings_key(DISPLAY_KEY_SUBPATH);
    if (!key)
        return;
    for (const DisplayValueInfo &info : display_value_table) {
        int32_t value = display_value(settings, info);
        write_registry_value(key, info.name, REGISTRY_DWORD, &value, 4);
    }
    close_settings_key(key);
}

WindowSize window_size_for_step(int32_t step)
{
    // One step is the game's 4 : 3 ratio scaled to 32 pixels of width.
    return WindowSize{800 + 32 * step, 600 + 24 * step};
}
