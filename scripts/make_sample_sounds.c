/* Writes the sample content's sounds with the Vorbis encoder:
 *   assets/sounds/jingle.ogg  a 1.8 s stereo jingle of five bell-like notes (the start screen's)
 *   assets/sounds/click.ogg   a 40 ms mono click (for buttons)
 *
 * Run from the repository root:
 *   cc -O2 scripts/make_sample_sounds.c -o /tmp/make_sample_sounds \
 *      $(pkg-config --cflags --libs vorbisenc vorbis ogg) -lm && /tmp/make_sample_sounds
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "oggvorbis_encode.h"

#define RATE 44100

static const double kPi = 3.14159265358979323846;

/* One sample of the jingle: notes of a pentatonic run, each a sine with two overtones under a
 * fast attack and an exponential decay; later notes lean to the right. */
static void Jingle(long frame, float *left, float *right)
{
    static const double notes[] = {523.25, 659.25, 783.99, 880.00, 1046.50};
    const double t = (double)frame / RATE;
    double l = 0.0, r = 0.0;
    for (int n = 0; n < 5; ++n) {
        const double start = 0.22 * n;
        const double local = t - start;
        if (local < 0.0)
            continue;
        const double envelope = (1.0 - exp(-local * 200.0)) * exp(-local * (n == 4 ? 2.5 : 4.5));
        const double f = notes[n];
        const double tone = sin(2 * kPi * f * local) + 0.3 * sin(4 * kPi * f * local) + 0.1 * sin(6 * kPi * f * local);
        const double pan = 0.2 + 0.15 * n;
        l += 0.22 * envelope * tone * (1.0 - pan);
        r += 0.22 * envelope * tone * pan;
    }
    *left = (float)l;
    *right = (float)r;
}

/* One sample of the click: a short noise burst over a falling tone. */
static void Click(long frame, float *left, float *right)
{
    static unsigned int noise = 22222;
    const double t = (double)frame / RATE;
    noise = noise * 1103515245u + 12345u;
    const double white = ((noise >> 16) & 0x7FFF) / 16384.0 - 1.0;
    const double tone = sin(2 * kPi * (1800.0 - 12000.0 * t) * t);
    *left = *right = (float)(exp(-t * 160.0) * (0.35 * white + 0.5 * tone));
}

int main(void)
{
    mkdir("assets/sounds", 0755);
    if (EncodeOggVorbis("assets/sounds/jingle.ogg", 2, RATE, 0.5f, "make_sample_sounds", (long)(1.8 * RATE), Jingle) != 0)
        return 1;
    if (EncodeOggVorbis("assets/sounds/click.ogg", 1, RATE, 0.5f, "make_sample_sounds", (long)(0.04 * RATE), Click) != 0)
        return 1;
    puts("wrote assets/sounds/jingle.ogg and assets/sounds/click.ogg");
    return 0;
}
