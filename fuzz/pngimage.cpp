// Fuzz target: bytes decoded as a PNG file through the engine's decoder, read from a memory
// file by logical name as every texture load reads its file.
#include <cstddef>
#include <cstdint>

#include "core/foundation/tfileindex.h"
#include "core/render/timagecodecs.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fuzz.png", data, size);
    TDecodedImage image;
    if (LoadPngImage("fuzz.png", image) &&
        image.mPixels.size() != static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight))
        __builtin_trap();
    return 0;
}
