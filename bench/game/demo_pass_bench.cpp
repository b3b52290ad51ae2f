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
#include "platform/registry.h"
#include "script/script_file.h"
#include "script/transition.h"
#include "shell/config.h"
#include "shell/game_window.h"
#include "shell/program.h"
#include "text/choice_state.h"
#include "text/choice_window.h"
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
    if (!running) {
        finish_program();
        game_started = 0;
    }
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

// Times the passes of one kind: the demo plays on (restarting at its end)
// until a pass of that kind runs, and that pass is the iteration; with
// after_first_fade only once a fade of the play has ended (what a play keeps
// from its first fade). The counter memcpys is the pass's time in memcpys of
// one frame.
static void BM_demo_pass(benchmark::State &state, PassKind wanted, int after_first_fade)
{
    Player player;
    int passes = 0;
    double total = 0;
    long allocations = 0, allocating_passes = 0;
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
        state.SetIterationTime(seconds);
        total += seconds;
        allocations += counted_allocations - before;
        allocating_passes += counted_allocations > before;
    }
    if (state.iterations() > 0) {
        state.counters["memcpys"] = total / (double)state.iterations() / memcpy_frame_seconds();
        state.counters["allocations"] = (double)allocations / (double)state.iterations();
        state.counters["allocating"] = (double)allocating_passes / (double)state.iterations();
    }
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
