// Presenting frames: the pixels reach the window's client area, stretched to it.
#include "tests/support/win32support.h"

#include <cstdlib>
#include <thread>
#include <vector>

using namespace WispTest;

namespace {

class PresentTest : public Win32WindowTest {
protected:
    // The window's current picture as 0xAARRGGBB words, read back from its renderer.
    std::vector<Uint32> ReadBack(int& width, int& height)
    {
        SDL_Renderer* renderer = SDL_GetRenderer(GetSdlWindow(mWindow));
        EXPECT_NE(renderer, nullptr);
        SDL_GetRendererOutputSize(renderer, &width, &height);
        std::vector<Uint32> pixels(static_cast<std::size_t>(width) * height);
        EXPECT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4), 0)
            << SDL_GetError();
        return pixels;
    }
};

TEST_F(PresentTest, AFrameIsStretchedOverTheClientArea)
{
    SetWindowLongW(mWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    SetWindowPos(mWindow, HWND_NOTOPMOST, 0, 0, 64, 48, SWP_FRAMECHANGED);
    // A 4 x 2 frame: left half red, right half green on the top row; blue and white below. The
    // alpha bytes vary and must not matter.
    const Uint32 frame[8] = {0x00FF0000, 0x80FF0000, 0xFF00FF00, 0x1200FF00,
                             0xFF0000FF, 0x000000FF, 0xFFFFFFFF, 0x7FFFFFFF};
    ASSERT_TRUE(PresentPixelsToWindow(mWindow, frame, 4, 2, 16));
    int width = 0, height = 0;
    const std::vector<Uint32> pixels = ReadBack(width, height);
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 48);
    // Quadrant centres, away from the borders; stretching filters linearly, so a small
    // difference per channel is allowed.
    auto near = [&](int x, int y, Uint32 expected) {
        const Uint32 actual = pixels[static_cast<std::size_t>(y) * width + x];
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = static_cast<int>((actual >> shift) & 0xFF);
            const int e = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - e) > 8)
                return ::testing::AssertionFailure() << std::hex << "at " << x << "," << y << ": " << actual;
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(near(8, 12, 0xFF0000u));
    EXPECT_TRUE(near(56, 12, 0x00FF00u));
    EXPECT_TRUE(near(8, 36, 0x0000FFu));
    EXPECT_TRUE(near(56, 36, 0xFFFFFFu));

    // A frame with a row pitch wider than its pixels.
    const Uint32 padded[4] = {0xFF102030, 0xDEADBEEF, 0xFF102030, 0xDEADBEEF};
    ASSERT_TRUE(PresentPixelsToWindow(mWindow, padded, 1, 2, 8));
    const std::vector<Uint32> flat = ReadBack(width, height);
    EXPECT_EQ(flat[0] & 0x00FFFFFF, 0x102030u);
    EXPECT_EQ(flat.back() & 0x00FFFFFF, 0x102030u);
}

TEST_F(PresentTest, BadFramesAndForeignCallersAreRefused)
{
    const Uint32 pixel = 0xFFFFFFFF;
    EXPECT_FALSE(PresentPixelsToWindow(nullptr, &pixel, 1, 1, 4));
    EXPECT_FALSE(PresentPixelsToWindow(mWindow, nullptr, 1, 1, 4));
    EXPECT_FALSE(PresentPixelsToWindow(mWindow, &pixel, 0, 1, 4));
    EXPECT_FALSE(PresentPixelsToWindow(mWindow, &pixel, 2, 1, 4)); // pitch shorter than a row
    BOOL fromWorker = TRUE;
    std::thread([&] { fromWorker = PresentPixelsToWindow(mWindow, &pixel, 1, 1, 4); }).join();
    EXPECT_FALSE(fromWorker);
    EXPECT_TRUE(PresentPixelsToWindow(mWindow, &pixel, 1, 1, 4));
}

} // namespace
