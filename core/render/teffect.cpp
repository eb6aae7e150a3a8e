// Effect passes: their fields, dirty marks and the states they send.
#include "core/render/teffect.h"

#include "core/render/tdx9displayhandler.h"

namespace LF50 {

LF50_DEFINE_CLASS_ID(TEffect)
LF50_DEFINE_ROOT_CLASS(TEffect)
LF50_DEFINE_CLASS_ID(TBasicEffect)
LF50_DEFINE_DERIVED_CLASS(TBasicEffect, TEffect)
LF50_DEFINE_CLASS_ID(T2dEffect)
LF50_DEFINE_DERIVED_CLASS(T2dEffect, TBasicEffect)

bool TEffect::Apply(TDx9RendererImpl& impl, TRendererData& /*data*/)
{
    TDx9DisplayHandler& handler = impl.GetHandler();
    handler.SetBlendMode(mBlendMode);
    handler.SetColorWrite(mColorWrite);
    handler.SetAlphaWrite(mAlphaWrite);
    handler.SetAlphaTest(mAlphaTest);
    handler.SetCullMode(mCullMode);
    handler.SetZEnable(mDepthTest);
    handler.SetZWrite(mDepthWrite);
    return true;
}

void TEffect::Draw(TRendererData& /*data*/, int32_t /*primitiveType*/, const TVertexArray& /*array*/,
                   const uint16_t* /*indices*/, int32_t /*indexCount*/)
{
}

bool TEffect::ConsumeDirty()
{
    if (mDirty) {
        mDirty = false;
        return true;
    }
    return mNextPass != nullptr && mNextPass->ConsumeDirty();
}

void TEffect::SetDefaults()
{
    Change(mCullMode, 3);
    Change(mDepthTest, true);
    Change(mDepthWrite, true);
}

void TEffect::SetNextPass(const std::shared_ptr<TEffect>& pass)
{
    if (pass.get() != mNextPass.get()) {
        mNextPass = pass;
        mDirty = true;
    }
}

void TEffect::SetBlendMode(int32_t mode)
{
    Change(mBlendMode, mode);
    Change(mAlphaTest, mode != 1 && mode != 5);
}

bool TBasicEffect::Apply(TDx9RendererImpl& impl, TRendererData& data)
{
    TDx9DisplayHandler& handler = impl.GetHandler();
    handler.SetTextureFilter(mFilter);
    handler.SetTextureAddress(mAddressU, mAddressV);
    return TEffect::Apply(impl, data);
}

void TBasicEffect::SetDefaults()
{
    TEffect::SetDefaults();
    SetAddress(1, 1);
}

std::shared_ptr<T2dEffect> T2dEffect::Create()
{
    return std::shared_ptr<T2dEffect>(new T2dEffect());
}

} // namespace LF50
