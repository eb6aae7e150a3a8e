// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, a lantern image sliding along one of them and a
// small sprite group (a signpost with a glow behind it and a moth circling in front), drawn
// through the renderer every frame.
#pragma once

#include <memory>

#include "core/gui/tscreen.h"

namespace LF50 {
class TSprite;
class TTexture;
} // namespace LF50

class TSampleScreen : public LF50::TScreen {
public:
    void Draw() override;

private:
    // "images/lantern", asked for on the first frame; while it is missing an amber square
    // stands in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    bool mLanternAsked = false;
    // "images/signpost" with its children; none while the image is missing.
    std::shared_ptr<LF50::TSprite> mSignpost;
    std::shared_ptr<LF50::TSprite> mMoth;
    bool mSpritesAsked = false;

    void BuildSprites();
};
