// Device loss during a run, forced through the software device's test hook: the loader is kept
// out, the assets let go of their device data, sound pauses, the device is reset, the assets
// come back, the device-reset tasks run once, and frames go on.
#include "tests/support/appsupport.h"
#include "tests/support/assetsupport.h"

#include "core/foundation/tassetmanager.h"
#include "core/app/tenginecore.h"
#include "core/foundation/tloader.h"
#include "core/app/tplatform.h"
#include "core/app/tplatformimpl.h"
#include "core/foundation/ttask.h"
#include "core/render/tdx9view.h"
#include "platform/d3d9/d3d9_testhooks.h"

using namespace LF50;
using namespace WispTest;

namespace {

// Notes whether the loader was running at each pause request.
class TLoaderProbeSound : public TRecordingSound {
public:
    // The base class records the request first, so mLoaderRunning gets its entry after the one in
    // mPauses, and a test can read the two lists side by side.
    void SetPaused(bool paused) override
    {
        TRecordingSound::SetPaused(paused);
        mLoaderRunning.push_back(TLoader::Instance() != nullptr && TLoader::Instance()->IsRunning());
    }
    std::vector<bool> mLoaderRunning;
};

class TCountingTask : public TTask {
public:
    explicit TCountingTask(int& runs) : mRuns(runs) {}
    // It does nothing but count, so a second run of the same task after a later reset would show
    // as 2.
    bool DoTask() override
    {
        ++mRuns;
        return true;
    }

private:
    int& mRuns;
};

class DeviceResetThreadTest : public TApplicationTest {
protected:
    void SetUp() override
    {
        TApplicationTest::SetUp();
        ASSERT_TRUE(Start());
        Pump();
        // The loader must be serving before a test forces a loss; otherwise a probe could read
        // "not running" merely because the loader had not come up yet.
        ASSERT_TRUE(WispTest::WaitUntil([] { return TLoader::Instance() && TLoader::Instance()->IsServing(); }));
        mSound = static_cast<TLoaderProbeSound*>(TSoundManager::Install(std::make_unique<TLoaderProbeSound>()));
        mAsset = WispTest::TFakeAsset::Create("probe.fake");
        // Runs inside the asset's restore, so it captures the state of the loader at that moment
        // and not after the reset is over.
        mAsset->mDuringRestore = [this] { mLoaderRunningAtRestore = TLoader::Instance()->IsRunning(); };
        GetAssetManager()->AddAsset("probe.fake", false, mAsset);
        // The task keeps a reference to mResetTaskRuns, so it must not run once the fixture is
        // gone.
        TPlatform::Instance()->AddDeviceResetTask(new TCountingTask(mResetTaskRuns));
    }

    static IDirect3DDevice9* Device() { return TDx9View::Instance()->GetDevice(); }

    TLoaderProbeSound* mSound = nullptr;
    std::shared_ptr<WispTest::TFakeAsset> mAsset;
    bool mLoaderRunningAtRestore = false;
    int mResetTaskRuns = 0;
};

TEST_F(DeviceResetThreadTest, ALostDeviceFoundAtTheStartOfAFrameIsResetAndTheFrameGoesOn)
{
    FillBackBuffer(0xFFFF0000);
    WispD3D9ForceDeviceLost(Device(), 3);
    // One tick has to find the loss, reset the device and still draw its frame; the checks below
    // all look at the result of this single call.
    mApp->Tick();

    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mAsset->ReleaseCount(), 1);
    EXPECT_EQ(mAsset->RestoreCount(), 1);
    // Read with the next check: entry 0 is the pause, made with the loader stopped, and entry 1 is
    // the resume, made with it running again.
    EXPECT_EQ(mSound->mPauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(mSound->mLoaderRunning, (std::vector<bool>{false, true})) << "the loader is held for the whole reset";
    EXPECT_TRUE(mLoaderRunningAtRestore) << "the loader runs again before the assets come back";
    EXPECT_EQ(mResetTaskRuns, 1);
    EXPECT_EQ(BackBufferCentre(), 0xFF000000u) << "the frame was cleared after the reset";

    // Later frames draw as before, and nothing is reset again.
    FillBackBuffer(0xFF00FF00);
    mApp->Tick();
    EXPECT_EQ(BackBufferCentre(), 0xFF000000u);
    EXPECT_EQ(mAsset->ReleaseCount(), 1);
    EXPECT_EQ(mResetTaskRuns, 1);
}

TEST_F(DeviceResetThreadTest, AFailedPresentResetsTheDevice)
{
    WispD3D9ForceDeviceLost(Device(), 2);
    // Present is called directly and not through Tick, so the reset has to come from the present
    // itself and not from the check at the start of a frame.
    TDx9View::Instance()->Present();
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mAsset->ReleaseCount(), 1);
    EXPECT_EQ(mAsset->RestoreCount(), 1);
    EXPECT_EQ(Device()->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(DeviceResetThreadTest, AnInactiveApplicationLeavesSoundAloneDuringAReset)
{
    Send(WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0));
    // Drops whatever the deactivation recorded, so that the final check covers the reset alone.
    mSound->mPauses.clear();
    WispD3D9ForceDeviceLost(Device(), 1);
    TDx9View::Instance()->BeginFrame();
    EXPECT_EQ(Device()->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(mAsset->RestoreCount(), 1);
    EXPECT_TRUE(mSound->mPauses.empty());
}

} // namespace
