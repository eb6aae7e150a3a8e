// The 3D quad window: its corner animation, projection, drawing, editing keys and save record.
#include "game/minigames/twindow3d.h"

#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmatrix.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/trendererdata.h"
#include "core/render/ttexture.h"
#include "core/script/tluafunction.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/base/toolservices.h"
#include "game/base/draw2d.h"

using namespace LF50;

namespace {

constexpr int32_t kQuadTriangleFan = 6;
constexpr int32_t kQuadBlendNormal = 1;
constexpr float kQuadPi = 3.1415927f;
constexpr uint8_t kQuadKeyEnter = 13;
// The key handlers receive an int8_t, in which 128 arrives as -128; they cast it back to uint8_t
// before comparing it with these codes.
constexpr uint8_t kQuadKeyUp = 128;
constexpr uint8_t kQuadKeyDown = 129;
constexpr uint8_t kQuadKeyLeft = 130;
constexpr uint8_t kQuadKeyRight = 131;
constexpr uint8_t kQuadKeyShift = 135;
constexpr int32_t kQuadWheelUp = 6;
constexpr int32_t kQuadWheelDown = 7;
// Held-key slots.
constexpr size_t kHeldLeft = 0, kHeldRight = 1, kHeldUp = 2, kHeldDown = 3, kHeldShift = 4;
// The item clip mode that "clip = false" gives.
constexpr int32_t kQuadItemNoClip = 2;

// The order runs round the screen from (0, 0) and is shared by kScreenCorners and the
// constructor's texture coordinates. The triangle fan and the outline in DrawOverlay need
// neighbours in the array to be neighbours on the quad.
const char* const kCornerNames[TWindow3D::kCorners] = {"LU", "RU", "RD", "LD"};
constexpr float kScreenRight = static_cast<float>(kDesignWidth);
constexpr float kScreenBottom = static_cast<float>(kDesignHeight);
const TVec3 kScreenCorners[TWindow3D::kCorners] = {TVec3(0.0f, 0.0f, 0.0f), TVec3(kScreenRight, 0.0f, 0.0f),
                                                   TVec3(kScreenRight, kScreenBottom, 0.0f),
                                                   TVec3(0.0f, kScreenBottom, 0.0f)};

// The held-key slot of a key, or -1.
int QuadHeldSlot(uint8_t key)
{
    switch (key) {
    case kQuadKeyLeft:
        return static_cast<int>(kHeldLeft);
    case kQuadKeyRight:
        return static_cast<int>(kHeldRight);
    case kQuadKeyUp:
        return static_cast<int>(kHeldUp);
    case kQuadKeyDown:
        return static_cast<int>(kHeldDown);
    case kQuadKeyShift:
        return static_cast<int>(kHeldShift);
    default:
        return -1;
    }
}

TString CornerText(const char* name, const TVertex2d& v, const char* tail)
{
    return TString::Format("%s: x:%1.3f y:%1.3f z:%1.3f %s", name, static_cast<double>(v.x), static_cast<double>(v.y),
                           static_cast<double>(v.z), tail);
}

} // namespace

TWindow3D::TWindow3D()
{
    // Animate tells the two bases apart by whether this timer exists: with it, the time step and
    // the fade are handled in this class instead of by the base window.
    if (IsColourOnlyBase())
        mTimer = std::make_unique<TGameTimer>();
    const float uv[kCorners][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int32_t i = 0; i < kCorners; ++i) {
        const auto c = static_cast<size_t>(i);
        mStart[c] = kScreenCorners[i];
        mFinish[c] = kScreenCorners[i];
        mVertices[c] = {kScreenCorners[i].x, kScreenCorners[i].y, 0.0f, TColor32(0xFFFFFFFFu), uv[i][0], uv[i][1]};
        mScreen[c] = kScreenCorners[i];
    }
}

TWindow3D::~TWindow3D() = default;

TWindow* TWindow3D::Create()
{
    return new (std::nothrow) TWindow3D();
}

LF50_DEFINE_WINDOW_CLASS(TWindow3D, TWindowRGBA)

void TWindow3D::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    mImageName = style.GetString("image", TString());
    const char* const poses[2] = {"start", "finish"};
    const char* const axes[3] = {"X", "Y", "Z"};
    for (int pose = 0; pose < 2; ++pose) {
        std::array<TVec3, kCorners>& corners = pose == 0 ? mStart : mFinish;
        for (int32_t i = 0; i < kCorners; ++i) {
            float values[3] = {kScreenCorners[i].x, kScreenCorners[i].y, kScreenCorners[i].z};
            for (int axis = 0; axis < 3; ++axis) {
                // The tags come out as startLUX or finishRDZ. An absent one keeps the screen
                // corner's value for that axis, so a description giving only finishRDZ moves one
                // corner in depth and nothing else.
                const TString tag = TString::Format("%s%s%s", poses[pose], kCornerNames[i], axes[axis]);
                values[axis] = static_cast<float>(style.GetNumber(tag.CStr(), values[axis]));
            }
            corners[static_cast<size_t>(i)] = TVec3(values[0], values[1], values[2]);
        }
    }
    mDuration = static_cast<float>(style.GetNumber("animTime", 1.0));
    mAccelerated = style.GetBool("accel", false);
    mMode3d = style.GetBool("mode3d", false);
    mSourceName = style.GetString("renderSceneName", TString());
    if (!IsColourOnlyBase())
        mOnFinished = style.GetFunction("onAniFinished");
    // A quad covers the whole screen: a disabled one lets clicks through to the scenes below.
    if (!style.GetBool("enabled", true))
        ModifyFlags(kFlagEnabled, false);
    // This must follow the reading of the corners, time and picture names, which it uses, and
    // precede UnprojectCorners, which reads the vertices it places on the start corners.
    PrepareAnimation(false);
    UnprojectCorners();
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    StartAnimation(kPeriodMs);
}

// The same name returns early and leaves mImage as it is, even if RenderItem has replaced the
// picture since. With a renderSceneName, the next Animate overwrites whatever is set here.
void TWindow3D::SetImage(const TString& name)
{
    if (mImageName.Compare(name) == 0)
        return;
    mImageName = name;
    mImage = TTexture::Get(name);
}

// The source window is looked up by name on each call, so one that appears or goes later is
// noticed at the next Animate; while there is none the result is null and Draw leaves the quad
// out.
std::shared_ptr<TTexture> TWindow3D::SourceImage() const
{
    TGameContext* context = GetGameContext();
    TWindow* source = context != nullptr ? context->GetWindow()->FindByName(mSourceName) : nullptr;
    if (TImageWindow* image = WindowAs<TImageWindow>(source))
        return image->GetSceneTexture();
    return nullptr;
}

void TWindow3D::PrepareAnimation(bool reverse)
{
    // While the corners move or a fade runs the call changes nothing, not even the direction asked
    // for with reverse.
    if (mRunning || GetFade() != nullptr || mFade.mRunning)
        return;
    if (!mSourceName.IsEmpty())
        mImage = SourceImage();
    else
        mImage = mImageName.IsEmpty() ? nullptr : TTexture::Get(mImageName);
    mElapsed = 0.0f;
    // The swap lasts: a second call with reverse turns the movement back to its first direction.
    // It has to come before the speeds, which are taken from start to finish.
    if (reverse)
        std::swap(mStart, mFinish);
    for (size_t c = 0; c < static_cast<size_t>(kCorners); ++c) {
        const TVec3 distance = mFinish[c] - mStart[c];
        // A time at or below 0 has no speed: the first step lands on the finish corners.
        if (mDuration <= 0.0f) {
            mSpeed[c] = TVec3();
            mAcceleration[c] = TVec3();
        } else if (mAccelerated) {
            mSpeed[c] = TVec3();
            // From rest, distance = a * t * t / 2, so a = 2 * distance / (T * T). For 100 units in
            // 2 seconds a is 50: after 1 second the corner has gone 25, after 2 seconds 100. The
            // steady branch below gives a speed of 50 and is at 50 after 1 second.
            mAcceleration[c] = distance * (2.0f / (mDuration * mDuration));
        } else {
            mSpeed[c] = distance * (1.0f / mDuration);
            mAcceleration[c] = TVec3();
        }
        SetVertex(static_cast<int32_t>(c), mStart[c]);
    }
}

// Uses the speeds that PrepareAnimation worked out last, so that call comes first. Calling this
// during a run starts the movement over from the start corners.
void TWindow3D::StartCornerAnimation()
{
    mRunning = true;
    mElapsed = 0.0f;
}

void TWindow3D::SetVertex(int32_t corner, const TVec3& p)
{
    TVertex2d& v = mVertices[static_cast<size_t>(corner)];
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
}

// Finds where the line from p to the eye crosses the plane z = depth. With the eye at x 500, z 400
// and p at x 100, z 0, a depth of 100 gives t = 0.25 and x = 200. A point level with the eye has
// no such crossing, and the zero vector avoids the division by 0.
TVec3 TWindow3D::ProjectPoint(const TVec3& p, float depth) const
{
    if (mEye.z == p.z)
        return TVec3();
    const float t = (depth - p.z) / (mEye.z - p.z);
    return p + (mEye - p) * t;
}

// Rebuilds each vertex from its place on the screen plane, keeping the depth it has now.
// UnprojectCorners goes the other way, so mScreen and mVertices describe the same quad for one eye
// position.
void TWindow3D::ProjectCorners()
{
    for (int32_t i = 0; i < kCorners; ++i)
        SetVertex(i, ProjectPoint(mScreen[static_cast<size_t>(i)], mVertices[static_cast<size_t>(i)].z));
}

void TWindow3D::UnprojectCorners()
{
    for (size_t c = 0; c < static_cast<size_t>(kCorners); ++c) {
        const TVertex2d& v = mVertices[c];
        mScreen[c] = ProjectPoint(TVec3(v.x, v.y, v.z), 0.0f);
    }
}

// The corner slides along its line to the eye, so it appears at the same spot on the screen while
// the perspective of the picture changes.
void TWindow3D::ShiftCornerDepth(int32_t corner, float dz)
{
    const auto c = static_cast<size_t>(corner);
    SetVertex(corner, ProjectPoint(mScreen[c], mVertices[c].z + dz));
}

void TWindow3D::ShiftDepth(float dz)
{
    for (int32_t i = 0; i < kCorners; ++i)
        ShiftCornerDepth(i, dz);
}

void TWindow3D::FadeTo(float alpha, float seconds)
{
    if (!IsColourOnlyBase()) {
        TWindowRGBA::FadeTo(alpha, seconds);
        return;
    }
    // On the colour-only base a running fade is not interrupted by another timed one; only a time
    // at or below 0 gets through.
    if (mFade.mRunning && seconds > 0.0f)
        return;
    SetAlpha(mFade.Start(GetAlpha(), alpha, seconds));
}

bool TWindow3D::Animate()
{
    float step = 0.0f;
    if (mTimer != nullptr)
        step = mTimer->GetElapsed();
    else
        TWindowRGBA::Animate();
    if (!mSourceName.IsEmpty())
        mImage = SourceImage();
    if (IsEditMode()) {
        // Opposite keys held together cancel out; otherwise the selection moves one unit per step
        // of the animation, whatever the frame time.
        const float dx = static_cast<float>(mKeys[kHeldRight]) - static_cast<float>(mKeys[kHeldLeft]);
        const float dy = static_cast<float>(mKeys[kHeldDown]) - static_cast<float>(mKeys[kHeldUp]);
        if (mKeys[kHeldLeft] || mKeys[kHeldRight] || mKeys[kHeldUp] || mKeys[kHeldDown]) {
            // This vector hides the outer step, which is the time in seconds and is needed again
            // after the block.
            const TVec3 step(dx, dy, 0.0f);
            if (mSelected == kAllCorners) {
                for (size_t c = 0; c < static_cast<size_t>(kCorners); ++c) {
                    mScreen[c] += step;
                    const TVertex2d& v = mVertices[c];
                    SetVertex(static_cast<int32_t>(c), TVec3(v.x, v.y, v.z) + step);
                }
            } else if (mSelected >= 0 && mSelected < kCorners) {
                // Only the screen position moves here; ProjectCorners carries it to the corner's
                // depth. In terms of ProjectPoint, a corner at t = 0.25 moves 0.75 for each unit
                // on the screen.
                mScreen[static_cast<size_t>(mSelected)] += step;
            }
            ProjectCorners();
        }
    }
    // Stands before the mRunning test so that a fade also advances while the corners are at rest.
    if (mTimer != nullptr) {
        float alpha = GetAlpha();
        mFade.Step(step, alpha);
        SetAlpha(alpha);
    }
    if (!mRunning)
        return true;
    const TGameContext* context = GetGameContext();
    if (mTimer == nullptr)
        step = GetOwnTimer() != nullptr ? GetFrameDelta() : (context != nullptr ? context->GetFrameDelta() : 0.0f);
    mElapsed += step;
    if (mElapsed >= mDuration) {
        // Cleared before the callback, so that the script function may prepare and start the next
        // movement; PrepareAnimation refuses while mRunning is set.
        mRunning = false;
        // The finish corners are copied rather than calculated, so a step that overshoots the
        // duration still ends exactly on them.
        for (int32_t i = 0; i < kCorners; ++i)
            SetVertex(i, mFinish[static_cast<size_t>(i)]);
        if (mOnFinished != nullptr)
            mOnFinished->Call(0, 0);
        return true;
    }
    // The position is worked out from the start corners and the whole elapsed time, so rounding
    // does not build up from step to step.
    const float t = mElapsed;
    for (size_t c = 0; c < static_cast<size_t>(kCorners); ++c)
        SetVertex(static_cast<int32_t>(c), mStart[c] + mSpeed[c] * t + mAcceleration[c] * (0.5f * t * t));
    return true;
}

bool TWindow3D::OnMouseButton(const TPoint& /*point*/, int32_t code)
{
    if (!IsEditMode() || !mMode3d || (code != kQuadWheelUp && code != kQuadWheelDown))
        return false;
    const float sign = code == kQuadWheelUp ? 1.0f : -1.0f;
    if (mKeys[kHeldShift]) {
        // A zero view direction makes the view NaN: the eye stays in front of the screen.
        if (mEye.z + sign * kEyeStep > 0.0f)
            mEye.z += sign * kEyeStep;
        return true;
    }
    // Wheel up lowers z, moving the selection away from the eye, which lies at positive z; wheel
    // down brings it nearer.
    if (mSelected == kAllCorners)
        ShiftDepth(-sign);
    else if (mSelected >= 0 && mSelected < kCorners)
        ShiftCornerDepth(mSelected, -sign);
    // The eye may have moved since mScreen was last set, so the screen positions are taken again
    // from the vertices for the present eye.
    UnprojectCorners();
    return true;
}

bool TWindow3D::OnKeyDown(int8_t key, int32_t /*modifiers*/)
{
    const int slot = QuadHeldSlot(static_cast<uint8_t>(key));
    if (slot < 0)
        return false;
    // Keys are tracked outside edit mode too; Animate reads them only within it.
    mKeys[static_cast<size_t>(slot)] = true;
    return true;
}

bool TWindow3D::OnKeyUp(int8_t key)
{
    const auto code = static_cast<uint8_t>(key);
    if (code == kQuadKeyEnter) {
        mSelected = mSelected == kLD ? kAllCorners : mSelected + 1;
        return true;
    }
    const int slot = QuadHeldSlot(code);
    if (slot < 0)
        return false;
    mKeys[static_cast<size_t>(slot)] = false;
    return true;
}

void TWindow3D::Draw()
{
    float alpha = GetAlpha();
    if (const TWindowRGBA* parent = AsWindowRGBA(GetParent()))
        alpha *= parent->GetFinalAlpha();
    if (mImage != nullptr && alpha != 0.0f)
        DrawQuad(static_cast<uint8_t>(std::lround(std::fmin(std::fmax(alpha, 0.0f), 1.0f) * 255.0f)));
    // The overlay does not depend on the picture or the alpha, so an invisible quad can still be
    // edited.
    if (IsEditMode())
        DrawOverlay();
}

void TWindow3D::DrawQuad(uint8_t alpha)
{
    // The alpha replaces the top byte and the colour bits stay: 0.5 from Draw arrives as 128,
    // since 127.5 is rounded up.
    for (TVertex2d& v : mVertices)
        v.color = TColor32((v.color.GetValue() & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24);
    TRenderer* renderer = TRenderer::Instance();
    const TVertexArray fan(TVertexArray::kFormatColor2d, mVertices.data(), kCorners);
    if (!mMode3d) {
        renderer->SetViewport(TRect(0, 0, kDesignWidth, kDesignHeight));
        TRenderer::Begin2dScope scope;
        if (!scope.Began())
            return;
        if (auto* effect = dynamic_cast<TBasicEffect*>(renderer->GetDefault2dEffect().get())) {
            effect->SetTexture(mImage);
            effect->SetBlendMode(kQuadBlendNormal);
        }
        renderer->DrawVertices(kQuadTriangleFan, fan);
        return;
    }
    // Made at the first 3D draw and kept; if creation fails nothing is drawn and the next draw
    // tries again.
    if (mQuadEffect == nullptr)
        mQuadEffect = T3dEffect::Create();
    const std::shared_ptr<T3dEffect>& effect = mQuadEffect;
    if (effect == nullptr)
        return;
    effect->SetTexture(mImage);
    // The picture's edges must not wrap round to the opposite side.
    effect->SetAddress(0, 0);
    // Every clip depth is 0, so the depth test always passes and the depth written means nothing
    // but a block to later 3D draws; without both the device fills the quad several times faster.
    effect->SetDepthTest(false);
    effect->SetDepthWrite(false);
    if (!renderer->Begin3d())
        return;
    renderer->SetEffect(effect);
    const std::vector<TRect>& viewports = renderer->GetData().mViewportStack;
    // The aspect has to match the innermost viewport, because that is where the quad is drawn; the
    // design size serves when the stack is empty.
    const TRect viewport = viewports.empty() ? TRect(0, 0, kDesignWidth, kDesignHeight) : viewports.back();
    const float aspect = viewport.GetHeight() > 0
        ? static_cast<float>(viewport.GetWidth()) / static_cast<float>(viewport.GetHeight())
        : kScreenRight / kScreenBottom;
    // Near -512 and far 0 make every clip depth 0, which the device keeps: a depth-0 corner lands
    // on its own x, y.
    TMat4 projection;
    projection.SetPerspective(-512.0f, 0.0f, kQuadPi / 2.0f, aspect);
    // Half a pixel up and left, as the 2D projection does: a depth-0 corner then covers the very
    // pixels the flat quad covers, and texel centres meet pixel centres.
    if (viewport.GetWidth() > 0 && viewport.GetHeight() > 0) {
        // Clip space is 2 units across, so half a pixel of a 1000-wide viewport is 1 / 1000. These
        // terms are multiplied by z and then divided by w, which makes the shift equal at every
        // depth.
        projection.m[8] -= 1.0f / static_cast<float>(viewport.GetWidth());
        projection.m[9] += 1.0f / static_cast<float>(viewport.GetHeight());
    }
    renderer->SetProjectionMatrix(projection);
    TMat4 view;
    // The target lies straight below the eye at depth 0, so moving the eye never tilts the view.
    // The up vector points to negative y because y grows downwards on the screen.
    view.SetLookAt(mEye, TVec3(mEye.x, mEye.y, 0.0f), TVec3(0.0f, -1.0f, 0.0f));
    renderer->SetViewMatrix(view);
    renderer->SetWorldMatrix(TMat4());
    renderer->DrawVertices(kQuadTriangleFan, fan);
    renderer->End3d();
}

std::array<TString, 3> TWindow3D::OverlayLines() const
{
    return {
        TString("Quad3D: ") + GetName() + TString(" ") + TString(mMode3d ? "3dMode " : ""),
        CornerText("LU", mVertices[kLU], "") + CornerText("RU", mVertices[kRU], "\n"),
        CornerText("RD", mVertices[kRD], "") + CornerText("LD", mVertices[kLD], ""),
    };
}

void TWindow3D::DrawOverlay()
{
    TRenderer::Begin2dScope scope;
    if (!scope.Began())
        return;
    const TColor32 yellow(0xFFFFFF00u);
    for (size_t c = 0; c < static_cast<size_t>(kCorners); ++c) {
        // The outline joins the places where the corners appear on the screen, not their 3D
        // positions; the remainder joins the last corner to the first.
        const TVec3& a = mScreen[c];
        const TVec3& b = mScreen[(c + 1) % static_cast<size_t>(kCorners)];
        DrawLine2D(yellow, a.x, a.y, b.x, b.y);
    }
    int32_t y = 40;
    for (const TString& line : OverlayLines()) {
        DrawText2D(300, y, line, 20, TColor32(0xFFFFFFFFu));
        y += 30;
    }
}

void TWindow3D::RenderItem(const TString& itemName)
{
    TGameItem* item = AsGameItem(FindOnScreen(itemName));
    if (item == nullptr)
        return;
    std::shared_ptr<TTexture> target =
        TTexture::CreateBlank(kDesignWidth, kDesignHeight, true, TTexture::kBlankRenderTarget);
    TRenderer* renderer = TRenderer::Instance();
    if (target != nullptr && renderer->BeginRenderTarget(target)) {
        // The present picture goes into the target first, on its present corners, so the item
        // lands on top of it and repeated calls add up.
        Draw();
        {
            TRenderer::Begin2dScope scope;
            const int32_t clipMode = item->GetClipMode();
            // Clipping is turned off just for this draw; the item's own mode is put back even when
            // the 2D scope did not begin.
            item->SetClipMode(kQuadItemNoClip);
            if (scope.Began())
                item->Draw();
            item->SetClipMode(clipMode);
        }
        renderer->EndRenderTarget();
    }
    // Replaced only now because Draw above still reads the old picture while the target is being
    // filled.
    mImage = std::move(target);
}

void TWindow3D::Serialize(TBuffer& buffer)
{
    TWindowRGBA::Serialize(buffer);
    buffer.WriteBool(mRunning);
    buffer.WriteFloat(mElapsed);
}

bool TWindow3D::Deserialize(TBuffer& buffer)
{
    // The window part is applied as it is read: its record as it stood puts it back when the
    // fields after it are missing.
    TBuffer before;
    // The qualified call writes the window part alone, which is just what the qualified
    // Deserialize below reads back.
    TWindowRGBA::Serialize(before);
    if (!TWindowRGBA::Deserialize(buffer))
        return false;
    // Both fields go into locals in the order Serialize writes them, and one error check covers
    // both reads, so a short record leaves mRunning and mElapsed untouched.
    const bool running = buffer.ReadBool();
    const float elapsed = buffer.ReadFloat();
    if (buffer.HasError()) {
        LogLine(TString::Format("[TWindow3D::Deserialize] The record of %s has no corner animation.", GetName()));
        before.SetPosition(0);
        TWindowRGBA::Deserialize(before);
        return false;
    }
    mRunning = running;
    // The corners themselves are not in the record: the next Animate derives them from this time,
    // so a steady one-second movement saved at 0.4 goes on from 40 percent of the way.
    mElapsed = elapsed;
    return true;
}
