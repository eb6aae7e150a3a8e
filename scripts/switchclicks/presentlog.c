// Preloaded into the game: logs, on CLOCK_MONOTONIC with the process CPU beside it, each hand-over
// of a picture to the window that differs from the one shown before (P), and each mouse button
// release the program takes from SDL (R). PRESENTDUMP=folder also writes the two pictures after
// each release as PPM files, to check by eye that they show the new scene.
#define _GNU_SOURCE
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Stands in front of three SDL functions and passes each call on to the real one. The two surface
// updates compare the window's surface with gShown, the copy of the last picture, before the real
// call, and Logged writes the P line after it. SDL_PeepEvents writes the R lines and arms
// gDumpNext, which the next changed pictures count down. The log opens at its first use.
static FILE* gOut;
static uint8_t* gShown;
static size_t gShownSize;
static int gShownW, gShownH;
static int gDumpNext;

static long long Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long Cpu(void)
{
    struct timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void Open(void)
{
    if (gOut)
        return;
    const char* path = getenv("PRESENTLOG");
    gOut = fopen(path ? path : "/dev/shm/presentlog.txt", "w");
    // Line buffering hands each line to the file as it ends, so the log stays readable while the
    // game runs and keeps its lines if the game is killed.
    setvbuf(gOut, NULL, _IOLBF, 0);
}

// Rows [top, bottom) of the surface against the copy of the picture shown; true when any differ.
static int Differs(SDL_Surface* s, int top, int bottom)
{
    // Counts four bytes a pixel. The copy is packed, while the surface's rows lie pitch bytes
    // apart, so the two need different row offsets.
    const size_t rowBytes = (size_t)s->w * 4;
    // The first picture, or one of a new size, is copied whole whatever rows were asked for, and
    // counts as changed.
    if (gShownW != s->w || gShownH != s->h) {
        free(gShown);
        gShownSize = rowBytes * s->h;
        gShown = calloc(1, gShownSize);
        gShownW = s->w;
        gShownH = s->h;
        top = 0;
        bottom = s->h;
        for (int y = top; y < bottom; ++y)
            memcpy(gShown + y * rowBytes, (uint8_t*)s->pixels + (size_t)y * s->pitch, rowBytes);
        return 1;
    }
    int differs = 0;
    for (int y = top; y < bottom; ++y) {
        uint8_t* from = (uint8_t*)s->pixels + (size_t)y * s->pitch;
        uint8_t* to = gShown + y * rowBytes;
        // The loop goes on after the first difference, since every changed row must reach the copy
        // or the next comparison would report it again.
        if (memcmp(from, to, rowBytes) != 0) {
            differs = 1;
            memcpy(to, from, rowBytes);
        }
    }
    return differs;
}

static void Dump(SDL_Surface* s, long long t)
{
    char name[256];
    const char* dir = getenv("PRESENTDUMP");
    if (!dir || !*dir)
        return;
    // The name is the time in the picture's P line, which ties the file to the log.
    snprintf(name, sizeof name, "%s/%lld.ppm", dir, t);
    FILE* f = fopen(name, "wb");
    if (!f)
        return;
    fprintf(f, "P6 %d %d 255\n", s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        const uint32_t* row = (const uint32_t*)((uint8_t*)s->pixels + (size_t)y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            // Takes the pixel as 0xRRGGBB and writes red first: 0x336699 gives the bytes 33, 66,
            // 99 in hex.
            unsigned char px[3] = {(unsigned char)(row[x] >> 16), (unsigned char)(row[x] >> 8), (unsigned char)row[x]};
            fwrite(px, 1, 3, f);
        }
    }
    fclose(f);
}

static void Logged(SDL_Window* w, int changed, int rows)
{
    // Taken before the log is opened or a picture dumped, so that neither delays the logged time.
    const long long t = Now();
    Open();
    if (changed) {
        fprintf(gOut, "P %lld %d %lld\n", t, rows, Cpu());
        if (gDumpNext > 0) {
            --gDumpNext;
            Dump(SDL_GetWindowSurface(w), t);
        }
    }
}

int SDL_UpdateWindowSurface(SDL_Window* w)
{
    static int (*real)(SDL_Window*);
    // RTLD_NEXT searches the libraries after this one; a plain lookup could find this function
    // again and recurse.
    if (!real)
        real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    SDL_Surface* s = SDL_GetWindowSurface(w);
    // Compared before the real call but logged after it, so the P time marks the end of the
    // hand-over.
    const int changed = s && Differs(s, 0, s->h);
    const int result = real(w);
    Logged(w, changed, s ? s->h : 0);
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int count)
{
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real)
        real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    SDL_Surface* s = SDL_GetWindowSurface(w);
    int changed = 0, rows = 0;
    for (int i = 0; s && i < count; ++i) {
        // The |= runs Differs for every rectangle, which keeps the copy current; a
        // short-circuiting || would skip the rest after a change. Whole rows are compared,
        // whatever the rectangle's width, and rows adds up heights: two 10-row rectangles side by
        // side log 20.
        changed |= Differs(s, rects[i].y, rects[i].y + rects[i].h);
        rows += rects[i].h;
    }
    const int result = real(w, rects, count);
    Logged(w, changed, rows);
    return result;
}

int SDL_PeepEvents(SDL_Event* events, int count, SDL_eventaction action, Uint32 minType, Uint32 maxType)
{
    static int (*real)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32);
    if (!real)
        real = (int (*)(SDL_Event*, int, SDL_eventaction, Uint32, Uint32))dlsym(RTLD_NEXT, "SDL_PeepEvents");
    const int got = real(events, count, action, minType, maxType);
    // Only SDL_GETEVENT takes events off the queue, so a release that is first peeked at is logged
    // once. On an error got is negative and the loop does not run.
    if (action == SDL_GETEVENT && events) {
        for (int i = 0; i < got; ++i) {
            if (events[i].type == SDL_MOUSEBUTTONUP) {
                Open();
                fprintf(gOut, "R %lld %lld\n", Now(), Cpu());
                const char* dump = getenv("PRESENTDUMP");
                // Another release starts the count at two again, even if pictures from the last
                // one are still due.
                gDumpNext = dump && *dump ? 2 : 0;
            }
        }
    }
    return got;
}
