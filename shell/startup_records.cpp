// The table of the records given first values before start-up, with their
// clean-up at process exit.
#include "shell/startup_records.h"

#include <cstdlib>

#include "scene/caption_label.h"
#include "scene/crosshair.h"
#include "scene/screen_frame.h"
#include "text/link_hotspots.h"

// One record: its first values, and what the process's exit gives back (null:
// nothing).
struct StartupRecord {
    void (*init)();
    void (*cleanup)();
};

static void init_title_and_clock()
{
    chapter_title_label = CaptionLabel{};
    clock_label = CaptionLabel{};
}

static void free_title_and_clock()
{
    stop_caption_label(&chapter_title_label);
    stop_caption_label(&clock_label);
}

static void init_skip_labels()
{
    for (CaptionLabel &label : skip_labels)
        label = CaptionLabel{};
}

static void free_skip_labels()
{
    for (CaptionLabel &label : skip_labels)
        stop_caption_label(&label);
}

static void init_screen_frame() { screen_frame = ScreenFrame{}; }

static void init_link_hotspots() { link_hotspots = LinkHotspotList{}; }

// In this order; the clean-up runs backwards.
static const StartupRecord startup_records[] = {
    {init_crosshairs, nullptr},
    {init_title_and_clock, free_title_and_clock},
    {init_skip_labels, free_skip_labels},
    {init_screen_frame, free_screen_frame},
    {init_link_hotspots, free_link_hotspots},
};

static const int startup_record_count = sizeof startup_records / sizeof startup_records[0];

void free_startup_records()
{
    for (int i = startup_record_count - 1; i >= 0; i--)
        if (startup_records[i].cleanup)
            startup_records[i].cleanup();
}

void reset_startup_records()
{
    free_startup_records();
    for (const StartupRecord &r : startup_records)
        r.init();
}

void init_startup_records()
{
    static int done;
    if (done)
        return;
    done = 1;
    for (const StartupRecord &r : startup_records)
        r.init();
    atexit(free_startup_records);
}
