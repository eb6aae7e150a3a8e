// Class identities of the texture family.
#include "core/render/ttexture.h"

#include "core/render/tanimatedtexture.h"
#include "core/render/tproxytexture.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TTexture)
LF50_DEFINE_DERIVED_CLASS(TTexture, TAsset)
LF50_DEFINE_CLASS_ID(TProxyTexture)
LF50_DEFINE_DERIVED_CLASS(TProxyTexture, TTexture)
LF50_DEFINE_CLASS_ID(TAnimatedTexture)
LF50_DEFINE_DERIVED_CLASS(TAnimatedTexture, TTexture)

std::shared_ptr<TTexture> TTexture::Cast(const std::shared_ptr<TAsset>& asset)
{
    return SharedCast<TTexture>(asset.get());
}

} // namespace LF50
