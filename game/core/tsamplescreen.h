// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels and a lantern image sliding along one of them,
// drawn through the renderer every frame; a jingle plays when it opens.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"

namespace LF50 {
class TTexture;
}

class TSampleScreen : public LF50::TScreen {
public:
    // Plays "sounds/jingle" (nothing when the file is missing).
    TSampleScreen();
    void Draw() override;

private:
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
};
