/* Times a program's start as the screen shows it: launches the command, grabs the X screen
 * every few milliseconds and notes each change. The program is then ended with its process group.
 *
 *   bench_paint_watch <seconds> [--until HASH,HASH...] <command> [arguments...]
 *
 * Without --until it watches for the given time and reports when the screen first looked as it
 * did at the end (the last second's frames, so a blinking caret counts as settled): a run to
 * learn what the settled screen looks like. With --until it stops at the first frame that is one
 * of those screens, the seconds being only a bound; a run that never reaches one reports -1
 * rather than an earlier screen.
 *
 * Prints one line: {"painted_ms": N, "changes": [ms, ...], "settled": ["HASH", ...]}, the
 * changes being the times at which the screen changed and settled the hashes of the last
 * second's frames; painted_ms is -1 when nothing ever showed. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct frame {
    double ms;
    uint64_t hash;
};

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static uint64_t hash_image(XImage const* image)
{
    /* FNV-1a over 64-bit words: cheap enough to run between grabs. */
    uint64_t hash = 1469598103934665603ull;
    size_t const words = (size_t)image->bytes_per_line * (size_t)image->height / 8;
    uint64_t const* data = (uint64_t const*)image->data;
    for (size_t i = 0; i < words; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s <seconds> [--until HASH,HASH...] <command> [arguments...]\n", argv[0]);
        return 2;
    }
    double const watch_ms = atof(argv[1]) * 1000.0;
    int command_at = 2;
    uint64_t targets[64];
    size_t target_count = 0;
    if (strcmp(argv[2], "--until") == 0) {
        if (argc < 5) {
            fprintf(stderr, "--until needs the hashes and a command\n");
            return 2;
        }
        for (char* hash = strtok(argv[3], ","); hash && target_count < 64; hash = strtok(NULL, ","))
            targets[target_count++] = strtoull(hash, NULL, 16);
        command_at = 4;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display || !XShmQueryExtension(display)) {
        fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    int const screen = DefaultScreen(display);
    Window const root = RootWindow(display, screen);
    XShmSegmentInfo shm;
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen), ZPixmap,
        NULL, &shm, (unsigned)DisplayWidth(display, screen), (unsigned)DisplayHeight(display, screen));
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(display, &shm);
    shmctl(shm.shmid, IPC_RMID, NULL);

    size_t capacity = 4096, count = 0;
    struct frame* frames = malloc(capacity * sizeof *frames);
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    frames[count++] = (struct frame) { 0, hash_image(image) };

    double const start = now_ms();
    pid_t const child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[command_at], argv + command_at);
        _exit(127);
    }
    setpgid(child, child);

    double reached = -1;
    for (double t = 0; t < watch_ms && reached < 0; t = now_ms() - start) {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        uint64_t const hash = hash_image(image);
        if (hash != frames[count - 1].hash) {
            if (count == capacity)
                frames = realloc(frames, (capacity *= 2) * sizeof *frames);
            frames[count++] = (struct frame) { now_ms() - start, hash };
            for (size_t i = 0; i < target_count; ++i) {
                if (hash == targets[i])
                    reached = frames[count - 1].ms;
            }
        }
        if (reached < 0)
            usleep(4000);
    }

    kill(-child, SIGTERM);
    for (int i = 0; i < 100 && waitpid(child, NULL, WNOHANG) == 0; ++i)
        usleep(20000);
    kill(-child, SIGKILL);
    waitpid(child, NULL, 0);

    /* The frames shown in the last second, and the one already shown when it began. */
    size_t first_final = count - 1;
    while (first_final > 0 && frames[first_final].ms > watch_ms - 1000.0)
        --first_final;
    double painted = -1;
    if (target_count > 0) {
        painted = reached;
    } else if (count > 1) {
        for (size_t i = 1; i < count && painted < 0; ++i) {
            for (size_t j = first_final; j < count; ++j) {
                if (frames[i].hash == frames[j].hash) {
                    painted = frames[i].ms;
                    break;
                }
            }
        }
    }
    printf("{\"painted_ms\": %.1f, \"changes\": [", painted);
    for (size_t i = 1; i < count; ++i)
        printf(i > 1 ? ", %.0f" : "%.0f", frames[i].ms);
    printf("], \"settled\": [");
    for (size_t j = first_final; j < count; ++j)
        printf(j > first_final ? ", \"%016" PRIx64 "\"" : "\"%016" PRIx64 "\"", frames[j].hash);
    printf("]}\n");
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    free(frames);
    return 0;
}
