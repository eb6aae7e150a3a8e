// Creation and destruction of the engine's singletons.
#include "core/app/tenginecore.h"

#include "core/app/tenginemakers.h"
#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/app/tstartuptrace.h"
#include "core/foundation/tassetmanager.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tsoundmanager.h"
#include "core/model/teffectcodec.h"
#include "core/script/tstringtable.h"

namespace LF50 {

// Builds the engine's managers and hands them down an ownership chain: the managers go into the
// TPlatformImpl, which goes into the TPlatform held by mPlatform. The other members set here are
// plain pointers into that chain. Destroy can run twice, once from the application's shutdown and
// again from the destructor.
TEngineCore::TEngineCore() = default;

TEngineCore::~TEngineCore()
{
    Destroy();
}

void TEngineCore::Create()
{
    TraceStartupStep("engine core");
    auto windowManager = std::make_unique<TWindowManager>();
    auto stringTable = std::make_unique<TStringTable>();
    auto assetManager = std::make_unique<TAssetManager>();
    // Taken before the moves below, which leave the local unique_ptrs null.
    mWindowManager = windowManager.get();
    mStringTable = stringTable.get();
    mAssetManager = assetManager.get();
    InstallModelEffectCodec();
    InstallEngineAssetMakers();
    auto state =
        std::make_unique<TPlatformImpl>(std::move(windowManager), std::move(assetManager), std::move(stringTable));
    mPlatformState = state.get();
    mPlatform = std::make_unique<TPlatform>(std::move(state));
    TraceStartupStep("sound manager");
    TSoundManager::Install(std::make_unique<TSoundManager>());
}

void TEngineCore::Destroy()
{
    // Releases the owner; the plain pointers cleared after it would otherwise dangle.
    mPlatform.reset();
    mWindowManager = nullptr;
    mAssetManager = nullptr;
    mStringTable = nullptr;
    mPlatformState = nullptr;
}

} // namespace LF50
