// TSplineEditor (window type "SplineEditor"): a developer window over the whole design screen for
// drawing and tuning the spline of one spline item (`gameitem`) in the running game. Hidden until
// E toggles it on; then it takes the keyboard focus and the mouse, shows the path with its points
// and handles, adds, inserts, drags, nudges and deletes points, edits per-point parameters in
// small numeric fields, moves the item's anchor, scrubs or plays the motion on a timeline and
// saves the spline to "desktop:". Every change reaches the item at once.
//
// Depends on: the spline module (game/scene/splinepath.h, splinefile.h), the spline item, the
// game's 2D drawing and cursor. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/foundation/trect.h"
#include "core/foundation/tstring.h"
#include "core/gui/twindow.h"
#include "core/media/tassetmap.h"
#include "game/base/titemlink.h"
#include "game/base/toggleactivewindow.h"
#include "game/scene/splinepath.h"

namespace LF50 {
class TClock;
class TSprite;
} // namespace LF50

class TGameItemEx;
class TSplineEditor;

// The editor's one-line numeric field for a point parameter.
struct SplineEditorEditField {
    static constexpr int32_t kWidth = 100;
    static constexpr int32_t kHeight = 20;

    // Shows the value: "%.4f" for a float field, "%d" for an int field; the cursor at the end.
    void SetValue(float value);
    void SetValue(int32_t value);
    // The field's keys (Backspace, Enter, Delete, "-", ".", digits, Left, Right); false for any
    // other key, which goes on to the editor.
    bool OnKey(uint8_t key);
    // Left and top edges inside, right and bottom outside.
    bool Contains(const LF50::TPoint& point) const;

    LF50::TRect mRect;
    bool mActive = false;
    LF50::TString mText;
    // The text with "|" at the cursor.
    LF50::TString mDisplayText;
    // "Acceleration", "NextFrame", "AngleFactor", "AngleMorphTime" or "MorphTime".
    LF50::TString mName;
    TSplineEditor* mOwner = nullptr;
    int32_t mCursor = 0;
    int32_t mLength = 0;

private:
    void Rebuild();
};

class TSplineEditor : public LF50::TWindow, public TToggleActiveWindow {
public:
    // Modes.
    static constexpr int32_t kModeSelect = 1;
    static constexpr int32_t kModeAdd = 2;
    static constexpr int32_t kModeCrossAdd = 3;
    static constexpr int32_t kModeSetAnchor = 4;
    // Selected elements.
    static constexpr int32_t kElementPoint = 1;
    static constexpr int32_t kElementHandle1 = 2;
    static constexpr int32_t kElementHandle2 = 3;
    // Buttons, in the order of their table.
    enum Button : int32_t {
        kButtonAdd,
        kButtonCrossAdd,
        kButtonDelete,
        kButtonSetAnchor,
        kButtonMoveDefault,
        kButtonMoveTangent,
        kButtonSave,
        kButtonPlay,
        kButtonInfo,
        kButtonCurve,
        kButtonBasePoints,
        kButtonSpeedAndTime,
        kButtonParameters,
        kButtonCount,
    };
    // Edit fields, in declaration order.
    enum Field : int32_t {
        kFieldAcceleration,
        kFieldNextFrame,
        kFieldAngleFactor,
        kFieldAngleMorphTime,
        kFieldMorphTime,
        kFieldCount,
    };
    static constexpr float kDefaultMeasureStep = 0.001f;
    static constexpr float kDefaultDrawStep = 0.01f;

    TSplineEditor();
    ~TSplineEditor() override;

    // The creator of "SplineEditor"; its address is the class id.
    static LF50::TWindow* Create();
    const char* GetClassName() const override { return "TSplineEditor"; }
    LF50_WINDOW_CLASS_PROTOCOL

    // Names itself "SplineEditor"; below a "GameField" it covers the design screen hidden,
    // binds its item, reads its keys and loads the spline file.
    void PostChildrenInit(LF50::TWindowStyle& style) override;
    void Draw() override;
    // While playing: follows the clock to the end of the path.
    bool Animate() override;
    bool OnMouseDown(const LF50::TPoint& point) override;
    // The right button clears the selection and the mode.
    bool OnMouseButton(const LF50::TPoint& point, int32_t code) override;
    bool OnMouseUp(const LF50::TPoint& point) override;
    bool OnMouseMove(const LF50::TPoint& point) override;
    // Every key is taken.
    bool OnKeyDown(int8_t key, int32_t modifiers) override;

    // Shows and focuses the editor (tracked first by the top modal, cursors hidden) or hides it
    // and gives the focus back.
    void ToggleActive() override;
    void StartPlay();
    void StopPlay();
    // The item takes the editor's time, move type, anchor, length and max time and applies its
    // position; nothing without an item.
    void PushToItem();
    // The item takes a copy of the points, then PushToItem.
    void CopyPointsToItem();
    // The redraw mark, and the item applies its position.
    void RequestRedraw();
    // Selects a point's element; the fields show the point's parameters.
    void SelectPoint(int32_t index, int32_t element);
    // The field's text into the selected point's parameter; nothing without a selection.
    void CommitEditField(SplineEditorEditField& field);
    // Button images and positions, the header and the slider for the menu position.
    void LayoutMenu();
    // The panel and its fields for the panel position.
    void LayoutParameterPanel();

    // Read by the tests, the benchmark and the display.
    const SplinePath& GetPath() const { return mPath; }
    SplinePath& GetPathForEditing() { return mPath; }
    TGameItemEx* GetItem() const;
    const LF50::TString& GetFileName() const { return mFileName; }
    int32_t GetMode() const { return mMode; }
    bool IsActiveEditor() const { return mActive; }
    bool IsPlaying() const { return mPlaying; }
    bool HasSelection() const { return mSelected; }
    int32_t GetSelectedIndex() const { return mSelectedIndex; }
    int32_t GetSelectedElement() const { return mSelectedElement; }
    float GetCurrentTime() const { return mCurrentTime; }
    float GetMeasureStep() const { return mMeasureStep; }
    float GetDrawStep() const { return mDrawStep; }
    const SplineEditorEditField& GetField(int32_t field) const { return mFields[static_cast<size_t>(field)]; }
    const std::shared_ptr<LF50::TSprite>& GetButton(int32_t button) const
    {
        return mButtons[static_cast<size_t>(button)];
    }
    const LF50::TRect& GetSliderRect() const { return mSliderRect; }
    // The panels' switches, for the display's tests and the benchmark.
    void SetPanels(bool menu, bool info, bool parameters, bool speedAndTime);
    void SetMenuPosition(int32_t x, int32_t y);
    const std::shared_ptr<LF50::TClock>& GetClock() const { return mClock; }

private:
    // The slider's time for an x.
    float SliderTime(int32_t x) const;
    void SetTimeFromSlider(int32_t x);
    // Point i's neighbourhood tests and the mode actions of a left click.
    void AddPointAt(const LF50::TPoint& point);
    void InsertCandidate();
    void MoveAnchorTo(const LF50::TPoint& point);
    void SelectAt(const LF50::TPoint& point);
    void DeleteSelected();
    void Recompute();
    // The button hit at the point, or kButtonCount.
    int32_t ButtonAt(const LF50::TPoint& point, int32_t first) const;
    void Save();
    void ToggleMode(int32_t mode);
    // Moves the selected element by (dx, dy), or to the point when absolute.
    void MoveSelected(int32_t element, int32_t dx, int32_t dy);
    void SetCustomCursorShown(bool shown);
    // The item's turn in radians.
    float ItemAngle() const;
    void DrawBasePoints();
    void DrawCandidate();
    void DrawCurve();
    void DrawMenu();
    void DrawInfo();
    void DrawParameterPanel();
    void DrawMouseMarks();
    void DrawAnchorMarker();
    void DrawEditField(const SplineEditorEditField& field);

    SplinePath mPath;
    int32_t mMode = kModeSelect;
    std::shared_ptr<LF50::TSprite> mCursorAdd, mCursorCrossAdd, mCursorAnchor;
    TItemLink mGameField;
    TItemLink mItem;
    LF50::TPoint mMouse{0, 0};
    float mMeasureStep = kDefaultMeasureStep;
    float mDrawStep = kDefaultDrawStep;
    bool mDragging = false;
    bool mSelected = false;
    int32_t mSelectedElement = kElementPoint;
    int32_t mSelectedIndex = -1;
    bool mMenuDragging = false;
    LF50::TPoint mDragOffset{0, 0};
    bool mMenuVisible = true;
    LF50::TPoint mMenuPosition{214, 7};
    LF50::TRect mMenuHeaderRect;
    LF50::TAssetMap mAssets;
    std::array<std::shared_ptr<LF50::TSprite>, kButtonCount> mButtons;
    // The image each button shows now.
    std::array<LF50::TString, kButtonCount> mButtonImages;
    LF50::TRect mSliderRect;
    bool mInfoVisible = true;
    LF50::TPoint mInfoPosition{7, 7};
    SplineBasePoint mCandidate;
    int32_t mCandidateSegment = 0;
    bool mBasePointsVisible = true;
    bool mCurveVisible = true;
    LF50::TString mItemName;
    LF50::TString mFileName{"default.xml"};
    bool mLoadFromDesktop = false;
    TItemLink mPreviousFocus;
    bool mActive = false;
    float mCurrentTime = 0.0f;
    bool mSliderDragging = false;
    std::shared_ptr<LF50::TClock> mClock;
    bool mPlaying = false;
    float mDefaultMorphTime = 0.0f;
    bool mParametersVisible = false;
    LF50::TPoint mPanelPosition{817, 7};
    LF50::TRect mPanelRect;
    std::array<SplineEditorEditField, kFieldCount> mFields;
    bool mSpeedAndTimeVisible = false;
};
