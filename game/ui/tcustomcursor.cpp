// The game's own mouse pointer.
#include "game/ui/tcustomcursor.h"

#include "core/foundation/tflavour.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/twindowtransform.h"
#include "game/base/draw2d.h"
#include "game/base/toolservices.h"

using namespace LF50;

TCustomCursor::TCustomCursor() = default;

TCustomCursor::~TCustomCursor() = default;

bool TCustomCursor::OnAttached()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr)
        SetSize(screen->GetWidth(), screen->GetHeight());
    return true;
}

void TCustomCursor::SetSprite(const TVec2& offset, std::shared_ptr<TSprite> sprite)
{
    if (sprite) {
        sprite->GetTransform().mOrigin = offset;
        sprite->GetTransform().mFlags |= TWindowTransform::kUseOrigin;
    }
    mSprite = std::move(sprite);
}

bool TCustomCursor::OnMouseMove(const TPoint& point)
{
    // Tracked, the cursor hears every move whatever window lies under the mouse.
    if (TWindowManager* manager = TWindowManager::Instance()) {
        if (TModalWindow* top = manager->GetTopModal())
            top->AddTrackedWindow(this);
    }
    mX = static_cast<float>(point.x);
    mY = static_cast<float>(point.y);
    mWaitingForMove = false;
    return false;
}

void TCustomCursor::Draw()
{
    // The saver's developer marker needs no picture of its own: it marks the system cursor too.
    const bool picture = mActive && mSprite;
    const bool marker = IsEditMode() && TFlavour::Current().CursorShowsEditMarker();
    if (mWaitingForMove || (!picture && !marker))
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || !renderer->Begin2d())
        return;
    if (picture) {
        // The picture's top left lies at minus the hot spot (the origin), so the hot spot sits
        // under the pointer.
        TWindowTransform& transform = mSprite->GetTransform();
        transform.mMatrix.m[6] = mX;
        transform.mMatrix.m[7] = mY;
        transform.mMatrix.m[8] = 1.0f;
        mSprite->Draw(TWindowTransform(), TSprite::kAllDepths);
    }
    if (marker)
        DrawEditMarker(picture ? mSprite->GetTransform().mOrigin : TVec2{0.0f, 0.0f});
    renderer->End2d();
}

void TCustomCursor::DrawEditMarker(const TVec2& hotSpot) const
{
    constexpr TColor32 kPointer{0xFFFFFFFFu};
    constexpr TColor32 kPicture{0xFF0000FFu};
    DrawLine2D(kPointer, mX, mY - 10.0f, mX, mY + 10.0f);
    DrawLine2D(kPointer, mX - 10.0f, mY, mX + 10.0f, mY);
    // Where the picture's top left lies: the hot spot is drawn under the pointer.
    const float x = mX - hotSpot.x;
    const float y = mY - hotSpot.y;
    DrawLine2D(kPicture, x, y - 10.0f, x, y + 10.0f);
    DrawLine2D(kPicture, x - 10.0f, y, x + 10.0f, y);
    DrawCircle2D(kPicture, x, y, 20.0f);
    DrawText2D(static_cast<int32_t>(mX), static_cast<int32_t>(mY) - 25,
               TString::Format("[%d,%d]", static_cast<int32_t>(mX), static_cast<int32_t>(mY)), 20,
               PackColor(TColor(1.0f, 1.0f, 1.0f, 1.0f)));
}
