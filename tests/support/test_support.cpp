// Test environment and helpers.
#include "tests/support/test_support.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <mutex>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives a test process its own folder tree and environment, and runs the project's tools and
// programs from it. prepare_test_environment has to come first: it sets root_folder and
// start_folder, from which the test folders, fixtures and captured output get their paths.
// Fixtures are saved work on two levels: copy_fixture_made_once keeps whole folders for one
// process, while run_cached_tool keeps single products in the build tree for all processes. The
// hang guard at the end watches the process from a thread of its own.
static std::string root_folder;
static std::string start_folder;

// Runs from atexit, so a process that leaves through _exit keeps its folder. Setting
// SORVANE_KEEP_TEST_ROOT to any value keeps it too.
static void remove_root()
{
    if (root_folder.empty() || getenv("SORVANE_KEEP_TEST_ROOT"))
        return;
    std::string cmd = "rm -rf '" + root_folder + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", root_folder.c_str());
}

void prepare_test_environment()
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array; dir
    // points into it.
    char templ[] = "/tmp/sorvane-test-XXXXXX";
    char *dir = mkdtemp(templ);
    if (!dir) {
        perror("mkdtemp");
        exit(2);
    }
    root_folder = dir;
    // With a null buffer getcwd allocates the result, hence the free below.
    char *cwd = getcwd(nullptr, 0);
    start_folder = cwd ? cwd : root_folder;
    free(cwd);
    atexit(remove_root);
    // The last argument 1 overrides drivers the caller's environment may name; it has to happen
    // before SDL starts its subsystems.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    use_fresh_user_folders();
}

void use_fresh_user_folders()
{
    static const struct {
        const char *variable, *folder;
    } folders[] = {
        {"HOME", "/home"},
        {"XDG_CONFIG_HOME", "/config"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    std::string cmd = "rm -rf";
    for (const auto &f : folders)
        cmd += " '" + root_folder + f.folder + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not empty the user folders under %s\n", root_folder.c_str());
    // The folders are made again only after the removal, with access for the owner alone, as the
    // XDG rules ask of the runtime folder.
    for (const auto &f : folders) {
        std::string path = root_folder + f.folder;
        mkdir(path.c_str(), 0700);
        setenv(f.variable, path.c_str(), 1);
    }
}

void return_to_start_folder()
{
    if (chdir(start_folder.c_str()) != 0)
        perror(start_folder.c_str());
}

const std::string &test_root()
{
    return root_folder;
}

std::string make_test_folder(const std::string &name)
{
    // The old folder goes first, so a name used twice starts empty. The path stands in single
    // quotes in the shell command, so a name may hold spaces but no single quote.
    std::string path = root_folder + "/" + name;
    std::string cmd = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
    if (system(cmd.c_str()) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

void copy_fixture_made_once(const std::string &name, const std::string &dest,
                            const std::function<void(const std::string &base)> &make)
{
    // Keeps the pid that made each fixture, not just a flag: a forked child inherits this map,
    // finds a pid other than its own and makes its own copy in a folder named after itself.
    static std::map<std::string, pid_t> made_by;
    const pid_t pid = getpid();
    const std::string folder = root_folder + "/made-once-" + std::to_string(pid) + "/" + name;
    struct stat st;
    if (made_by[name] != pid || stat((folder + "/f").c_str(), &st) != 0) {
        // Forgotten before the work starts, so when make throws, the next call begins again from
        // an empty folder instead of copying half a fixture.
        made_by.erase(name);
        if (system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "'").c_str()) != 0)
            throw std::runtime_error("cannot make " + folder);
        make(folder + "/f");
        made_by[name] = pid;
    }
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        throw std::runtime_error("cannot read " + folder);
    std::vector<std::string> made;
    while (dirent *e = readdir(dir))
        if (e->d_name[0] == 'f')
            made.push_back(e->d_name);
    closedir(dir);
    for (const std::string &entry : made) {
        // Dropping the leading f leaves the suffix: entry "f" goes to dest itself and "f.src" to
        // dest + ".src". The "/." in the copy takes the folder's contents, so they merge into a
        // folder that already exists.
        std::string to = dest + entry.substr(1);
        std::string cmd = "mkdir -p '" + to + "' && cp -r '" + folder + "/" + entry + "/.' '" + to + "/'";
        if (system(cmd.c_str()) != 0)
            throw std::runtime_error("cannot copy " + folder + "/" + entry + " to " + to);
    }
}

std::string tool_path(const std::string &name)
{
    return std::string(SORVANE_BINARY_DIR) + "/" + name;
}

// A tool's name as a path in the build tree; a path as it is.
static std::string program_path(const std::string &name)
{
    return name.find('/') == std::string::npos ? tool_path(name) : name;
}

static std::string read_fd(int fd)
{
    std::string data;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, (size_t)n);
    return data;
}

int run_command(const std::vector<std::string> &argv, std::string *out, std::string *err)
{
    // Both streams go to files, so the child cannot block on a full pipe while this process waits
    // for it. The names differ by pid alone, so one process must not run two commands at once
    // through here.
    std::string out_path = root_folder + "/.cmd-out-" + std::to_string(getpid());
    std::string err_path = root_folder + "/.cmd-err-" + std::to_string(getpid());
    std::string program = program_path(argv[0]);
    // The pointers borrow from program and argv, which must outlive the spawn; the list ends with
    // a null pointer.
    std::vector<char *> args;
    args.push_back(const_cast<char *>(program.c_str()));
    for (size_t i = 1; i < argv.size(); i++)
        args.push_back(const_cast<char *>(argv[i].c_str()));
    args.push_back(nullptr);
    // Spawned rather than forked: a fork copied the whole test process's
    // mappings for every tool run, only for the child to replace them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return 127; // as a shell gives for a program it cannot run
    int status = 0;
    waitpid(pid, &status, 0);
    int o = open(out_path.c_str(), O_RDONLY);
    int e = open(err_path.c_str(), O_RDONLY);
    std::string o_data = o >= 0 ? read_fd(o) : "";
    std::string e_data = e >= 0 ? read_fd(e) : "";
    if (o >= 0)
        close(o);
    if (e >= 0)
        close(e);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    if (out)
        *out = o_data;
    if (err)
        *err = e_data;
    // A command ended by a signal has no exit status and gives -1.
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// One FNV-1a step per byte: xor first, then multiply. The running value h goes in and comes out,
// so calls can be chained.
static uint64_t hash_bytes(uint64_t h, const void *data, size_t size)
{
    const uint8_t *p = (const uint8_t *)data;
    for (size_t i = 0; i < size; i++)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

static uint64_t hash_text(uint64_t h, const std::string &text)
{
    // The closing NUL is hashed as well, so the arguments "ab", "c" and "a", "bc" give different
    // values.
    return hash_bytes(h, text.c_str(), text.size() + 1);
}

static int copy_whole_file(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb");
    if (!in)
        return 0;
    FILE *out = fopen(to.c_str(), "wb");
    int ok = out != nullptr;
    char buffer[1 << 16];
    size_t n;
    while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0)
        ok = fwrite(buffer, 1, n, out) == n;
    // A read error ends the loop just as the end of the file does, and a write error may show up
    // only in fclose, so both are checked. A failed copy can leave a partial file at to.
    ok = ok && !ferror(in);
    fclose(in);
    if (out && fclose(out) != 0)
        ok = 0;
    return ok;
}

// The cache's name for a product: the tool as built (its size and time), then
// the arguments with the output and the inputs standing for their place, and
// the inputs' bytes, each hashed twice (two bases) into 128 bits.
static std::string cached_product_name(const std::string &program, const std::vector<std::string> &argv,
                                       const std::string &output, const std::vector<std::string> &inputs)
{
    // An empty name means the product cannot be cached, because the tool or one of the inputs is
    // not there to look at.
    struct stat st;
    if (stat(program.c_str(), &st) != 0)
        return "";
    char stamp[64];
    snprintf(stamp, sizeof stamp, "%llx.%llx.%lx", (unsigned long long)st.st_size,
             (unsigned long long)st.st_mtim.tv_sec, (long)st.st_mtim.tv_nsec);
    uint64_t h[2] = {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull};
    for (size_t a = 1; a < argv.size(); a++) {
        // Paths differ from run to run, so they must not reach the key. An input is matched as a
        // prefix and what follows it is kept: "/tmp/a/f29.png@20,10" with that file as input 0
        // becomes the marker for in0 followed by "@20,10".
        std::string arg = argv[a];
        if (arg == output)
            arg = "\x01out";
        for (size_t i = 0; i < inputs.size(); i++)
            if (arg.compare(0, inputs[i].size(), inputs[i]) == 0)
                arg = "\x01in" + std::to_string(i) + arg.substr(inputs[i].size());
        for (uint64_t &x : h)
            x = hash_text(x, arg);
    }
    for (const std::string &input : inputs) {
        if (stat(input.c_str(), &st) != 0)
            return "";
        const std::string bytes = read_test_file(input);
        for (uint64_t &x : h)
            x = hash_text(hash_text(x, std::to_string(bytes.size())), bytes);
    }
    std::string base = program.substr(program.rfind('/') + 1);
    char key[40];
    snprintf(key, sizeof key, "%016llx%016llx", (unsigned long long)h[0], (unsigned long long)h[1]);
    return base + "-" + stamp + "-" + key;
}

// A product's tool and stamp, the name up to its key: neither the stamp nor
// the key holds a '-', the tool's name may.
static std::string product_tool_and_stamp(const std::string &name, std::string *tool)
{
    // Splits from the right: "a-b-1.2.3-k" gives the tool "a-b" and returns "a-b-1.2.3". A name
    // with fewer than two dashes gives two empty strings.
    size_t stamp_end = name.rfind('-');
    if (stamp_end == std::string::npos || stamp_end == 0)
        return *tool = "";
    size_t tool_end = name.rfind('-', stamp_end - 1);
    if (tool_end == std::string::npos)
        return *tool = "";
    *tool = name.substr(0, tool_end);
    return name.substr(0, stamp_end);
}

// Lets go of the products of the tool as it was built before (another stamp).
static void forget_older_products(const std::string &cache, const std::string &name)
{
    std::string tool, entry_tool;
    const std::string stamped = product_tool_and_stamp(name, &tool);
    DIR *dir = opendir(cache.c_str());
    if (!dir)
        return;
    std::vector<std::string> older;
    // Names are collected first and unlinked after the folder is closed, so it does not change
    // while being read. Another process's ".part-<pid>" file has one dash more, so its tool part
    // includes the stamp, does not match and is left alone.
    while (dirent *e = readdir(dir)) {
        const std::string entry = e->d_name;
        if (product_tool_and_stamp(entry, &entry_tool) != stamped && entry_tool == tool)
            older.push_back(entry);
    }
    closedir(dir);
    for (const std::string &entry : older)
        unlink((cache + "/" + entry).c_str());
}

int run_cached_tool(const std::vector<std::string> &argv, const std::string &output,
                    const std::vector<std::string> &inputs, std::string *err)
{
    if (err)
        err->clear();
    const std::string program = program_path(argv[0]);
    const std::string cache = std::string(SORVANE_BINARY_DIR) + "/fixture-cache";
    const std::string name = cached_product_name(program, argv, output, inputs);
    const std::string kept = cache + "/" + name;
    // A copy that fails here, even halfway, falls through to the real run, which makes the output
    // anew.
    if (!name.empty() && copy_whole_file(kept, output))
        return 0;
    int status = run_command(argv, nullptr, err);
    if (status != 0 || name.empty())
        return status;
    // Written beside and renamed, so that a process reading the cache never
    // sees a product half written.
    mkdir(cache.c_str(), 0755);
    forget_older_products(cache, name);
    const std::string partial = kept + ".part-" + std::to_string(getpid());
    if (copy_whole_file(output, partial))
        rename(partial.c_str(), kept.c_str());
    // After a successful rename this path no longer exists and the call does nothing; otherwise it
    // removes the partial copy. Trouble with the cache does not change the status returned.
    unlink(partial.c_str());
    return status;
}

int spawn_command(const std::vector<std::string> &argv, const std::vector<std::string> &sets)
{
    // The parent returns here with the child's pid, or with -1 when the fork failed.
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    // putenv keeps the pointer it is given, so each string needs a copy that is not freed.
    for (const std::string &s : sets)
        putenv(strdup(s.c_str()));
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit skips the atexit handlers inherited from the parent; with exit, a program that cannot
    // be run would remove the parent's test root.
    _exit(127);
}

int wait_for_command(int pid, int ms)
{
    // Looks once before the first sleep, then every 20 ms: with ms 100 it looks six times, at 0 to
    // 100. Once an exit is seen the child is reaped and its pid may be reused, so it must not be
    // killed afterwards.
    for (int waited = 0; waited <= ms; waited += 20) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(20000);
    }
    return -1;
}

void kill_command(int pid)
{
    // kill with 0 signals the whole process group and with -1 every process it may reach, and -1
    // is what spawn_command returns when the fork fails.
    if (pid <= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

void write_test_file(const std::string &path, const std::string &data)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

std::string read_test_file(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    // A missing file reads the same as an empty one.
    if (!f)
        return "";
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        data.append(buffer, n);
    fclose(f);
    return data;
}

static std::mutex hang_guard_lock;
static std::condition_variable hang_guard_ended;
static std::thread hang_guard_thread;
static int hang_guard_on = 0;

HangGuard::HangGuard(const std::string &what, int seconds)
{
    // Set before the thread starts, or its first check could see the guard as already over. The
    // state is shared by the whole process: assigning to hang_guard_thread while an earlier
    // guard's thread is still joinable would terminate the program.
    hang_guard_on = 1;
    hang_guard_thread = std::thread([what, seconds] {
        std::unique_lock<std::mutex> hold(hang_guard_lock);
        // Gives false only when the time is up and the guard still stands; a wake-up without cause
        // just waits on.
        if (!hang_guard_ended.wait_for(hold, std::chrono::seconds(seconds), [] { return !hang_guard_on; })) {
            fprintf(stderr, "HANG: %s still runs after %d s\n", what.c_str(), seconds);
            fflush(stderr);
            _exit(1);
        }
    });
}

HangGuard::~HangGuard()
{
    {
        // The flag changes under the lock, so the notice cannot fall between the thread's check
        // and its sleep. The block ends before the join because the thread needs the lock to wake
        // up.
        std::lock_guard<std::mutex> hold(hang_guard_lock);
        hang_guard_on = 0;
    }
    hang_guard_ended.notify_all();
    hang_guard_thread.join();
}
