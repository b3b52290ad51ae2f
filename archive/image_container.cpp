// Image containers: archive routing by name, the header and entry reader with
// its size caps, image decoding into planes, the DOVF texture reader and the
// header writer. The character prefixes that route large sprites come from
// the game data (common/game_data.h).
#include "archive/image_container.h"

#include "archive/little_endian.h"
#include "archive/lzss.h"
#include "archive/png_image.h"
#include "common/game_data.h"
#include "platform/files.h"

#include <cstdlib>
#include <cstring>

// Compares the first count characters without regard to ASCII case (a
// shorter text differs at its terminator).
static int equal_prefix_ignoring_case(const char *a, const char *b, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (ascii_lower((uint8_t)a[i]) != ascii_lower((uint8_t)b[i]))
            return 0;
        // Both bytes are equal here, so a zero ends both texts and the loop stops before it reads
        // past them. A count that covers the terminator therefore asks for equality: "gux" with
        // count 4 matches "GUX" but not "guxa".
        if (a[i] == '\0')
            return 1;
    }
    return 1;
}

// Swaps the text from the last "." for ".png", or appends it when there is no dot: "a.b.gux" gives
// "a.b.png". out must hold PNG_TWIN_NAME_BYTES and is left untouched when 0 is returned.
int make_png_twin_name(const char *name, char *out)
{
    // An ARC key has at most 16 characters, so a longer name has no twin.
    size_t length = strlen(name);
    const char *dot = strrchr(name, '.');
    size_t base = dot ? (size_t)(dot - name) : length;
    // The second test is needed because the twin can be longer than the name: "face" grows by four
    // characters and "face.g" by two.
    if (length > PNG_TWIN_NAME_BYTES - 1 || base + 4 > PNG_TWIN_NAME_BYTES - 1)
        return 0;
    memcpy(out, name, base);
    // Five bytes, so that the terminator is copied too.
    memcpy(out + base, ".png", 5);
    return 1;
}

const char IMAGE_PATCH_ARCHIVE[] = "CHIP+.ARC";

// Opens and closes entry in "CHIP+.ARC" of the current directory.
static int patch_archive_holds(const char *entry)
{
    ArchiveEntry e = open_archive_entry(IMAGE_PATCH_ARCHIVE, entry, nullptr);
    int found = e.file != nullptr;
    // Needs no test of found, since closing an entry whose file is null does nothing.
    close_archive_entry(&e);
    return found;
}

// Steps 1-3 of the routing: the patch archive, probed for the PNG twin of a
// ".gux" and for the name itself.
static int patch_archive_routes(const char *name, int *is_gux)
{
    // The first dot, as in find_archive_record, so "a.b.gux" has the extension "b.gux" and does
    // not count as a ".gux" here. is_gux is set before either probe, so the caller can use it
    // whatever is returned.
    const char *dot = strchr(name, '.');
    *is_gux = dot && equal_prefix_ignoring_case(dot + 1, "gux", 4);
    char twin[PNG_TWIN_NAME_BYTES];
    if (*is_gux && make_png_twin_name(name, twin) && patch_archive_holds(twin))
        return 1;
    return patch_archive_holds(name);
}

// The result points to static text, which the caller must not free. The patch archive is asked
// first, so an image found there overrides the routing by prefix.
const char *select_image_archive(const char *name)
{
    int is_gux;
    if (patch_archive_routes(name, &is_gux))
        return IMAGE_PATCH_ARCHIVE;
    // 4. Only colour images have archives of their own.
    if (!is_gux)
        return "CHIP.ARC";
    const char *dot = strchr(name, '.');
    // is_gux guarantees that dot is not null. The dot > name test keeps ".gux" from reading the
    // byte before the text. "abcl.gux" and "abcL.gux" count as large, "abc.gux" does not.
    int large = dot > name && ascii_lower((uint8_t)dot[-1]) == 'l';
    // 5. A group-A character's large image.
    for (const char *prefix : game_data.character_prefixes_a)
        if (large && equal_prefix_ignoring_case(name, prefix, 3))
            return "LCHIP.ARC";
    // 6. A group-B character's, except the exception's.
    for (const char *prefix : game_data.character_prefixes_b)
        if (large && equal_prefix_ignoring_case(name, prefix, 3) &&
            !equal_prefix_ignoring_case(name, game_data.character_prefix_exception, 5))
            return "LCHIP2.ARC";
    // 7.
    return "CHIP.ARC";
}

// Shares the patch archive probe with select_image_archive but then routes on the first character
// alone, kept in its own case: "abc.gux" gives "Chip_a.arc". The text is cut to fit out_size.
void select_image_archive_by_initial(const char *name, char *out, size_t out_size)
{
    int is_gux;
    if (patch_archive_routes(name, &is_gux))
        snprintf(out, out_size, "%s", IMAGE_PATCH_ARCHIVE);
    else
        snprintf(out, out_size, "Chip_%c.arc", name[0]);
}

// A null or empty archive means the loose file name. A named archive is looked up in InstallDir,
// whereas open_image_container looks in the current directory.
ArchiveEntry open_image_entry(const char *archive, const char *name)
{
    if (archive && archive[0]) {
        ArchiveEntry entry = {0, nullptr};
        entry.file = open_install_archive_entry(archive, name, &entry.size);
        return entry;
    }
    return open_archive_entry(nullptr, name, nullptr);
}

// Measures by seeking to the end and back, because ArchiveEntry::size is 0 for a loose file. The
// position is restored on success: at byte 8 of a 100-byte entry the result is 92. After -1 the
// position may have moved.
long long stream_bytes_left(FILE *file)
{
    long long here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0)
        return -1;
    long long end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0 || end < here)
        return -1;
    return end - here;
}

// Reads the header alone, so this is the count the header claims, not yet compared with the entry
// table. A missing, short or non-GUXF file, a DOVF one included, gives 0.
int count_container_images(const char *archive, const char *name)
{
    ArchiveEntry entry = open_image_entry(archive, name);
    if (!entry.file)
        return 0;
    uint8_t header[CONTAINER_HEADER_BYTES];
    int count = 0;
    if (fread(header, 1, sizeof header, entry.file) == sizeof header && read_u32_le(header) == CONTAINER_MAGIC_GUXF)
        count = read_u16_le(header + 4);
    close_archive_entry(&entry);
    return count;
}

int container_plane_count(int kind)
{
    return kind == CONTAINER_DOVF ? 4 : kind == CONTAINER_GUXF_COLOUR ? 3 : 1;
}

// 0 means the image is refused, not that it is empty. The sides are tested before the 64-bit
// product is formed; 64 by 32 in 3 planes comes to 6144 bytes.
size_t image_plane_bytes(const ImageEntry *entry, int planes)
{
    if (entry->width == 0 || entry->height == 0 || entry->width > IMAGE_MAX_SIDE || entry->height > IMAGE_MAX_SIDE)
        return 0;
    uint64_t bytes = (uint64_t)entry->width * entry->height * (uint64_t)planes;
    return bytes > IMAGE_MAX_BYTES ? 0 : (size_t)bytes;
}

// Expects c->entry.file to be open at the container's first byte. On failure entries is null and
// image_count 0, but the stream stays open, so the caller still has to close the container.
int read_image_container(ImageContainer *c)
{
    c->error = 0;
    c->entries = nullptr;
    c->image_count = 0;
    uint8_t header[CONTAINER_HEADER_BYTES];
    if (fread(header, 1, sizeof header, c->entry.file) != sizeof header) {
        c->error = -4;
        return 0;
    }
    c->magic = read_u32_le(header);
    c->bits = read_u16_le(header + 6);
    // bits matters only for GUXF: 8 means indexed, and every other value is treated as colour.
    if (c->magic == CONTAINER_MAGIC_DOVF)
        c->kind = CONTAINER_DOVF;
    else if (c->magic == CONTAINER_MAGIC_GUXF)
        c->kind = c->bits == 8 ? CONTAINER_GUXF_INDEXED : CONTAINER_GUXF_COLOUR;
    else {
        c->error = -3;
        return 0;
    }
    uint16_t count = read_u16_le(header + 4);
    size_t bytes = (size_t)count * IMAGE_ENTRY_BYTES;
    // The table must fit in what is left of the stream before memory is taken for it, so a false
    // count costs no allocation.
    long long left = stream_bytes_left(c->entry.file);
    if (left < 0 || (unsigned long long)left < bytes) {
        c->error = -4;
        return 0;
    }
    // The extra byte keeps a count of 0 from becoming malloc(0), which may return null and would
    // then be reported as -2.
    uint8_t *raw = static_cast<uint8_t *>(malloc(bytes + 1));
    c->entries = static_cast<ImageEntry *>(malloc(sizeof(ImageEntry) * count + 1));
    if (!raw || !c->entries) {
        free(raw);
        free(c->entries);
        c->entries = nullptr;
        c->error = -2;
        return 0;
    }
    if (fread(raw, 1, bytes, c->entry.file) != bytes) {
        free(raw);
        free(c->entries);
        c->entries = nullptr;
        c->error = -4;
        return 0;
    }
    for (uint16_t i = 0; i < count; i++) {
        const uint8_t *p = raw + (size_t)i * IMAGE_ENTRY_BYTES;
        // Filled in the member order of ImageEntry, so reordering that struct would silently mix
        // up the fields. The offsets must match those in write_container_header.
        c->entries[i] = {read_u32_le(p), read_u32_le(p + 4), read_u32_le(p + 8),
                         read_u32_le(p + 12), read_u32_le(p + 16), read_u32_le(p + 20)};
    }
    free(raw);
    // Set only once entries is filled, so the index checks elsewhere refuse every image of a
    // container that failed to load.
    c->image_count = count;
    c->data_start = ftell(c->entry.file);
    return 1;
}

// Returned by value together with its stream and table, so only one copy may be closed. Close it
// even when error is set: after -2, -3 or -4 the stream is still open.
ImageContainer open_image_container(const char *archive, const char *name)
{
    ImageContainer c = {};
    c.entry = open_archive_entry(archive && archive[0] ? archive : nullptr, name, nullptr);
    if (!c.entry.file) {
        c.error = -1;
        return c;
    }
    read_image_container(&c);
    return c;
}

void close_image_container(ImageContainer *container)
{
    free(container->entries);
    container->entries = nullptr;
    container->image_count = 0;
    close_archive_entry(&container->entry);
}

// index counts from 0. Each call seeks from data_start, so images can be read in any order, but
// the shared stream position moves even though c is const. On failure planes may already be partly
// written.
int read_container_image(const ImageContainer *c, int index, uint8_t *palette, uint8_t *planes, size_t capacity)
{
    if (!c->entry.file || !c->entries || index < 0 || index >= c->image_count)
        return 0;
    const ImageEntry &e = c->entries[index];
    size_t need = image_plane_bytes(&e, container_plane_count(c->kind));
    if (need == 0 || need > capacity)
        return 0;
    // Skip the data of the images before it (each 8-bit one has its palette).
    uint64_t palette_bytes = c->kind == CONTAINER_GUXF_INDEXED ? CONTAINER_PALETTE_BYTES : 0;
    // Image data has no offsets of its own, so the position is a sum. With data_start 56 and
    // packed sizes 100 and 50, image 2 of a colour container starts at 206; an indexed one adds
    // two palettes.
    uint64_t offset = (uint64_t)c->data_start;
    for (int i = 0; i < index; i++)
        offset += palette_bytes + c->entries[i].packed_size;
    if (offset > (uint64_t)INT64_MAX || fseeko(c->entry.file, (off_t)offset, SEEK_SET) != 0)
        return 0;
    uint8_t discard[CONTAINER_PALETTE_BYTES];
    // The palette is read even when the caller does not want it, because the packed data begins
    // right after it.
    if (palette_bytes && fread(palette ? palette : discard, 1, CONTAINER_PALETTE_BYTES, c->entry.file) !=
                             CONTAINER_PALETTE_BYTES)
        return 0;
    // The packed size is believed only as far as the file goes.
    long long left = stream_bytes_left(c->entry.file);
    if (left < 0 || (unsigned long long)left < e.packed_size)
        return 0;
    uint8_t *packed = static_cast<uint8_t *>(malloc((size_t)e.packed_size + 1));
    if (!packed)
        return 0;
    size_t produced = 0;
    int ok = fread(packed, 1, e.packed_size, c->entry.file) == e.packed_size &&
             decode_lzss(packed, e.packed_size, planes, need, &produced);
    free(packed);
    // Data that unpacks to too few bytes is still accepted. The rest is zeroed so the caller never
    // sees old buffer contents: with need 6144 and produced 6000, the last 144 bytes are cleared.
    if (ok && produced < need)
        memset(planes + produced, 0, need - produced);
    return ok;
}

// n counts from 1 here, unlike the other readers in this file, which count from 0. entry and bits
// are written only on success.
int read_image_info(const char *name, const char *archive, ImageEntry *entry, int *bits, int n, int no_png)
{
    if (n < 1)
        return 0;
    // The PNG rule: an accepted PNG twin in the same archive stands for image 1.
    char twin[PNG_TWIN_NAME_BYTES];
    if (archive && archive[0] && n == 1 && !no_png && make_png_twin_name(name, twin)) {
        PngImage png;
        load_png_entry(archive, &png, twin, 1);
        // A twin that is missing or refused falls through to the container. An accepted one
        // supplies only its width and height; packed_size stays 0.
        if (png.error == PNG_OK) {
            *entry = {png.width, png.height, 0, 0, 0, 0};
            *bits = 24;
            return 1;
        }
    }
    ImageContainer c = {};
    c.entry = open_image_entry(archive, name);
    if (!c.entry.file)
        return 0;
    // The order of the tests matters: entries[n - 1] may be touched only after the table has
    // loaded and n is known to lie within it. The size is judged as three planes, whatever bits
    // says.
    int ok = read_image_container(&c) && c.magic == CONTAINER_MAGIC_GUXF && n <= c.image_count &&
             image_plane_bytes(&c.entries[n - 1], 3) != 0;
    if (ok) {
        *entry = c.entries[n - 1];
        *bits = c.bits;
    }
    close_image_container(&c);
    return ok;
}

int get_container_image_size(int n, int *width, int *height, int *green_key, const ImageContainer *container)
{
    if (n < 0 || n >= container->image_count || !container->entries)
        return 0;
    const ImageEntry &e = container->entries[n];
    *width = (int)e.width;
    *height = (int)e.height;
    *green_key = (int)e.green_key;
    return 1;
}

// The count is undefined for 0, so the caller refuses empty masks first. 0x00FF0000 gives 16.
static int lowest_set_bit(uint32_t mask)
{
    return __builtin_ctz(mask);
}

// destination is where the clip's top left pixel goes, not the image's, and pitch is in bytes.
// channel_masks follows the plane order: alpha, red, green, blue. clip is trimmed in place, so the
// caller sees the area really used.
int decode_container_image(ImageContainer *container, int n, const uint32_t channel_masks[4], void *destination,
                           int pitch, Rect *clip, int bits_per_pixel)
{
    // 1., 4. and 5.: a DOVF image that exists, a destination and four masks.
    if (n < 0 || n >= container->image_count || !destination || !container->entry.file ||
        container->kind != CONTAINER_DOVF)
        return 0;
    int shifts[4];
    for (int c = 0; c < 4; c++) {
        if (channel_masks[c] == 0)
            return 0;
        shifts[c] = lowest_set_bit(channel_masks[c]);
    }
    const ImageEntry &e = container->entries[n];
    int width = (int)e.width, height = (int)e.height;
    int left = 0, top = 0, right = width, bottom = height;
    if (clip) {
        if (clip->left < 0 || clip->top < 0)
            return 0;
        if (clip->right > width)
            clip->right = width;
        if (clip->bottom > height)
            clip->bottom = height;
        left = clip->left;
        top = clip->top;
        right = clip->right;
        bottom = clip->bottom;
    }
    // 2.-3. The four planes alpha, red, green, blue.
    size_t bytes = image_plane_bytes(&e, 4);
    // Also guards the int casts of width and height above: an oversized side is refused here
    // before it is used to index a plane.
    if (bytes == 0)
        return 0;
    uint8_t *planes = static_cast<uint8_t *>(malloc(bytes));
    if (!planes)
        return 0;
    if (!read_container_image(container, n, nullptr, planes, bytes)) {
        free(planes);
        return 0;
    }
    // 6.-7. Each written pixel from its four plane bytes.
    size_t plane = (size_t)width * (size_t)height;
    // For 16-bit pixels each plane byte gives its top four bits. With mask 0x0F00, byte 0xC8
    // becomes 0xC and lands as 0x0C00; with 32 bits and mask 0x00FF0000 it lands whole as
    // 0x00C80000.
    int shift_down = bits_per_pixel == 32 ? 0 : 4;
    // A clip with right <= left or bottom <= top writes nothing and still counts as success.
    for (int row = top; row < bottom; row++) {
        uint8_t *out = static_cast<uint8_t *>(destination) + (ptrdiff_t)(row - top) * pitch;
        for (int col = left; col < right; col++) {
            size_t i = (size_t)row * (size_t)width + (size_t)col;
            uint32_t v = 0;
            for (int c = 0; c < 4; c++)
                v |= ((uint32_t)(planes[c * plane + i] >> shift_down) << shifts[c]) & channel_masks[c];
            if (bits_per_pixel == 32) {
                // Copied bytewise because destination and pitch need not be aligned for a 32-bit
                // store.
                memcpy(out + (size_t)(col - left) * 4, &v, 4);
            } else {
                uint16_t v16 = (uint16_t)v;
                memcpy(out + (size_t)(col - left) * 2, &v16, 2);
            }
        }
    }
    // 8.
    free(planes);
    return 1;
}

// Overwrites the start of file and leaves the stream just after the table, where the first image's
// data belongs. header->entries must hold image_count entries.
int write_container_header(FILE *file, const ImageContainerHeader *header)
{
    size_t bytes = CONTAINER_HEADER_BYTES + (size_t)header->image_count * IMAGE_ENTRY_BYTES;
    uint8_t *out = static_cast<uint8_t *>(malloc(bytes));
    if (!out)
        return 0;
    write_u32_le(out, header->magic);
    write_u16_le(out + 4, header->image_count);
    write_u16_le(out + 6, header->bits);
    for (uint16_t i = 0; i < header->image_count; i++) {
        const ImageEntry &e = header->entries[i];
        uint8_t *p = out + CONTAINER_HEADER_BYTES + (size_t)i * IMAGE_ENTRY_BYTES;
        const uint32_t fields[6] = {e.width, e.height, e.x, e.y, e.green_key, e.packed_size};
        for (int f = 0; f < 6; f++)
            write_u32_le(p + 4 * f, fields[f]);
    }
    // Success means the stream took the bytes; they may still be buffered, so a write error can
    // show up only at a flush or at fclose.
    int ok = fseek(file, 0, SEEK_SET) == 0 && fwrite(out, 1, bytes, file) == bytes;
    free(out);
    return ok;
}
