// Image loading into planes, colour planes and masks, the colour filters and
// the mask darkening, and the ".fil" occlusion reader and writer.
// Owns the filter tables colour_filters and mask_darkenings.
#include "archive/image_loader.h"

#include "archive/little_endian.h"
#include "archive/lzss.h"
#include "archive/png_image.h"
#include "graphics/planes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// The numbered colour filters: the parameters of apply_channel_gamma, or a
// fill of every byte (black or white).
struct ColourFilter {
    int filter;
    int red_k, green_k, blue_k;
    int offset;
    int fill; // -1: none
};

static const ColourFilter colour_filters[] = {
    {1, 0, 0, 0, -10, -1},
    {2, 15, 0, 0, 0, -1}, // red ^ (0.5 ^ 0.15)
    {3, 40, 0, 0, 10, -1},
    {4, 0, 0, 10, -10, -1},
    {5, 0, 0, 25, -25, -1},
    {6, 0, 0, 25, -40, -1},
    {7, 0, 0, 10, -5, -1},
    {8, 0, 0, 15, -40, -1},
    {14, 0, 0, 0, 0, 0},
    {15, 0, 0, 0, 0, 255},
    {16, 0, 0, 20, 10, -1},
    {17, 40, 0, 0, 10, -1},
    {18, -55, 100, -53, -40, -1},
    {19, -55, 100, -53, -40, -1},
    {20, -55, 100, -53, -40, -1},
};

// Mask darkening by filter number.
struct MaskDarkening {
    int filter;
    double factor;
};

static const MaskDarkening mask_darkenings[] = {
    {9, 0.8}, {10, 0.7}, {11, 0.6}, {12, 0.4}, {13, 0.3}, {17, 0.3},
};

void apply_channel_gamma(int width, int height, int red_k, int green_k, int blue_k, int offset, uint8_t *planes)
{
    if (width <= 0 || height <= 0)
        return;
    size_t plane = (size_t)width * (size_t)height;
    const int ks[3] = {blue_k, green_k, red_k}; // the planes' order
    for (int c = 0; c < 3; c++) {
        if (ks[c] == 0 && offset == 0)
            continue;
        // The formula once per byte value, then a table lookup per pixel.
        uint8_t table[256];
        double exponent = pow(0.5, ks[c] / 100.0);
        for (int v = 0; v < 256; v++) {
            int t = ks[c] != 0 ? (int)(255.0 * pow(v / 255.0, exponent)) : v;
            if (offset != 0)
                t = t + offset < 0 ? 0 : t + offset > 255 ? 255 : t + offset;
            table[v] = (uint8_t)t;
        }
        uint8_t *p = planes + c * plane;
        for (size_t i = 0; i < plane; i++)
            p[i] = table[p[i]];
    }
}

void apply_colour_filter(int filter, int width, int height, uint8_t *planes)
{
    for (const ColourFilter &f : colour_filters) {
        if (f.filter != filter)
            continue;
        if (f.fill >= 0)
            memset(planes, f.fill, (size_t)width * (size_t)height * 3);
        else
            apply_channel_gamma(width, height, f.red_k, f.green_k, f.blue_k, f.offset, planes);
        return;
    }
}

void apply_mask_darkening(int filter, size_t count, uint8_t *mask)
{
    for (const MaskDarkening &d : mask_darkenings) {
        if (d.filter != filter)
            continue;
        uint8_t table[256];
        for (int v = 0; v < 256; v++)
            table[v] = (uint8_t)(v * d.factor);
        for (size_t i = 0; i < count; i++)
            mask[i] = table[mask[i]];
        return;
    }
}

// The PNG rule with a full decode: 1 with the PNG's planes in planes, 0 when
// there is no acceptable twin (use the container), -1 when a twin whose header
// was accepted failed to load (the caller's buffer was sized for it).
static int load_png_twin(const char *name, const char *archive, ImageEntry *entry, uint8_t *planes,
                         size_t capacity)
{
    char twin[PNG_TWIN_NAME_BYTES];
    if (!make_png_twin_name(name, twin))
        return 0;
    PngImage png;
    load_png_entry(archive, &png, twin, 0);
    if (png.error == PNG_NO_MEMORY || png.error == PNG_BAD_DATA)
        return -1;
    if (png.error != PNG_OK)
        return 0;
    int result = -1;
    if ((size_t)png.width * png.height * 3 <= capacity) {
        *entry = {png.width, png.height, 0, 0, 0, 0};
        split_png_planes(&png, planes);
        result = 1;
    }
    release_png_image(&png);
    return result;
}

int load_image_planes(ImageEntry *entry, const char *name, const char *archive, uint8_t *planes, size_t capacity,
                      int n, int filter)
{
    if (n < 1)
        return 0;
    // 1. Image 1 of a named archive may be a PNG twin.
    if (archive && archive[0] && n == 1) {
        int twin = load_png_twin(name, archive, entry, planes, capacity);
        if (twin < 0)
            return 0;
        if (twin > 0) {
            apply_colour_filter(filter, (int)entry->width, (int)entry->height, planes);
            return 1;
        }
    }
    // 2.-3. The container and image n's entry.
    ImageContainer c = {};
    c.entry = open_image_entry(archive, name);
    if (!c.entry.file)
        return 0;
    int ok = read_image_container(&c) && c.magic == CONTAINER_MAGIC_GUXF && n <= c.image_count;
    ImageEntry e = {};
    size_t plane = 0;
    if (ok) {
        e = c.entries[n - 1];
        plane = image_plane_bytes(&e, 1);
        ok = image_plane_bytes(&e, 3) != 0 && 3 * plane <= capacity;
    }
    // 4.-5. Colour planes straight into the buffer.
    if (ok && c.kind == CONTAINER_GUXF_COLOUR)
        ok = read_container_image(&c, n - 1, nullptr, planes, capacity);
    // 6. Indices (decoded into the red plane's place) through the palette.
    if (ok && c.kind == CONTAINER_GUXF_INDEXED) {
        uint8_t palette[CONTAINER_PALETTE_BYTES];
        uint8_t *blue = planes, *green = planes + plane, *red = planes + 2 * plane;
        ok = read_container_image(&c, n - 1, palette, red, plane);
        for (size_t i = 0; ok && i < plane; i++) {
            const uint8_t *colour = palette + 4 * red[i];
            blue[i] = colour[0];
            green[i] = colour[1];
            red[i] = colour[2];
        }
    }
    close_image_container(&c);
    // 7.
    if (!ok)
        return 0;
    *entry = e;
    apply_colour_filter(filter, (int)e.width, (int)e.height, planes);
    return 1;
}

int load_mask_image(const char *name, const char *archive, ImageEntry *entry, uint8_t *buffer, size_t capacity,
                    int n, int filter)
{
    // 1.-3. An 8-bit image of a GUXF container; its palette is skipped.
    if (n < 1)
        return 0;
    ImageContainer c = {};
    c.entry = open_image_entry(archive, name);
    if (!c.entry.file)
        return 0;
    int ok = read_image_container(&c) && c.kind == CONTAINER_GUXF_INDEXED && n <= c.image_count &&
             read_container_image(&c, n - 1, nullptr, buffer, capacity);
    ImageEntry e = ok ? c.entries[n - 1] : ImageEntry{};
    close_image_container(&c);
    if (!ok)
        return 0;
    // 4.
    *entry = e;
    apply_mask_darkening(filter, (size_t)e.width * e.height, buffer);
    return 1;
}

int load_mask_buffer(const char *archive, const char *name, int n, MaskBuffer *mask)
{
    *mask = MaskBuffer{};
    ImageEntry info, loaded;
    int bits;
    if (!read_image_info(name, archive, &info, &bits, n, 1) || bits != 8)
        return 0;
    if (!create_mask_buffer(mask, (int)info.width, (int)info.height))
        return 0;
    if (!load_mask_image(name, archive, &loaded, mask->bytes, (size_t)info.width * info.height, n, 0) ||
        loaded.width != info.width || loaded.height != info.height) {
        free_mask_buffer(mask);
        return 0;
    }
    return 1;
}

// Steps 1 to 3 of the plane loaders: the entry of image n and its colour
// planes decoded into a new 8-aligned buffer (*raw to free). 1 or 0.
static int decode_image_planes(const char *name, int n, const char *archive, int filter, ImageEntry *info,
                               int *bits, void **raw, uint8_t **planes)
{
    // 1.
    ImageEntry loaded;
    *raw = nullptr;
    if (!read_image_info(name, archive, info, bits, n, 0))
        return 0;
    // 2. 3 x width x height bytes and 7 of slack, aligned to 8.
    size_t capacity = image_plane_bytes(info, 3);
    *raw = malloc(capacity + 7);
    if (!*raw)
        return 0;
    void *aligned;
    align_pointer_8(*raw, &aligned);
    *planes = static_cast<uint8_t *>(aligned);
    // 3.
    return load_image_planes(&loaded, name, archive, *planes, capacity, n, filter) &&
           loaded.width == info->width && loaded.height == info->height;
}

// The shared steps of the plane loaders: read the entry, decode into a
// colour-plane buffer, create the plane and upload (an odd width fails after
// the creation when even_width is set).
static int load_into_plane(const char *name, int plane, int n, const char *archive, int filter, int even_width,
                           ImageEntry *entry_out, int *bits_out)
{
    // 1.-3.
    ImageEntry info;
    int bits;
    void *raw;
    uint8_t *planes = nullptr;
    int ok = decode_image_planes(name, n, archive, filter, &info, &bits, &raw, &planes);
    int width = (int)info.width, height = (int)info.height;
    // 4.-6.
    ok = ok && create_plane(plane, width, height) && !(even_width && (width & 1)) &&
         upload_plane_image(planes, plane, width, height, n, archive, name, filter);
    // 7.
    free(raw);
    if (ok && entry_out) {
        *entry_out = info;
        *bits_out = bits;
    }
    return ok;
}

// The name of a file that failed a check, for the caller's box.
static int note_failed_file(const char *name, char *failed)
{
    if (failed)
        snprintf(failed, CHECKED_NAME_BYTES, "%s", name);
    return 0;
}

int check_image_file(const char *name, int n, const char *archive, int even_width, ImageEntry *entry, char *failed)
{
    ImageEntry info;
    int bits;
    void *raw;
    uint8_t *planes = nullptr;
    int ok = decode_image_planes(name, n, archive, 0, &info, &bits, &raw, &planes) &&
             !(even_width && (info.width & 1));
    free(raw);
    if (!ok)
        return note_failed_file(name, failed);
    if (entry)
        *entry = info;
    return 1;
}

int check_image_with_diffs(uint32_t diff_mask, const char *archive, const char *name, ImageEntry *entry,
                           char *failed)
{
    if (!check_image_file(name, 1, archive, 1, entry, failed))
        return 0;
    for (int k = 0; k < 32 && (diff_mask >> k) != 0; k++)
        if (((diff_mask >> k) & 1) && !check_image_file(name, k + 2, archive, 0, nullptr, failed))
            return 0;
    return 1;
}

int check_mask_file(const char *archive, const char *name, int n, ImageEntry *entry, char *failed)
{
    MaskBuffer mask;
    if (!load_mask_buffer(archive, name, n, &mask))
        return note_failed_file(name, failed);
    if (entry)
        *entry = ImageEntry{(uint32_t)mask.width, (uint32_t)mask.height, 0, 0, 0, 0};
    free_mask_buffer(&mask);
    return 1;
}

int load_image_to_plane(const char *name, int plane, int n, const char *archive, int filter)
{
    return load_into_plane(name, plane, n, archive, filter, 1, nullptr, nullptr);
}

int reload_image_to_plane(const char *name, int plane, int n, const char *archive, int filter)
{
    return load_into_plane(name, plane, n, archive, filter, 0, nullptr, nullptr);
}

int load_image_to_plane_with_info(const char *name, int plane, int n, ImageEntry *entry, int *bits,
                                  const char *archive)
{
    return load_into_plane(name, plane, n, archive, 0, 0, entry, bits);
}

int load_image_with_diffs(int plane, uint32_t diff_mask, const char *archive, const char *name, int filter)
{
    // 1.
    if (!load_image_to_plane(name, plane, 1, archive, filter))
        return 0;
    // 2. Bit k names diff image k + 2, as long as a set bit remains at k or above.
    for (int k = 0; k < 32 && (diff_mask >> k) != 0; k++) {
        if (!((diff_mask >> k) & 1))
            continue;
        ImageEntry info, loaded;
        int bits;
        if (!read_image_info(name, archive, &info, &bits, k + 2, 0))
            return 0;
        size_t capacity = image_plane_bytes(&info, 3);
        uint8_t *planes = static_cast<uint8_t *>(malloc(capacity));
        if (!planes)
            return 0;
        int ok = load_image_planes(&loaded, name, archive, planes, capacity, k + 2, filter) &&
                 loaded.width == info.width && loaded.height == info.height &&
                 write_plane_diff(planes, plane, (int)info.width, (int)info.height, (int32_t)info.x,
                                  (int32_t)info.y, (int)diff_mask, (int)info.green_key);
        // 3.
        free(planes);
        if (!ok)
            return 0;
    }
    return 1;
}

int read_fil_mask(FILE *file, uint8_t *buffer, size_t capacity)
{
    // Width and height (read by the caller), then the length of the LZSS data.
    uint8_t header[12];
    if (fread(header, 1, sizeof header, file) != sizeof header)
        return 0;
    uint32_t packed_size = read_u32_le(header + 8);
    long long left = stream_bytes_left(file);
    if (left < 0 || (unsigned long long)left < packed_size)
        return 0;
    uint8_t *packed = static_cast<uint8_t *>(malloc((size_t)packed_size + 1));
    if (!packed)
        return 0;
    size_t produced = 0;
    int ok = fread(packed, 1, packed_size, file) == packed_size &&
             decode_lzss(packed, packed_size, buffer, capacity, &produced);
    free(packed);
    if (ok && produced < capacity)
        memset(buffer + produced, 0, capacity - produced);
    return ok;
}

int write_fil_mask(FILE *file, uint32_t width, uint32_t height, const uint8_t *bits)
{
    uint64_t bytes = ((uint64_t)width + 7) / 8 * height;
    if (bytes > UINT32_MAX)
        return 0;
    // The packed size comes first: pack into memory, then write both.
    char *packed = nullptr;
    size_t packed_size = 0;
    FILE *memory = open_memstream(&packed, &packed_size);
    if (!memory)
        return 0;
    int ok = encode_lzss(bits, memory, (uint32_t)bytes) != 0;
    ok = fclose(memory) == 0 && ok && packed_size <= UINT32_MAX;
    uint8_t header[12];
    write_u32_le(header, width);
    write_u32_le(header + 4, height);
    write_u32_le(header + 8, (uint32_t)packed_size);
    ok = ok && fwrite(header, 1, sizeof header, file) == sizeof header &&
         fwrite(packed, 1, packed_size, file) == packed_size;
    free(packed);
    return ok;
}
