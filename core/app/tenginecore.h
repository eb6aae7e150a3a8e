// TEngineCore: the engine's singletons that the application creates. It owns the platform, which
// owns its state, which owns the window manager, the string table and the asset manager; the
// sound manager lives in its singleton slot. The platform's destruction is the engine shutdown,
// which releases the others in its fixed order.
#pragma once

#include <memory>

namespace LF50 {

class TAssetManager;
class TPlatform;
class TPlatformImpl;
class TStringTable;
class TWindowManager;

class TEngineCore {
public:
    TEngineCore();
    // The engine shutdown, when Destroy did not run it yet.
    ~TEngineCore();
    TEngineCore(const TEngineCore&) = delete;
    TEngineCore& operator=(const TEngineCore&) = delete;

    // Makes, in this order: window manager, string table, asset manager, platform state,
    // platform (whose construction is the engine start-up), sound manager, which therefore does
    // not exist while the start-up runs.
    void Create();
    // The platform's shutdown, which releases every other object; the links are cleared.
    void Destroy();

    // Links to the objects while they live (null before Create and after Destroy).
    TWindowManager* GetWindowManager() const { return mWindowManager; }
    TAssetManager* GetAssetManager() const { return mAssetManager; }
    TStringTable* GetStringTable() const { return mStringTable; }
    TPlatformImpl* GetPlatformState() const { return mPlatformState; }
    TPlatform* GetPlatform() const { return mPlatform.get(); }

private:
    TWindowManager* mWindowManager = nullptr;
    TAssetManager* mAssetManager = nullptr;
    TStringTable* mStringTable = nullptr;
    TPlatformImpl* mPlatformState = nullptr;
    std::unique_ptr<TPlatform> mPlatform;
};

} // namespace LF50
