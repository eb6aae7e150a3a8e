// The scene item's pictures: image paths and names, the image set from a script, the return to
// the initial picture before a scene is saved, and the clip decision of the drawing.
#include <algorithm>

#include "core/render/ttexture.h"
#include "game/base/gamecontext.h"
#include "game/scene/shareditemimage.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

// Index of the last "/" or "\" of path, -1 when there is none.
int32_t ItemImageLastSeparator(const TString& path)
{
    return std::max(path.FindChar('/', TString::kDefaultStart, TString::kReverse),
                    path.FindChar('\\', TString::kDefaultStart, TString::kReverse));
}

// Index of the extension's "." of path: the last one after the folder, -1 when there is none.
int32_t ItemImageExtensionDot(const TString& path)
{
    const int32_t dot = path.FindChar('.', TString::kDefaultStart, TString::kReverse);
    return dot > ItemImageLastSeparator(path) ? dot : -1;
}

} // namespace

std::shared_ptr<TTexture> TGameItem::ItemImageTexture(const TString& path)
{
    return GetSharedItemImage(path);
}

std::shared_ptr<TTexture> TGameItem::PictureTexture(const TString& path)
{
    return TTexture::Get(path);
}

std::shared_ptr<TTexture> TGameItem::ImageTextureOf(const TString& path)
{
    // An item without a picture has nothing to ask for (a search's restart restores them all).
    if (path.IsEmpty())
        return nullptr;
    if (path != "screenshot")
        return ItemImageTexture(path);
    TGameContext* game = Game();
    if (game == nullptr)
        return nullptr;
    game->SetScreenshotItemName(GetName());
    return game->GetScreenshotTexture();
}

void TGameItem::SetImage(const TString& path)
{
    SetImageName(path);
    if (!mImageTexture)
        return;
    mBaseWidth = ToCoordinate(mScale * static_cast<float>(mImageTexture->GetWidth()));
    mBaseHeight = ToCoordinate(mScale * static_cast<float>(mImageTexture->GetHeight()));
    SetSize(mBaseWidth, mBaseHeight);
}

TString TGameItem::MakeImagePath(const TString& name) const
{
    const int32_t separator = ItemImageLastSeparator(mImage);
    const int32_t dot = ItemImageExtensionDot(mImage);
    TString path = separator >= 0 ? mImage.Substr(0, separator + 1) : TString("");
    path += name;
    if (dot >= 0)
        path += mImage.Substr(dot);
    return path;
}

TString TGameItem::GetImageName() const
{
    const int32_t start = ItemImageLastSeparator(mImage) + 1;
    const int32_t dot = ItemImageExtensionDot(mImage);
    const TString name = mImage.Substr(start, dot >= 0 ? dot - start : -1);
    return name.IsEmpty() ? TString("") : name;
}

void TGameItem::RestoreImage()
{
    LoadImage();
    mAngle = mInitialAngle;
    mScale = mInitialScale;
    mState = mInitialState;
    SetImageName(mInitialImage);
    SetColor(mInitialColor);
    SetPosition(mBasePosition.x, mBasePosition.y);
    SetSize(mBaseWidth, mBaseHeight);
    ModifyFlags(kFlagVisible, (mState & itDisabled) == 0);
    if (TWindow* neighbour = GetNeighbour())
        SetDepth(kDepthAbove, neighbour);
}

bool TGameItem::ShouldClip() const
{
    if (mClipMode == 2)
        return false;
    if (mClipMode == 0)
        return mAngle == 0.0f && mZoom == 1.0f && mSkew.x == 0.0f && mSkew.y == 0.0f;
    return true;
}

void TGameItem::SetNeighbour(TWindow* window)
{
    mNeighbour = window;
    mNeighbourAlive = window != nullptr ? window->GetAliveHandle() : std::weak_ptr<const bool>();
}

TWindow* TGameItem::GetNeighbour() const
{
    // The neighbour may have been destroyed since the walk that set it.
    return mNeighbour != nullptr && !mNeighbourAlive.expired() ? mNeighbour : nullptr;
}
