// TSampleScreen: the start screen of the sample content until the game's windows exist: a
// coloured background with a few filled panels, the first menu's pictures as image windows (a
// background scaled to the screen, a masked panel, a mirrored ornament), and over them an
// outlined title with a line of text (its texts from the string table), fireflies, a lantern
// image sliding along the bottom and a small sprite group (a signpost with a glow behind it and a
// moth circling in front), drawn every frame. Its small images are preloaded by the spec
// "scripts/loaders/startscreen.lua", which packs them into one atlas; the log shows the progress.
// A firefly sprite pulses on its animation's timeline over the sky, its frames drawn from the
// same atlas. A jingle plays when it opens, and the sample movie loops in the sky's lower left.
#pragma once

#include <memory>
#include <vector>

#include "core/gui/tscreen.h"
#include "core/render/tassetloaderlist.h"

namespace LF50 {
class TAnimatedSprite;
class TLuaParticleSystem;
class TSprite;
class TTextGraphic;
class TTexture;
} // namespace LF50

class TSampleScreen : public LF50::TScreen {
public:
    // Plays "sounds/jingle" (nothing when the file is missing).
    TSampleScreen();
    ~TSampleScreen() override;
    void Draw() override;
    void DrawAfterChildren() override;

private:
    // Starts the preload on the first frame and logs its progress; true once it is complete.
    bool Preloaded();
    // The firefly plays its "main" timeline from the atlas the preload made.
    void MakeFirefly();
    // Lays the title and its text out once fonts can be found.
    void DrawTitle();
    void BuildSprites();

    LF50::TAssetLoaderList mLoaders;
    bool mPreloadStarted = false;
    bool mPreloaded = false;
    int mShownPercent = -1;
    bool mMenuMade = false;
    // "images/firefly.xml" on the engine's time, made once the preload is complete; none
    // while the description is missing.
    std::shared_ptr<LF50::TAnimatedSprite> mFirefly;
    std::unique_ptr<LF50::TTextGraphic> mTitle;
    // Asked for once the preload is complete; while the lantern is missing a filled square stands
    // in for it.
    std::shared_ptr<LF50::TTexture> mLantern;
    std::vector<std::shared_ptr<LF50::TTexture>> mFireflies;
    // "images/signpost" with its children; none while the image is missing.
    std::shared_ptr<LF50::TSprite> mSignpost;
    std::shared_ptr<LF50::TSprite> mMoth;
    // Sparks over the lantern ("fx/sparks.lua"); none while the spec is missing.
    std::unique_ptr<LF50::TLuaParticleSystem> mSparks;
    int32_t mSparksTime = 0;
};
