// The sample start screen's drawing.
#include "game/core/tsamplescreen.h"

#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/trenderer.h"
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
constexpr TColor kTitleColor(1.0f, 0.93f, 0.75f, 1.0f);
constexpr int32_t kTitleTop = 96;

const char* const kTitleText =
    "<font face='fonts/title' size='40'><outline size='3' color='1a2040'>Wispvale</outline></font>\n"
    "<font face='fonts/body' size='20' color='203050'>Lanterns over the marsh. "
    "<a id='credits' color='7a3010'>Credits</a></font>\n"
    "<font face='fonts/pixel' size='10' color='304060'>PRESS ANY KEY</font>";

} // namespace

TSampleScreen::TSampleScreen() = default;
TSampleScreen::~TSampleScreen() = default;

void TSampleScreen::DrawTitle()
{
    if (mTitle == nullptr) {
        if (TFontRegistry::Instance() == nullptr)
            return;
        mTitle = TTextGraphic::Create(kTitleText, kDesignWidth - 128, 200, TTextGraphic::kHAlignCenter, "fonts/body",
                                      20, kTitleColor);
    }
    mTitle->Draw(TVec2(64.0f, static_cast<float>(kTitleTop)), kDesignHeight, 1.0f, 1.0f);
}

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
    if (renderer->Begin2d()) {
        DrawTitle();
        renderer->End2d();
    }
    if (!mLanternAsked) {
        mLantern = TTexture::Get("images/lantern");
        mLanternAsked = true;
    }
    if (!mLantern) {
        renderer->FillRect(TRect(x, 488, x + kLanternSize, 552), kLantern);
        return;
    }
    if (renderer->Begin2d()) {
        mLantern->DrawAt(static_cast<float>(x + kLanternSize / 2), 520.0f, 1.0f, 1.0f, 0.0f, 0);
        renderer->End2d();
    }
}
