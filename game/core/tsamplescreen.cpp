// The sample start screen's drawing.
#include "game/core/tsamplescreen.h"

#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/timage.h"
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

// The pictures of scripts/make_menu_images.py; a missing one is left out.
TImage* AddPicture(TWindow& parent, const std::shared_ptr<TTexture>& texture, float scale, int32_t x, int32_t y)
{
    if (texture == nullptr || texture->GetWidth() == 0)
        return nullptr;
    auto* image = new TImage();
    image->SetPosition(x, y);
    parent.AddChild(image, true);
    image->SetImage(scale, texture);
    return image;
}

void MakeMenu(TWindow& screen)
{
    if (std::shared_ptr<TTexture> background = TTexture::Get("images/menu/background"))
        AddPicture(screen, background,
                   TImage::AutoScale(background->GetWidth(), background->GetHeight(), kDesignWidth, kDesignHeight), 0,
                   0);
    constexpr int32_t kPanelX = (kDesignWidth - 320) / 2;
    AddPicture(screen, TTexture::GetMasked("images/menu/panel", "images/menu/panel_mask"), 1.0f, kPanelX, 140);
    const std::shared_ptr<TTexture> ornament = TTexture::Get("images/menu/ornament");
    AddPicture(screen, ornament, 1.0f, kPanelX + 320, 150);
    if (TImage* mirrored = AddPicture(screen, ornament, 1.0f, kPanelX - 64, 150))
        mirrored->SetDrawFlags(TImage::kFlipHorizontally);
}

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
    // Made on the first frame, when the renderer can load pictures; drawn after this.
    if (!mMenuMade) {
        mMenuMade = true;
        MakeMenu(*this);
    }
}

void TSampleScreen::DrawAfterChildren()
{
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    const int32_t travel = kDesignWidth - 128 - kLanternSize;
    const int32_t phase = GetElapsedTime() % (2 * kLanternPeriodMs);
    const int32_t step = phase < kLanternPeriodMs ? phase : 2 * kLanternPeriodMs - phase;
    const int32_t x = 64 + static_cast<int32_t>(static_cast<int64_t>(travel) * step / kLanternPeriodMs);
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
