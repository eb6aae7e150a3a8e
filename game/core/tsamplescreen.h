// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, an outlined title with a line of text under it,
// and a lantern image sliding along one of the panels, drawn through the renderer every frame.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"

namespace LF50 {
class TTextGraphic;
class TTexture;
} // namespace LF50

class TSampleScreen : public LF50::TScreen {
public:
    TSampleScreen();
    ~TSampleScreen() override;
    void Draw() override;

private:
    // Lays the title and its text out once fonts can be found.
    void DrawTitle();

    std::unique_ptr<LF50::TTextGraphic> mTitle;
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
};
