// The scene items' shared image slot.
#include "game/scene/shareditemimage.h"

#include "core/render/ttexture.h"

using namespace LF50;

namespace {

struct TSharedItemImageSlot {
    TString mName;
    std::shared_ptr<TTexture> mTexture;
};

TSharedItemImageSlot& SharedItemImageSlot()
{
    static TSharedItemImageSlot slot;
    return slot;
}

} // namespace

std::shared_ptr<TTexture> GetSharedItemImage(const TString& path)
{
    TSharedItemImageSlot& slot = SharedItemImageSlot();
    // An empty name matches nothing here, so after ClearSharedItemImageName the next request goes
    // to TTexture::Get even though the slot still holds its texture.
    if (slot.mTexture && !slot.mName.IsEmpty() && slot.mName == path)
        return slot.mTexture;
    std::shared_ptr<TTexture> texture = TTexture::Get(path);
    if (!texture)
        return nullptr;
    slot.mName = path;
    slot.mTexture = texture;
    return texture;
}

const TString& GetSharedItemImageName()
{
    return SharedItemImageSlot().mName;
}

const std::shared_ptr<TTexture>& GetSharedItemImageTexture()
{
    // This refers to the slot itself, so a later load or release changes what the caller sees;
    // copy the pointer to keep the texture.
    return SharedItemImageSlot().mTexture;
}

void ClearSharedItemImageName()
{
    SharedItemImageSlot().mName = TString();
}

void ReleaseSharedItemImage()
{
    TSharedItemImageSlot& slot = SharedItemImageSlot();
    slot.mName = TString();
    slot.mTexture.reset();
}
