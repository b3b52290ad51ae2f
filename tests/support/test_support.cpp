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
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static std::string root_folder;
static std::string start_folder;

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
    char templ[] = "/tmp/sorvane-test-XXXXXX";
    char *dir = mkdtemp(templ);
    if (!dir) {
        perror("mkdtemp");
        exit(2);
    }
    root_folder = dir;
    char *cwd = getcwd(nullptr, 0);
    start_folder = cwd ? cwd : root_folder;
    free(cwd);
    atexit(remove_root);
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
    std::string path = root_folder + "/" + name;
    std::string cmd = "rm -rf '" + path + "' && mkdir -p '" + path + "'";
    if (system(cmd.c_str()) != 0)
        throw std::runtime_error("cannot make " + path);
    return path;
}

void copy_fixture_made_once(const std::string &name, const std::string &dest,
                            const std::function<void(const std::string &base)> &make)
{
    static std::map<std::string, pid_t> made_by;
    const pid_t pid = getpid();
    const std::string folder = root_folder + "/made-once-" + std::to_string(pid) + "/" + name;
    struct stat st;
    if (made_by[name] != pid || stat((folder + "/f").c_str(), &st) != 0) {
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
    std::string out_path = root_folder + "/.cmd-out-" + std::to_string(getpid());
    std::string err_path = root_folder + "/.cmd-err-" + std::to_string(getpid());
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(o, 1);
        dup2(e, 2);
        std::vector<char *> args;
        std::string program = argv[0].find('/') == std::string::npos ? tool_path(argv[0]) : argv[0];
        args.push_back(const_cast<char *>(program.c_str()));
        for (size_t i = 1; i < argv.size(); i++)
            args.push_back(const_cast<char *>(argv[i].c_str()));
        args.push_back(nullptr);
        execv(program.c_str(), args.data());
        _exit(127);
    }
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
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int spawn_command(const std::vector<std::string> &argv, const std::vector<std::string> &sets)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const std::string &s : sets)
        putenv(strdup(s.c_str()));
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int wait_for_command(int pid, int ms)
{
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
    hang_guard_on = 1;
    hang_guard_thread = std::thread([what, seconds] {
        std::unique_lock<std::mutex> hold(hang_guard_lock);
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
        std::lock_guard<std::mutex> hold(hang_guard_lock);
        hang_guard_on = 0;
    }
    hang_guard_ended.notify_all();
    hang_guard_thread.join();
}
