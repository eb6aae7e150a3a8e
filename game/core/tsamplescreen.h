// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels and a lantern image sliding along one of them,
// drawn through the renderer every frame.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"

namespace LF50 {
class TTexture;
}

class TSampleScreen : public LF50::TScreen {
public:
    void Draw() override;

private:
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
};
