// TEngineCore: the record of the engine's singletons that the application creates. Only the
// platform is deleted through it: the platform's shutdown deletes the others.
#pragma once

namespace LF50 {

class TAssetManager;
class TPlatform;
class TPlatformImpl;
class TSoundManager;
class TStringTable;
class TWindowManager;

struct TEngineCore {
    TWindowManager* mWindowManager = nullptr;
    TAssetManager* mAssetManager = nullptr;
    TStringTable* mStringTable = nullptr;
    TPlatformImpl* mPlatformState = nullptr;
    TPlatform* mPlatform = nullptr;
    TSoundManager* mSoundManager = nullptr;

    // Fills the record in this order: window manager, string table, asset manager, platform
    // state, platform (whose construction is the engine start-up), sound manager, which
    // therefore does not exist while the start-up runs.
    void Create();
    // The platform's shutdown (when the platform is still set), which deletes every other
    // object of the record; then all six pointers are cleared.
    void Destroy();
    ~TEngineCore() { Destroy(); }
};

} // namespace LF50
