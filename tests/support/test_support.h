// Shared helpers of the tests: the per-process environment, temporary
// folders, and running the project's tools and program.
#pragma once
#include <string>
#include <vector>

// Headless SDL drivers and fresh XDG folders under a temporary root; called by
// the test main before any test runs.
void prepare_test_environment();

// The temporary root of this test process (removed at exit).
const std::string &test_root();

// A new empty folder under the test root.
std::string make_test_folder(const std::string &name);

// Path of a built tool or program ("arc", "sorvane", ...).
std::string tool_path(const std::string &name);

// Runs a command (argv[0] is a tool name or a path), capturing standard output
// and standard error; returns the exit status (or -1 when it could not run).
int run_command(const std::vector<std::string> &argv, std::string *out = nullptr, std::string *err = nullptr);

// Writes and reads whole files (native paths).
void write_test_file(const std::string &path, const std::string &data);
std::string read_test_file(const std::string &path);
