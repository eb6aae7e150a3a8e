// Sprite trees: children in layer order, drawing, bounds and hit tests.
#include "core/render/tsprite.h"

#include <algorithm>

#include "core/foundation/tlog.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"

namespace LF50 {

// Sprites form trees: a parent shares ownership of its children, and each child points back with a
// plain pointer that is cleared when it leaves. Drawing and bounds walk down the tree, combining
// each sprite's transform with its parent's and counting a depth limit down. A hit test first
// checks the point against the bounds and, when given an alpha threshold, redraws the tree into a
// tiny shared render target and reads one pixel. The child list has to stay sorted by layer,
// because drawing relies on it to place the sprite among its children.
LF50_DEFINE_CLASS_ID(TSprite)
LF50_DEFINE_ROOT_CLASS(TSprite)

namespace {

// The hit test draws into this small target and reads one pixel back; it is shared by all
// sprites and released with the last of them.
constexpr int32_t kHitTargetSize = 4;
int32_t gLiveSprites = 0;
std::shared_ptr<TTexture> gHitTarget;
bool gLostLogged = false;


// True when the device can be drawn on and read back; a lost device is said once per loss.
bool DeviceReady()
{
    IDirect3DDevice9* device = TDx9View::CurrentDevice();
    const bool ready = device != nullptr && device->TestCooperativeLevel() == D3D_OK;
    if (ready) {
        gLostLogged = false;
    } else if (!gLostLogged) {
        LogLine("[TSprite::HitTest] The device is lost; pixel hit tests answer no hit until it is back.");
        gLostLogged = true;
    }
    return ready;
}

// [low, high) widened on both sides to at least the smallest hit size.
bool InHitRange(int32_t value, int32_t low, int32_t high)
{
    // Were the minimum 20, the range [100, 110) would be widened by 5 on each side to [95, 115).
    const int32_t size = high - low;
    if (size < TSprite::kMinHitSize) {
        const int32_t widen = (TSprite::kMinHitSize - size) / 2;
        low -= widen;
        high += widen;
    }
    return value >= low && value < high;
}

} // namespace

bool TCvLess<std::shared_ptr<TSprite>>::operator()(const std::shared_ptr<TSprite>& a,
                                                   const std::shared_ptr<TSprite>& b) const
{
    // Neither pointer is checked, so the list must hold no null; AddChild refuses them.
    return a->GetLayer() < b->GetLayer();
}

TSprite::TSprite(int32_t layer) : mLayer(layer)
{
    ++gLiveSprites;
}

TSprite::~TSprite()
{
    // Children may live on through other owners, and their parent pointers must not outlast this
    // sprite.
    RemoveAllChildren();
    if (--gLiveSprites == 0)
        gHitTarget.reset();
}

std::shared_ptr<TSprite> TSprite::Create(const std::shared_ptr<TTexture>& texture)
{
    std::shared_ptr<TSprite> sprite(new TSprite(0));
    sprite->mTexture = texture;
    return sprite;
}

int32_t TSprite::GetLiveCount()
{
    return gLiveSprites;
}

void TSprite::AddChild(std::shared_ptr<TSprite> child, bool keepOrder)
{
    if (child == nullptr || child->mParent == this)
        return;
    // Walks from this sprite up to the root. A cycle would make the owners keep each other alive
    // and let a walk of the tree with no depth limit recurse forever.
    for (const TSprite* up = this; up != nullptr; up = up->mParent)
        if (up == child.get()) {
            LogLine("[TSprite::AddChild] A sprite cannot become a child of itself or of its own children.");
            return;
        }
    // A sprite has one parent at most. The by-value parameter keeps the child alive while its old
    // parent lets go of it.
    if (child->mParent != nullptr)
        child->mParent->RemoveChild(child);
    mChildren.PushBack(child);
    // With keepOrder the child stays at the end until the next sort, so the caller must add in
    // layer order or call SortChildren itself.
    if (!keepOrder)
        SortChildren();
    child->mParent = this;
}

bool TSprite::RemoveChild(std::shared_ptr<TSprite> child)
{
    if (child == nullptr || mChildren.IsEmpty())
        return false;
    auto it = mChildren.Begin();
    const auto end = mChildren.End();
    for (; !it->Equals(*end); it->Next()) {
        if (*it->Get() == child) {
            // The parameter is a copy, so the child outlives the erase even if the list held its
            // last other reference.
            child->mParent = nullptr;
            mChildren.Erase(*it);
            return true;
        }
    }
    return false;
}

void TSprite::RemoveAllChildren()
{
    mChildren.ForEach([](const std::shared_ptr<TSprite>& child) { child->mParent = nullptr; });
    mChildren.Clear();
}

void TSprite::SortChildren()
{
    mChildren.Sort();
}

void TSprite::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    mTexture = texture;
}

void TSprite::SetPosition(const TVec2& position)
{
    // Only the translation entries change; the rest of the matrix is kept.
    mTransform.mMatrix.m[6] = position.x;
    mTransform.mMatrix.m[7] = position.y;
}

void TSprite::SetLayer(int32_t layer)
{
    if (layer == mLayer)
        return;
    mLayer = layer;
    // The parent's list is ordered by this value and would otherwise keep the old order.
    if (mParent != nullptr)
        mParent->SortChildren();
}

void TSprite::Draw(const TWindowTransform& parent, int32_t depth)
{
    // A hidden sprite hides its whole subtree, since the children are drawn from here.
    if (!mVisible)
        return;
    const TWindowTransform combined = TWindowTransform::Combine(parent, mTransform);
    // Depth 0 draws this sprite alone and 1 adds its direct children. A negative depth never
    // counts down to 0, so it draws the whole tree.
    if (depth == 0 || mChildren.IsEmpty()) {
        DrawSelf(combined);
        return;
    }
    // Children in layer order: those below 0 under the sprite, the rest over it.
    bool selfDrawn = false;
    // For children on layers -2, 0 and 3 the order is -2, this sprite, 0, 3.
    mChildren.ForEach([&](const std::shared_ptr<TSprite>& child) {
        if (!selfDrawn && child->mLayer >= 0) {
            DrawSelf(combined);
            selfDrawn = true;
        }
        child->Draw(combined, depth - 1);
    });
    // Reached when all children lie below layer 0, so this sprite goes on top of them.
    if (!selfDrawn)
        DrawSelf(combined);
}

void TSprite::DrawSelf(const TWindowTransform& transform)
{
    if (mTexture != nullptr)
        mTexture->Draw(transform);
}

TRect TSprite::GetBounds(const TWindowTransform& parent, int32_t depth)
{
    const TWindowTransform combined = TWindowTransform::Combine(parent, mTransform);
    // Starts inverted, left beyond right, so that HitTest can tell a tree without textures from
    // one with a real box.
    TRect bounds(kEmptyBound, kEmptyBound, -kEmptyBound, -kEmptyBound);
    if (mTexture != nullptr) {
        TVec2 corners[4];
        mTexture->GetQuad(combined, corners, nullptr);
        // The transform may turn the quad, so the box is taken over all four corners.
        float left = corners[0].x, top = corners[0].y, right = corners[0].x, bottom = corners[0].y;
        for (const TVec2& c : corners) {
            left = std::min(left, c.x);
            top = std::min(top, c.y);
            right = std::max(right, c.x);
            bottom = std::max(bottom, c.y);
        }
        bounds = TRect(static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                       static_cast<int32_t>(bottom));
    }
    if (depth != 0)
        mChildren.ForEach([&](const std::shared_ptr<TSprite>& child) {
            bounds = bounds.Union(child->GetBounds(combined, depth - 1));
        });
    return bounds;
}

bool TSprite::HitTest(const TPoint& point, const TWindowTransform& parent, int32_t threshold, int32_t depth)
{
    if (!mVisible)
        return false;
    const TRect b = GetBounds(parent, depth);
    // Nothing drawn: widening an inverted box would make it hit around the origin.
    if (b.right < b.left || b.bottom < b.top)
        return false;
    // A negative threshold asks for the box test alone, with small boxes widened; the pixel test
    // below uses the exact box.
    if (threshold < 0)
        return InHitRange(point.x, b.left, b.right) && InHitRange(point.y, b.top, b.bottom);
    if (point.x < b.left || point.x >= b.right || point.y < b.top || point.y >= b.bottom)
        return false;
    return HitPixel(point, parent, threshold, depth);
}

bool TSprite::HitPixel(const TPoint& point, const TWindowTransform& parent, int32_t threshold, int32_t depth)
{
    if (!DeviceReady())
        return false;
    if (gHitTarget == nullptr) {
        gHitTarget = TTexture::CreateBlank(kHitTargetSize, kHitTargetSize, true, TTexture::kBlankRenderTarget);
        if (gHitTarget == nullptr)
            return false;
    }
    TRenderer* renderer = TRenderer::Instance();
    // The target's own viewport and clip, so that design pixel (1, 1) is target pixel (1, 1);
    // setting the viewport drops the screen offset, which is put back afterwards.
    const TVec3 screenOffset = renderer->GetScreenOffset();
    const TRect whole(0, 0, kHitTargetSize, kHitTargetSize);
    renderer->PushViewport(whole);
    renderer->PushClipRect(whole);
    const bool began = renderer->BeginRenderTarget(gHitTarget);
    if (began) {
        // The target still holds the previous test's drawing; the one pixel read back is filled
        // with zero alpha first.
        renderer->FillRect(TRect(1, 1, 2, 2), TColor(0, 0, 0, 0));
        {
            // The inner block closes the 2D mode before EndRenderTarget ends the block around it.
            TRenderer::Begin2dScope scope;
            if (scope.Began()) {
                TWindowTransform moved = parent;
                // Brings the tested point onto target pixel (1, 1): for (120, 45) the tree moves
                // by (-119, -44).
                moved.mMatrix.m[6] -= static_cast<float>(point.x - 1);
                moved.mMatrix.m[7] -= static_cast<float>(point.y - 1);
                Draw(moved, depth);
            }
        }
        renderer->EndRenderTarget();
    }
    // Undone in both cases, since the pushes came before the begin.
    renderer->PopClipRect();
    renderer->PopViewport();
    renderer->SetScreenOffset(screenOffset);
    if (!began)
        return false;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (!gHitTarget->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
        return false;
    // Row 1, column 1: the pitch indexes 32-bit pixels, not bytes, and alpha is the top byte.
    const uint32_t alpha = pixels[pitch + 1] >> 24;
    gHitTarget->Unlock();
    int32_t limit = threshold;
    if (renderer->GetOption("16bitmode").ToInt() != 0 && threshold > 240)
        limit = threshold & ~15;
    // A threshold of 0 accepts any pixel inside the box, even a fully transparent one.
    return static_cast<int32_t>(alpha) >= limit;
}

} // namespace LF50
