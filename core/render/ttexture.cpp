// The texture family: class identities, the entry points by name, the quad geometry and the
// defaults of the operations a texture class may leave out.
#include "core/render/ttexture.h"

#include <atomic>
#include <utility>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tsettings.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tproxytexture.h"
#include "core/render/trenderer.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

// Shared base of the texture classes: lookup by name, the quad geometry, and harmless defaults for
// operations a class may leave out. Get and GetMasked ask the asset cache through Find and turn to
// TSurfaceTexture only when nothing is there. DrawAt packs its arguments into a transform and
// hands it to the virtual Draw; GetQuad turns such a transform into corners and texture
// coordinates. GetSurfaceTexture follows atlas entries to the surface that holds the pixels. The
// one piece of state shared by all textures is the flag that makes flips stay in place.
LF50_DEFINE_CLASS_ID(TTexture)
LF50_DEFINE_DERIVED_CLASS(TTexture, TAsset)
LF50_DEFINE_CLASS_ID(TProxyTexture)
LF50_DEFINE_DERIVED_CLASS(TProxyTexture, TTexture)
LF50_DEFINE_CLASS_ID(TAnimatedTexture)
LF50_DEFINE_DERIVED_CLASS(TAnimatedTexture, TTexture)

namespace {

constexpr int32_t kMaxTextureSize = 2048;

// Read at each quad and written by SetNoFlipCenter. No other data depends on it, so relaxed
// ordering is enough.
std::atomic<bool> gNoFlipCenter{false};

} // namespace

void TTexture::Draw(const TWindowTransform&)
{
}

void TTexture::CopyTo(int32_t, int32_t, const TRect*, const std::shared_ptr<TTexture>&)
{
}

bool TTexture::Lock(uint32_t**, int32_t*, int32_t)
{
    return false;
}

void TTexture::Unlock()
{
}

bool TTexture::IsLocked()
{
    return false;
}

TString TTexture::GetName()
{
    return TString();
}

// A class that cannot tell is taken to have alpha.
bool TTexture::HasAlpha()
{
    return true;
}

void TTexture::Clear()
{
}

bool TTexture::Save(const TString&, float)
{
    return false;
}

bool TTexture::IsRotated()
{
    return false;
}

bool TTexture::NoRotate()
{
    return false;
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, uint32_t flags)
{
    if (!TRenderer::Instance()->Is2d())
        return;
    TWindowTransform transform({x, y}, alpha, scale, static_cast<int32_t>(flags));
    // With this setting on, blend mode 0 replaces the one the transform was built with.
    if (GetConfigBool(SettingKeys::kFixDrawSprite))
        transform.mBlendMode = 0;
    transform.mMatrix.Rotate(angle);
    Draw(transform);
}

// Builds the quad around the transform's own zero point, flips it there, and only then applies the
// matrix, so flips follow the image's axes and not the screen's.
void TTexture::GetQuad(const TWindowTransform& transform, TVec2 corners[4], TVec2 uv[2])
{
    const int32_t flags = transform.mFlags;
    const bool rotated = (flags & TWindowTransform::kRotated) != 0;
    TRect source(0, 0, GetWidth(), GetHeight());
    float w = static_cast<float>(source.right);
    float h = static_cast<float>(source.bottom);
    if ((flags & TWindowTransform::kUseSourceRect) != 0) {
        source = transform.mSourceRect;
        // The source rectangle is measured as stored. An image stored turned in 20 x 50 pixels is
        // drawn 50 wide and 20 high.
        w = static_cast<float>(rotated ? source.GetHeight() : source.GetWidth());
        h = static_cast<float>(rotated ? source.GetWidth() : source.GetHeight());
    }
    // Without an origin the quad is centred: 100 x 40 pixels span (-50, -20) to (50, 20). With
    // one, that point of the image lands on zero.
    TVec2 topLeft{-w / 2.0f, -h / 2.0f};
    if ((flags & TWindowTransform::kUseOrigin) != 0)
        topLeft = {-transform.mOrigin.x, -transform.mOrigin.y};
    const float x0 = topLeft.x;
    const float y0 = topLeft.y;
    if (rotated) {
        // The atlas stores such images turned counter-clockwise, so the stored top-left pixel is
        // the upright image's top-right. Starting the corners there turns the picture back while
        // the texture coordinates stay in their usual order.
        corners[0] = {x0 + w, y0};
        corners[1] = {x0 + w, y0 + h};
        corners[2] = {x0, y0 + h};
        corners[3] = {x0, y0};
    } else {
        corners[0] = {x0, y0};
        corners[1] = {x0 + w, y0};
        corners[2] = {x0 + w, y0 + h};
        corners[3] = {x0, y0 + h};
    }
    // Negating mirrors about the zero point, which moves a quad that is not centred: with an
    // origin x of 10 and a width of 100, the span -10..90 becomes -90..10.
    if ((flags & TWindowTransform::kFlipInPlace) == 0 && !gNoFlipCenter.load(std::memory_order_relaxed)) {
        for (int i = 0; i < 4; ++i) {
            if ((flags & TWindowTransform::kFlipVertical) != 0)
                corners[i].y = -corners[i].y;
            if ((flags & TWindowTransform::kFlipHorizontal) != 0)
                corners[i].x = -corners[i].x;
        }
    } else {
        // Swapping between opposite corners mirrors the picture while the quad keeps its place, so
        // -10..90 stays -10..90. Opposite corners differ in both x and y, so this holds for the
        // turned order as well.
        if ((flags & TWindowTransform::kFlipVertical) != 0) {
            std::swap(corners[0].y, corners[2].y);
            std::swap(corners[1].y, corners[3].y);
        }
        if ((flags & TWindowTransform::kFlipHorizontal) != 0) {
            std::swap(corners[0].x, corners[2].x);
            std::swap(corners[1].x, corners[3].x);
        }
    }
    for (int i = 0; i < 4; ++i)
        corners[i] = transform.mMatrix.TransformPoint(corners[i]);
    if (uv != nullptr) {
        // Pixels become fractions of the whole texture, so its size must not be zero here. A
        // source from 32 to 64 in a texture 128 wide gives 0.25 and 0.5.
        const auto width = static_cast<float>(static_cast<uint32_t>(GetWidth()));
        const auto height = static_cast<float>(static_cast<uint32_t>(GetHeight()));
        uv[0] = {static_cast<float>(source.left) / width, static_cast<float>(source.top) / height};
        uv[1] = {static_cast<float>(source.right) / width, static_cast<float>(source.bottom) / height};
    }
}

std::shared_ptr<TTexture> TTexture::Get(const TString& name)
{
    if (std::shared_ptr<TTexture> found = Find(name))
        return found;
    return TSurfaceTexture::Create(name, false);
}

std::shared_ptr<TTexture> TTexture::GetMasked(const TString& name, const TString& maskName)
{
    // The pair is looked up under both names joined by a dot, so one image with two masks makes
    // two textures.
    if (std::shared_ptr<TTexture> found = Find(name + "." + maskName))
        return found;
    return TSurfaceTexture::CreateMasked(name, maskName, false);
}

std::shared_ptr<TTexture> TTexture::Find(const TString& name)
{
    TAssetManager* assets = GetAssetManager();
    // Lowering the name makes the lookup ignore the caller's case. An asset of another kind under
    // that name gives an empty result.
    return assets != nullptr ? Cast(assets->FindAsset(name.Lowered())) : nullptr;
}

std::shared_ptr<TTexture> TTexture::CreateBlank(int32_t width, int32_t height, bool withAlpha, int32_t kind)
{
    TRenderer::Instance();
    // The last argument is doNotRegister, so false puts the texture into the asset cache.
    return TSurfaceTexture::CreateBlank(withAlpha, width, height, kind, false);
}

int32_t TTexture::GetMaxSize()
{
    // A fixed limit; the device is not asked.
    return kMaxTextureSize;
}

std::shared_ptr<TSurfaceTexture> TTexture::GetSurfaceTexture(const std::shared_ptr<TTexture>& texture)
{
    if (texture == nullptr)
        return nullptr;
    if (std::shared_ptr<TSurfaceTexture> surface = SharedCast<TSurfaceTexture>(texture.get()))
        return surface;
    if (std::shared_ptr<TProxyTexture> proxy = SharedCast<TProxyTexture>(texture.get())) {
        std::shared_ptr<TTexture> page = proxy->GetPage();
        // A page may itself be an entry, hence the recursion. An entry that names itself as its
        // page ends with null instead of recursing forever.
        return page != texture ? GetSurfaceTexture(page) : nullptr;
    }
    return nullptr;
}

void TTexture::SetNoFlipCenter(bool noFlipCenter)
{
    gNoFlipCenter.store(noFlipCenter, std::memory_order_relaxed);
}

std::shared_ptr<TTexture> TTexture::Cast(const std::shared_ptr<TAsset>& asset)
{
    return SharedCast<TTexture>(asset.get());
}

} // namespace LF50
