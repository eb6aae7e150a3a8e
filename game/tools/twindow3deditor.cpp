// The 3D quad editor: its grid of fields, the wheel and drag edits and the corner dump.
#include "game/tools/twindow3deditor.h"

#include <new>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tmatrix.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "game/minigames/twindow3d.h"

using namespace LF50;

namespace {

// Edits the four corners of the TWindow3D it sits in, through a grid of text fields, the wheel,
// dragging and a few keys. The texts and the quad are kept equal in both directions: Animate
// copies the texts into the quad on each tick, and edits made on the quad itself call UpdateTexts
// afterwards. Without that call the next tick would put the old numbers back. The held-key flags
// and the last mouse position are shared by the handlers and choose what a wheel step does.
constexpr int32_t kEditorPeriodMs = 20;
constexpr int32_t kEditorWheelUp = 6;
constexpr int32_t kEditorWheelDown = 7;
constexpr uint8_t kEditorKeyCtrl = 136;
// Index of the first axis cell, straight after the twelve corner fields; it has to move if their
// number changes.
constexpr int32_t kRotateFieldX = 12;
constexpr int32_t kModeLabel = 5;
constexpr float kEditorPi = 3.1415927f;

const char* const kEditorLabelTexts[TWindow3DEditor::kLabels] = {
    "TopLeft:", "TopRight:", "BottomRight:", "BottomLeft:", "Rotate:", "3D mode:"};
const char* const kEditorAxisTexts[3] = {"X", "Y", "Z"};
// Three names per corner in the order of the quad's vertices, so that entry i names the value
// Coordinate(i) returns. DumpCorners prints them as keys.
const char* const kEditorCoordNames[TWindow3DEditor::kCornerFields] = {"LUX", "LUY", "LUZ", "RUX", "RUY", "RUZ",
                                                                       "RDX", "RDY", "RDZ", "LDX", "LDY", "LDZ"};

} // namespace

TWindow3DEditor::TWindow3DEditor()
{
    SetFlagsDirect(GetFlags() | kFlagFocusable);
}

TWindow* TWindow3DEditor::Create()
{
    return new (std::nothrow) TWindow3DEditor();
}

LF50_DEFINE_WINDOW_CLASS(TWindow3DEditor, TWindow)

void TWindow3DEditor::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Read before SetSize: the size given in the description is that of one cell, and afterwards
    // the window reports the whole design screen.
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    SetPosition(0, 0);
    SetSize(kDesignWidth, kDesignHeight);
    StartAnimation(kEditorPeriodMs);
    TWindow* parent = GetParent();
    // The quad being edited is the parent. Coordinate, SetCoordinate and ShowMode use it
    // unchecked, so their callers test it for null first.
    mTarget = WindowAs<TWindow3D>(parent);
    // Each child is set up with the editor's own description: its text keys and cell size.
    const auto setUp = [this, &style](TWindow* child) {
        if (!AddChild(child, true))
            return false;
        child->ModifyFlags(kFlagNeedsInit | kFlagNeedsPostInit, true);
        child->Init(style);
        child->PostChildrenInit(style);
        return true;
    };
    for (int32_t row = 0; row < kLabels; ++row) {
        auto* label = new (std::nothrow) TText();
        if (label == nullptr || !setUp(label))
            return;
        label->SetPosition(0, row * (h + 4));
        label->SetText(TString(kEditorLabelTexts[row]));
        mLabels[static_cast<size_t>(row)] = label;
    }
    for (int32_t i = 0; i < kFields; ++i) {
        auto* field = new (std::nothrow) TTextEdit();
        if (field == nullptr || !setUp(field))
            return;
        // Column 0 is left to the labels. Field 7 goes to column 7 % 3 + 1 = 2 and row 7 / 3 = 2,
        // the Y of the bottom right corner.
        field->SetPosition((w + 10) * (i % 3 + 1), (h + 4) * (i / 3));
        if (i < kCornerFields) {
            field->SetText(TString("0"));
        } else {
            field->SetText(TString(kEditorAxisTexts[i - kRotateFieldX]));
            // The axis cells are not for typing; they are places to point at while turning the
            // wheel, and FieldAt finds them by position alone.
            field->ModifyFlags(kFlagEnabled, false);
        }
        mFields[static_cast<size_t>(i)] = field;
    }
}

// Index 7 means corner 7 / 3 = 2 and component 7 % 3 = 1, its y.
float TWindow3DEditor::Coordinate(int32_t index) const
{
    const TVertex2d& v = mTarget->GetVertex(index / 3);
    const float values[3] = {v.x, v.y, v.z};
    return values[index % 3];
}

void TWindow3DEditor::SetCoordinate(int32_t index, float value)
{
    const TVertex2d& v = mTarget->GetVertex(index / 3);
    // Starts from the current corner, because SetVertex takes all three components and the other
    // two must survive.
    TVec3 p(v.x, v.y, v.z);
    (index % 3 == 0 ? p.x : index % 3 == 1 ? p.y : p.z) = value;
    mTarget->SetVertex(index / 3, p);
}

void TWindow3DEditor::UpdateTexts()
{
    if (mTarget == nullptr)
        return;
    for (int32_t i = 0; i < kCornerFields; ++i)
        if (TTextEdit* field = mFields[static_cast<size_t>(i)])
            field->SetText(TString::Format("%.2f", static_cast<double>(Coordinate(i))));
}

void TWindow3DEditor::ApplyTexts()
{
    if (mTarget == nullptr)
        return;
    for (int32_t i = 0; i < kCornerFields; ++i)
        if (TTextEdit* field = mFields[static_cast<size_t>(i)])
            SetCoordinate(i, field->GetText().ToFloat());
}

void TWindow3DEditor::ShowMode()
{
    if (TText* label = mLabels[kModeLabel])
        label->SetText(TString::Format("3D mode: %d", mTarget->IsMode3d() ? 1 : 0));
}

bool TWindow3DEditor::Animate()
{
    if (mTarget == nullptr)
        return false;
    // Fills the fields from the quad and returns before ApplyTexts; otherwise the initial "0"
    // texts would pull every corner to the origin.
    if (mRefreshPending) {
        mRefreshPending = false;
        ShowMode();
        UpdateTexts();
        return true;
    }
    ApplyTexts();
    return true;
}

bool TWindow3DEditor::OnMouseDown(const TPoint& point)
{
    mMouseHeld = true;
    mLastMouse = point;
    SetMouseTracking(true);
    return true;
}

bool TWindow3DEditor::OnMouseUp(const TPoint& point)
{
    mMouseHeld = false;
    mLastMouse = point;
    SetMouseTracking(false);
    return true;
}

bool TWindow3DEditor::OnMouseLeave()
{
    mMouseHeld = false;
    SetMouseTracking(false);
    return true;
}

bool TWindow3DEditor::OnMouseMove(const TPoint& point)
{
    // A drag moves the four corners by the mouse's step and leaves their depth alone: from (100,
    // 50) to (104, 47) adds 4 to x and takes 3 from y.
    if (mMouseHeld && mTarget != nullptr && (point.x != mLastMouse.x || point.y != mLastMouse.y)) {
        const TVec3 offset(static_cast<float>(point.x - mLastMouse.x), static_cast<float>(point.y - mLastMouse.y),
                           0.0f);
        for (int32_t c = 0; c < TWindow3D::kCorners; ++c) {
            const TVertex2d& v = mTarget->GetVertex(c);
            mTarget->SetVertex(c, TVec3(v.x, v.y, v.z) + offset);
        }
        UpdateTexts();
    }
    // Kept up to date without a held button too, since the wheel handler uses it to find the field
    // under the mouse.
    mLastMouse = point;
    return true;
}

int32_t TWindow3DEditor::FieldAt(const TPoint& point) const
{
    for (int32_t i = 0; i < kFields; ++i) {
        const TWindow* field = mFields[static_cast<size_t>(i)];
        if (field == nullptr)
            continue;
        const TRect r = field->GetRect();
        const TWindow* parent = field->GetParent();
        // Field rectangles are relative to the parent, so the point is brought into the same space
        // first. Right and bottom edges are outside, and the gaps between cells give -1.
        const TRect origin = parent != nullptr ? parent->GetGlobalRect() : TRect();
        const int32_t x = point.x - origin.left;
        const int32_t y = point.y - origin.top;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return i;
    }
    return -1;
}

bool TWindow3DEditor::OnMouseButton(const TPoint& /*point*/, int32_t code)
{
    if (code != kEditorWheelUp && code != kEditorWheelDown)
        return false;
    if (mTarget == nullptr)
        return true;
    const float sign = code == kEditorWheelUp ? 1.0f : -1.0f;
    const int32_t field = FieldAt(mLastMouse);
    if (field >= 0 && field < kCornerFields) {
        TTextEdit* edit = mFields[static_cast<size_t>(field)];
        // The wheel changes the text first and ApplyTexts carries it to the quad: "12.50" turns
        // into "17.50", or "13.50" with Ctrl.
        const float value = edit->GetText().ToFloat() + sign * (mCtrlHeld ? 1.0f : 5.0f);
        edit->SetText(TString::Format("%.2f", static_cast<double>(value)));
        ApplyTexts();
        return true;
    }
    if (field >= kRotateFieldX) {
        // Two degrees per wheel step, half a degree with Ctrl, converted to radians.
        const float angle = sign * (mCtrlHeld ? 0.5f : 2.0f) * kEditorPi / 180.0f;
        const TVec3 axes[3] = {TVec3(1, 0, 0), TVec3(0, 1, 0), TVec3(0, 0, 1)};
        TMat4 turn;
        turn.RotateAxis(axes[field - kRotateFieldX], angle);
        // About the origin of the quad's space, not its centre.
        for (int32_t c = 0; c < TWindow3D::kCorners; ++c) {
            const TVertex2d& v = mTarget->GetVertex(c);
            mTarget->SetVertex(c, turn.TransformPoint(TVec3(v.x, v.y, v.z)));
        }
        UpdateTexts();
        return true;
    }
    for (int32_t c = 0; c < TWindow3D::kCorners; ++c) {
        const TVertex2d& v = mTarget->GetVertex(c);
        TVec3 p(v.x, v.y, v.z);
        if (mZHeld) {
            p.z += sign * (mCtrlHeld ? 1.0f : 5.0f);
        } else {
            // Scales about the origin. Holding X limits it to x, holding Y to y, and holding both
            // leaves the corners alone. Up and down do not cancel: 200 grows to 220, then shrinks
            // to 198.
            const float factor = 1.0f + sign * (mCtrlHeld ? 0.01f : 0.1f);
            if (!mYHeld)
                p.x *= factor;
            if (!mXHeld)
                p.y *= factor;
        }
        mTarget->SetVertex(c, p);
    }
    UpdateTexts();
    return true;
}

bool TWindow3DEditor::OnKeyDown(int8_t key, int32_t /*modifiers*/)
{
    // The key arrives signed, so code 136 comes in as -120; the cast restores it for the
    // comparison with kEditorKeyCtrl.
    switch (static_cast<uint8_t>(key)) {
    case 'X':
        mXHeld = true;
        break;
    case 'Y':
        mYHeld = true;
        break;
    case 'Z':
        mZHeld = true;
        break;
    case kEditorKeyCtrl:
        mCtrlHeld = true;
        break;
    default:
        break;
    }
    return true;
}

bool TWindow3DEditor::OnKeyUp(int8_t key)
{
    switch (static_cast<uint8_t>(key)) {
    case 'X':
        mXHeld = false;
        break;
    case 'Y':
        mYHeld = false;
        break;
    case 'Z':
        mZHeld = false;
        break;
    case kEditorKeyCtrl:
        mCtrlHeld = false;
        break;
    // R, S and M act on release, so keeping one pressed does not repeat its action.
    case 'R':
        ResetCorners();
        break;
    case 'S':
        DumpCorners();
        break;
    case 'M':
        if (mTarget != nullptr) {
            mTarget->SetMode3d(!mTarget->IsMode3d());
            ShowMode();
        }
        break;
    default:
        break;
    }
    return false;
}

void TWindow3DEditor::ResetCorners()
{
    if (mTarget == nullptr)
        return;
    // The editor was sized to the design screen, so the reset quad covers it exactly, flat at
    // depth 0.
    const auto w = static_cast<float>(GetWidth());
    const auto h = static_cast<float>(GetHeight());
    mTarget->SetVertex(TWindow3D::kLU, TVec3(0.0f, 0.0f, 0.0f));
    mTarget->SetVertex(TWindow3D::kRU, TVec3(w, 0.0f, 0.0f));
    mTarget->SetVertex(TWindow3D::kRD, TVec3(w, h, 0.0f));
    mTarget->SetVertex(TWindow3D::kLD, TVec3(0.0f, h, 0.0f));
    UpdateTexts();
}

void TWindow3DEditor::DumpCorners()
{
    if (mTarget == nullptr)
        return;
    LogLine(TString::Format("TWindow3D: %s", mTarget->GetName()));
    LogLine(TString("mode3d = ") + TString(mTarget->IsMode3d() ? "true," : "false,"));
    // Start and finish alike: the pasted fragment describes a quad that stays put.
    for (const char* pose : {"start", "finish"}) {
        for (int32_t i = 0; i < kCornerFields; ++i) {
            TTextEdit* field = mFields[static_cast<size_t>(i)];
            // Takes the shown text rather than the vertex, giving lines such as "startLUX =
            // 0.00,"; a field that was not created leaves its value empty.
            const TString text = field != nullptr ? field->GetText() : TString();
            LogLine(TString::Format("%s%s = %s,", pose, kEditorCoordNames[i], text));
        }
    }
}
