// Surface textures in use: drawing, locking, copying, clearing, saving, the queries, and the
// release and reload around a device reset. An operation that needs the pixels of a texture
// still waiting to load asks the loader for it first.
#include <algorithm>
#include <span>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tloaderhooks.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmutex.h"
#include "core/foundation/tthreadregistry.h"
#include "core/render/teffect.h"
#include "core/render/timagecodecs.h"
#include "core/render/tquadbuilder.h"
#include "core/render/trenderer.h"
#include "core/render/trendererdata.h"
#include "core/render/tsurfacetexture.h"
#include "core/render/ttexturedata.h"
#include "core/render/twindowtransform.h"

namespace LF50 {

namespace {

// Operations on a texture that holds its own pixels, most of them forwarded to the device data in
// mData. Operations that need the picture go through LoadIfNotLoaded first, while size and alpha
// queries try the file's header before they wait for a decode. Lock and Unlock pair the data's own
// lock with the renderer lock, and mHeldRendererLock remembers between the two calls whether the
// latter was taken. Save builds on that pair, and Clear turns to the renderer for render targets
// because Lock refuses to write to them. Around a device reset, ReleaseResources drops the device
// data and RestoreResources rebuilds it or queues the file again.
bool OnMainThread()
{
    return TThreadRegistry::Instance().IsMainThread();
}

} // namespace

TSurfaceTexture::~TSurfaceTexture()
{
    // A texture may die while still locked. The data is unlocked first and the renderer lock given
    // back after it, as in Unlock; a renderer lock left held would block other threads that want
    // it.
    if (mData->IsLocked())
        mData->Unlock();
    if (mHeldRendererLock) {
        if (TMutex* lock = GetRendererLock())
            lock->Unlock();
    }
    // An unnamed texture is cached under a name made from its address, and a later object can get
    // the same address, so the entry must not outlive this one.
    if (mData->GetName().IsEmpty()) {
        if (TAssetManager* assets = GetAssetManager())
            assets->RemoveAsset(MakeName());
    }
}

void TSurfaceTexture::LoadIfNotLoaded()
{
    // A texture without a name has no file to read, so it is left as it is. The load is asked for
    // as urgent because the caller needs the result now.
    if (GetLoadState() == kAssetNotLoaded && mData->GetName().IsSet())
        QueueLoad(true);
}

void TSurfaceTexture::Draw(const TWindowTransform& transform)
{
    LoadIfNotLoaded();
    TRenderer* renderer = TRenderer::Instance();
    // Tested after the load, because the "slow" option is parsed by the load step.
    if (!renderer->Is2d() || mData->HasFlag(TTextureData::kSlow))
        return;
    TVec2 corners[4];
    TVec2 uv[2];
    GetQuad(transform, corners, uv);
    TVertex2d vertices[4];
    BuildQuadVertices(std::span<const TVec2, 4>(corners), std::span<const TVec2, 2>(uv),
                      std::span<TVertex2d, 4>(vertices), transform.mAlpha, transform.mTint);
    const std::shared_ptr<TEffect> effect = renderer->GetDefault2dEffect();
    // The tint, texture and blend mode go through the basic effect; with another kind of default
    // effect nothing is drawn.
    auto* basic = dynamic_cast<TBasicEffect*>(effect.get());
    if (basic == nullptr)
        return;
    basic->SetTexture(Cast(shared_from_this()));
    // The default effect is shared by other 2D draws, so its blend mode is put back after this
    // one.
    const int32_t previousBlend = basic->GetBlendMode();
    const bool changeBlend = transform.mBlendMode != TWindowTransform::kKeepBlendMode;
    if (changeBlend)
        basic->SetBlendMode(transform.mBlendMode);
    // A fan makes the triangles 0-1-2 and 0-2-3, so the corners must run around the quad's edge,
    // as GetQuad orders them.
    renderer->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, vertices, 4));
    if (changeBlend)
        basic->SetBlendMode(previousBlend);
}

bool TSurfaceTexture::Lock(uint32_t** pixels, int32_t* pitch, int32_t mode)
{
    if (pixels == nullptr || pitch == nullptr)
        return false;
    // Loaded first: the loader thread holds the data locked while it decodes into it, and a
    // refusal then would lose the picture to a caller that reads it once (a button's mask).
    if (OnMainThread())
        LoadIfNotLoaded();
    if (mData->IsLocked())
        return false;
    if (mData->IsRenderTarget() && mode != TTextureData::kLockReadOnly)
        return false;
    // The renderer lock is taken before the data is locked and stays held after a successful
    // return, so each successful Lock needs its Unlock. A refusal by the data gives it back at
    // once.
    TMutex* lock = GetRendererLock();
    if (lock != nullptr)
        lock->Lock();
    if (!mData->Lock(pixels, pitch, mode)) {
        if (lock != nullptr)
            lock->Unlock();
        return false;
    }
    mHeldRendererLock = lock != nullptr;
    return true;
}

void TSurfaceTexture::Unlock()
{
    if (!mData->IsLocked())
        return;
    mData->Unlock();
    // The flag is cleared while the renderer lock is still held. Cleared afterwards, it could wipe
    // out the value another thread has just set in Lock.
    if (mHeldRendererLock) {
        mHeldRendererLock = false;
        if (TMutex* lock = GetRendererLock())
            lock->Unlock();
    }
}

bool TSurfaceTexture::IsLocked()
{
    return mData->IsLocked();
}

void TSurfaceTexture::CopyTo(int32_t x, int32_t y, const TRect* source, const std::shared_ptr<TTexture>& destination)
{
    // Done before the renderer lock is taken, for the same reason as in Save.
    LoadIfNotLoaded();
    std::shared_ptr<TSurfaceTexture> target = GetSurfaceTexture(destination);
    if (target == nullptr)
        return;
    TMutexLock guard(GetRendererLock());
    TRenderer* renderer = TRenderer::Existing();
    // During drawing, a copy asked for on the main thread is dropped without any sign to the
    // caller.
    if (renderer != nullptr && renderer->IsDrawing() && OnMainThread())
        return;
    TRect area = source != nullptr ? *source : TRect(0, 0, GetWidth(), GetHeight());
    area.left = std::max(area.left, 0);
    area.top = std::max(area.top, 0);
    area.right = std::min(area.right, mData->GetWidth());
    area.bottom = std::min(area.bottom, mData->GetHeight());
    // A negative position cuts the source instead of the target. With x = -5 and a source from 0
    // to 100, left becomes 5 and x becomes 0; a destination 64 wide then limits right to 5 + 64 =
    // 69, so 64 columns are copied.
    if (x < 0) {
        area.left -= x;
        x = 0;
    }
    if (y < 0) {
        area.top -= y;
        y = 0;
    }
    area.right = std::min(area.right, area.left + destination->GetWidth() - x);
    area.bottom = std::min(area.bottom, area.top + destination->GetHeight() - y);
    mData->CopyTo(x, y, &area, target);
}

void TSurfaceTexture::Clear()
{
    LoadIfNotLoaded();
    if (mData->IsRenderTarget()) {
        // The fill covers the surface size, not the logical size, so pixels outside the image are
        // cleared too.
        TRenderer::Instance()->FillRect(TRect(0, 0, mData->GetSurfaceWidth(), mData->GetSurfaceHeight()),
                                        TColor(0.0f, 0.0f, 0.0f, 0.0f), Cast(shared_from_this()));
        return;
    }
    mData->Clear();
}

bool TSurfaceTexture::Save(const TString& path, float quality)
{
    // The ending is searched for anywhere in the path and with its case, so "a.JPG" is refused,
    // and ".jpg" wins when both occur.
    const bool jpeg = path.View().find(".jpg") != std::string_view::npos;
    if (!jpeg && path.View().find(".png") == std::string_view::npos) {
        LogLine("TSurfaceTexture::Save only supports .jpg and .png files");
        return false;
    }
    // Loaded before the renderer lock is taken, so the wait never holds off the loader.
    LoadIfNotLoaded();
    TMutexLock guard(GetRendererLock());
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // Lock takes the renderer lock a second time on this thread, so that mutex has to allow nested
    // locking.
    if (!Lock(&pixels, &pitch, TTextureData::kLockReadOnly)) {
        LogLine(TString::Printf("[TSurfaceTexture::Save] %s: the texture has no pixels to save", path.CStr()));
        return false;
    }
    // The smaller of the logical and surface size keeps the reading inside the surface: a logical
    // width of 100 on a surface of 128 writes 100 columns. The pitch counts pixels of 4 bytes,
    // hence the factor 4 below.
    const int32_t width = std::min(GetWidth(), mData->GetSurfaceWidth());
    const int32_t height = std::min(GetHeight(), mData->GetSurfaceHeight());
    const bool saved = jpeg ? SaveJpegImage(path, width, height, quality, pixels, pitch * 4)
                            : SavePngImage(path, pixels, width, height, pitch * 4);
    Unlock();
    return saved;
}

int32_t TSurfaceTexture::GetWidth()
{
    int32_t width = 0;
    int32_t height = 0;
    // A picture on its way: its header tells, so the caller does not wait for the decode.
    if (GetLoadState() == kAssetNotLoaded && HeaderSize(width, height))
        return width;
    // Zero means that the size is not known yet. A blank texture has its size from the start and
    // does not wait here.
    if (mData->GetWidth() == 0)
        LoadIfNotLoaded();
    return mData->GetWidth();
}

int32_t TSurfaceTexture::GetHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    if (GetLoadState() == kAssetNotLoaded && HeaderSize(width, height))
        return height;
    if (mData->GetHeight() == 0)
        LoadIfNotLoaded();
    return mData->GetHeight();
}

TString TSurfaceTexture::GetName()
{
    return mData->GetName();
}

void TSurfaceTexture::SetName(const TString& name)
{
    mData->SetName(name);
}

bool TSurfaceTexture::IsSlowLoad()
{
    LoadIfNotLoaded();
    return mData->HasFlag(TTextureData::kSlow);
}

bool TSurfaceTexture::IsRenderTarget()
{
    return mData->IsRenderTarget();
}

bool TSurfaceTexture::HasAlpha()
{
    // Only a true answer from the header is final. False may also mean that it cannot tell, so the
    // load has to decide.
    if (GetLoadState() == kAssetNotLoaded && HeaderAlpha())
        return true;
    LoadIfNotLoaded();
    return mData->HasFlag(TTextureData::kHasAlpha);
}

bool TSurfaceTexture::NoRotate()
{
    return mData->IsNoRotate();
}

bool TSurfaceTexture::GetSubRect(float rect[4], bool* rotated)
{
    // The caller's rectangle is left untouched on false. A surface holds its own image upright, so
    // the turned flag is false here.
    if (!mData->HasFlag(TTextureData::kSubRect))
        return false;
    std::copy_n(mData->GetSubRect(), 4, rect);
    if (rotated != nullptr)
        *rotated = false;
    return true;
}

TTextureData* TSurfaceTexture::GetTextureData()
{
    return mData->IsCreated() ? mData.get() : nullptr;
}

void TSurfaceTexture::GetSurfaceSize(int32_t& width, int32_t& height)
{
    LoadIfNotLoaded();
    width = mData->GetSurfaceWidth();
    height = mData->GetSurfaceHeight();
}

void TSurfaceTexture::ReleaseResources()
{
    mData->ReleaseDeviceData();
}

void TSurfaceTexture::RestoreResources()
{
    mData->RestoreDeviceData();
    // Data that keeps its surface or exists again needs no reload, and an unnamed texture has no
    // file to reload from.
    if (mData->HasFlag(TTextureData::kKeepSurface) || mData->GetName().IsEmpty() || mData->IsCreated())
        return;
    // Back in this state, a texture used before the loader reaches it gets its load urgently
    // through LoadIfNotLoaded.
    SetLoadState(kAssetNotLoaded);
    if (TAssetManager* assets = GetAssetManager())
        assets->QueueLoad(shared_from_this(), false);
}

} // namespace LF50
