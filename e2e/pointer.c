/* Presses the first mouse button at one point of the screen, moves the real pointer to a second
 * point and releases it there, through XTest. Test support for the window-edge and title-bar
 * end-to-end tests:  veskaro_e2e_pointer <x1> <y1> <x2> <y2>
 * With --probe it only tells whether the display has XTest: 0 when it has, 77 when it has not. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void move_to(Display *display, int x, int y)
{
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
    usleep(15000);
}

int main(int argc, char **argv)
{
    if (argc == 2 && strcmp(argv[1], "--probe") == 0) {
        Display *display = XOpenDisplay(NULL);
        if (display == NULL) {
            fprintf(stderr, "no display to open\n");
            return 77;
        }
        int event_base, error_base, major, minor;
        Bool const has_xtest = XTestQueryExtension(display, &event_base, &error_base, &major, &minor);
        XCloseDisplay(display);
        if (!has_xtest)
            fprintf(stderr, "the display has no XTest extension\n");
        return has_xtest ? 0 : 77;
    }
    if (argc != 5)
        return 2;
    Display *display = XOpenDisplay(NULL);
    if (display == NULL)
        return 1;
    int x1 = atoi(argv[1]), y1 = atoi(argv[2]), x2 = atoi(argv[3]), y2 = atoi(argv[4]);
    move_to(display, x1, y1);
    usleep(200000);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XFlush(display);
    usleep(300000);
    for (int i = 1; i <= 20; ++i)
        move_to(display, x1 + (x2 - x1) * i / 20, y1 + (y2 - y1) * i / 20);
    usleep(300000);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    usleep(300000);
    XCloseDisplay(display);
    return 0;
}
