// Decoding a 2048 x 2048 PNG and JPEG through the engine (a memory file read by logical name)
// against the libraries called directly on the same bytes, both to B, G, R, A words.
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include "core/foundation/tfileindex.h"
#include "core/render/timagecodecs.h"

using namespace LF50;

namespace {

constexpr int32_t kSide = 2048;

// A photo-like gradient with some noise, so both coders have work to do.
std::vector<uint32_t> Picture()
{
    // The cast makes the product a size_t before it is used as a count: 4,194,304 pixels, or 16
    // MiB.
    std::vector<uint32_t> pixels(static_cast<size_t>(kSide) * kSide);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            // The seed is fixed and unsigned overflow wraps, so each call to Picture yields the
            // same pixels and runs can be compared.
            noise = noise * 1103515245u + 12345u;
            const uint32_t jitter = (noise >> 16) & 0x0F;
            // With x = 800, y = 80 and a jitter of 5, red is 105, green 15 and blue 55, giving
            // 0xFF690F37. Near the right and bottom edges the jitter can carry red or green past
            // 255, and the mask wraps them: 255 + 15 becomes 14. Blue peaks at 255 without
            // wrapping.
            pixels[static_cast<size_t>(y) * kSide + x] = 0xFF000000u | (((x / 8 + jitter) & 0xFF) << 16) |
                (((y / 8 + jitter) & 0xFF) << 8) | ((x + y) / 16 & 0xFF);
        }
    }
    return pixels;
}

// The bytes of the picture saved by the engine under a temporary path.
const std::string& Encoded(bool jpeg)
{
    // Both statics are filled on the first call, whichever format is asked for, and that happens
    // before the caller's timed loop. They live until the program ends, so the returned reference
    // and its data pointer stay valid.
    static const std::string png = [] {
        const std::vector<uint32_t> pixels = Picture();
        const std::string path = "/tmp/bench_image_decode.png";
        SavePngImage(("::" + path).c_str(), pixels.data(), kSide, kSide, kSide * 4);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::remove(path.c_str());
        return bytes;
    }();
    static const std::string jpg = [] {
        const std::vector<uint32_t> pixels = Picture();
        const std::string path = "/tmp/bench_image_decode.jpg";
        // The argument order differs from SavePngImage: the size and quality come before the
        // pixels. The last argument is the row length in bytes, 8192 here.
        SaveJpegImage(("::" + path).c_str(), kSide, kSide, 0.9f, pixels.data(), kSide * 4);
        std::ifstream in(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::remove(path.c_str());
        return bytes;
    }();
    return jpeg ? jpg : png;
}

void EnginePng(benchmark::State& state)
{
    const std::string& bytes = Encoded(false);
    RegisterMemoryFile("bench.png", bytes.data(), bytes.size());
    for (auto _ : state) {
        // Declared inside the loop so that allocating the pixels is timed, as it is in RawPng.
        TDecodedImage image;
        if (!LoadPngImage("bench.png", image))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.mPixels.data());
    }
}

void RawPng(benchmark::State& state)
{
    const std::string& bytes = Encoded(false);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<uint32_t> pixels;
        if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) != 0) {
            // Set between the two read calls: the first fills in the size and the file's own
            // format, the second converts to the format found here. The row stride of 0 below
            // means tightly packed rows.
            image.format = PNG_FORMAT_BGRA;
            pixels.resize(static_cast<size_t>(image.width) * image.height);
            png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        }
        png_image_free(&image);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void EngineJpeg(benchmark::State& state)
{
    const std::string& bytes = Encoded(true);
    RegisterMemoryFile("bench.jpg", bytes.data(), bytes.size());
    for (auto _ : state) {
        TDecodedImage image;
        if (!LoadJpegImage("bench.jpg", image))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.mPixels.data());
    }
}

void RawJpeg(benchmark::State& state)
{
    const std::string& bytes = Encoded(true);
    for (auto _ : state) {
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // The error manager must be in place before jpeg_create_decompress, which may already
        // report through it. The standard one ends the process on a fatal error, so the input has
        // to be a valid JPEG.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        jpeg_read_header(&info, TRUE);
        // Must follow jpeg_read_header, which sets a default colour space, and precede
        // jpeg_start_decompress, which fixes the output layout and size. The BGRA value is a
        // libjpeg-turbo extension.
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        std::vector<uint32_t> pixels(static_cast<size_t>(info.output_width) * info.output_height);
        // The library advances output_scanline as rows are read, so row 3 starts 3 * 2048 = 6144
        // words into the buffer. All rows must be read before jpeg_finish_decompress.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() +
                                                      static_cast<size_t>(info.output_scanline) * info.output_width);
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

// Registered in pairs, engine then library, so that the two figures to compare stand next to each
// other in the report.
BENCHMARK(EnginePng)->Unit(benchmark::kMillisecond);
BENCHMARK(RawPng)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(RawJpeg)->Unit(benchmark::kMillisecond);
