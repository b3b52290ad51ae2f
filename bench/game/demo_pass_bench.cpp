// The whole program's frame: the demo game played headless on the virtual
// clock (dummy video and audio drivers, 800 x 600), with the main thread's CPU
// time of each frame-loop pass (script, composition and presentation) counted
// by what the pass showed: a still story frame, text being revealed, a
// transition, the window's fade. Each beside a memcpy of one 800 x 600 frame,
// so that a change to a frame's work is seen as a player's frame. OpenCV runs
// on the main thread alone here, so that its work is counted in the pass.
// The allocations a pass makes on the main thread are counted beside (per
// pass, and the share of passes that allocate at all).
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <opencv2/core.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/clock.h"
#include "platform/font.h"
#include "platform/registry.h"
#include "screens/config_screen.h"
#include "screens/save_load_screen.h"
#include "screens/shortcut_menu.h"
#include "screens/yesno_dialog.h"
#include "script/key_dispatch.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "text/choice_state.h"
#include "text/backlog.h"
#include "text/choice_window.h"
#include "text/keyword_windows.h"
#include "text/link_hotspots.h"
#include "text/message_state.h"
#include "text/message_window.h"

enum PassKind { PASS_IDLE, PASS_REVEAL, PASS_TRANSITION, PASS_FADE, PASS_OTHER };

// The passes a still message waits before the player reads on: most of a
// played game's frames are still ones.
enum { IDLE_PASSES_PER_MESSAGE = 40, MAX_PASSES_PER_PLAY = 20000 };

// Every allocation of the program goes through these; those of the main
// thread inside a timed pass are counted.
extern "C" void *__libc_malloc(size_t);
extern "C" void *__libc_calloc(size_t, size_t);
extern "C" void *__libc_realloc(void *, size_t);
extern "C" void *__libc_memalign(size_t, size_t);

static thread_local int counting_allocations;
static long counted_allocations;

static void count_allocation()
{
    if (counting_allocations)
        counted_allocations++;
}

extern "C" void *malloc(size_t n)
{
    count_allocation();
    return __libc_malloc(n);
}

extern "C" void *calloc(size_t count, size_t n)
{
    count_allocation();
    return __libc_calloc(count, n);
}

extern "C" void *realloc(void *p, size_t n)
{
    count_allocation();
    return __libc_realloc(p, n);
}

extern "C" void *memalign(size_t alignment, size_t n)
{
    count_allocation();
    return __libc_memalign(alignment, n);
}

extern "C" void *aligned_alloc(size_t alignment, size_t n)
{
    return memalign(alignment, n);
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t n)
{
    void *p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

static std::string environment_root;
static int game_started;

static void remove_environment()
{
    if (environment_root.empty())
        return;
    std::string cmd = "rm -rf '" + environment_root + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", environment_root.c_str());
}

// Headless drivers and empty settings and save folders of the benchmark's own,
// with the demo installed in them and its window at the bottom of the screen.
static int prepare_environment()
{
    if (!environment_root.empty())
        return 1;
    char templ[] = "/tmp/sorvane-bench-XXXXXX";
    if (!mkdtemp(templ))
        return 0;
    environment_root = templ;
    atexit(remove_environment);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // A stop signal ends the benchmark, not only the game it plays.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 1);
    const char *vars[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
    for (const char *var : vars) {
        std::string dir = environment_root + "/" + var;
        mkdir(dir.c_str(), 0700);
        setenv(var, dir.c_str(), 1);
    }
    const char *install = SORVANE_BINARY_DIR "/game";
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    if (!key)
        return 0;
    write_registry_value(key, "InstallDir", REGISTRY_SZ, install, (uint32_t)strlen(install) + 1);
    int32_t position[2] = {0, 400};
    write_registry_value(key, "MsgPos", REGISTRY_BINARY, position, sizeof position);
    // The window as the demo's first settings show it (without a value it is
    // wholly clear, and its fade draws nothing).
    int32_t alpha = 9;
    write_registry_value(key, "MsgAlpha", REGISTRY_BINARY, &alpha, sizeof alpha);
    // The confirmations on, so that the window's close asks.
    int32_t one_value = 1;
    write_registry_value(key, "Dialog", REGISTRY_BINARY, &one_value, sizeof one_value);
    close_registry_key(key);
    key = open_settings_key(DISPLAY_KEY_SUBPATH);
    if (!key)
        return 0;
    uint32_t one = 1;
    write_registry_value(key, "DisableDialog", REGISTRY_DWORD, &one, 4);
    close_registry_key(key);
    return 1;
}

static void push_key(uint32_t type, SDL_Scancode scancode)
{
    SDL_Event e = {};
    e.type = type;
    e.key.windowID = platform_window_id(main_window);
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
}

static void push_mouse_button(uint32_t type, int button, int x, int y)
{
    SDL_Event e = {};
    e.type = type;
    e.button.windowID = platform_window_id(main_window);
    e.button.button = (uint8_t)button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

static void push_mouse_motion(int x, int y)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = platform_window_id(main_window);
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

static void push_window_close()
{
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = platform_window_id(main_window);
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
}

static int start_demo()
{
    if (!prepare_environment())
        return 0;
    cv::setNumThreads(1);
    enable_virtual_clock(1, 1000);
    app_active = 1;
    run_while_inactive = repaint_pending = quit_requested = 0;
    close_allowed = close_requested = 0;
    int exit_code = 0;
    game_started = start_program("", &exit_code);
    return game_started;
}

// Ends the demo when it runs, so that the next case starts afresh.
static void stop_demo()
{
    if (!game_started)
        return;
    finish_program();
    game_started = 0;
}

static double thread_cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + t.tv_nsec * 1e-9;
}

// What the pass just run showed.
static PassKind pass_kind()
{
    if (transition_state.active)
        return PASS_TRANSITION;
    if (message_window_state.fading)
        return PASS_FADE;
    if (message_state.shown && !message_state.complete && !choice_state.shown)
        return PASS_REVEAL;
    if (message_state.shown && message_state.complete && !choice_state.shown)
        return PASS_IDLE;
    return PASS_OTHER;
}

// The player: reads each still message for a while, then taps the decide
// key; at a choice, once it has faded in, walks down to the first item and
// decides. A tap is pressed on one pass and released on the next.
struct Player {
    int still_passes = 0;
    SDL_Scancode held = SDL_SCANCODE_UNKNOWN;
    int walked_down = 0;
    int fading = 0, fades_ended = 0;  // fades of this play that ran to their end
};

static void tap(Player *p, SDL_Scancode key)
{
    push_key(SDL_KEYDOWN, key);
    p->held = key;
}

static void play_input(Player *p, PassKind kind)
{
    if (p->held != SDL_SCANCODE_UNKNOWN) {
        push_key(SDL_KEYUP, p->held);
        p->held = SDL_SCANCODE_UNKNOWN;
        return;
    }
    int at_choice = choice_state.shown && !choice_fade.running;
    if (!at_choice)
        p->walked_down = 0;
    p->still_passes = kind == PASS_IDLE || at_choice ? p->still_passes + 1 : 0;
    if (p->still_passes < IDLE_PASSES_PER_MESSAGE)
        return;
    if (at_choice && !p->walked_down) {
        tap(p, SDL_SCANCODE_DOWN);
        p->walked_down = 1;
        p->still_passes = IDLE_PASSES_PER_MESSAGE - 2;
        return;
    }
    tap(p, SDL_SCANCODE_RETURN);
    p->still_passes = 0;
}

// One pass of the frame loop; its CPU time into *seconds and its allocations
// into counted_allocations. 0 once the demo
// has ended (the program then is shut down).
static int run_timed_pass(double *seconds)
{
    double start = thread_cpu_seconds();
    counting_allocations = 1;
    int running = run_frame_pass();
    counting_allocations = 0;
    *seconds = thread_cpu_seconds() - start;
    if (!running)
        stop_demo();
    return running;
}

// The time of one memcpy of an 800 x 600 frame at 32 bits: the fastest of a
// few, each from a frame already in the cache.
static double memcpy_frame_seconds()
{
    static double best = 0;
    if (best > 0)
        return best;
    std::vector<uint8_t> a(800 * 600 * 4, 1), b(a.size());
    for (int i = 0; i < 50; i++) {
        double start = thread_cpu_seconds();
        memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
        double t = thread_cpu_seconds() - start;
        if (best == 0 || t < best)
            best = t;
    }
    return best;
}

// What the timed passes of a case cost: their time, in memcpys of a frame,
// and their allocations.
struct PassTally {
    double total = 0;
    long allocations = 0, allocating_passes = 0;
};

static void count_pass(PassTally *t, benchmark::State &state, double seconds, long allocations_before)
{
    state.SetIterationTime(seconds);
    t->total += seconds;
    t->allocations += counted_allocations - allocations_before;
    t->allocating_passes += counted_allocations > allocations_before;
}

static void report_passes(const PassTally &t, benchmark::State &state)
{
    if (state.iterations() == 0)
        return;
    state.counters["memcpys"] = t.total / (double)state.iterations() / memcpy_frame_seconds();
    state.counters["allocations"] = (double)t.allocations / (double)state.iterations();
    state.counters["allocating"] = (double)t.allocating_passes / (double)state.iterations();
}

// Times the passes of one kind: the demo plays on (restarting at its end)
// until a pass of that kind runs, and that pass is the iteration; with
// after_first_fade only once a fade of the play has ended (what a play keeps
// from its first fade). The counter memcpys is the pass's time in memcpys of
// one frame.
static void BM_demo_pass(benchmark::State &state, PassKind wanted, int after_first_fade)
{
    Player player;
    int passes = 0;
    PassTally tally;
    for (auto _ : state) {
        double seconds = 0;
        long before = 0;
        for (;;) {
            before = counted_allocations;
            if (!game_started && !start_demo()) {
                state.SkipWithError("the demo does not start");
                return;
            }
            if (!run_timed_pass(&seconds) || ++passes > MAX_PASSES_PER_PLAY) {
                player = Player();
                passes = 0;
                continue;
            }
            PassKind kind = pass_kind();
            play_input(&player, kind);
            if (player.fading && kind != PASS_FADE)
                player.fades_ended++;
            player.fading = kind == PASS_FADE;
            if (kind == wanted && (!after_first_fade || player.fades_ended > 0))
                break;
        }
        count_pass(&tally, state, seconds, before);
    }
    report_passes(tally, state);
}

// The system screens, each opened over a still message and left settled
// (its opening transition and fades done, the cursor still): every pass then
// shows the same frame, and that pass is the iteration.
enum ScreenCase {
    SCREEN_BACKLOG, SCREEN_SAVE, SCREEN_LOAD, SCREEN_CONFIG, SCREEN_SHORTCUT, SCREEN_YESNO,
    SCREEN_KEYWORD_DETAIL, SCREEN_KEYWORD_LIST,
};

enum { SETTLE_PASSES = 60, SCREEN_READY_PASSES = 3000 };

static int screen_case_open(ScreenCase which)
{
    switch (which) {
    case SCREEN_BACKLOG: return backlog.open;
    case SCREEN_SAVE: return save_screen_open;
    case SCREEN_LOAD: return load_screen_open;
    case SCREEN_CONFIG: return config_screen.open && config_screen.page == 0;
    case SCREEN_SHORTCUT: return shortcut_menu_open;
    case SCREEN_YESNO: return yesno_dialog.open;
    case SCREEN_KEYWORD_DETAIL: return keyword_detail_open;
    case SCREEN_KEYWORD_LIST: return keyword_list_open;
    }
    return 0;
}

// Runs passes untimed; 0 when the demo ended on the way.
static int run_untimed_passes(int count)
{
    double seconds;
    for (int i = 0; i < count; i++)
        if (!run_timed_pass(&seconds))
            return 0;
    return 1;
}

static void tap_untimed(SDL_Scancode key)
{
    push_key(SDL_KEYDOWN, key);
    run_untimed_passes(1);
    push_key(SDL_KEYUP, key);
}

static void click_untimed(int button, int x, int y)
{
    push_mouse_motion(x, y);
    run_untimed_passes(2);
    push_mouse_button(SDL_MOUSEBUTTONDOWN, button, x, y);
    run_untimed_passes(1);
    push_mouse_button(SDL_MOUSEBUTTONUP, button, x, y);
}

// A fresh demo played to the first still message with a glossary link (the
// backlog then holds the link); 0 when it does not come.
static int play_to_linked_message()
{
    stop_demo();
    if (!start_demo())
        return 0;
    Player player;
    for (int n = 0; n < SCREEN_READY_PASSES; n++) {
        double seconds;
        if (!run_timed_pass(&seconds))
            return 0;
        PassKind kind = pass_kind();
        if (kind == PASS_IDLE && player.still_passes > 10 && message_state.link_count > 0)
            return 1;
        play_input(&player, kind);
    }
    return 0;
}

// Opens the screen of the case the way a player does, with the cursor away
// from every button, and lets it settle.
static int open_screen_case(ScreenCase which)
{
    push_mouse_motion(4, 596);
    run_untimed_passes(2);
    switch (which) {
    case SCREEN_BACKLOG: tap_untimed(SDL_SCANCODE_PAGEUP); break;
    case SCREEN_SAVE: tap_untimed(SDL_SCANCODE_F2); break;
    case SCREEN_LOAD: tap_untimed(SDL_SCANCODE_F3); break;
    case SCREEN_CONFIG: tap_untimed(SDL_SCANCODE_F1); break;
    case SCREEN_SHORTCUT: tap_untimed(SDL_SCANCODE_F12); break;
    case SCREEN_YESNO: push_window_close(); break;
    case SCREEN_KEYWORD_DETAIL:
    case SCREEN_KEYWORD_LIST: {
        // The link of the logged message, in the backlog.
        tap_untimed(SDL_SCANCODE_PAGEUP);
        run_untimed_passes(SETTLE_PASSES);
        if (!backlog.open || link_hotspots.count == 0)
            return 0;
        const Rect r = link_hotspots.items[0].rect;
        click_untimed(1, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        if (which == SCREEN_KEYWORD_LIST) {
            run_untimed_passes(SETTLE_PASSES);
            // The detail's cancel leads to the list.
            click_untimed(3, 4, 596);
        }
        break;
    }
    }
    // The dialog moves the cursor to itself; it comes to rest there.
    if (!run_untimed_passes(SETTLE_PASSES))
        return 0;
    for (int n = 0; n < SETTLE_PASSES && (transition_state.active || yesno_dialog.fade_active); n++)
        if (!run_untimed_passes(1))
            return 0;
    return screen_case_open(which) && !transition_state.active && !yesno_dialog.fade_active;
}

static void BM_screen_pass(benchmark::State &state, ScreenCase which)
{
    if (!play_to_linked_message() || !open_screen_case(which)) {
        state.SkipWithError("the screen does not open");
        return;
    }
    PassTally tally;
    for (auto _ : state) {
        double seconds = 0;
        long before = counted_allocations;
        if (!run_timed_pass(&seconds) || !screen_case_open(which)) {
            state.SkipWithError("the screen closed");
            break;
        }
        count_pass(&tally, state, seconds, before);
    }
    report_passes(tally, state);
    // The next case starts from a fresh demo, not from this screen.
    stop_demo();
}

// Lets go of the skip key, read by a pass, and ends the demo: the key held
// on would run the cases after this one skipping, their fades unseen.
static void release_skip_key_and_stop()
{
    if (game_started) {
        push_key(SDL_KEYUP, SDL_SCANCODE_LCTRL);
        run_untimed_passes(1);
    }
    stop_demo();
}

// The skip key held down, running through the messages: each pass shows
// the next message whole. The demo starts afresh every few dozen passes, so
// most of the characters a pass shows are rendered for the first time
// (glyph_renders: glyphs asked of the font a pass).
static void BM_skip_pass(benchmark::State &state)
{
    if (!play_to_linked_message()) {
        state.SkipWithError("the demo does not start");
        return;
    }
    push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
    PassTally tally;
    long glyph_renders = 0;
    for (auto _ : state) {
        double seconds = 0;
        long before = 0;
        int renders_before = 0;
        for (int waited = 0;; waited++) {
            if (waited > MAX_PASSES_PER_PLAY) {
                state.SkipWithError("skip mode does not run");
                release_skip_key_and_stop();
                return;
            }
            if (!game_started) {
                if (!play_to_linked_message()) {
                    state.SkipWithError("the demo does not start");
                    return;
                }
                push_key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL);
            }
            before = counted_allocations;
            renders_before = platform_glyph_render_count();
            if (!run_timed_pass(&seconds))
                continue;
            // At a choice skip stops: the first item is taken.
            if (choice_state.shown && !choice_fade.running) {
                tap_untimed(SDL_SCANCODE_DOWN);
                run_untimed_passes(2);
                tap_untimed(SDL_SCANCODE_RETURN);
                continue;
            }
            if (skip_key_held && message_state.shown && !transition_state.active)
                break;
        }
        count_pass(&tally, state, seconds, before);
        glyph_renders += platform_glyph_render_count() - renders_before;
    }
    report_passes(tally, state);
    if (state.iterations() > 0)
        state.counters["glyph_renders"] = (double)glyph_renders / (double)state.iterations();
    release_skip_key_and_stop();
}

static void BM_memcpy_frame(benchmark::State &state)
{
    std::vector<uint8_t> a(800 * 600 * 4, 1), b(a.size());
    for (auto _ : state) {
        memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)a.size());
}

BENCHMARK(BM_memcpy_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_demo_pass, idle, PASS_IDLE, 0)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_demo_pass, reveal, PASS_REVEAL, 0)->UseManualTime()->Iterations(400)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_demo_pass, transition, PASS_TRANSITION, 0)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_demo_pass, fade, PASS_FADE, 0)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_demo_pass, later_fade, PASS_FADE, 1)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMicrosecond);

#define SCREEN_PASS(name, which) \
    BENCHMARK_CAPTURE(BM_screen_pass, name, which)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond)
SCREEN_PASS(backlog, SCREEN_BACKLOG);
SCREEN_PASS(save_screen, SCREEN_SAVE);
SCREEN_PASS(load_screen, SCREEN_LOAD);
SCREEN_PASS(config_screen, SCREEN_CONFIG);
SCREEN_PASS(shortcut_menu, SCREEN_SHORTCUT);
SCREEN_PASS(yesno_dialog, SCREEN_YESNO);
SCREEN_PASS(keyword_detail, SCREEN_KEYWORD_DETAIL);
SCREEN_PASS(keyword_list, SCREEN_KEYWORD_LIST);
BENCHMARK(BM_skip_pass)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);
