// TProxyTexture: an entry of a texture atlas, drawing from a rectangle of a page texture. The
// renderer binds the page, so entries of one page share a batch. An entry may be stored turned
// by 90 degrees counter-clockwise in its page; it hides this from its users. Entries are born
// loaded and never touch the device themselves.
#pragma once

#include "core/foundation/trect.h"
#include "core/render/ttexture.h"

namespace LF50 {

class TProxyTexture : public TTexture {
public:
    LF50_CLASS_PROTOCOL

    // The entry for the rectangle (pixels, as stored in the page) named name, registered in the
    // asset cache with the aliases of the name. Empty without a page, or when no surface holds
    // the page's pixels.
    static std::shared_ptr<TTexture> Create(const TRect& rectangle, const TString& name, bool rotated,
                                            const std::shared_ptr<TTexture>& page);

    // The page texture the entry draws from.
    virtual std::shared_ptr<TTexture> GetPage();
    // A texture of the entry's own with its pixels upright, copied from the page on first use
    // and kept with the entry: clamp, wrap and mirror addressing beyond the entry's edges act
    // on the page's coordinates, so such draws need the picture alone. Null, logged once, when
    // the page is no surface whose pixels can be read.
    std::shared_ptr<TTexture> GetOwnTexture();
    // Whether every pixel the entry was made of had full alpha (the page itself may not).
    bool IsOpaque() const { return mOpaque; }
    void SetOpaque(bool opaque) { mOpaque = opaque; }

    void Draw(const TWindowTransform& transform) override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    TString GetName() override;
    bool IsSlowLoad() override;
    bool IsRenderTarget() override;
    bool HasAlpha() override;
    void GetQuad(const TWindowTransform& transform, TVec2 corners[4], TVec2 uv[2]) override;
    bool IsRotated() override;
    bool NoRotate() override;
    bool GetSubRect(float rect[4], bool* rotated) override;
    TTextureData* GetTextureData() override;

protected:
    TProxyTexture() = default;

private:
    std::shared_ptr<TTexture> mPage;
    float mSubRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    TRect mRect;
    bool mRotated = false;
    bool mNoRotate = false;
    bool mOpaque = false;
    TString mName;
    std::shared_ptr<TTexture> mOwnTexture;
    bool mOwnTextureFailed = false;
};

} // namespace LF50
