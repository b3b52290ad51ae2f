// install-game DIR: what the game's installer did for the settings. Creates
// the configuration key (or opens the existing one) and sets InstallDir to DIR
// made absolute; every other value is left as it is. Exit 0, or 1 with one
// line on standard error.
#include "platform/big5.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "shell/config.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// DIR as an absolute path without "." and ".." components: the real path
// when the folder exists, else the path as written below the current folder.
static int absolute_folder(const char *dir, std::string *out)
{
    char real[PATH_MAX];
    if (realpath(dir, real)) {
        *out = real;
        return 1;
    }
    std::string path = dir;
    if (path.empty())
        return 0;
    if (path[0] != '/') {
        std::string cwd;
        if (!get_current_directory(&cwd))
            return 0;
        path = cwd + "/" + path;
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find('/', i);
        if (j == std::string::npos)
            j = path.size();
        std::string part = path.substr(i, j - i);
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        i = j + 1;
    }
    out->clear();
    for (const std::string &part : parts)
        *out += "/" + part;
    if (out->empty())
        *out = "/";
    return 1;
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: install-game DIR\n");
        return 1;
    }
    std::string folder;
    if (!absolute_folder(argv[1], &folder)) {
        fprintf(stderr, "install-game: cannot make an absolute path of %s\n", argv[1]);
        return 1;
    }
    // The engine keeps InstallDir as Big5 text of at most 259 bytes.
    std::string big5 = utf8_to_big5(folder.c_str());
    if (big5_to_utf8(big5.c_str()) != folder) {
        fprintf(stderr, "install-game: %s cannot be written in Big5\n", folder.c_str());
        return 1;
    }
    if (big5.size() >= 260) {
        fprintf(stderr, "install-game: %s is longer than 259 bytes\n", folder.c_str());
        return 1;
    }
    RegistryKey *key = open_settings_key(CONFIG_KEY_SUBPATH);
    if (!key || !write_registry_value(key, "InstallDir", REGISTRY_SZ, big5.c_str(), (uint32_t)big5.size() + 1)) {
        close_registry_key(key);
        fprintf(stderr, "install-game: cannot open the settings of the game\n");
        return 1;
    }
    char path[512];
    settings_key_path(CONFIG_KEY_SUBPATH, path, sizeof path);
    if (!close_registry_key(key)) {
        fprintf(stderr, "install-game: cannot write %s\n", get_registry_key_file(path).c_str());
        return 1;
    }
    return 0;
}
