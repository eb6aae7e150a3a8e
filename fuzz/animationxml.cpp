// Fuzz target: the bytes as an XML animation description, read through an animated texture's
// description lookup, then its frames measured and its timelines played.
#include <cstddef>
#include <cstdint>

#include "core/foundation/tfileindex.h"
#include "core/render/tanimatedtexture.h"
#include "fuzz/animationplay.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClearFileIndex();
    RegisterMemoryFile("fuzz.xml", data, size);
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Create("fuzz?proxyload", false);
    if (texture->ReadFile(TString(), TString()))
        PlayAnimatedTexture(*texture);
    return 0;
}
