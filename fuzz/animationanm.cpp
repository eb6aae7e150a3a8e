// Fuzz target: the bytes as a binary animation description, read through an animated texture's
// description lookup with the old-description setting on, then its frames measured and its
// timelines played.
#include <cstddef>
#include <cstdint>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tsettings.h"
#include "core/render/tanimatedtexture.h"
#include "fuzz/animationplay.h"

using namespace LF50;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetConfigValue(SettingKeys::kAnimReadOldScript, "1");
    ClearFileIndex();
    RegisterMemoryFile("fuzz.anm", data, size);
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Create("fuzz.anm?proxyload", false);
    if (texture->ReadFile(TString(), TString()))
        PlayAnimatedTexture(*texture);
    return 0;
}
