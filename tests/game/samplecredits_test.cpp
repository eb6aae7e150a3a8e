// The sample's credits page played headless: the real game start-up on assets/, "Credits" clicked
// in the first menu by injected input, and the page's frames read back: the credits stand through
// their intro pause, then scroll, and the sample lantern is drawn beside them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/tgamehooks.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/render/tdx9view.h"
#include "game/core/gamemain.h"
#include "game/core/tgame.h"
#include "game/core/tgametimer.h"
#include "game/ui/tcredits.h"
#include "game/ui/tgameitem3d.h"
#include "platform/d3d9/d3d9.h"
#include "tests/support/appsupport.h"
#include "tests/support/clocksupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Runs the whole application with the game's own hooks, so nothing of the game is set up by hand.
// Time moves only through Frame, and the result is judged from windows found by name and from
// pixels read back.
class SampleCreditsTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        SetGameHooks(TGameHooks{GameMain, OnSystemEvent, ShutdownGameSingletons, StartDisplay});
    }
    // The application is stopped before its clocks go. The game's clock and active flag are
    // globals that outlive the fixture, so they are put back for the next test.
    void TearDown() override
    {
        Stop();
        mClock.reset();
        gGameClock.reset();
        gGameActive = true;
        TApplicationTest::TearDown();
    }
    // One turn of the main loop: both clocks move by the same step, waiting events are delivered,
    // then the game ticks. mClock is still empty during start-up, hence the test for null.
    void Frame(int32_t ms = 20)
    {
        Advance(ms);
        if (mClock)
            mClock->Advance(ms);
        Pump();
        mApp->Tick();
    }
    // The condition is tested before each frame, so one that already holds costs no time, and once
    // more after the last. At 20 ms a frame the usual limit allows 500 * 20 = 10000 ms of game
    // time.
    bool FramesUntil(const std::function<bool()>& done, int limit = 500)
    {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            Frame();
        }
        return done();
    }
    // Answers null while there is no manager or screen yet, so it can be polled from the first
    // frame on.
    static TWindow* Find(const char* name)
    {
        TWindowManager* manager = TWindowManager::Instance();
        return manager != nullptr && manager->GetScreen() != nullptr ? manager->GetScreen()->FindByName(name) : nullptr;
    }
    // Press and release go into separate frames, so the game sees the button held in between. The
    // release may already change the page, so the window should not be used after this.
    void Click(TWindow* window)
    {
        const TRect rect = window->GetGlobalRect();
        const int x = (rect.left + rect.right) / 2;
        const int y = (rect.top + rect.bottom) / 2;
        PushButton(SDL_BUTTON_LEFT, true, x, y);
        Frame();
        PushButton(SDL_BUTTON_LEFT, false, x, y);
        Frame();
    }
    // The pixels of the rectangle of the back buffer, row by row.
    static std::vector<uint32_t> Pixels(const TRect& rect)
    {
        std::vector<uint32_t> pixels;
        IDirect3DDevice9* device = TDx9View::Instance()->GetDevice();
        IDirect3DSurface9* target = nullptr;
        if (device == nullptr || device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &target) != D3D_OK)
            return pixels;
        D3DSURFACE_DESC desc{};
        target->GetDesc(&desc);
        // A render target cannot in general be locked for reading, so it is first copied to a
        // surface in system memory of the same size. If any step fails, the result stays empty and
        // the surfaces are still released.
        IDirect3DSurface9* copy = nullptr;
        D3DLOCKED_RECT locked{};
        if (device->CreateOffscreenPlainSurface(desc.Width, desc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                nullptr) == D3D_OK &&
            device->GetRenderTargetData(target, copy) == D3D_OK &&
            copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
            // The rectangle is cut off only at the right and bottom edges, so its left and top
            // have to be 0 or more.
            for (int y = rect.top; y < rect.bottom && y < static_cast<int>(desc.Height); ++y) {
                // Pitch is the length of a row in bytes and may exceed width * 4, so the row is
                // found in bytes before it is read as pixels.
                const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const unsigned char*>(locked.pBits) +
                                                                    static_cast<size_t>(y) * locked.Pitch);
                // The top byte, alpha, is dropped, so comparisons see colour only.
                for (int x = rect.left; x < rect.right && x < static_cast<int>(desc.Width); ++x)
                    pixels.push_back(row[x] & 0xFFFFFF);
            }
            copy->UnlockRect();
        }
        if (copy)
            copy->Release();
        target->Release();
        return pixels;
    }

    TCurrentFolder mHere{WISP_SOURCE_DIR};
    std::unique_ptr<TManualClock> mClock;
};

TEST_F(SampleCreditsTest, TheCreditsStandThroughTheirPauseThenScrollBesideTheLantern)
{
    TGameScript display;
    ASSERT_TRUE(Start(display));
    // The manual clock starts at the time already reached, so the game sees no jump when it takes
    // over.
    mClock = std::make_unique<TManualClock>(GetElapsedTime());
    Send(WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0));
    ASSERT_TRUE(FramesUntil([&] { return Find("menu_credits") != nullptr; })) << "no first menu";
    // The area is read while the menu still shows, to have something to compare with once the
    // lantern appears.
    const TRect lanternArea(800, 120, 1000, 460);
    const std::vector<uint32_t> menuOnly = Pixels(lanternArea);

    Click(Find("menu_credits"));
    ASSERT_TRUE(FramesUntil([&] { return Find("credits") != nullptr; })) << "no credits page";
    TWindow* credits = Find("credits");
    ASSERT_TRUE(credits->IsKindOf(TCredits::GetClassId()));
    TWindow* lantern = Find("creditslantern");
    ASSERT_NE(lantern, nullptr);
    ASSERT_NE(static_cast<TGameItem3D*>(lantern)->GetModel(), nullptr);
    // The model's file and texture come through the loader thread.
    const TRect area = credits->GetGlobalRect();
    ASSERT_TRUE(FramesUntil([&] { return Pixels(lanternArea) != menuOnly; })) << "no lantern";

    // Within the intro pause the credits stand; the text is there.
    const std::vector<uint32_t> standing = Pixels(area);
    // Counts pixels whose blue byte is above 128, to prove that there is text: an empty page would
    // also stand still.
    int lit = 0;
    for (uint32_t pixel : standing)
        lit += (pixel & 0xFF) > 0x80 ? 1 : 0;
    EXPECT_GT(lit, 1000) << "no credits text";
    Frame(300);
    EXPECT_EQ(Pixels(area), standing) << "the credits moved during their intro pause";

    // After it they scroll.
    Frame(2000);
    // Together 300 + 2000 + 20 = 2320 ms have passed since the standing picture was read.
    Frame();
    EXPECT_NE(Pixels(area), standing) << "the credits did not scroll";

    // The loop is written out because Frame drops the result of Pump. Once Pump reports the end,
    // the application must not be ticked again.
    Send(WM_CLOSE);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        Advance(20);
        mClock->Advance(20);
        ended = Pump();
        if (!ended)
            mApp->Tick();
    }
    EXPECT_TRUE(ended);
}

} // namespace
