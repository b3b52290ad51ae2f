// The case-insensitive path resolver, the checked open of files to read,
// atomic writes and the XDG folders.
#include "platform/files.h"

#include "platform/big5.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <new>
#include <unistd.h>
#include <vector>

// Turns engine paths into paths on disk, and reads, writes and creates what they name.
// resolve_game_path splits an engine path, converts each component to UTF-8 and matches it folder
// by folder; the result can then go to the checked open, whose descriptor, stream and
// whole-contents forms share one test of kind and size. Writing goes through a temporary file and
// a rename, and a separate sweep clears temporaries left behind. No state is kept here, but
// relative paths depend on the process's current directory, which set_current_directory changes.
int ascii_lower(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The lengths are compared first, so a name that merely begins with the other does not match.
int equal_ignoring_ascii_case(const std::string &a, const char *b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return 0;
    for (size_t i = 0; i < n; i++)
        if (ascii_lower((unsigned char)a[i]) != ascii_lower((unsigned char)b[i]))
            return 0;
    return 1;
}

// Splits an engine path at '\' and '/' (not at a trail byte 0x5C).
static std::vector<std::string> split_engine_path(const char *path, int *absolute)
{
    std::vector<std::string> parts;
    std::string current;
    size_t len = strlen(path);
    *absolute = len > 0 && (path[0] == '/' || path[0] == '\\');
    for (size_t i = 0; i < len;) {
        size_t n = big5_char_bytes(path + i, len - i);
        if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
            // Empty components are dropped, so leading, doubled and trailing separators add
            // nothing: a//b/ gives a and b.
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            // A two-byte character is copied and stepped over as one, so a 0x5C in its second byte
            // never reaches the separator test.
            current.append(path + i, n);
        }
        i += n;
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

static int path_exists(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

int resolve_game_path(const char *path, std::string *out)
{
    int absolute = 0;
    std::vector<std::string> parts = split_engine_path(path, &absolute);
    std::string result;
    if (absolute)
        result.push_back('/');
    // Stays 1 while every component so far was matched. Once it is 0 the remaining names are
    // appended without looking at the disk.
    int found = 1;
    for (size_t i = 0; i < parts.size(); i++) {
        std::string name = big5_to_utf8(parts[i].c_str(), parts[i].size());
        std::string candidate = result;
        candidate += name;
        // The exact spelling wins when it exists, and the folder is read only when it does not.
        // For Data\FOO.DAT with data/foo.dat on disk, "Data" is replaced by "data", then "FOO.DAT"
        // is sought in "data/" and replaced in turn.
        if (found && !path_exists(candidate) && name != "." && name != "..") {
            // Look for the entry that differs only in ASCII letter case.
            std::string folder = result.empty() ? "." : result;
            DIR *dir = opendir(folder.c_str());
            int matched = 0;
            if (dir) {
                while (dirent *e = readdir(dir)) {
                    // The first match in the folder's own order is taken, so which of two names
                    // differing only in case wins is not fixed.
                    if (equal_ignoring_ascii_case(name, e->d_name)) {
                        candidate = result;
                        candidate += e->d_name;
                        matched = 1;
                        break;
                    }
                }
                closedir(dir);
            }
            if (!matched)
                found = 0;
        }
        result = candidate;
        if (i + 1 < parts.size())
            result.push_back('/');
    }
    // An empty path means the current folder; a path of separators alone has already become "/".
    if (parts.empty() && !absolute)
        result.assign(1, '.');
    *out = result;
    // The last look is still needed: a folder can list a link whose target is gone, which matches
    // by name but does not exist for stat.
    return found && path_exists(result);
}

// ENOENT and ENOTDIR say that nothing is there; every other failure is a
// file that is there and cannot be read.
static int check_of_failure(int error)
{
    return error == ENOENT || error == ENOTDIR ? FILE_CHECK_MISSING : FILE_CHECK_DAMAGED;
}

// The sign is tested before the cast, because a negative size would turn into a huge unsigned one.
// A file of exactly max_bytes passes.
static int is_checked_kind(const struct stat &st, uint64_t max_bytes)
{
    return S_ISREG(st.st_mode) && st.st_size >= 0 && (uint64_t)st.st_size <= max_bytes;
}

int open_checked_descriptor(const std::string &native_path, uint64_t max_bytes, int *fd, uint64_t *size)
{
    *fd = -1;
    *size = 0;
    // A look first, so that a device is never opened at all.
    struct stat st;
    if (stat(native_path.c_str(), &st) != 0)
        return check_of_failure(errno);
    if (!is_checked_kind(st, max_bytes))
        return FILE_CHECK_DAMAGED;
    // The name may stand for a FIFO by now: the open does not wait, and what
    // was opened is checked again.
    int opened = open(native_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (opened < 0)
        return check_of_failure(errno);
    // O_NONBLOCK was wanted for the open alone. It is taken off again while the other flags are
    // kept, so that later reads block as callers expect.
    int flags = fcntl(opened, F_GETFL);
    if (fstat(opened, &st) != 0 || !is_checked_kind(st, max_bytes) || flags < 0 ||
        fcntl(opened, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        // From here the descriptor is open, so a refusal has to close it; *fd is still -1 for the
        // caller.
        close(opened);
        return FILE_CHECK_DAMAGED;
    }
    *fd = opened;
    *size = (uint64_t)st.st_size;
    return FILE_CHECK_OK;
}

FILE *open_checked_file(const std::string &native_path, uint64_t max_bytes, uint64_t *size, int *check)
{
    int fd = -1;
    uint64_t bytes = 0;
    int result = open_checked_descriptor(native_path, max_bytes, &fd, &bytes);
    FILE *f = nullptr;
    if (result == FILE_CHECK_OK) {
        // On success the stream owns fd, and fclose closes both. When fdopen fails, fd is still
        // ours to close.
        f = fdopen(fd, "rb");
        if (!f) {
            close(fd);
            result = FILE_CHECK_DAMAGED;
        }
    }
    if (check)
        *check = result;
    if (size)
        *size = f ? bytes : 0;
    return f;
}

int read_checked_file(const std::string &native_path, uint64_t max_bytes, std::string *data)
{
    data->clear();
    int fd = -1;
    uint64_t size = 0;
    int result = open_checked_descriptor(native_path, max_bytes, &fd, &size);
    if (result != FILE_CHECK_OK)
        return result;
    try {
        // The size is only a hint for the allocation; the loop reads until the end of the file,
        // wherever that now is.
        data->reserve((size_t)size);
        char buffer[65536];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                break;
            // A read error, or a file that grew past its bound while read.
            if (n < 0 || (uint64_t)n > max_bytes - data->size()) {
                result = FILE_CHECK_DAMAGED;
                break;
            }
            data->append(buffer, (size_t)n);
        }
    } catch (const std::bad_alloc &) {
        result = FILE_CHECK_DAMAGED;
    }
    close(fd);
    // Swapping with an empty string gives back the memory as well as the partial contents, which
    // clear() need not do.
    if (result != FILE_CHECK_OK)
        std::string().swap(*data);
    return result;
}

FILE *open_game_file(const char *path, uint64_t max_bytes, int *check)
{
    std::string native;
    if (!resolve_game_path(path, &native)) {
        if (check)
            *check = FILE_CHECK_MISSING;
        return nullptr;
    }
    return open_checked_file(native, max_bytes, nullptr, check);
}

// The walk goes by whole Big5 characters, so a separator's byte value inside a pair does not
// refuse the name.
int is_plain_file_name(const char *name)
{
    size_t len = strlen(name);
    if (len == 0 || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return 0;
    for (size_t i = 0; i < len;) {
        size_t n = big5_char_bytes(name + i, len - i);
        if (n == 1 && (name[i] == '/' || name[i] == '\\' || name[i] == ':'))
            return 0;
        i += n;
    }
    return 1;
}

int write_file_atomically(const std::string &native_path, const void *data, size_t size)
{
    // The temporary lies in the target's own folder, since rename cannot cross file systems.
    // is_write_temporary knows this name pattern, so the two must change together.
    std::string temp = native_path + ".tmp-XXXXXX";
    // mkstemp writes the chosen letters into its argument, so it needs a writable, terminated
    // copy.
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    int fd = mkstemp(templ.data());
    if (fd < 0)
        return 0;
    const char *p = static_cast<const char *>(data);
    size_t left = size;
    int ok = 1;
    while (left > 0) {
        ssize_t w = write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            ok = 0;
            break;
        }
        // write may take fewer bytes than asked; the loop goes on from where it stopped.
        p += w;
        left -= (size_t)w;
    }
    // The contents must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (ok && fsync(fd) != 0)
        ok = 0;
    // The close happens even after a failed write, and its own error also counts as a failure.
    if (close(fd) != 0)
        ok = 0;
    if (ok) {
        struct stat st;
        ok = stat(templ.data(), &st) == 0 && (size_t)st.st_size == size;
    }
    // The temporary file is made 0600; the kept file is readable like any other.
    if (ok)
        chmod(templ.data(), 0644);
    if (ok && rename(templ.data(), native_path.c_str()) != 0)
        ok = 0;
    if (!ok) {
        unlink(templ.data());
        return 0;
    }
    // The rename lasts only once the folder is on disk too. The new file is in
    // place by now, so a folder that cannot be synced is not a failed write.
    size_t slash = native_path.rfind('/');
    // "save/a.dat" gives "save", "/a.dat" gives "/" and "a.dat" gives ".".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native_path.substr(0, slash);
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 1;
}

// The name write_file_atomically gives its temporary: the kept file's name,
// ".tmp-" and mkstemp's six letters or digits. 1 with the kept name's length.
static int is_write_temporary(const char *name, size_t *base_length)
{
    static const char MARK[] = ".tmp-";
    const size_t mark = sizeof MARK - 1, suffix = 6;
    size_t n = strlen(name);
    // The <= also refuses a name with nothing before the mark. "a.sav.tmp-Ab12Cd" has 16
    // characters, so 16 - 6 - 5 leaves a base of 5, "a.sav".
    if (n <= mark + suffix || memcmp(name + n - suffix - mark, MARK, mark) != 0)
        return 0;
    for (size_t i = n - suffix; i < n; i++) {
        unsigned char c = (unsigned char)name[i];
        if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z'))
            return 0;
    }
    *base_length = n - suffix - mark;
    return 1;
}

int remove_write_temporaries(const std::string &native_folder, int (*is_kept_file)(const char *name))
{
    DIR *dir = opendir(native_folder.c_str());
    if (!dir)
        return 0;
    // Paths are gathered first and removed after closedir, so the folder does not change while it
    // is being read.
    std::vector<std::string> stale;
    while (dirent *e = readdir(dir)) {
        size_t base = 0;
        if (!is_write_temporary(e->d_name, &base))
            continue;
        std::string kept(e->d_name, base);
        std::string path = native_folder + "/" + e->d_name;
        struct stat st;
        // lstat does not follow links, so a link that bears such a name is left alone.
        if (is_kept_file(kept.c_str()) && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            stale.push_back(path);
    }
    closedir(dir);
    int removed = 0;
    for (const std::string &path : stale)
        removed += unlink(path.c_str()) == 0;
    return removed;
}

int make_directory(const std::string &native_path)
{
    if (mkdir(native_path.c_str(), 0755) == 0)
        return 1;
    struct stat st;
    // A folder that is already there counts as success, also through a link; a plain file of that
    // name does not.
    return errno == EEXIST && stat(native_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int make_directories(const std::string &native_path)
{
    // Starting at 1 skips the root's slash. "/a/b/c" makes "/a", "/a/b" and then, after the loop,
    // the whole path. Folders made before a failure stay.
    for (size_t i = 1; i < native_path.size(); i++) {
        if (native_path[i] == '/' && !make_directory(native_path.substr(0, i)))
            return 0;
    }
    return make_directory(native_path);
}

// An empty HOME counts as unset, and the user database is asked instead.
static std::string get_home()
{
    const char *home = getenv("HOME");
    if (home && home[0])
        return home;
    struct passwd *pw = getpwuid(getuid());
    if (pw && pw->pw_dir)
        return pw->pw_dir;
    return "";
}

static std::string get_xdg_folder(const char *variable, const char *fallback)
{
    const char *value = getenv(variable);
    // Only an absolute value is accepted; a relative one is passed over as if the variable were
    // unset.
    if (value && value[0] == '/')
        return value;
    std::string home = get_home();
    // Without this test the fallback alone would name a folder at the root, such as "/.config".
    if (home.empty())
        return "";
    return home + fallback;
}

std::string get_config_home()
{
    return get_xdg_folder("XDG_CONFIG_HOME", "/.config");
}

std::string get_data_home()
{
    return get_xdg_folder("XDG_DATA_HOME", "/.local/share");
}

// Unlike the other two folders this needs no home, so it is never empty.
std::string get_runtime_dir()
{
    const char *value = getenv("XDG_RUNTIME_DIR");
    if (value && value[0] == '/')
        return value;
    return "/tmp";
}

int get_current_directory(std::string *out)
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer))
        return 0;
    *out = buffer;
    return 1;
}

// The path may resolve to a plain file; chdir then fails and the result is 0. A change holds for
// the whole process.
int set_current_directory(const char *path)
{
    std::string native;
    if (!resolve_game_path(path, &native))
        return 0;
    return chdir(native.c_str()) == 0;
}
