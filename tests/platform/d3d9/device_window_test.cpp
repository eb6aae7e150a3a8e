// The device on a real (headless SDL) window: the back buffer takes the client size when the
// parameters ask for size 0, and Present shows the back buffer in the window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/d3d9_testhooks.h"
#include "tests/support/devicesetup.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_sdlwindow.h"
#include "platform/win32/win32_testing.h"

using namespace WispTest;

namespace {

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = PlainProc;
            windowClass.lpszClassName = u"DeviceTestWindow";
            return RegisterClassExW(&windowClass) != 0;
        }();
        ASSERT_TRUE(registered);
        mWindow = CreateWindowExW(0, u"DeviceTestWindow", u"Device", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(mWindow, nullptr) << SDL_GetError();
    }

    void TearDown() override
    {
        if (mWindow)
            DestroyWindow(mWindow);
    }

    HWND mWindow = nullptr;
};

TEST_F(DeviceWindowTest, ZeroSizeTakesTheClientAreaAndPresentShowsTheFrame)
{
    RECT client{};
    ASSERT_TRUE(GetClientRect(mWindow, &client));
    const TDeviceSetup setup(0, 0, true, mWindow);
    ASSERT_EQ(setup.Result(), D3D_OK);
    EXPECT_EQ(setup.Parameters().BackBufferWidth, static_cast<UINT>(client.right - client.left));
    EXPECT_EQ(setup.Parameters().BackBufferHeight, static_cast<UINT>(client.bottom - client.top));
    IDirect3DDevice9* device = setup.Device();

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040C0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    int width = 0, height = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(ReadWindowPictureForTesting(mWindow, shown, width, height)) << "Present showed nothing";
    ASSERT_GT(width, 0);
    EXPECT_EQ(shown[static_cast<size_t>(height / 2) * width + width / 2], 0x2040C0u);
}

// Under a copying or flipping swap the device draws each call as it comes, so every frame goes
// to the window whole; only a discarding swap's frames are recorded and handed over in bands.
TEST_F(DeviceWindowTest, EverySwapEffectShowsEachFrame)
{
    for (const D3DSWAPEFFECT swap : {D3DSWAPEFFECT_DISCARD, D3DSWAPEFFECT_COPY, D3DSWAPEFFECT_FLIP}) {
        SCOPED_TRACE(testing::Message() << "swap effect " << swap);
        const TDeviceSetup setup(0, 0, true, mWindow);
        ASSERT_EQ(setup.Result(), D3D_OK);
        IDirect3DDevice9* device = setup.Device();
        D3DPRESENT_PARAMETERS parameters = setup.Parameters();
        parameters.SwapEffect = swap;
        ASSERT_EQ(device->Reset(&parameters), D3D_OK);
        std::vector<bool> changes;
        WispD3D9SetPresentWatch(
            device,
            [](void* context, const uint32_t*, int, int, int, bool changed) {
                static_cast<std::vector<bool>*>(context)->push_back(changed);
            },
            &changes);
        for (const D3DCOLOR colour : {0xFF2040C0u, 0xFFC04020u, 0xFFC04020u}) {
            ASSERT_EQ(device->BeginScene(), D3D_OK);
            ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0), D3D_OK);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            int width = 0, height = 0;
            std::vector<uint32_t> shown;
            ASSERT_TRUE(ReadWindowPictureForTesting(mWindow, shown, width, height)) << "Present showed nothing";
            ASSERT_GT(width, 0);
            EXPECT_EQ(shown[static_cast<size_t>(height / 2) * width + width / 2], colour & 0xFFFFFFu);
        }
        // A discarding swap's repeated frame is known to be unchanged; the others were not recorded.
        const bool discards = swap == D3DSWAPEFFECT_DISCARD;
        EXPECT_EQ(changes, (std::vector<bool>{true, true, !discards}));
        WispD3D9SetPresentWatch(device, nullptr, nullptr);
    }
}

} // namespace
