// The saver's sky and its step task on the platform's task list.
#include "ScreenSaver/tsky.h"

#include <new>

#include "core/foundation/ttasklist.h"
#include "core/gui/twindowmanager.h"

using namespace LF50;

namespace Saver {

// Steps a sky from a task that the sky and the task list share. StartStepping makes the task once,
// and SetSkyAnim moves it in and out of the list. Each destructor clears the other side's pointer,
// so whichever goes first leaves nothing dangling.
TUpdateSky::TUpdateSky(TSky* sky) : mSky(sky)
{
    SetPeriod(kPeriodMs);
}

TUpdateSky::~TUpdateSky()
{
    if (mSky != nullptr) {
        mSky->mTask = nullptr;
        mSky->mInList = false;
    }
}

bool TUpdateSky::Process()
{
    const float step = mTimer.GetElapsed();
    if (mSky != nullptr)
        mSky->Update(step);
    return true;
}

TSky::TSky() = default;

TSky::~TSky()
{
    if (mTask == nullptr)
        return;
    if (mInList && mTaskList != nullptr)
        mTaskList->Remove(mTask);
    // The task forgets this sky before the delete, so its destructor skips writing back here.
    mTask->ForgetSky();
    delete mTask;
}

TWindow* TSky::Create()
{
    return new (std::nothrow) TSky();
}

void TSky::StartStepping()
{
    if (mTask != nullptr)
        return;
    TWindowManager* manager = TWindowManager::Instance();
    mTaskList = manager != nullptr ? manager->GetLinks().mTaskList : nullptr;
    mTask = new (std::nothrow) TUpdateSky(this);
    // With no task list SetSkyAnim returns early, and the task stays unlisted.
    if (mTask != nullptr)
        SetSkyAnim(true);
}

void TSky::SetSkyAnim(bool on)
{
    if (mTask == nullptr || mTaskList == nullptr)
        return;
    if (mInList)
        mTaskList->Remove(mTask);
    mInList = false;
    if (on) {
        mTaskList->Add(mTask);
        mInList = true;
    }
}

} // namespace Saver
