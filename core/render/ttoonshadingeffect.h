// TToonShadingEffect: the textured pass of a model's drawn look. It binds its first texture and
// sends the plain pass states; its second texture, lights, material, colour and flag travel with
// the model file and its copies but take no part in drawing. Model files carry it as the toon
// part of an effect message (read and written by the model code's effect codec).
#pragma once

#include <memory>

#include "core/render/teffect.h"

namespace LF50 {

class TToonShadingEffect : public TEffect {
public:
    LF50_CLASS_PROTOCOL

    static constexpr int32_t kLightSlots = 3;

    // Culling counter-clockwise, depth test and write on.
    static std::shared_ptr<TToonShadingEffect> Create();
    // Every field copied; the textures and the next pass are shared.
    std::shared_ptr<TEffect> Clone() const override;
    // Binds the texture on stage 0, then sends the pass states through the display handler's
    // cache; true: the renderer draws the primitives.
    bool Apply(TDx9RendererImpl& impl, TRendererData& data) override;
    std::shared_ptr<TTexture> GetTexture() const override { return mTexture; }

    void SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }
    const std::shared_ptr<TTexture>& GetSecondTexture() const { return mSecondTexture; }
    void SetSecondTexture(const std::shared_ptr<TTexture>& texture) { mSecondTexture = texture; }
    const TMaterial& GetMaterial() const { return mMaterial; }
    void SetMaterial(const TMaterial& material) { Change(mMaterial, material); }
    const TColor& GetColor() const { return mColor; }
    void SetColor(const TColor& color) { Change(mColor, color); }
    bool GetFlag() const { return mFlag; }
    void SetFlag(bool on) { Change(mFlag, on); }
    // Slot 0..2; null outside.
    TLightSlot* GetLight(int32_t slot);

private:
    TToonShadingEffect();
    TToonShadingEffect(const TToonShadingEffect&) = default;

    std::shared_ptr<TTexture> mTexture;
    std::shared_ptr<TTexture> mSecondTexture;
    TLightSlot mLights[kLightSlots];
    TMaterial mMaterial;
    bool mFlag = false;
    TColor mColor;
};

} // namespace LF50
