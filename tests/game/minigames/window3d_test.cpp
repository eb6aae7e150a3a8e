// The 3D quad window: projection, both corner timelines on a hand-set frame delta, the rewind
// and its guards, the editing keys and the eye limit, the save record, and its pixels flat, in
// 3D, with the overlay and with a scene item rendered into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/core/tgame.h"
#include "game/minigames/twindow3d.h"
#include "game/scene/tgameitem.h"
#include "game/base/toolservices.h"
#include "tests/support/logsupport.h"
#include "tests/support/meshsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Checks TWindow3D from its projection arithmetic up to its rendered pixels. MakeQuad builds a
// quad from script keys, Step moves its timeline by a chosen time, and Render returns a screen of
// pixels to compare with the colours BlockColour put into the picture. Corners have a place in
// space and a screen corner, the point where the eye sees them at depth 0; the editing and drawing
// tests rely on that link. Script calls find their quad by name, and edit mode is shared state
// that TearDown resets.
constexpr int kW = 1024, kH = 768;
// The key codes lie above 127 while the key handlers take int8_t, so callers cast them and they
// arrive negative: 131 becomes -125.
constexpr uint8_t kKeyShift = 135;
constexpr uint8_t kKeyRight = 131;
constexpr uint8_t kKeyDown = 129;

// The picture's colour at (x, y): 4 x 4 blocks of distinct opaque colours.
uint32_t BlockColour(int x, int y)
{
    // The integer division comes first and picks the block, 0 to 3 each way, so red is at most 180
    // and green 240 and neither spills into the next channel. (300, 200) gives red 60 and green
    // 80, that is 0xFF3C5040.
    return 0xFF000040u | static_cast<uint32_t>(x / 256 * 60) << 16 | static_cast<uint32_t>(y / 192 * 80) << 8;
}

// Returns the largest difference in a single channel, alpha included, so that a rounding limit
// holds for each channel by itself. 0xFF3C5040 against 0xFF3C4E41 gives 2.
int ChannelGap(uint32_t a, uint32_t b)
{
    int gap = 0;
    for (int shift = 0; shift < 32; shift += 8)
        gap = std::max(gap, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return gap;
}

class Window3DTest : public TMeshTest {
protected:
    void SetUp() override
    {
        TMeshTest::SetUp();
        // The render item test creates a GameItem from script, so the type must be known to the
        // manager first.
        WispTest::RegisterProgramWindowTypes(*mManager, {"GameItem"});
        mGame = MakeGame();
        ASSERT_NE(mGame, nullptr);
        std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                pixels[static_cast<size_t>(y) * kW + x] = BlockColour(x, y);
        // The picture has the size of the screen, so a flat quad should show BlockColour(x, y) at
        // pixel (x, y) with no scaling.
        AddImage("lid.png", kW, kH, pixels);
        AddFlatImage("seal.png", 100, 80, 0xFFC02020u);
    }
    void TearDown() override
    {
        // Tests switch edit mode on through a global flag; left set, it would change how quads in
        // later tests react and draw.
        ResetDebugToolFlags();
        TMeshTest::TearDown();
        // The items made the loading screen, which must go before the window name index.
        ShutdownGameSingletons();
    }
    // Empty keys leave a trailing comma, which a Lua table allows. The name is fixed, so scripts
    // can address the quad as 'lid'.
    TWindow3D* MakeQuad(const std::string& keys)
    {
        return Make<TWindow3D>("{ name = 'lid', image = 'lid.png', " + keys + " }");
    }
    void Step(TWindow3D& quad, float seconds)
    {
        mGame->SetFrameDelta(seconds);
        EXPECT_TRUE(quad.Animate());
    }

    TGame* mGame = nullptr;
};

TEST_F(Window3DTest, APointIsSeenOnItsPlaneFromTheEye)
{
    auto* quad = MakeQuad("");
    // The expected values put the eye at (512, 384, 384). From there the line through (256, 192,
    // 192) reaches depth 0 after twice the distance: 512 - 2 * 256 = 0 and 384 - 2 * 192 = 0. The
    // fourth case goes the other way: depth 192 is half way to the eye, so (0, 0, 0) lands at
    // (256, 192, 192).
    const struct {
        TVec3 point;
        float depth;
        TVec3 expected;
    } cases[] = {
        {TVec3(256, 192, 192), 0.0f, TVec3(0, 0, 0)},
        {TVec3(0, 0, 192), 0.0f, TVec3(-512, -384, 0)},
        {TVec3(300, 200, 0), 0.0f, TVec3(300, 200, 0)},
        {TVec3(0, 0, 0), 192.0f, TVec3(256, 192, 192)},
        // Level with the eye: no line meets the plane.
        {TVec3(10, 20, 384), 0.0f, TVec3(0, 0, 0)},
    };
    for (const auto& c : cases) {
        const TVec3 p = quad->ProjectPoint(c.point, c.depth);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3) << c.point.x << "," << c.point.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3) << c.point.x << "," << c.point.z;
        EXPECT_NEAR(p.z, c.expected.z, 1e-3) << c.point.x << "," << c.point.z;
    }
    // The defaults: the design screen flat, over the design screen.
    EXPECT_EQ(quad->GetRect(), TRect(0, 0, kW, kH));
    EXPECT_FLOAT_EQ(quad->GetVertex(TWindow3D::kRD).x, 1024.0f);
    EXPECT_FLOAT_EQ(quad->GetScreenCorner(TWindow3D::kRD).y, 768.0f);
    EXPECT_FLOAT_EQ(quad->GetDuration(), 1.0f);
}

TEST_F(Window3DTest, CornersRunAtConstantSpeedOrAccelerateAndFinishExactlyOnce)
{
    for (const bool accel : {false, true}) {
        // The counter is reset for each mode, since the script state lives on between the two
        // quads.
        EXPECT_EQ(Eval("quadDone = 0"), "");
        auto* quad = MakeQuad(std::string("startLUX = 0, finishLUX = 400, finishRDZ = 100, onAniFinished = "
                                          "function() quadDone = quadDone + 1 end, accel = ") +
                              (accel ? "true" : "false"));
        // This step comes before the start and must not count towards the second that follows.
        Step(*quad, 0.25f);
        EXPECT_FLOAT_EQ(quad->GetVertex(TWindow3D::kLU).x, 0.0f) << accel;
        quad->StartCornerAnimation();
        Step(*quad, 0.25f);
        Step(*quad, 0.25f);
        // Half a second: half of the way at constant speed, a quarter from rest.
        EXPECT_NEAR(quad->GetVertex(TWindow3D::kLU).x, accel ? 100.0f : 200.0f, 1e-3) << accel;
        EXPECT_NEAR(quad->GetVertex(TWindow3D::kRD).z, accel ? 25.0f : 50.0f, 1e-3) << accel;
        // At 0.75 of a second the quad still runs and the callback has not been called. Steps of
        // 0.25 add up to 1 without rounding, so the next one ends the run exactly.
        Step(*quad, 0.25f);
        EXPECT_TRUE(quad->IsRunning()) << accel;
        EXPECT_EQ(Eval("return quadDone"), "0") << accel;
        Step(*quad, 0.25f);
        EXPECT_FALSE(quad->IsRunning()) << accel;
        // Compared exactly: the last step sets the finish corners themselves and not a sum that
        // may be slightly off.
        EXPECT_EQ(quad->GetVertex(TWindow3D::kLU).x, 400.0f) << accel;
        EXPECT_EQ(quad->GetVertex(TWindow3D::kRD).z, 100.0f) << accel;
        // A further step after the end must not call onAniFinished again.
        Step(*quad, 0.25f);
        EXPECT_EQ(Eval("return quadDone"), "1") << accel;
        mScreen->DeleteChildren();
    }
    // No time: no speed, and the first step lands on the finish corners.
    auto* instant = MakeQuad("finishLUY = 50, animTime = 0, accel = true");
    // A zero duration must not be divided by; the acceleration stays 0.
    EXPECT_EQ(instant->GetAcceleration(TWindow3D::kLU).y, 0.0f);
    instant->StartCornerAnimation();
    Step(*instant, 0.0f);
    EXPECT_FALSE(instant->IsRunning());
    EXPECT_EQ(instant->GetVertex(TWindow3D::kLU).y, 50.0f);
}

TEST_F(Window3DTest, SetQuadImageRewindsAndReverseTwiceRestoresTheCorners)
{
    auto* quad = MakeQuad("startRUY = 10, finishRUY = 300");
    // The third argument swaps start and finish and puts the corners at the new start at once,
    // before any step. The speed changes sign with them: 10 - 300 = -290 over one second.
    EXPECT_EQ(Eval("return SetQuadImage('lid', 'seal.png', true)"), "true");
    EXPECT_EQ(quad->GetImageName(), TString("seal.png"));
    EXPECT_EQ(quad->GetStart(TWindow3D::kRU).y, 300.0f);
    EXPECT_EQ(quad->GetVertex(TWindow3D::kRU).y, 300.0f);
    EXPECT_FLOAT_EQ(quad->GetSpeed(TWindow3D::kRU).y, -290.0f);
    EXPECT_EQ(Eval("return SetQuadImage('lid', 'seal.png', true)"), "true");
    EXPECT_EQ(quad->GetStart(TWindow3D::kRU).y, 10.0f);
    EXPECT_EQ(quad->GetFinish(TWindow3D::kRU).y, 300.0f);

    // While running (or fading) the rewind changes nothing, not even the picture.
    EXPECT_EQ(Eval("return StartAniQuad('lid')"), "true");
    Step(*quad, 0.5f);
    quad->SetImage(TString("lid.png"));
    quad->SetImage(TString("seal.png"));
    // Holding the pointer keeps this picture alive, so a picture loaded later cannot get the same
    // address and the equality checks below mean the same object.
    const std::shared_ptr<TTexture> reloaded = quad->GetImage();
    quad->PrepareAnimation(true);
    EXPECT_EQ(quad->GetStart(TWindow3D::kRU).y, 10.0f);
    // Half way from 10 to 300: 10 + 145 = 155. A rewind would have put the corner back on a start
    // value.
    EXPECT_FLOAT_EQ(quad->GetVertex(TWindow3D::kRU).y, 155.0f);
    EXPECT_EQ(quad->GetImage(), reloaded);
    // An equal name loads nothing.
    quad->SetImage(TString("seal.png"));
    EXPECT_EQ(quad->GetImage(), reloaded);
    // Completes the second, so from here only the fade can hold the rewind back.
    Step(*quad, 0.5f);
    quad->FadeTo(0.0f, 1.0f);
    quad->PrepareAnimation(true);
    EXPECT_EQ(quad->GetStart(TWindow3D::kRU).y, 10.0f);
    quad->StopFade();

    Make<TWindowRGBA>("{ name = 'plain' }");
    // 'plain' is a window but no quad, and 'nothing' does not exist; both give false and no script
    // error.
    EXPECT_EQ(Eval("return SetQuadImage('plain', 'seal.png', false), StartAniQuad('plain'), "
                   "RenderItemToQuad('plain', 'x'), StartAniQuad('nothing')"),
              "false false false false");
    // A source that is no image window leaves the quad without a picture.
    auto* sourced = Make<TWindow3D>("{ name = 'framed', image = 'lid.png', renderSceneName = 'plain' }");
    EXPECT_EQ(sourced->GetImage(), nullptr);
}

TEST_F(Window3DTest, EditKeysSelectNudgeAndPushCornersAndTheEyeStaysInFront)
{
    auto* quad = MakeQuad("mode3d = true");
    std::vector<int32_t> selected;
    // Selection starts at corner 0 and passes through -1, no corner, before it returns to 0. Five
    // presses therefore leave corner 0 selected for the steps below.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(quad->OnKeyUp(13));
        selected.push_back(quad->GetSelectedCorner());
    }
    EXPECT_EQ(selected, (std::vector<int32_t>{1, 2, 3, -1, 0}));
    EXPECT_FALSE(quad->OnKeyDown('A', 0));

    // Without the edit-mode flag held keys and the wheel do nothing.
    EXPECT_TRUE(quad->OnKeyDown(static_cast<int8_t>(kKeyRight), 0));
    EXPECT_TRUE(quad->OnKeyDown(static_cast<int8_t>(kKeyDown), 0));
    Step(*quad, 0.0f);
    EXPECT_EQ(quad->GetVertex(TWindow3D::kLU).x, 0.0f);
    EXPECT_FALSE(quad->OnMouseButton(TPoint(0, 0), 6));

    SetEditMode(true);
    // The keys are still held from before. A frame delta of 0 moves the corner by one unit each
    // way, so the nudge counts steps and not time.
    Step(*quad, 0.0f);
    EXPECT_EQ(quad->GetScreenCorner(TWindow3D::kLU).x, 1.0f);
    EXPECT_EQ(quad->GetVertex(TWindow3D::kLU).y, 1.0f);
    // Only the selected corner moves; its neighbour stays.
    EXPECT_EQ(quad->GetVertex(TWindow3D::kRU).x, 1024.0f);
    EXPECT_TRUE(quad->OnKeyUp(static_cast<int8_t>(kKeyRight)));
    EXPECT_TRUE(quad->OnKeyUp(static_cast<int8_t>(kKeyDown)));

    // The wheel pushes corner 0 towards the eye while its screen corner stays.
    EXPECT_TRUE(quad->OnMouseButton(TPoint(0, 0), 7));
    EXPECT_EQ(quad->GetVertex(TWindow3D::kLU).z, 1.0f);
    EXPECT_NEAR(quad->GetScreenCorner(TWindow3D::kLU).x, 1.0f, 1e-4);
    // To look unchanged the corner must slide along its line to the eye: one of 384 units of depth
    // moves x by (512 - 1) / 384, from 1 to about 2.33.
    EXPECT_NEAR(quad->GetVertex(TWindow3D::kLU).x, 1.0f + 511.0f / 384.0f, 1e-3);
    EXPECT_FALSE(quad->OnMouseButton(TPoint(0, 0), 1));

    // With this key held the wheel moves the eye and not the corner.
    EXPECT_TRUE(quad->OnKeyDown(static_cast<int8_t>(kKeyShift), 0));
    EXPECT_TRUE(quad->OnMouseButton(TPoint(0, 0), 6));
    EXPECT_EQ(quad->GetEye().z, 768.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(quad->OnMouseButton(TPoint(0, 0), 7));
    // One turn back already returns to 384; the other two must leave it there, as the eye may not
    // come closer.
    EXPECT_EQ(quad->GetEye().z, 384.0f);
}

TEST_F(Window3DTest, TheRecordKeepsRunningAndElapsed)
{
    auto* quad = MakeQuad("finishLUX = 100");
    quad->StartCornerAnimation();
    Step(*quad, 0.3f);
    TBuffer saved;
    quad->Serialize(saved);
    TBuffer windowOnly;
    // The base class call writes just the window's part, which gives a record that ends before the
    // quad's own fields.
    quad->TWindowRGBA::Serialize(windowOnly);

    auto* loaded = Make<TWindow3D>("{ name = 'loaded', image = 'lid.png', finishLUX = 100 }");
    // Writing left the position at the end of the buffer, so it goes back to 0 before reading.
    saved.SetPosition(0);
    ASSERT_TRUE(loaded->Deserialize(saved));
    EXPECT_TRUE(loaded->IsRunning());
    EXPECT_FLOAT_EQ(loaded->GetElapsed(), 0.3f);
    Step(*loaded, 0.2f);
    // 0.3 restored and 0.2 stepped make half of the second, so x is half of 100. A lost elapsed
    // time would give 20.
    EXPECT_FLOAT_EQ(loaded->GetVertex(TWindow3D::kLU).x, 50.0f);

    TLogCapture log;
    auto* shorter = Make<TWindow3D>("{ name = 'short', image = 'lid.png' }");
    windowOnly.SetPosition(0);
    // The missing fields make the load fail with one log line, and the quad is not left running.
    EXPECT_FALSE(shorter->Deserialize(windowOnly));
    EXPECT_FALSE(shorter->IsRunning());
    EXPECT_EQ(log.Matching("[TWindow3D::Deserialize]").size(), 1u);
}

TEST_F(Window3DTest, FlatAndDepthZeroThreeDDrawThePictureAndANearerCornerReachesFurther)
{
    auto* flat = MakeQuad("");
    const std::vector<uint32_t> flatPixels = Render(*flat);
    ASSERT_EQ(flatPixels.size(), static_cast<size_t>(kW) * kH);
    int flatOff = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            flatOff += flatPixels[static_cast<size_t>(y) * kW + x] != BlockColour(x, y) ? 1 : 0;
    // Flat drawing must match in every pixel without tolerance.
    EXPECT_EQ(flatOff, 0);

    auto* deep = Make<TWindow3D>("{ name = 'deep', image = 'lid.png', mode3d = true }");
    const std::vector<uint32_t> deepPixels = Render(*deep);
    int worst = 0;
    for (size_t i = 0; i < deepPixels.size(); ++i)
        worst = std::max(worst, ChannelGap(deepPixels[i], flatPixels[i]));
    // In 3D the same picture may differ by one step per channel through rounding.
    EXPECT_LE(worst, 1);

    // A smaller quad; its left-up corner brought to depth 192 is seen at the screen's corner.
    const std::string inner = "startLUX = 256, startLUY = 192, startRUX = 768, startRUY = 192, startRDX = 768, "
                              "startRDY = 576, startLDX = 256, startLDY = 576";
    auto* plain = Make<TWindow3D>("{ name = 'plain', image = 'lid.png', mode3d = true, " + inner + " }");
    // (256, 192, 192) is the point that projects to (0, 0), so the quad now stretches to the
    // screen's corner.
    auto* near = Make<TWindow3D>("{ name = 'near', image = 'lid.png', mode3d = true, startLUZ = 192, " + inner + " }");
    const std::vector<uint32_t> plainPixels = Render(*plain);
    const std::vector<uint32_t> nearPixels = Render(*near);
    // Pixel (100, 100) is outside the plain quad, which begins at (256, 192), but inside the
    // stretched one.
    const size_t at = static_cast<size_t>(100) * kW + 100;
    EXPECT_EQ(plainPixels[at], 0xFF000000u);
    EXPECT_NE(nearPixels[at], 0xFF000000u);
    // The far corner stays where it was.
    EXPECT_EQ(nearPixels[static_cast<size_t>(570) * kW + 760], plainPixels[static_cast<size_t>(570) * kW + 760]);

    // Alpha halves the picture over black.
    flat->SetAlpha(0.5f);
    const std::vector<uint32_t> half = Render(*flat);
    // The mask removes the bit that each channel's shift pushes into the next one. Here 0xFF000040
    // >> 1 is 0x7F800020, where alpha's lowest bit has landed in red; masked, it is 0x20.
    EXPECT_LE(ChannelGap(half[at] & 0x00FFFFFFu, (BlockColour(100, 100) >> 1) & 0x007F7F7Fu), 1);
}

TEST_F(Window3DTest, TheOverlayOutlinesTheScreenCornersInYellow)
{
    auto* quad = Make<TWindow3D>("{ name = 'bare', startLUX = 100, startLUY = 100, startRUY = 100, startRUX = 900, "
                                 "startRDX = 900, startRDY = 600, startLDX = 100, startLDY = 600, mode3d = true }");
    EXPECT_EQ(quad->GetImage(), nullptr);
    // Outside edit mode a quad without a picture draws nothing here. The point is on the top edge,
    // y = 100 between x = 100 and 900; (900, 350) below is on the right edge.
    EXPECT_EQ(Render(*quad)[static_cast<size_t>(100) * kW + 500], 0xFF000000u);
    SetEditMode(true);
    const std::vector<uint32_t> pixels = Render(*quad);
    // The mask compares red and green only, both at full strength.
    EXPECT_EQ(pixels[static_cast<size_t>(100) * kW + 500] & 0x00FFFF00u, 0x00FFFF00u);
    EXPECT_EQ(pixels[static_cast<size_t>(350) * kW + 900] & 0x00FFFF00u, 0x00FFFF00u);
    const auto lines = quad->OverlayLines();
    EXPECT_EQ(lines[0], TString("Quad3D: bare 3dMode "));
    // The trailing spaces and the line break belong to the expected text.
    EXPECT_EQ(lines[1], TString("LU: x:100.000 y:100.000 z:0.000 RU: x:900.000 y:100.000 z:0.000 \n"));
    EXPECT_EQ(lines[2], TString("RD: x:900.000 y:600.000 z:0.000 LD: x:100.000 y:600.000 z:0.000 "));
}

TEST_F(Window3DTest, RenderItemDrawsTheQuadThenTheItemIntoANewPicture)
{
    auto* quad = MakeQuad("");
    // Keeping the old picture alive makes the later pointer comparison reliable, since a new one
    // cannot reuse its address.
    const std::shared_ptr<TTexture> lid = quad->GetImage();
    mManager->RunScriptWithParent(mGame,
                                  "MakeDialog { GameItem { name = 'seal', image = 'seal.png', x = 500, y = 400 } }");
    // Neither an unknown name nor the quad's own name is a scene item, so the picture must stay as
    // it is.
    quad->RenderItem(TString("nothing"));
    quad->RenderItem(TString("lid"));
    EXPECT_EQ(quad->GetImage(), lid);
    EXPECT_EQ(Eval("return RenderItemToQuad('lid', 'seal')"), "true");
    std::shared_ptr<TTexture> picture = quad->GetImage();
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture, lid);
    EXPECT_EQ(picture->GetWidth(), kW);
    EXPECT_EQ(picture->GetHeight(), kH);
    // The quad goes in first, keeping the blank picture's alpha; the item over it, opaque.
    uint32_t* texels = nullptr;
    int32_t pitch = 0;
    ASSERT_TRUE(picture->GetTextureData()->Lock(&texels, &pitch, 0));
    // The pitch is in bytes and a texel has four, hence the division. The value is copied out so
    // that the lock ends before Render draws the picture.
    const uint32_t around = texels[static_cast<size_t>(50) * (pitch / 4) + 50];
    picture->GetTextureData()->Unlock();
    EXPECT_NE(around & 0x00FFFFFFu, 0u);
    // 0x40 is the blue that BlockColour gives each block, so the quad's old picture was drawn
    // here.
    EXPECT_EQ(around & 0xFF, 0x40u);
    const std::vector<uint32_t> pixels = Render(*quad);
    TWindow* seal = mScreen->FindByName("seal");
    ASSERT_NE(seal, nullptr);
    const TRect r = seal->GetScreenRect();
    // The new picture is as large as the screen and the quad lies flat, so the item appears at its
    // own screen position. Ten units in from its corner is well inside the 100 x 80 seal.
    EXPECT_EQ(pixels[static_cast<size_t>(r.top + 10) * kW + r.left + 10], 0xFFC02020u) << r.left << "," << r.top;
}

} // namespace
