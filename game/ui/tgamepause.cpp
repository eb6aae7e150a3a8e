// The pause dialog's hold on the game: the game clock, the game thread, the sound controller's
// step and the sounds that were playing stand still while a hold lasts.
#include "game/ui/tgamepause.h"

#include <memory>
#include <vector>

#include "core/foundation/tclock.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/media/tsoundinstance.h"
#include "core/media/tsoundmanager.h"
#include "game/base/gamecontext.h"
#include "game/base/tgametimer.h"
#include "game/base/titemlink.h"

using namespace LF50;

namespace {

struct TPauseHold {
    int mCount = 0;
    // The game stopped by the hold (its context while its window lives), and whether letting go
    // runs its clock again.
    TGameContext* mContext = nullptr;
    TItemLink mGame;
    bool mResumeClock = false;
    // The sounds the hold paused; sounds already paused by their owners are theirs to resume.
    std::vector<std::weak_ptr<TSoundInstance>> mSounds;
};

TPauseHold& PauseHold()
{
    static TPauseHold hold;
    return hold;
}

// Suspends the animations of one modal's windows, not those of the modals opened over it.
class TCoveredWindowsSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        if (child->HasFlags(TWindow::kFlagModal))
            return true;
        child->SetAnimationSuspended(true);
        child->WalkChildren(*this);
        return true;
    }
};

} // namespace

void HoldGameForPause()
{
    TPauseHold& hold = PauseHold();
    if (hold.mCount++ > 0)
        return;
    TGameContext* context = GetGameContext();
    hold.mContext = context;
    hold.mGame = TItemLink(context != nullptr ? context->GetWindow() : nullptr);
    // A clock a script paused stays paused after the dialog; one stopped only because the window
    // is inactive runs again once the window is back.
    hold.mResumeClock = context != nullptr && gGameClock && (!gGameClock->IsPaused() || !gGameActive);
    if (context != nullptr)
        context->SetGamePause(true);
    PauseAllGameTimers(true);
    hold.mSounds.clear();
    if (TSoundManager* manager = TSoundManager::Instance()) {
        for (const std::shared_ptr<TSoundInstance>& instance : manager->GetPlayingInstances()) {
            if (instance->IsStopping() || instance->IsUserPaused())
                continue;
            instance->SetPaused(true, 0.0f);
            hold.mSounds.push_back(instance);
        }
    }
}

void ReleaseGameFromPause()
{
    TPauseHold& hold = PauseHold();
    if (hold.mCount == 0 || --hold.mCount > 0)
        return;
    for (const std::weak_ptr<TSoundInstance>& weak : hold.mSounds) {
        const std::shared_ptr<TSoundInstance> instance = weak.lock();
        if (!instance)
            continue;
        // A sound stopped meanwhile cannot fade out while paused: it ends now.
        if (instance->IsStopping())
            instance->Stop(0.0f);
        else
            instance->SetPaused(false, 0.0f);
    }
    hold.mSounds.clear();
    PauseAllGameTimers(!gGameActive);
    TGameContext* context = hold.mGame ? hold.mContext : nullptr;
    hold.mGame.Reset();
    hold.mContext = nullptr;
    if (context != nullptr && hold.mResumeClock)
        context->SetGamePause(false);
}

void SuspendCoveredWindows()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    TCoveredWindowsSpider spider;
    for (TModalWindow* modal : manager->GetModals()) {
        if (modal != manager->GetTopModal())
            modal->WalkChildren(spider);
    }
}

bool IsGameHeldByPause()
{
    return PauseHold().mCount > 0;
}

TGamePause::~TGamePause()
{
    Release();
}

TWindow* TGamePause::Create()
{
    return new TGamePause();
}

LF50_DEFINE_WINDOW_CLASS(TGamePause, TWindow)

bool TGamePause::OnAttached()
{
    if (!mHolding) {
        mHolding = true;
        HoldGameForPause();
    }
    return true;
}

void TGamePause::OnModalPopped()
{
    if (!mHolding)
        return;
    Release();
    // The timers of windows that a dialog still covers wait for it.
    SuspendCoveredWindows();
}

void TGamePause::Release()
{
    if (!mHolding)
        return;
    mHolding = false;
    ReleaseGameFromPause();
}
