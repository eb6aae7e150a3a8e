// The spline editor's display: the menu's layout, the points and labels, the candidate, the
// curve, the menu, the info box, the parameter panel, the mouse marks and the anchor marker.
#include <cstdint>

#include "core/render/tanimatedsprite.h"
#include "core/render/trenderer.h"
#include "core/render/tsprite.h"
#include "game/base/draw2d.h"
#include "game/scene/tgameitemex.h"
#include "game/tools/tsplineeditor.h"

using namespace LF50;

namespace {

// Paints the spline editor as layers over the game: a faint tint, points and handles, the
// insertion candidate, the curve, the menu, the two boxes and finally the mouse marks. Draw() sets
// that order, and the mode and visibility switches decide which layers appear. The layers read the
// path, the selection and the item without changing them. LayoutMenu and LayoutParameterPanel turn
// the panel positions into rectangles. DrawMenu runs its layout on each draw, while
// DrawParameterPanel relies on rectangles that were set earlier, so moving that panel takes a call
// to LayoutParameterPanel.
constexpr uint32_t kEditorWhite = 0xFFFFFFFF;
constexpr uint32_t kEditorBlack = 0xFF000000;
constexpr uint32_t kEditorGreen = 0xFF00FF00;
constexpr uint32_t kEditorBlue = 0xFF0000FF;
constexpr uint32_t kEditorCyan = 0xFF00FFFF;
// The top byte is the opacity: 0x64 is 100 of 255, so an unselected handle lets the picture behind
// it show through, while kEditorCyan hides it.
constexpr uint32_t kEditorPaleCyan = 0x6400FFFF;
constexpr uint32_t kEditorPanel = 0xC8FFFFFF;
// Serves the angle readout in DrawInfo and no calculation, so the short value of pi touches
// nothing that is saved or applied to the item.
constexpr float kEditorDegreesPerRadian = 180.0f / 3.1415f;

// One row of the button table: the image names for the lit and unlit state and the place inside
// the menu. A button without two states, such as Delete or Save, names the same image twice.
struct EditorButtonLook {
    const char* on;
    const char* off;
    // Offset from mMenuPosition, not a screen position, so the buttons travel with the menu when
    // it is moved.
    int32_t x, y;
};

// By button, in the order of TSplineEditor::Button.
const EditorButtonLook kEditorButtonLooks[TSplineEditor::kButtonCount] = {
    {"assets/splines/Editor/BtnAddOn", "assets/splines/Editor/BtnAddOff", 5, 5},
    {"assets/splines/Editor/BtnAddCrossOn", "assets/splines/Editor/BtnAddCrossOff", 41, 5},
    {"assets/splines/Editor/BtnDel", "assets/splines/Editor/BtnDel", 77, 5},
    {"assets/splines/Editor/BtnSetAnchorOn", "assets/splines/Editor/BtnSetAnchorOff", 127, 5},
    {"assets/splines/Editor/BtnMoveDefaultOn", "assets/splines/Editor/BtnMoveDefaultOff", 163, 5},
    {"assets/splines/Editor/BtnMoveTangentOn", "assets/splines/Editor/BtnMoveTangentOff", 199, 5},
    {"assets/splines/Editor/BtnSave", "assets/splines/Editor/BtnSave", 249, 5},
    {"assets/splines/Editor/BtnPlayOn", "assets/splines/Editor/BtnPlayOff", 5, 41},
    {"assets/splines/Editor/BtnInfoOn", "assets/splines/Editor/BtnInfoOff", 55, 41},
    {"assets/splines/Editor/BtnSplineOn", "assets/splines/Editor/BtnSplineOff", 91, 41},
    {"assets/splines/Editor/BtnBasepointsOn", "assets/splines/Editor/BtnBasepointsOff", 127, 41},
    {"assets/splines/Editor/BtnSpeedAndTimeOn", "assets/splines/Editor/BtnSpeedAndTimeOff", 163, 41},
    {"assets/splines/Editor/BtnEditParamOn", "assets/splines/Editor/BtnEditParamOff", 208, 41},
};

void EditorBox(float left, float top, float right, float bottom, uint32_t fill, uint32_t outline)
{
    // The corners run round the edge: top left, top right, bottom right, bottom left. Swapping two
    // neighbours would make the outline cross itself.
    const TVec2 corners[4] = {TVec2(left, top), TVec2(right, top), TVec2(right, bottom), TVec2(left, bottom)};
    DrawRect2D(TColor32(fill), TColor32(outline), corners);
}

void EditorBox(const TRect& rect, uint32_t fill, uint32_t outline)
{
    EditorBox(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(rect.right),
              static_cast<float>(rect.bottom), fill, outline);
}

void EditorCircle(float x, float y, float radius, uint32_t fill, uint32_t outline)
{
    DrawCircleFilledOutlined2D(TColor32(fill), TColor32(outline), x, y, radius);
}

void EditorLine(uint32_t colour, float x1, float y1, float x2, float y2)
{
    DrawLine2D(TColor32(colour), x1, y1, x2, y2);
}

void EditorText(float x, float y, const TString& text, int32_t size, uint32_t colour)
{
    // Text is placed on whole pixels; the casts drop the fraction, so 12.9 becomes 12.
    DrawText2D(static_cast<int32_t>(x), static_cast<int32_t>(y), text, size, TColor32(colour));
}

// The sprite drawn with its top left at (x, y), scaled.
void DrawEditorCursor(TSprite& sprite, float x, float y, float scale)
{
    TMat3& matrix = sprite.GetTransform().mMatrix;
    // The whole matrix is rebuilt because a sprite can be drawn twice in one frame: in anchor mode
    // mCursorAnchor is drawn at the mouse at full size and again at the item at 0.7. A leftover
    // scale or offset would carry over into the next call.
    matrix = TMat3();
    matrix.m[0] = scale;
    matrix.m[4] = scale;
    // Elements 6 and 7 hold the translation; DrawAnchorMarker reads the same two to find a
    // sprite's offset.
    matrix.m[6] = x;
    matrix.m[7] = y;
    sprite.Draw(TWindowTransform());
}

} // namespace

// Brings the button images, button positions and hit rectangles in line with the current mode,
// switches and menu position. DrawMenu calls it on each draw, so a changed mode shows there
// without further notice. The entries of mButtons are dereferenced unchecked and must exist before
// the first call.
void TSplineEditor::LayoutMenu()
{
    const int32_t x = mMenuPosition.x;
    const int32_t y = mMenuPosition.y;
    // The entries must stand in the order of the Button enum, as the loop uses one index for this
    // array, the look table and mButtons. The two move type entries are opposites, so exactly one
    // of them is lit.
    const bool on[kButtonCount] = {mMode == kModeAdd,
                                   mMode == kModeCrossAdd,
                                   true,
                                   mMode == kModeSetAnchor,
                                   mPath.mMoveType == SplineMoveType::kDefault,
                                   mPath.mMoveType != SplineMoveType::kDefault,
                                   true,
                                   mPlaying,
                                   mInfoVisible,
                                   mCurveVisible,
                                   mBasePointsVisible,
                                   mSpeedAndTimeVisible,
                                   mParametersVisible};
    for (int32_t i = 0; i < kButtonCount; ++i) {
        const EditorButtonLook& look = kEditorButtonLooks[i];
        TSprite& button = *mButtons[static_cast<size_t>(i)];
        const TString image(on[i] ? look.on : look.off);
        // The map keeps what it loaded; a look that did not change is not looked up again.
        if (!(mButtonImages[static_cast<size_t>(i)] == image)) {
            mButtonImages[static_cast<size_t>(i)] = image;
            button.SetTexture(mAssets.GetTexture(image));
        }
        button.SetPosition(TVec2(static_cast<float>(x + look.x), static_cast<float>(y + look.y)));
    }
    // The 300 by 100 box has to enclose the offsets in the look table as well as the slider, which
    // keeps 10 pixels free on either side and is therefore 280 wide.
    mMenuHeaderRect = TRect(x, y, x + 300, y + 100);
    mSliderRect = TRect(x + 10, y + 85, x + 290, y + 90);
}

void TSplineEditor::LayoutParameterPanel()
{
    const int32_t px = mPanelPosition.x;
    const int32_t py = mPanelPosition.y;
    mPanelRect = TRect(px, py, px + 200, py + 134);
    // In the order of the Field enum, not from top to bottom: the morph time comes last in the
    // enum but is shown third, at 67. Each top lies 3 pixels above the matching label in
    // DrawParameterPanel (27 against 30, 67 against 70), so a moved row needs both tables changed.
    const int32_t tops[kFieldCount] = {27, 47, 87, 107, 67};
    for (int32_t i = 0; i < kFieldCount; ++i) {
        const int32_t top = py + tops[i];
        mFields[static_cast<size_t>(i)].mRect =
            TRect(px + 93, top, px + 93 + SplineEditorEditField::kWidth, top + SplineEditorEditField::kHeight);
    }
}

void TSplineEditor::Draw()
{
    // Nothing to draw on without a renderer (a redraw during shutdown must not make one).
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    // Remembers whether this call opened the 2D pass. If it did not, End2d is left out below, so a
    // pass opened by a caller is not closed under it.
    const bool began = renderer->Begin2d();
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    EditorBox(1.0f, 1.0f, w, h, 0x1EFFFFFF, kEditorWhite);
    if (mBasePointsVisible)
        DrawBasePoints();
    if (mMode == kModeCrossAdd)
        DrawCandidate();
    if (mCurveVisible)
        DrawCurve();
    if (mMenuVisible)
        DrawMenu();
    if (mInfoVisible)
        DrawInfo();
    if (mParametersVisible)
        DrawParameterPanel();
    // Comes after the panels so that the cross and the mode's cursor stay visible over the menu
    // and the boxes.
    DrawMouseMarks();
    if (mMode == kModeSetAnchor)
        DrawAnchorMarker();
    if (began)
        renderer->End2d();
}

// Works in two steps: the loop draws each point with its small label and the selected point's
// handles, then the large label of the selected point follows, so no later point can cover it.
void TSplineEditor::DrawBasePoints()
{
    const std::vector<SplineBasePoint>& points = mPath.mBasePoints;
    const int32_t count = static_cast<int32_t>(points.size());
    for (int32_t i = 0; i < count; ++i) {
        const SplineBasePoint& p = points[static_cast<size_t>(i)];
        const float x = static_cast<float>(p.mX);
        const float y = static_cast<float>(p.mY);
        const bool selected = mSelected && i == mSelectedIndex;
        if (selected && mSelectedElement == kElementPoint)
            EditorCircle(x, y, 5.0f, kEditorGreen, kEditorGreen);
        else
            EditorCircle(x, y, 5.0f, 0x9600FF00, kEditorGreen);
        // The selected point normally skips the small label because it gets the large one. The
        // last point is exempt: a lone selected point still shows its values, although the return
        // below leaves out the large label. With more points the opaque large box covers the small
        // one completely.
        if (mSpeedAndTimeVisible && (!selected || i == count - 1)) {
            EditorBox(x - 58.0f, y - 35.0f, x - 8.0f, y - 8.0f, kEditorPanel, kEditorWhite);
            EditorText(x - 58.0f, y - 35.0f, TString::Format("V: %.2f", static_cast<double>(p.mSpeed)), 12,
                       kEditorBlack);
            EditorText(x - 58.0f, y - 23.0f, TString::Format("t: %.3f", static_cast<double>(p.mTime)), 12,
                       kEditorBlack);
        }
        // A single point has no segment, so there are no handles to show. This leaves the whole
        // method, not just the loop.
        if (count == 1)
            return;
        // While a crossing point is being placed, the handles on show are the candidate's; those
        // of the selected point are held back.
        if (mMode == kModeCrossAdd || !selected)
            continue;
        EditorLine(kEditorBlue, x, y, static_cast<float>(p.mVx1), static_cast<float>(p.mVy1));
        EditorCircle(static_cast<float>(p.mVx1), static_cast<float>(p.mVy1), 3.0f,
                     mSelectedElement == kElementHandle1 ? kEditorCyan : kEditorPaleCyan, kEditorCyan);
        // The second handle belongs to inner points. The first and the last point each border on
        // one segment and show just the first handle.
        if (i != 0 && i != count - 1) {
            EditorLine(kEditorBlue, x, y, static_cast<float>(p.mVx2), static_cast<float>(p.mVy2));
            EditorCircle(static_cast<float>(p.mVx2), static_cast<float>(p.mVy2), 3.0f,
                         mSelectedElement == kElementHandle2 ? kEditorCyan : kEditorPaleCyan, kEditorCyan);
        }
    }
    // The index is checked against the current count too, because the code below reads the points
    // directly and a stale selection would read outside the vector.
    if (!mSpeedAndTimeVisible || !mSelected || mSelectedIndex < 0 || mSelectedIndex >= count)
        return;
    const SplineBasePoint& p = points[static_cast<size_t>(mSelectedIndex)];
    const float x = static_cast<float>(p.mX);
    const float y = static_cast<float>(p.mY);
    EditorBox(x - 68.0f, y - 48.0f, x - 8.0f, y - 8.0f, 0xFFC8FFC8, kEditorBlack);
    EditorText(x - 68.0f, y - 48.0f, TString::Format("V: %.2f", static_cast<double>(p.mSpeed)), 14, kEditorBlack);
    EditorText(x - 68.0f, y - 36.0f, TString::Format("t: %.2f", static_cast<double>(p.mTime)), 14, kEditorBlack);
    TString dt("dt: ---");
    if (mSelectedIndex < count - 1) {
        const float step = points[static_cast<size_t>(mSelectedIndex) + 1].mTime - p.mTime;
        dt = step > 0.0f ? TString::Format("dt: %.3f", static_cast<double>(step)) : TString("dt: ???");
    }
    EditorText(x - 68.0f, y - 24.0f, dt, 14, kEditorBlack);
}

void TSplineEditor::DrawCandidate()
{
    const SplineBasePoint& c = mCandidate;
    const float x = static_cast<float>(c.mX);
    const float y = static_cast<float>(c.mY);
    EditorCircle(x, y, 6.0f, 0xFFFFC800, 0xFFFFC800);
    const float handles[2][2] = {{static_cast<float>(c.mVx1), static_cast<float>(c.mVy1)},
                                 {static_cast<float>(c.mVx2), static_cast<float>(c.mVy2)}};
    // Both lines are drawn before both circles, so neither line runs across a handle's disc.
    for (const auto& handle : handles)
        EditorLine(kEditorBlue, x, y, handle[0], handle[1]);
    for (const auto& handle : handles)
        EditorCircle(handle[0], handle[1], 4.0f, kEditorPaleCyan, kEditorCyan);
}

void TSplineEditor::DrawCurve()
{
    const std::vector<SplineBasePoint>& points = mPath.mBasePoints;
    // Fewer than two points make no segment, and the line below needs points[0] to exist.
    if (points.size() < 2)
        return;
    // Carried across the segments, so each one starts exactly where the last one ended and the
    // curve has no gaps.
    TVec2 previous(static_cast<float>(points[0].mX), static_cast<float>(points[0].mY));
    TVec2 controls[4];
    // SplineSegmentControls ends the loop by returning false once there is no segment i; otherwise
    // it fills the four control points to evaluate.
    for (int32_t i = 0; SplineSegmentControls(points, i, controls); ++i) {
        float u = 0.0f;
        do {
            // With a step of 0.3 the samples fall at 0.3, 0.6, 0.9 and 1.0. A step of zero or less
            // jumps straight to 1, which draws one line per segment instead of looping forever.
            const float next = u + mDrawStep;
            // A sample past the end is drawn at the end; so is one the float sum cannot reach.
            u = next > 1.0f || next <= u ? 1.0f : next;
            const TVec2 sample = EvaluateSplineSegment(controls, u);
            EditorLine(kEditorWhite, previous.x, previous.y, sample.x, sample.y);
            previous = sample;
        } while (u < 1.0f);
    }
}

void TSplineEditor::DrawMenu()
{
    EditorBox(mMenuHeaderRect, kEditorPanel, kEditorWhite);
    EditorBox(mSliderRect, 0xFFE3A600, 0xFFE5391C);
    // No time to show on a path without length: the knob rests at the left.
    int32_t knobX = mSliderRect.left;
    // Maps the time onto the slider's width. With the menu at its default place the slider runs
    // from 224 to 504, so time 0.5 of 2.0 puts the knob at 224 + 0.5 * 280 / 2 = 294. The test
    // also keeps the division away from zero.
    if (mPath.mMaxTime > 0.0f)
        knobX = SplineTruncate(static_cast<float>(mSliderRect.left) +
                               mCurrentTime * static_cast<float>(mSliderRect.right - mSliderRect.left) /
                                   mPath.mMaxTime);
    const int32_t knobY = (mSliderRect.top + mSliderRect.bottom) / 2;
    EditorCircle(static_cast<float>(knobX), static_cast<float>(knobY), 8.0f, 0xC8009CFF, kEditorBlue);
    LayoutMenu();
    for (const std::shared_ptr<TSprite>& button : mButtons)
        button->Draw(TWindowTransform());
}

void TSplineEditor::DrawInfo()
{
    const float x0 = static_cast<float>(mInfoPosition.x);
    const float y0 = static_cast<float>(mInfoPosition.y);
    EditorBox(x0, y0, x0 + 200.0f, y0 + 215.0f, kEditorPanel, kEditorWhite);
    struct InfoLine {
        int32_t y;
        const char* text;
    };
    static const InfoLine kHelp[] = {
        {23, "Keys:"},
        {36, " 'm' - toggle menu"},
        {49, " 'i' - toggle info"},
        {62, " 'a' - add point"},
        {75, " 'c' - cross add point"},
        {88, " 'del' - delete selected point"},
        {101, " 'b' - togle basepoints"},
        {114, " 's' - save"},
        {127, " 'e' - close editor"},
        {140, " 'p' - play/stop"},
    };
    EditorText(10.0f, 10.0f, TString("Spline Editor active."), 13, kEditorBlack);
    for (const InfoLine& line : kHelp)
        EditorText(10.0f, static_cast<float>(line.y), TString(line.text), 13, 0xFF006400);
    const double current = static_cast<double>(mCurrentTime);
    // From kSplineInfiniteTime on, the maximum stands for a motion that does not finish, so a word
    // is shown in place of the number.
    const TString time = mPath.mMaxTime >= kSplineInfiniteTime
                             ? TString::Format("time = %.4f [infinite]", current)
                             : TString::Format("time = %.4f [%.4f]", current, static_cast<double>(mPath.mMaxTime));
    EditorText(10.0f, 166.0f, time, 13, 0xFF000064);
    TGameItemEx* item = GetItem();
    // The sign is turned round for display: an item angle of 0.5 radians reads as -28.65.
    if (item != nullptr)
        EditorText(10.0f, 179.0f,
                   TString::Format("angle = %.2f", static_cast<double>(-ItemAngle() * kEditorDegreesPerRadian)), 13,
                   0xFF000064);
    EditorText(10.0f, 192.0f, TString::Format("Spline lenght = %.2f", static_cast<double>(mPath.mLength)), 13,
               0xFF640000);
    // Stays as it is both without an item and for an item that has no sprite.
    TString frame("Frame = none");
    if (item != nullptr && item->GetSprite() != nullptr)
        frame = TString::Format("Frame = %d [ %d ]", item->GetSprite()->GetFrame(), item->GetSprite()->GetFrameCount());
    EditorText(10.0f, 205.0f, frame, 13, 0xFF000064);
}

void TSplineEditor::DrawParameterPanel()
{
    const float px = static_cast<float>(mPanelPosition.x);
    const float py = static_cast<float>(mPanelPosition.y);
    EditorBox(mPanelRect, kEditorPanel, kEditorWhite);
    // Without a selection the fields have no point to describe, so the labels and the fields are
    // left out altogether.
    if (!mSelected) {
        EditorText(px + 40.0f, py + 6.0f, TString("NOT SELECTED"), 15, 0xFFC80000);
        return;
    }
    EditorText(px + 40.0f, py + 6.0f, TString::Format("Point parameters [ %d ]", mSelectedIndex), 15, 0xFF0000C8);
    struct PanelRow {
        float y;
        const char* label;
        int32_t field;
    };
    // Listed as seen on screen; the third value leads to the matching entry of mFields, which
    // follows the enum's order instead.
    static const PanelRow kRows[] = {{30.0f, "Acceleration", kFieldAcceleration},
                                     {50.0f, "Next frame", kFieldNextFrame},
                                     {70.0f, "Morph time", kFieldMorphTime},
                                     {90.0f, "Angle factor", kFieldAngleFactor},
                                     {110.0f, "Angle morph", kFieldAngleMorphTime}};
    for (const PanelRow& row : kRows) {
        EditorText(px + 7.0f, py + row.y, TString(row.label), 14, 0xFF0000C8);
        DrawEditField(mFields[static_cast<size_t>(row.field)]);
    }
}

void TSplineEditor::DrawEditField(const SplineEditorEditField& field)
{
    // The green fill marks the field being typed in, which also switches to the text that carries
    // the cursor mark.
    EditorBox(field.mRect, field.mActive ? 0xFF96FF96 : kEditorWhite, kEditorBlack);
    EditorText(static_cast<float>(field.mRect.left + 3), static_cast<float>(field.mRect.top + 2),
               field.mActive ? field.mDisplayText : field.mText, 15, kEditorBlack);
}

void TSplineEditor::DrawMouseMarks()
{
    const float mx = static_cast<float>(mMouse.x);
    const float my = static_cast<float>(mMouse.y);
    const auto cross = [mx, my] {
        EditorLine(kEditorWhite, mx - 10.0f, my, mx + 10.0f, my);
        EditorLine(kEditorWhite, mx, my - 10.0f, mx, my + 10.0f);
    };
    cross();
    // The editing modes add their own picture to the cross, 3 pixels right and 23 up, so that it
    // does not hide the spot being aimed at.
    switch (mMode) {
    case kModeAdd:
        DrawEditorCursor(*mCursorAdd, mx + 3.0f, my - 23.0f, 1.0f);
        break;
    case kModeCrossAdd:
        DrawEditorCursor(*mCursorCrossAdd, mx + 3.0f, my - 23.0f, 1.0f);
        break;
    case kModeSetAnchor:
        DrawEditorCursor(*mCursorAnchor, mx + 3.0f, my - 23.0f, 1.0f);
        break;
    default:
        cross();
        break;
    }
}

void TSplineEditor::DrawAnchorMarker()
{
    TGameItemEx* item = GetItem();
    if (item == nullptr)
        return;
    const float px = item->GetX();
    const float py = item->GetY();
    float ox = px;
    float oy = py;
    // The sprite's own translation is its offset from the item. An item at (400, 300) with a
    // sprite offset of (-32, -20) gets its marker at (368, 280) and a line back to (400, 300).
    // Without a sprite the two places coincide.
    if (item->GetSprite() != nullptr) {
        ox += item->GetSprite()->GetTransform().mMatrix.m[6];
        oy += item->GetSprite()->GetTransform().mMatrix.m[7];
    }
    const uint32_t green = 0xFF00FF00;
    EditorLine(green, ox - 5.0f, oy, ox + 6.0f, oy);
    EditorLine(green, ox, oy - 5.0f, ox, oy + 6.0f);
    EditorLine(green, ox, oy, px, py);
    DrawEditorCursor(*mCursorAnchor, ox + 3.0f, oy - 13.0f, 0.7f);
}
