// The device at start-up: its surfaces are made once, at the size of the display the game starts
// in, whether that is a window, full screen, or a window too large for the work area.
#include "tests/support/appsupport.h"

#include "core/render/tdx9view.h"
#include "platform/d3d9/d3d9_testhooks.h"

using namespace LF50;
using namespace WispTest;

namespace {

struct TStartCase {
    const char* mName;
    bool mFullScreen;
    int mWorkWidth;
    int mWorkHeight;
    bool mTellStartDisplay;
    unsigned mSwapChains; // made by creation and every Reset
    int32_t mWidth;
    int32_t mHeight;
};

class StartupSurfacesTest : public TApplicationTest, public ::testing::WithParamInterface<TStartCase> { };

TEST_P(StartupSurfacesTest, TheDeviceMakesItsSurfacesOnceAtTheFinalSize)
{
    const TStartCase& c = GetParam();
    SetScreen(1920, 1080, c.mWorkWidth, c.mWorkHeight);
    TGameScript script;
    script.mFullScreen = c.mFullScreen;
    script.mLetterbox = true;
    script.mTellStartDisplay = c.mTellStartDisplay;
    ASSERT_TRUE(Start(script));
    Pump();
    mApp->Tick();

    IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(WispD3D9SwapChainsMade(device), c.mSwapChains);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(backBuffer->GetDesc(&desc), D3D_OK);
    backBuffer->Release();
    EXPECT_EQ(static_cast<int32_t>(desc.Width), c.mWidth);
    EXPECT_EQ(static_cast<int32_t>(desc.Height), c.mHeight);
}

INSTANTIATE_TEST_SUITE_P(Modes, StartupSurfacesTest,
                         ::testing::Values(TStartCase{"Windowed", false, 1920, 1040, true, 1, 1024, 768},
                                           TStartCase{"FullScreen", true, 1920, 1040, true, 1, 1920, 1080},
                                           // The window does not fit the work area and opens full screen.
                                           TStartCase{"WindowTooLarge", false, 1000, 700, true, 1, 1920, 1080},
                                           // A game that cannot tell its display before it starts costs one Reset.
                                           TStartCase{"FullScreenUntold", true, 1920, 1040, false, 2, 1920, 1080}),
                         [](const ::testing::TestParamInfo<TStartCase>& info) {
                             return std::string(info.param.mName);
                         });

} // namespace
