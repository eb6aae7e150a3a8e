// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, the first menu's pictures as image windows (a
// background scaled to the screen, a masked panel, a mirrored ornament) when they exist, and a
// lantern image sliding along the bottom over everything, drawn every frame.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"

namespace LF50 {
class TTexture;
} // namespace LF50

class TSampleScreen : public LF50::TScreen {
public:
    void Draw() override;
    void DrawAfterChildren() override;

private:
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
    bool mMenuMade = false;
};
