// The checks with their record of lookups, and the report: per failed check
// what needed it, each file no lookup found with the archives the engine
// looked in (and any other archive of the folder that holds it), or the file
// that was found but could not be read.
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <map>
#include <vector>

#include "archive/archive.h"
#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "platform/big5.h"
#include "platform/files.h"
#include "tools/gamecheck/gamecheck.h"

struct Lookup {
    std::string archive; // "" for a loose file
    std::string name;
    int found;
};

struct FailedCheck {
    std::string need;
    int more_needs;
    std::vector<std::string> lines;
};

static std::vector<Lookup> lookups;
static std::map<std::string, int> checked; // key -> index into failures, or -1 when it passed
static std::vector<FailedCheck> failures;
static std::vector<std::string> problems;
static std::vector<std::string> notes;

static void note_lookup(const char *archive_name, const char *entry_name, int found)
{
    lookups.push_back({archive_name ? archive_name : "", entry_name ? entry_name : "", found});
}

std::string lower_name(const std::string &name)
{
    std::string out = name;
    for (char &c : out)
        c = (char)ascii_lower((unsigned char)c);
    return out;
}

static std::string shown(const std::string &big5)
{
    return big5_to_utf8(big5.c_str());
}

static std::string place_name(const std::string &archive)
{
    return archive.empty() ? "the install folder" : archive;
}

// The archives of the install folder, as the names on disk give them (Big5).
static std::vector<std::string> folder_archives()
{
    std::vector<std::string> out;
    DIR *d = opendir(".");
    if (!d)
        return out;
    while (dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && lower_name(name.substr(name.size() - 4)) == ".arc")
            out.push_back(utf8_to_big5(name.c_str()));
    }
    closedir(d);
    return out;
}

// The other places of the folder that hold name: archives the lookups did
// not look in, and the loose file when none was looked for.
static std::vector<std::string> other_places(const std::string &name, const std::vector<std::string> &looked)
{
    std::vector<std::string> out;
    auto was_looked = [&](const std::string &place) {
        for (const std::string &l : looked)
            if (lower_name(l) == lower_name(place))
                return 1;
        return 0;
    };
    for (const std::string &archive : folder_archives()) {
        if (was_looked(archive))
            continue;
        ArchiveEntry entry = open_archive_entry(archive.c_str(), name.c_str(), nullptr);
        if (entry.file)
            out.push_back(archive);
        close_archive_entry(&entry);
    }
    std::string native;
    if (!was_looked("") && resolve_game_path(name.c_str(), &native))
        out.push_back("");
    return out;
}

static std::string join_places(const std::vector<std::string> &places)
{
    std::string out;
    for (size_t i = 0; i < places.size(); i++)
        out += (i ? ", " : "") + place_name(places[i]);
    return out;
}

// Where a name was looked for and where it was found.
struct NamePlaces {
    std::string spelled;
    std::vector<std::string> looked, found;
};

static void add_place(std::vector<std::string> *places, const std::string &archive)
{
    for (const std::string &p : *places)
        if (lower_name(p) == lower_name(archive))
            return;
    places->push_back(archive);
}

// The line of a name no lookup found.
static std::string missing_line(const NamePlaces &n)
{
    std::string line = "missing " + shown(n.spelled) + ": looked in " + join_places(n.looked);
    std::vector<std::string> elsewhere = other_places(n.spelled, n.looked);
    if (!elsewhere.empty())
        line += "; it is in " + join_places(elsewhere) + ", where the engine does not look for it";
    return line;
}

// The lines of a failed check from its lookups. A PNG twin is only ever an
// alternative to its ".gux", and a name looked for in the patch archive
// alone only chose the archive of another file (as a ".fil" goes where its
// ".gux" would), so neither is missing in its own right.
static std::vector<std::string> describe_failure(const char *failed)
{
    std::vector<std::string> order;
    std::map<std::string, NamePlaces> names;
    for (const Lookup &l : lookups) {
        std::string key = lower_name(l.name);
        if (!names.count(key)) {
            order.push_back(key);
            names[key].spelled = l.name;
        }
        add_place(&names[key].looked, l.archive);
        if (l.found)
            add_place(&names[key].found, l.archive);
    }
    std::string failed_key = lower_name(failed);
    std::vector<std::string> lines;
    for (const std::string &key : order) {
        const NamePlaces &n = names[key];
        int twin = key.size() > 4 && key.compare(key.size() - 4, 4, ".png") == 0;
        int routing_only = n.looked.size() == 1 && lower_name(n.looked[0]) == lower_name(IMAGE_PATCH_ARCHIVE);
        if (n.found.empty() && !twin && (!routing_only || key == failed_key))
            lines.push_back(missing_line(n));
    }
    if (!lines.empty())
        return lines;
    if (!names.count(failed_key))
        return {"refused " + shown(failed) + ": not a name the engine opens (too long, or not a plain file name)"};
    return {"cannot read " + shown(failed) + " as the engine reads it (found in " +
            join_places(names[failed_key].found) + ")"};
}

int check_needed(const std::string &key, const std::string &need, const std::function<int(char *failed)> &check)
{
    auto it = checked.find(key);
    if (it != checked.end()) {
        if (it->second >= 0)
            failures[(size_t)it->second].more_needs++;
        return it->second < 0;
    }
    char failed[CHECKED_NAME_BYTES] = "";
    lookups.clear();
    archive_lookup_observer = note_lookup;
    int ok = check(failed);
    archive_lookup_observer = nullptr;
    if (ok) {
        checked[key] = -1;
        return 1;
    }
    checked[key] = (int)failures.size();
    failures.push_back({need, 0, describe_failure(failed)});
    return 0;
}

void report_problem(const std::string &text)
{
    problems.push_back(text);
}

void report_note(const std::string &text)
{
    notes.push_back(text);
}

int print_report()
{
    for (const std::string &note : notes)
        printf("note: %s\n", note.c_str());
    for (const std::string &problem : problems)
        printf("%s\n", problem.c_str());
    for (const FailedCheck &f : failures) {
        std::string need = f.need;
        if (f.more_needs > 0)
            need += ", and " + std::to_string(f.more_needs) + " more";
        for (const std::string &line : f.lines)
            printf("%s (for %s)\n", line.c_str(), need.c_str());
    }
    return (int)(problems.size() + failures.size());
}
