// The 3D quad editor under a quad: its grid, typed values reaching the quad, the wheel's steps,
// rotation about the origin, axis-limited scaling, the drag, the keys and the 26-line dump.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"
#include "game/minigames/twindow3d.h"
#include "game/tools/twindow3deditor.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// 136 is past the top of int8_t, so the cast stores it as -120; the tests pass this same value to
// both the key-down and the key-up call.
constexpr int8_t kCtrl = static_cast<int8_t>(136);

class Window3DEditorTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        // Only the right-down depth is described. The other corner values come from the quad's
        // defaults, a flat 1024 x 768 rectangle at the origin, which the expected numbers below
        // build on.
        mQuad = Make<TWindow3D>("{ name = 'lid', startRDZ = 7 }");
        // Cells of 60 x 20: columns at 70, 140, 210; rows every 24.
        mEditor = Make<TWindow3DEditor>("{ name = 'cell', w = 60, h = 20 }", mQuad);
        ASSERT_EQ(mEditor->GetTarget(), mQuad);
        ASSERT_TRUE(mEditor->Animate());
    }
    // A wheel step with the mouse resting at (x, y).
    void Wheel(int x, int y, bool up)
    {
        // The mouse is moved first so that the editor knows what lies under it before the step.
        // Button 6 is a step up and 7 a step down.
        mEditor->OnMouseMove(TPoint(x, y));
        EXPECT_TRUE(mEditor->OnMouseButton(TPoint(x, y), up ? 6 : 7));
    }
    TVec3 Corner(int32_t c) const
    {
        const TVertex2d& v = mQuad->GetVertex(c);
        return TVec3(v.x, v.y, v.z);
    }

    TWindow3D* mQuad = nullptr;
    TWindow3DEditor* mEditor = nullptr;
};

TEST_F(Window3DEditorTest, TheGridShowsTheCornersAndTypedValuesReachTheQuadInAStep)
{
    EXPECT_EQ(mEditor->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(mEditor->GetLabel(2)->GetText(), TString("BottomRight:"));
    EXPECT_EQ(mEditor->GetLabel(5)->GetText(), TString("3D mode: 0"));
    EXPECT_EQ(mEditor->GetLabel(3)->GetRect().top, 72);
    // A field's index is row * 3 + column, so 8 is row 2, column 2: the right-down corner's z. Its
    // left edge is 3 * 70 = 210 and its top 2 * 24 = 48.
    EXPECT_EQ(mEditor->GetField(8)->GetRect(), TRect(210, 48, 270, 68));
    EXPECT_EQ(mEditor->GetField(8)->GetText(), TString("7.00"));
    EXPECT_EQ(mEditor->GetField(3)->GetText(), TString("1024.00"));
    EXPECT_EQ(mEditor->GetField(14)->GetText(), TString("Z"));
    EXPECT_FALSE(mEditor->GetField(14)->HasFlags(TWindow::kFlagEnabled));

    mEditor->GetField(0)->SetText(TString("12.5"));
    mEditor->GetField(1)->SetText(TString("abc"));
    ASSERT_TRUE(mEditor->Animate());
    EXPECT_EQ(Corner(TWindow3D::kLU).x, 12.5f);
    EXPECT_EQ(Corner(TWindow3D::kLU).y, 0.0f);

    // Under a window that is no quad nothing is driven and the task ends.
    auto* lone = Make<TWindow3DEditor>("{ name = 'lone', w = 60, h = 20 }");
    EXPECT_EQ(lone->GetTarget(), nullptr);
    EXPECT_FALSE(lone->Animate());
    EXPECT_EQ(lone->GetField(0)->GetText(), TString("0"));
}

TEST_F(Window3DEditorTest, TheWheelStepsAFieldRotatesAboutTheOriginOrScales)
{
    // (215, 50) lies inside field 8, so the step adds 5 to its 7. With Ctrl held the same step
    // adds only 1, taking 12 to 13.
    Wheel(215, 50, true);
    EXPECT_EQ(mEditor->GetField(8)->GetText(), TString("12.00"));
    EXPECT_EQ(Corner(TWindow3D::kRD).z, 12.0f);
    mEditor->OnKeyDown(kCtrl, 0);
    Wheel(215, 50, true);
    EXPECT_EQ(Corner(TWindow3D::kRD).z, 13.0f);
    mEditor->OnKeyUp(kCtrl);

    // Rotate Z: 2 degrees about the origin, so the left-up corner stays at (0, 0).
    Wheel(215, 100, true);
    EXPECT_NEAR(Corner(TWindow3D::kLU).x, 0.0f, 1e-4);
    const TVec3 ru = Corner(TWindow3D::kRU);
    EXPECT_NEAR(std::hypot(ru.x, ru.y), 1024.0f, 1e-2);
    // A turn about the origin keeps the corner's distance of 1024 and changes only its angle. The
    // absolute value leaves the direction of the turn open.
    EXPECT_NEAR(std::fabs(std::atan2(ru.y, ru.x)), 2.0f * 3.1415927f / 180.0f, 1e-4);
    Wheel(215, 100, false);
    EXPECT_NEAR(Corner(TWindow3D::kRU).y, 0.0f, 1e-3);

    // X held scales x alone; Z held pushes the depth.
    mEditor->OnKeyDown('X', 0);
    // (600, 600) is outside the grid, so the held key chooses what the wheel does. One step up
    // scales by 1.1: 1024 * 1.1 = 1126.4, while y stays at 768.
    Wheel(600, 600, true);
    EXPECT_NEAR(Corner(TWindow3D::kRD).x, 1126.4f, 1e-2);
    EXPECT_NEAR(Corner(TWindow3D::kRD).y, 768.0f, 1e-2);
    mEditor->OnKeyUp('X');
    mEditor->OnKeyDown('Z', 0);
    Wheel(600, 600, false);
    EXPECT_NEAR(Corner(TWindow3D::kLD).z, -5.0f, 1e-4);
    EXPECT_FALSE(mEditor->OnMouseButton(TPoint(600, 600), 1));
}

TEST_F(Window3DEditorTest, DragMovesEveryCornerAndTheKeysResetFlipAndDump)
{
    EXPECT_TRUE(mEditor->OnMouseDown(TPoint(100, 100)));
    // The drag adds the mouse's movement of (10, -5): 1024 + 10 = 1034 and 768 - 5 = 763. The move
    // made after the button is released must add nothing.
    EXPECT_TRUE(mEditor->OnMouseMove(TPoint(110, 95)));
    EXPECT_TRUE(mEditor->OnMouseUp(TPoint(110, 95)));
    EXPECT_TRUE(mEditor->OnMouseMove(TPoint(300, 300)));
    EXPECT_EQ(Corner(TWindow3D::kRD).x, 1034.0f);
    EXPECT_EQ(Corner(TWindow3D::kRD).y, 763.0f);
    EXPECT_EQ(Corner(TWindow3D::kRD).z, 7.0f);
    EXPECT_EQ(mEditor->GetField(6)->GetText(), TString("1034.00"));

    EXPECT_TRUE(mEditor->OnKeyDown('Q', 0));
    // The reset acts on the release of R and goes to the flat default: the depth becomes 0, not
    // the 7 of the description.
    EXPECT_FALSE(mEditor->OnKeyUp('R'));
    EXPECT_EQ(Corner(TWindow3D::kRD).x, 1024.0f);
    EXPECT_EQ(Corner(TWindow3D::kRD).z, 0.0f);
    EXPECT_FALSE(mEditor->OnKeyUp('M'));
    EXPECT_TRUE(mQuad->IsMode3d());
    EXPECT_EQ(mEditor->GetLabel(5)->GetText(), TString("3D mode: 1"));

    TLogCapture log;
    EXPECT_TRUE(mEditor->OnKeyDown('S', 0));
    EXPECT_TRUE(log.Matching("TWindow3D: ").empty());
    EXPECT_FALSE(mEditor->OnKeyUp('S'));
    const std::vector<std::string> lines = log.Matching("");
    ASSERT_EQ(lines.size(), 26u);
    EXPECT_NE(lines[0].find("TWindow3D: lid"), std::string::npos);
    EXPECT_NE(lines[1].find("mode3d = true,"), std::string::npos);
    EXPECT_NE(lines[5].find("startRUX = 1024.00,"), std::string::npos);
    EXPECT_NE(lines[25].find("finishLDZ = 0.00,"), std::string::npos);
}

} // namespace
