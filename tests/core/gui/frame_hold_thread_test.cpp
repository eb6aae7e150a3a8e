// A switch that holds the frame on screen while the loader thread still has pictures to load:
// the old frame is presented again and input is dropped, until the loader has no foreground work
// or the hold's time is up; then the new content draws and input reaches it again.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/foundation/tassetmanager.h"
#include "core/foundation/tcolor.h"
#include "core/foundation/tinputevent.h"
#include "core/foundation/tloader.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/render/trenderer.h"
#include "core/render/trenderview.h"
#include "tests/support/assetsupport.h"
#include "tests/support/clocksupport.h"
#include "tests/support/guisupport.h"
#include "tests/support/rendersupport.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Fills its rectangle with its colour and counts its draws.
class THoldFill : public TWindow {
public:
    void Draw() override
    {
        ++mDraws;
        TRenderer::Existing()->FillRect(TRect(0, 0, GetWidth(), GetHeight()), mColour);
    }
    TColor mColour{1.0f, 0.0f, 0.0f, 1.0f};
    int mDraws = 0;
};

// A view whose frame start clears the device's target to black, as the platform's view does.
class TClearingView : public TRenderView {
public:
    explicit TClearingView(IDirect3DDevice9* device) : mDevice(device) { }
    bool Init() override { return true; }
    TTextureData* CreateTextureData() override { return nullptr; }
    void Present() override { }
    void OnRenderTargetEnded() override { }
    void BeginFrame() override
    {
        ++mCleared;
        mDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    }
    bool OnLoaderThreadStart() override { return true; }
    void OnLoaderThreadEnd() override { }
    void Release() override { }
    TString LogVertexProcessing() override { return "software"; }

    IDirect3DDevice9* mDevice;
    int mCleared = 0;
};

class FrameHoldThreadTest : public TGuiTest {
protected:
    void SetUp() override
    {
        mAssets.GetLoader();
        TGuiTest::SetUp();
        mFill = new THoldFill();
        mScreen->AddChild(mFill, true);
        mFill->SetSize(64, 48);
        mProbe = Make("probe", {0, 0, 16, 16});
    }
    // The loader as on a single processor, where frames defer its steps; a deferral waits as long
    // as the test needs, so only the frame's end can free a step.
    TLoader& SharedProcessor()
    {
        TLoader& loader = *TLoader::Instance();
        loader.SetSharesProcessor(true);
        loader.SetDeferLimit(std::chrono::hours(1));
        return loader;
    }
    // A picture that stays on the loader thread until the gate opens.
    std::shared_ptr<TFakeAsset> QueueHeldPicture(TGate& gate)
    {
        auto asset = TFakeAsset::Create("held");
        asset->mGate = &gate;
        TLoader::Instance()->Queue(asset, false);
        EXPECT_TRUE(gate.WaitArrived());
        return asset;
    }

    TManualClock mClock{1000};
    TRenderHarness mHarness{64, 48};
    TAssetManager mAssets;
    THoldFill* mFill = nullptr;
    TProbeWindow* mProbe = nullptr;
};

// The pictures that HoldPicture windows queued, by name.
std::map<std::string, std::shared_ptr<TFakeAsset>>& HoldSwitchPictures()
{
    static auto* pictures = new std::map<std::string, std::shared_ptr<TFakeAsset>>();
    return *pictures;
}

// Queues the picture its description names as its Init runs, as a window with an image does, and
// hides itself with "show = false" once its children are built, as the game's windows do.
class THoldPictureWindow : public TWindow {
public:
    static TWindow* Create() { return new THoldPictureWindow(); }
    void Init(TWindowStyle& style) override
    {
        TWindow::Init(style);
        const std::string name = style.GetString("picture", TString()).CStr();
        if (name.empty())
            return;
        auto picture = TFakeAsset::Create(name);
        HoldSwitchPictures()[name] = picture;
        TLoader::Instance()->Queue(picture, false);
    }
    void PostChildrenInit(TWindowStyle& style) override
    {
        TWindow::PostChildrenInit(style);
        if (!style.GetBool("show", true))
            ModifyFlags(kFlagVisible, false);
    }
};

} // namespace

TEST_F(FrameHoldThreadTest, TheOldFrameStaysAndInputIsDroppedUntilTheLoaderIsIdleOrTheTimeIsUp)
{
    for (const bool loads : {false, true}) {
        SCOPED_TRACE(loads ? "the loader ends its work" : "the time is up");
        mFill->mColour = TColor(1.0f, 0.0f, 0.0f, 1.0f);
        mManager->Draw();
        const uint32_t oldFrame = mHarness.Pixel(40, 30);
        const int draws = mFill->mDraws;
        mJournal.clear();

        TGate gate;
        auto asset = QueueHeldPicture(gate);
        mManager->HoldFrameWhileLoading(300);
        // The switch's new content.
        mFill->mColour = TColor(0.0f, 0.0f, 1.0f, 1.0f);
        for (int frame = 0; frame < 3; ++frame) {
            mClock.Advance(90);
            Event(kEventButtonDown, 8, 8);
            Event(kEventLeftButtonUp, 8, 8);
            mManager->Draw();
            EXPECT_TRUE(mManager->IsHoldingFrame());
        }
        EXPECT_EQ(mFill->mDraws, draws);
        EXPECT_EQ(mHarness.Pixel(40, 30), oldFrame);
        EXPECT_TRUE(mJournal.empty());

        if (loads) {
            gate.Open();
            ASSERT_TRUE(
                WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded && !TLoader::Instance()->HasWork(); }));
        } else {
            // The time is up while the picture still loads: the new content draws without it.
            mClock.Advance(30);
        }
        mManager->Draw();
        if (!loads) {
            EXPECT_EQ(asset->GetLoadState(), kAssetNotLoaded) << "the frame after the hold waited for its picture";
            gate.Open();
        }
        EXPECT_FALSE(mManager->IsHoldingFrame());
        EXPECT_EQ(mFill->mDraws, draws + 1);
        EXPECT_NE(mHarness.Pixel(40, 30), oldFrame);
        Event(kEventButtonDown, 8, 8);
        EXPECT_FALSE(mJournal.empty());
        ASSERT_TRUE(WaitUntil([&] { return !TLoader::Instance()->HasWork(); }));
    }
}

// A switch's hold outlasts a slow loader frame by frame: no frame waits for the pictures, each
// shows the old frame again, and the first new frame has them.
TEST_F(FrameHoldThreadTest, ASlowLoadIsHeldFrameByFrameNotWaitedForInOneFrame)
{
    mManager->Draw();
    const uint32_t oldFrame = mHarness.Pixel(40, 30);
    const int draws = mFill->mDraws;
    TGate gate;
    auto asset = QueueHeldPicture(gate);
    mManager->HoldFrameWhileLoading(TWindowManager::kSwitchHoldMs);
    mFill->mColour = TColor(0.0f, 0.0f, 1.0f, 1.0f);
    // A second and a half of frames, more than a player waits on a click.
    for (int frame = 0; frame < 75; ++frame) {
        mClock.Advance(20);
        mManager->Draw();
        ASSERT_EQ(asset->GetLoadState(), kAssetNotLoaded);
        ASSERT_TRUE(mManager->IsHoldingFrame()) << "frame " << frame;
    }
    EXPECT_EQ(mFill->mDraws, draws);
    EXPECT_EQ(mHarness.Pixel(40, 30), oldFrame);

    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded && !TLoader::Instance()->HasWork(); }));
    mClock.Advance(20);
    mManager->Draw();
    EXPECT_FALSE(mManager->IsHoldingFrame());
    EXPECT_EQ(mFill->mDraws, draws + 1);
    EXPECT_NE(mHarness.Pixel(40, 30), oldFrame);
}

// The frame that begins a hold keeps a shared processor for building the new content: the
// pictures it asks for are loaded from its first held frame on, not meanwhile.
TEST_F(FrameHoldThreadTest, TheLoaderWaitsForTheFrameThatBeganTheHold)
{
    TLoader& loader = SharedProcessor();
    mManager->Draw();
    const int draws = mFill->mDraws;
    TGate gate;
    // Something loading keeps the hold on while the switch builds.
    auto loading = QueueHeldPicture(gate);
    mManager->HoldFrameWhileLoading(300);
    auto picture = TFakeAsset::Create("picture");
    loader.Queue(picture, false);
    gate.Open();
    // The step under way ends; the next one waits for the frame.
    ASSERT_TRUE(WaitUntil([&] { return loader.IsWaitingForDeferral(); })) << "loaded inside the frame that began the hold";
    EXPECT_EQ(picture->GetLoadState(), kAssetNotLoaded);

    mClock.Advance(20);
    mManager->Draw();
    ASSERT_TRUE(WaitUntil([&] { return picture->GetLoadState() != kAssetNotLoaded && !loader.HasWork(); }));
    mClock.Advance(20);
    mManager->Draw();
    EXPECT_EQ(mFill->mDraws, draws + 1);
}

// A frame's update, or an event before it, may run a script that builds a whole scene: a loader
// on the same single processor starts no step meanwhile, and goes on once the frame is drawn.
// A frame drawn before the work began frees no step of it.
TEST_F(FrameHoldThreadTest, AnUpdateOrAnEventKeepsTheLoaderOutUntilTheFrameIsDrawn)
{
    TLoader& loader = SharedProcessor();
    const struct {
        const char* name;
        std::function<void()> work;
    } cases[] = {
        {"an update", [&] { mManager->Update(); }},
        {"a click", [&] { Event(kEventButtonDown, 8, 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mManager->Draw();
        c.work();
        auto picture = TFakeAsset::Create("picture");
        loader.Queue(picture, false);
        ASSERT_TRUE(WaitUntil([&] { return loader.IsWaitingForDeferral(); })) << "loaded while the frame was being built";
        EXPECT_EQ(picture->GetLoadState(), kAssetNotLoaded);
        mClock.Advance(20);
        mManager->Draw();
        EXPECT_TRUE(WaitUntil([&] { return picture->GetLoadState() != kAssetNotLoaded && !loader.HasWork(); }));
    }
}

// Nothing that loads without drawing waits for a frame: a loader with a processor of its own
// runs beside the frame being built, and a window in the background (deactivated, being moved)
// draws no frame, so its deactivation ends the deferral and its events take none.
TEST_F(FrameHoldThreadTest, ALoaderBesideTheFramesOrAWindowInTheBackgroundLoadsWithoutADrawnFrame)
{
    TLoader& loader = SharedProcessor();
    const struct {
        const char* name;
        bool shared;
        std::function<void()> work;
    } cases[] = {
        {"a processor of its own", false, [&] { mManager->Update(); }},
        {"deactivated during the frame", true,
         [&] {
             mManager->Update();
             Event(kEventActiveChanged, 0, 0, 0);
         }},
        {"events in the background", true,
         [&] {
             Event(kEventActiveChanged, 0, 0, 0);
             Event(kEventMouseMove, 8, 8);
             mManager->HoldFrameWhileLoading(300);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.SetSharesProcessor(c.shared);
        mManager->Draw();
        c.work();
        auto picture = TFakeAsset::Create("picture");
        loader.Queue(picture, false);
        EXPECT_TRUE(WaitUntil([&] { return picture->GetLoadState() != kAssetNotLoaded && !loader.HasWork(); }))
            << "the loader waited for a frame";
        // Back in front, frames defer the loader again.
        Event(kEventActiveChanged, 0, 0, 1);
        mManager->Draw();
    }
}

// An idle loader holds nothing: the switch's content draws in the same frame.
TEST_F(FrameHoldThreadTest, NothingToLoadHoldsNothing)
{
    mManager->HoldFrameWhileLoading(300);
    mManager->Draw();
    EXPECT_FALSE(mManager->IsHoldingFrame());
    EXPECT_EQ(mFill->mDraws, 1);
}

// On the program's view a held frame is not cleared either: the old frame stays on screen rather
// than a black one; the frame after the hold is cleared and drawn as any other.
TEST_F(FrameHoldThreadTest, AHeldFrameOnTheViewKeepsTheOldFrameUncleared)
{
    TClearingView view(mHarness.Device());
    mManager->DrawFrame(&view);
    ASSERT_EQ(view.mCleared, 1);
    const uint32_t oldFrame = mHarness.Pixel(40, 30);
    ASSERT_NE(oldFrame, 0xFF000000u);

    TGate gate;
    auto asset = QueueHeldPicture(gate);
    mManager->HoldFrameWhileLoading(300);
    mFill->mColour = TColor(0.0f, 0.0f, 1.0f, 1.0f);
    for (int frame = 0; frame < 2; ++frame) {
        mClock.Advance(90);
        mManager->DrawFrame(&view);
        EXPECT_EQ(mHarness.Pixel(40, 30), oldFrame) << "held frame " << frame;
    }
    EXPECT_EQ(view.mCleared, 1);

    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded && !TLoader::Instance()->HasWork(); }));
    mManager->DrawFrame(&view);
    EXPECT_EQ(view.mCleared, 2);
    EXPECT_NE(mHarness.Pixel(40, 30), oldFrame);
}

// Input handled after the loader has ended the hold, before the new content is drawn, was given
// over the old frame (it waited in the queue while the switch ran): it is dropped too, also when
// there was nothing to load; the first frame drawn lets input through again.
TEST_F(FrameHoldThreadTest, InputBeforeTheNewContentIsDrawnIsDroppedThoughTheLoaderIsDone)
{
    for (const bool loads : {false, true}) {
        SCOPED_TRACE(loads ? "the loader had work" : "nothing to load");
        mManager->Draw();
        TGate gate;
        std::shared_ptr<TFakeAsset> asset = loads ? QueueHeldPicture(gate) : nullptr;
        mManager->HoldFrameWhileLoading(300);
        if (loads) {
            gate.Open();
            ASSERT_TRUE(
                WaitUntil([&] { return asset->GetLoadState() != kAssetNotLoaded && !TLoader::Instance()->HasWork(); }));
        }
        EXPECT_FALSE(mManager->IsHoldingFrame());
        mJournal.clear();
        Event(kEventButtonDown, 8, 8);
        Event(kEventLeftButtonUp, 8, 8);
        EXPECT_TRUE(mJournal.empty());
        mManager->Draw();
        Event(kEventButtonDown, 8, 8);
        EXPECT_FALSE(mJournal.empty());
        Event(kEventLeftButtonUp, 8, 8);
    }
}

// Work ahead of need (an atlas packing the start screen's pictures, and more of it queued) is
// nothing the new content waits for.
TEST_F(FrameHoldThreadTest, BackgroundWorkHoldsNothing)
{
    TGate gate;
    auto packing = TFakeAsset::Create("packing");
    packing->mGate = &gate;
    packing->mBackground = true;
    TLoader::Instance()->Queue(packing, false);
    ASSERT_TRUE(gate.WaitArrived());
    auto queued = TFakeAsset::Create("queued");
    queued->mBackground = true;
    TLoader::Instance()->Queue(queued, false);

    mManager->HoldFrameWhileLoading(300);
    mManager->Draw();
    EXPECT_FALSE(mManager->IsHoldingFrame());
    EXPECT_EQ(mFill->mDraws, 1);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return !TLoader::Instance()->HasWork(); }));
}

// A switch holds its frame for the pictures its first frame draws: what a window built hidden (by
// itself or a parent) queued does not hold it, and still loads behind the foreground.
TEST_F(FrameHoldThreadTest, PicturesOfWindowsBuiltHiddenHoldNoFrame)
{
    auto* script = new TWindowScript();
    mManager->SetScript(script); // the task list owns it
    script->RegisterWindowType("HoldPicture", &THoldPictureWindow::Create);
    struct TCase {
        const char* name;
        const char* description;
        bool holds;
    };
    const TCase cases[] = {
        {"a shown window", "HoldPicture{ name='a'; picture='a' }", true},
        {"a hidden window", "HoldPicture{ name='b'; picture='b'; show=false }", false},
        {"a shown child of a hidden window",
         "HoldPicture{ name='c'; show=false; HoldPicture{ name='c1'; picture='c1' } }", false},
        {"a shown sibling of a hidden child",
         "HoldPicture{ name='d'; HoldPicture{ name='d1'; picture='d1'; show=false }, "
         "HoldPicture{ name='d2'; picture='d2' } }",
         true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        HoldSwitchPictures().clear();
        // A background step keeps the loader busy, so that every picture is still queued.
        TGate gate;
        auto packing = TFakeAsset::Create("packing");
        packing->mBackground = true;
        packing->mGate = &gate;
        TLoader::Instance()->Queue(packing, false);
        ASSERT_TRUE(gate.WaitArrived());
        script->DoLuaString((std::string("MakeDialog{ ") + test.description + " }").c_str());
        ASSERT_FALSE(HoldSwitchPictures().empty());

        mManager->HoldFrameWhileLoading(300);
        EXPECT_EQ(mManager->IsHoldingFrame(), test.holds);
        for (const auto& [name, picture] : HoldSwitchPictures())
            EXPECT_EQ(picture->GetLoadState(), kAssetNotLoaded) << name;
        // Moved behind the foreground, a hidden window's picture still loads.
        gate.Open();
        for (const auto& [name, picture] : HoldSwitchPictures())
            EXPECT_TRUE(WaitUntil([&] { return picture->GetLoadState() == kAssetLoaded; })) << name;
        mClock.Advance(20);
        mManager->Draw();
        EXPECT_FALSE(mManager->IsHoldingFrame());
    }
}
