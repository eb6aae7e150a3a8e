// TWindowManager: the window tree, the modal stack, focus, input routing and message dispatch.
// Placeholder until the window system is built: it keeps the window script and the root screen
// it is given and deletes them with itself; it updates and routes nothing, and a frame draws
// only the root screen.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"
#include "core/script/twindowscript.h"

namespace LF50 {

class TWindowManager {
public:
    TWindowManager() = default;
    virtual ~TWindowManager() = default;
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // One update pass; false: nothing was updated.
    virtual bool Update() { return false; }
    // One frame: the root screen between the renderer's BeginDraw and EndDraw (which presents);
    // nothing while there is no renderer.
    virtual void Draw();

    // Takes the window script.
    void SetScript(std::unique_ptr<TWindowScript> script) { mScript = std::move(script); }
    TWindowScript* GetScript() const { return mScript.get(); }
    // Takes the root screen.
    void SetScreen(std::unique_ptr<TScreen> screen) { mScreen = std::move(screen); }
    TScreen* GetScreen() const { return mScreen.get(); }

private:
    std::unique_ptr<TWindowScript> mScript;
    std::unique_ptr<TScreen> mScreen;
};

} // namespace LF50
