// Effects: the render-state passes the renderer applies before it draws a vertex array.
// TEffect holds the blend, cull, write-mask, depth and alpha-test states; TBasicEffect adds the
// texture with its filter and addressing; T2dEffect is the class of the renderer's default 2D
// effect, whose fields 2D code changes instead of switching effects. Passes chain through a
// next-pass link. A changed field marks the effect dirty, so the renderer flushes its batch
// before the next draw. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "core/foundation/ttypeprotocol.h"
#include "core/render/trendererimpl.h"
#include "core/render/tvertexarray.h"

namespace LF50 {

class TTexture;
struct TRendererData;

class TEffect : public TTypedObject, public std::enable_shared_from_this<TEffect> {
public:
    LF50_CLASS_PROTOCOL
    ~TEffect() override = default;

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

protected:
    TBasicEffect() = default;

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

private:
    T2dEffect() = default;
};

} // namespace LF50
