// Fuzz target: bytes decoded as a JPEG-2000 file through the engine's decoder, read from a memory
// file by logical name as every texture load reads its file.
#include <cstddef>
#include <cstdint>

#include "core/foundation/tfileindex.h"
#include "core/render/timagecodecs.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterMemoryFile("fuzz.jp2", data, size);
    TDecodedImage image;
    if (DecodeJpeg2000("fuzz.jp2", image) &&
        image.mPixels.size() != static_cast<size_t>(image.mWidth) * static_cast<size_t>(image.mHeight))
        __builtin_trap();
    return 0;
}
