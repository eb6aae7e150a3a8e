// The sample start screen's drawing.
#include "game/core/tsamplescreen.h"

#include <cmath>
#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"

#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/ttexture.h"

using namespace LF50;

namespace {

// A slow deep blue, a pale sky panel, a moss strip and an amber lantern that slides along it.
constexpr TColor kBackground(0.08f, 0.10f, 0.22f, 1.0f);
constexpr TColor kSky(0.55f, 0.70f, 0.85f, 1.0f);
constexpr TColor kMoss(0.20f, 0.42f, 0.22f, 1.0f);
constexpr TColor kLantern(0.95f, 0.70f, 0.20f, 1.0f);
constexpr int32_t kLanternSize = 64;
constexpr int32_t kLanternPeriodMs = 6000;
// The signpost stands on the right end of the moss strip; the moth circles its board.
constexpr TVec2 kSignpostAt{900.0f, 472.0f};
constexpr TVec2 kBoardAt{0.0f, -26.0f};
constexpr float kMothRadius = 40.0f;
constexpr int32_t kMothPeriodMs = 4000;

} // namespace

void TSampleScreen::Draw()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    renderer->SetViewport(TRect(0, 0, kDesignWidth, kDesignHeight));
    renderer->FillRect(TRect(0, 0, kDesignWidth, kDesignHeight), kBackground);
    renderer->FillRect(TRect(64, 64, kDesignWidth - 64, 448), kSky);
    renderer->FillRect(TRect(64, 480, kDesignWidth - 64, 560), kMoss);
    const int32_t travel = kDesignWidth - 128 - kLanternSize;
    const int32_t phase = GetElapsedTime() % (2 * kLanternPeriodMs);
    const int32_t step = phase < kLanternPeriodMs ? phase : 2 * kLanternPeriodMs - phase;
    const int32_t x = 64 + static_cast<int32_t>(static_cast<int64_t>(travel) * step / kLanternPeriodMs);
    if (!mLanternAsked) {
        mLantern = TTexture::Get("images/lantern");
        mLanternAsked = true;
    }
    if (!mSpritesAsked) {
        BuildSprites();
        mSpritesAsked = true;
    }
    if (!mLantern)
        renderer->FillRect(TRect(x, 488, x + kLanternSize, 552), kLantern);
    if ((!mLantern && !mSignpost) || !renderer->Begin2d())
        return;
    if (mLantern)
        mLantern->DrawAt(static_cast<float>(x + kLanternSize / 2), 520.0f, 1.0f, 1.0f, 0.0f, 0);
    if (mSignpost) {
        const float turn = static_cast<float>(GetElapsedTime() % kMothPeriodMs) / kMothPeriodMs * 6.2831853f;
        mMoth->SetPosition(
            {kBoardAt.x + kMothRadius * std::cos(turn), kBoardAt.y + kMothRadius * 0.5f * std::sin(turn)});
        mSignpost->Draw(TWindowTransform());
    }
    renderer->End2d();
}

void TSampleScreen::BuildSprites()
{
    std::shared_ptr<TTexture> post = TTexture::Get("images/signpost");
    std::shared_ptr<TTexture> moth = TTexture::Get("images/moth");
    if (!post || !moth)
        return;
    mSignpost = TSprite::Create(post);
    mSignpost->SetPosition(kSignpostAt);
    // The lantern's glow, faint and behind the board.
    if (mLantern) {
        std::shared_ptr<TSprite> glow = TSprite::Create(mLantern);
        glow->SetLayer(-1);
        glow->GetTransform() = TWindowTransform(kBoardAt, 0.6f, 1.5f);
        mSignpost->AddChild(glow);
    }
    mMoth = TSprite::Create(moth);
    mMoth->SetLayer(1);
    mSignpost->AddChild(mMoth);
}
