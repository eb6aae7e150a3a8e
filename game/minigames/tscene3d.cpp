// The 3D scene window, its editor and its two spiders.
#include "game/minigames/tscene3d.h"

#include <algorithm>
#include <memory>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tmatrix.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/trenderer.h"
#include "core/script/tluatable.h"
#include "game/minigames/minigameservices.h"
#include "game/base/draw2d.h"
#include "game/scene/minigamehooks.h"

using namespace LF50;

namespace {

constexpr float kScenePi = 3.1415927f;
constexpr int8_t kSceneKeyTab = 9;
constexpr int8_t kSceneKeyC = 'C';
// Codes above 127 do not fit the int8_t in which keys arrive: 135 comes in as -121. OnKeyUp casts
// back to uint8_t before it compares.
constexpr uint8_t kSceneKeyShift = 135;
constexpr uint8_t kSceneKeyAlt = 137;
constexpr int32_t kSceneModShift = 1;
constexpr int32_t kSceneModAlt = 4;
constexpr int32_t kSceneTextSize = 13;
constexpr TColor32 kSceneGridColour{0x32C8C8C8};
constexpr TColor32 kSceneTextColour{0xFF000000};

// An angle held inside the open interval (-limit, limit).
float HoldAngle(float angle, float limit, float held)
{
    // The limit itself is replaced too, and angles do not wrap round. With limit 1.5 and held 1.4,
    // an angle of 1.5 gives 1.4, -2.0 gives -1.4 and 1.2 stays.
    if (angle >= limit)
        return held;
    if (angle <= -limit)
        return -held;
    return angle;
}

// A Lua array of exactly three numbers.
bool ReadTriple(const TWindowStyle& style, const char* tag, float (&values)[3])
{
    const std::unique_ptr<TLuaTable> table = style.GetTable(tag);
    // On false the values are not filled in, so callers may use them only after a true result.
    if (table == nullptr || table->GetLength() != 3)
        return false;
    for (int i = 0; i < 3; ++i)
        values[i] = static_cast<float>(table->GetNumber(static_cast<double>(i + 1), 0.0));
    return true;
}

// A dialog that built new content lets the 3D scenes in it collect their objects.
void CollectDialogSceneObjects(TWindow* dialog)
{
    // The scenes are gathered first and told to collect only when this walk is over, because
    // CollectObjects starts a walk of its own from each scene's parent.
    Enum3DScenesSpider scenes;
    dialog->WalkChildren(scenes);
    for (int32_t i = 0; i < scenes.GetCount(); ++i)
        scenes.Get(i)->CollectObjects();
}

} // namespace

TWindow* TScene3D::Create()
{
    return new TScene3D();
}

LF50_DEFINE_WINDOW_CLASS(TScene3D, TWindow)

void TScene3D::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    SetName("Scene3D");
    // Set after the base class has run, so the scene covers the whole design area whatever the
    // base made of the description.
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    mFieldOfView = static_cast<float>(style.GetNumber("fov", 90.0));
    // The scene's x axis runs opposite to the description's: a camTarget of {1, 2, 3} becomes (-1,
    // 2, 3). PanelLines turns the sign back for display.
    if (float target[3]; ReadTriple(style, "camTarget", target))
        mCameraTarget = TVec3(-target[0], target[1], target[2]);
    if (float param[3]; ReadTriple(style, "camParam", param)) {
        mDistance = param[0];
        mElevation = param[1];
        mAzimuth = param[2];
    }
    // The camera position is derived from the target, distance and angles, so it has to be worked
    // out after all of them are set.
    UpdateCamera();
}

// Places the camera on a sphere around the target. With both angles 0 and a distance of 2 it
// stands at the target plus (0, -2, 0). Call it after each change to the target, the distance or
// an angle, since Draw and panning use the stored position.
void TScene3D::UpdateCamera()
{
    TMat4 turn;
    turn.RotateX(mElevation);
    turn.RotateZ(mAzimuth);
    mCameraPosition = mCameraTarget + turn.TransformPoint(TVec3(0.0f, -mDistance, 0.0f));
}

void TScene3D::CollectObjects()
{
    mObjectCount = 0;
    if (TWindow* parent = GetParent()) {
        Enum3DObjectsSpider spider(this);
        parent->WalkChildren(spider);
    }
}

bool TScene3D::OnMouseDown(const TPoint& point)
{
    if (!mEditorOn)
        return false;
    // A press starts exactly one kind of drag: of the object when one is selected, otherwise of
    // the camera.
    mObjectDrag = mSelected >= 0;
    mCameraDrag = !mObjectDrag;
    mLastPointer = point;
    return true;
}

bool TScene3D::OnMouseUp(const TPoint& /*point*/)
{
    if (!mEditorOn)
        return false;
    mCameraDrag = false;
    mObjectDrag = false;
    return true;
}

bool TScene3D::OnMouseMove(const TPoint& point)
{
    if (!mEditorOn)
        return false;
    const float dx = static_cast<float>(point.x - mLastPointer.x);
    const float dy = static_cast<float>(point.y - mLastPointer.y);
    if (mCameraDrag) {
        // Zoom is tested before panning because Shift switches both on; the other way round Shift
        // could never zoom.
        if (mZoomModifier) {
            // Dragging down by 50 pixels moves the camera 0.1 further away; dragging up stops at
            // kMinDistance.
            mDistance = std::max(mDistance + dy / 500.0f, kMinDistance);
        } else if (mPanMode) {
            TMat4 view;
            view.SetLookAt(mCameraPosition, mCameraTarget, TVec3(0.0f, 0.0f, 1.0f));
            // The view's axes are its columns: back from view space by the transpose.
            const TVec3 side(view.m[0], view.m[4], view.m[8]);
            const TVec3 up(view.m[1], view.m[5], view.m[9]);
            // The target moves against the pointer sideways, so the scene seems to follow the
            // hand: 100 pixels to the right shift it by -0.1 along the side axis.
            mCameraTarget = mCameraTarget + side * (-dx / 1000.0f) + up * (dy / 1000.0f);
        } else {
            mAzimuth = HoldAngle(mAzimuth + dx / 100.0f, kAzimuthLimit, kAzimuthHeld);
            mElevation = HoldAngle(mElevation - dy / 100.0f, kElevationLimit, kElevationHeld);
        }
        // Moved on with each event, so dx and dy are the step since the last one and not the whole
        // way since the press.
        mLastPointer = point;
        UpdateCamera();
        return true;
    }
    if (mObjectDrag) {
        // The index is checked again here because CollectObjects can change the count while a
        // selection stands.
        if (mZoomModifier && mSelected >= 0 && mSelected < mObjectCount) {
            TWindow* object = mObjects[static_cast<size_t>(mSelected)];
            SetItem3DScale(object, std::max(GetItem3DScale(object) - dy / 1000.0f, kMinScale));
        }
        // Updated even when nothing was scaled, so pressing Shift in the middle of a drag starts
        // from the present point without a jump.
        mLastPointer = point;
        return true;
    }
    return false;
}

bool TScene3D::OnKeyDown(int8_t key, int32_t modifiers)
{
    if (!mEditorOn)
        return false;
    // The editor is on here: its switch turns it off.
    if (key == kSceneKeyC)
        ToggleEditor();
    // Shift down means zoom and Shift up falls back to panning, as mPanMode stays set. Alt down
    // means turning the camera and Alt up returns to panning. The test is for equality, so both
    // together (1 + 4 = 5) change nothing.
    if (modifiers == kSceneModShift) {
        mZoomModifier = true;
        mPanMode = true;
    } else if (modifiers == kSceneModAlt) {
        mZoomModifier = false;
        mPanMode = false;
    }
    if (key == kSceneKeyTab) {
        // Tab steps through the objects and then to none: with two objects -1, 0, 1, -1. With no
        // objects 0 is already past the end, so it stays at -1.
        ++mSelected;
        if (mSelected >= mObjectCount) {
            mSelected = -1;
            mObjectDrag = false;
        }
        OnSelectionChanged();
    }
    return true;
}

bool TScene3D::OnKeyUp(int8_t key)
{
    if (!mEditorOn)
        return false;
    if (static_cast<uint8_t>(key) == kSceneKeyShift)
        mZoomModifier = false;
    if (static_cast<uint8_t>(key) == kSceneKeyAlt)
        mPanMode = true;
    return true;
}

std::array<TString, 8> TScene3D::PanelLines() const
{
    return {
        TString("3D scene editor active."),
        TString("Camera:"),
        TString::Format(" fov: %.1f", static_cast<double>(mFieldOfView)),
        // As the description gives it; 0 - x also prints a zero target without a sign.
        TString::Format(" camTarget: [%.3f,%.3f,%.3f]", static_cast<double>(0.0f - mCameraTarget.x),
                        static_cast<double>(mCameraTarget.y), static_cast<double>(mCameraTarget.z)),
        TString::Format(" camParam: [%.3f,%.3f,%.3f]", static_cast<double>(mDistance), static_cast<double>(mElevation),
                        static_cast<double>(mAzimuth)),
        TString("Objects:"),
        TString::Format(" count: %d", mObjectCount),
        mSelected >= 0 ? TString::Format(" selected: %d", mSelected) : TString(" selected: none"),
    };
}

void TScene3D::Draw()
{
    if (!mEditorOn)
        return;
    TRenderer* renderer = TRenderer::Instance();
    // Drawing that is still queued must go out before the depth buffer and the matrices change
    // under it.
    renderer->Flush();
    renderer->ClearDepth(1.0f);
    if (renderer->Begin3d()) {
        // A window of no height would divide by zero, so it gets a square aspect.
        const float aspect = GetHeight() > 0 ? static_cast<float>(GetWidth()) / static_cast<float>(GetHeight()) : 1.0f;
        TMat4 projection;
        projection.SetPerspective(0.1f, 100.0f, mFieldOfView * kScenePi / 180.0f, aspect);
        renderer->SetProjectionMatrix(projection);
        renderer->SetColor(TColor(1.0f, 1.0f, 1.0f, 0.0f));
        TMat4 view;
        view.SetLookAt(mCameraPosition, mCameraTarget, TVec3(0.0f, 0.0f, 1.0f));
        renderer->SetViewMatrix(view);
        renderer->SetWorldMatrix(TMat4());
        // 81 lines each way, 0.05 apart: i = 0 lies at -2, i = 40 at 0 and i = 80 at 2.
        for (int i = 0; i <= 80; ++i) {
            const float at = -2.0f + 0.05f * static_cast<float>(i);
            DrawLine3D(TVec3(at, -2.0f, 0.0f), TVec3(at, 2.0f, 0.0f), kSceneGridColour);
            DrawLine3D(TVec3(-2.0f, at, 0.0f), TVec3(2.0f, at, 0.0f), kSceneGridColour);
        }
        // The red x axis points to -1 because x is mirrored against the description. The 0.005
        // shift keeps the red and green axes off the grid lines that run through 0.
        DrawLine3D(TVec3(0.0f, 0.005f, 0.0f), TVec3(-1.0f, 0.005f, 0.0f), TColor32(0xFFFF0000));
        DrawLine3D(TVec3(0.005f, 0.0f, 0.0f), TVec3(0.005f, 1.0f, 0.0f), TColor32(0xFF00FF00));
        DrawLine3D(TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, 0.0f, 1.0f), TColor32(0xFF0000FF));
        // With nothing selected a drag moves the camera, so a small white cross shows the point it
        // looks at.
        if (mSelected < 0) {
            const TVec3& t = mCameraTarget;
            const TColor32 white(0xFFFFFFFF);
            DrawLine3D(TVec3(t.x - 0.1f, t.y, t.z), TVec3(t.x + 0.1f, t.y, t.z), white);
            DrawLine3D(TVec3(t.x, t.y - 0.1f, t.z), TVec3(t.x, t.y + 0.1f, t.z), white);
            DrawLine3D(TVec3(t.x, t.y, t.z - 0.1f), TVec3(t.x, t.y, t.z + 0.1f), white);
        }
        renderer->End3d();
    }

    TRenderer::Begin2dScope scope;
    const bool selected = mSelected >= 0 && mSelected < mObjectCount;
    // The panel leaves 5 pixels below the text: eight lines of 13 from 10 end at 114, and the five
    // object lines from 127 end at 192. Change these numbers together with the line counts.
    const float bottom = selected ? 197.0f : 119.0f;
    const TVec2 corners[4] = {TVec2(5.0f, 5.0f), TVec2(205.0f, 5.0f), TVec2(205.0f, bottom), TVec2(5.0f, bottom)};
    DrawRect2D(TColor32(0xC8FFFFFF), TColor32(0xFFFFFFFF), corners);
    int32_t y = 10;
    for (const TString& line : PanelLines()) {
        DrawText2D(10, y, line, kSceneTextSize, kSceneTextColour);
        y += 13;
    }
    if (!selected)
        return;
    y = 127;
    for (const TString& line : SelectedObjectLines()) {
        DrawText2D(10, y, line, kSceneTextSize, kSceneTextColour);
        y += 13;
    }
}

// Without a valid selection this gives five empty strings, so the result can be walked without a
// check.
std::array<TString, 5> TScene3D::SelectedObjectLines() const
{
    TWindow* object = mSelected >= 0 && mSelected < mObjectCount ? GetObject(mSelected) : nullptr;
    if (object == nullptr)
        return {};
    return {
        TString("Selected object:"),
        TString(" name: \"") + object->GetName() + TString("\""),
        TString(" modelPos: [0.000,0.000,0.000]"),
        TString::Format(" Scale: %.3f", static_cast<double>(GetObjectScale(object))),
        TString(" animation: 0.000 sec."),
    };
}

float TScene3D::GetObjectScale(TWindow* object) const
{
    return GetItem3DScale(object);
}

bool Enum3DScenesSpider::Visit(TWindow* window)
{
    // Scenes beyond kMaxObjects are passed over, which keeps the index inside the limit.
    if (TScene3D* scene = WindowAs<TScene3D>(window); scene != nullptr && mCount < TScene3D::kMaxObjects)
        mScenes[static_cast<size_t>(mCount++)] = scene;
    // The spider walks down by itself, so scenes at any depth are found, an outer one before those
    // inside it.
    window->WalkChildren(*this);
    return true;
}

bool Enum3DObjectsSpider::Visit(TWindow* window)
{
    window->WalkChildren(*this);
    return true;
}

void InstallDialogContentHook()
{
    // The hook is a plain function pointer, so the function can stay private to this file. Until
    // this has run, new dialog content does not reach CollectDialogSceneObjects.
    SetDialogContentHook(&CollectDialogSceneObjects);
}
