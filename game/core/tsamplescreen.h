// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, a lantern image sliding along one of them and a
// firefly pulsing on its animation's timeline over the sky, drawn through the renderer every
// frame.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"
#include "core/render/t2danimationinstance.h"

namespace LF50 {
class TAnimatedTexture;
class TTexture;
} // namespace LF50

class TSampleScreen : public LF50::TScreen, private LF50::TAnimationFrameTarget {
public:
    void Draw() override;

private:
    // Until sprites exist the screen shows the instance's frames itself.
    void ShowAnimationFrame(int32_t frame) override;
    void DrawFirefly();

    // "images/firefly", asked for on the first frame and played on the engine's time; nothing
    // is drawn while it is missing.
    std::shared_ptr<LF50::TAnimatedTexture> mFirefly;
    std::shared_ptr<LF50::T2dAnimationInstance> mFireflyPlay;
    bool mFireflyAsked = false;
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
};
