// The device on a real (headless SDL) window: the back buffer takes the client size when the
// parameters ask for size 0, and Present shows the back buffer in the window.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/devicesupport.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_sdlwindow.h"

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
        mD3D = Direct3DCreate9(D3D_SDK_VERSION);
    }

    void TearDown() override
    {
        if (mD3D)
            mD3D->Release();
        if (mWindow)
            DestroyWindow(mWindow);
    }

    HWND mWindow = nullptr;
    IDirect3D9* mD3D = nullptr;
};

TEST_F(DeviceWindowTest, ZeroSizeTakesTheClientAreaAndPresentShowsTheFrame)
{
    RECT client{};
    ASSERT_TRUE(GetClientRect(mWindow, &client));
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = mWindow;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(mD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mWindow,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &pp, &device),
              D3D_OK);
    EXPECT_EQ(pp.BackBufferWidth, static_cast<UINT>(client.right - client.left));
    EXPECT_EQ(pp.BackBufferHeight, static_cast<UINT>(client.bottom - client.top));

    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2040C0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    SDL_Renderer* renderer = SDL_GetRenderer(GetSdlWindow(mWindow));
    ASSERT_NE(renderer, nullptr) << "Present made no renderer for the window";
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    ASSERT_GT(width, 0);
    std::vector<Uint32> shown(static_cast<size_t>(width) * height);
    ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), width * 4), 0);
    EXPECT_EQ(shown[static_cast<size_t>(height / 2) * width + width / 2] & 0x00FFFFFF, 0x2040C0u);
    device->Release();
}

} // namespace
