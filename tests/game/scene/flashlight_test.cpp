// The flashlight overlay: where its light hole lands (pixels), the eased spot move on the game
// clock, the ambient fade on its own copy of the image, and clicks passing through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/render/ttexture.h"
#include "core/render/ttexturedata.h"
#include "game/scene/tflashlight.h"
#include "tests/support/gamedrawsupport.h"
#include "tests/support/windowtypesupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// A 1024 x 768 image whose red is x / 4 and green y / 3: a pixel tells which texel it shows.
std::vector<uint32_t> CoordinateImage()
{
    std::vector<uint32_t> pixels(1024 * 768);
    // The largest values are 1023 / 4 = 255 and 767 / 3 = 255, so both fit in one byte. Texel
    // (300, 200), for example, is 0xFF4B4200.
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x)
            pixels[static_cast<size_t>(y) * 1024 + x] =
                0xFF000000u | (static_cast<uint32_t>(x / 4) << 16) | (static_cast<uint32_t>(y / 3) << 8);
    return pixels;
}

// The pitch counts pixels, not bytes, since it indexes a uint32_t pointer. A lock that fails gives
// 0, which a caller sees as a transparent black pixel.
uint32_t PixelOf(const std::shared_ptr<TTexture>& texture, int x, int y)
{
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t pixel = 0;
    if (texture->Lock(&pixels, &pitch, TTextureData::kLockReadOnly))
        pixel = pixels[static_cast<size_t>(y) * pitch + x];
    texture->Unlock();
    return pixel;
}

class FlashLightTest : public TGameDrawTest {
protected:
    void SetUp() override
    {
        TGameDrawTest::SetUp();
        WispTest::RegisterProgramWindowTypes(*mManager, {"FlashLight"});
    }
    // Destroys the window at once.
    void Close(TWindow* window)
    {
        // SafeDestroyWindow leaves the window pending; the second call carries the destruction out
        // now, so the next case of a loop starts without the old overlay.
        mManager->SafeDestroyWindow(window);
        mManager->DestroyPendingWindows();
    }
    // The keys are pasted behind the h field, so they must begin with a comma. Keys that contain
    // the text "name" make the lookup use the spot window's name, others the default one. The
    // result is null when the window is missing or of another class, so callers check it.
    TFlashLight* Make(const std::string& keys)
    {
        TWindow* window =
            MakeWindow("FlashLight { x = 0, y = 0, w = 1024, h = 768" + keys + " }",
                       keys.find("name") != std::string::npos ? TFlashLight::kSpotWindowName : "FlashLight");
        EXPECT_NE(window, nullptr);
        return window != nullptr && window->IsKindOf(TFlashLight::GetClassId()) ? static_cast<TFlashLight*>(window)
                                                                                : nullptr;
    }
};

TEST_F(FlashLightTest, TheHoleLiesOnTheSpotMagnifiedByTheScale)
{
    WriteImage("images/dark.png", 1024, 768, CoordinateImage());
    struct Case {
        const char* label;
        float scale;
        TPoint spot;
        // The texel shown at the screen's top left; later probes step 1 / scale texels a pixel.
        float u0;
        float v0;
    };
    // The hole is the image's centre, texel (512, 384), and it has to land on the spot. The top
    // left pixel therefore shows u0 = 512 - spot.x / scale and v0 = 384 - spot.y / scale: at scale
    // 2 with the spot at (512, 384) that is 512 - 256 = 256 and 384 - 192 = 192.
    const Case cases[] = {
        {"new: off screen", 1, {-1000, -1000}, 1512.0f, 1384.0f},
        {"centre", 1, {512, 384}, 0, 0},
        {"origin", 1, {0, 0}, 512, 384},
        {"scale 2", 2, {512, 384}, 256, 192},
    };
    for (const Case& c : cases) {
        TFlashLight* light = Make(", image = 'images/dark.png', scale = " + std::to_string(c.scale));
        ASSERT_NE(light, nullptr);
        // The spot -1000 marks the case of a new overlay: SetSpot is left out, so the check below
        // reads the starting value.
        if (c.spot.x != -1000)
            light->SetSpot(c.spot);
        EXPECT_EQ(light->GetSpot(), c.spot) << c.label;
        const std::vector<uint32_t> frame = DrawFrame();
        for (const TPoint& p : {TPoint{0, 0}, TPoint{300, 200}, TPoint{1000, 700}}) {
            // Past the image's border its last texel is repeated. With the spot at the origin,
            // pixel 1000 would need texel 1512 and shows 1023.
            const int texelX = std::min(1023, static_cast<int>(c.u0 + p.x / c.scale));
            const int texelY = std::min(767, static_cast<int>(c.v0 + p.y / c.scale));
            const uint32_t expected =
                0xFF000000u | (static_cast<uint32_t>(texelX / 4) << 16) | (static_cast<uint32_t>(texelY / 3) << 8);
            // A shift of 12 texels across or 9 down changes its channel by 3, so a tolerance of 2
            // still notices a hole that is off by that much.
            EXPECT_TRUE(NearColour(At(frame, p.x, p.y), expected, 2))
                << c.label << " at " << p.x << ", " << p.y << std::hex << ": " << At(frame, p.x, p.y);
        }
        Close(light);
    }
}

TEST_F(FlashLightTest, ANamelessOverlayIsCalledFlashLightAndDrawsNothingWithoutImage)
{
    TFlashLight* light = Make("");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->GetName(), TString("FlashLight"));
    EXPECT_EQ(light->GetTexture(), nullptr);
    const std::vector<uint32_t> frame = DrawFrame();
    // With no image to draw, the frame keeps the black it was cleared to.
    EXPECT_TRUE(NearColour(At(frame, 512, 384), 0xFF000000u, 0));
    // FindFlashLight goes by the spot window's name, so an overlay under the default name is not
    // found although it has the right class.
    EXPECT_EQ(FindFlashLight(), nullptr);
    TFlashLight* spot = Make(", name = 'it_flashlight_spot'");
    EXPECT_EQ(FindFlashLight(), spot);
}

TEST_F(FlashLightTest, AScriptedMoveEasesOverThreeSecondsAndHoldsTheSpotUntilReleased)
{
    struct Case {
        int32_t ms;
        TPoint spot;
        bool moving;
    };
    // 2 x 0.25 x 0.25 = 0.125 of the way at a quarter; half way at half; the target at the end.
    const Case cases[] = {
        {750, {12, 12}, true}, {1500, {50, 50}, true}, {3000, {100, 100}, false}, {5000, {100, 100}, false}};
    for (const Case& c : cases) {
        TFlashLight* light = Make(", name = 'it_flashlight_spot'");
        ASSERT_NE(light, nullptr);
        light->SetSpot({0, 0});
        light->MoveSpotTo({100, 100}, true);
        EXPECT_TRUE(light->IsSpotMoving());
        // The whole time passes in one frame, so the spot must follow from the time elapsed and
        // not from the number of frames. A quarter of the way in, 12.5 comes out as 12.
        Frame(c.ms);
        EXPECT_EQ(light->GetSpot(), c.spot) << c.ms;
        EXPECT_EQ(light->IsSpotMoving(), c.moving) << c.ms;
        Close(light);
    }

    TFlashLight* light = Make(", name = 'it_flashlight_spot'");
    light->SetSpot({0, 0});
    light->MoveSpotTo({100, 100}, true);
    Frame(3000);
    // The ended task leaves the window; further frames find nothing to step.
    Frame(20);
    Frame(20);
    // The move was started with true, which keeps holding the spot after the move has ended, so
    // this call changes nothing.
    light->SetSpot({7, 7});
    EXPECT_EQ(light->GetSpot(), TPoint(100, 100));
    // With false the call just releases the hold: its target (500, 500) is ignored and the spot
    // stays where it is until the next SetSpot.
    light->MoveSpotTo({500, 500}, false);
    EXPECT_EQ(light->GetSpot(), TPoint(100, 100));
    light->SetSpot({7, 7});
    EXPECT_EQ(light->GetSpot(), TPoint(7, 7));

    // Released mid-move, the move runs on and the mouse takes over again.
    light->MoveSpotTo({107, 7}, true);
    // Half the time is half the way: 7 + 100 / 2 = 57, while y has no distance to cover.
    Frame(1500);
    EXPECT_EQ(light->GetSpot(), TPoint(57, 7));
    // The release does not redirect the running move, which still ends at (107, 7) and not at (0,
    // 0).
    light->MoveSpotTo({0, 0}, false);
    Frame(1500);
    EXPECT_EQ(light->GetSpot(), TPoint(107, 7));
    light->SetSpot({3, 4});
    EXPECT_EQ(light->GetSpot(), TPoint(3, 4));
}

TEST_F(FlashLightTest, TheAmbientFadeBrightensItsOwnCopyAndKeepsAlpha)
{
    // Black at half alpha: brightening shows in the low 24 bits, and a change to the alpha would
    // show in the top byte.
    WriteImage("images/black.png", 16, 16, std::vector<uint32_t>(16 * 16, 0x80000000u));
    TFlashLight* light = Make(", image = 'images/black.png'");
    ASSERT_NE(light, nullptr);
    const std::shared_ptr<TTexture> cached = light->GetTexture();
    ASSERT_NE(cached, nullptr);

    // A fade of zero seconds does not start, so no copy is made and the shared texture is still
    // the one drawn.
    light->StartAmbientFade(0);
    EXPECT_FALSE(light->IsFading());
    Frame(20);
    EXPECT_EQ(light->GetDrawnTexture(), cached);

    light->StartAmbientFade(1);
    EXPECT_TRUE(light->IsFading());
    Frame(20);
    EXPECT_NE(light->GetDrawnTexture(), cached);
    // One 20 ms frame of a one second fade adds 0.02 x 255 = 5.1, of which 5 goes to each colour
    // channel.
    EXPECT_EQ(PixelOf(light->GetDrawnTexture(), 3, 3), 0x80050505u);
    // About 50 frames are needed; the limit of 60 makes a fade that does not end fail the check
    // below instead of looping forever.
    for (int i = 0; i < 60 && light->IsFading(); ++i)
        Frame(20);
    EXPECT_FALSE(light->IsFading());
    const uint32_t bright = PixelOf(light->GetDrawnTexture(), 15, 15);
    // 5 per 20 ms step (the whole part of 0.02 x 255): about 250 after a second, never 255 sooner.
    EXPECT_EQ(bright >> 24, 0x80u);
    EXPECT_GE(bright & 0xFF, 250u);
    EXPECT_EQ((bright >> 8) & 0xFF, bright & 0xFF);
    // The cached image is shared by path, so it has to stay black: whoever else asks for the file
    // must not get the brightened pixels.
    EXPECT_EQ(PixelOf(cached, 15, 15), 0x80000000u);
    EXPECT_EQ(TTexture::Get("images/black.png"), cached);
}

TEST(BrightenPixelsTest, ChannelsSaturateAndAlphaStays)
{
    struct Case {
        uint32_t pixel;
        uint32_t step;
        uint32_t expected;
    };
    // In the second case 7F + 7F = FE and 80 + 7F = FF still fit, while 81 + 7F = 100 is held at
    // FF. Without that limit the carry would run into the neighbouring channel.
    const Case cases[] = {
        {0x00000000u, 5, 0x00050505u},   {0xFF7F8081u, 0x7F, 0xFFFEFFFFu}, {0x80FAFB01u, 5, 0x80FFFF06u},
        {0x12FFFFFFu, 255, 0x12FFFFFFu}, {0xFF102030u, 0, 0xFF102030u},    {0x00808080u, 0x80, 0x00FFFFFFu},
    };
    for (const Case& c : cases) {
        // Two rows a pitch of 3 apart: the pixel between them is not touched.
        uint32_t pixels[6] = {c.pixel, c.pixel, 0x11111111u, c.pixel, c.pixel, 0x11111111u};
        // Width 2, height 2, pitch 3: index 0 is the first pixel, index 4 the last one (3 + 1),
        // and index 2 the gap behind the first row.
        BrightenPixels(pixels, 2, 2, 3, c.step);
        EXPECT_EQ(pixels[0], c.expected) << std::hex << c.pixel << " + " << c.step;
        EXPECT_EQ(pixels[4], c.expected) << std::hex << c.pixel << " + " << c.step;
        EXPECT_EQ(pixels[2], 0x11111111u);
    }
}

TEST_F(FlashLightTest, ClicksAndMovesPassThroughToTheWindowsBelow)
{
    TModalWindow* dialog = Push("scene", TRect(0, 0, 1024, 768));
    TGuiTest::Make("under", TRect(0, 0, 1024, 768), dialog);
    ASSERT_EQ(Eval("FlashDescription_ = {}"), "");
    std::unique_ptr<TLuaTable> description = mScript->GetGlobalTable("FlashDescription_");
    auto* light = new TFlashLight();
    CreateWindowFrom(light, dialog, description.get());
    // The empty description gives no size, so it is set here to cover the whole dialog.
    light->SetSize(1024, 768);
    // The hit test finds the overlay first, so the journal entries below can only come from events
    // that it let through.
    ASSERT_EQ(dialog->ChildAtPoint(TPoint(500, 300)), light);
    Event(kEventMouseMove, 500, 300);
    Event(kEventButtonDown, 500, 300);
    Event(kEventLeftButtonUp, 500, 300);
    EXPECT_EQ(mJournal, (std::vector<std::string>{"under:move@500,300", "under:down@500,300", "under:up@500,300"}));
}

} // namespace
