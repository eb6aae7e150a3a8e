// The renderer's life, frames, modes, draws, texture binding, options and statistics.
#include "core/render/trenderer.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloaderhooks.h"
#include "core/foundation/tlog.h"
#include "core/render/tanimatedtexture.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tdx9view.h"
#include "core/render/teffect.h"
#include "core/render/tproxytexture.h"
#include "core/render/trendererdata.h"
#include "core/render/ttexturetracker.h"

namespace LF50 {

namespace {

// Answers option queries through the hook the constructor installs. It asks Existing rather than
// Instance, so a query does not create a renderer; without one the answer is an empty string.
TString AnswerOption(const TString& key)
{
    const TRenderer* renderer = TRenderer::Existing();
    return renderer != nullptr ? renderer->GetOption(key) : TString();
}

// The 2D blocks draw with identity view and world transforms unless someone set their own.
void SetIdentityWhereUnset(TRendererData& d, TDx9DisplayHandler& handler)
{
    if (!d.mViewSet) {
        handler.SetViewMatrix(TMat4());
        d.mViewSet = true;
    }
    if (!d.mWorldSet) {
        handler.SetWorldMatrix(TMat4());
        d.mWorldSet = true;
    }
}

// Whether a texture coordinate of the array lies more than half a texel outside the entry's
// 0..1: mapped into the page, it would sample the entry's neighbours there.
bool ReachesPastEntry(const TVertexArray& array, TTexture& entry)
{
    const int32_t offset = TVertexArray::GetTexCoordOffset(array.GetFormat());
    const int32_t size = TVertexArray::GetVertexSize(array.GetFormat());
    const int32_t width = entry.GetWidth();
    const int32_t height = entry.GetHeight();
    if (offset < 0 || size <= 0 || width <= 0 || height <= 0 || array.GetVertices() == nullptr)
        return false;
    // Half a texel in the entry's own units: for 64 pixels 0.5 / 64 is about 0.0078, so a
    // coordinate of 1.005 still counts as inside and 1.01 does not.
    const float marginU = 0.5f / static_cast<float>(width);
    const float marginV = 0.5f / static_cast<float>(height);
    const auto* bytes = static_cast<const uint8_t*>(array.GetVertices());
    for (int32_t i = 0; i < array.GetCount(); ++i) {
        float uv[2];
        std::memcpy(uv, bytes + static_cast<size_t>(i) * size + offset, sizeof(uv));
        // Written so that a NaN reaches past too.
        if (!(uv[0] >= -marginU && uv[0] <= 1.0f + marginU && uv[1] >= -marginV && uv[1] <= 1.0f + marginV))
            return true;
    }
    return false;
}

// The texture a pass draws the array with: an atlas entry whose coordinates reach past its
// edges draws from its own copy, so that the addressing acts on its picture alone.
std::shared_ptr<TTexture> TextureForArray(const std::shared_ptr<TTexture>& texture, const TVertexArray& array)
{
    // A null or ordinary texture passes through unchanged. When no own copy can be made, the entry
    // still draws from its page.
    auto* entry = dynamic_cast<TProxyTexture*>(texture.get());
    if (entry == nullptr || !ReachesPastEntry(array, *entry))
        return texture;
    std::shared_ptr<TTexture> own = entry->GetOwnTexture();
    return own != nullptr ? own : texture;
}

} // namespace

TRenderer::Begin2dScope::Begin2dScope() : mBegan(TRenderer::Instance()->Begin2d())
{
}

// Ends only a block this scope opened: inside an open block Begin2d refuses, mBegan is false and
// the outer block stays open. Using Existing keeps the destructor from creating a renderer anew
// after Destroy.
TRenderer::Begin2dScope::~Begin2dScope()
{
    if (mBegan) {
        if (TRenderer* renderer = TRenderer::Existing())
            renderer->End2d();
    }
}

TRenderer* TRenderer::Instance()
{
    return CreateIfMissing();
}

void TRenderer::Destroy()
{
    TTextureTracker::Get().Clear();
    TSingleton<TRenderer>::Destroy();
}

// mImpl is made in the initialiser list because the draw cache is built on it in the body.
TRenderer::TRenderer() : mData(std::make_unique<TRendererData>()), mImpl(std::make_unique<TDx9RendererImpl>())
{
    mData->mDrawCache = std::make_unique<TDrawCache>(*mImpl);
    mData->mDefault2dEffect = T2dEffect::Create();
    SetRendererLock(&mData->mLock);
    SetRendererOptionQuery(&AnswerOption);
}

// Both hooks are withdrawn in the body, before the members are destroyed: the lock lives in mData,
// and a pointer left behind would dangle.
TRenderer::~TRenderer()
{
    SetRendererOptionQuery(nullptr);
    SetRendererLock(nullptr);
}

TDx9DisplayHandler& TRenderer::GetDisplayHandler() const
{
    return mImpl->GetHandler();
}

void TRenderer::Flush()
{
    mData->mDrawCache->Flush();
}

// On success the lock stays held until EndDraw releases it. Without a device, or when BeginScene
// fails, it is released here, so EndDraw must not follow a false answer.
bool TRenderer::BeginDraw()
{
    TTextureTracker::Get().Init();
    mData->mLock.Lock();
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    if (device == nullptr || FAILED(device->BeginScene())) {
        mData->mLock.Unlock();
        return false;
    }
    mData->mDrawing = true;
    return true;
}

void TRenderer::RecordFrameTime()
{
    TRendererData& d = *mData;
    const auto now = static_cast<uint32_t>(GetElapsedTime());
    // The previous stamp sits one slot back; adding kRingSize first keeps the index from going
    // below zero, so slot 0 looks at slot 59. The unsigned subtraction stays right when the 32-bit
    // time wraps.
    d.mLastFrameTime = now - d.mTimeRing[(d.mRingIndex + TRendererData::kRingSize - 1) % TRendererData::kRingSize];
    d.mTimeRing[d.mRingIndex] = now;
    d.mThrashRing[d.mRingIndex] = TTextureTracker::Get().TakeFrameThrash();
    d.mRingIndex = (d.mRingIndex + 1) % TRendererData::kRingSize;
    // The rate is renewed once per full ring, when slot 0 holds the oldest stamp: 59 intervals of
    // 16 ms span 944 ms, and 59000 / 944 gives 62.5. A zero span keeps the old rate.
    if (d.mRingIndex != 0)
        return;
    // The ring holds 60 stamps, which span 59 intervals.
    const uint32_t span = now - d.mTimeRing[0];
    if (span != 0)
        d.mFramesPerSecond = static_cast<float>((TRendererData::kRingSize - 1) * 1000) / static_cast<float>(span);
}

namespace {

TRenderer::TOverlayTextDrawer gOverlayTextDrawer;

} // namespace

void TRenderer::SetOverlayTextDrawer(TOverlayTextDrawer drawer)
{
    gOverlayTextDrawer = std::move(drawer);
}

void TRenderer::DrawFpsOverlay()
{
    if (!mData->mOverlayOn || !gOverlayTextDrawer)
        return;
    const TString text = TString::Printf("%4.1f FPS   %dms", static_cast<double>(mData->mFramesPerSecond),
                                         static_cast<int>(mData->mLastFrameTime));
    // If a 2D block is still open, Begin2d refuses, the text is drawn within that block, and it
    // stays open afterwards.
    const bool began = Begin2d();
    gOverlayTextDrawer(text);
    if (began)
        End2d();
}

// The order matters. The overlay's Begin2d needs mDrawing still set, and its vertices need the
// second Flush before EndScene closes the scene. Present comes after EndScene, as Direct3D 9
// requires, and after the lock has been released.
void TRenderer::EndDraw()
{
    Flush();
    RecordFrameTime();
    DrawFpsOverlay();
    Flush();
    if (IDirect3DDevice9* device = TDx9View::CurrentDevice())
        device->EndScene();
    mData->mDrawing = false;
    mData->mLock.Unlock();
    if (TDx9View* view = TDx9View::Existing())
        view->Present();
}

// A target block cannot open inside a frame or another target block. A true answer leaves the lock
// held until EndRenderTarget; a false one keeps no hold on it.
bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& target)
{
    Flush();
    if (mData->mDrawing || mData->mRenderTarget)
        return false;
    mData->mLock.Lock();
    mData->mRenderTarget = true;
    const bool began = GetDisplayHandler().BeginRenderTarget(target);
    mData->mDrawing = began;
    mData->mRenderTarget = began;
    if (!began)
        mData->mLock.Unlock();
    Flush();
    GetDisplayHandler().ClearDepth(1.0f);
    return began;
}

void TRenderer::EndRenderTarget()
{
    // Outside a render-target block this would end a frame's hold of the lock.
    if (!mData->mRenderTarget)
        return;
    // Queued vertices must reach the target before the handler ends it.
    Flush();
    GetDisplayHandler().EndRenderTarget();
    mData->mRenderTarget = false;
    mData->mDrawing = false;
    mData->mLock.Unlock();
}

bool TRenderer::IsDrawing() const
{
    return mData->mDrawing || mData->mRenderTarget;
}

bool TRenderer::Is2d() const
{
    return mData->mIn2d;
}

bool TRenderer::HasViewTransform() const
{
    return mData->mViewTransformOn;
}

// 2D and 3D blocks exclude each other, and both need an open frame or target. A refusal changes no
// state, so End2d belongs only after a true answer.
bool TRenderer::Begin2d()
{
    TRendererData& d = *mData;
    if (d.mIn2d) {
        LogLine("Begin2d called when already in Begin2d state");
        return false;
    }
    if (d.mIn3d) {
        LogLine("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        LogLine("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    d.mCurrentEffect = d.mDefault2dEffect;
    // The cast relies on the constructor having stored a T2dEffect. The same effect object is
    // reused from block to block, so settings left by an earlier one are overwritten here.
    auto* effect = static_cast<T2dEffect*>(d.mDefault2dEffect.get());
    effect->SetColorWrite(true);
    effect->SetAlphaWrite(true);
    effect->SetAddress(0, 0);
    effect->SetBlendMode(0);
    effect->SetFilter(1);
    effect->SetDepthTest(false);
    effect->SetDepthWrite(false);
    effect->SetCullMode(1);
    SetIdentityWhereUnset(d, GetDisplayHandler());
    d.mIn2d = true;
    // Later blocks keep the projection of the first for as long as this flag stays set.
    if (!d.mProjection2dSet) {
        Set2dProjection(0.0f, 1.0f);
        d.mProjection2dSet = true;
    }
    return true;
}

void TRenderer::End2d()
{
    TRendererData& d = *mData;
    if (!d.mIn2d) {
        LogLine("End2d called when not in Begin2d state");
        return;
    }
    if (!IsDrawing())
        LogLine("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    // Begin2d raised both flags, so a matrix is written here only if its flag was cleared inside
    // the block.
    SetIdentityWhereUnset(d, GetDisplayHandler());
    d.mIn2d = false;
}

bool TRenderer::Begin3d()
{
    TRendererData& d = *mData;
    if (d.mIn2d) {
        LogLine("Begin3d called when already in Begin2d state");
        return false;
    }
    if (d.mIn3d) {
        LogLine("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        LogLine("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // Unlike in Begin2d, transforms set earlier are discarded, so callers must set theirs after
    // this call. The current effect is left as it is.
    SetViewMatrix(TMat4());
    SetWorldMatrix(TMat4());
    SetProjectionMatrix(TMat4());
    d.mIn3d = true;
    return true;
}

void TRenderer::End3d()
{
    TRendererData& d = *mData;
    if (!d.mIn3d) {
        LogLine("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing())
        LogLine("Calling End3d after EndDraw or EndRenderTarget!");
    SetWorldMatrix(TMat4());
    SetViewMatrix(TMat4());
    d.mIn3d = false;
}

void TRenderer::SetEffect(const std::shared_ptr<TEffect>& effect)
{
    // Inside a 2D block the request is dropped without a log line, so the block keeps the effect
    // Begin2d chose. Setting the same effect again skips the Flush and lets the batch grow.
    if (mData->mIn2d || effect == mData->mCurrentEffect)
        return;
    Flush();
    mData->mCurrentEffect = effect;
}

std::shared_ptr<TEffect> TRenderer::GetEffect() const
{
    return mData->mCurrentEffect;
}

std::shared_ptr<TEffect> TRenderer::GetDefault2dEffect() const
{
    return mData->mDefault2dEffect;
}

void TRenderer::DrawVertices(int32_t primitiveType, const TVertexArray& array)
{
    if (!mData->mIn2d && !mData->mIn3d) {
        LogLine("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawPasses(primitiveType, array, nullptr, 0);
}

void TRenderer::DrawIndexedVertices(int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
                                    int32_t indexCount)
{
    if (!mData->mIn2d && !mData->mIn3d) {
        LogLine("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    DrawPasses(primitiveType, array, indices, indexCount);
}

void TRenderer::DrawPasses(int32_t primitiveType, const TVertexArray& array, const uint16_t* indices,
                           int32_t indexCount)
{
    // This copy keeps the effect alive through its passes, even if the current effect is replaced
    // meanwhile.
    const std::shared_ptr<TEffect> effect = mData->mCurrentEffect;
    if (effect == nullptr)
        return;
    if (effect->ConsumeDirty())
        Flush();
    TDx9DisplayHandler& handler = GetDisplayHandler();
    for (TEffect* pass = effect.get(); pass != nullptr;) {
        handler.SetTexture(BindTexture(TextureForArray(pass->GetTexture(), array)));
        // When Apply answers true the array joins the batch in the draw cache; otherwise the pass
        // does the whole drawing itself.
        if (pass->Apply(*mImpl, *mData)) {
            if (indices != nullptr)
                mData->mDrawCache->AddIndexed(array, primitiveType, indices, indexCount);
            else
                mData->mDrawCache->Add(primitiveType, array);
        } else {
            pass->Draw(*mData, primitiveType, array, indices, indexCount);
        }
        pass = pass->GetNextPass().get();
        // The vertices of this pass go out before the next one changes texture and state. No Flush
        // follows the last pass, so consecutive single-pass draws can share a batch.
        if (pass != nullptr)
            Flush();
    }
}

std::shared_ptr<TTexture> TRenderer::BindTexture(const std::shared_ptr<TTexture>& texture)
{
    std::shared_ptr<TTexture> wanted = texture;
    if (wanted != nullptr) {
        // A texture not yet loaded is queued, and one that reports a slow load is replaced by null
        // for this draw.
        if (wanted->GetLoadState() == kAssetNotLoaded)
            wanted->QueueLoad(true);
        if (wanted->IsSlowLoad())
            wanted.reset();
    }
    TRendererData& d = *mData;
    // mCurrentTexture receives the resolved frame rather than the animated texture, so an
    // animation does not stop here and has its frame looked up again on each bind.
    if (wanted == d.mCurrentTexture)
        return d.mCurrentTexture;
    if (auto animated = SharedCast<TAnimatedTexture>(wanted.get())) {
        std::shared_ptr<TTexture> frame = animated->GetCurrentFrameTexture();
        wanted = SharedCast<TProxyTexture>(frame.get()) != nullptr ? frame : nullptr;
    }
    std::shared_ptr<TTexture> page = wanted;
    bool atlasEntry = false;
    if (auto proxy = SharedCast<TProxyTexture>(wanted.get())) {
        page = proxy->GetPage();
        atlasEntry = true;
    }
    // Going from one entry to another of the same page keeps the batch. A different page flushes,
    // and so does a change to a plain texture or to null.
    if (page != d.mBoundPage || !atlasEntry)
        Flush();
    d.mBoundPage = page;
    d.mCurrentTexture = wanted;
    return d.mCurrentTexture;
}

void TRenderer::ClearDepth(float value)
{
    // Draws queued before the clear must still be tested against the old depth values.
    Flush();
    GetDisplayHandler().ClearDepth(value);
}

void TRenderer::SetOption(const TString& key, const TString& value)
{
    // This key acts on the draw cache and is not passed on; width and height are noted here and
    // still go to the handler like the other keys.
    if (key == "initcache") {
        mData->mDrawCache->InitBuffer();
        return;
    }
    if (key == "width")
        mData->mDeviceWidth = value.ToInt();
    else if (key == "height")
        mData->mDeviceHeight = value.ToInt();
    GetDisplayHandler().SetOption(key, value);
}

TString TRenderer::GetOption(const TString& key) const
{
    return GetDisplayHandler().GetOption(key);
}

// Answers the state before the switch: called while the overlay is off, it turns it on and returns
// false.
bool TRenderer::ToggleFpsOverlay()
{
    const bool wasOn = mData->mOverlayOn;
    mData->mOverlayOn = !wasOn;
    return wasOn;
}

float TRenderer::GetFramesPerSecond() const
{
    return mData->mFramesPerSecond;
}

uint32_t TRenderer::GetLastFrameTime() const
{
    return mData->mLastFrameTime;
}

void TRenderer::SetColor(const TColor& color)
{
    if (color == mData->mColor)
        return;
    // Queued vertices belong to the old colour, so they go out first.
    Flush();
    mData->mColor = color;
}

TColor TRenderer::GetColor() const
{
    return mData->mColor;
}

} // namespace LF50
