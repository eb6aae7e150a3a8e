// Creation and destruction of the engine's singletons.
#include "core/foundation/tenginecore.h"

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tplatform.h"
#include "core/foundation/tplatformimpl.h"
#include "core/gui/twindowmanager.h"
#include "core/media/tsoundmanager.h"
#include "core/script/tstringtable.h"

namespace LF50 {

// Builds the singletons in the order their constructors need them and takes them down through a
// single delete. The platform state is given the window manager, asset manager and string table,
// so these exist before it.
void TEngineCore::Create()
{
    mWindowManager = new TWindowManager();
    mStringTable = new TStringTable();
    mAssetManager = new TAssetManager();
    mPlatformState = new TPlatformImpl(mWindowManager, mAssetManager, mStringTable);
    mPlatform = new TPlatform(mPlatformState);
    mSoundManager = new TSoundManager();
}

void TEngineCore::Destroy()
{
    // A second call, such as the destructor's, deletes a null pointer, which does nothing.
    delete mPlatform;
    mWindowManager = nullptr;
    mAssetManager = nullptr;
    mStringTable = nullptr;
    mPlatformState = nullptr;
    mPlatform = nullptr;
    mSoundManager = nullptr;
}

} // namespace LF50
