// The view's device: made once at start-up at the window's size, reset only when a new size
// differs from what its back buffer already has, drawing with the threads the settings give.
#include <gtest/gtest.h>

#include "core/foundation/tsettings.h"
#include "core/render/tdx9view.h"
#include "platform/d3d9/d3d9_options.h"
#include "tests/support/win32support.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Counts calls of the first reset hook. It outlives the fixture objects, so SetUp sets it back to
// 0 for each test.
int gLost = 0;

class Dx9ViewTest : public Win32WindowTest {
protected:
    void SetUp() override
    {
        Win32WindowTest::SetUp();
        gLost = 0;
        mView = TDx9View::Instance();
        // The window has to be known before a test calls Init, which makes the device at that
        // window's size.
        mView->SetWindow(mWindow);
        mView->SetResetHooks({[] { ++gLost; }, [] { return true; }});
    }

    void TearDown() override
    {
        // The view goes before the window its device was made for.
        TDx9View::Destroy();
        Win32WindowTest::TearDown();
    }

    TDx9View* mView = nullptr;
};

TEST_F(Dx9ViewTest, TheFirstSizeKeepsTheSurfacesMadeAtTheWindowsSize)
{
    ASSERT_TRUE(mView->Init());
    RECT client{};
    ASSERT_TRUE(GetClientRect(mWindow, &client));
    mView->SetSize(client.right - client.left, client.bottom - client.top);
    EXPECT_EQ(gLost, 0) << "the window's size is the device's already";

    // Sixteen pixels more is a real difference, so exactly one reset must follow.
    mView->SetSize(client.right - client.left + 16, client.bottom - client.top);
    EXPECT_EQ(gLost, 1);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(mView->GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    D3DSURFACE_DESC desc{};
    backBuffer->GetDesc(&desc);
    // GetBackBuffer adds a reference, and a Direct3D 9 device cannot be reset while one is held.
    backBuffer->Release();
    EXPECT_EQ(desc.Width, static_cast<UINT>(client.right - client.left + 16));
}

TEST_F(Dx9ViewTest, TheRenderThreadsSettingReachesTheDevice)
{
    const struct {
        const char* value;
        unsigned threads;
    } cases[] = {{"1", 1}, {"3", 3}, {"", 0}, {"-2", 0}, {"many", 0}};
    for (const auto& c : cases) {
        SetConfigValue(SettingKeys::kRenderThreads, c.value);
        ASSERT_TRUE(mView->Init()) << c.value;
        EXPECT_EQ(WispD3D9DrawThreads(), c.threads) << c.value;
        // Releasing lets the next Init make a device with the next value.
        mView->Release();
    }
    // The setting outlives this test, so it is emptied again.
    SetConfigValue(SettingKeys::kRenderThreads, "");
}

} // namespace
