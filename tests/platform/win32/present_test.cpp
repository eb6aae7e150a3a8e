// Presenting frames: the pixels reach the window's client area, stretched to it, through the
// renderer's texture or the window's surface alike.
#include "tests/support/win32support.h"

#include <cstdlib>
#include <thread>
#include <vector>

using namespace WispTest;

namespace {

class PresentTest : public Win32WindowTest {
protected:
    void TearDown() override
    {
        ForcePresentPathForTesting(EPresentPath::kUndecided);
        Win32WindowTest::TearDown();
    }

    // A window's current picture as 0x00RRGGBB words.
    static std::vector<uint32_t> ReadBack(HWND window, int& width, int& height)
    {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(ReadWindowPictureForTesting(window, pixels, width, height)) << SDL_GetError();
        return pixels;
    }
    std::vector<uint32_t> ReadBack(int& width, int& height) { return ReadBack(mWindow, width, height); }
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
    const std::vector<uint32_t> pixels = ReadBack(width, height);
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
    const std::vector<uint32_t> flat = ReadBack(width, height);
    EXPECT_EQ(flat[0] & 0x00FFFFFF, 0x102030u);
    EXPECT_EQ(flat.back() & 0x00FFFFFF, 0x102030u);
}

// Without a GPU renderer (the dummy driver offers SDL's software one only), frames go through the
// window's surface and no renderer is kept.
TEST_F(PresentTest, ASoftwareRendererGivesWayToTheWindowSurface)
{
    const Uint32 pixel = 0xFF336699;
    ASSERT_TRUE(PresentPixelsToWindow(mWindow, &pixel, 1, 1, 4));
    EXPECT_EQ(PresentPathForTesting(mWindow), EPresentPath::kSurface);
    EXPECT_EQ(SDL_GetRenderer(GetSdlWindow(mWindow)), nullptr);
}

// The same frames through both paths give the same picture: at the window's size, stretched up
// and down, and after the window changed size between frames.
TEST_F(PresentTest, BothPathsShowTheSamePicture)
{
    struct TCase {
        int mFrameWidth, mFrameHeight, mWindowWidth, mWindowHeight;
    };
    const TCase cases[] = {{64, 48, 64, 48}, {13, 7, 64, 48}, {100, 90, 64, 48}, {64, 48, 80, 30}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mFrameWidth << "x" << c.mFrameHeight << " in " << c.mWindowWidth
                                          << "x" << c.mWindowHeight);
        // Alpha varies and must not show; the pitch is wider than a row.
        const int pitch = c.mFrameWidth + 3;
        std::vector<Uint32> frame(static_cast<size_t>(pitch) * c.mFrameHeight);
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<Uint32>(i * 2654435761u);
        std::vector<uint32_t> shown[2];
        const EPresentPath paths[2] = {EPresentPath::kTexture, EPresentPath::kSurface};
        for (int p = 0; p < 2; ++p) {
            ForcePresentPathForTesting(paths[p]);
            HWND window = CreateRecordingWindow(WS_POPUP | WS_VISIBLE, 32, 32);
            ASSERT_NE(window, nullptr);
            // A first frame at another size, so the second meets a window that changed size.
            ASSERT_TRUE(PresentPixelsToWindow(window, frame.data(), 1, 1, 4));
            SetWindowPos(window, HWND_NOTOPMOST, 0, 0, c.mWindowWidth, c.mWindowHeight, SWP_FRAMECHANGED);
            ASSERT_TRUE(PresentPixelsToWindow(window, frame.data(), c.mFrameWidth, c.mFrameHeight, pitch * 4));
            EXPECT_EQ(PresentPathForTesting(window), paths[p]);
            int width = 0, height = 0;
            shown[p] = ReadBack(window, width, height);
            EXPECT_EQ(width, c.mWindowWidth);
            EXPECT_EQ(height, c.mWindowHeight);
            DestroyWindow(window);
        }
        ASSERT_EQ(shown[0].size(), shown[1].size());
        size_t differing = 0;
        for (size_t i = 0; i < shown[0].size(); ++i)
            differing += shown[0][i] != shown[1][i];
        EXPECT_EQ(differing, 0u);
        if (c.mFrameWidth == c.mWindowWidth && c.mFrameHeight == c.mWindowHeight) {
            for (int y = 0; y < c.mFrameHeight; ++y) {
                for (int x = 0; x < c.mFrameWidth; ++x)
                    ASSERT_EQ(shown[1][static_cast<size_t>(y) * c.mFrameWidth + x],
                              frame[static_cast<size_t>(y) * pitch + x] & 0x00FFFFFFu)
                        << x << "," << y;
            }
        }
    }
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

// A frame handed over by its changed rows: only those rows change in the window, on either path,
// unless the window needs its whole picture again (here: it changed size).
TEST_F(PresentTest, ChangedRowsReachTheWindowAndTheOtherRowsStay)
{
    constexpr int kW = 64, kH = 48;
    std::vector<Uint32> before(static_cast<size_t>(kW) * kH), after(before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        before[i] = static_cast<Uint32>(i * 2654435761u) | 0xFF000000u;
        after[i] = ~before[i] | 0xFF000000u;
    }
    const auto rowsOf = [&](const std::vector<Uint32>& frame, int top, int bottom) {
        std::vector<uint32_t> rows;
        for (size_t i = static_cast<size_t>(top) * kW; i < static_cast<size_t>(bottom) * kW; ++i)
            rows.push_back(frame[i] & 0x00FFFFFFu);
        return rows;
    };
    for (EPresentPath path : {EPresentPath::kTexture, EPresentPath::kSurface}) {
        SCOPED_TRACE(path == EPresentPath::kTexture ? "texture" : "surface");
        ForcePresentPathForTesting(path);
        HWND window = CreateRecordingWindow(WS_POPUP | WS_VISIBLE, kW, kH);
        ASSERT_NE(window, nullptr);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, kW, kH, SWP_FRAMECHANGED);
        ASSERT_TRUE(PresentPixelsToWindow(window, before.data(), kW, kH, kW * 4));
        const int changed[] = {16, 32};
        ASSERT_TRUE(PresentChangedRowsToWindow(window, after.data(), kW, kH, kW * 4, changed, 1));
        int width = 0, height = 0;
        std::vector<uint32_t> shown = ReadBack(window, width, height);
        ASSERT_EQ(shown.size(), before.size());
        EXPECT_EQ(std::vector<uint32_t>(shown.begin(), shown.begin() + 16 * kW), rowsOf(before, 0, 16));
        EXPECT_EQ(std::vector<uint32_t>(shown.begin() + 16 * kW, shown.begin() + 32 * kW), rowsOf(after, 16, 32));
        EXPECT_EQ(std::vector<uint32_t>(shown.begin() + 32 * kW, shown.end()), rowsOf(before, 32, kH));

        // Nothing changed: the picture stays.
        ASSERT_TRUE(PresentChangedRowsToWindow(window, before.data(), kW, kH, kW * 4, nullptr, 0));
        EXPECT_EQ(ReadBack(window, width, height), shown);

        const int outside[] = {40, 49};
        EXPECT_FALSE(PresentChangedRowsToWindow(window, after.data(), kW, kH, kW * 4, outside, 1));
        const int empty[] = {20, 20};
        EXPECT_FALSE(PresentChangedRowsToWindow(window, after.data(), kW, kH, kW * 4, empty, 1));
        EXPECT_FALSE(PresentChangedRowsToWindow(window, after.data(), kW, kH, kW * 4, changed, -1));
        DestroyWindow(window);
    }
    // A window whose surface was made again gets the whole frame.
    ForcePresentPathForTesting(EPresentPath::kSurface);
    HWND window = CreateRecordingWindow(WS_POPUP | WS_VISIBLE, 32, 32);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PresentPixelsToWindow(window, before.data(), 32, 32, kW * 4));
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, kW, kH, SWP_FRAMECHANGED);
    const int changed[] = {0, 1};
    ASSERT_TRUE(PresentChangedRowsToWindow(window, after.data(), kW, kH, kW * 4, changed, 1));
    int width = 0, height = 0;
    EXPECT_EQ(ReadBack(window, width, height), rowsOf(after, 0, kH));
    DestroyWindow(window);
}
