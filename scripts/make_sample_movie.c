/* Writes the sample content's movie and its sound track:
 *   assets/movies/fireflies.mkv  4 s at 15 fps, 160 x 120, MPEG-4 part 2 in Matroska: three
 *                                fireflies circling under a moon in a night sky; loops seamlessly
 *   assets/movies/fireflies.ogg  its 4 s mono sound track: a low hum with soft chirps
 *
 * Run from the repository root:
 *   cc -O2 scripts/make_sample_movie.c -o /tmp/make_sample_movie \
 *      $(pkg-config --cflags --libs libavformat libavcodec libavutil vorbisenc vorbis ogg) -lm \
 *      && /tmp/make_sample_movie
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>

#include "oggvorbis_encode.h"

#define WIDTH 160
#define HEIGHT 120
#define FPS 15
#define SECONDS 4
#define RATE 22050

static const double kPi = 3.14159265358979323846;

/* The colour of one pixel of frame n, each channel 0..1. Every motion has a whole number of
 * turns in the movie's length, so the last frame leads back into the first. */
static void Pixel(int x, int y, int n, double rgb[3])
{
    const double phase = 2 * kPi * n / (FPS * SECONDS);
    const double sky = (double)y / HEIGHT;
    rgb[0] = 0.03 + 0.06 * sky;
    rgb[1] = 0.05 + 0.10 * sky;
    rgb[2] = 0.18 + 0.18 * sky;
    /* The moon, upper right, with a soft rim. */
    const double mx = x - 124.0, my = y - 28.0;
    const double moon = 1.0 - fmin(1.0, fmax(0.0, (sqrt(mx * mx + my * my) - 13.0) / 2.0));
    for (int c = 0; c < 3; ++c)
        rgb[c] += moon * ((c == 2 ? 0.80 : 0.92) - rgb[c]);
    /* The fireflies: warm glows on circles of their own, each pulsing. */
    for (int f = 0; f < 3; ++f) {
        const double turn = phase * (f == 1 ? 2 : 1) + f * 2.1;
        const double cx = 30.0 + 45.0 * f + 16.0 * cos(turn);
        const double cy = 78.0 - 6.0 * f + 12.0 * sin(turn * (f == 2 ? 2 : 1));
        const double dx = x - cx, dy = y - cy;
        const double pulse = 0.65 + 0.35 * sin(phase * 3 + f * 1.7);
        const double glow = pulse * exp(-(dx * dx + dy * dy) / 14.0);
        rgb[0] += glow * 1.00;
        rgb[1] += glow * 0.85;
        rgb[2] += glow * 0.30;
    }
    for (int c = 0; c < 3; ++c)
        rgb[c] = fmin(1.0, fmax(0.0, rgb[c]));
}

static uint8_t Byte(double v)
{
    return (uint8_t)fmin(255.0, fmax(0.0, v + 0.5));
}

/* Fills the picture of frame n as BT.601 limited-range YUV 4:2:0. */
static void Paint(AVFrame *frame, int n)
{
    static double rgb[HEIGHT][WIDTH][3];
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            Pixel(x, y, n, rgb[y][x]);
            const double *p = rgb[y][x];
            frame->data[0][y * frame->linesize[0] + x] = Byte(16 + 219 * (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
        }
    for (int y = 0; y < HEIGHT / 2; ++y)
        for (int x = 0; x < WIDTH / 2; ++x) {
            double r = 0, g = 0, b = 0;
            for (int k = 0; k < 4; ++k) {
                const double *p = rgb[2 * y + k / 2][2 * x + k % 2];
                r += p[0] / 4;
                g += p[1] / 4;
                b += p[2] / 4;
            }
            frame->data[1][y * frame->linesize[1] + x] = Byte(128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b));
            frame->data[2][y * frame->linesize[2] + x] = Byte(128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b));
        }
}

/* Sends the frame (NULL: the end) and writes every packet that comes out. */
static int WritePackets(AVFormatContext *output, AVCodecContext *encoder, AVStream *stream, AVPacket *packet,
                        const AVFrame *frame)
{
    if (avcodec_send_frame(encoder, frame) < 0)
        return -1;
    for (;;) {
        const int result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return -1;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (av_interleaved_write_frame(output, packet) < 0)
            return -1;
    }
}

static int WriteMovie(const char *path)
{
    int status = 1;
    AVFormatContext *output = NULL;
    AVCodecContext *encoder = NULL;
    AVFrame *frame = av_frame_alloc();
    AVPacket *packet = av_packet_alloc();
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream *stream = NULL;
    if (codec == NULL || frame == NULL || packet == NULL ||
        avformat_alloc_output_context2(&output, NULL, "matroska", path) < 0)
        goto done;
    stream = avformat_new_stream(output, NULL);
    encoder = avcodec_alloc_context3(codec);
    if (stream == NULL || encoder == NULL)
        goto done;
    encoder->width = WIDTH;
    encoder->height = HEIGHT;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = (AVRational){1, FPS};
    encoder->framerate = (AVRational){FPS, 1};
    encoder->gop_size = FPS;
    encoder->max_b_frames = 0;
    /* Constant quality: small, and the soft glows stay clean. */
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 4;
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, NULL) < 0 || avcodec_parameters_from_context(stream->codecpar, encoder) < 0)
        goto done;
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = encoder->framerate;
    if (avio_open(&output->pb, path, AVIO_FLAG_WRITE) < 0)
        goto done;
    if (avformat_write_header(output, NULL) < 0)
        goto done;
    frame->format = encoder->pix_fmt;
    frame->width = WIDTH;
    frame->height = HEIGHT;
    if (av_frame_get_buffer(frame, 0) < 0)
        goto done;
    for (int n = 0; n < FPS * SECONDS; ++n) {
        if (av_frame_make_writable(frame) < 0)
            goto done;
        Paint(frame, n);
        frame->pts = n;
        frame->quality = encoder->global_quality;
        if (WritePackets(output, encoder, stream, packet, frame) != 0)
            goto done;
    }
    if (WritePackets(output, encoder, stream, packet, NULL) != 0 || av_write_trailer(output) < 0)
        goto done;
    status = 0;
done:
    if (output != NULL && output->pb != NULL)
        avio_closep(&output->pb);
    avformat_free_context(output);
    avcodec_free_context(&encoder);
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (status != 0)
        fprintf(stderr, "could not write %s\n", path);
    return status;
}

/* One sample of the sound track: a quiet low hum and, four times a second, a soft chirp that
 * falls in pitch; whole periods in 4 s, so it loops without a click. */
static float Track(long sample)
{
    const double t = (double)sample / RATE;
    const double hum = 0.05 * sin(2 * kPi * 110.0 * t) + 0.025 * sin(2 * kPi * 165.0 * t);
    const double local = fmod(t, 0.25);
    const int chirp = (int)(t / 0.25);
    const double pitch = (chirp % 4 == 3 ? 3300.0 : 2800.0) - 2000.0 * local;
    const double envelope = (chirp % 2 == 0) ? exp(-local * 60.0) * (1.0 - exp(-local * 900.0)) : 0.0;
    return (float)(hum + 0.12 * envelope * sin(2 * kPi * pitch * local));
}

/* The track as the encoder's callback: mono. */
static void TrackFrame(long frame, float *left, float *right)
{
    *left = Track(frame);
    *right = *left;
}

static int WriteTrack(const char *path)
{
    return EncodeOggVorbis(path, 1, RATE, 0.2f, "make_sample_movie", (long)SECONDS * RATE, TrackFrame);
}

int main(void)
{
    mkdir("assets/movies", 0755);
    if (WriteMovie("assets/movies/fireflies.mkv") != 0 || WriteTrack("assets/movies/fireflies.ogg") != 0)
        return 1;
    puts("wrote assets/movies/fireflies.mkv and assets/movies/fireflies.ogg");
    return 0;
}
