// The engine's asset makers: each kind's maker made from its layer's own call.
#include "core/app/tenginemakers.h"

#include "core/foundation/tassetmakers.h"
#include "core/gui/tfontbytes.h"
#include "core/media/tsound.h"
#include "core/model/tcontainerfile.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tsurfacetexture.h"
#include "core/script/tscriptcode.h"

namespace LF50 {

// Connects each asset kind to the factory of the layer that implements it, so that code below
// those layers can make assets without naming their types. The makers capture nothing and pass the
// file name with its flags on unchanged; their declared return type turns whatever pointer a
// factory gives into the common asset pointer.
void InstallEngineAssetMakers()
{
    RegisterAssetMaker(TAssetKind::kTexture, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        return TSurfaceTexture::Create(fileAndFlags, false);
    });
    RegisterAssetMaker(TAssetKind::kAnimatedTexture, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        return TAnimatedTexture::Get(fileAndFlags, false);
    });
    RegisterAssetMaker(TAssetKind::kSound, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        return TSound::Get(fileAndFlags, false);
    });
    RegisterAssetMaker(TAssetKind::kScriptCode, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        return CompileScriptCode(fileAndFlags, TString());
    });
    RegisterAssetMaker(TAssetKind::kFontFile, [](const TString& fileAndFlags) -> std::shared_ptr<TAsset> {
        return TFontBytes::Get(fileAndFlags, false);
    });
    // Model containers install themselves through their own call, because they bring an object
    // lookup along with their maker.
    InstallModelContainers();
}

} // namespace LF50
