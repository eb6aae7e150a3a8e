// TWindow3DEditor (window type "Window3DEditor"): a developer window put into a 3D quad window's
// description as its child. A grid of fields shows and edits the quad's twelve corner
// coordinates, applied every 20 ms; the mouse drags the quad, the wheel nudges a field, rotates
// the corners about the origin, pushes them in depth or scales them; R resets the corners to the
// design screen, S writes them to the log as a description fragment, M flips the 3D mode.
//
// Depends on: the window system's text and edit windows, the quad window. Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"

namespace LF50 {
class TText;
class TTextEdit;
} // namespace LF50

class TWindow3D;

class TWindow3DEditor : public LF50::TWindow {
public:
    static constexpr int32_t kCornerFields = 12;
    static constexpr int32_t kFields = 15;
    static constexpr int32_t kLabels = 6;

    TWindow3DEditor();

    // The creator of "Window3DEditor"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TWindow3DEditor"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Builds the labels and fields with this description, each cell the described w x h, covers
    // the design screen and runs Animate every 20 ms; the target is the parent quad.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    // The children draw themselves.
    void Draw() override { }
    // Without a target false (the task ends); first the fields show the corners, then the
    // fields drive the corners.
    bool Animate() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    bool OnMouseLeave() override;
    void OnCaptureLost() override { OnMouseLeave(); }
    // Wheel (6 up, 7 down) at the last mouse position: a corner field, a rotate field, depth with
    // Z held, else scaling (X or Y held limits it to that axis).
    bool OnMouseButton(const LF50::TPoint& point, int32_t code) override;
    // X, Y, Z and Ctrl are held; every key-down is taken.
    bool OnKeyDown(int8_t key, int32_t modifiers) override;
    // R resets, S dumps, M flips the 3D mode; no key-up is taken, so all go on to the parent.
    bool OnKeyUp(int8_t key) override;

    // Each corner field shows "%.2f" of its coordinate.
    void UpdateTexts();
    // Each coordinate takes its field's number (0 without one).
    void ApplyTexts();
    // The corners of the editor's rectangle at depth 0.
    void ResetCorners();
    // 26 log lines: the quad's name, its 3D mode, then the fields as start and finish corners.
    void DumpCorners();

    TWindow3D* GetTarget() const { return mTarget; }
    LF50::TTextEdit* GetField(int32_t index) const { return mFields[static_cast<size_t>(index)]; }
    LF50::TText* GetLabel(int32_t index) const { return mLabels[static_cast<size_t>(index)]; }

private:
    float Coordinate(int32_t index) const;
    void SetCoordinate(int32_t index, float value);
    // The field whose rectangle holds the point, or -1.
    int32_t FieldAt(const LF50::TPoint& point) const;
    void ShowMode();

    TWindow3D* mTarget = nullptr;
    std::array<LF50::TTextEdit*, kFields> mFields{};
    std::array<LF50::TText*, kLabels> mLabels{};
    bool mRefreshPending = true;
    bool mMouseHeld = false;
    LF50::TPoint mLastMouse{0, 0};
    bool mCtrlHeld = false;
    bool mXHeld = false;
    bool mYHeld = false;
    bool mZHeld = false;
};
