// The slider: description, rail drawing, thumb placement and dragging.
#include "core/gui/tslider.h"

#include <algorithm>
#include <cmath>

#include "core/gui/timage.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/render/tvertexarray.h"
#include "core/script/tmessage.h"
#include "platform/d3d9/d3d9.h"

namespace LF50 {

namespace {

// Draws a rail of up to three pieces and turns presses and drags into a value from 0 to 1.
// SetValue is the centre: it clamps the value, places the thumb through PositionThumb and, unless
// silent, tells the parent. Mouse input runs the other way, from a point to an offset along the
// track, which TrackValue divides by the thumb's free travel. mDragState joins press, move and
// release into one drag.
bool Inside(const TRect& rect, const TPoint& p)
{
    // Right and bottom edges are outside: a rectangle from 0 to 10 holds 9 but not 10.
    return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

float Clamp01(float v)
{
    // A result that is not a number counts as the far end.
    return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace

// mThumb stays usable after AttachThumb gives up ownership, because releasing the pointer leaves
// the object where it is.
TSlider::TSlider() : mOwnedThumb(std::make_unique<TImage>()), mThumb(mOwnedThumb.get())
{
}

// Until it is attached the slider owns the thumb; then it goes with the other children.
TSlider::~TSlider() = default;

void TSlider::AttachThumb()
{
    // Releasing empties mOwnedThumb, so the thumb is attached once however often this is called.
    if (mOwnedThumb)
        AddChild(mOwnedThumb.release(), true);
}

TWindow* TSlider::Create()
{
    return new TSlider();
}

LF50_DEFINE_WINDOW_CLASS(TSlider, TWindow)

void TSlider::Init(TWindowStyle& style)
{
    TWindow::Init(style);
    // The base class reads the style on each call, the slider only on the first, so a later call
    // cannot reset its value or images.
    if (mInitialised)
        return;
    mInitialised = true;
    // The style's size serves only to choose the axis when "hslider" is absent: 200 by 20 is
    // horizontal, and a square is vertical.
    const int32_t w = style.GetInt("w", 0);
    const int32_t h = style.GetInt("h", 0);
    // A boolean reads as the number 0, so true and false both choose by their truth.
    if (style.GetNumber("hslider", -1.0) >= 0.0)
        mHorizontal = style.GetBool("hslider", false);
    else
        mHorizontal = w > h;
    const TString railTop = style.GetString("railtop", "");
    const TString railMiddle = style.GetString("railmid", "");
    const TString railBottom = style.GetString("railbot", "");
    const TString thumb = style.GetString("sliderimage", "");
    const TString thumbRoll = style.GetString("sliderrollimage", "");
    const auto scale = static_cast<float>(style.GetNumber("scale", 1.0));
    mCrossOffset = style.GetInt("yoffset", 0);
    // Silent, so the parent gets no change message during set-up. The axis must already be chosen,
    // because this places the thumb.
    SetValue(static_cast<float>(style.GetNumber("value", 0.0)), true);
    auto normal = thumb.IsEmpty() ? nullptr : TTexture::Get(thumb);
    auto rollover = thumbRoll.IsEmpty() ? nullptr : TTexture::Get(thumbRoll);
    // Set before the rails and thumb images, whose setters use the scale for sizes.
    mScale = scale;
    SetRails(railTop.IsEmpty() ? nullptr : TTexture::Get(railTop),
             railMiddle.IsEmpty() ? nullptr : TTexture::Get(railMiddle),
             railBottom.IsEmpty() ? nullptr : TTexture::Get(railBottom));
    SetThumbImages(std::move(normal), std::move(rollover));
    // The earlier placement used the thumb's size before it had its image, so it is placed again.
    PositionThumb();
    AttachThumb();
    Fit();
}

void TSlider::SetValue(float value, bool silent)
{
    mValue = Clamp01(value);
    PositionThumb();
    // The message goes out after the value is stored and the thumb moved, and also when the value
    // is the same as before.
    if (!silent)
        Send(TMessage::kSliderValChanged);
}

void TSlider::Send(int32_t type)
{
    if (TWindow* parent = GetParent())
        parent->SendMessage(new TMessage(type, GetName(), nullptr));
}

void TSlider::SetRails(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                       std::shared_ptr<TTexture> bottom)
{
    mRailTop = std::move(top);
    mRailMiddle = std::move(middle);
    mRailBottom = std::move(bottom);
    Fit();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover)
{
    mThumbImage = std::move(normal);
    mThumbRollImage = std::move(rollover);
    mThumb->SetImage(mScale, mThumbImage);
    AttachThumb();
    Fit();
}

void TSlider::PositionThumb()
{
    // The thumb travels the slider's length less its own: with a width of 200, a thumb of 20 and
    // value 0.5 it stands at 90.
    if (mHorizontal)
        mThumb->SetPosition(static_cast<int32_t>(static_cast<float>(GetWidth() - mThumb->GetWidth()) * mValue),
                            mCrossOffset);
    else
        mThumb->SetPosition(mCrossOffset,
                            static_cast<int32_t>(static_cast<float>(GetHeight() - mThumb->GetHeight()) * mValue));
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

void TSlider::Fit()
{
    // The thickness is measured anew from the widest rail piece and the thumb with its offset. A
    // thumb 24 across at offset -4 needs 28. Only the size across the rail changes; the length
    // stays.
    mThickness = 0;
    for (const auto* rail : {&mRailTop, &mRailMiddle, &mRailBottom}) {
        if (*rail && static_cast<float>((*rail)->GetWidth()) * mScale > static_cast<float>(mThickness))
            mThickness = static_cast<int32_t>(static_cast<float>((*rail)->GetWidth()) * mScale);
    }
    const int32_t across = std::abs(mCrossOffset) + (mHorizontal ? mThumb->GetHeight() : mThumb->GetWidth());
    mThickness = std::max(mThickness, across);
    if (mHorizontal)
        SetSize(GetWidth(), mThickness);
    else
        SetSize(mThickness, GetHeight());
}

// Fills six vertices for one piece and returns its length along the rail, which places the next
// piece. Without a texture it returns 0 and leaves the vertices alone. A texture's width always
// lies across the rail and its height along it, on either axis.
int32_t TSlider::BuildRailPiece(int32_t start, TVertex2d* vertices, bool stretch,
                                const std::shared_ptr<TTexture>& texture)
{
    if (!texture)
        return 0;
    const auto pw = static_cast<float>(texture->GetWidth());
    auto ph = static_cast<float>(texture->GetHeight());
    const int32_t length = mHorizontal ? GetWidth() : GetHeight();
    const TPoint pos = mHorizontal ? TPoint(start, (GetHeight() - texture->GetWidth()) / 2)
                                   : TPoint((GetWidth() - texture->GetWidth()) / 2, start);
    if (stretch) {
        // The stretched piece takes what the end pieces leave: a length of 200 with ends of 10
        // each gives 180. A missing end takes nothing.
        ph = static_cast<float>(length);
        if (mRailTop)
            ph -= static_cast<float>(mRailTop->GetHeight());
        if (mRailBottom)
            ph -= static_cast<float>(mRailBottom->GetHeight());
    }
    // Two triangles form the rectangle; the first number runs across the rail, the second along
    // it.
    static constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
    const auto alpha = static_cast<uint8_t>(mRailAlpha * 255.0f);
    for (int i = 0; i < 6; ++i) {
        const float cx = kCorners[i][0];
        const float cy = kCorners[i][1];
        TVertex2d& v = vertices[i];
        // A horizontal rail swaps x and y but keeps u and v, which turns the texture on its side.
        if (mHorizontal) {
            v.x = static_cast<float>(pos.x) + ph * cy;
            v.y = static_cast<float>(pos.y) + pw * cx;
        } else {
            v.x = static_cast<float>(pos.x) + pw * cx;
            v.y = static_cast<float>(pos.y) + ph * cy;
        }
        v.z = 0.1f;
        v.color = TColor32::FromBytes(alpha, 255, 255, 255);
        v.u = cx;
        v.v = cy;
    }
    return static_cast<int32_t>(ph);
}

void TSlider::Draw()
{
    TRenderer::Begin2dScope scope;
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr)
        return;
    // With a default effect of another type nothing is drawn.
    auto effect = std::dynamic_pointer_cast<TBasicEffect>(renderer->GetDefault2dEffect());
    if (!effect)
        return;
    effect->SetBlendMode(0);
    effect->SetCullMode(1);
    // The three pieces share this array, so each must be drawn before the next is built.
    TVertex2d vertices[6];
    const auto drawPiece = [&](const std::shared_ptr<TTexture>& texture) {
        if (!texture)
            return;
        effect->SetTexture(texture);
        renderer->DrawVertices(D3DPT_TRIANGLELIST, TVertexArray(TVertexArray::kFormatColor2d, vertices, 6));
    };
    const int32_t a = BuildRailPiece(0, vertices, false, mRailTop);
    drawPiece(mRailTop);
    // Starts where the top piece ended, or at 0 when there is none.
    const int32_t b = BuildRailPiece(a, vertices, true, mRailMiddle);
    drawPiece(mRailMiddle);
    BuildRailPiece(a + b, vertices, false, mRailBottom);
    drawPiece(mRailBottom);
}

TRect TSlider::ThumbRect()
{
    // Two corners of the thumb are converted to the slider's coordinates, the ones mouse points
    // use.
    TPoint a(0, 0);
    TPoint b(mThumb->GetWidth(), mThumb->GetHeight());
    mThumb->LocalToParent(a);
    mThumb->LocalToParent(b);
    return TRect::FromPoints(a, b);
}

float TSlider::TrackValue(float offset)
{
    const int32_t track = mHorizontal ? GetWidth() - mThumb->GetWidth() : GetHeight() - mThumb->GetHeight();
    // A thumb as long as the slider or longer has no travel; returning 0 also avoids a division by
    // zero.
    if (track <= 0)
        return 0.0f;
    // With a travel of 180, offset 45 gives 0.25, and offsets before the start give 0.
    return Clamp01(offset / static_cast<float>(track));
}

void TSlider::ShowThumb(bool rollover)
{
    mThumb->SetImage(mScale, rollover ? mThumbRollImage : mThumbImage);
}

bool TSlider::OnMouseDown(const TPoint& point)
{
    const TRect thumb = ThumbRect();
    // A press beside the thumb first sends a page message, then centres the thumb on the point. At
    // 100 with a thumb of 20 and a travel of 180, the offset is 90 and the value 0.5.
    if (!Inside(thumb, point)) {
        const bool before = mHorizontal ? point.x < thumb.left : point.y < thumb.top;
        Send(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
        const float offset = mHorizontal ? static_cast<float>(point.x) - static_cast<float>(mThumb->GetWidth()) * 0.5f
                                         : static_cast<float>(point.y) - static_cast<float>(mThumb->GetHeight()) * 0.5f;
        SetValue(TrackValue(offset), false);
    }
    // Taken after any jump, so the grab point is relative to the thumb's new place.
    mGrab = point;
    mThumb->ParentToLocal(mGrab);
    mDragState = 1;
    SetMouseTracking(true);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point)
{
    const bool inside = point.x >= 0 && point.x < GetWidth() && point.y >= 0 && point.y < GetHeight();
    // A dragged thumb keeps its rollover image even when the pointer slips off it.
    ShowThumb(Inside(ThumbRect(), point) || mDragState != 0);
    if (inside || mDragState != 0) {
        SetMouseTracking(true);
    } else {
        SetMouseTracking(false);
        ShowThumb(false);
    }
    if (mDragState == 0)
        return false;
    // Subtracting the grab point keeps the same spot of the thumb under the pointer: grabbed at 5
    // and moved to 95, its offset is 90.
    const float offset = mHorizontal ? static_cast<float>(point.x - mGrab.x) : static_cast<float>(point.y - mGrab.y);
    SetValue(TrackValue(offset), false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point)
{
    // A release without a drag is left unhandled.
    if (mDragState == 0)
        return false;
    mDragState = 0;
    ShowThumb(Inside(ThumbRect(), point));
    // Released outside the slider, the thumb loses tracking and rollover; inside, tracking goes on
    // for hovering.
    if (point.x < 0 || point.x >= GetWidth() || point.y < 0 || point.y >= GetHeight()) {
        SetMouseTracking(false);
        ShowThumb(false);
    }
    Send(TMessage::kSliderMouseUp);
    mGrab = {0, 0};
    return true;
}

// The thumb stays where the drag left it; the parent heard each value on the way.
void TSlider::OnCaptureLost()
{
    // Cleared first, because OnMouseLeave changes nothing while a drag is under way.
    mDragState = 0;
    mGrab = {0, 0};
    OnMouseLeave();
}

bool TSlider::OnMouseLeave()
{
    // Leaving the slider does not end a drag, so the thumb keeps following the pointer outside.
    if (mDragState != 0)
        return true;
    ShowThumb(false);
    SetMouseTracking(false);
    return true;
}

} // namespace LF50
