// Shared helpers of the tests: the per-process environment, temporary
// folders, and running the project's tools and program.
#pragma once
#include <functional>
#include <string>
#include <vector>

// Headless SDL drivers and fresh XDG folders under a temporary root; called by
// the test main before any test runs.
void prepare_test_environment();

// Points HOME and the XDG config, data and runtime folders at the test root's
// "home", "config", "data" and "runtime", emptied (settings files, saves and
// the instance lock start over).
void use_fresh_user_folders();

// Makes the folder the test process started in the current directory again
// (a game makes its install folder the current one).
void return_to_start_folder();

// The temporary root of this test process (removed at exit).
const std::string &test_root();

// A new empty folder under the test root.
std::string make_test_folder(const std::string &name);

// Copies into dest a fixture that only the project's tools write and that is
// the same on every call, made by make(base) once per process: make writes the
// folder base and may write folders beside it named base plus a suffix
// (base.src, ...), which are copied beside dest with the same suffixes,
// merging with what is already there. A forked child makes its own.
void copy_fixture_made_once(const std::string &name, const std::string &dest,
                            const std::function<void(const std::string &base)> &make);

// Path of a built tool or program ("arc", "sorvane", ...).
std::string tool_path(const std::string &name);

// Runs a command (argv[0] is a tool name or a path), capturing standard output
// and standard error; returns the exit status (or -1 when it could not run).
int run_command(const std::vector<std::string> &argv, std::string *out = nullptr, std::string *err = nullptr);

// As run_command for a tool whose one product is the file output, made from
// its arguments and the bytes of the files inputs alone (the fixtures'
// encoders, assemblers and generators): a product the same tool, as built
// now, already made from the same arguments and bytes is copied from a cache
// in the build tree instead, shared by every test process. Only a run that
// succeeds is kept; nothing is captured on a copy.
int run_cached_tool(const std::vector<std::string> &argv, const std::string &output,
                    const std::vector<std::string> &inputs = {}, std::string *err = nullptr);

// Starts argv (found on the PATH unless it names a path) with the environment
// changed by sets ("NAME=value") and standard output to /dev/null, and
// returns at once with the child's pid.
int spawn_command(const std::vector<std::string> &argv, const std::vector<std::string> &sets = {});

// Waits up to ms for a spawned child: its exit status, or -1 when it still
// runs or was ended by a signal.
int wait_for_command(int pid, int ms);

// Kills a spawned child (SIGKILL) and reaps it; nothing for pid <= 0.
void kill_command(int pid);

// Writes and reads whole files (native paths).
void write_test_file(const std::string &path, const std::string &data);
std::string read_test_file(const std::string &path);

// Turns a hang into a failure: when the guard still stands seconds after it
// was made, the test process prints what was running and ends with status 1
// (a test that would otherwise wait for ever fails in its place). One guard
// at a time; it ends with its scope, also when an assertion returns early.
class HangGuard {
public:
    HangGuard(const std::string &what, int seconds);
    ~HangGuard();
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;
};
