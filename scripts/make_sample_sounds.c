/* Writes the sample content's sounds with the Vorbis encoder:
 *   assets/sounds/jingle.ogg  a 1.8 s stereo jingle of five bell-like notes (the start screen's)
 *   assets/sounds/click.ogg   a 40 ms mono click (for buttons)
 *   assets/audio/music/village.ogg, cellar.ogg, mainmenumusic.ogg
 *                             8 s mono loops of slow chords (the square's, the cellar's, the menu's)
 *   assets/audio/ambients/wind.ogg  a 4 s mono loop of filtered noise
 *   assets/audio/ambients/owl.ogg   a 1.2 s mono double hoot (a periodic ambient)
 *   assets/audio/common/ispy_sound.ogg, reward.ogg  short mono chimes
 *   assets/audio/common/splash.ogg  a 0.6 s mono splash of decaying noise (the well's pebble)
 *   assets/audio/common/apply_item1.ogg  a 0.25 s mono wooden clack (a puzzle piece or gear set in)
 *   assets/audio/common/item_swoosh1.ogg, item_swoosh2.ogg  0.4 s mono swooshes of swept noise (an
 *                             item flying off to the list), one rising, one falling
 *   assets/audio/voice/welcome.ogg  a 1.5 s mono murmur standing in for a voice-over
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

/* Slow chords whose cycle fits the loop, so that the loop point does not click. */
static void Chords(long frame, float *left, float *right, const double *roots, double seconds)
{
    const double t = (double)frame / RATE;
    const double chord = seconds / 4.0;
    const int index = (int)(t / chord) % 4;
    const double local = fmod(t, chord);
    const double envelope = sin(kPi * local / chord);
    const double f = roots[index];
    const double value = sin(2 * kPi * f * t) + 0.6 * sin(2 * kPi * f * 1.25 * t) + 0.5 * sin(2 * kPi * f * 1.5 * t);
    *left = *right = (float)(0.2 * envelope * value);
}

static void Village(long frame, float *left, float *right)
{
    static const double roots[] = {220.0, 246.94, 196.0, 261.63};
    Chords(frame, left, right, roots, 8.0);
}

static void Cellar(long frame, float *left, float *right)
{
    static const double roots[] = {110.0, 103.83, 98.0, 116.54};
    Chords(frame, left, right, roots, 8.0);
}

static void MainMenu(long frame, float *left, float *right)
{
    static const double roots[] = {293.66, 329.63, 261.63, 349.23};
    Chords(frame, left, right, roots, 8.0);
}

/* Noise through a one-pole low-pass, swelling twice per loop. */
static void Wind(long frame, float *left, float *right)
{
    static unsigned int noise = 4711;
    static double low = 0.0;
    const double t = (double)frame / RATE;
    noise = noise * 1103515245u + 12345u;
    const double white = ((noise >> 16) & 0x7FFF) / 16384.0 - 1.0;
    low += 0.02 * (white - low);
    *left = *right = (float)(2.5 * low * (0.6 + 0.4 * sin(2 * kPi * t / 2.0)));
}

static void Owl(long frame, float *left, float *right)
{
    const double t = (double)frame / RATE;
    double value = 0.0;
    for (int n = 0; n < 2; ++n) {
        const double local = t - 0.55 * n;
        if (local >= 0.0 && local < 0.45)
            value += sin(kPi * local / 0.45) * sin(2 * kPi * (390.0 - 40.0 * local) * local);
    }
    *left = *right = (float)(0.4 * value);
}

static void Chime(long frame, float *left, float *right, double f, double decay)
{
    const double t = (double)frame / RATE;
    const double envelope = (1.0 - exp(-t * 300.0)) * exp(-t * decay);
    *left = *right = (float)(0.3 * envelope * (sin(2 * kPi * f * t) + 0.4 * sin(2 * kPi * f * 2.76 * t)));
}

static void ISpySound(long frame, float *left, float *right)
{
    Chime(frame, left, right, 1318.5, 12.0);
}

static void Reward(long frame, float *left, float *right)
{
    Chime(frame, left, right, 880.0 * (frame < RATE * 0.25 ? 1.0 : 1.5), 4.0);
}

/* A splash: a burst of noise through a falling one-pole low-pass, with a short drip. */
static void Splash(long frame, float *left, float *right)
{
    static unsigned seed = 12345u;
    static double low = 0.0;
    if (frame == 0) {
        seed = 12345u;
        low = 0.0;
    }
    const double t = (double)frame / RATE;
    seed = seed * 1103515245u + 12345u;
    const double noise = ((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    const double cut = 0.05 + 0.4 * exp(-t * 8.0);
    low += cut * (noise - low);
    const double drip = t > 0.25 ? sin(2 * kPi * (900.0 + 600.0 * (t - 0.25)) * (t - 0.25)) * exp(-(t - 0.25) * 30.0) : 0.0;
    *left = *right = (float)(0.8 * low * exp(-t * 6.0) + 0.2 * drip);
}

/* A clack: two damped wooden partials over a short tick of noise. */
static void ApplyItem(long frame, float *left, float *right)
{
    static unsigned seed = 777u;
    if (frame == 0)
        seed = 777u;
    const double t = (double)frame / RATE;
    seed = seed * 1103515245u + 12345u;
    const double noise = ((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    const double body = sin(2 * kPi * 420.0 * t) * exp(-t * 28.0) + 0.5 * sin(2 * kPi * 1130.0 * t) * exp(-t * 45.0);
    *left = *right = (float)(0.45 * body + 0.35 * noise * exp(-t * 400.0));
}

/* A swoosh: noise through a two-pole band-pass whose centre sweeps between the two frequencies,
 * swelling and dying away over the sound's length. */
static void Swoosh(long frame, float *left, float *right, double from, double to, unsigned start)
{
    static unsigned seed = 0u;
    static double low = 0.0, band = 0.0;
    const double seconds = 0.4;
    if (frame == 0) {
        seed = start;
        low = band = 0.0;
    }
    const double t = (double)frame / RATE;
    seed = seed * 1103515245u + 12345u;
    const double noise = ((seed >> 16) & 0x7FFF) / 16384.0 - 1.0;
    const double centre = from * pow(to / from, t / seconds);
    /* A state-variable filter: f from the centre, a broad band (damping 0.8). */
    const double f = 2.0 * sin(kPi * centre / RATE);
    low += f * band;
    band += f * (noise - low - 0.8 * band);
    const double envelope = sin(kPi * t / seconds) * sin(kPi * t / seconds);
    *left = *right = (float)(0.9 * envelope * band);
}

static void SwooshUp(long frame, float *left, float *right)
{
    Swoosh(frame, left, right, 400.0, 2400.0, 31337u);
}

static void SwooshDown(long frame, float *left, float *right)
{
    Swoosh(frame, left, right, 2800.0, 600.0, 9001u);
}

/* A murmur of vowel-like formants in syllables. */
static void Voice(long frame, float *left, float *right)
{
    const double t = (double)frame / RATE;
    const double syllable = fmod(t, 0.25) / 0.25;
    const double envelope = sin(kPi * syllable) * (t < 1.4 ? 1.0 : 0.0);
    const double pitch = 140.0 + 20.0 * sin(2 * kPi * t * 0.7);
    double value = 0.0;
    for (int h = 1; h <= 12; ++h) {
        const double f = pitch * h;
        const double formant = exp(-pow((f - 700.0) / 300.0, 2)) + 0.6 * exp(-pow((f - 1200.0) / 400.0, 2));
        value += formant * sin(2 * kPi * f * t) / h;
    }
    *left = *right = (float)(0.35 * envelope * value);
}

static int Write(const char *path, double seconds, void (*sample)(long, float *, float *))
{
    return EncodeOggVorbis(path, 1, RATE, 0.1f, "make_sample_sounds", (long)(seconds * RATE), sample);
}

int main(void)
{
    mkdir("assets/sounds", 0755);
    mkdir("assets/audio", 0755);
    mkdir("assets/audio/music", 0755);
    mkdir("assets/audio/ambients", 0755);
    mkdir("assets/audio/common", 0755);
    mkdir("assets/audio/voice", 0755);
    if (EncodeOggVorbis("assets/sounds/jingle.ogg", 2, RATE, 0.5f, "make_sample_sounds", (long)(1.8 * RATE), Jingle) != 0)
        return 1;
    if (EncodeOggVorbis("assets/sounds/click.ogg", 1, RATE, 0.5f, "make_sample_sounds", (long)(0.04 * RATE), Click) != 0)
        return 1;
    if (Write("assets/audio/music/village.ogg", 8.0, Village) != 0 || Write("assets/audio/music/cellar.ogg", 8.0, Cellar) != 0 ||
        Write("assets/audio/music/mainmenumusic.ogg", 8.0, MainMenu) != 0 ||
        Write("assets/audio/ambients/wind.ogg", 4.0, Wind) != 0 || Write("assets/audio/ambients/owl.ogg", 1.2, Owl) != 0 ||
        Write("assets/audio/common/ispy_sound.ogg", 0.3, ISpySound) != 0 ||
        Write("assets/audio/common/reward.ogg", 0.8, Reward) != 0 || Write("assets/audio/common/splash.ogg", 0.6, Splash) != 0 || Write("assets/audio/voice/welcome.ogg", 1.5, Voice) != 0 ||
        Write("assets/audio/common/apply_item1.ogg", 0.25, ApplyItem) != 0 ||
        Write("assets/audio/common/item_swoosh1.ogg", 0.4, SwooshUp) != 0 ||
        Write("assets/audio/common/item_swoosh2.ogg", 0.4, SwooshDown) != 0)
        return 1;
    puts("wrote assets/sounds/ and assets/audio/");
    return 0;
}
