// Effects: the render-state passes the renderer applies before it draws a vertex array.
// TEffect holds the blend, cull, write-mask, depth and alpha-test states; TBasicEffect adds the
// texture with its filter and addressing; T2dEffect is the class of the renderer's default 2D
// effect, whose fields 2D code changes instead of switching effects. Passes chain through a
// next-pass link. A changed field marks the effect dirty, so the renderer flushes its batch
// before the next draw. T3dEffect holds the states of the 3D models (material, lights, colour,
// lighting), which stay on the effect: the device draws unlit. Effects live in shared pointers
// and know their own (SharedCast). Main thread only.
//
// Model files carry effects as messages; the model code reads and writes them through the one
// entry point TEffectMessageCodec (teffectmessagecodec.h), which it installs.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/tcolor.h"
#include "core/foundation/tstring.h"
#include "core/foundation/ttypeprotocol.h"
#include "core/foundation/tvector.h"
#include "core/render/trendererimpl.h"
#include "core/render/tvertexarray.h"

namespace LfProtoBuf {
// The model file's effect message, generated for the model code.
class Effect;
} // namespace LfProtoBuf

namespace LF50 {

class TTexture;
struct TRendererData;

class TEffect : public TTypedObject, public std::enable_shared_from_this<TEffect> {
public:
    LF50_CLASS_PROTOCOL
    ~TEffect() override = default;

    // A plain pass with the 2D states (no culling, no depth, alpha test on).
    static std::shared_ptr<TEffect> Create();

    // A new effect of the same class with every field copied, the dirty flag too; the texture
    // and the next pass are shared, not copied.
    virtual std::shared_ptr<TEffect> Clone() const;

    // Sends the pass's states through the display handler; true when the pass may be batched
    // in the draw cache.
    virtual bool Apply(TDx9RendererImpl& impl, TRendererData& data);
    // Draws a pass that is not batched; no pass of this family needs it.
    virtual void Draw(TRendererData& data, int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
                      int32_t indexCount);
    // True when this pass or a following one changed since last asked; clears the flag it
    // reports.
    virtual bool ConsumeDirty();
    // The 3D defaults: cull counter-clockwise, depth test and write on.
    virtual void SetDefaults();
    // The pass's texture; none for TEffect.
    virtual std::shared_ptr<TTexture> GetTexture() const { return {}; }
    // A new chain of passes from a model-file effect message, textures found beside the
    // container; empty (logged) while no codec is installed, or when the message makes no pass.
    static std::shared_ptr<TEffect> CreateFromMessage(const TString& containerName, const LfProtoBuf::Effect& message);
    // The pass (and the passes after it) into a model-file effect message, and back; false
    // with a log line while no codec is installed.
    virtual bool WriteToMessage(LfProtoBuf::Effect& message) const;
    virtual bool ReadFromMessage(const TString& containerName, const LfProtoBuf::Effect& message);

    const std::shared_ptr<TEffect>& GetNextPass() const { return mNextPass; }
    // Marks the effect dirty when the pass is another object than the current one.
    void SetNextPass(const std::shared_ptr<TEffect>& pass);

    // Blend modes 1 and 5 switch the alpha test off, every other mode on.
    void SetBlendMode(int32_t mode);
    void SetCullMode(int32_t mode) { Change(mCullMode, mode); }
    void SetColorWrite(bool on) { Change(mColorWrite, on); }
    void SetAlphaWrite(bool on) { Change(mAlphaWrite, on); }
    void SetDepthTest(bool on) { Change(mDepthTest, on); }
    void SetDepthWrite(bool on) { Change(mDepthWrite, on); }
    void SetAlphaTest(bool on) { Change(mAlphaTest, on); }

    int32_t GetBlendMode() const { return mBlendMode; }
    int32_t GetCullMode() const { return mCullMode; }
    bool GetColorWrite() const { return mColorWrite; }
    bool GetAlphaWrite() const { return mAlphaWrite; }
    bool GetDepthTest() const { return mDepthTest; }
    bool GetDepthWrite() const { return mDepthWrite; }
    bool GetAlphaTest() const { return mAlphaTest; }

protected:
    TEffect() = default;
    TEffect(const TEffect&) = default;
    TEffect& operator=(const TEffect&) = delete;

    void MarkDirty() { mDirty = true; }

    template <class T>
    void Change(T& field, T value)
    {
        if (field != value) {
            field = value;
            mDirty = true;
        }
    }

private:
    std::shared_ptr<TEffect> mNextPass;
    int32_t mBlendMode = 0;
    int32_t mCullMode = 1;
    bool mColorWrite = true;
    bool mAlphaWrite = true;
    bool mDepthTest = false;
    bool mDepthWrite = false;
    bool mAlphaTest = true;
    bool mDirty = false;
};

class TBasicEffect : public TEffect {
public:
    LF50_CLASS_PROTOCOL

    std::shared_ptr<TEffect> Clone() const override;
    // Filter and addressing of texture stage 0 first, then the TEffect states.
    bool Apply(TDx9RendererImpl& impl, TRendererData& data) override;
    // Also wraps the texture addressing.
    void SetDefaults() override;
    std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }

    // Not marked dirty: the renderer compares textures itself.
    void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
    // 0 point, 1 linear.
    void SetFilter(int32_t filter) { Change(mFilter, filter); }
    // 0 clamp, 1 wrap, 2 mirror.
    void SetAddress(int32_t u, int32_t v)
    {
        Change(mAddressU, u);
        Change(mAddressV, v);
    }
    int32_t GetFilter() const { return mFilter; }
    int32_t GetAddressU() const { return mAddressU; }
    int32_t GetAddressV() const { return mAddressV; }

    // The texture a model-file effect names: text beside the container's folder first, then
    // text alone; empty when neither answers.
    static std::shared_ptr<TTexture> FindMessageTexture(const TString& containerName, const TString& text);

protected:
    TBasicEffect() = default;
    TBasicEffect(const TBasicEffect&) = default;

private:
    std::shared_ptr<TTexture> mTexture;
    int32_t mFilter = 1;
    int32_t mAddressU = 0;
    int32_t mAddressV = 0;
};

class T2dEffect : public TBasicEffect {
public:
    LF50_CLASS_PROTOCOL

    static std::shared_ptr<T2dEffect> Create();
    std::shared_ptr<TEffect> Clone() const override;

private:
    T2dEffect() = default;
    T2dEffect(const T2dEffect&) = default;
};

// The surface's answer to light.
struct TMaterial {
    TColor mDiffuse;
    TColor mAmbient;
    TColor mSpecular;
    TColor mEmissive;
    float mPower = 0.0f;

    friend bool operator==(const TMaterial&, const TMaterial&) = default;
};

// One of the four light slots of a 3D effect.
struct TLightSlot {
    int32_t mType = 0;
    TColor mDiffuse{1.0f, 1.0f, 1.0f, 0.0f};
    TColor mSpecular;
    TColor mAmbient;
    TVec3 mPosition;
    TVec3 mDirection{0.0f, 0.0f, 1.0f};
    // The square root of the largest float: no range limit.
    float mRange = 1.84467441e19f;
    float mFalloff = 0.0f;
    float mAttenuation0 = 0.0f;
    float mAttenuation1 = 0.0f;
    float mAttenuation2 = 0.0f;
    float mTheta = 0.0f;
    int32_t mEnabled = 0;
};

class T3dEffect : public TBasicEffect {
public:
    LF50_CLASS_PROTOCOL

    static constexpr int32_t kLightSlots = 4;
    // Lighting models.
    static constexpr int32_t kLightingConstant = 1;
    static constexpr int32_t kLightingLit = 2;

    // A new effect in its 3D defaults: wrap addressing, counter-clockwise culling, depth test
    // and write on.
    static std::shared_ptr<T3dEffect> Create();
    // Material and lights are copied, the texture shared.
    std::shared_ptr<TEffect> Clone() const override;

    const TMaterial& GetMaterial() const { return mMaterial; }
    void SetMaterial(const TMaterial& material) { mMaterial = material; }
    // Slot 0..3; null outside.
    TLightSlot* GetLight(int32_t slot);
    const TColor& GetColor() const { return mColor; }
    void SetColor(const TColor& color) { mColor = color; }
    bool GetLighting() const { return mLighting; }
    void SetLighting(bool on) { mLighting = on; }
    int32_t GetLightingModel() const { return mLightingModel; }
    void SetLightingModel(int32_t model) { mLightingModel = model; }

protected:
    T3dEffect();
    T3dEffect(const T3dEffect&) = default;

private:
    TMaterial mMaterial;
    TLightSlot mLights[kLightSlots];
    TColor mColor;
    bool mLighting = false;
    int32_t mLightingModel = kLightingLit;
};

} // namespace LF50
