// The renderer's viewport and clip stacks, transforms and rectangle fills.
#include "core/render/trenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/foundation/tlog.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/trendererdata.h"
#include "core/render/ttexture.h"

namespace LF50 {

namespace {

// Keeps the viewport and clip stacks and turns the stored projection, view transform and screen
// offset into the one matrix the device draws with. Setters record their value in the shared state
// record and then pass through ApplyProjection, which reuses a recent result where it can. Setters
// of a matrix or view transform flush first, because triangles already batched belong to the old
// one. Rectangle fills also flush, then go straight to the display handler, clipped to the current
// viewport.
TRect Moved(const TRect& r, int32_t x, int32_t y)
{
    return {r.left + x, r.top + y, r.right + x, r.bottom + y};
}

} // namespace

// The viewport, clip rectangle and screen offset change without a flush: the draw cache notes
// them with each run of its batch, so windows drawing from one page share a device draw.
void TRenderer::SetViewport(const TRect& viewport)
{
    std::vector<TRect>& stack = mData->mViewportStack;
    if (stack.empty() || stack.back() != viewport) {
        mData->mProjection2dSet = false;
        if (stack.empty())
            stack.push_back(viewport);
        else
            stack.back() = viewport;
    }
    // Runs even when the viewport is unchanged, so a caller that needs its screen offset
    // afterwards must save it and set it again.
    mData->mScreenOffset = TVec3();
    // The handler gets the viewport first, so that the projection's correction uses its size.
    GetDisplayHandler().SetViewport(viewport);
    ApplyProjection();
}

void TRenderer::PushViewport(const TRect& viewport)
{
    // Duplicates the handler's current viewport as a new top entry, which SetViewport then
    // overwrites: [A] becomes [A, A] and then [A, B].
    mData->mViewportStack.push_back(GetDisplayHandler().GetViewport());
    SetViewport(viewport);
}

void TRenderer::PopViewport()
{
    std::vector<TRect>& stack = mData->mViewportStack;
    if (stack.size() < 2)
        return;
    // SetViewport writes into the top entry, so it must run before the pop: [A, B] becomes [A, A]
    // and then [A]. After an early pop it would find its value already on top and leave
    // mProjection2dSet as it was.
    SetViewport(stack[stack.size() - 2]);
    stack.pop_back();
}

void TRenderer::SetClipRect(const TRect& clip)
{
    std::vector<TRect>& stack = mData->mClipStack;
    mData->mProjection2dSet = false;
    if (stack.empty())
        stack.push_back(clip);
    else if (stack.back() != clip)
        stack.back() = clip;
    GetDisplayHandler().SetScissorRect(stack.back());
}

void TRenderer::PushClipRect(const TRect& clip)
{
    // The rectangle is taken as given and not cut to the one below it; a caller that wants nested
    // clipping must intersect them first.
    mData->mClipStack.push_back(clip);
    GetDisplayHandler().SetScissorRect(clip);
}

void TRenderer::PopClipRect()
{
    std::vector<TRect>& stack = mData->mClipStack;
    if (stack.size() < 2)
        return;
    stack.pop_back();
    GetDisplayHandler().SetScissorRect(stack.back());
}

TRect TRenderer::GetClipRect() const
{
    return mData->mClipStack.empty() ? TRect() : mData->mClipStack.back();
}

void TRenderer::ResetClipStack(const TRect& screen)
{
    std::vector<TRect>& stack = mData->mClipStack;
    // With [A, B] the stack becomes [A] and then [screen]; an empty stack simply gains screen.
    if (stack.size() > 1) {
        stack.pop_back();
        GetDisplayHandler().SetScissorRect(stack.back());
    }
    if (stack.empty())
        stack.push_back(screen);
    else
        stack.front() = screen;
    GetDisplayHandler().SetScissorRect(screen);
}

void TRenderer::ApplyProjection()
{
    TRendererData& d = *mData;
    const TRect& viewport = GetDisplayHandler().GetViewport();
    // At least 1, since both sizes are divisors below and a viewport may be empty.
    const auto w = static_cast<float>(std::max(viewport.GetWidth(), 1));
    const auto h = static_cast<float>(std::max(viewport.GetHeight(), 1));
    const TVec3& offset = d.mScreenOffset;
    // The generation stands in for the projection and the view transform, so code that changes
    // either must raise it or a stale matrix is reused. The offset is compared bit by bit; 0.0
    // against -0.0 only costs a recalculation.
    auto same = [&](const TRendererData::TAppliedProjection& a) {
        return a.valid && a.generation == d.mProjectionGeneration && a.width == w && a.height == h &&
               std::memcmp(&a.offset, &offset, sizeof(offset)) == 0;
    };
    for (const TRendererData::TAppliedProjection& applied : d.mApplied) {
        if (same(applied)) {
            GetDisplayHandler().SetProjectionMatrix(applied.combined);
            return;
        }
    }
    TMat4 correction;
    if (!d.mViewTransformOn) {
        // Clip space is 2 units across and its y points up, while the offset is in pixels with y
        // down. In an 800 x 600 viewport an offset of (100, 60) becomes (0.25, -0.2).
        correction.Translate(2.0f * offset.x / w, -2.0f * offset.y / h, offset.z);
    } else {
        const TMat4& v = d.mViewTransform;
        // Moves the top-left corner (-1, 1) to the origin, scales there and moves back, so that
        // corner stays fixed. With a scale of 2 and no offset or translation, x = 0 goes to 1,
        // then 2, then 1: the centre lands on the right edge.
        correction.Translate(2.0f * offset.x / w + 1.0f, -2.0f * offset.y / h - 1.0f, offset.z);
        correction.Scale(v.m[0], v.m[5], v.m[10]);
        correction.Translate(-1.0f + 2.0f * v.m[12] / w, 1.0f - 2.0f * v.m[13] / h, 0.0f);
    }
    // The slots are refilled in turn, so the older result is the one replaced.
    TRendererData::TAppliedProjection& applied = d.mApplied[d.mAppliedNext];
    d.mAppliedNext = (d.mAppliedNext + 1) % d.mApplied.size();
    applied = {true, d.mProjectionGeneration, w, h, offset, {}};
    TMat4::Multiply(d.mProjection, correction, applied.combined);
    GetDisplayHandler().SetProjectionMatrix(applied.combined);
}

void TRenderer::SetScreenOffset(const TVec3& offset)
{
    mData->mScreenOffset = offset;
    ApplyProjection();
}

TVec3 TRenderer::GetScreenOffset() const
{
    return mData->mScreenOffset;
}

bool TRenderer::SetViewTransform(const TMat4& transform)
{
    Flush();
    mData->mViewTransform = transform;
    ++mData->mProjectionGeneration;
    mData->mViewTransformOn = true;
    ApplyProjection();
    return true;
}

void TRenderer::ClearViewTransform()
{
    Flush();
    mData->mViewTransformOn = false;
    // Needed although the matrix itself stays stored: the remembered projections do not record
    // whether the view transform was on.
    ++mData->mProjectionGeneration;
    ApplyProjection();
}

void TRenderer::SetProjectionMatrix(const TMat4& projection)
{
    Flush();
    mData->mProjection2dSet = false;
    mData->mProjection = projection;
    ++mData->mProjectionGeneration;
    ApplyProjection();
}

void TRenderer::Set2dProjection(float nearZ, float farZ)
{
    Flush();
    mData->mProjection2dSet = false;
    mData->mProjection = GetDisplayHandler().Make2dProjection(nearZ, farZ);
    ++mData->mProjectionGeneration;
    ApplyProjection();
}

void TRenderer::SetPerspective(float nearZ, float farZ, float fieldOfView, float aspect)
{
    Flush();
    mData->mProjection2dSet = false;
    const TRect& viewport = GetDisplayHandler().GetViewport();
    const auto width = static_cast<float>(viewport.GetWidth());
    const auto height = static_cast<float>(viewport.GetHeight());
    // An aspect of 0 asks for the viewport's own ratio; with a height of 0 it stays 0, which
    // avoids the division.
    if (aspect == 0.0f && height != 0.0f)
        aspect = width / height;
    const TRendererData& d = *mData;
    TMat4 projection;
    const bool outside =
        viewport.left < 0 || viewport.top < 0 || viewport.right > d.mDeviceWidth || viewport.bottom > d.mDeviceHeight;
    if (outside && width != 0.0f && height != 0.0f) {
        // The shift is the overhang as a fraction of the viewport's size. On a device 800 wide, a
        // viewport from -100 to 300 gives x = -0.25 and one from 500 to 900 gives 0.25. When both
        // sides overhang, the right or bottom one decides.
        TVec2 shift;
        if (viewport.left < 0)
            shift.x = static_cast<float>(viewport.left) / width;
        if (viewport.right > d.mDeviceWidth)
            shift.x = static_cast<float>(viewport.right - d.mDeviceWidth) / width;
        if (viewport.top < 0)
            shift.y = static_cast<float>(viewport.top) / height;
        if (viewport.bottom > d.mDeviceHeight)
            shift.y = static_cast<float>(viewport.bottom - d.mDeviceHeight) / height;
        projection.SetShiftedPerspective(shift, nearZ, farZ, fieldOfView, aspect);
    } else {
        projection.SetPerspective(nearZ, farZ, fieldOfView, aspect);
    }
    mData->mProjection = projection;
    ++mData->mProjectionGeneration;
    ApplyProjection();
}

TMat4 TRenderer::GetProjectionMatrix() const
{
    // Without the screen offset and view transform, which exist only in the combined matrix given
    // to the handler.
    return mData->mProjection;
}

void TRenderer::LookAt(const TVec3& eye, const TVec3& target, const TVec3& up)
{
    Flush();
    mData->mProjection2dSet = false;
    mData->mViewSet = false;
    TMat4 view;
    view.SetLookAt(eye, target, up);
    GetDisplayHandler().SetViewMatrix(view);
}

void TRenderer::SetViewMatrix(const TMat4& view)
{
    Flush();
    mData->mViewSet = false;
    GetDisplayHandler().SetViewMatrix(view);
}

void TRenderer::SetWorldMatrix(const TMat4& world)
{
    Flush();
    mData->mWorldSet = false;
    GetDisplayHandler().SetWorldMatrix(world);
}

TMat4 TRenderer::GetViewMatrix() const
{
    return GetDisplayHandler().GetViewMatrix();
}

TMat4 TRenderer::GetWorldMatrix() const
{
    return GetDisplayHandler().GetWorldMatrix();
}

void TRenderer::FillScreenRect(const TRect& rect, const TColor& color)
{
    const TRect viewport = GetDisplayHandler().GetViewport();
    // Clipped to the whole viewport, also one away from the origin.
    TRect r = Moved(rect, viewport.left, viewport.top).Intersect(viewport);
    // The offset is cut to whole pixels, toward zero: 10.7 moves the rectangle by 10.
    r = Moved(r, static_cast<int32_t>(mData->mScreenOffset.x), static_cast<int32_t>(mData->mScreenOffset.y))
            .Intersect(viewport);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    GetDisplayHandler().FillRect(r.left, r.top, r.right, r.bottom, color, nullptr);
    mData->mProjection2dSet = false;
}

void TRenderer::FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& target)
{
    // Batched triangles were asked for earlier and must reach the device before the fill covers
    // them.
    Flush();
    if (target == nullptr) {
        FillScreenRect(rect, color);
        return;
    }
    if (!target->IsRenderTarget()) {
        LogLine("[TRenderer::FillRect] Only a render-target texture can be filled; nothing is drawn.");
        return;
    }
    const TRect whole(0, 0, target->GetWidth(), target->GetHeight());
    // Pushed before the target is bound and popped below whether or not that succeeded. Each
    // SetViewport on the way clears the screen offset, so it is zero after a fill into a texture.
    PushViewport(whole);
    PushClipRect(whole);
    if (BeginRenderTarget(target)) {
        FillScreenRect(rect, color);
        EndRenderTarget();
    } else {
        LogLine("Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed");
    }
    PopClipRect();
    PopViewport();
}

} // namespace LF50
