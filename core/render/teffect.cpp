// Effect passes: their fields, dirty marks, clones and the states they send.
#include "core/render/teffect.h"

#include "core/foundation/tlog.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/teffectmessagecodec.h"
#include "core/render/ttexture.h"

namespace LF50 {

// Holds the render states of effect passes and sends them to the display handler. Most setters go
// through Change, which raises the dirty flag only when a value really differs, and ConsumeDirty
// collects that flag along the chain of passes. Apply sends the states of one pass, with
// TBasicEffect adding filter and addressing ahead of the base states. Model-file messages go to a
// single installed codec, and the functions at the end translate between effect values and message
// numbers.
LF50_DEFINE_CLASS_ID(TEffect)
LF50_DEFINE_ROOT_CLASS(TEffect)
LF50_DEFINE_CLASS_ID(TBasicEffect)
LF50_DEFINE_DERIVED_CLASS(TBasicEffect, TEffect)
LF50_DEFINE_CLASS_ID(T2dEffect)
LF50_DEFINE_DERIVED_CLASS(T2dEffect, TBasicEffect)
LF50_DEFINE_CLASS_ID(T3dEffect)
LF50_DEFINE_DERIVED_CLASS(T3dEffect, TBasicEffect)

namespace {

// Borrowed, never deleted here. While it is null, the three message methods log a line and fail.
TEffectMessageCodec* gCodec = nullptr;

} // namespace

void SetEffectMessageCodec(TEffectMessageCodec* codec)
{
    gCodec = codec;
}

std::shared_ptr<TEffect> TEffect::Create()
{
    // The constructor is protected, so std::make_shared could not reach it.
    return std::shared_ptr<TEffect>(new TEffect());
}

std::shared_ptr<TEffect> TEffect::Clone() const
{
    // The copy carries the fields but not the hidden link of enable_shared_from_this, so the clone
    // gets its own from this new shared pointer. Each derived class overrides Clone, as otherwise
    // its own fields would be cut off.
    return std::shared_ptr<TEffect>(new TEffect(*this));
}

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

// Stops at the first dirty pass and clears only that one. With two dirty passes in a chain, the
// first two calls answer true and the third false. The chain must not loop back on itself, or the
// search through clean passes would not end.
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

std::shared_ptr<TEffect> TEffect::CreateFromMessage(const TString& containerName, const LfProtoBuf::Effect& message)
{
    if (gCodec == nullptr) {
        LogLine("[TEffect::CreateFromMessage] No model-file effect codec is installed.");
        return nullptr;
    }
    return gCodec->Create(containerName, message);
}

bool TEffect::WriteToMessage(LfProtoBuf::Effect& message) const
{
    if (gCodec == nullptr) {
        LogLine("[TEffect::WriteToMessage] No model-file effect codec is installed.");
        return false;
    }
    return gCodec->Write(*this, message);
}

bool TEffect::ReadFromMessage(const TString& containerName, const LfProtoBuf::Effect& message)
{
    if (gCodec == nullptr) {
        LogLine("[TEffect::ReadFromMessage] No model-file effect codec is installed.");
        return false;
    }
    return gCodec->Read(*this, containerName, message);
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
    // Rewritten on every call, even when the mode stays the same, so a caller wanting another
    // alpha test must set it after the blend mode.
    Change(mAlphaTest, mode != 1 && mode != 5);
}

std::shared_ptr<TEffect> TBasicEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new TBasicEffect(*this));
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

// For a container "models/ship/hull" and the text "skin", this tries "models/ship/skin" and then
// "skin".
std::shared_ptr<TTexture> TBasicEffect::FindMessageTexture(const TString& containerName, const TString& text)
{
    if (text.IsEmpty())
        return nullptr;
    const int32_t slash = containerName.Find("/", TString::kDefaultStart, TString::kReverse);
    const TString folder = slash >= 0 ? containerName.Substr(0, slash) : TString();
    if (std::shared_ptr<TTexture> beside = TTexture::Get(folder + "/" + text))
        return beside;
    return TTexture::Get(text);
}

std::shared_ptr<T2dEffect> T2dEffect::Create()
{
    return std::shared_ptr<T2dEffect>(new T2dEffect());
}

std::shared_ptr<TEffect> T2dEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new T2dEffect(*this));
}

T3dEffect::T3dEffect()
{
    // There is no override in this class, so this runs TBasicEffect's version, which sets the
    // depth and cull states and then wrap addressing.
    T3dEffect::SetDefaults();
    // A new effect is not a change the renderer has to flush for.
    ConsumeDirty();
}

std::shared_ptr<T3dEffect> T3dEffect::Create()
{
    return std::shared_ptr<T3dEffect>(new T3dEffect());
}

std::shared_ptr<TEffect> T3dEffect::Clone() const
{
    return std::shared_ptr<TEffect>(new T3dEffect(*this));
}

// The pointer leads into this effect's own array, so it must not outlive the effect. Writes
// through it do not raise the dirty flag.
TLightSlot* T3dEffect::GetLight(int32_t slot)
{
    return slot >= 0 && slot < kLightSlots ? &mLights[slot] : nullptr;
}

namespace EffectMessageNumbers {

// Known values are shifted up by 2, and 1 is written for everything else. Filter 1 becomes 3 and
// reads back as 1; filter 7 becomes 1 and reads back as -1.
int32_t FilterToMessage(int32_t filter)
{
    return filter == 0 ? 2 : filter == 1 ? 3 : 1;
}

int32_t FilterFromMessage(int32_t number)
{
    return number == 2 ? 0 : number == 3 ? 1 : -1;
}

int32_t AddressToMessage(int32_t address)
{
    return address >= 0 && address <= 2 ? address + 2 : 1;
}

int32_t AddressFromMessage(int32_t number)
{
    return number >= 2 && number <= 4 ? number - 2 : -1;
}

// The models start at 1, so the shift is 1 here: model 2 becomes 3.
int32_t LightingModelToMessage(int32_t model)
{
    return model == 1 ? 2 : model == 2 ? 3 : 1;
}

int32_t LightingModelFromMessage(int32_t number)
{
    return number == 2 ? 1 : number == 3 ? 2 : -1;
}

// Only modes 0 to 4 have a number of their own, 2 to 6. Mode 5 is written as 1, which reads back
// as -1.
int32_t BlendModeToMessage(int32_t mode)
{
    return mode >= 0 && mode <= 4 ? mode + 2 : 1;
}

int32_t BlendModeFromMessage(int32_t number)
{
    return number >= 2 && number <= 6 ? number - 2 : -1;
}

// Modes 1 to 3 become 2 to 4, so mode 3 is written as 4 and reads back as 3. Mode 0 falls to 1.
int32_t CullModeToMessage(int32_t mode)
{
    return mode >= 1 && mode <= 3 ? mode + 1 : 1;
}

int32_t CullModeFromMessage(int32_t number)
{
    return number >= 2 && number <= 4 ? number - 1 : -1;
}

} // namespace EffectMessageNumbers

} // namespace LF50
