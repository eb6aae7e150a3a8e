// Saver::TDebugWindow: the saver's developer overlay (window type "DebugWindow" in the saver). It
// draws, takes input and keeps its trace as the game's does, but sets itself up after its
// children exist: its description's name, place and size are overridden then, and it keeps the
// black texture for its life.
#pragma once

#include <memory>

#include "game/tools/tdebugwindow.h"

namespace LF50 {
class TTexture;
} // namespace LF50

namespace Saver {

class TDebugWindow : public ::TDebugWindow {
public:
    static constexpr const char* kKeptTexture = "images/common/black.jpg";

    // The creator of the saver's window type "DebugWindow".
    static LF50::TWindow* Create();
    // Released before the trace lines and the window part, which the bases hold.
    ~TDebugWindow() override;

    // The plain window's set-up: nothing is named, placed or bound yet.
    void Init(LF50::TWindowStyle& style) override;
    // Named "DebugWindow", at (0, 0) with the size 1024 x 768 whatever the design size, the black
    // texture kept, DebugInGameOut bound to this window.
    void PostChildrenInit(LF50::TWindowStyle& style) override;

    const std::shared_ptr<LF50::TTexture>& GetKeptTexture() const { return mKeptTexture; }

private:
    std::shared_ptr<LF50::TTexture> mKeptTexture;
};

} // namespace Saver
