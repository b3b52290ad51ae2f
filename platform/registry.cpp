// Registry keys as INI files read through inih; see registry.h for the format.
#include "platform/registry.h"

#include "platform/big5.h"
#include "platform/files.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <ini.h>
#include <string>
#include <vector>

struct RegistryValue {
    std::string name;
    uint32_t type = 0;
    std::string bytes;
    std::string text; // lines read so far (before decoding)
    int broken = 0;
};

struct RegistryKey {
    std::string path;
    std::string key_path;
    std::vector<RegistryValue> values;
    int dirty = 0;
};

static RegistryValue *find_value(RegistryKey *key, const char *name)
{
    for (RegistryValue &v : key->values)
        if (equal_ignoring_ascii_case(v.name, name))
            return &v;
    return nullptr;
}

std::string get_registry_key_file(const char *key_path)
{
    std::string home = get_config_home();
    if (home.empty())
        return "";
    const char *rest = key_path;
    if (strncasecmp(rest, "software\\", 9) == 0)
        rest += 9;
    std::string engine_path = home + "/" + rest + ".ini";
    std::string native;
    resolve_game_path(engine_path.c_str(), &native);
    return native;
}

static int hex_digit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes the gathered text of one value into its type and bytes.
static int decode_value(RegistryValue *v)
{
    const std::string &t = v->text;
    if (t.compare(0, 6, "dword:") == 0) {
        std::string digits = t.substr(6);
        if (digits.empty() || digits.size() > 8)
            return 0;
        uint32_t n = 0;
        for (char c : digits) {
            int d = hex_digit((unsigned char)c);
            if (d < 0)
                return 0;
            n = n * 16 + (uint32_t)d;
        }
        v->type = REGISTRY_DWORD;
        v->bytes.clear();
        for (int i = 0; i < 4; i++)
            v->bytes.push_back((char)((n >> (8 * i)) & 0xff));
        return 1;
    }
    if (t.compare(0, 4, "hex:") == 0) {
        v->type = REGISTRY_BINARY;
        v->bytes.clear();
        int high = -1;
        for (size_t i = 4; i < t.size(); i++) {
            int c = (unsigned char)t[i];
            if (c == ',' || c == ' ' || c == '\t') {
                if (high >= 0)
                    return 0;
                continue;
            }
            int d = hex_digit(c);
            if (d < 0)
                return 0;
            if (high < 0) {
                high = d;
            } else {
                v->bytes.push_back((char)(high * 16 + d));
                high = -1;
            }
        }
        return high < 0;
    }
    if (t.compare(0, 3, "sz:") == 0) {
        std::string utf8;
        for (size_t i = 3; i < t.size(); i++) {
            if (t[i] == '%') {
                if (i + 2 >= t.size())
                    return 0;
                int h = hex_digit((unsigned char)t[i + 1]);
                int l = hex_digit((unsigned char)t[i + 2]);
                if (h < 0 || l < 0)
                    return 0;
                utf8.push_back((char)(h * 16 + l));
                i += 2;
            } else {
                utf8.push_back(t[i]);
            }
        }
        // The text ends at its terminator, as a written string is stored and
        // as the rewrite keeps it: an escaped NUL ends it here too.
        utf8.resize(strnlen(utf8.c_str(), utf8.size()));
        v->type = REGISTRY_SZ;
        v->bytes = utf8_to_big5(utf8.c_str(), utf8.size());
        v->bytes.push_back('\0');
        return 1;
    }
    return 0;
}

// A name the file's lines can hold: not empty and free of the characters
// that end or start a name, a comment or a section. A line of another name
// in a file edited by hand is no value: written back, an empty name would
// begin with a blank and be read as the previous value's continuation.
static int is_value_name(const char *name)
{
    if (!name[0])
        return 0;
    for (const char *p = name; *p; p++)
        if (*p == '=' || *p == ':' || *p == ';' || *p == '#' || *p == '[' || (unsigned char)*p < 0x21)
            return 0;
    return 1;
}

static int handle_ini_line(void *user, const char *, const char *name, const char *value)
{
    RegistryKey *key = static_cast<RegistryKey *>(user);
    if (!is_value_name(name))
        return 1;
    RegistryValue *v = find_value(key, name);
    if (!v) {
        key->values.push_back(RegistryValue());
        v = &key->values.back();
        v->name = name;
    }
    // A continuation line (or a repeated name) adds to the text gathered so far.
    v->text += value;
    return 1;
}

// The settings file's bytes as read, handed to inih line by line.
struct SettingsText {
    std::string bytes;
    size_t at = 0;
};

// fgets over the bytes read: up to and with the next newline, at most
// size - 1 bytes, NUL bytes taken as they come; null at the end.
static char *read_settings_line(char *line, int size, void *stream)
{
    SettingsText *text = static_cast<SettingsText *>(stream);
    if (size < 2 || text->at >= text->bytes.size())
        return nullptr;
    size_t n = 0;
    while (n < (size_t)size - 1 && text->at < text->bytes.size()) {
        char c = text->bytes[text->at++];
        line[n++] = c;
        if (c == '\n')
            break;
    }
    line[n] = '\0';
    return line;
}

RegistryKey *open_registry_key(const char *key_path, int create)
{
    std::string path = get_registry_key_file(key_path);
    if (path.empty())
        return nullptr;
    RegistryKey *key = new RegistryKey;
    key->path = path;
    key->key_path = key_path;
    // The whole file first: a read that fails or a file that grows past the
    // bound is a damaged key, not the end of its lines.
    SettingsText text;
    int check = read_checked_file(path, SETTINGS_FILE_MAX_BYTES, &text.bytes);
    if (check == FILE_CHECK_DAMAGED) {
        delete key;
        return nullptr;
    }
    if (check == FILE_CHECK_MISSING) {
        if (!create) {
            delete key;
            return nullptr;
        }
        key->dirty = 1; // a created key exists once it is closed
        return key;
    }
    int r = ini_parse_stream(read_settings_line, &text, handle_ini_line, key);
    if (r < 0) {
        delete key;
        return nullptr;
    }
    // Values that do not decode read as missing; the rest of the key stands.
    for (RegistryValue &v : key->values)
        v.broken = !decode_value(&v);
    return key;
}

int registry_key_exists(const char *key_path)
{
    std::string path = get_registry_key_file(key_path);
    if (path.empty())
        return 0;
    FILE *f = open_checked_file(path, SETTINGS_FILE_MAX_BYTES, nullptr, nullptr);
    if (!f)
        return 0;
    fclose(f);
    return 1;
}

int read_registry_value(RegistryKey *key, const char *name, uint32_t *type, void *data,
                        uint32_t capacity, uint32_t *size)
{
    if (!key || !name)
        return REGISTRY_MISSING;
    RegistryValue *v = find_value(key, name);
    if (!v || v->broken)
        return REGISTRY_MISSING;
    if (type)
        *type = v->type;
    if (size)
        *size = (uint32_t)v->bytes.size();
    if (!data)
        return REGISTRY_READ;
    if (v->bytes.size() > capacity)
        return REGISTRY_TOO_LONG;
    memcpy(data, v->bytes.data(), v->bytes.size());
    return REGISTRY_READ;
}

int write_registry_value(RegistryKey *key, const char *name, uint32_t type, const void *data, uint32_t size)
{
    if (!key || !name || !is_value_name(name) || (!data && size))
        return 0;
    if (type != REGISTRY_SZ && type != REGISTRY_BINARY && type != REGISTRY_DWORD)
        return 0;
    if (type == REGISTRY_DWORD && size != 4)
        return 0;
    RegistryValue *v = find_value(key, name);
    if (!v) {
        key->values.push_back(RegistryValue());
        v = &key->values.back();
        v->name = name;
    }
    v->type = type;
    v->bytes.assign(static_cast<const char *>(data), size);
    if (type == REGISTRY_SZ) {
        // Stored with exactly one terminator, as a string value is read back.
        size_t end = v->bytes.find('\0');
        if (end != std::string::npos)
            v->bytes.resize(end);
        v->bytes.push_back('\0');
    }
    v->broken = 0;
    key->dirty = 1;
    return 1;
}

// Splits one encoded value into lines that stay well below inih's line limit.
static void append_value_lines(std::string *out, const std::string &name, const std::vector<std::string> &tokens)
{
    const size_t line_room = 120;
    std::string line = name + " = ";
    size_t used = 0;
    for (size_t i = 0; i < tokens.size(); i++) {
        if (used + tokens[i].size() > line_room && used > 0) {
            *out += line + "\n";
            line = "    ";
            used = 0;
        }
        line += tokens[i];
        used += tokens[i].size();
    }
    *out += line + "\n";
}

static std::vector<std::string> encode_value(const RegistryValue &v)
{
    std::vector<std::string> tokens;
    char buf[16];
    if (v.type == REGISTRY_DWORD) {
        uint32_t n = 0;
        for (int i = 0; i < 4; i++)
            n |= (uint32_t)(unsigned char)v.bytes[i] << (8 * i);
        snprintf(buf, sizeof buf, "dword:%08x", n);
        tokens.push_back(buf);
    } else if (v.type == REGISTRY_BINARY) {
        tokens.push_back("hex:");
        for (size_t i = 0; i < v.bytes.size(); i++) {
            snprintf(buf, sizeof buf, i + 1 < v.bytes.size() ? "%02x," : "%02x", (unsigned char)v.bytes[i]);
            tokens.push_back(buf);
        }
    } else {
        tokens.push_back("sz:");
        std::string text = v.bytes.substr(0, v.bytes.find('\0'));
        std::string utf8 = big5_to_utf8(text.c_str(), text.size());
        for (size_t i = 0; i < utf8.size();) {
            unsigned char c = (unsigned char)utf8[i];
            size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (i + n > utf8.size())
                n = utf8.size() - i;
            // Spaces are escaped so that line splitting and inih's trimming keep them.
            if (c < 0x21 || c == 0x7f || c == '%' || c == ';' || c == '#') {
                snprintf(buf, sizeof buf, "%%%02X", c);
                tokens.push_back(buf);
            } else {
                tokens.push_back(utf8.substr(i, n));
            }
            i += n;
        }
    }
    return tokens;
}

int close_registry_key(RegistryKey *key)
{
    if (!key)
        return 0;
    int ok = 1;
    if (key->dirty) {
        std::string out = "; " + key->key_path + "\n";
        for (const RegistryValue &v : key->values)
            if (!v.broken)
                append_value_lines(&out, v.name, encode_value(v));
        size_t slash = key->path.rfind('/');
        if (slash != std::string::npos && slash > 0)
            make_directories(key->path.substr(0, slash));
        ok = write_file_atomically(key->path, out.data(), out.size());
    }
    delete key;
    return ok;
}
