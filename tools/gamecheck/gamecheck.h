// The game checker: a game folder checked as the engine reads it. The
// engine's own checks of what each loader would read run one by one while
// the archive openers tell the checker every lookup they make, so a file that
// is not found is reported with the places the engine looked in.
#pragma once
#include <functional>
#include <string>

// Runs check once per key (later calls with the same key only count as more
// needs). check gets a buffer of CHECKED_NAME_BYTES for the name of the file
// that failed and returns 1 when everything it reads is there and readable.
// need says what reads the file ("START.ryk at 120: sprite"). 1 when it passed.
int check_needed(const std::string &key, const std::string &need, const std::function<int(char *failed)> &check);

// A problem that is no lookup (a script that does not decode): printed as it is.
void report_problem(const std::string &text);

// A remark that does not fail the check (an optional file that is not there).
void report_note(const std::string &text);

// Prints every failed check with what needed it, the missing files and where
// they were looked for; returns how many problems there were.
int print_report();

// Walks every compiled script of the install folder (the current directory)
// through the interpreter's decoder and checks what its instructions name.
// Selections of numbered interface files the scripts make (window skins,
// screen frames, transition types) are noted for check_interface_files.
void check_scripts();

// Checks the table of files the engine reads by fixed name, with the
// selections the scripts made.
void check_interface_files();

// A value a script gives a selector (a script variable, or the transition
// type): noted by check_scripts.
void note_selection(int selector, int value);

// The key text of a name: its ASCII letters in lower case.
std::string lower_name(const std::string &name);
