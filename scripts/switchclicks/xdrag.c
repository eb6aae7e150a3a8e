// Drags from x0 y0 to x1 y1 in four steps and prints the release's CLOCK_MONOTONIC time in ns.
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
// Plays a left-button drag through the XTest extension, syncing and pausing after each step so
// that the program under the pointer can handle it before the next. Too few arguments return 2, no
// display 1.
extern int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
extern int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
int main(int argc, char** argv)
{
    if (argc < 5) return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d) return 1;
    int x0 = atoi(argv[1]), y0 = atoi(argv[2]), x1 = atoi(argv[3]), y1 = atoi(argv[4]);
    XTestFakeMotionEvent(d, -1, x0, y0, 0); XSync(d, False); usleep(300000);
    XTestFakeButtonEvent(d, 1, True, 0); XSync(d, False); usleep(100000);
    for (int i = 1; i <= 4; ++i) {
        // Multiplying before dividing makes the last step land exactly on the target: from 100 to
        // 110 the stops are 102, 105, 107, 110.
        XTestFakeMotionEvent(d, -1, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, 0); XSync(d, False); usleep(60000);
    }
    usleep(100000);
    // Read before the release is sent, so a delay measured from it includes the sending.
    struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t);
    XTestFakeButtonEvent(d, 1, False, 0); XSync(d, False);
    printf("%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    XCloseDisplay(d);
    return 0;
}
