// The game's 2D drawing functions and their process-wide record.
#include "game/base/draw2d.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tfloatmath.h"
#include "core/gui/ttextgraphic.h"
#include "core/render/teffect.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tquadbuilder.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"

using namespace LF50;

namespace {

// The renderer's primitive types, numbered as the device numbers them.
constexpr int32_t kDraw2dLineList = 2;
constexpr int32_t kDraw2dLineStrip = 3;
constexpr int32_t kDraw2dTriangleList = 4;
constexpr int32_t kDraw2dTriangleStrip = 5;
constexpr int32_t kDraw2dTriangleFan = 6;

// Untextured vertices lie at the far end of the 2D depth range, textured quads near the front.
constexpr float kDraw2dUntexturedDepth = 1.0f;

constexpr int32_t kDraw2dRimVertices = 16;
// pi / 8, added to a float angle step by step so that the rim matches the stored shapes' look.
constexpr double kDraw2dRimStep = 0.39269908169872414;

constexpr int32_t kDraw2dTextWidth = 800;
constexpr int32_t kDraw2dTextFontSize = 10;

const TRect kDraw2dDesignScreen(0, 0, kDesignWidth, kDesignHeight);

// The record itself, whether set up or not.
TDraw2DState& Draw2DRecord()
{
    static TDraw2DState state;
    return state;
}

// PackColor is undefined outside 0..1, and faded windows may carry alpha above 1.
TColor ClampedColor(const TColor& color)
{
    const auto unit = [](float c) { return std::clamp(c, 0.0f, 1.0f); };
    return {unit(color.r), unit(color.g), unit(color.b), unit(color.a)};
}

void WriteUntextured(int32_t index, float x, float y, TColor32 color)
{
    TVertex2d& v = GetDraw2DState().mVertices[index];
    v.x = x;
    v.y = y;
    v.z = kDraw2dUntexturedDepth;
    v.color = color;
}

// Draws the first count vertices of the store untextured with blend mode 0.
void SubmitUntextured(int32_t primitiveType, int32_t count)
{
    TRenderer* renderer = TRenderer::Instance();
    if (const std::shared_ptr<TEffect> effect = renderer->GetEffect())
        effect->SetBlendMode(0);
    if (auto* basic = dynamic_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get())) {
        if (basic->GetTexture() != nullptr)
            basic->SetTexture({});
    }
    renderer->DrawVertices(primitiveType,
                           TVertexArray(TVertexArray::kFormatColor2d, GetDraw2DState().mVertices, count));
}

void WriteRim(float centerX, float centerY, float radius, TColor32 color)
{
    float angle = 0.0f;
    for (int32_t k = 0; k < kDraw2dRimVertices; ++k) {
        WriteUntextured(k, centerX + radius * FCos(angle), centerY + radius * FSin(angle), color);
        angle = static_cast<float>(angle + kDraw2dRimStep);
    }
}

// Gives the first count store vertices the colour, repeats vertex 0 after them and draws the
// closed strip.
void SubmitClosedOutline(int32_t count, TColor32 color)
{
    TDraw2DState& state = GetDraw2DState();
    for (int32_t i = 0; i < count; ++i)
        state.mVertices[i].color = color;
    state.mVertices[count] = state.mVertices[0];
    SubmitUntextured(kDraw2dLineStrip, count + 1);
}

// Viewport and clip on the whole design screen. Setting the viewport flushes the batch, so a
// renderer already there (screen offset included, which setting it clears) is left alone.
void ResetToDesignScreen(TRenderer& renderer)
{
    if (renderer.GetDisplayHandler().GetViewport() == kDraw2dDesignScreen &&
        renderer.GetClipRect() == kDraw2dDesignScreen && renderer.GetScreenOffset() == TVec3())
        return;
    renderer.SetViewport(kDraw2dDesignScreen);
    renderer.SetClipRect(kDraw2dDesignScreen);
}

// The rectangle fill and outline draw on the whole design screen, in 2D mode they enter only
// when the caller is not in it.
void SubmitFramed(int32_t primitiveType, int32_t count)
{
    TRenderer* renderer = TRenderer::Instance();
    ResetToDesignScreen(*renderer);
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    SubmitUntextured(primitiveType, count);
    if (entered)
        renderer->End2d();
}

// The textured draws' framing: the rectangle moved to the viewport's origin, or the viewport
// and clip reset to the design screen.
TRect FrameTextured(const TRect& rect)
{
    if (GetDraw2DState().mViewportRelative)
        return TRect(0, 0, rect.GetWidth(), rect.GetHeight());
    ResetToDesignScreen(*TRenderer::Instance());
    return rect;
}

// The pivot of a rectangle: its centre moved by the record's pivot offset.
TVec2 RectPivot(const TRect& rect)
{
    const TVec2& offset = GetDraw2DState().mPivotOffset;
    return TVec2(static_cast<float>(rect.left) + offset.x + static_cast<float>(rect.GetWidth()) / 2.0f,
                 static_cast<float>(rect.top) + offset.y + static_cast<float>(rect.GetHeight()) / 2.0f);
}

// Turns the vertices about the pivot by the record's rotation, then consumes it.
void ApplyRotation(TVertex2d* vertices, int32_t count, const TVec2& pivot)
{
    TDraw2DState& state = GetDraw2DState();
    if (state.mRotation == 0.0f)
        return;
    const float c = FCos(state.mRotation);
    const float s = FSin(state.mRotation);
    for (int32_t i = 0; i < count; ++i) {
        const float dx = vertices[i].x - pivot.x;
        const float dy = vertices[i].y - pivot.y;
        vertices[i].x = pivot.x + (dx * c - dy * s);
        vertices[i].y = pivot.y + (dx * s + dy * c);
    }
    state.mRotation = 0.0f;
}

// Scales the vertices about the pivot by the record's scale, then consumes it.
void ApplyScale(TVertex2d* vertices, int32_t count, const TVec2& pivot)
{
    TDraw2DState& state = GetDraw2DState();
    if (state.mScale == 1.0f)
        return;
    for (int32_t i = 0; i < count; ++i) {
        vertices[i].x = pivot.x + state.mScale * (vertices[i].x - pivot.x);
        vertices[i].y = pivot.y + state.mScale * (vertices[i].y - pivot.y);
    }
    state.mScale = 1.0f;
}

// Mirrors by exchanging the coordinates of opposite corners.
void ApplyFlips(TVertex2d* quad)
{
    const TDraw2DState& state = GetDraw2DState();
    if (state.mFlipHorizontal) {
        std::swap(quad[0].x, quad[2].x);
        std::swap(quad[1].x, quad[3].x);
    }
    if (state.mFlipVertical) {
        std::swap(quad[0].y, quad[2].y);
        std::swap(quad[1].y, quad[3].y);
    }
}

// The quad over the rectangle, corners top-left, top-right, bottom-right, bottom-left, with the
// record's texture window.
void BuildTexturedQuad(const TRect& rect, const TColor& color, TVertex2d* quad)
{
    const TDraw2DState& state = GetDraw2DState();
    const TVec2 lo = state.mTextureOffset;
    TVec2 span(1.0f, 1.0f);
    if (state.mTextureScaling)
        span = TVec2(1.0f / state.mTextureScale.x, 1.0f / state.mTextureScale.y);
    const TVec2 uv[2] = {lo, TVec2(lo.x + span.x, lo.y + span.y)};
    const auto l = static_cast<float>(rect.left);
    const auto t = static_cast<float>(rect.top);
    const auto r = static_cast<float>(rect.right);
    const auto b = static_cast<float>(rect.bottom);
    const TVec2 corners[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    const TColor clamped = ClampedColor(color);
    BuildQuadVertices(std::span<const TVec2, 4>(corners), std::span<const TVec2, 2>(uv),
                      std::span<TVertex2d, 4>(quad, 4), clamped.a, clamped);
}

// The default 2D effect takes the texture and the record's addressing and blend mode; each
// setter marks the effect changed only for a new value.
void ApplyTexturedEffect(const std::shared_ptr<TTexture>& texture)
{
    const TDraw2DState& state = GetDraw2DState();
    auto* basic = dynamic_cast<TBasicEffect*>(TRenderer::Instance()->GetDefault2dEffect().get());
    if (basic == nullptr)
        return;
    if (basic->GetTexture() != texture)
        basic->SetTexture(texture);
    basic->SetAddress(state.mAddressMode, state.mAddressMode);
    basic->SetBlendMode(state.mBlendMode);
    basic->SetFilter(1);
}

TVec2 QuadCentre(const TVertex2d* quad)
{
    return TVec2((quad[0].x + quad[2].x) / 2.0f, (quad[0].y + quad[2].y) / 2.0f);
}

} // namespace

TDraw2DState::TDraw2DState() : mVertices{}
{
}

TDraw2DState::~TDraw2DState() = default;

TDraw2DState& GetDraw2DState()
{
    TDraw2DState& state = Draw2DRecord();
    if (state.mEffect == nullptr)
        InitDraw2D();
    return state;
}

void InitDraw2D()
{
    TDraw2DState& state = Draw2DRecord();
    state.mPivotOffset = TVec2();
    state.mRotation = 0.0f;
    state.mScale = 1.0f;
    state.mViewportRelative = true;
    state.mFlipVertical = false;
    state.mFlipHorizontal = false;
    state.mTextureOffset = TVec2();
    state.mTextureScale = TVec2(1.0f, 1.0f);
    state.mBlendMode = 0;
    state.mAddressMode = 0;
    state.mTextureScaling = false;
    std::fill(std::begin(state.mVertices), std::end(state.mVertices), TVertex2d{});
    state.mEffect = T3dEffect::Create();
    state.mEffect->SetTexture({});
}

void ShutdownDraw2D()
{
    TDraw2DState& state = Draw2DRecord();
    state.mTextGraphic.reset();
    state.mEffect.reset();
}

void DrawLine2D(TColor32 color, float x1, float y1, float x2, float y2)
{
    WriteUntextured(0, x1, y1, color);
    WriteUntextured(1, x2, y2, color);
    SubmitUntextured(kDraw2dLineList, 2);
}

void DrawPolyline2D(const TVec2* points, int32_t count, TColor32 color)
{
    if (points == nullptr || count < 1 || count + 1 > TDraw2DState::kVertexCapacity)
        return;
    for (int32_t i = 0; i < count; ++i)
        WriteUntextured(i, points[i].x, points[i].y, color);
    SubmitClosedOutline(count, color);
}

void DrawPolygon2D(const TVec2* points, int32_t count, TColor32 color)
{
    if (points == nullptr || count < 1 || count >= TDraw2DState::kVertexCapacity)
        return;
    for (int32_t i = 0; i < count; ++i)
        WriteUntextured(i, points[i].x, points[i].y, color);
    SubmitUntextured(kDraw2dTriangleFan, count);
}

void FillCircle2D(TColor32 color, float centerX, float centerY, float radius)
{
    WriteRim(centerX, centerY, radius, color);
    SubmitUntextured(kDraw2dTriangleFan, kDraw2dRimVertices);
}

void DrawCircle2D(TColor32 color, float centerX, float centerY, float radius)
{
    WriteRim(centerX, centerY, radius, color);
    SubmitClosedOutline(kDraw2dRimVertices, color);
}

void DrawCircleFilledOutlined2D(TColor32 fill, TColor32 outline, float centerX, float centerY, float radius)
{
    FillCircle2D(fill, centerX, centerY, radius);
    SubmitClosedOutline(kDraw2dRimVertices, outline);
}

void DrawRect2D(TColor32 fill, TColor32 outline, const TVec2* corners)
{
    if (corners == nullptr)
        return;
    DrawPolygon2D(corners, 4, fill);
    SubmitClosedOutline(4, outline);
}

namespace {

// Writes the rectangle's corners, as indices into left-top, left-bottom, right-top, right-bottom,
// in the given order into the vertex store.
void WriteRectCorners(const TRect& rect, TColor32 packed, std::initializer_list<int> order)
{
    const auto l = static_cast<float>(rect.left);
    const auto t = static_cast<float>(rect.top);
    const auto r = static_cast<float>(rect.right);
    const auto b = static_cast<float>(rect.bottom);
    const float corners[4][2] = {{l, t}, {l, b}, {r, t}, {r, b}};
    int slot = 0;
    for (const int corner : order)
        WriteUntextured(slot++, corners[corner][0], corners[corner][1], packed);
}

} // namespace

void DrawImage2D(const TColor& color, const TRect& rect)
{
    WriteRectCorners(rect, PackColor(ClampedColor(color)), {0, 1, 2, 3});
    SubmitFramed(kDraw2dTriangleStrip, 4);
}

void DrawImageOutline2D(const TColor& color, const TRect& rect)
{
    WriteRectCorners(rect, PackColor(ClampedColor(color)), {0, 1, 3, 2, 0});
    SubmitFramed(kDraw2dLineStrip, 5);
}

void DrawImageRotated2D(const TRect& rect, const std::shared_ptr<TTexture>& texture, const TColor& color)
{
    if (texture == nullptr || color.a == 0.0f)
        return;
    const TRect placed = FrameTextured(rect);
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    TVertex2d quad[4];
    BuildTexturedQuad(placed, color, quad);
    const TVec2 pivot = RectPivot(placed);
    ApplyRotation(quad, 4, pivot);
    ApplyScale(quad, 4, pivot);
    ApplyFlips(quad);
    ApplyTexturedEffect(texture);
    renderer->DrawVertices(kDraw2dTriangleFan, TVertexArray(TVertexArray::kFormatColor2d, quad, 4));
    if (entered)
        renderer->End2d();
}

void DrawImageTransformed2D(const TRect& rect, const std::shared_ptr<TTexture>& texture, const TColor& color,
                            float zoomX, float zoomY, float skewX, float skewY)
{
    if (texture == nullptr || color.a == 0.0f)
        return;
    TDraw2DState& state = GetDraw2DState();
    const TRect placed = FrameTextured(rect);
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    TVertex2d quad[4];
    BuildTexturedQuad(placed, color, quad);
    // The pivot stays where it is on the screen while zoom and skew move the quad's centre, so
    // the offset is taken again from the moved centre each time.
    if (zoomX != 1.0f || zoomY != 1.0f) {
        const TVec2 centre = QuadCentre(quad);
        const TVec2 p(centre.x + state.mPivotOffset.x, centre.y + state.mPivotOffset.y);
        for (TVertex2d& v : quad) {
            v.x = p.x + (v.x - p.x) * zoomX;
            v.y = p.y + (v.y - p.y) * zoomY;
        }
        const TVec2 moved = QuadCentre(quad);
        state.mPivotOffset = TVec2(p.x - moved.x, p.y - moved.y);
    }
    if (skewX != 0.0f || skewY != 0.0f) {
        const float tx = std::tan(skewX);
        const float ty = std::tan(skewY);
        const TVec2 centre = QuadCentre(quad);
        const TVec2 p(centre.x + state.mPivotOffset.x, centre.y + state.mPivotOffset.y);
        for (TVertex2d& v : quad) {
            const float x = v.x;
            const float y = v.y;
            v.x = x + tx * (y - p.y);
            v.y = y + ty * (x - p.x);
        }
        const TVec2 moved = QuadCentre(quad);
        state.mPivotOffset = TVec2(p.x - moved.x, p.y - moved.y);
    }
    const TVec2 centre = QuadCentre(quad);
    ApplyRotation(quad, 4, TVec2(centre.x + state.mPivotOffset.x, centre.y + state.mPivotOffset.y));
    ApplyFlips(quad);
    ApplyTexturedEffect(texture);
    renderer->DrawVertices(kDraw2dTriangleFan, TVertexArray(TVertexArray::kFormatColor2d, quad, 4));
    if (entered)
        renderer->End2d();
}

void DrawImagePart2D(const TRect& rect, const std::shared_ptr<TTexture>& texture, const TColor& color,
                     TVertex2d* vertices, int32_t count, const uint16_t* indices, int32_t indexCount)
{
    if (texture == nullptr || color.a == 0.0f || vertices == nullptr || count < 1 || indices == nullptr ||
        indexCount < 1)
        return;
    const TRect placed = FrameTextured(rect);
    TRenderer* renderer = TRenderer::Instance();
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    const TVec2 pivot = RectPivot(placed);
    const int32_t corners = std::min(count, 4);
    ApplyRotation(vertices, corners, pivot);
    ApplyScale(vertices, corners, pivot);
    ApplyTexturedEffect(texture);
    renderer->DrawIndexedVertices(kDraw2dTriangleList, TVertexArray(TVertexArray::kFormatColor2d, vertices, count),
                                  indices, indexCount);
    if (entered)
        renderer->End2d();
}

void DrawText2D(int32_t x, int32_t y, const TString& text, int32_t size, TColor32 color)
{
    DrawText2D(x, y, text, TString(), size, color);
}

void DrawText2D(int32_t x, int32_t y, const TString& text, const TString& fontName, int32_t size, TColor32 color)
{
    TDraw2DState& state = GetDraw2DState();
    if (state.mTextGraphic == nullptr) {
        state.mTextGraphic =
            TTextGraphic::Create(TString(), 0, 0, 0, TString(), kDraw2dTextFontSize, TColor(0.0f, 0.0f, 0.0f, 1.0f));
        if (state.mTextGraphic == nullptr)
            return;
    }
    TTextGraphic& graphic = *state.mTextGraphic;
    // Each setter lays the text out again only for a new value.
    graphic.SetFontName(fontName);
    graphic.SetFontSize(size);
    graphic.SetText(text);
    graphic.SetBoxSize(kDraw2dTextWidth, size + 5);
    graphic.SetFlags(TTextGraphic::kNoWrap);
    graphic.SetColor(color.ToColor());
    graphic.Draw(TVec2(static_cast<float>(x), static_cast<float>(y)), INT_MAX, 1.0f, 1.0f);
}

void DrawLine3D(const TVec3& p1, const TVec3& p2, TColor32 color)
{
    DrawLine3D(p1, p2, color, color);
}

void DrawLine3D(const TVec3& p1, const TVec3& p2, TColor32 color1, TColor32 color2)
{
    TDraw2DState& state = GetDraw2DState();
    TVertex2d line[2] = {{p1.x, p1.y, p1.z, color1, 0.0f, 0.0f}, {p2.x, p2.y, p2.z, color2, 0.0f, 0.0f}};
    TRenderer* renderer = TRenderer::Instance();
    renderer->SetEffect(state.mEffect);
    renderer->DrawVertices(kDraw2dLineList, TVertexArray(TVertexArray::kFormatColor3d, line, 2));
}
