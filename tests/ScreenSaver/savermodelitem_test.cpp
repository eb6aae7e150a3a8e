// The saver's model items: the description's model keys, the animation flags on the model's own
// clock, the model drawn mirrored over the design screen with its normals, bounds and highlight,
// clicks passing through, and the record's model part. The fixture model is a plate right of
// the centre facing the built-in camera, with one animation of two one-second takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreenSaver/savergame.h"
#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/saverscene3d.h"
#include "ScreenSaver/saverwindowtypes.h"
#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmakers.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tflavour.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/windowas.h"
#include "core/model/t3danimationinstance.h"
#include "core/model/teffectcodec.h"
#include "core/model/tmodelinstance.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "game/app/gamemain.h"
#include "game/base/gamecontext.h"
#include "game/base/tbuffer.h"
#include "game/minigames/tscene3d.h"
#include "game/scene/tgameitem.h"
#include "tests/support/daesupport.h"
#include "tests/support/flavoursupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/gamesupport.h"
#include "tests/support/recordsupport.h"
#include "tests/support/rendersupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Sixteen numbers with a space at the end, so that copies can be strung together into one list of
// floats.
const std::string kModelIdentity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";

// A white plate from x 0.3 to 1.5 and z -0.5 to 1.0 facing -y, wound both ways so that the
// mirrored drawing shows it too; its node swings through two takes of one second each.
std::string PlateDocument()
{
    // Four corners and one shared normal. The index list holds pairs of vertex and normal: the
    // triangles 0 1 2 and 0 2 3, then 0 2 1 and 0 3 2, which are the same two with the order
    // turned round. Without the second pair, back-face culling could drop the plate when the
    // mirrored view reverses the winding.
    const std::string geometry = "<library_geometries><geometry id=\"g\"><mesh>" +
        DaeFloatSource("pos", "0.3 0 -0.5 1.5 0 -0.5 1.5 0 1 0.3 0 1", 12, 3, "XYZ") +
        DaeFloatSource("nrm", "0 -1 0", 3, 3, "XYZ") +
        "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
        "<triangles count=\"4\" material=\"skin\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
        "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
        "<p>0 0 1 0 2 0 0 0 2 0 3 0 0 0 2 0 1 0 0 0 3 0 2 0</p></triangles></mesh></geometry>"
        "</library_geometries>";
    // A plain white diffuse surface. The lit plate then stands out from the black background, and
    // the coloured helper lines stand out from the plate.
    const std::string material =
        "<library_effects><effect id=\"fx\"><profile_COMMON><technique sid=\"t\"><lambert><diffuse>"
        "<color>1 1 1 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>"
        "<library_materials><material id=\"white\"><instance_effect url=\"#fx\"/></material>"
        "</library_materials>";
    // Three identity matrices, 48 numbers in all, one for each key time. The clock can run through
    // the animation while the plate keeps its place, so the drawings compared below do not depend
    // on the time.
    std::string matrices;
    for (int i = 0; i < 3; ++i)
        matrices += kModelIdentity;
    // Keys at 0, 1 and 2 seconds, which give the length of 2000 ms that the tests expect. The
    // channel's target has to match the node's id and transform below, or the animation would move
    // nothing.
    const std::string animation = "<library_animations><animation id=\"a\">" +
        DaeFloatSource("a-in", "0 1 2", 3, 1, "T") + DaeFloatSource("a-out", matrices, 48, 16, "M") +
        "<sampler id=\"a-sampler\"><input semantic=\"INPUT\" source=\"#a-in\"/>"
        "<input semantic=\"OUTPUT\" source=\"#a-out\"/></sampler>"
        "<channel source=\"#a-sampler\" target=\"plate/transform\"/></animation></library_animations>";
    // Ties the parts together: the node "plate" places the geometry and binds the symbol "skin" of
    // its triangles to the white material. The items ask for this node by name in
    // "plate.dae<plate>".
    const std::string scene =
        "<library_visual_scenes><visual_scene id=\"plate\"><node id=\"plate\" sid=\"plate\">"
        "<instance_geometry url=\"#g\"><bind_material><technique_common>"
        "<instance_material symbol=\"skin\" target=\"#white\"/></technique_common></bind_material>"
        "</instance_geometry></node></visual_scene></library_visual_scenes>"
        "<scene><instance_visual_scene url=\"#plate\"/></scene>";
    return DaeDocument(geometry + material + animation + scene);
}

// Gives null for a null window as well as for one of another class, so callers assert on the
// result once.
Saver::TGameItem* ModelItemOf(TWindow* window)
{
    return dynamic_cast<Saver::TGameItem*>(window);
}

class SaverModelItemTest : public TGameTest {
protected:
    // The effect codec and the asset makers have to be in place before an item names a model,
    // because the model is loaded through them. The file is written under "models/", the folder
    // that the items' model key leaves out.
    void SetUp() override
    {
        TGameTest::SetUp();
        mSounds = std::make_unique<TGameSounds>();
        InstallModelEffectCodec();
        InstallEngineAssetMakers();
        RegisterProgramWindowTypes(*mManager, {"GameItem", "Scene3D", "ImageWindow"});
        Saver::RegisterSaverWindowTypes(*mManager);
        WriteAsset("models/plate.dae", PlateDocument());
        mGame = dynamic_cast<Saver::TSaverGame*>(MakeGame());
        ASSERT_NE(mGame, nullptr);
    }
    // The asset maker and the object finder are registered outside the fixture and would outlive
    // it, so empty ones are put in their place before the base is torn down.
    void TearDown() override
    {
        mSounds.reset();
        RegisterAssetMaker(TAssetKind::kContainer, {});
        RegisterContainerObjectFinder({});
        TGameTest::TearDown();
        ShutdownGameSingletons();
    }
    // Makes an item with the plate as its model. The given fields are appended after a comma, so
    // callers pass at least one and start without a comma of their own.
    Saver::TGameItem* Model(const std::string& fields)
    {
        return ModelItemOf(MakeItemUnder(mGame, "model = 'plate.dae<plate>', " + fields));
    }
    // Frames of 20 ms, as everywhere in these tests: 125 of them are 2.5 s.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame(20);
    }
    // One frame with draw inside it; the back buffer's pixels.
    std::vector<uint32_t> DrawFrame(const std::function<void()>& draw)
    {
        // The order matters: the view's frame is begun before drawing, and the target is read
        // after EndDraw, when the picture is complete.
        TRenderer& renderer = mHarness.Renderer();
        TDx9View::Instance()->BeginFrame();
        // EXPECT and not ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(renderer.BeginDraw());
        draw();
        renderer.EndDraw();
        return mHarness.ReadTarget();
    }
    // The instance as the built-in camera sees it, not mirrored, at scale s.
    std::vector<uint32_t> DrawUnmirrored(TModelInstance& model, float s)
    {
        // Sets up the camera and the transform by hand instead of calling the item's DrawModel,
        // which makes the picture a reference independent of the item's mirroring.
        return DrawFrame([&] {
            TRenderer& renderer = mHarness.Renderer();
            // Starts from the far depth, so that depths left from an earlier picture cannot hide
            // the model.
            renderer.ClearDepth(1.0f);
            ASSERT_TRUE(renderer.Begin3d());
            // A field of view of a right angle, seen from 3 units in front of the plate along -y
            // with z pointing up.
            renderer.SetPerspective(0.1f, 100.0f, 3.1415927f / 2.0f, 0.0f);
            renderer.LookAt(TVec3(0.0f, -3.0f, 0.0f), TVec3(0.0f, 0.0f, 0.0f), TVec3(0.0f, 0.0f, 1.0f));
            renderer.SetWorldMatrix(TMat4());
            // Reset first, because the instance belongs to the item and may still carry the
            // transform of its last drawing; Scale would be applied on top of that.
            model.GetTransform().SetIdentity();
            // The factor has to agree with the one in the item's own drawing: the mirror test
            // expects both boxes to have the same width and height.
            model.GetTransform().Scale(0.852f * s, 0.852f * s, 0.852f * s);
            model.Draw();
            renderer.End3d();
        });
    }
    int Width() const { return mHarness.Width(); }
    int Height() const { return mHarness.Height(); }

    TFlavourScope mFlavour{&TFlavour::ScreenSaver()};
    // 64 by 48 has the same 4:3 shape as the 1024 by 768 design screen, so the picture is not
    // stretched.
    TRenderHarness mHarness{64, 48};
    std::unique_ptr<TGameSounds> mSounds;
    Saver::TSaverGame* mGame = nullptr;
};

// Masks off the top byte, so that alpha alone does not count as drawn. This relies on a black
// background.
bool Drawn(uint32_t pixel)
{
    return (pixel & 0xFFFFFFu) != 0;
}

// The drawn pixels' bounding box, edges inside.
struct TBox {
    // Starts inside out, with left and top beyond any pixel and right and bottom at -1, so the
    // first drawn pixel sets all four edges. A frame with nothing drawn leaves right smaller than
    // left.
    int mLeft = 1 << 20, mTop = 1 << 20, mRight = -1, mBottom = -1;
};

TBox BoxOf(const std::vector<uint32_t>& frame, int width, int height)
{
    TBox box;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The pixels lie row by row, so the one at x and y has index y * width + x.
            if (!Drawn(frame[static_cast<size_t>(y * width + x)]))
                continue;
            box.mLeft = std::min(box.mLeft, x);
            box.mRight = std::max(box.mRight, x);
            box.mTop = std::min(box.mTop, y);
            box.mBottom = std::max(box.mBottom, y);
        }
    }
    return box;
}

// Tells whether two pictures cover the same area, which equal boxes alone would not prove.
int CountDrawn(const std::vector<uint32_t>& frame)
{
    int count = 0;
    for (uint32_t pixel : frame)
        count += Drawn(pixel) ? 1 : 0;
    return count;
}

TEST_F(SaverModelItemTest, TheModelKeysMakeAFullScreenItemThatReadsNoPictureKeys)
{
    // The description mixes picture keys (x, y, image, state, unionName) with model keys. The
    // checks below show that the model's take effect and the others are left unread.
    Saver::TGameItem* plate = Model("name = 'plate', x = 40, y = 50, image = 'images/box.png', state = 3, "
                                    "unionName = 'gear', modelPos = {1, 2, 3}, scale = 2.5, normals = true");
    ASSERT_NE(plate, nullptr);
    ASSERT_TRUE(plate->HasModel());
    // The instance is named after the node in the angle brackets, not after the file.
    EXPECT_STREQ(plate->GetModelInstance()->GetName().CStr(), "plate");
    EXPECT_EQ(plate->GetModelInstance()->GetMeshDataList().size(), 1u);
    EXPECT_EQ(plate->GetName(), TString("plate"));
    TVec3 position;
    plate->GetModelPos(position);
    // x comes back with its sign turned while y and z stay as given: {1, 2, 3} is kept as (-1, 2,
    // 3).
    EXPECT_EQ(position.x, -1.0f);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_FLOAT_EQ(plate->GetScale(), 2.5f);
    EXPECT_TRUE(plate->DrawsNormals());
    // The whole design screen, in spite of the x and y given above.
    EXPECT_EQ(plate->GetRect(), TRect(0, 0, 1024, 768));
    EXPECT_EQ(plate->GetState(), 0u) << "no 2D key is read";
    EXPECT_TRUE(plate->GetImagePath().IsEmpty());
    EXPECT_TRUE(plate->GetUnionName().IsEmpty());
    // A model item has its clock from the start. Without a modelAnim key it stands still at 0.
    ASSERT_NE(plate->GetModelClock(), nullptr);
    EXPECT_TRUE(plate->GetModelClock()->IsPaused());
    EXPECT_EQ(plate->GetModelClock()->GetTime(), 0);
    EXPECT_TRUE(plate->GetModelAnimationName().IsEmpty());

    // A position needs exactly three numbers. With two or four the list is ignored as a whole and
    // the position stays at zero, not partly filled.
    for (const char* positions : {"{1, 2}", "{1, 2, 3, 4}"}) {
        Saver::TGameItem* other = Model(std::string("modelPos = ") + positions);
        ASSERT_NE(other, nullptr);
        other->GetModelPos(position);
        EXPECT_EQ(position.x, 0.0f) << positions;
        EXPECT_EQ(position.z, 0.0f) << positions;
    }
    // An empty model key makes an ordinary picture item, for which x and y count again.
    Saver::TGameItem* image = ModelItemOf(MakeItemUnder(mGame, "name = 'jar', model = '', x = 4, y = 5"));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->HasModel());
    EXPECT_EQ(image->GetRect().left, 4);
}

TEST_F(SaverModelItemTest, AnimationFlagsPickTheTakeTheLoopAndWhetherTheClockStarts)
{
    // Bit 0 picks the second take, bit 1 loops, bit 2 holds the clock. The first take runs from 0
    // to 2000 on the clock, the second from 2000 to 4000. After 2.5 s, flags 2 have wrapped round
    // to 500 and flags 3 to 2500, while flags 0 and 1 have stopped at the end of their take with
    // the clock paused.
    const struct {
        int mFlags;
        int32_t mStartMs;
        bool mRunning;
        // Where the clock stands 2.5 s later, within a tick.
        int32_t mLaterMs;
        bool mLaterPaused;
    } cases[] = {
        {2, 0, true, 500, false},
        {3, 2000, true, 2500, false},
        {4, 0, false, 0, true},
        {0, 0, true, 2000, true},
        {1, 2000, true, 4000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mFlags);
        Saver::TGameItem* plate = Model("modelAnim = { anim = 'plate', flags = " + std::to_string(c.mFlags) + " }");
        ASSERT_NE(plate, nullptr);
        EXPECT_EQ(plate->GetModelAnimationName(), TString("plate"));
        // The length is that of one take, in milliseconds here and in seconds below, whichever
        // take is chosen.
        EXPECT_EQ(plate->GetModelAnimationLengthMs(), 2000);
        EXPECT_FLOAT_EQ(plate->GetModelAnimationLength(), 2.0f);
        ASSERT_EQ(plate->GetModelInstance()->GetAnimations().size(), 1u);
        // A reference to the item's own clock, so it must not be used once the item is destroyed
        // at the end of the pass.
        const std::shared_ptr<TClock>& clock = plate->GetModelClock();
        EXPECT_EQ(clock->GetTime(), c.mStartMs);
        EXPECT_EQ(clock->IsPaused(), !c.mRunning);
        // 125 frames of 20 ms make the 2.5 s that the table assumes; the tolerance below is one
        // frame.
        Frames(125);
        EXPECT_NEAR(clock->GetTime(), c.mLaterMs, 20);
        EXPECT_EQ(clock->IsPaused(), c.mLaterPaused);
        // The item gets a frame in which to go away before the next case makes its own.
        mManager->SafeDestroyWindow(plate);
        Frame();
    }
}

TEST_F(SaverModelItemTest, TheSameAnimationWithOtherFlagsOnlyTakesTheFlags)
{
    Saver::TGameItem* plate = Model("modelAnim = { anim = 'plate', flags = 2 }");
    ASSERT_NE(plate, nullptr);
    Frames(10);
    // Held as a shared pointer on purpose: the first instance stays alive, so a new one could not
    // take its address and pass for it in the comparisons below.
    const std::shared_ptr<TAnimationInstance> first = plate->GetModelInstance()->GetAnimations().front();
    const int32_t before = plate->GetModelClock()->GetTime();
    EXPECT_NEAR(before, 200, 20);

    // The arguments after the name are the second take, looping and holding. With the hold the new
    // flags are taken over, but the clock is not touched.
    plate->SetModelAnimation("plate", true, false, true);
    EXPECT_TRUE(plate->IsModelSecondHalf());
    EXPECT_FALSE(plate->IsModelLooping());
    EXPECT_EQ(plate->GetModelInstance()->GetAnimations().front(), first) << "the same instance";
    // Still at about 200, a time inside the first take, although the second is now selected.
    EXPECT_EQ(plate->GetModelClock()->GetTime(), before);

    // The same call without the hold moves the clock to the start of the selected take and lets it
    // run.
    plate->SetModelAnimation("plate", true, false, false);
    EXPECT_EQ(plate->GetModelClock()->GetTime(), 2000) << "restarted in the second take";
    EXPECT_FALSE(plate->GetModelClock()->IsPaused());

    // An empty name or one without an animation changes nothing.
    plate->SetModelAnimation("", false, true, true);
    // Both refused calls ask for the first take with looping. The checks below find the second
    // take still selected, so not even the flags of a refused call are applied.
    plate->SetModelAnimation("nothing", false, true, true);
    EXPECT_EQ(plate->GetModelAnimationName(), TString("plate"));
    EXPECT_TRUE(plate->IsModelSecondHalf());
    EXPECT_EQ(plate->GetModelInstance()->GetAnimations().front(), first);
}

TEST_F(SaverModelItemTest, Start3DAnimationReadsTheTakeTheLoopAndTheHoldFromItsFlags)
{
    Saver::TGameItem* plate = Model("name = 'lamp', modelAnim = { anim = 'plate', flags = 2 }");
    ASSERT_NE(plate, nullptr);
    Frames(10);
    const int32_t before = plate->GetModelClock()->GetTime();
    // 5 is 1 + 4: the second take, no loop, and the clock left as it is.
    ASSERT_EQ(Eval("Start3DAnimation('lamp', 'plate', 5)"), "");
    EXPECT_TRUE(plate->IsModelSecondHalf());
    EXPECT_FALSE(plate->IsModelLooping());
    EXPECT_EQ(plate->GetModelClock()->GetTime(), before) << "bit 2 selects without starting";
    // 2 is the loop bit alone. Without bit 2 the clock is set to the start of the first take and
    // runs.
    ASSERT_EQ(Eval("Start3DAnimation('lamp', 'plate', 2)"), "");
    EXPECT_FALSE(plate->IsModelSecondHalf());
    EXPECT_TRUE(plate->IsModelLooping());
    EXPECT_EQ(plate->GetModelClock()->GetTime(), 0) << "restarted in the first take";
    EXPECT_FALSE(plate->GetModelClock()->IsPaused());
}

TEST_F(SaverModelItemTest, TheModelDrawsMirroredWithTheBuiltInCameraOrItsScenes)
{
    Saver::TGameItem* plate = Model("scale = 1.2");
    ASSERT_NE(plate, nullptr);
    const std::vector<uint32_t> drawn = DrawFrame([&] { plate->DrawModel(); });
    // The same instance at the same scale as the item's, so the two pictures differ in the
    // mirroring alone.
    const std::vector<uint32_t> plain = DrawUnmirrored(*plate->GetModelInstance(), 1.2f);
    const int count = CountDrawn(plain);
    // Guards the comparisons that follow: two empty pictures would agree with each other in almost
    // every one of them.
    ASSERT_GT(count, 40);
    // Left of the centre unmirrored (+x is to the camera's left), right of it as the item draws
    // it: the same box mirrored about the middle of the screen (within the device's half-pixel).
    const TBox seen = BoxOf(drawn, Width(), Height());
    const TBox reference = BoxOf(plain, Width(), Height());
    // First the sides are checked, each box lying wholly in its own half, and then that the boxes
    // match in height and width.
    EXPECT_LT(reference.mRight, Width() / 2);
    EXPECT_GT(seen.mLeft, Width() / 2);
    EXPECT_EQ(seen.mTop, reference.mTop);
    EXPECT_EQ(seen.mBottom, reference.mBottom);
    EXPECT_EQ(seen.mRight - seen.mLeft, reference.mRight - reference.mLeft);
    // In an exact mirror image column x moves to 63 - x, so the four edges add up to 2 * 63 = 126.
    // Twice the width is 128, and the tolerance of 3 covers that and one more pixel of rounding.
    EXPECT_NEAR(seen.mLeft + seen.mRight + reference.mLeft + reference.mRight, 2 * Width(), 3);
    EXPECT_EQ(CountDrawn(drawn), count);

    // A scene's camera from the other side shows it unmirrored; with the scene gone, the
    // built-in camera is back.
    TWindow* scene = MakeDialogUnder(mGame, "Scene3D { camParam = {3, 0, 3.1415927} }");
    ASSERT_NE(WindowAs<TScene3D>(scene), nullptr);
    plate->SetScene3D(WindowAs<TScene3D>(scene));
    const std::vector<uint32_t> behind = DrawFrame([&] { plate->DrawModel(); });
    // Counts the pixels drawn in both pictures. Nine tenths are enough, since the edges may fall
    // differently from the other side.
    int matching = 0;
    for (size_t i = 0; i < behind.size(); ++i)
        matching += Drawn(behind[i]) && Drawn(plain[i]) ? 1 : 0;
    EXPECT_GE(matching, count * 9 / 10);
    mManager->SafeDestroyWindow(scene);
    Frame();
    // The item must let go of a scene that is destroyed; a pointer kept here would dangle at the
    // next drawing.
    EXPECT_EQ(plate->GetScene3D(), nullptr);
    // The whole frame is compared with the first one, so no trace of the scene's camera may
    // remain.
    EXPECT_EQ(DrawFrame([&] { plate->DrawModel(); }), drawn);
}

TEST_F(SaverModelItemTest, NormalsBoundsAndTheHighlightDrawTheirLines)
{
    // A camera above and aside, so that the normals and the box show as lines.
    auto* scene = WindowAs<TScene3D>(MakeDialogUnder(mGame, "Scene3D { camParam = {3, 0.7, 0.5} }"));
    // Two items with the same model, scale and scene. They differ only in the normals key, so a
    // pixel that differs between their frames belongs to the normal lines.
    Saver::TGameItem* plate = Model("scale = 1.2");
    Saver::TGameItem* withNormals = Model("scale = 1.2, normals = true");
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(withNormals, nullptr);
    plate->SetScene3D(scene);
    withNormals->SetScene3D(scene);
    // Green is in bits 8 to 15 and red in bits 16 to 23. One channel has to be strong and the
    // other two weak, which rules out the white plate and its grey shades.
    const auto green = [](uint32_t p) { return (p >> 8 & 0xFF) > 150 && (p >> 16 & 0xFF) < 100 && (p & 0xFF) < 100; };
    const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100; };
    // The picture all later frames are measured against, taken before any helper lines are
    // switched on.
    const std::vector<uint32_t> bare = DrawFrame([&] { plate->DrawModel(); });
    ASSERT_GT(CountDrawn(bare), 40);
    // The pixels a frame changes against the bare model, and how many of them pass a test.
    const auto changed = [&](const std::vector<uint32_t>& frame, const std::function<bool(uint32_t)>& test) {
        // A pixel counts if it differs from the bare picture and also passes the colour test, so
        // the model's own surface does not add to the number.
        int count = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            count += frame[i] != bare[i] && test(frame[i]) ? 1 : 0;
        return count;
    };
    const auto any = [](uint32_t) { return true; };

    // The lines run from green at the vertex to red at the tip, so both colours must turn up among
    // the changed pixels.
    const std::vector<uint32_t> normals = DrawFrame([&] { withNormals->DrawModel(); });
    EXPECT_GT(changed(normals, green), 0) << "green at the vertex";
    EXPECT_GT(changed(normals, red), 0) << "red at the tip";

    // The plain bounds change some pixels but bring in no green, which is what sets them apart
    // from the highlighted ones below.
    plate->SetShowBounds(true);
    const std::vector<uint32_t> bounds = DrawFrame([&] { plate->DrawModel(); });
    EXPECT_GT(changed(bounds, any), 0);
    EXPECT_EQ(changed(bounds, green), 0);

    // Set on top of the bounds, which stay on. The box turns green and covers more pixels than
    // before.
    plate->SetHighlight(true);
    const std::vector<uint32_t> highlighted = DrawFrame([&] { plate->DrawModel(); });
    EXPECT_GT(changed(highlighted, green), 0);
    EXPECT_GT(changed(highlighted, any), changed(bounds, any)) << "the faces are crossed too";

    // The highlight is still set here. Without the bounds it has no box to colour, so the frame
    // equals the bare one pixel for pixel.
    plate->SetShowBounds(false);
    EXPECT_EQ(DrawFrame([&] { plate->DrawModel(); }), bare) << "the highlight alone draws nothing";
}

TEST_F(SaverModelItemTest, ClicksPassThroughAModelItem)
{
    Saver::TGameItem* plate = Model("name = 'plate'");
    ASSERT_NE(plate, nullptr);
    // Both values of the global are tried, since the answer of a model item must not depend on it.
    for (bool captured : {false, true}) {
        // The input block is the image items': a model item answers first.
        gScreenMouseCaptured = captured;
        // The point lies inside the item's rectangle, which fills the screen, so the refusal is
        // not due to a missed hit.
        EXPECT_FALSE(plate->OnMouseDown(TPoint(120, 120)));
        EXPECT_FALSE(plate->OnMouseUp(TPoint(120, 120)));
        EXPECT_FALSE(plate->OnMouseMove(TPoint(120, 120)));
    }
    // A global, so it is put back for the tests that run after this one.
    gScreenMouseCaptured = false;
}

TEST_F(SaverModelItemTest, RecordsCarryTheModelClockAndAnimation)
{
    const struct {
        const char* mWhat;
        bool mPause;
    } cases[] = {{"playing", false}, {"paused", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mWhat);
        // The source is in the second take and loops. The copy has another scale and no animation,
        // so whatever it shows afterwards came out of the record.
        Saver::TGameItem* plate = Model("modelAnim = { anim = 'plate', flags = 3 }");
        Saver::TGameItem* copy = Model("scale = 2");
        ASSERT_NE(plate, nullptr);
        ASSERT_NE(copy, nullptr);
        // 300 ms into the second take, so the saved time is about 2300 and cannot be confused with
        // the start of either take.
        Frames(15);
        if (c.mPause)
            plate->GetModelClock()->Pause();
        const int32_t saved = plate->GetModelClock()->GetTime();
        TBuffer record;
        plate->Serialize(record);
        // Writing leaves the position at the end of the record; reading has to begin at the front
        // again.
        record.SetPosition(0);
        ASSERT_TRUE(copy->Deserialize(record));
        // The reader has to use up exactly what the writer produced, or a record following in the
        // same buffer would be read from the wrong place.
        EXPECT_EQ(record.GetBytesLeft(), 0);
        EXPECT_EQ(copy->GetModelAnimationName(), TString("plate"));
        EXPECT_TRUE(copy->IsModelSecondHalf());
        EXPECT_TRUE(copy->IsModelLooping());
        // Compared before another frame runs, so the time must be exactly the saved one.
        EXPECT_EQ(copy->GetModelClock()->GetTime(), saved);
        EXPECT_EQ(copy->GetModelClock()->IsPaused(), c.mPause);
        Frames(5);
        // The restored clock goes on by itself if it was running when saved, and stays where it is
        // if it was paused.
        EXPECT_EQ(copy->GetModelClock()->GetTime() > saved, !c.mPause) << "and its task ticks";
        // Two more seconds would carry the running clock from about 2400 to 4400, past the take's
        // end at 4000. Staying below shows that the loop flag was restored and works.
        Frames(100);
        EXPECT_LT(copy->GetModelClock()->GetTime(), 4000) << "looping in the second take";
        mManager->SafeDestroyWindow(plate);
        mManager->SafeDestroyWindow(copy);
        Frame();
    }
}

TEST_F(SaverModelItemTest, ModelAndImageRecordsCrossAndEveryPrefixIsRefused)
{
    Saver::TGameItem* plate = Model("modelAnim = { anim = 'plate', flags = 2 }");
    // Given a count of 3, which serves below as the sign that its record has arrived in the other
    // item.
    Saver::TGameItem* jar = ModelItemOf(MakeItemUnder(mGame, "name = 'jar', x = 10, y = 10, state = 1, count = 3"));
    ASSERT_NE(plate, nullptr);
    ASSERT_NE(jar, nullptr);
    Frames(10);

    // The plate's record into an image item and the jar's into a model item, one buffer: each
    // reads exactly its record; the model part is not applied to an image item.
    TBuffer record;
    // The two records lie one behind the other. The reading order below matches the writing order,
    // so each one goes to an item of the other kind.
    plate->Serialize(record);
    jar->Serialize(record);
    record.SetPosition(0);
    Saver::TGameItem* image = ModelItemOf(MakeItemUnder(mGame, "name = 'image', x = 10, y = 10"));
    Saver::TGameItem* model = Model("name = 'model'");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(image->Deserialize(record));
    // The model part has been read past, but it turns the picture item into no model item and
    // gives it no animation.
    EXPECT_FALSE(image->HasModel());
    EXPECT_TRUE(image->GetModelAnimationName().IsEmpty());
    ASSERT_TRUE(model->Deserialize(record));
    // Both records are used up to the last byte, even though each was read by the other kind of
    // item.
    EXPECT_EQ(record.GetBytesLeft(), 0);
    EXPECT_EQ(model->GetCount(), 3);
    EXPECT_TRUE(model->GetModelAnimationName().IsEmpty()) << "no model part saved";
    // A record without a model part leaves the clock in its first state, not running.
    EXPECT_TRUE(model->GetModelClock()->IsPaused());

    TBuffer whole;
    plate->Serialize(whole);
    // Reads each shortened copy of the record into the model item. Every one must be refused with
    // the given message, so a cut in any field is noticed.
    ASSERT_TRUE(EveryPrefixIsRefused(
        whole, [&](TBuffer& prefix) { return model->Deserialize(prefix); }, "is short or damaged"));
    // A refused record must not be applied in part: the animation's name has not come through from
    // any of the prefixes.
    EXPECT_TRUE(model->GetModelAnimationName().IsEmpty());
}

// The saver's 3D scene: its model items, the editor's keys and the object drags.
class SaverScene3DTest : public SaverModelItemTest {
protected:
    // A scene beside count model items under a dialog, collected.
    Saver::TScene3D* SceneWith(int count)
    {
        // The items and the scene are siblings under one dialog, where CollectObjects looks for
        // them.
        TWindow* dialog = MakeDialogUnder(mGame, "ImageWindow { name = 'room', x = 0, y = 0 }");
        for (int i = 0; i < count; ++i)
            ModelItemOf(MakeItemUnder(dialog, "model = 'plate.dae<plate>', name = 'p" + std::to_string(i) + "'"));
        // An image item is no object.
        MakeItemUnder(dialog, "name = 'jar', x = 1, y = 1");
        // Made after the items, and CollectObjects is called last, when all of them exist. If the
        // window is not the saver's scene the result is null, which the callers check.
        auto* scene = dynamic_cast<Saver::TScene3D*>(MakeDialogUnder(dialog, "Scene3D { camParam = {3, 0, 0} }"));
        if (scene != nullptr)
            scene->CollectObjects();
        return scene;
    }
};

TEST_F(SaverScene3DTest, AtMost1024ModelItemsAreCollectedAndLinkedToTheScene)
{
    // Six more than the limit, so the cut can be seen.
    Saver::TScene3D* scene = SceneWith(1030);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetObjectCount(), 1024);
    // 1023 is the last valid index; the one after it gives null instead of reading past the end.
    ASSERT_NE(scene->GetItem(1023), nullptr);
    // The saver's scene derives from the game's class of the same name, and the item keeps the
    // base pointer, hence the cast.
    EXPECT_EQ(scene->GetItem(1023)->GetScene3D(), static_cast<::TScene3D*>(scene));
    EXPECT_EQ(scene->GetItem(1024), nullptr);
}

// A model that does not load leaves an item with no model: it says so once, the scene does not
// take it as an object (its editor cannot select it), and it still takes no clicks.
TEST_F(SaverScene3DTest, AModelThatDoesNotLoadIsSaidOnceAndIsNoObjectOfTheScene)
{
    TWindow* dialog = MakeDialogUnder(mGame, "ImageWindow { name = 'room', x = 0, y = 0 }");
    // Opened before the item is made, because the message comes while the model is being loaded.
    TLogCapture log;
    Saver::TGameItem* missing = ModelItemOf(MakeItemUnder(dialog, "model = 'nosuch.dae<x>', name = 'ghost'"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(log.Matching("nosuch.dae").size(), 1u);
    // The two answers differ on purpose: no model was loaded, but the description asked for one.
    // That keeps the item from being treated as an ordinary picture item.
    EXPECT_FALSE(missing->HasModel());
    EXPECT_TRUE(missing->IsModelDescribed());
    ModelItemOf(MakeItemUnder(dialog, "model = 'plate.dae<plate>', name = 'plate'"));
    auto* scene = dynamic_cast<Saver::TScene3D*>(MakeDialogUnder(dialog, "Scene3D { camParam = {3, 0, 0} }"));
    ASSERT_NE(scene, nullptr);
    scene->CollectObjects();
    // Fatal on a mismatch, since the next line reads item 0. The failed item was made first and
    // still takes up no index.
    ASSERT_EQ(scene->GetObjectCount(), 1);
    EXPECT_EQ(scene->GetItem(0)->GetName(), TString("plate"));
    EXPECT_FALSE(missing->OnMouseDown(TPoint(120, 120)));
    EXPECT_FALSE(missing->OnMouseUp(TPoint(120, 120)));
    // Drawing without a model must neither fail nor try the load again; the count of messages
    // below is still 1.
    missing->Draw();
    EXPECT_EQ(log.Matching("nosuch.dae").size(), 1u);
}

TEST_F(SaverScene3DTest, TheEditorKeysShowBoundsHighlightTheSelectionAndRestartIt)
{
    Saver::TScene3D* scene = SceneWith(2);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->GetObjectCount(), 2);
    Saver::TGameItem* first = scene->GetItem(0);
    Saver::TGameItem* second = scene->GetItem(1);
    EXPECT_FALSE(scene->OnKeyDown('C', 0)) << "the editor is off";

    // Switching the editor on shows the bounds of both objects, before either one is selected.
    scene->ToggleEditor();
    EXPECT_TRUE(scene->IsEditorOn());
    EXPECT_TRUE(first->IsShowingBounds());
    EXPECT_TRUE(second->IsShowingBounds());

    // Tab moves the selection on by one, then past the last object to none at all (-1), and after
    // that back to the first. The highlight moves with it.
    const struct {
        int mSelected;
        bool mFirst, mSecond;
    } tabs[] = {{0, true, false}, {1, false, true}, {-1, false, false}, {0, true, false}};
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.mSelected);
        // 9 is the code of the Tab key.
        EXPECT_TRUE(scene->OnKeyDown(9, 0));
        EXPECT_EQ(scene->GetSelectedObject(), tab.mSelected);
        EXPECT_EQ(first->IsHighlighted(), tab.mFirst);
        EXPECT_EQ(second->IsHighlighted(), tab.mSecond);
    }

    // "P" restarts the selected item's animation from its take's start.
    first->SetModelAnimation("plate", true, true, true);
    // In the middle of the second take, so a restart can be told from a clock left alone (3000)
    // and from a jump to the first take (0).
    first->GetModelClock()->SetTime(3000);
    EXPECT_TRUE(scene->OnKeyDown('P', 0));
    EXPECT_EQ(first->GetModelClock()->GetTime(), 2000);
    EXPECT_FALSE(first->GetModelClock()->IsPaused());

    // With the editor on the same key is taken and closes it, which also hides the bounds again.
    EXPECT_TRUE(scene->OnKeyDown('C', 0));
    EXPECT_FALSE(scene->IsEditorOn());
    EXPECT_FALSE(first->IsShowingBounds());
    EXPECT_FALSE(second->IsShowingBounds());

    // An item gone leaves a hole the keys step over.
    scene->ToggleEditor();
    mManager->SafeDestroyWindow(first);
    Frame();
    // The later items keep their indexes when one is destroyed, so index 0 gives null. Code that
    // walks the objects has to expect that.
    EXPECT_EQ(scene->GetItem(0), nullptr);
    // The key is still taken when the place of the first item is empty.
    EXPECT_TRUE(scene->OnKeyDown('P', 0));
    // A single Tab reaches the second item and does not stop at the empty place.
    EXPECT_TRUE(scene->OnKeyDown(9, 0));
    EXPECT_TRUE(second->IsHighlighted());
}

TEST_F(SaverScene3DTest, DragsScaleTheSelectedItemPanItAlongTheViewOrLiftIt)
{
    Saver::TScene3D* scene = SceneWith(1);
    ASSERT_NE(scene, nullptr);
    Saver::TGameItem* plate = scene->GetItem(0);
    ASSERT_NE(plate, nullptr);
    // Set before the drags so that the zoom has a known start. The editor must be on and the item
    // selected for a drag to act on it.
    plate->SetModelScale(0.5f);
    scene->ToggleEditor();
    ASSERT_TRUE(scene->OnKeyDown(9, 0));
    // The panel's lines are read by index: 1 holds the name and 3 the scale.
    EXPECT_EQ(scene->SelectedObjectLines()[1], TString(" name: \"p0\""));
    EXPECT_EQ(scene->SelectedObjectLines()[3], TString(" Scale: 0.500"));
    // The camera 3 before the target along -y: view (0, 3, 0), its side view x z = (3, 0, 0).
    const struct {
        const char* mWhat;
        int32_t mModifiers;
        float mScale;
        TVec3 mPosition;
    } drags[] = {
        {"zoom", 1, 0.48f, TVec3(0.0f, 0.0f, 0.0f)},
        {"pan", 0, 0.48f, TVec3(-3.0f * 10.0f / 500.0f, -3.0f * 20.0f / 500.0f, 0.0f)},
        {"lift", 4, 0.48f, TVec3(-3.0f * 10.0f / 500.0f, -3.0f * 20.0f / 500.0f, -20.0f / 500.0f)},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.mWhat);
        // A key event with code 0 presses no key of its own; it just passes the modifiers, which
        // choose what the next drag does.
        EXPECT_TRUE(scene->OnKeyDown(0, drag.mModifiers));
        ASSERT_TRUE(scene->OnMouseDown(TPoint(100, 100)));
        EXPECT_TRUE(scene->OnMouseMove(TPoint(110, 120)));
        EXPECT_TRUE(scene->OnMouseUp(TPoint(110, 120)));
        // Checked after every drag, so a pan or a lift that also changed the scale would be
        // caught.
        EXPECT_NEAR(plate->GetScale(), drag.mScale, 1e-5f);
        // The editor's panel shows the item's own scale.
        EXPECT_EQ(scene->SelectedObjectLines()[3], TString::Format(" Scale: %.3f", static_cast<double>(drag.mScale)));
        TVec3 position;
        plate->GetModelPos(position);
        EXPECT_NEAR(position.x, drag.mPosition.x, 1e-5f);
        EXPECT_NEAR(position.y, drag.mPosition.y, 1e-5f);
        EXPECT_NEAR(position.z, drag.mPosition.z, 1e-5f);
        // Shift's zoom ends with its key; the pan mode stays.
        scene->OnKeyUp(static_cast<int8_t>(135));
    }
}

} // namespace
