// The fetch window: an image that takes the carried item.
#include "game/ui/tgamefetchwindow.h"

#include <new>

#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"
#include "core/render/ttexture.h"
#include "game/base/draw2d.h"
#include "game/base/gamecontext.h"

using namespace LF50;

// Shows one image and acts as a drop target for the carried item: PostChildrenInit settles the
// texture once, Draw paints it over the window's global rectangle, and a press asks the game
// context to put the item here.
TGameFetchWindow::TGameFetchWindow() = default;

TGameFetchWindow::~TGameFetchWindow() = default;

TWindow* TGameFetchWindow::Create()
{
    return new (std::nothrow) TGameFetchWindow();
}

LF50_DEFINE_WINDOW_CLASS(TGameFetchWindow, TWindow)

void TGameFetchWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Without a default name from the flavour, the style's "name" is not read here either.
    if (const char* fallback = TFlavour::Current().WidgetNameDefault())
        SetName(style.GetString("name", fallback));
    mImageName = style.GetString("image", "");
    mTexture = mImageName.IsEmpty() ? nullptr : TTexture::Get(mImageName);
    if (!mTexture)
        mTexture = TTexture::Get(kFallbackImage);
}

void TGameFetchWindow::Draw()
{
    DrawImageRotated2D(GetGlobalRect(), mTexture, TColor(1.0f, 1.0f, 1.0f, mColor.a));
}

bool TGameFetchWindow::OnMouseDown(const TPoint& /*point*/)
{
    TGameContext* context = GetGameContext();
    TWindow* item = context != nullptr ? context->GetCapturedItem() : nullptr;
    // With no game or nothing carried, the press is still answered with true.
    if (item == nullptr)
        return true;
    return context->DropItemIntoWindow(item, this);
}
