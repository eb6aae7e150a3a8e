// The game's own mouse pointer.
#include "game/ui/tcustomcursor.h"

#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "core/render/twindowtransform.h"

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
    if (!mActive || mWaitingForMove || !mSprite)
        return;
    // The picture's top left lies at minus the hot spot (the origin), so the hot spot sits under
    // the pointer.
    TWindowTransform& transform = mSprite->GetTransform();
    transform.mMatrix.m[6] = mX;
    transform.mMatrix.m[7] = mY;
    transform.mMatrix.m[8] = 1.0f;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr || !renderer->Begin2d())
        return;
    mSprite->Draw(TWindowTransform(), TSprite::kAllDepths);
    renderer->End2d();
}
