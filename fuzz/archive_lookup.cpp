// Fuzzes the archive table reader, the lookup and the bounded entry stream
// with whole archive files.
#include "archive/archive.h"

#include <cstdint>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int fd = memfd_create("archive", MFD_CLOEXEC);
    if (fd < 0 || write(fd, data, size) != (ssize_t)size) {
        if (fd >= 0)
            close(fd);
        return 0;
    }
    ArchiveTable table;
    if (read_archive_table(fd, size, &table)) {
        static const char *names[] = {"a.gux", "bg01.gux", "readme", "readme.", "x.y.z", "", "ZZZZ.OGG"};
        for (const char *name : names)
            find_archive_record(&table, name);
        // Every stored key is found again, and its stream reads exactly its size.
        char key[ARCHIVE_KEY_BYTES];
        size_t checked = 0;
        for (const ArchiveGroup &g : table.groups) {
            for (uint32_t i = 0; i < g.file_count && checked < 64; i++, checked++) {
                const ArchiveRecord &r = table.records[g.first_record + i];
                build_archive_key(&r, &g, key);
                find_archive_record(&table, key);
                FILE *f = open_bounded_stream(fd, r.offset, r.size);
                if (!f)
                    continue;
                char buffer[256];
                size_t total = 0, n;
                while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
                    total += n;
                if (total != r.size)
                    __builtin_trap();
                fclose(f);
            }
        }
    }
    close(fd);
    return 0;
}
