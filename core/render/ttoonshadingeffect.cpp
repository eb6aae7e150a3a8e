// The toon pass: its texture and the plain pass states.
#include "core/render/ttoonshadingeffect.h"

#include "core/render/tdx9displayhandler.h"
#include "core/render/trenderer.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TToonShadingEffect)
LF50_DEFINE_DERIVED_CLASS(TToonShadingEffect, TEffect)

TToonShadingEffect::TToonShadingEffect()
{
    TEffect::SetDefaults();
    // A new effect is not a change the renderer has to flush for.
    ConsumeDirty();
}

std::shared_ptr<TToonShadingEffect> TToonShadingEffect::Create()
{
    return std::shared_ptr<TToonShadingEffect>(new TToonShadingEffect());
}

std::shared_ptr<TEffect> TToonShadingEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new TToonShadingEffect(*this));
}

bool TToonShadingEffect::Apply(TDx9RendererImpl& impl, TRendererData& data)
{
    impl.GetHandler().SetTexture(TRenderer::Instance()->BindTexture(mTexture));
    return TEffect::Apply(impl, data);
}

TLightSlot* TToonShadingEffect::GetLight(int32_t slot)
{
    return slot >= 0 && slot < kLightSlots ? &mLights[slot] : nullptr;
}

} // namespace LF50
