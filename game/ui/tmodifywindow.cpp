// The modify window: its picture with the red stand-in, the Update hook's clock and, on a
// colour-only base, its own timer and fade.
#include "game/ui/tmodifywindow.h"

#include <algorithm>
#include <new>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/base/gamecontext.h"
#include "game/base/meshgrid.h"

using namespace LF50;

namespace {

// An opaque red texture of the size: what a picture that does not load shows.
std::shared_ptr<TTexture> MakeRedStandIn(int32_t width, int32_t height)
{
    // A window of width or height 0 still gets a texture of at least one pixel each way.
    std::shared_ptr<TTexture> texture =
        TTexture::CreateBlank(std::max(width, 1), std::max(height, 1), true, TTexture::kBlankDynamic);
    if (texture == nullptr)
        return nullptr;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (texture->Lock(&pixels, &pitch, TTextureData::kLockWriteOnly)) {
        // The pitch is added to a pointer to 32-bit pixels, so it counts pixels, not bytes. The
        // rows are filled one by one because the pitch may be wider than the picture.
        for (int32_t y = 0; y < texture->GetHeight(); ++y)
            std::fill_n(pixels + static_cast<size_t>(y) * pitch, texture->GetWidth(), 0xFFFF0000u);
        texture->Unlock();
    }
    return texture;
}

} // namespace

TModifyWindow::TModifyWindow()
{
    // Whether this timer exists decides which path Animate takes for the window's whole life.
    if (TFlavour::Current().HasColourOnlyWindowBase())
        mTimer = std::make_unique<TGameTimer>();
}

TModifyWindow::~TModifyWindow() = default;

TWindow* TModifyWindow::Create()
{
    return new (std::nothrow) TModifyWindow();
}

LF50_DEFINE_WINDOW_CLASS(TModifyWindow, TWindowRGBA)

void TModifyWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    mImageName = style.GetString("image", TString());
    mSizeFromImage = style.GetBool("sizeFromImage", true);
    SetSize(style.GetInt("w", kDefaultSize), style.GetInt("h", kDefaultSize));
}

bool TModifyWindow::Animate()
{
    // With its own timer the window skips the base class's step altogether; Update alone moves the
    // alpha.
    if (mTimer != nullptr) {
        Update(mTimer->GetElapsed());
        return true;
    }
    TWindowRGBA::Animate();
    float seconds = 0.0f;
    if (GetOwnTimer() != nullptr) {
        seconds = GetFrameDelta();
    } else if (const TGameContext* context = GetGameContext()) {
        seconds = context->GetFrameDelta();
    }
    Update(seconds);
    return true;
}

void TModifyWindow::Update(float seconds)
{
    float alpha = GetAlpha();
    // Step changes alpha through the reference. The fade is private and stepped nowhere else, so
    // an override of Update must call this one to keep it running.
    mFade.Step(seconds, alpha);
    SetAlpha(alpha);
}

void TModifyWindow::FadeTo(float alpha, float seconds)
{
    if (!IsColourOnlyBase()) {
        TWindowRGBA::FadeTo(alpha, seconds);
        return;
    }
    // Start returns the alpha to show right now, and only a fade that is still running afterwards
    // needs the animation task.
    SetAlpha(mFade.Start(GetAlpha(), alpha, seconds));
    if (mFade.mRunning)
        ScheduleOwnFade();
}

void TModifyWindow::ScheduleOwnFade()
{
    // A window that is not animating yet starts now; one that is keeps its period.
    if (TWindowAnim* animation = GetAnimation(); animation != nullptr && animation->GetLateness() < 0)
        animation->Start(kFadePeriodMs);
}

void TModifyWindow::LoadTexture()
{
    if (mImageName.IsEmpty() || mTexture != nullptr)
        return;
    mTexture = LoadMeshImage(mImageName);
    if (mTexture == nullptr) {
        mTexture = MakeRedStandIn(GetRect().GetWidth(), GetRect().GetHeight());
        return;
    }
    if (mSizeFromImage)
        SetSize(mTexture->GetWidth(), mTexture->GetHeight());
}
