// Loading compiled scripts, the call stack between scripts and the abort back
// to the caller. Owns script_file, script_call_stack and ending_script.
#include "script/script_file.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "archive/archive.h"
#include "archive/little_endian.h"
#include "common/game_data.h"
#include "graphics/planes.h"
#include "media/sound_system.h"
#include "media/voice.h"
#include "platform/files.h"
#include "scene/layer_animation.h"
#include "scene/layer_motion.h"
#include "script/frame_timers.h"
#include "script/transition.h"
#include "script/vm.h"
#include "text/message_state.h"

ScriptFile script_file;
ScriptCallStack script_call_stack;
int32_t ending_script;

static_assert(sizeof(CallFrame) == 28);
static_assert(offsetof(CallFrame, read_block) == 0);
static_assert(offsetof(CallFrame, return_offset) == 4);
static_assert(offsetof(CallFrame, name) == 8);
static_assert(4 + CALL_STACK_DEPTH * sizeof(CallFrame) == CALL_STACK_BYTES);

// 1 when name fits the name field and can become a file name.
static int is_script_name(const char *name)
{
    size_t length = strnlen(name, SCRIPT_NAME_MAX + 1);
    return length >= 1 && length <= SCRIPT_NAME_MAX && is_plain_file_name(name);
}

// Opens the stored script: the loose file in the current directory, else the
// patch archive's entry, else the base archive's. Sets *size and *from_patch.
static FILE *open_script_source(const char *entry_name, uint32_t *size, int32_t *from_patch)
{
    std::string native;
    if (resolve_game_path(entry_name, &native)) {
        // A loose file that exists but cannot be read fails the load.
        *from_patch = 0;
        uint64_t bytes = 0;
        FILE *f = open_checked_file(native, SCRIPT_FILE_MAX_BYTES, &bytes, nullptr);
        if (f)
            *size = (uint32_t)bytes;
        note_archive_lookup(nullptr, entry_name, f != nullptr);
        return f;
    }
    note_archive_lookup(nullptr, entry_name, 0);
    *from_patch = 1;
    FILE *f = open_install_archive_entry("ORU+.ARC", entry_name, size);
    if (f)
        return f;
    *from_patch = 0;
    return open_install_archive_entry("ORU.ARC", entry_name, size);
}

void unload_script()
{
    free(script_file.buffer);
    script_file.buffer = nullptr;
    script_file.body_size = 0;
    script_file.pc = 0;
}

int read_script_text(const char *name, ScriptText *text)
{
    *text = ScriptText{};
    if (!name || !is_script_name(name))
        return 0;

    // 2.-3. The loose file, else the patch archive, else the base archive.
    memcpy(text->name, name, strlen(name) + 1);
    char entry_name[SCRIPT_NAME_BYTES + 4];
    snprintf(entry_name, sizeof entry_name, "%s.ryk", text->name);
    uint32_t size = 0;
    FILE *f = open_script_source(entry_name, &size, &text->from_patch);
    if (!f)
        return 0;

    // 4. Body, then the two trailer words. Files too short for the trailer
    //    and short reads fail.
    if (size < SCRIPT_TRAILER_BYTES || size > SCRIPT_FILE_MAX_BYTES) {
        fclose(f);
        return 0;
    }
    uint32_t body_size = size - SCRIPT_TRAILER_BYTES;
    uint8_t *buffer = (uint8_t *)malloc(body_size ? body_size : 1);
    uint8_t trailer[SCRIPT_TRAILER_BYTES];
    int read_ok = buffer && fread(buffer, 1, body_size, f) == body_size &&
                  fread(trailer, 1, sizeof trailer, f) == sizeof trailer;
    fclose(f);
    if (!read_ok) {
        free(buffer);
        return 0;
    }

    // 5. Rotate every body byte back.
    int rotation = game_data.script_rotation;
    for (uint32_t i = 0; i < body_size; i++)
        buffer[i] = unrotate_script_byte(buffer[i], rotation);
    text->trailer[0] = read_u32_le(trailer);
    text->trailer[1] = read_u32_le(trailer + 4);
    text->buffer = buffer;
    text->body_size = (int32_t)body_size;
    return 1;
}

void free_script_text(ScriptText *text)
{
    free(text->buffer);
    *text = ScriptText{};
}

void install_script_text(ScriptText *text)
{
    unload_script();
    // 6.
    script_file.from_patch = text->from_patch;
    memcpy(script_file.name, text->name, SCRIPT_NAME_BYTES);
    script_file.trailer[0] = text->trailer[0];
    script_file.trailer[1] = text->trailer[1];
    script_file.buffer = text->buffer;
    script_file.body_size = text->body_size;
    script_file.pc = 0;
    *text = ScriptText{};

    // 7.
    ending_script = 0;
    for (int i = 0; i < ENDING_SCRIPT_COUNT; i++)
        if (strcasecmp(script_file.name, game_data.ending_scripts[i]) == 0)
            ending_script = 1;
}

int load_script(const char *name)
{
    // The name may lie inside the buffer freed below (the jump and call
    // instructions pass their operand): copy it first.
    char wanted[SCRIPT_NAME_BYTES] = {};
    if (name)
        strncpy(wanted, name, SCRIPT_NAME_BYTES - 1);

    // 1. A failed load leaves no script loaded.
    unload_script();
    ScriptText text;
    if (!name || !read_script_text(wanted, &text))
        return 0;
    install_script_text(&text);
    return 1;
}

int script_offset_fits(const char *name, int32_t offset)
{
    ScriptText text;
    if (!read_script_text(name, &text))
        return 0;
    int fits = offset >= 0 && offset <= text.body_size;
    free_script_text(&text);
    return fits;
}

int call_script(const char *name)
{
    if (script_call_stack.depth >= CALL_STACK_DEPTH)
        return 0;
    CallFrame *frame = &script_call_stack.frames[script_call_stack.depth];
    frame->return_offset = (int32_t)script_file.pc;
    frame->read_block = message_state.read_block;
    memcpy(frame->name, script_file.name, SCRIPT_NAME_BYTES);
    if (!load_script(name))
        return 0;
    script_call_stack.depth++;
    return 1;
}

int return_script()
{
    if (script_call_stack.depth <= 0)
        return 0;
    script_call_stack.depth--;
    const CallFrame *frame = &script_call_stack.frames[script_call_stack.depth];
    if (!load_script(frame->name))
        return 0;
    message_state.read_block = frame->read_block;
    // The offset may come from a save file: it must lie inside the body.
    if (!set_script_pc(frame->return_offset)) {
        unload_script();
        return 0;
    }
    return 1;
}

int abort_script()
{
    // 1. A running transition is stepped once and its picture kept.
    if (transition_state.active) {
        transition_step();
        static const Rect frame = {0, 0, 800, 600};
        BlitListEntry list[2] = {{transition_state.front_plane, PLANE_COMPOSITION, &frame, &frame, 0},
                                 {PLANE_LIST_END, 0, nullptr, nullptr, 0}};
        blt_fast_list(list);
    }
    // 2. Waits and locks.
    input_locked = 0;
    vm_timer.waiting = 0;
    layer_move_timer.running = layer_move_timer.delaying = 0;
    layer_zoom_timer.running = layer_zoom_timer.delaying = 0;
    transition_state.active = 0;
    // 3. The script's sound effects stop (se_slots keep their records).
    stop_script_se();
    // 4.
    clear_track_waits();
    // 5.
    stop_voice(-1);
    // 6.
    if (script_call_stack.depth == 0)
        return 1;
    return return_script();
}

int set_script_pc(int32_t offset)
{
    // The end of the body is a place too: a jump may go there, and a save
    // made at a choice that closes its script stands there.
    if (!script_file.buffer || offset < 0 || offset > script_file.body_size)
        return 0;
    script_file.pc = (uint32_t)offset;
    return 1;
}

void write_call_stack(const ScriptCallStack *stack, uint8_t out[CALL_STACK_BYTES])
{
    write_u32_le(out, (uint32_t)stack->depth);
    for (int i = 0; i < CALL_STACK_DEPTH; i++) {
        uint8_t *at = out + 4 + 28 * i;
        write_u32_le(at, (uint32_t)stack->frames[i].read_block);
        write_u32_le(at + 4, (uint32_t)stack->frames[i].return_offset);
        memcpy(at + 8, stack->frames[i].name, SCRIPT_NAME_BYTES);
    }
}

int read_call_stack(const uint8_t in[CALL_STACK_BYTES], ScriptCallStack *stack)
{
    ScriptCallStack read;
    read.depth = (int32_t)read_u32_le(in);
    if (read.depth < 0 || read.depth > CALL_STACK_DEPTH)
        return 0;
    for (int i = 0; i < CALL_STACK_DEPTH; i++) {
        const uint8_t *at = in + 4 + 28 * i;
        CallFrame *frame = &read.frames[i];
        frame->read_block = (int32_t)read_u32_le(at);
        frame->return_offset = (int32_t)read_u32_le(at + 4);
        memcpy(frame->name, at + 8, SCRIPT_NAME_BYTES);
        if (i < read.depth && (frame->return_offset < 0 || !memchr(frame->name, 0, SCRIPT_NAME_BYTES)))
            return 0;
    }
    *stack = read;
    return 1;
}
