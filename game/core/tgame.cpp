// The game controller window: construction, the frame, input, locks and the destructor.
#include "game/core/tgame.h"

#include <algorithm>

#include <lua.hpp>

#include "core/foundation/tclock.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowcover.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/media/tgamestate.h"
#include "core/media/tsound.h"
#include "core/render/ttexture.h"
#include "core/script/luaquote.h"
#include "game/base/windowlookup.h"
#include "game/core/gamemessages.h"
#include "game/core/gamescenes.h"
#include "game/base/loglineonce.h"
#include "game/scene/shareditemimage.h"
#include "game/base/toolservices.h"
#include "game/base/draw2d.h"
#include "game/ui/tgamepause.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

// Runs the game window's frame from two sides. TGameThread steps the global anis, the scene's
// unpausable anis and the scripts' per-frame hook, while TGame::Animate steps the scene's pausable
// anis and the effects from its own timer. Both look at the game clock, and either may zero the
// frame delta they share. Input handlers and locks work on the captured item and the click count,
// and script calls are skipped while the window has no script.
TGame* gGame = nullptr;

TGame* GetGame()
{
    return gGame;
}

namespace {

constexpr int8_t kKeyEscape = 27;

} // namespace

bool TGameThread::Animate()
{
    // Read before the early returns, so GetLastFrameTime answers this step's seconds even when the
    // step is held.
    const float dt = mTimer.GetElapsed();
    mDelta = dt;
    // Nothing of the game runs while the window is inactive or a pause dialog holds it.
    if (!gGameActive || IsGameHeldByPause()) {
        mGame->SetFrameDelta(0.0f);
        return true;
    }
    mGlobalAnis.Process(dt, kAniUnpausable);
    mGame->ProcessSceneAnis(kAniUnpausable, dt);
    // A paused clock stops the step here, after the unpausable passes. At dt 0.02 those anis still
    // advance by 0.02, while the hook and the volume fade get no call.
    if (gGameClock && gGameClock->IsPaused())
        return true;
    mGlobalAnis.Process(dt, kAniPausable);
    mGame->CallGameProcess(dt);
    UpdateMasterVolumeFade(dt);
    return true;
}

TGame::TGame()
{
    mRandom.SeedDefault();
    ResetDebugToolFlags();
    ClearSharedItemImageName();
    gGame = this;
    SetGameContext(this);
    gScreenMouseCaptured = true;
    if (TGameState* state = TGameState::Get())
        state->SetState("++PlayedSimpleGame", 0);
    mScript = WindowScript();
    HintSetFxCount(1);
}

TGame::~TGame()
{
    if (TGameState* state = TGameState::Get()) {
        state->SetState("begin-status", "SimpleGameComplete");
        state->SetState("add-state", "LastGameHiScore");
        state->SetState("end-status", "SimpleGameComplete");
    }
    // The task keeps a pointer to this window, so it goes before the music, the binding and the
    // pictures are let go.
    if (mGameThread != nullptr) {
        // A list that no longer holds the task has deleted it already.
        if (mGameTaskList == nullptr || mGameTaskList->Remove(mGameThread))
            delete mGameThread;
        mGameThread = nullptr;
    }
    if (mMusic)
        mMusic->Stop(0.0f);
    ForgetBinding();
    ReleaseCursor();
    ReleaseSharedItemImage();
    // A window constructed later has already put itself in gGame; the older one's destructor must
    // then leave that pointer alone.
    if (gGame == this)
        gGame = nullptr;
    if (GetGameContext() == this)
        SetGameContext(nullptr);
}

TWindow* TGame::Create()
{
    return new TGame();
}

LF50_DEFINE_WINDOW_CLASS(TGame, TWindow)

void TGame::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Made before BeginGame runs, so the script finds the inventory effect in place.
    CreateInventoryFx();
    if (mScript != nullptr) {
        lua_State* L = mScript->GetLuaState();
        const int top = lua_gettop(L);
        lua_getglobal(L, "BeginGame");
        mScript->RunFunction(0, 0);
        // BeginGame may leave the script on another Lua state; the saved top belongs to the old
        // one and is then not applied.
        if (mScript->GetLuaState() == L)
            lua_settop(L, top);
    }
    SetWelcomeName();
    // Restarted after BeginGame, so the time the script took does not count into the first frame.
    if (gGameActive) {
        mGameTimer.Restart();
        mFrameDelta = 0.0f;
        if (gGameClock)
            gGameClock->Resume();
    }
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->SetFocus(this);
}

void TGame::Draw()
{
    // The cursor and the tip first: they may run scripts that change what covers the game.
    UpdateCursor(true);
    DrawTip();
    if (mBackgroundImage && !IsDrawCovered(*this))
        DrawImageRotated2D(GetGlobalRect(), mBackgroundImage, TColor(1.0f, 1.0f, 1.0f, 1.0f));
}

bool TGame::Animate()
{
    // ResetTimer restarts the timer at once, and this second restart drops the time since. Called
    // 12 ms before the frame, it would otherwise leave a delta of 0.012.
    if (mTimerResetPending) {
        mTimerResetPending = false;
        mGameTimer.Restart();
    }
    mFrameDelta = mGameTimer.GetElapsed();
    UpdateSparkles();
    ProcessSceneAnis(kAniPausable, mFrameDelta);
    StartThrow();
    UpdateHintEffects(mFrameDelta);
    UpdateAbilityFxMove(mFrameDelta);
    UpdateSparkleFx();
    TWindowManager::RequestRedraw();
    if (TGameState* state = TGameState::Get()) {
        if (state->QueryJumpToMenu())
            SendGameMessage("quit");
        // Asked for its side effect: the handlers flush their due timers.
        state->QueryRestartMode();
    }
    // Asked last, so a pause begun by this frame's own steps counts too, and later readers of
    // GetFrameDelta see no time pass.
    if (gGameClock && gGameClock->IsPaused())
        mFrameDelta = 0.0f;
    return true;
}

void TGame::CallGameProcess(float dt)
{
    CallScriptHook("Common_GameProcess", dt);
}

void TGame::CallScriptHook(const char* name, double argument)
{
    if (mScript == nullptr)
        return;
    lua_State* L = mScript->GetLuaState();
    const int top = lua_gettop(L);
    // Looked up raw and before the call: a missing hook would fail at every frame.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        LogLineOnce(TString::Format("[TGame::CallScriptHook] The scripts define no function %s: it is not called.", name));
        return;
    }
    // With a top of 3, the function sits at 4 and the argument at 5; afterwards the stack is cut
    // back to 3, whatever the call left.
    lua_pushnumber(L, argument);
    mScript->RunFunction(1, 0);
    if (mScript->GetLuaState() == L)
        lua_settop(L, top);
}

void TGame::SetLuaString(const TString& name, const TString& value)
{
    // Just the value is quoted. The name is pasted in as code, so it must be something Lua can
    // assign to, such as thisItem.
    if (mScript != nullptr)
        mScript->DoLuaString(name + "=" + TString(QuoteForLua(value).c_str()));
}

bool TGame::OnMouseDown(const TPoint& point)
{
    if (gScreenMouseCaptured)
        return true;
    // A carried item is first offered to what lies under it. Untaken, it goes back after the click
    // text has run, and the lock screen hears of the click just when nothing is carried by then.
    if (TryDropOnOverlappedItem())
        return true;
    SetThisItem();
    if (mCapturedItem) {
        ReturnCapturedItem();
        return true;
    }
    RegisterLockScreenClick(FindOnScreen("LockScreen"), point);
    return true;
}

bool TGame::OnMouseButton(const TPoint& /*point*/, int32_t code)
{
    if (code != kMouseRightDown)
        return false;
    // While clicks are locked a right press is swallowed and the carried item stays in hand.
    if (mClickLockCount != 0)
        return true;
    if (!mCapturedItem)
        return false;
    ReturnCapturedItem();
    return true;
}

bool TGame::OnMouseUp(const TPoint& /*point*/)
{
    return true;
}

bool TGame::OnMouseMove(const TPoint& /*point*/)
{
    mCursorUpdateRequest = 1;
    return true;
}

bool TGame::OnKeyDown(int8_t key, int32_t /*modifiers*/)
{
    return key == kKeyEscape;
}

bool TGame::SetThisItem()
{
    if (mOnClickText.IsEmpty() || mScript == nullptr)
        return false;
    // Set before the click text runs, since that text may read thisItem.
    SetLuaString("thisItem", GetName());
    mScript->DoLuaString(mOnClickText);
    return true;
}

void TGame::LockMouseClick()
{
    if (!mClickForceLocked)
        ++mClickLockCount;
}

void TGame::UnlockMouseClick()
{
    if (!mClickForceLocked)
        --mClickLockCount;
    // The lock test is "not 0", so a surplus unlock that left -1 would read as locked.
    mClickLockCount = std::max(mClickLockCount, 0);
}

void TGame::ForceLockMouseClick()
{
    if (mScript != nullptr)
        mScript->DoLuaString("isEnlargeLocked = true");
    // Freezes the count instead of raising it: a count of 1 stays 1 through later LockMouseClick
    // and UnlockMouseClick calls, until ForceUnlockMouseClick.
    mClickForceLocked = true;
}

void TGame::ForceUnlockMouseClick()
{
    if (mScript != nullptr)
        mScript->DoLuaString("isEnlargeLocked = false");
    // Takes off one ordinary lock as well: a count of 2 becomes 1 and clicks stay locked, while 0
    // stays 0.
    mClickLockCount = std::max(mClickLockCount - 1, 0);
    mClickForceLocked = false;
}

void TGame::SetGamePause(bool pause)
{
    if (pause) {
        if (gGameClock)
            gGameClock->Pause();
        mFrameDelta = 0.0f;
        return;
    }
    // Resuming is refused while the game is inactive, so the clock keeps its state; pausing has no
    // such condition.
    if (!gGameActive)
        return;
    // The timer restarts before the clock resumes, so the paused time does not arrive as one long
    // frame.
    mGameTimer.Restart();
    mFrameDelta = 0.0f;
    if (gGameClock)
        gGameClock->Resume();
}

void TGame::ResetTimer()
{
    mTimerResetPending = true;
    mGameTimer.Restart();
    mFrameDelta = mGameTimer.GetElapsed();
}

