// Playing a 1024 x 768 MPEG-4 part 2 movie through the engine (file-layer reads, decode, BGRA
// conversion, upload into the device texture, one Advance per frame) against FFmpeg on its own
// (its file I/O, decode, sws_scale into a buffer). One iteration plays the whole movie; the
// "per_frame" counters give the seconds per frame to compare.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "core/media/tffmpegvideodecoderdata.h"
#include "core/render/ttexture.h"
#include "tests/support/filesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/videosupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Plays the same generated movie two ways and reports the time per picture. Movie() encodes it
// once in memory, TMovieOnDisk puts it in a temporary assets folder, and then either the engine's
// decoder advances a texture or PlayRaw drives FFmpeg directly. Both sides check that the expected
// 64 pictures came out, since a skipped picture would make the time per frame look better than it
// is. PerFrame turns the total into the shared counter.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 64;
// A frame length that float sums exactly, so each Advance copies exactly one frame.
constexpr int kFps = 32;

// Encoded on the first call and kept for later ones. An empty result means that no encoder was
// available, and both benchmarks then skip.
const std::string& Movie()
{
    static const std::string bytes = EncodeMpeg4Movie(kWidth, kHeight, kFrames, kFps);
    return bytes;
}

// The movie on disk, in the assets folder the file layer reads from.
class TMovieOnDisk {
public:
    TMovieOnDisk()
    {
        // Reset before the file is written, and again in the destructor, whose body runs while the
        // folder and the current-folder change are still in place.
        ResetFileLayer();
        mTree.Write("assets/bench.mkv", Movie());
    }
    ~TMovieOnDisk() { ResetFileLayer(); }
    std::string Path() const { return mTree.Path("assets/bench.mkv"); }

private:
    TTempTree mTree;
    // Declared after mTree because it needs the root, and so undone before the tree is destroyed.
    TCurrentFolder mHere{mTree.Root()};
};

void PerFrame(benchmark::State& state, int64_t frames)
{
    state.SetItemsProcessed(frames);
    // The rate flag divides by the elapsed time and the invert flag takes the reciprocal: 128
    // frames in 4 s are 32 per second, reported as 0.03125 s.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void EngineAdvance(benchmark::State& state)
{
    if (Movie().empty()) {
        state.SkipWithError("no MPEG-4 encoder");
        return;
    }
    TRenderHarness harness(16, 16);
    TMovieOnDisk disk;
    const std::shared_ptr<TTexture> texture = TTexture::CreateBlank(kWidth, kHeight, true, TTexture::kBlankDynamic);
    TFFMpegVideoDecoderData decoder;
    int64_t frames = 0;
    for (auto _ : state) {
        // CopyFrame delivers the first picture, which is why it is counted below before Advance is
        // called.
        if (texture == nullptr || !decoder.Open("bench.mkv") || !decoder.CopyFrame(texture)) {
            state.SkipWithError("the engine did not open the movie");
            return;
        }
        ++frames;
        // Steps one frame length at a time until Advance answers false; a full play adds 63
        // pictures to the first.
        while (decoder.Advance(1.0f / kFps, texture))
            ++frames;
        decoder.Close();
    }
    if (frames != static_cast<int64_t>(state.iterations()) * kFrames)
        state.SkipWithError("the engine skipped or repeated frames");
    PerFrame(state, frames);
}

// Decodes the file with FFmpeg's own I/O, converting every picture into one BGRA buffer.
int64_t PlayRaw(const std::string& path, std::vector<uint32_t>& buffer)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    // Stays -1 until the setup has succeeded, so a failed setup cannot be taken for a movie with
    // no pictures.
    int64_t frames = -1;
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
        : -1;
    if (index >= 0 && (context = avcodec_alloc_context3(codec)) != nullptr &&
        avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(context, codec, nullptr) == 0 && packet != nullptr && frame != nullptr) {
        frames = 0;
        uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(buffer.data()), nullptr, nullptr, nullptr};
        const int pitches[4] = {kWidth * 4, 0, 0, 0};
        // One packet may yield no picture or several, so this receives until the decoder has none
        // ready. Only pictures converted at full height are counted.
        const auto drain = [&] {
            while (avcodec_receive_frame(context, frame) == 0) {
                // Reuses the scaler while size and format stay the same, so it is not rebuilt for
                // each picture.
                scaler =
                    sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         kWidth, kHeight, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
                if (scaler != nullptr &&
                    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches) == frame->height)
                    ++frames;
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                drain();
            av_packet_unref(packet);
        }
        // A null packet tells the decoder that the input has ended, which releases the pictures it
        // still holds back.
        if (avcodec_send_packet(context, nullptr) >= 0)
            drain();
    }
    // Reached after a partial setup too; these calls accept null for what was not made.
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return frames;
}

void FfmpegAlone(benchmark::State& state)
{
    if (Movie().empty()) {
        state.SkipWithError("no MPEG-4 encoder");
        return;
    }
    TMovieOnDisk disk;
    std::vector<uint32_t> buffer(static_cast<size_t>(kWidth) * kHeight);
    int64_t frames = 0;
    for (auto _ : state) {
        const int64_t played = PlayRaw(disk.Path(), buffer);
        if (played != kFrames) {
            state.SkipWithError("FFmpeg did not play the movie");
            return;
        }
        frames += played;
        benchmark::DoNotOptimize(buffer.data());
    }
    PerFrame(state, frames);
}

} // namespace

BENCHMARK(EngineAdvance)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FfmpegAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
