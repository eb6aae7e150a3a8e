// The 3D scene window built by a script: its camera from the description, the editor's orbit,
// pan and zoom with their limits, its keys, its silence while the editor is off, its drawing,
// and the spider that collects scene windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/foundation/tcolor.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "game/minigames/minigameservices.h"
#include "game/minigames/tscene3d.h"
#include "game/ui/tgameitem3d.h"
#include "tests/support/gamesupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Scenes are built by evaluating a script dialog, then driven by calling their mouse, key and draw
// handlers directly, with no event loop between. MakeScene supplies the scene, Drag turns a pixel
// offset into a press, one move and a release, and ExpectVec compares camera vectors within kNear.
// Input is taken only after ToggleEditor, and the last mode key decides whether a drag pans,
// orbits or zooms, so the order of calls within a test matters. The last two tests leave the
// camera alone and check the spider and the scale of 3D items.
constexpr float kNear = 1e-4f;

class Scene3DTest : public TGameTest {
protected:
    void SetUp() override
    {
        TGameTest::SetUp();
        // Goes after the base SetUp because it dereferences mManager; the scripts below name the
        // Scene3D type.
        WispTest::RegisterProgramWindowTypes(*mManager, {"Scene3D"});
    }

    // The keys are pasted straight after "h = 20", so a non-empty string must begin with a comma.
    // Returns null when the window is missing or of another class, hence the callers' ASSERT_NE.
    TScene3D* MakeScene(const std::string& keys = "")
    {
        EXPECT_EQ(Eval("MakeDialog { Window { name = 'closeup', x = 100, y = 50, w = 400, h = 300, "
                       "  Scene3D { name = 'lantern', x = 7, y = 9, w = 20, h = 20" +
                       keys + " } } }"),
                  "");
        // The lookup goes by "Scene3D", not by the 'lantern' of the script. The class check has to
        // come before the static_cast.
        TWindow* found = mScreen->FindByName("Scene3D");
        return found != nullptr && found->IsKindOf(TScene3D::GetClassId()) ? static_cast<TScene3D*>(found) : nullptr;
    }
    // A failed ASSERT here leaves only Drag; the calling test runs on. The press needs the editor
    // on, or OnMouseDown answers false.
    void Drag(TScene3D& scene, int dx, int dy)
    {
        ASSERT_TRUE(scene.OnMouseDown(TPoint(500, 400)));
        EXPECT_TRUE(scene.OnMouseMove(TPoint(500 + dx, 400 + dy)));
        ASSERT_TRUE(scene.OnMouseUp(TPoint(500 + dx, 400 + dy)));
    }
};

void ExpectVec(const TVec3& actual, const TVec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kNear);
    EXPECT_NEAR(actual.y, expected.y, kNear);
    EXPECT_NEAR(actual.z, expected.z, kNear);
}

TEST_F(Scene3DTest, TheDescriptionSetsTheCamera)
{
    // A camParam is distance, elevation, azimuth, with angles in radians. The target's x is
    // mirrored on the way in: {1, 2, 3} becomes (-1, 2, 3), while the panel line still prints 1. A
    // list of two numbers is dropped whole and the defaults stand. In the last row, distance 2 at
    // 30 degrees of elevation puts the camera 2 cos 30 = sqrt(3) back along y and 2 sin 30 = 1
    // down, from a target at y = 1.
    const struct {
        const char* mKeys;
        TVec3 mTarget;
        TVec3 mCamera;
        float mFov;
        const char* mTargetLine;
    } cases[] = {
        {"", TVec3(0, 0, 0), TVec3(0, -3, 0), 90.0f, " camTarget: [0.000,0.000,0.000]"},
        {", camTarget = {1, 2, 3}", TVec3(-1, 2, 3), TVec3(-1, -1, 3), 90.0f, " camTarget: [1.000,2.000,3.000]"},
        {", camTarget = {1, 2}, camParam = {3, 0}", TVec3(0, 0, 0), TVec3(0, -3, 0), 90.0f,
         " camTarget: [0.000,0.000,0.000]"},
        {", camParam = {3, 0, 0}, fov = 60", TVec3(0, 0, 0), TVec3(0, -3, 0), 60.0f, " camTarget: [0.000,0.000,0.000]"},
        // Azimuth turns about z, elevation about x.
        {", camParam = {2, 0, 1.5707963267949}", TVec3(0, 0, 0), TVec3(2, 0, 0), 90.0f,
         " camTarget: [0.000,0.000,0.000]"},
        {", camParam = {2, 0.52359877559830, 0}, camTarget = {0, 1, 0}", TVec3(0, 1, 0),
         TVec3(0, 1 - std::sqrt(3.0f), -1), 90.0f, " camTarget: [0.000,1.000,0.000]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mKeys);
        TScene3D* scene = MakeScene(c.mKeys);
        ASSERT_NE(scene, nullptr);
        // The scene covers the whole 1024 x 768 screen whatever x, y, w and h the script gave.
        EXPECT_EQ(scene->GetRect(), TRect(0, 0, 1024, 768));
        EXPECT_FALSE(scene->IsEditorOn());
        ExpectVec(scene->GetCameraTarget(), c.mTarget);
        ExpectVec(scene->GetCameraPosition(), c.mCamera);
        EXPECT_EQ(scene->GetFieldOfView(), c.mFov);
        EXPECT_STREQ(scene->PanelLines()[3].CStr(), c.mTargetLine);
        // The whole dialog window goes, and at once, so that the next case's search by name cannot
        // meet this scene again.
        mManager->SafeDestroyWindow(scene->GetParent());
        mManager->DestroyPendingWindows();
    }
}

TEST_F(Scene3DTest, WithTheEditorOffNothingIsTaken)
{
    TScene3D* scene = MakeScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->OnMouseDown(TPoint(1, 1)));
    EXPECT_FALSE(scene->OnMouseMove(TPoint(200, 200)));
    EXPECT_FALSE(scene->OnMouseUp(TPoint(1, 1)));
    // The same key closes the editor further down, but it does not open it.
    EXPECT_FALSE(scene->OnKeyDown('C', 0));
    EXPECT_FALSE(scene->OnKeyUp(static_cast<int8_t>(135)));
    ExpectVec(scene->GetCameraPosition(), TVec3(0, -3, 0));

    // The panel's text is ready even while the editor is off; a selection of -1 reads as "none".
    const char* const panel[] = {
        "3D scene editor active.",        "Camera:",  " fov: 90.0", " camTarget: [0.000,0.000,0.000]",
        " camParam: [3.000,0.000,0.000]", "Objects:", " count: 0",  " selected: none"};
    for (size_t i = 0; i < std::size(panel); ++i)
        EXPECT_STREQ(scene->PanelLines()[i].CStr(), panel[i]);

    scene->ToggleEditor();
    EXPECT_FALSE(scene->OnMouseMove(TPoint(5, 5))) << "no drag: the move is not the editor's";
    EXPECT_TRUE(scene->OnKeyDown(9, 0));
    EXPECT_EQ(scene->GetSelectedObject(), -1) << "Tab with no objects";
    // Closing the editor still counts as taking the key, so the answer is true although the editor
    // is off afterwards.
    EXPECT_TRUE(scene->OnKeyDown('C', 0));
    EXPECT_FALSE(scene->IsEditorOn());
}

TEST_F(Scene3DTest, OrbitPanAndZoomKeepTheirLimits)
{
    TScene3D* scene = MakeScene(", camParam = {3, 0, 0}");
    ASSERT_NE(scene, nullptr);
    scene->ToggleEditor();

    // Pan (the start mode): the target moves in the view's plane, the camera with it.
    Drag(*scene, 100, 100);
    // A pixel pans by 0.001 here: 100 pixels right and down give 0.1 on x and on z. The camera
    // shifts by the same amount, so the distance stays 3.
    ExpectVec(scene->GetCameraTarget(), TVec3(0.1f, 0, 0.1f));
    ExpectVec(scene->GetCameraPosition(), TVec3(0.1f, -3, 0.1f));

    // Alt: orbit, each angle held inside its open interval.
    ASSERT_TRUE(scene->OnKeyDown(0, 4));
    // The rows run in sequence, each from the angles the row before left. A pixel turns 0.01
    // radian, and dragging up raises the elevation: 50 and -20 give 0.5 and 0.2. The next row
    // would reach 4.5 and 2.2 and is held at both limits. The excess is not remembered: the last
    // row moves exactly 1.0 back from the lower limits.
    const struct {
        int mDx;
        int mDy;
        float mAzimuth;
        float mElevation;
    } orbits[] = {
        {50, -20, 0.5f, 0.2f},
        {400, -200, TScene3D::kAzimuthHeld, TScene3D::kElevationHeld},
        {-800, 400, -TScene3D::kAzimuthHeld, -TScene3D::kElevationHeld},
        {100, -100, -TScene3D::kAzimuthHeld + 1.0f, -TScene3D::kElevationHeld + 1.0f},
    };
    for (const auto& orbit : orbits) {
        Drag(*scene, orbit.mDx, orbit.mDy);
        EXPECT_NEAR(scene->GetAzimuth(), orbit.mAzimuth, kNear) << orbit.mDx;
        EXPECT_NEAR(scene->GetElevation(), orbit.mElevation, kNear) << orbit.mDy;
    }

    // Shift: zoom, never onto the target; its key-up ends the zoom.
    ASSERT_TRUE(scene->OnKeyDown(0, 1));
    Drag(*scene, 0, 500);
    // 500 pixels add 1 to the starting 3. The next drag would take off 10 and end at -6, so the
    // distance stops at exactly kMinDistance.
    EXPECT_NEAR(scene->GetDistance(), 4.0f, kNear);
    Drag(*scene, 0, -5000);
    EXPECT_EQ(scene->GetDistance(), TScene3D::kMinDistance);
    ASSERT_TRUE(scene->OnKeyUp(static_cast<int8_t>(135)));
    // Taken after the zooms, so that any change in z can come only from the drag that follows.
    const TVec3 target = scene->GetCameraTarget();
    Drag(*scene, 0, 500);
    EXPECT_EQ(scene->GetDistance(), TScene3D::kMinDistance) << "Shift's key-up leaves pan mode";
    EXPECT_NE(scene->GetCameraTarget().z, target.z);
}

TEST_F(Scene3DTest, TheEditorDrawsOnlyWhenOn)
{
    TScene3D* scene = MakeScene(", camParam = {3, 0.5, 0.3}");
    ASSERT_NE(scene, nullptr);
    TRenderHarness harness(1024, 768);
    // Each call draws a complete frame over opaque black, so a pixel other than 0xFF000000 was put
    // there by the scene. The pixels come back row by row, 1024 to a row: (x, y) is at y * 1024 +
    // x.
    const auto draw = [&] {
        TDx9View::Instance()->BeginFrame();
        EXPECT_TRUE(harness.Renderer().BeginDraw());
        harness.Renderer().FillRect(TRect(0, 0, 1024, 768), TColor(0.0f, 0.0f, 0.0f, 1.0f));
        scene->Draw();
        harness.Renderer().EndDraw();
        return harness.ReadTarget();
    };
    const auto count = [](const std::vector<uint32_t>& pixels, const std::function<bool(uint32_t)>& test) {
        int n = 0;
        for (uint32_t pixel : pixels)
            n += test(pixel) ? 1 : 0;
        return n;
    };
    const std::vector<uint32_t> off = draw();
    EXPECT_EQ(count(off, [](uint32_t p) { return p != 0xFF000000u; }), 0);

    scene->ToggleEditor();
    const std::vector<uint32_t> on = draw();
    // The panel: white over black inside (5, 5)-(205, 119).
    const uint32_t panel = on.at(60 * 1024 + 150);
    EXPECT_GE(panel & 0xFF, 0xC0u) << std::hex << panel;
    EXPECT_EQ(on.at(300 * 1024 + 300) & 0xFF, on.at(300 * 1024 + 300) >> 16 & 0xFF) << "the grid is grey";
    // The low 16 bits are compared as one number with green on top, so green decides: 0x3FFF
    // passes, 0x4100 does not.
    EXPECT_GT(count(on, [](uint32_t p) { return (p >> 16 & 0xFF) > 0x80 && (p & 0xFFFF) < 0x4040; }), 20)
        << "the red x axis";
    // Shifted by 8, red is on top of green, and red decides in the same way.
    EXPECT_GT(count(on, [](uint32_t p) { return (p & 0xFF) > 0x80 && (p >> 8 & 0xFFFF) < 0x4040; }), 20)
        << "the blue z axis";
}

TEST_F(Scene3DTest, TheSceneSpiderKeepsTheFirst1024)
{
    // The holder gets 700 scenes of its own and then a child window with 800 more, 1500 in all.
    ASSERT_EQ(
        Eval("local outer = { name = 'holder', x = 0, y = 0, w = 10, h = 10 } "
             "local inner = { name = 'inner', x = 0, y = 0, w = 10, h = 10 } "
             "for i = 1, 700 do outer[#outer + 1] = Scene3D { name = 's' .. i, x = 0, y = 0, w = 1, h = 1 } end "
             "for i = 701, 1500 do inner[#inner + 1] = Scene3D { name = 's' .. i, x = 0, y = 0, w = 1, h = 1 } end "
             "outer[#outer + 1] = Window(inner) "
             "MakeDialog { Window(outer) }"),
        "");
    TWindow* holder = mScreen->FindByName("holder");
    ASSERT_NE(holder, nullptr);
    Enum3DScenesSpider spider;
    holder->WalkChildren(spider);
    // More than the holder's own 700, so the walk went down into the inner window; it took 324
    // there and then stopped adding.
    EXPECT_EQ(spider.GetCount(), 1024);
    for (int i = 0; i < spider.GetCount(); ++i)
        ASSERT_TRUE(spider.Get(i)->IsKindOf(TScene3D::GetClassId()));

    TScene3D* scene = spider.Get(0);
    // Collecting in a scene without children leaves the count at zero.
    scene->CollectObjects();
    EXPECT_EQ(scene->GetObjectCount(), 0);
}

} // namespace

namespace {

// The editor's scale of a selected object is the 3D item's model scale, even on every axis; a
// window that is no 3D item answers 1 and takes nothing.
TEST_F(Scene3DTest, TheItemScaleIsTheModelScaleOfA3DItem)
{
    TGameItem3D item;
    item.ModelScale() = TVec3(2.0f, 3.0f, 4.0f);
    // With uneven axes the answer is the x scale, 2 out of (2, 3, 4); setting writes all three.
    EXPECT_EQ(GetItem3DScale(&item), 2.0f);
    SetItem3DScale(&item, 0.5f);
    EXPECT_EQ(item.ModelScale().x, 0.5f);
    EXPECT_EQ(item.ModelScale().y, 0.5f);
    EXPECT_EQ(item.ModelScale().z, 0.5f);
    TWindow plain;
    SetItem3DScale(&plain, 7.0f);
    EXPECT_EQ(GetItem3DScale(&plain), 1.0f);
    // A null window is accepted and answers 1, like a window of another kind.
    EXPECT_EQ(GetItem3DScale(nullptr), 1.0f);
}

} // namespace
