// The spline editor: set-up, activation, the bond with the item, mouse and keys, the edit fields
// and play.
#include "game/tools/tsplineeditor.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "core/foundation/tclock.h"
#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/render/tsprite.h"
#include "game/core/tgame.h"
#include "game/scene/splinefile.h"
#include "game/scene/tgameitemex.h"
#include "game/ui/tcustomcursor.h"
#include "game/ui/tsettings.h"

using namespace LF50;

namespace {

// The key codes are unsigned, while OnKeyDown receives an int8_t and casts it first: a key that
// arrives as -128 matches 128, and one that arrives as -1 matches 255.
constexpr uint8_t kEditorKeyBackspace = 8;
constexpr uint8_t kEditorKeyTab = 9;
constexpr uint8_t kEditorKeyEnter = 13;
constexpr uint8_t kEditorKeyUp = 128;
constexpr uint8_t kEditorKeyDown = 129;
constexpr uint8_t kEditorKeyLeft = 130;
constexpr uint8_t kEditorKeyRight = 131;
constexpr uint8_t kEditorKeyDelete = 255;
constexpr int32_t kEditorButtonThreshold = 255;
// Seconds moved by one press of "," or ".", which is 10 ms of the play clock.
constexpr float kEditorTimeStep = 0.01f;
// Below this a float sum of the step stalls long before 1.
constexpr float kEditorSmallestStep = 0.00001f;

// Indexed by the kField constants. CommitEditField compares these same texts to choose the member
// it writes, so a name changed here must be changed there too.
const char* const kEditorFieldNames[TSplineEditor::kFieldCount] = {"Acceleration", "NextFrame", "AngleFactor",
                                                                  "AngleMorphTime", "MorphTime"};
const bool kEditorFieldIsFloat[TSplineEditor::kFieldCount] = {true, false, true, false, false};

// The buttons in the order a click tests them.
const int32_t kEditorHitOrder[] = {
    TSplineEditor::kButtonSave,       TSplineEditor::kButtonCurve,        TSplineEditor::kButtonParameters,
    TSplineEditor::kButtonSpeedAndTime, TSplineEditor::kButtonBasePoints, TSplineEditor::kButtonInfo,
    TSplineEditor::kButtonSetAnchor,  TSplineEditor::kButtonPlay,         TSplineEditor::kButtonAdd,
    TSplineEditor::kButtonCrossAdd,   TSplineEditor::kButtonDelete,       TSplineEditor::kButtonMoveDefault,
    TSplineEditor::kButtonMoveTangent};
// Also ButtonAt's answer for "no button hit", since it is one past the last valid position.
constexpr int32_t kEditorHitCount = static_cast<int32_t>(sizeof(kEditorHitOrder) / sizeof(kEditorHitOrder[0]));

// The square is half open: around 100 with a half of 5 it takes 95 to 104. The 64-bit sums keep a
// coordinate near the int limits from overflowing.
bool InSquare(const TPoint& p, int32_t x, int32_t y, int32_t half)
{
    const int64_t px = p.x, py = p.y;
    return px >= int64_t{x} - half && px < int64_t{x} + half && py >= int64_t{y} - half && py < int64_t{y} + half;
}

// A sampling step from the description: a value that would never end or stall the sampling keeps
// the default, with a log line.
float EditorStep(const TWindowStyle& style, const char* key, float fallback)
{
    const double value = style.GetNumber(key, fallback);
    if (std::isfinite(value) && value > kEditorSmallestStep)
        return static_cast<float>(value);
    LogLine(TString::Format("[TSplineEditor::PostChildrenInit] %s = %g is no sampling step; %g is kept.", key, value,
                            static_cast<double>(fallback)));
    return fallback;
}

void HangFromTopLeft(TSprite& sprite)
{
    TWindowTransform& transform = sprite.GetTransform();
    transform.mFlags |= TWindowTransform::kUseOrigin;
    transform.mOrigin = TVec2(0.0f, 0.0f);
}

} // namespace

// --- Edit fields ---

void SplineEditorEditField::SetValue(float value)
{
    // The text holds four decimals, and a commit reads the text back: a value of 0.12345678 is
    // shown as 0.1235, and pressing Enter on it stores 0.1235.
    mText = TString::Format("%.4f", static_cast<double>(value));
    mCursor = mLength = mText.Length();
    Rebuild();
}

void SplineEditorEditField::SetValue(int32_t value)
{
    mText = TString::Format("%d", value);
    mCursor = mLength = mText.Length();
    Rebuild();
}

// The caret bar exists only in the display text, so mText stays parseable: "12" with the cursor at
// 1 is shown as "1|2". Each change of text or cursor has to end with this call.
void SplineEditorEditField::Rebuild()
{
    mDisplayText = mText.Substr(0, mCursor) + TString("|") + mText.Substr(mCursor);
}

bool SplineEditorEditField::Contains(const TPoint& point) const
{
    return point.x >= mRect.left && point.x < mRect.right && point.y >= mRect.top && point.y < mRect.bottom;
}

// The answer decides who gets the key: on false OnKeyDown goes on and treats it as an editor
// command, on true the key ends here.
bool SplineEditorEditField::OnKey(uint8_t key)
{
    switch (key) {
    case kEditorKeyBackspace:
        if (mCursor > 0) {
            mText = mText.Substr(0, mCursor - 1) + mText.Substr(mCursor);
            --mCursor;
            --mLength;
            Rebuild();
        }
        return true;
    case kEditorKeyEnter:
        if (mOwner != nullptr)
            mOwner->CommitEditField(*this);
        return true;
    // Taken without any effect on the text. Answering false would let OnKeyDown read the key as
    // its own command and delete the selected point.
    case kEditorKeyDelete:
        return true;
    case kEditorKeyLeft:
        if (mCursor > 0) {
            --mCursor;
            Rebuild();
        }
        return true;
    case kEditorKeyRight:
        if (mCursor < mLength) {
            ++mCursor;
            Rebuild();
        }
        return true;
    default:
        break;
    }
    // The character goes in at the cursor, which then steps past it: "15" with the cursor at 1 and
    // a typed 2 becomes "125" with the cursor at 2.
    if (key == '-' || key == '.' || (key >= '0' && key <= '9')) {
        const char typed[2] = {static_cast<char>(key), '\0'};
        mText = mText.Substr(0, mCursor) + TString(typed) + mText.Substr(mCursor);
        ++mCursor;
        ++mLength;
        Rebuild();
        return true;
    }
    return false;
}

// --- Window ---

TSplineEditor::TSplineEditor()
    : mClock(TClock::Create())
{
    SetFlagsDirect(GetFlags() | kFlagFocusable);
    mAssets.SetAutoLoad(true);
    for (std::shared_ptr<TSprite>& button : mButtons)
        button = TSprite::Create();
    mCursorAdd = TSprite::Create(mAssets.GetTexture("assets/splines/Editor/cursorAdd"));
    mCursorCrossAdd = TSprite::Create(mAssets.GetTexture("assets/splines/Editor/cursorAddCross"));
    mCursorAnchor = TSprite::Create(mAssets.GetTexture("assets/splines/Editor/cursorAnchor"));
    // Pictures hang from their top left corner, where the layout places them.
    for (TSprite* sprite : {mCursorAdd.get(), mCursorCrossAdd.get(), mCursorAnchor.get()})
        HangFromTopLeft(*sprite);
    for (std::shared_ptr<TSprite>& button : mButtons)
        HangFromTopLeft(*button);
    for (int32_t i = 0; i < kFieldCount; ++i) {
        SplineEditorEditField& field = mFields[static_cast<size_t>(i)];
        field.mName = TString(kEditorFieldNames[i]);
        field.mOwner = this;
        field.mRect = TRect(0, 0, SplineEditorEditField::kWidth, SplineEditorEditField::kHeight);
    }
    mFields[kFieldAcceleration].SetValue(0.0f);
    mFields[kFieldNextFrame].SetValue(int32_t{-1});
    mFields[kFieldAngleFactor].SetValue(1.0f);
    mFields[kFieldAngleMorphTime].SetValue(int32_t{0});
    mFields[kFieldMorphTime].SetValue(int32_t{0});
    LayoutParameterPanel();
    LayoutMenu();
}

TSplineEditor::~TSplineEditor()
{
    DetachAnimation();
}

TWindow* TSplineEditor::Create()
{
    return new (std::nothrow) TSplineEditor();
}

LF50_DEFINE_WINDOW_CLASS(TSplineEditor, TWindow)

TGameItemEx* TSplineEditor::GetItem() const
{
    // Null when the description named no item or the name was not found, so callers have to check
    // the answer each time.
    return AsGameItemEx(mItem.Get());
}

void TSplineEditor::PostChildrenInit(TWindowStyle& style)
{
    SetName(TString("SplineEditor"));
    TWindow::PostChildrenInit(style);
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    TWindow* gameField = screen != nullptr ? screen->FindByName(TString("GameField")) : nullptr;
    // Without a game field the set-up ends here: no item is linked, no file is read and both
    // sampling steps keep their initial values.
    if (gameField == nullptr)
        return;
    mGameField = TItemLink(gameField);
    SetPosition(0, 0);
    TWindowManager::RequestRedraw();
    SetSize(kDesignWidth, kDesignHeight);
    // The editor starts hidden; ToggleActive shows it.
    ModifyFlags(kFlagVisible, false);

    // This step serves both the timing in Recompute and the nearest-point search of the cross-add
    // mode, so a smaller value refines both.
    mMeasureStep = EditorStep(style, "dT", kDefaultMeasureStep);
    mDrawStep = EditorStep(style, "dTforDraw", kDefaultDrawStep);
    mItemName = style.GetString("gameitem", TString(""));
    mLoadFromDesktop = style.GetBool("UseDesktopForLoad", true);
    TGameItemEx* item = mItemName.IsEmpty() ? nullptr : AsGameItemEx(gameField->FindByName(mItemName));
    mItem = TItemLink(item);
    mDefaultMorphTime = static_cast<float>(style.GetNumber("DefaultMorphTime", 0.01));

    // The item keeps its own max time: the editor's values reach it only with its pushes.
    if (item != nullptr)
        mFileName = item->GetSplineName();
    if (mFileName.IsEmpty())
        mFileName = TString("default.xml");
    // The name may come from the item, and it is later used both to load the path here and to
    // write it in Save, so it is checked before either.
    if (!TGameItemEx::IsSplineNameAllowed(mFileName)) {
        LogLine(TString::Format("[TSplineEditor::PostChildrenInit] Refused spline name \"%s\"; default.xml is used.",
                                mFileName.CStr()));
        mFileName = TString("default.xml");
    }
    const bool loaded =
        LoadSplineFile(mPath, mFileName, mLoadFromDesktop ? SplineSource::kDesktop : SplineSource::kAssets);
    // Has to run before CopyPointsToItem, whose push hands the item the path's length and max
    // time.
    Recompute();
    // No desktop copy yet: the item keeps the path it flies rather than an empty one.
    if (mLoadFromDesktop && loaded)
        CopyPointsToItem();
}

// --- The bond with the item ---

void TSplineEditor::PushToItem()
{
    TGameItemEx* item = GetItem();
    if (item == nullptr)
        return;
    // The values go in first and the position is applied last, so the item is placed from the
    // complete new set and not from a mix of old and new.
    item->SetSplineTime(mCurrentTime);
    item->SetMoveType(mPath.mMoveType);
    item->SetAnchorPoint(mPath.mAnchorX, mPath.mAnchorY);
    item->SetSplineLength(mPath.mLength);
    item->SetSplineDuration(mPath.mMaxTime);
    item->ApplySplinePosition();
}

// Rebuilds the item's point list from scratch, so a point deleted or moved in the editor leaves no
// old copy behind. The push follows because the length and the duration belong to the same list.
void TSplineEditor::CopyPointsToItem()
{
    if (TGameItemEx* item = GetItem()) {
        item->ClearAnchors();
        for (const SplineBasePoint& point : mPath.mBasePoints)
            item->AddAnchor(point);
    }
    PushToItem();
}

void TSplineEditor::RequestRedraw()
{
    // The class name is needed: an unqualified call would find this method again and recurse
    // without end.
    TWindowManager::RequestRedraw();
    if (TGameItemEx* item = GetItem())
        item->ApplySplinePosition();
}

void TSplineEditor::Recompute()
{
    RecomputeSplineTiming(mPath, mMeasureStep);
}

// The angle in radians at which the item currently stands: with the tangent move type it comes
// from the spline, otherwise from the item itself. MoveAnchorTo uses it to turn a click into the
// item's own axes.
float TSplineEditor::ItemAngle() const
{
    const TGameItemEx* item = GetItem();
    if (item == nullptr)
        return 0.0f;
    return item->GetMoveType() == SplineMoveType::kTangentDirection ? item->GetSplineAngle() : item->GetAngle();
}

// The selection is recorded even when the index is out of range, and only the field texts are
// skipped then. That is why the users of mSelectedIndex check the range again. Filling the fields
// also discards any typed text that was not yet committed with Enter.
void TSplineEditor::SelectPoint(int32_t index, int32_t element)
{
    mSelected = true;
    mSelectedIndex = index;
    mSelectedElement = element;
    if (index < 0 || index >= static_cast<int32_t>(mPath.mBasePoints.size()))
        return;
    const SplineBasePoint& point = mPath.mBasePoints[static_cast<size_t>(index)];
    mFields[kFieldAcceleration].SetValue(point.mAcceleration);
    mFields[kFieldNextFrame].SetValue(point.mNextFrame);
    mFields[kFieldMorphTime].SetValue(point.mMorphTime);
    mFields[kFieldAngleFactor].SetValue(point.mAngleFactor);
    mFields[kFieldAngleMorphTime].SetValue(point.mAngleMorphTime);
}

// Writes only the field in which Enter was pressed; texts typed into the other fields stay
// uncommitted. Without a valid selection nothing is written, since there is no point to receive
// the value.
void TSplineEditor::CommitEditField(SplineEditorEditField& field)
{
    if (!mSelected || mSelectedIndex < 0 || mSelectedIndex >= static_cast<int32_t>(mPath.mBasePoints.size()))
        return;
    SplineBasePoint& point = mPath.mBasePoints[static_cast<size_t>(mSelectedIndex)];
    const std::string name = field.mName.CStr();
    if (name == "Acceleration")
        point.mAcceleration = field.mText.ToFloat();
    else if (name == "NextFrame")
        point.mNextFrame = field.mText.ToInt();
    else if (name == "MorphTime")
        point.mMorphTime = field.mText.ToInt();
    else if (name == "AngleFactor")
        point.mAngleFactor = field.mText.ToFloat();
    else if (name == "AngleMorphTime")
        point.mAngleMorphTime = field.mText.ToInt();
    else
        return;
    // The timing is brought up to date first, because CopyPointsToItem also sends the length and
    // the max time.
    Recompute();
    CopyPointsToItem();
    // A new acceleration can shorten the path's time: with the current time at 4.5 and a new max
    // time of 4, the current time becomes 4.
    if (name == "Acceleration" && mPath.mMaxTime <= mCurrentTime)
        mCurrentTime = mPath.mMaxTime;
}

// --- Activation ---

void TSplineEditor::SetCustomCursorShown(bool shown)
{
    TSettings* settings = TSettings::Instance();
    if (TCustomCursor* cursor = settings != nullptr ? settings->GetCustomCursor() : nullptr)
        cursor->ModifyFlags(kFlagVisible, shown);
}

void TSplineEditor::ToggleActive()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    TModalWindow* modal = manager->GetTopModal();
    if (!mActive) {
        // Saved before the focus moves; afterwards the link would hold the editor itself, and
        // leaving the editor could not give the focus back.
        mPreviousFocus = TItemLink(manager->GetFocus());
        manager->SetFocus(this);
        if (modal != nullptr)
            modal->AddTrackedWindow(this);
        if (gGame != nullptr)
            gGame->HideSystemCursor();
        SetCustomCursorShown(false);
        ModifyFlags(kFlagVisible, true);
        // Its panels and key help stay over the scene's later windows and the HUD.
        manager->SetFrontWindow(this);
        mActive = true;
        return;
    }
    // Another window may have become the front window in the meantime, and its place must not be
    // cleared.
    if (manager->GetFrontWindow() == this)
        manager->SetFrontWindow(nullptr);
    if (modal != nullptr)
        modal->RemoveTrackedWindow(this);
    SetCustomCursorShown(true);
    // If the link yields no window any more, the focus is left where it is.
    if (TWindow* previous = mPreviousFocus.Get())
        manager->SetFocus(previous);
    ModifyFlags(kFlagVisible, false);
    mActive = false;
}

// --- Play ---

void TSplineEditor::StartPlay()
{
    mPlaying = true;
    // At the end of the path play starts over from 0; anywhere else it goes on from the current
    // time, so a stopped play can be resumed.
    if (mPath.mMaxTime <= mCurrentTime)
        mCurrentTime = 0.0f;
    // Animate follows the clock: it starts where the time stands (the slider may have left it at
    // the end, and "," and "." move the time alone).
    mClock->Resume();
    // The current time is in seconds and the clock in milliseconds: 1.25 becomes 1250, and Animate
    // divides by 1000 again.
    mClock->SetTime(static_cast<int32_t>(std::lround(mCurrentTime * 1000.0f)));
    StartAnimation(0);
    RequestRedraw();
}

// Halts play and leaves mCurrentTime where it is, which lets the next StartPlay continue from
// there.
void TSplineEditor::StopPlay()
{
    mPlaying = false;
    mClock->Pause();
    DetachAnimation();
    OnAnimationReset();
    PushToItem();
}

// One step of play: the clock gives the time, and the item and the picture follow it. True asks
// for further steps, false ends the animation.
bool TSplineEditor::Animate()
{
    const float t = static_cast<float>(mClock->GetTime()) / 1000.0f;
    // A late frame is cut back to the end: with a max time of 2 and a clock at 2.016 the item
    // stops at exactly 2. Because equality counts as the end, a path with a max time of 0 finishes
    // on the first step.
    if (mPath.mMaxTime <= t) {
        mCurrentTime = mPath.mMaxTime;
        RequestRedraw();
        mPlaying = false;
        mClock->Reset();
        DetachAnimation();
        OnAnimationReset();
        PushToItem();
        return false;
    }
    mCurrentTime = t;
    PushToItem();
    RequestRedraw();
    return true;
}

// --- Mouse ---

float TSplineEditor::SliderTime(int32_t x) const
{
    // Positions outside the slider are held at its ends. Inside, the time is proportional: with
    // the slider from 100 to 300 and a max time of 4, an x of 150 gives 50 * 4 / 200 = 1. The
    // division is reached only when right is greater than left, so the divisor cannot be 0.
    if (x <= mSliderRect.left)
        return 0.0f;
    if (x < mSliderRect.right)
        return static_cast<float>(x - mSliderRect.left) * mPath.mMaxTime /
               static_cast<float>(mSliderRect.right - mSliderRect.left);
    return mPath.mMaxTime;
}

void TSplineEditor::SetTimeFromSlider(int32_t x)
{
    // The clock is moved together with the time: during play Animate reads only the clock and
    // would otherwise jump back to the old place.
    mCurrentTime = SliderTime(x);
    // An endless path's time in ms is beyond int: the clock is held at its largest.
    mClock->SetTime(SplineTruncate(mCurrentTime * 1000.0f));
    PushToItem();
    RequestRedraw();
}

// Answers a position in kEditorHitOrder and not a button number, so callers must index that table
// with it. The search begins at first, which lets OnMouseDown continue behind a button it has
// already handled.
int32_t TSplineEditor::ButtonAt(const TPoint& point, int32_t first) const
{
    for (int32_t i = first; i < kEditorHitCount; ++i) {
        const std::shared_ptr<TSprite>& sprite = mButtons[static_cast<size_t>(kEditorHitOrder[i])];
        if (sprite->HitTest(point, TWindowTransform(), kEditorButtonThreshold))
            return i;
    }
    return kEditorHitCount;
}

// Pressing the button of the mode that is already on returns to selecting.
void TSplineEditor::ToggleMode(int32_t mode)
{
    mMode = mMode == mode ? kModeSelect : mode;
    RequestRedraw();
}

void TSplineEditor::Save()
{
    SaveSplineFile(mPath, mFileName);
    CopyPointsToItem();
}

bool TSplineEditor::OnMouseDown(const TPoint& point)
{
    // Each click first takes the keyboard away from the edit fields, and only a click on a field
    // gives it back. The areas are then tried from the top: parameter panel, slider, buttons, menu
    // header and at last the drawing mode.
    for (SplineEditorEditField& field : mFields)
        field.mActive = false;
    // The panel takes clicks between its fields as well, so they do not reach a path point lying
    // beneath it. It counts only while a point is selected.
    if (mParametersVisible && mSelected && point.x >= mPanelRect.left && point.x < mPanelRect.right &&
        point.y >= mPanelRect.top && point.y < mPanelRect.bottom) {
        for (SplineEditorEditField& field : mFields) {
            if (field.Contains(point)) {
                field.mActive = true;
                break;
            }
        }
        return true;
    }
    if (mMenuVisible) {
        if (point.x >= mSliderRect.left && point.x < mSliderRect.right && point.y >= mSliderRect.top &&
            point.y < mSliderRect.bottom) {
            SetTimeFromSlider(point.x);
            mSliderDragging = true;
            return true;
        }
        int32_t hit = ButtonAt(point, 0);
        // Delete does not use up the click. The search goes on with the buttons behind it in the
        // hit order, and if none is hit the click passes on to the header and then to SelectAt,
        // because DeleteSelected has set the select mode.
        if (hit < kEditorHitCount && kEditorHitOrder[hit] == kButtonDelete) {
            DeleteSelected();
            RequestRedraw();
            hit = ButtonAt(point, hit + 1);
        }
        if (hit < kEditorHitCount) {
            switch (kEditorHitOrder[hit]) {
            case kButtonSave:
                Save();
                return true;
            case kButtonCurve:
                mCurveVisible = !mCurveVisible;
                break;
            case kButtonParameters:
                mParametersVisible = !mParametersVisible;
                break;
            case kButtonSpeedAndTime:
                mSpeedAndTimeVisible = !mSpeedAndTimeVisible;
                break;
            case kButtonBasePoints:
                mBasePointsVisible = !mBasePointsVisible;
                break;
            case kButtonInfo:
                mInfoVisible = !mInfoVisible;
                break;
            case kButtonSetAnchor:
                ToggleMode(kModeSetAnchor);
                return true;
            case kButtonAdd:
                ToggleMode(kModeAdd);
                return true;
            case kButtonCrossAdd:
                ToggleMode(kModeCrossAdd);
                return true;
            case kButtonPlay:
                // Leaves the add and anchor modes, so that a click on the path during play selects
                // and does not insert points.
                mMode = kModeSelect;
                if (mPlaying)
                    StopPlay();
                else
                    StartPlay();
                return true;
            case kButtonMoveDefault:
            case kButtonMoveTangent:
                // Kept in the path, so that Save writes it, and pushed at once so that the item
                // shows the new movement.
                mPath.mMoveType = kEditorHitOrder[hit] == kButtonMoveDefault ? SplineMoveType::kDefault
                                                                             : SplineMoveType::kTangentDirection;
                PushToItem();
                break;
            default:
                break;
            }
            RequestRedraw();
            return true;
        }
        if (point.x >= mMenuHeaderRect.left && point.x < mMenuHeaderRect.right && point.y >= mMenuHeaderRect.top &&
            point.y < mMenuHeaderRect.bottom) {
            mMenuDragging = true;
            // Remembers where the menu was grabbed: a menu at (100, 50) grabbed at (120, 55) gives
            // the offset (20, 5), and a mouse at (220, 155) then puts it at (200, 150).
            mDragOffset = TPoint(point.x - mMenuPosition.x, point.y - mMenuPosition.y);
            return true;
        }
    }
    switch (mMode) {
    case kModeAdd:
        AddPointAt(point);
        break;
    case kModeCrossAdd:
        InsertCandidate();
        break;
    case kModeSetAnchor:
        MoveAnchorTo(point);
        break;
    default:
        SelectAt(point);
        break;
    }
    return true;
}

void TSplineEditor::AddPointAt(const TPoint& point)
{
    std::vector<SplineBasePoint>& points = mPath.mBasePoints;
    SplineBasePoint added;
    added.mType = SplineBasePointKind::kBezier;
    added.mX = point.x;
    added.mY = point.y;
    if (!points.empty()) {
        const SplineBasePoint& last = points.back();
        // The handles lie a fifth of the way to the previous point on either side. After a point
        // at (0, 0), a new one at (100, 50) gets handles at (80, 40) and (120, 60), in line with
        // the point as a Bezier point needs.
        const int64_t dx = (int64_t{point.x} - last.mX) / 5;
        const int64_t dy = (int64_t{point.y} - last.mY) / 5;
        added.mVx1 = SplineClamp(point.x - dx);
        added.mVy1 = SplineClamp(point.y - dy);
        added.mVx2 = SplineClamp(point.x + dx);
        added.mVy2 = SplineClamp(point.y + dy);
        added.mNextFrame = -1;
    } else {
        // The first point has no predecessor to give a direction, so its handles are laid level,
        // 30 to each side: a point at (200, 100) gets (230, 100) and (170, 100).
        added.mVx1 = SplineClamp(int64_t{point.x} + 30);
        added.mVy1 = point.y;
        added.mVx2 = SplineClamp(int64_t{point.x} - 30);
        added.mVy2 = point.y;
        added.mNextFrame = 0;
    }
    // Seconds become milliseconds: the default of 0.01 gives 10.
    added.mMorphTime = SplineTruncate(mDefaultMorphTime * 1000.0f);
    added.mAngleFactor = 1.0f;
    points.push_back(added);
    Recompute();
    CopyPointsToItem();
    RequestRedraw();
}

// Puts in the candidate last found by OnMouseMove and not a point at the click itself. An empty
// path has no curve to insert into, so nothing happens then.
void TSplineEditor::InsertCandidate()
{
    std::vector<SplineBasePoint>& points = mPath.mBasePoints;
    if (points.empty())
        return;
    SplineBasePoint inserted = mCandidate;
    // Only the candidate's place and handles are kept; its timing and angle values are replaced by
    // those of a new point.
    inserted.mAcceleration = 0.0f;
    inserted.mNextFrame = -1;
    inserted.mMorphTime = SplineTruncate(mDefaultMorphTime * 1000.0f);
    inserted.mAngleFactor = 1.0f;
    inserted.mAngleMorphTime = 0;
    // The candidate may come from a longer path: points deleted since keep the index in range.
    const size_t at = std::min(static_cast<size_t>(std::max(mCandidateSegment, 0)) + 1, points.size());
    // A candidate segment of 2 gives index 3, so the new point lands between the former points 2
    // and 3. A negative segment counts as 0.
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), inserted);
    Recompute();
    CopyPointsToItem();
    RequestRedraw();
}

void TSplineEditor::MoveAnchorTo(const TPoint& point)
{
    TGameItemEx* item = GetItem();
    if (item == nullptr)
        return;
    const float dx = static_cast<float>(point.x) - item->GetX();
    const float dy = static_cast<float>(point.y) - item->GetY();
    const float a = ItemAngle();
    // Turns the way from the item to the click back by the item's angle, because the anchor is
    // stored in the item's unturned axes. At a quarter turn a click 10 to the right gives rx of
    // about 0 and ry of about -10.
    const float rx = dx * std::cos(a) + dy * std::sin(a);
    const float ry = -dx * std::sin(a) + dy * std::cos(a);
    mPath.mAnchorX = SplineTruncate(static_cast<float>(mPath.mAnchorX) + rx);
    mPath.mAnchorY = SplineTruncate(static_cast<float>(mPath.mAnchorY) + ry);
    PushToItem();
    RequestRedraw();
}

// The first point in path order that matches wins, so of two points at one place the earlier is
// taken. A click that hits nothing keeps the selection; OnMouseButton with code 1 clears it.
void TSplineEditor::SelectAt(const TPoint& point)
{
    const int32_t count = static_cast<int32_t>(mPath.mBasePoints.size());
    for (int32_t i = 0; i < count; ++i) {
        const SplineBasePoint& p = mPath.mBasePoints[static_cast<size_t>(i)];
        bool onPoint = false;
        if (InSquare(point, p.mX, p.mY, 5)) {
            // The first click on a point selects the point itself, even when a handle lies on top
            // of it. A second click finds the point already selected and goes on, so that a handle
            // at the same place can be reached.
            if (!mSelected || i != mSelectedIndex || mSelectedElement != kElementPoint) {
                SelectPoint(i, kElementPoint);
                mDragging = true;
                RequestRedraw();
                return;
            }
            onPoint = true;
        }
        int32_t element = 0;
        // Handle 1 comes before handle 2, and the point is the last choice. The first and the last
        // point of the path offer only handle 1, since they have a curve on one side only.
        if (InSquare(point, p.mVx1, p.mVy1, 3))
            element = kElementHandle1;
        else if (i != 0 && i != count - 1 && InSquare(point, p.mVx2, p.mVy2, 3))
            element = kElementHandle2;
        else if (onPoint)
            element = kElementPoint;
        if (element != 0) {
            SelectPoint(i, element);
            mDragging = true;
            RequestRedraw();
            return;
        }
    }
}

// Code 1 drops both the selection and the current mode; other codes are left unhandled.
bool TSplineEditor::OnMouseButton(const TPoint& /*point*/, int32_t code)
{
    if (code != 1)
        return false;
    mSelected = false;
    mSelectedIndex = -1;
    mMode = kModeSelect;
    RequestRedraw();
    return true;
}

bool TSplineEditor::OnMouseUp(const TPoint& /*point*/)
{
    mDragging = false;
    mMenuDragging = false;
    mSliderDragging = false;
    // During a drag only the points were copied to the item, so the timing is made up for here,
    // once per drag and not on each mouse move.
    if (mSelected) {
        Recompute();
        CopyPointsToItem();
    }
    PushToItem();
    RequestRedraw();
    return true;
}

// Moves by a difference, for mouse and arrow keys alike. Moving the point carries both handles
// along. Moving one handle of a Bezier point sets the other opposite to it: with the point at
// (100, 100) and handle 1 now at (130, 110), handle 2 goes to (70, 90). Handles of other kinds
// move alone.
void TSplineEditor::MoveSelected(int32_t element, int32_t dx, int32_t dy)
{
    if (!mSelected || mSelectedIndex < 0 || mSelectedIndex >= static_cast<int32_t>(mPath.mBasePoints.size()))
        return;
    SplineBasePoint& p = mPath.mBasePoints[static_cast<size_t>(mSelectedIndex)];
    const bool mirrored = p.mType == SplineBasePointKind::kBezier;
    if (element == kElementPoint) {
        p.mX = SplineClamp(int64_t{p.mX} + dx);
        p.mY = SplineClamp(int64_t{p.mY} + dy);
        p.mVx1 = SplineClamp(int64_t{p.mVx1} + dx);
        p.mVy1 = SplineClamp(int64_t{p.mVy1} + dy);
        p.mVx2 = SplineClamp(int64_t{p.mVx2} + dx);
        p.mVy2 = SplineClamp(int64_t{p.mVy2} + dy);
    } else if (element == kElementHandle1) {
        p.mVx1 = SplineClamp(int64_t{p.mVx1} + dx);
        p.mVy1 = SplineClamp(int64_t{p.mVy1} + dy);
        if (mirrored) {
            p.mVx2 = SplineClamp(2 * int64_t{p.mX} - p.mVx1);
            p.mVy2 = SplineClamp(2 * int64_t{p.mY} - p.mVy1);
        }
    } else if (element == kElementHandle2) {
        p.mVx2 = SplineClamp(int64_t{p.mVx2} + dx);
        p.mVy2 = SplineClamp(int64_t{p.mVy2} + dy);
        if (mirrored) {
            p.mVx1 = SplineClamp(2 * int64_t{p.mX} - p.mVx2);
            p.mVy1 = SplineClamp(2 * int64_t{p.mY} - p.mVy2);
        }
    }
}

bool TSplineEditor::OnMouseMove(const TPoint& point)
{
    SetCustomCursorShown(false);
    mMouse = point;
    // The slider and the menu are served before the path, and each ends the call, so one mouse
    // move drives only one drag.
    if (mSliderDragging) {
        SetTimeFromSlider(point.x);
        return true;
    }
    if (mMenuDragging) {
        mMenuPosition = TPoint(point.x - mDragOffset.x, point.y - mDragOffset.y);
        LayoutMenu();
        RequestRedraw();
        return true;
    }
    if (!mDragging) {
        // Keeps the insertion candidate under the mouse up to date; the next click in this mode
        // inserts it.
        if (mMode == kModeCrossAdd)
            FindNearestSplinePoint(mPath.mBasePoints, TVec2(static_cast<float>(point.x), static_cast<float>(point.y)),
                                   mMeasureStep, mCandidate, mCandidateSegment);
        return true;
    }
    if (!mSelected || mSelectedIndex < 0 || mSelectedIndex >= static_cast<int32_t>(mPath.mBasePoints.size()))
        return true;
    const SplineBasePoint& p = mPath.mBasePoints[static_cast<size_t>(mSelectedIndex)];
    // The element goes to the mouse: a move by the difference.
    const int32_t x = mSelectedElement == kElementPoint ? p.mX : mSelectedElement == kElementHandle1 ? p.mVx1 : p.mVx2;
    const int32_t y = mSelectedElement == kElementPoint ? p.mY : mSelectedElement == kElementHandle1 ? p.mVy1 : p.mVy2;
    MoveSelected(mSelectedElement, SplineClamp(int64_t{point.x} - x), SplineClamp(int64_t{point.y} - y));
    // Copied without Recompute, so the length and the max time stay those from before the drag
    // until OnMouseUp.
    CopyPointsToItem();
    RequestRedraw();
    return true;
}

// --- Keys ---

void TSplineEditor::DeleteSelected()
{
    mMode = kModeSelect;
    std::vector<SplineBasePoint>& points = mPath.mBasePoints;
    if (mSelected && mSelectedElement == kElementPoint && mSelectedIndex >= 0 &&
        mSelectedIndex < static_cast<int32_t>(points.size())) {
        // Later points move down by one index, so the selection is cleared below and does not slip
        // onto the next point.
        points.erase(points.begin() + mSelectedIndex);
        if (mSelectedIndex == 0 && !points.empty()) {
            // The former second point is now the first, which is edited through handle 1 only. Its
            // handle 2 pointed along the remaining path, so that one is moved into the first
            // place.
            points[0].mVx1 = points[0].mVx2;
            points[0].mVy1 = points[0].mVy2;
        }
        mSelected = false;
        mSelectedIndex = -1;
    }
    Recompute();
    CopyPointsToItem();
}

// An active edit field sees the key first, and what it does not take counts as a command. While a
// field is active "." goes into its text, but "," still moves the time and P still starts or stops
// play. Each way out answers true, so unknown keys end here too.
bool TSplineEditor::OnKeyDown(int8_t key, int32_t modifiers)
{
    const uint8_t code = static_cast<uint8_t>(key);
    for (SplineEditorEditField& field : mFields) {
        if (!field.mActive)
            continue;
        if (field.OnKey(code)) {
            RequestRedraw();
            return true;
        }
        // At most one field is active, because OnMouseDown clears them all before it sets one.
        break;
    }
    const int32_t count = static_cast<int32_t>(mPath.mBasePoints.size());
    switch (code) {
    case kEditorKeyTab:
        if (mSelected && mSelectedIndex >= 0 && mSelectedIndex < count) {
            // Ctrl steps through the elements of the same point in the order 1, 2, 3, 1. Shift
            // goes to the previous point and a plain Tab to the next, both around the ends: with 4
            // points, Shift leads from 0 to 3 and Tab from 3 to 0.
            if ((modifiers & kModifierControl) != 0)
                SelectPoint(mSelectedIndex, mSelectedElement % 3 + 1);
            else if ((modifiers & kModifierShift) != 0)
                SelectPoint(mSelectedIndex == 0 ? count - 1 : mSelectedIndex - 1, kElementPoint);
            else
                SelectPoint(mSelectedIndex == count - 1 ? 0 : mSelectedIndex + 1, kElementPoint);
        } else if (count > 0) {
            SelectPoint(0, kElementPoint);
        }
        RequestRedraw();
        return true;
    case 'P':
        if (mPlaying)
            StopPlay();
        else
            StartPlay();
        return true;
    case ',':
    case '.':
        // Held between 0 and the max time: at 0.005, "," gives 0. The clock is not moved, so
        // during play the next Animate overwrites this time.
        mCurrentTime = code == ',' ? std::max(0.0f, mCurrentTime - kEditorTimeStep)
                                   : std::min(mPath.mMaxTime, mCurrentTime + kEditorTimeStep);
        PushToItem();
        RequestRedraw();
        return true;
    case 'E':
        ToggleActive();
        return true;
    case 'S':
        Save();
        return true;
    case 'M':
        mMenuVisible = !mMenuVisible;
        break;
    case 'I':
        mInfoVisible = !mInfoVisible;
        break;
    case 'B':
        mBasePointsVisible = !mBasePointsVisible;
        break;
    case 'A':
        // Sets the mode and does not toggle it as the button does; pressing the key again keeps it
        // on.
        mMode = kModeAdd;
        break;
    case 'C':
        mMode = kModeCrossAdd;
        break;
    case kEditorKeyDelete:
        DeleteSelected();
        break;
    case kEditorKeyUp:
    case kEditorKeyDown:
    case kEditorKeyLeft:
    case kEditorKeyRight: {
        if (!mSelected || mSelectedIndex < 0 || mSelectedIndex >= count)
            return true;
        // One unit per press; y grows downwards, so Up is -1.
        const int32_t dx = code == kEditorKeyLeft ? -1 : code == kEditorKeyRight ? 1 : 0;
        const int32_t dy = code == kEditorKeyUp ? -1 : code == kEditorKeyDown ? 1 : 0;
        MoveSelected(mSelectedElement, dx, dy);
        Recompute();
        CopyPointsToItem();
        break;
    }
    default:
        return true;
    }
    RequestRedraw();
    return true;
}

// --- For tests and the benchmark ---

void TSplineEditor::SetPanels(bool menu, bool info, bool parameters, bool speedAndTime)
{
    mMenuVisible = menu;
    mInfoVisible = info;
    mParametersVisible = parameters;
    mSpeedAndTimeVisible = speedAndTime;
}

void TSplineEditor::SetMenuPosition(int32_t x, int32_t y)
{
    mMenuPosition = TPoint(x, y);
    // The layout has to follow each change of the menu's position, as it does while the menu is
    // dragged.
    LayoutMenu();
}
