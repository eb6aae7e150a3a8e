// Game windows drawn on the software device.
#include "tests/support/gamedrawsupport.h"

#include <cstdio>

#include "core/app/tenginemakers.h"
#include "core/foundation/tcolor.h"
#include "core/gui/tscreen.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/render/tsurfacetexture.h"
#include "game/base/draw2d.h"
#include "tests/support/imagesupport.h"

using namespace LF50;

namespace WispTest {

void TGameDrawTest::SetUp()
{
    // The device is there before the base fixture makes its windows, and before Draw2D starts.
    mHarness = std::make_unique<TRenderHarness>(1024, 768);
    TGameTest::SetUp();
    mAssets = std::make_unique<TAssetManager>();
    InstallEngineAssetMakers();
    InitDraw2D();
}

void TGameDrawTest::TearDown()
{
    // Taken down from the users to what they use: first the windows with their manager, then
    // Draw2D and the images, and the device last.
    TGameTest::TearDown();
    ShutdownDraw2D();
    mImages.clear();
    mAssets.reset();
    mHarness.reset();
}

void TGameDrawTest::WriteImage(const std::string& name, int width, int height, const std::vector<uint32_t>& argb)
{
    // WriteAsset indexes the folder again, so the Get below can find the new file by name.
    WriteAsset(name, EncodeArgbPng(width, height, argb));
    // What the loader thread would do, here on the main thread.
    std::shared_ptr<TTexture> image = TTexture::Get(name.c_str());
    ASSERT_NE(image, nullptr) << name;
    ASSERT_TRUE(image->Process()) << name;
    image->SetLoadState(kAssetLoaded);
    // The kept reference holds the texture alive until TearDown, even when no window uses it.
    mImages.push_back(image);
}

TWindow* TGameDrawTest::MakeWindow(const std::string& description, const char* name)
{
    // A script error is noted as a failure but does not stop the test, so callers still have to
    // check for null.
    EXPECT_EQ(Eval("MakeDialog { " + description + " }"), "") << description;
    return mScreen->FindByName(name);
}

std::vector<uint32_t> TGameDrawTest::DrawFrame()
{
    TRenderer& renderer = mHarness->Renderer();
    // Two frames: the first only paints the target opaque black, the second draws the windows over
    // it. Without the first, pixels of an earlier DrawFrame could show where no window draws.
    TDx9View::Instance()->BeginFrame();
    if (renderer.BeginDraw()) {
        renderer.FillRect(TRect(0, 0, 1024, 768), TColor(0, 0, 0, 1));
        renderer.EndDraw();
    }
    TDx9View::Instance()->BeginFrame();
    mManager->Draw();
    return mHarness->ReadTarget();
}

::testing::AssertionResult NearColour(uint32_t actual, uint32_t expected, int tolerance)
{
    // Shifts 0, 8 and 16 cover blue, green and red; alpha is not compared. With tolerance 2, 0x80
    // against 0x82 passes and 0x80 against 0x83 fails.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "0x%08X is not near 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace WispTest
