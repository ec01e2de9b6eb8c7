/* Preloaded into the program by the end-to-end tests: the files under $VESKARO_E2E_SLOW_DIR read
 * as from a slow disk, 20 MiB a second. A copy from such a file (copy_file_range) takes at most
 * 1 MiB a call and first waits the time a slow disk would take for it. Test support only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum { SLOW_CHUNK = 1 << 20, SLOW_BYTES_PER_SECOND = 20 << 20 };

typedef ssize_t (*CopyFileRange)(int, off64_t *, int, off64_t *, size_t, unsigned int);

/* Whether the open file lies under the slow folder. */
static int is_slow(int fd)
{
    const char *dir = getenv("VESKARO_E2E_SLOW_DIR");
    if (dir == NULL || *dir == '\0')
        return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    size_t const dir_length = strlen(dir);
    return strncmp(path, dir, dir_length) == 0 && path[dir_length] == '/';
}

ssize_t copy_file_range(int in, off64_t *in_offset, int out, off64_t *out_offset, size_t length, unsigned int flags)
{
    static CopyFileRange real = NULL;
    if (real == NULL)
        real = (CopyFileRange)dlsym(RTLD_NEXT, "copy_file_range");
    if (is_slow(in)) {
        if (length > SLOW_CHUNK)
            length = SLOW_CHUNK;
        long long const nanoseconds = (long long)length * 1000000000LL / SLOW_BYTES_PER_SECOND;
        struct timespec pause = { (time_t)(nanoseconds / 1000000000LL), (long)(nanoseconds % 1000000000LL) };
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
    return real(in, in_offset, out, out_offset, length, flags);
}
