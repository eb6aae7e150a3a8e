// TWindowManager: the run-time state of the window system: the root screen, the modal stack,
// the keyboard focus, the window under the mouse, the overlay windows, the windows waiting for
// deferred destruction and the message queue. It owns neither the window script nor the screen
// (which, as the bottom modal, is destroyed like every modal). Main thread only.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <unordered_set>
#include <vector>

#include "core/foundation/tinputevent.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TLuaFunction;
class TMessage;
class TModalWindow;
class TRenderView;
class TScreen;
class TStringTable;
class TTaskList;
class TTexture;
class TWindow;
class TWindowScript;

// What the manager needs from the application above it, installed by the platform state.
struct TWindowManagerLinks {
    // The application's task list; the manager does no update while it is missing.
    TTaskList* mTaskList = nullptr;
    // Ends the program once the current frame completes.
    std::function<void()> mQuit;
    // Opens a document or address with the system shell; false when nothing could open it.
    std::function<bool(const TString&)> mShellOpen;
    // Makes the loader thread when there is none yet.
    std::function<void()> mEnsureLoader;
    // Seconds of the current frame as the application measured it.
    std::function<float()> mFrameDelta;
    // The text on the system clipboard, empty when none.
    std::function<TString()> mClipboardText;
    // The loaded string tables (labels of text windows), or null.
    std::function<TStringTable*()> mStringTables;
};

class TWindowManager {
public:
    TWindowManager();
    virtual ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The manager that exists, or null; published by its constructor.
    static TWindowManager* Instance();

    void SetLinks(TWindowManagerLinks links) { mLinks = std::move(links); }
    const TWindowManagerLinks& GetLinks() const { return mLinks; }

    void SetScreen(TScreen* screen);
    TScreen* GetScreen() const { return mScreen; }
    void SetScript(TWindowScript* script);
    TWindowScript* GetScript() const { return mScript; }
    void RegisterWindowType(const TString& name, TWindow* (*creator)());

    // The background drawn by the screen over its whole area.
    void SetBackground(std::shared_ptr<TTexture> background) { mBackground = std::move(background); }
    const std::shared_ptr<TTexture>& GetBackground() const { return mBackground; }

    // The modal stack, front = top.
    void PushModal(TModalWindow* modal);
    void PopModal();
    void PopModalsUntil(const TString& nameOrId);
    TModalWindow* GetTopModal() const { return mModals.empty() ? nullptr : mModals.front(); }
    const std::list<TModalWindow*>& GetModals() const { return mModals; }
    // The window of that name in the top modal, else in each modal below it in turn: a dialog's
    // own window before a namesake in the dialogs or the game beneath it. Null when none has it.
    TWindow* FindInModals(const TString& name) const;

    TWindow* GetFocus() const { return mFocus; }
    bool SetFocus(TWindow* window);
    TWindow* GetHover() const { return mHover; }

    // Deferred destruction.
    void SafeDestroyWindow(TWindow* window);
    bool IsPendingDestroy(const TWindow* window) const;
    // True when the window or one of its ancestors waits for destruction.
    bool IsGoingAway(const TWindow* window) const;
    void DestroyPendingWindows();
    void ForgetWindow(TWindow* window);
    void OnWindowDestroyed(TWindow* window);
    // A modal deleted while still on the stack leaves it (called by its destructor, while it
    // is still whole); the top modal below it takes over.
    void OnModalDestroyed(TModalWindow* modal);

    // Takes the overlay window.
    void AddOverlayWindow(TWindow* window);
    // A window of the tree drawn after the modals (under the overlays) instead of in its place,
    // while it and its ancestors are visible: a tool in use stays over the windows drawn after it.
    // Not owned; null for none. A destroyed window stops being it.
    void SetFrontWindow(TWindow* window);
    TWindow* GetFrontWindow() const { return mFront; }
    // The window the pointer carries (a dragged piece), drawn after the front window (under the
    // overlays) instead of in its place, while it and its ancestors are visible: no window's edge
    // clips it and no later window covers it. Not owned; null for none. A destroyed window stops
    // being it.
    void SetHeldWindow(TWindow* window);
    TWindow* GetHeldWindow() const { return mHeld; }
    // Whether the window is the front or the held window, which draw in their own passes.
    bool DrawsApart(const TWindow* window) const
    {
        return window != nullptr && (window == mFront || window == mHeld);
    }

    void SetTopModalOnly(bool on) { mTopModalOnly = on; }
    bool IsTopModalOnly() const { return mTopModalOnly; }
    void MarkRedraw() { mRedraw = true; }
    // Marks a redraw on the manager, when there is one.
    static void RequestRedraw()
    {
        if (TWindowManager* manager = Instance())
            manager->MarkRedraw();
    }
    bool SetStringTableLoaded(bool loaded);

    // A switch of what the screen shows (a modal's content swapped, a scene shown): the frame on
    // screen is shown again instead of a new one while the loader still has pictures to load
    // (background work aside), for at most `milliseconds`, so that the new content first shows
    // whole; meanwhile input is dropped, and each held frame gives the loader what is left of
    // its kHeldFrameWaitMs after its events and update. A loader that shares the processor
    // starts no step until the frame that began the hold ends (TLoader::DeferSteps): the
    // switch's own frame keeps the processor for building the new content. A hold already on
    // keeps its end: one switch holds no longer for showing two scenes.
    void HoldFrameWhileLoading(int32_t milliseconds);
    // The longest a switch shows the old frame while its pictures load: frame by frame, so that
    // no single frame waits for them, and long enough that a slow machine still shows the new
    // content whole.
    static constexpr int32_t kSwitchHoldMs = 2000;
    // A held frame's turn: its events, its update and its wait for the loader together, well
    // under a hitch, so the loop keeps its pace.
    static constexpr int32_t kHeldFrameWaitMs = 15;
    // True while a hold is on; a hold ends for good once the loader has no foreground work or
    // its time is up.
    bool IsHoldingFrame();
    // True from a hold's start until the first frame drawn after it: input is dropped meanwhile.
    bool IsHoldingInput();

    // One frame: Update, then Draw. Update delivers before it returns what its tasks and the
    // deletions at its end posted (a modal's close), so the frame draws what their handlers built.
    virtual bool Update();
    virtual void Draw();
    // One frame on the view: a frame that a switch holds is shown again as the back buffer holds
    // it, uncleared; any other is cleared by the view, then drawn. Null: no clear, as Draw.
    void DrawFrame(TRenderView* view);
    void DrawModals();
    int32_t GetFrameTime() const { return mFrameTime; }
    // Seconds of the current frame; 0 without the application's link.
    float GetFrameDelta() const { return mLinks.mFrameDelta ? mLinks.mFrameDelta() : 0.0f; }

    void RunScriptWithParent(TWindow* window, const TString& luaText);
    // Pops every modal, destroys the pending windows and the overlays, drops the messages.
    void ClearModals();

    // Input.
    void HandleEvent(const TInputEvent& event);

    // Messages; the queue owns what is posted.
    void PostMessage(TMessage* message);
    void ProcessMessages();
    void DispatchMessage(TMessage* message);
    void OnScriptMessage(TMessage* message, TLuaFunction* command);
    size_t GetQueuedMessageCount() const { return mMessages.size(); }

    // Set by a hot key that pressed a button: the next character event is swallowed.
    static void SetSwallowCharacter(bool on);
    static bool TakeSwallowCharacter();

private:
    void RoutePointerEvent(TModalWindow* top, const TInputEvent& event);
    // Pops the modals down to the lowest one that is window or lies inside it; nothing when
    // none does.
    void PopModalsWithin(const TWindow* window);
    // Restarts the clock and the animations of the top modal, uncovered by a pop.
    void ResumeTopModal();
    // Calls each window of a copy of the top modal's tracking list; stops when the top
    // modal changes or call answers true.
    void WalkTracked(TModalWindow* top, const std::function<bool(TWindow*)>& call);
    void PostPressAnyKey(const TString& name);
    // An event or the update begins the frame's work: its start is noted once a frame, and the
    // loader starts no step until the frame is drawn (DeferLoaderUntilDrawn).
    void BeginFrameWork();
    // Takes the frame's deferral of the loader's steps, unless it is taken or the window is in
    // the background (no frame draws there to end it).
    void DeferLoaderUntilDrawn();

    TWindowManagerLinks mLinks;
    std::shared_ptr<TTexture> mBackground;
    TScreen* mScreen = nullptr;
    bool mDrawAborted = false;
    int32_t mFrameTime = 0;
    std::list<TModalWindow*> mModals;
    std::vector<TWindow*> mPendingDestroy;
    // The same windows, for lookups that stay constant-time however many wait.
    std::unordered_set<const TWindow*> mPendingSet;
    std::list<TWindow*> mOverlays;
    TWindow* mFront = nullptr;
    TWindow* mHeld = nullptr;
    bool mTopModalOnly = false;
    bool mRedraw = true;
    bool mHolding = false;
    int32_t mHoldUntil = 0; // elapsed time at which a hold ends whatever still loads
    // When this frame's first event or its update began, for a held frame's share of the turn.
    std::chrono::steady_clock::time_point mFrameWorkStart;
    bool mFrameWorkBegun = false;
    // Held from the frame's first event, update or hold until it is drawn, or until the window
    // goes to the background.
    TStepDeferral mFrameDeferral;
    // Between a deactivation and the next activation (kEventActiveChanged): no frame is drawn.
    bool mInactive = false;
    // From a hold's start until a frame is drawn: the player still sees the old frame, so input
    // is dropped also after the loader ends the hold before the next frame.
    bool mAwaitingNewFrame = false;
    TWindow* mHover = nullptr;
    TWindow* mFocus = nullptr;
    TWindowScript* mScript = nullptr;
    std::deque<TMessage*> mMessages;
    // Set by kQuitNow: the current delivery pass ends.
    bool mQuitting = false;
};

} // namespace LF50
