// Fuzz target: bytes decoded as a JPEG file through the engine's decoder, and its size read
// from the header alone, from a memory file by logical name as every texture load reads it.
#include <cstddef>
#include <cstdint>

#include "core/foundation/tfileindex.h"
#include "core/render/timagecodecs.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fuzz.jpg", data, size);
    TDecodedImage image;
    const bool decoded = LoadJpegImage("fuzz.jpg", image);
    if (decoded && image.mPixels.size() != static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight))
        __builtin_trap();
    // The header's size is the decoded size whenever both read.
    int32_t width = 0;
    int32_t height = 0;
    if (ReadJpegImageSize("fuzz.jpg", width, height) && decoded && (width != image.mWidth || height != image.mHeight))
        __builtin_trap();
    return 0;
}
