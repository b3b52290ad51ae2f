// Click maps: loading a definition file with its region picture, the live
// region under a point, the keyboard moves over the map's grid, and the
// record's saved layout. Owns click_map.
#include "screens/click_map.h"

#include <cstdio>
#include <cstring>

#include "archive/image_container.h"
#include "archive/image_loader.h"
#include "archive/little_endian.h"
#include "common/script_vars.h"
#include "platform/files.h"

// Holds the one current click map and answers which region is under a point and where the keyboard
// goes next. Loading reads a definition file for the grid and the script variable of each region,
// then a mask picture whose bytes are region ids. Ids start at 1 in both picture and grid, 0 means
// no region, and id r uses region_vars[r - 1]. Pointer lookups and keyboard moves both ask that
// script variable whether the region is live. The record functions convert a map to and from a
// fixed byte layout that leaves out the picture.
ClickMap click_map;

// The definition file's layout.
constexpr int TBL_HEADER = 0;
constexpr int TBL_BASE_NAME = 4;
// 4 + 13 name bytes put this table at an odd offset, so its words are read byte-wise and not
// through a struct laid over the file.
constexpr int TBL_REGION_VARS = 17;
constexpr int TBL_GRID = 1037;
static_assert(TBL_REGION_VARS == TBL_BASE_NAME + CLICK_MAP_BASE_NAME_BYTES);
static_assert(TBL_GRID == TBL_REGION_VARS + 4 * CLICK_MAP_REGION_COUNT);
static_assert(CLICK_MAP_FILE_BYTES == TBL_GRID + BUTTON_GRID_BYTES);

// The slot record's layout.
constexpr int REC_LOADED = 0;
constexpr int REC_NAME = 4;
constexpr int REC_INPUT_CODE = 22;
constexpr int REC_SELECTED = 24;
constexpr int REC_HEADER = 28; // after 2 bytes of padding
constexpr int REC_WIDTH = 32;
constexpr int REC_HEIGHT = 36;
constexpr int REC_CURSOR_COLUMN = 40;
constexpr int REC_CURSOR_ROW = 44;
constexpr int REC_REGION_VARS = 48;
// This field and the next are four-byte pointer slots; they are written as zero and skipped when
// reading.
constexpr int REC_PICTURE_RAW = 1068;
constexpr int REC_PICTURE = 1072;
constexpr int REC_GRID = 1076;
static_assert(REC_INPUT_CODE == REC_NAME + CLICK_MAP_NAME_BYTES);
static_assert(REC_HEADER == REC_SELECTED + 2 + 2);
static_assert(REC_PICTURE_RAW == REC_REGION_VARS + 4 * CLICK_MAP_REGION_COUNT);
static_assert(REC_GRID == REC_PICTURE + 4);
static_assert(CLICK_MAP_RECORD_BYTES == REC_GRID + BUTTON_GRID_BYTES);

// The buffer must be freed before the reset, which would otherwise lose it. The reset also clears
// the name, the selection and the cursor.
void free_click_map()
{
    free_mask_buffer(&click_map.picture);
    click_map = ClickMap{};
}

// Reads the whole definition file; 1 when it holds exactly its bytes.
static int read_definition_file(const char *file_name, const char *archive, uint8_t out[CLICK_MAP_FILE_BYTES])
{
    ArchiveEntry entry = open_image_entry(archive, file_name);
    if (!entry.file)
        return 0;
    int ok = fread(out, 1, CLICK_MAP_FILE_BYTES, entry.file) == CLICK_MAP_FILE_BYTES;
    // Closed before the result is returned, so a short read does not leave the entry open.
    close_archive_entry(&entry);
    return ok;
}

// Parses into a local copy, so *out is left untouched when a check fails.
int read_click_map_file(const uint8_t in[CLICK_MAP_FILE_BYTES], ClickMapDefinition *out)
{
    ClickMapDefinition d = {};
    d.header_word = read_u32_le(in + TBL_HEADER);
    memcpy(d.base_name, in + TBL_BASE_NAME, sizeof d.base_name);
    for (int r = 0; r < CLICK_MAP_REGION_COUNT; r++) {
        d.region_vars[r] = read_u32_le(in + TBL_REGION_VARS + 4 * r);
        // Checked once here, so the later lookups can use the stored indices without testing them
        // again.
        if (d.region_vars[r] >= SCRIPT_VAR_COUNT)
            return 0;
    }
    memcpy(d.grid.cells, in + TBL_GRID, BUTTON_GRID_BYTES);
    // The name must end within its field and not be empty, because it is later formatted as a C
    // string to name the picture.
    if (!memchr(d.base_name, 0, sizeof d.base_name) || !d.base_name[0])
        return 0;
    *out = d;
    return 1;
}

// The inverse of read_click_map_file; the name field is copied whole, including the bytes after
// its terminator.
void write_click_map_file(const ClickMapDefinition *definition, uint8_t out[CLICK_MAP_FILE_BYTES])
{
    write_u32_le(out + TBL_HEADER, definition->header_word);
    memcpy(out + TBL_BASE_NAME, definition->base_name, CLICK_MAP_BASE_NAME_BYTES);
    for (int r = 0; r < CLICK_MAP_REGION_COUNT; r++)
        write_u32_le(out + TBL_REGION_VARS + 4 * r, definition->region_vars[r]);
    memcpy(out + TBL_GRID, definition->grid.cells, BUTTON_GRID_BYTES);
}

// Steps 2 to 5 into *m (empty but for the name on entry). 1, or 0 with the
// picture freed.
static int read_click_map(const char *file_name, const char *archive, ClickMap *m)
{
    // 2. The name must fit its field and be a plain name (it can be a loose file).
    size_t length = strnlen(file_name, CLICK_MAP_NAME_BYTES);
    // A length equal to the field size means no terminator was found, so at most 17 characters are
    // accepted.
    if (length >= CLICK_MAP_NAME_BYTES || !is_plain_file_name(file_name))
        return 0;
    // The whole field is cleared first because write_click_map copies all of it into the record.
    memset(m->file_name, 0, sizeof m->file_name);
    memcpy(m->file_name, file_name, length);
    // 3.
    uint8_t file[CLICK_MAP_FILE_BYTES];
    ClickMapDefinition d;
    if (!read_definition_file(file_name, archive, file) || !read_click_map_file(file, &d))
        return 0;
    m->header_word = d.header_word;
    memcpy(m->region_vars, d.region_vars, sizeof m->region_vars);
    m->grid = d.grid;
    // 4. The region picture: its size from the same archive, its bytes from
    //    the archive chosen for its name.
    char picture[CLICK_MAP_BASE_NAME_BYTES + 4];
    // Up to 12 name characters, the 4 of the suffix and the terminator need 17 bytes, exactly the
    // 13 + 4 of the buffer.
    snprintf(picture, sizeof picture, "%s.msk", d.base_name);
    ImageEntry info;
    int bits = 0;
    if (!read_image_info(picture, archive, &info, &bits, 1, 1))
        return 0;
    if (!load_mask_buffer(select_image_archive(picture), picture, 1, &m->picture))
        return 0;
    // The picture's stated size is kept apart from the buffer's own size; click_map_region_at
    // tests against both. The loaded flag is set after this, so any failure above leaves it at 0.
    m->width = (int32_t)info.width;
    m->height = (int32_t)info.height;
    // 5.
    m->loaded = 1;
    return 1;
}

// The old map is released before the new one is read, so a failed load does not bring it back.
int load_click_map(const char *file_name, const char *archive)
{
    // 1.
    if (click_map.loaded)
        free_click_map();
    return read_click_map(file_name, archive, &click_map);
}

// Runs the full load on a local map, leaving click_map alone, and frees the picture whether or not
// it succeeded. On failure the definition's name is reported, even if its picture was the cause.
int check_click_map_files(const char *file_name, const char *archive, char *failed)
{
    ClickMap m = {};
    int ok = read_click_map(file_name, archive, &m);
    free_mask_buffer(&m.picture);
    if (!ok)
        snprintf(failed, CHECKED_NAME_BYTES, "%.*s", (int)strnlen(file_name, CLICK_MAP_NAME_BYTES), file_name);
    return ok;
}

int click_map_region_at(int32_t x, int32_t y)
{
    const ClickMap &m = click_map;
    const MaskBuffer &p = m.picture;
    // A point must lie within the stated size and the real buffer; the second test keeps the index
    // below inside the bytes.
    if (!p.bytes || x < 0 || y < 0 || x >= m.width || y >= m.height || x >= p.width || y >= p.height)
        return 0;
    // One byte per pixel in rows of p.width: in an 800 wide picture, point (10, 2) is byte 1610.
    int r = p.bytes[(size_t)y * p.width + x];
    // Zero is tested first, as it would index entry -1. A byte goes up to 255, which matches the
    // table's last entry, 254.
    return r && read_script_var((int32_t)m.region_vars[r - 1]) ? r : 0;
}

// A region the keyboard may move to: live and not the selected one.
static int click_region_enabled(int id)
{
    // The grid code does not pass 0, so id - 1 is a valid index. Shutting out the selected region
    // makes a move skip the other cells that the same id fills.
    return id != click_map.selected_region && read_script_var((int32_t)click_map.region_vars[id - 1]) != 0;
}

// Works on a copy of the cursor, then stores cursor and selection together. If a move finds no
// other live region, the cursor stays and the id at its cell becomes the selection.
static int move_click_map(GridDirection direction, int first)
{
    ClickMap &m = click_map;
    GridCursor cursor = {m.cursor_column, m.cursor_row};
    int id = first ? grid_nav_first(&m.grid, click_region_enabled, &cursor)
                   : grid_nav_move(&m.grid, &click_map_grid_rules, click_region_enabled, click_region_enabled,
                                   m.selected_region, direction, &cursor);
    m.cursor_column = cursor.column;
    m.cursor_row = cursor.row;
    m.selected_region = (int16_t)id;
    return id;
}

// The direction is ignored in a first-cell search; GRID_UP only fills the parameter.
int click_map_first() { return move_click_map(GRID_UP, 1); }
int click_map_up() { return move_click_map(GRID_UP, 0); }
int click_map_left() { return move_click_map(GRID_LEFT, 0); }
int click_map_down() { return move_click_map(GRID_DOWN, 0); }
int click_map_right() { return move_click_map(GRID_RIGHT, 0); }

void write_click_map(const ClickMap *map, uint8_t out[CLICK_MAP_RECORD_BYTES])
{
    memset(out, 0, CLICK_MAP_RECORD_BYTES); // padding and the pointer slots
    write_u32_le(out + REC_LOADED, (uint32_t)map->loaded);
    memcpy(out + REC_NAME, map->file_name, CLICK_MAP_NAME_BYTES);
    write_u16_le(out + REC_INPUT_CODE, (uint16_t)map->input_code);
    write_u16_le(out + REC_SELECTED, (uint16_t)map->selected_region);
    write_u32_le(out + REC_HEADER, map->header_word);
    write_u32_le(out + REC_WIDTH, (uint32_t)map->width);
    write_u32_le(out + REC_HEIGHT, (uint32_t)map->height);
    write_u32_le(out + REC_CURSOR_COLUMN, (uint32_t)map->cursor_column);
    write_u32_le(out + REC_CURSOR_ROW, (uint32_t)map->cursor_row);
    for (int r = 0; r < CLICK_MAP_REGION_COUNT; r++)
        write_u32_le(out + REC_REGION_VARS + 4 * r, map->region_vars[r]);
    memcpy(out + REC_GRID, map->grid.cells, BUTTON_GRID_BYTES);
}

// Rebuilds a map from a saved record and checks it, writing *out only on success. The copy
// replaces the whole struct with an empty picture, so *out must not still own a buffer, and the
// picture has to be loaded separately.
int read_click_map(const uint8_t in[CLICK_MAP_RECORD_BYTES], ClickMap *out)
{
    ClickMap m = {};
    m.loaded = (int32_t)read_u32_le(in + REC_LOADED);
    memcpy(m.file_name, in + REC_NAME, CLICK_MAP_NAME_BYTES);
    // The cast through 16 bits brings back negative codes: a stored 65535 becomes -1.
    m.input_code = (int16_t)read_u16_le(in + REC_INPUT_CODE);
    m.selected_region = (int16_t)read_u16_le(in + REC_SELECTED);
    m.header_word = read_u32_le(in + REC_HEADER);
    m.width = (int32_t)read_u32_le(in + REC_WIDTH);
    m.height = (int32_t)read_u32_le(in + REC_HEIGHT);
    m.cursor_column = (int32_t)read_u32_le(in + REC_CURSOR_COLUMN);
    m.cursor_row = (int32_t)read_u32_le(in + REC_CURSOR_ROW);
    for (int r = 0; r < CLICK_MAP_REGION_COUNT; r++) {
        m.region_vars[r] = read_u32_le(in + REC_REGION_VARS + 4 * r);
        if (m.region_vars[r] >= SCRIPT_VAR_COUNT)
            return 0;
    }
    memcpy(m.grid.cells, in + REC_GRID, BUTTON_GRID_BYTES);
    // An empty name passes here, since a record without a loaded map has none; the next test
    // refuses it when loaded is 1.
    if (!memchr(m.file_name, 0, CLICK_MAP_NAME_BYTES) || (m.file_name[0] && !is_plain_file_name(m.file_name)))
        return 0;
    if ((m.loaded != 0 && m.loaded != 1) || (m.loaded && !m.file_name[0]))
        return 0;
    // Selection 0 means none. The cursor limits keep later grid lookups inside the table.
    if (m.selected_region < 0 || m.selected_region > CLICK_MAP_REGION_COUNT || m.input_code < -1 ||
        m.input_code > 5 || m.cursor_column < 0 || m.cursor_column >= GRID_COLUMNS || m.cursor_row < 0 ||
        m.cursor_row >= GRID_ROWS)
        return 0;
    *out = m;
    return 1;
}
