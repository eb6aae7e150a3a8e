// Moves the pointer to x y, waits for the hover to settle, clicks, and prints the release's time
// on CLOCK_MONOTONIC in nanoseconds.
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

extern int XTestFakeButtonEvent(Display*, unsigned int, int, unsigned long);
extern int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);

static long long Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    Display* d = XOpenDisplay(NULL);
    if (!d)
        return 1;
    const int settleMs = argc > 3 ? atoi(argv[3]) : 400;
    XTestFakeMotionEvent(d, -1, atoi(argv[1]), atoi(argv[2]), 0);
    XSync(d, False);
    usleep(settleMs * 1000);
    XTestFakeButtonEvent(d, 1, True, 0);
    XSync(d, False);
    usleep(30000);
    const long long t = Now();
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
    printf("%lld\n", t);
    XCloseDisplay(d);
    return 0;
}
