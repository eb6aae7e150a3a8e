// Preloaded into the game: per turn of the main loop (each SDL_PumpEvents of the thread that pumps
// first), the main thread's CPU on CLOCK_MONOTONIC, with the rows of the picture each hand-over to
// the window changed and the CPU of SDL's own hand-over call. The comparison of the rows is this
// tool's, and its CPU is taken out. Kept in memory and written at exit to $FRAMELOG
// (default /dev/shm/framelog.txt), so that no write lands in a frame.
// Lines: kind wall_ns thread_cpu_ns rows; kind 0 a turn starts, 1/2 around the comparison, 3/4
// around SDL's hand-over.
#define _GNU_SOURCE
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef struct {
    long long wall, cpu;
    int kind, rows;
} TRecord;

static TRecord* gRecords;
static size_t gCount;
static const size_t kCapacity = 16u << 20;
static pthread_t gMain;
static int gHaveMain;
static uint8_t* gShown;
static int gShownW, gShownH;

static long long Clock(clockid_t id)
{
    struct timespec t;
    clock_gettime(id, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static void Write(void)
{
    const char* path = getenv("FRAMELOG");
    FILE* f = fopen(path ? path : "/dev/shm/framelog.txt", "w");
    if (!f)
        return;
    for (size_t i = 0; i < gCount; ++i)
        fprintf(f, "%d %lld %lld %d\n", gRecords[i].kind, gRecords[i].wall, gRecords[i].cpu, gRecords[i].rows);
    fclose(f);
}

static void Note(int kind, int rows)
{
    if (!gRecords) {
        gRecords = malloc(sizeof(TRecord) * kCapacity);
        atexit(Write);
    }
    if (gRecords && gCount < kCapacity) {
        TRecord* r = &gRecords[gCount++];
        r->wall = Clock(CLOCK_MONOTONIC);
        r->cpu = Clock(CLOCK_THREAD_CPUTIME_ID);
        r->kind = kind;
        r->rows = rows;
    }
}

// Rows [top, bottom) that differ from the copy of the picture shown; the copy takes them.
static int ChangedRows(SDL_Surface* s, int top, int bottom)
{
    const size_t rowBytes = (size_t)s->w * 4;
    if (gShownW != s->w || gShownH != s->h) {
        free(gShown);
        gShown = calloc(1, rowBytes * s->h);
        gShownW = s->w;
        gShownH = s->h;
        top = 0;
        bottom = s->h;
    }
    int changed = 0;
    for (int y = top; y < bottom; ++y) {
        const uint8_t* from = (const uint8_t*)s->pixels + (size_t)y * s->pitch;
        uint8_t* to = gShown + y * rowBytes;
        if (memcmp(from, to, rowBytes) != 0) {
            ++changed;
            memcpy(to, from, rowBytes);
        }
    }
    return changed;
}

void SDL_PumpEvents(void)
{
    static void (*real)(void);
    if (!real)
        real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_PumpEvents");
    if (!gHaveMain) {
        gMain = pthread_self();
        gHaveMain = 1;
    }
    if (pthread_equal(gMain, pthread_self()))
        Note(0, 0);
    real();
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* w, const SDL_Rect* rects, int count)
{
    static int (*real)(SDL_Window*, const SDL_Rect*, int);
    if (!real)
        real = (int (*)(SDL_Window*, const SDL_Rect*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
    Note(1, 0);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    int rows = 0;
    for (int i = 0; s && i < count; ++i)
        rows += ChangedRows(s, rects[i].y, rects[i].y + rects[i].h);
    Note(2, rows);
    Note(3, 0);
    const int result = real(w, rects, count);
    Note(4, 0);
    return result;
}

int SDL_UpdateWindowSurface(SDL_Window* w)
{
    static int (*real)(SDL_Window*);
    if (!real)
        real = (int (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
    Note(1, 0);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    const int rows = s ? ChangedRows(s, 0, s->h) : 0;
    Note(2, rows);
    Note(3, 0);
    const int result = real(w);
    Note(4, 0);
    return result;
}
