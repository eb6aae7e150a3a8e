// The 3D item window: the description's forms of rotation, scale and position, the default
// projection over the window's pixels, the record across a save and a load, and the sample
// lantern drawn by two windows that each clear the depth buffer (pixels).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/tenginemakers.h"
#include "core/foundation/tassetmakers.h"
#include "core/model/tcontainerfile.h"
#include "core/model/teffectcodec.h"
#include "core/model/tmodelinstance.h"
#include "core/render/ttexture.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/ui/tgameitem3d.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/logsupport.h"
#include "tests/support/modelsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Turns degrees into the radians that RotateZ takes; descriptions and script functions give their
// angles in degrees.
constexpr float kPi = 3.1415927f;

::testing::AssertionResult NearVector(const TVec3& actual, const TVec3& expected)
{
    // Each component may be off by less than 1e-4, enough for the rounding of sines and cosines. A
    // NaN fails every comparison and so counts as a mismatch.
    const float e = 1e-4f;
    if (std::abs(actual.x - expected.x) < e && std::abs(actual.y - expected.y) < e &&
        std::abs(actual.z - expected.z) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The bytes a window would save. Comparing two records compares the saved state of two windows
// without naming its fields.
std::vector<uint8_t> RecordOf(TWindowRGBA* window)
{
    TBuffer buffer;
    window->Serialize(buffer);
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Builds item windows from short pieces of description, so that a test states just the keys it is
// about.
class GameItem3DTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem3D"});
    }
    void TearDown() override
    {
        // The base takes the windows down first; the game's singletons go after it.
        TGameDrawTest::TearDown();
        ShutdownGameSingletons();
    }
    // The keys are put in after the last fixed field, so a piece that is not empty has to begin
    // with a comma. Windows that live side by side in one test need different names to be found
    // by. The cast is unchecked because the description itself fixes the type.
    TGameItem3D* Make(const std::string& keys, const char* name = "item")
    {
        TWindow* window = MakeWindow(
            std::string("GameItem3D { name = '") + name + "', x = 0, y = 0, w = 1024, h = 768" + keys + " }", name);
        EXPECT_NE(window, nullptr) << keys;
        return static_cast<TGameItem3D*>(window);
    }
};

TEST_F(GameItem3DTest, RotationScaleAndPositionFormsOfTheDescription)
{
    // Sine and cosine of 45 degrees, about 0.7071: where a turn of 45 about z takes the point (1,
    // 0, 0) on each axis.
    const float half = std::sqrt(0.5f);
    // Each row makes a window from the keys and sends the point through its world matrix.
    struct Case {
        const char* keys;
        TVec3 point;
        TVec3 expected;
    };
    // Plain numbers turn about z and add up: 30 + 60 takes (1, 0, 0) to (0, 1, 0). Steps apply in
    // the order listed: x by 90 takes (0, 1, 0) to (0, 0, 1), which the 45 about z leaves alone.
    // An axis of length 2 turns like one of length 1, the string 'x' is passed over, and rotation
    // wins over angle. scaleXYZ replaces scale, with 1 for a missing part. Position comes last and
    // unscaled: (1, 0, 0) doubled and turned is (0, 2, 0), plus x = 3 gives (3, 2, 0).
    const Case cases[] = {
        {"", {1, 2, 3}, {1, 2, 3}},
        {", rotation = { 30, 60 }", {1, 0, 0}, {0, 1, 0}},
        {", rotation = { { x = 1, angle = 90 }, 45 }", {0, 1, 0}, {0, 0, 1}},
        {", rotation = { { x = 1, angle = 90 }, 45 }", {1, 0, 0}, {half, half, 0}},
        {", rotation = { y = 1, angle = 90 }", {1, 0, 0}, {0, 0, -1}},
        {", rotation = { y = 2, angle = 90 }", {1, 0, 0}, {0, 0, -1}},
        {", rotation = { 'x', 90 }", {1, 0, 0}, {0, 1, 0}},
        // A zero axis turns nothing (it would otherwise scale by cos 90 = 0).
        {", rotation = { angle = 90 }", {1, 2, 3}, {1, 2, 3}},
        {", rotation = { { angle = 90 } }", {1, 2, 3}, {1, 2, 3}},
        {", angle = 90", {1, 0, 0}, {0, 1, 0}},
        {", angle = 90, rotation = { 0 }", {1, 0, 0}, {1, 0, 0}},
        {", scale = 2", {1, 1, 1}, {2, 2, 2}},
        {", scale = 5, scaleXYZ = { x = 2 }", {1, 1, 1}, {2, 1, 1}},
        {", scale = 2, modelPos = { x = 3, z = 1 }", {1, 0, 0}, {5, 0, 1}},
        {", scale = 2, modelPos = { x = 3 }, angle = 90", {1, 0, 0}, {3, 2, 0}},
    };
    for (const Case& c : cases) {
        TGameItem3D* item = Make(c.keys);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(NearVector(item->GetWorldMatrix().TransformPoint(c.point), c.expected)) << c.keys;
        EXPECT_EQ(item->GetModel(), nullptr);
        // Every row uses the name "item", so the window is destroyed for good before the next one
        // is made.
        mManager->SafeDestroyWindow(item);
        mManager->DestroyPendingWindows();
    }
}

TEST_F(GameItem3DTest, TheDefaultProjectionIsTheWindowsPixelsAndACameraLooksFromItsEye)
{
    TGameItem3D* item = Make("");
    item->SetSize(200, 100);
    // Set after the size, and the corners expected below are those of the new 200 by 100 pixels.
    item->SetOrtho(0, 1);
    struct Case {
        TVec4 point;
        TVec4 clip;
    };
    // x to the right and y down over the window's pixels, depth 0 to 1.
    const Case cases[] = {
        {{0, 0, 0, 1}, {-1, 1, 0, 1}}, {{200, 100, 1, 1}, {1, -1, 1, 1}}, {{100, 50, 0.5f, 1}, {0, 0, 0.5f, 1}}};
    for (const Case& c : cases) {
        const TVec4 clip = item->GetProjection().Transform(c.point);
        EXPECT_TRUE(NearVector({clip.x, clip.y, clip.z}, {c.clip.x, c.clip.y, c.clip.z})) << c.point.x;
    }
    EXPECT_TRUE(NearVector(item->GetView().TransformPoint({0, 0, 0}), {0, 0, 0}));

    // The empty at is the origin, so the camera looks along +z from z = -5. A point at z = 0 lies
    // 5 in front of it and depth grows away from the eye; x and y stay as they are.
    TGameItem3D* seen = Make(", camera = { pos = { z = -5 }, at = {}, up = { y = 1 } }", "seen");
    EXPECT_TRUE(NearVector(seen->GetView().TransformPoint({1, 2, 0}), {1, 2, 5}));
    TGameItem3D* wide = Make(", perspective = true, projection = { nearPlane = 1, farPlane = 10 }", "wide");
    // A quarter turn over the window's aspect: a point at depth 1 on the top edge.
    const TVec4 top = wide->GetProjection().Transform({0, 1, 1, 1});
    // No fov is given, so the default counts. The tangent of half a quarter turn is 1, which puts
    // y = 1 at depth 1 on the edge once divided by w.
    EXPECT_NEAR(top.y / top.w, 1.0f, 1e-4f);
    TGameItem3D* flat = Make(", projection = { nearPlane = 1, farPlane = 10, fov = 0.5 }", "flat");
    // Without perspective the fov has no effect: x = 1024 is the right edge of the 1024 pixel
    // window and lands on 1, even at the far plane.
    EXPECT_NEAR(flat->GetProjection().Transform({1024, 0, 10, 1}).x, 1.0f, 1e-4f);
}

TEST_F(GameItem3DTest, ATurnSurvivesASaveAndAShortRecordChangesNothing)
{
    TGameItem3D* saved = Make(", scale = 2, modelPos = { x = 3 }");
    // What the scripts' turn and move functions do.
    saved->RotateZ(90 * kPi / 180);
    // ModelPosition gives a reference, so this writes straight into the window.
    saved->ModelPosition().y = 7;
    const std::vector<uint8_t> record = RecordOf(saved);
    // A plain item's record less the item's own part leaves what the base window writes. The next
    // check also shows that the length does not depend on the item's values.
    const size_t baseSize = RecordOf(Make("", "plain")).size() - TGameItem3D::kRecordSize;
    EXPECT_EQ(record.size(), baseSize + TGameItem3D::kRecordSize);

    TGameItem3D* loaded = Make("", "loaded");
    TBuffer input;
    input.Assign(record.data(), static_cast<int32_t>(record.size()));
    ASSERT_TRUE(loaded->Deserialize(input));
    // Nothing may be left over, or whatever is read after this window would start at the wrong
    // byte.
    EXPECT_EQ(input.GetBytesLeft(), 0);
    // (1, 0, 0) scaled by 2 is (2, 0, 0), turned by 90 it is (0, 2, 0), and the position (3, 7, 0)
    // makes it (3, 9, 0).
    EXPECT_TRUE(NearVector(loaded->GetWorldMatrix().TransformPoint({1, 0, 0}), {3, 9, 0}));
    EXPECT_EQ(RecordOf(loaded), record);

    // Starts from a turn of its own, so that values taken over from a record cut short would show
    // up in its bytes.
    TGameItem3D* kept = Make(", angle = 45", "kept");
    const std::vector<uint8_t> before = RecordOf(kept);
    // Each cut keeps the base window's part whole and ends within the item's own part, beginning
    // with none of it and growing by 7 bytes; the full size is never reached. The load has to
    // refuse without having changed anything.
    for (size_t size = baseSize; size < record.size(); size += 7) {
        // Made anew for each size, so that exactly one message is counted per refused load.
        TLogCapture log;
        TBuffer shortInput;
        shortInput.Assign(record.data(), static_cast<int32_t>(size));
        EXPECT_FALSE(kept->Deserialize(shortInput)) << size;
        EXPECT_EQ(log.Matching("[TGameItem3D::Deserialize]").size(), 1u) << size;
        EXPECT_EQ(RecordOf(kept), before) << size;
    }
}

// The sample lantern drawn by the window on the software device.
class GameItem3DLanternTest : public GameItem3DTest {
protected:
    void SetUp() override
    {
        GameItem3DTest::SetUp();
        // The codec and the makers are installed before the sample files are loaded through them.
        InstallModelEffectCodec();
        InstallEngineAssetMakers();
        WriteAsset("models/lantern.p3d", ReadSampleModel("lantern.p3d"));
        WriteAsset("models/lantern.png", ReadSampleModel("lantern.png"));
        // What the loader thread would do, here on the main thread.
        mTexture = TTexture::Get("models/lantern.png");
        ASSERT_NE(mTexture, nullptr);
        // An assert that fails leaves SetUp, so the texture is marked as loaded only after Process
        // has succeeded. The container below follows the same order.
        ASSERT_TRUE(mTexture->Process());
        mTexture->SetLoadState(kAssetLoaded);
        mContainer = TContainerFile::CreateForFile("models/lantern.p3d", false);
        ASSERT_NE(mContainer, nullptr);
        ASSERT_TRUE(mContainer->Process());
        mContainer->SetLoadState(kAssetLoaded);
    }
    void TearDown() override
    {
        // The test's own references go before the base takes down the rest.
        mContainer.reset();
        mTexture.reset();
        GameItem3DTest::TearDown();
        // An empty maker and an empty finder replace the ones in use, so that tests run later in
        // the same program do not get them.
        RegisterAssetMaker(TAssetKind::kContainer, {});
        RegisterContainerObjectFinder({});
    }
    // The smallest box around the pixels that are not black; the top byte is masked out. Right and
    // bottom lie one past the last pixel, so a single pixel at (5, 9) gives 5, 9, 6, 10 and a
    // width of 1. An empty frame keeps the starting box, whose negative width fails the size
    // checks.
    static TRect Drawn(const std::vector<uint32_t>& frame)
    {
        TRect box(1024, 768, -1, -1);
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                if ((At(frame, x, y) & 0xFFFFFF) != 0) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }

    // Held for the whole test, so that the windows find both assets already loaded.
    std::shared_ptr<TTexture> mTexture;
    std::shared_ptr<TContainerFile> mContainer;
};

TEST_F(GameItem3DLanternTest, TheLanternLandsOnTheWindowsPixels)
{
    TGameItem3D* item = Make(", model = 'models/lantern.p3d<lantern>', modelPos = { x = 300, y = 300, z = 0.5 }, "
                             "scaleXYZ = { x = 100, y = 100, z = 0.1 }");
    ASSERT_NE(item->GetModel(), nullptr);
    const TRect box = Drawn(DrawFrame());
    // The lantern spans x -1.6..1.6 and y -2.4..0.4 in model units, 100 pixels each.
    EXPECT_GT(box.GetWidth(), 50);
    EXPECT_GT(box.GetHeight(), 100);
    // With the position at 300 the lantern may reach from 300 - 160 = 140 to 300 + 160 = 460
    // across, and from 300 - 240 = 60 to 300 + 40 = 340 down. The vertical limits leave 10 pixels
    // more on each side.
    EXPECT_GE(box.left, 140);
    EXPECT_LE(box.right, 460);
    EXPECT_GE(box.top, 50);
    EXPECT_LE(box.bottom, 350);
    // From 300 to 700 the picture has to move by exactly 400 pixels. Its right side stays below
    // 860, inside the frame, so nothing is cut off.
    item->ModelPosition().x = 700;
    const TRect moved = Drawn(DrawFrame());
    EXPECT_EQ(moved.left - box.left, 400);
    EXPECT_EQ(moved.top, box.top);
}

TEST_F(GameItem3DLanternTest, EachWindowClearsTheDepthSoTheLaterOneIsDrawnWhole)
{
    // The first lantern lies nearer; without a depth clear it would hide part of the second.
    TGameItem3D* nearer = Make(", model = 'models/lantern.p3d<lantern>', modelPos = { x = 300, y = 300, z = 0.1 }, "
                               "scaleXYZ = { x = 100, y = 100, z = 0.05 }",
                               "nearer");
    // Shifted by 40 and 10 pixels, so the two overlap over a large part while a strip of the first
    // stays uncovered.
    TGameItem3D* later = Make(", model = 'models/lantern.p3d<lantern>', modelPos = { x = 340, y = 310, z = 0.9 }, "
                              "scaleXYZ = { x = 100, y = 100, z = 0.05 }",
                              "later");
    ASSERT_TRUE(nearer != nullptr && later != nullptr);
    // Hiding the first window gives a picture of the second alone, which the frame with both is
    // then measured against.
    nearer->ModifyFlags(TWindow::kFlagVisible, false);
    const std::vector<uint32_t> alone = DrawFrame();
    nearer->ModifyFlags(TWindow::kFlagVisible, true);
    const std::vector<uint32_t> both = DrawFrame();
    int covered = 0;
    int differing = 0;
    for (size_t i = 0; i < alone.size(); ++i) {
        // Just the pixels the later lantern covers are compared. They are counted as well, since
        // an empty frame would otherwise pass with no differences.
        if ((alone[i] & 0xFFFFFF) == 0)
            continue;
        ++covered;
        differing += (alone[i] & 0xFFFFFF) != (both[i] & 0xFFFFFF) ? 1 : 0;
    }
    EXPECT_GT(covered, 1000);
    EXPECT_EQ(differing, 0);
    // The nearer one is drawn too, where the later one does not cover it.
    EXPECT_GT(Drawn(both).GetWidth(), Drawn(alone).GetWidth());
}

// The game's 3D item functions, as a table of calls against the point (1, 0, 0) or (1, 1, 1).
TEST_F(GameItem3DTest, TheGameFunctionsTurnScaleAndPlaceTheModel)
{
    TGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    const float half = std::sqrt(0.5f);
    struct Case {
        const char* calls;
        TVec3 point;
        TVec3 expected;
    };
    // The Rotate functions add to the turn and the Set functions replace it: 45 twice gives 90 in
    // one and stays 45 in the other. Axes of length 5 or 3 turn like unit ones. Setting a position
    // with y alone keeps x = 1, so (1, 0, 0) lands on (2, 4, 0). No item is called 'box', so that
    // call changes nothing and raises no error.
    const Case cases[] = {
        {"GameItem3D_RotateZ('lamp', 45) GameItem3D_RotateZ('lamp', 45)", {1, 0, 0}, {0, 1, 0}},
        {"GameItem3D_SetRotationZ('lamp', 90)", {1, 0, 0}, {0, 1, 0}},
        {"GameItem3D_SetRotationZ('lamp', 45) GameItem3D_SetRotationZ('lamp', 45)", {1, 0, 0}, {half, half, 0}},
        {"GameItem3D_RotateAxis('lamp', {x = 0, y = 0, z = 5}, 90)", {1, 0, 0}, {0, 1, 0}},
        {"GameItem3D_SetRotationAxis('lamp', {x = 0, y = 3, z = 0}, 90)", {1, 0, 0}, {0, 0, -1}},
        // A zero axis turns nothing, and the set form leaves the identity.
        {"GameItem3D_RotateX('lamp', 90) GameItem3D_RotateAxis('lamp', {x = 0, y = 0, z = 0}, 90)", {0, 1, 0},
         {0, 0, 1}},
        {"GameItem3D_RotateX('lamp', 90) GameItem3D_SetRotationAxis('lamp', {x = 0, y = 0, z = 0}, 90)", {1, 2, 3},
         {1, 2, 3}},
        {"GameItem3D_SetScale('lamp', 2)", {1, 1, 1}, {2, 2, 2}},
        {"GameItem3D_SetScaleVector('lamp', {x = 1, y = 2, z = 3})", {1, 1, 1}, {1, 2, 3}},
        {"GameItem3D_SetModelPosition('lamp', {y = 4})", {1, 0, 0}, {2, 4, 0}},
        {"GameItem3D_RotateY('box', 90)", {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // A new lamp for each row, at x = 1, so that no turn or scale carries over from the row
        // before.
        mManager->RunScriptWithParent(game, "MakeDialog { GameItem3D { name = 'lamp', x = 0, y = 0, w = 1024, "
                                            "h = 768, modelPos = { x = 1 } } }");
        auto* item = static_cast<TGameItem3D*>(game->FindByName("lamp"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Eval(c.calls), "") << c.calls;
        // Position (1, 0, 0) then whatever the calls changed.
        TVec3 expected = c.expected;
        // The table leaves out the starting x = 1, so it is added here: a turn by 90 is listed as
        // (0, 1, 0) and checked as (1, 1, 0). The row that sets the position already lists the
        // final point.
        if (std::string(c.calls).find("ModelPosition") == std::string::npos)
            expected.x += 1.0f;
        EXPECT_TRUE(NearVector(item->GetWorldMatrix().TransformPoint(c.point), expected)) << c.calls;
        mManager->SafeDestroyWindow(item);
        mManager->DestroyPendingWindows();
    }
    mManager->RunScriptWithParent(game, "MakeDialog { GameItem3D { name = 'lamp', scale = 2, modelPos = { z = 7 } } }");
    // A single scale reads back as a vector with the same value in each part.
    EXPECT_EQ(Eval("local p, s = GameItem3D_GetModelPosition('lamp'), GameItem3D_GetScale('lamp') "
                   "return p.x, p.y, p.z, s.x, s.z"),
              "0 0 7 2 2");
    // An unknown name gives vectors of zeros and not nil, so a script can read p.x without an
    // error.
    EXPECT_EQ(Eval("local p, s = GameItem3D_GetModelPosition('none'), GameItem3D_GetScale('none') "
                   "return p.x, p.y, p.z, s.x, s.y, s.z"),
              "0 0 0 0 0 0");
}

} // namespace
