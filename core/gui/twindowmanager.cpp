// The window manager: the modal stack, focus, deferred destruction and the frame.
#include "core/gui/twindowmanager.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/foundation/tclock.h"
#include "core/foundation/telapsedtime.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tlog.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/txsellwindow.h"
#include "core/render/tdx9displayhandler.h"
#include "core/render/tdx9view.h"
#include "core/render/trenderer.h"
#include "core/script/tmessage.h"

namespace LF50 {

namespace {

TWindowManager* gManager = nullptr;

void SetScriptParent(TWindowScript* script, TWindow* parent)
{
    if (script == nullptr)
        return;
    script->GetParentStack().clear();
    script->GetParentStack().push_back(parent);
}

} // namespace

TWindowManager::TWindowManager()
{
    gManager = this;
}

TWindowManager::~TWindowManager()
{
    ClearModals();
    if (gManager == this)
        gManager = nullptr;
}

TWindowManager* TWindowManager::Instance()
{
    return gManager;
}

void TWindowManager::SetScreen(TScreen* screen)
{
    mScreen = screen;
    PushModal(screen);
    if (const TRenderer* renderer = TRenderer::Existing()) {
        const TRect viewport = renderer->GetDisplayHandler().GetViewport();
        screen->SetSize(viewport.GetWidth(), viewport.GetHeight());
    }
    screen->OnAttached();
}

void TWindowManager::SetScript(TWindowScript* script)
{
    mScript = script;
    // The script registers the engine's other window types itself.
    RegisterWindowType("XSellWindow", &TXSellWindow::Create);
    if (TModalWindow* top = GetTopModal())
        script->GetParentStack().push_back(top);
    script->DefineBoolFunction("SetTopModalOnly", [this](bool on) { SetTopModalOnly(on); });
    if (mLinks.mTaskList != nullptr)
        mLinks.mTaskList->Add(script);
}

void TWindowManager::RegisterWindowType(const TString& name, TWindow* (*creator)())
{
    if (mScript != nullptr)
        mScript->RegisterWindowType(name, creator);
}

void TWindowManager::PushModal(TModalWindow* modal)
{
    mHover = nullptr;
    TModalWindow* old = GetTopModal();
    if (old != nullptr) {
        const std::list<TWindow*> tracked = old->GetTrackedWindows();
        for (TWindow* window : tracked)
            window->OnMouseLeave();
    }
    mModals.push_front(modal);
    if (old != nullptr) {
        old->GetClock()->Pause();
        old->SetAnimationSuspended(true);
        TWindowAnimationSuspendedSpider spider(true);
        old->WalkChildren(spider);
        old->AddChild(modal, false);
    }
    if (mFocus != modal)
        SetFocus(modal);
    SetScriptParent(mScript, modal);
    modal->OnAttached();
    if (modal->GetWidth() == 0 && modal->GetParent() != nullptr)
        modal->SetSize(modal->GetParent()->GetWidth(), modal->GetParent()->GetHeight());
    mRedraw = true;
}

void TWindowManager::PopModal()
{
    TModalWindow* modal = GetTopModal();
    if (modal == nullptr)
        return;
    // Off the stack first: SafeDestroyWindow pops every stacked modal it is given.
    mModals.pop_front();
    if (TWindow* parent = modal->GetParent())
        parent->RemoveChild(modal);
    SafeDestroyWindow(modal);
    if (TModalWindow* top = GetTopModal()) {
        SetScriptParent(mScript, top);
        if (mFocus != top)
            SetFocus(top);
    } else {
        SetScriptParent(mScript, nullptr);
    }
    TModalPoppedSpider spider;
    modal->WalkChildren(spider);
    mRedraw = true;
    mDrawAborted = true;
}

void TWindowManager::PopModalsUntil(const TString& nameOrId)
{
    mHover = nullptr;
    bool found = false;
    for (TWindow* w = GetTopModal(); w != nullptr && !found; w = w->GetParent())
        found = w->GetName() == nameOrId || w->GetID() == nameOrId;
    while (found && GetTopModal() != nullptr) {
        TModalWindow* popped = GetTopModal();
        const bool match = popped->GetName() == nameOrId || popped->GetID() == nameOrId;
        PopModal();
        if (match)
            break;
    }
    ResumeTopModal();
}

TWindow* TWindowManager::FindInModals(const TString& name) const
{
    for (TModalWindow* modal : mModals) {
        if (TWindow* window = modal->FindByName(name, -1))
            return window;
    }
    return nullptr;
}

void TWindowManager::PopModalsWithin(const TWindow* window)
{
    // The stack runs from the top down: the last modal inside window is the lowest one to go.
    TModalWindow* lowest = nullptr;
    for (TModalWindow* modal : mModals) {
        if (modal->IsDescendantOf(window))
            lowest = modal;
    }
    if (lowest == nullptr)
        return;
    mHover = nullptr;
    while (TModalWindow* top = GetTopModal()) {
        PopModal();
        if (top == lowest)
            break;
    }
    ResumeTopModal();
}

void TWindowManager::ResumeTopModal()
{
    if (TModalWindow* top = GetTopModal()) {
        top->GetClock()->Resume();
        top->SetAnimationSuspended(false);
        TWindowAnimationSuspendedSpider spider(false);
        top->WalkChildren(spider);
    }
}

bool TWindowManager::SetFocus(TWindow* window)
{
    TWindow* previous = mFocus;
    mFocus = window;
    if (previous != nullptr)
        previous->OnFocusLost(window);
    if (window != nullptr)
        window->OnFocusGained(previous);
    return mFocus != previous;
}

void TWindowManager::SafeDestroyWindow(TWindow* window)
{
    // A modal still on the stack leaves it now, with the modals above it; like every window it
    // is deleted only at the safe point, so a script or a walk inside it ends normally.
    PopModalsWithin(window);
    mHover = nullptr;
    if (IsPendingDestroy(window)) {
        LogLine(TString::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]",
                                static_cast<void*>(window), window->GetName()));
    } else {
        mPendingDestroy.push_back(window);
        mPendingSet.insert(window);
    }
    for (TMessage* message : mMessages) {
        if (message->GetTarget() != nullptr && message->GetTarget()->IsDescendantOf(window))
            message->SetTarget(nullptr);
    }
    ForgetWindow(window);
}

bool TWindowManager::IsPendingDestroy(const TWindow* window) const
{
    return mPendingSet.count(window) != 0;
}

bool TWindowManager::IsGoingAway(const TWindow* window) const
{
    for (const TWindow* w = window; w != nullptr; w = w->GetParent()) {
        if (IsPendingDestroy(w))
            return true;
    }
    return false;
}

void TWindowManager::DestroyPendingWindows()
{
    if (mPendingDestroy.empty())
        return;
    mHover = nullptr;
    // A destructor may queue further windows: those are deleted in the same call.
    for (size_t i = 0; i < mPendingDestroy.size(); ++i) {
        TWindow* window = mPendingDestroy[i];
        mPendingDestroy[i] = nullptr;
        mPendingSet.erase(window);
        delete window;
    }
    mPendingDestroy.clear();
    mPendingSet.clear();
    mRedraw = true;
}

void TWindowManager::ForgetWindow(TWindow* window)
{
    for (TModalWindow* modal : mModals)
        modal->RemoveTrackedWindow(window);
}

void TWindowManager::OnWindowDestroyed(TWindow* window)
{
    mHover = nullptr;
    if (mFront == window)
        mFront = nullptr;
    if (mHeld == window)
        mHeld = nullptr;
    if (mFocus == window) {
        mFocus = nullptr;
        window->OnFocusLost(nullptr);
    }
    ForgetWindow(window);
    for (TModalWindow* modal : mModals) {
        modal->ForgetFocusWindow(window);
        modal->SetOpaqueChild(window, false);
    }
    if (mScreen == window)
        mScreen = nullptr;
    const auto overlay = std::find(mOverlays.begin(), mOverlays.end(), window);
    if (overlay != mOverlays.end())
        mOverlays.erase(overlay);
    if (mScript != nullptr)
        std::replace(mScript->GetParentStack().begin(), mScript->GetParentStack().end(), window,
                     static_cast<TWindow*>(nullptr));
}

void TWindowManager::OnModalDestroyed(TModalWindow* modal)
{
    const auto stacked = std::find(mModals.begin(), mModals.end(), modal);
    if (stacked == mModals.end())
        return;
    const bool wasTop = stacked == mModals.begin();
    mModals.erase(stacked);
    mHover = nullptr;
    mRedraw = true;
    mDrawAborted = true;
    // Modals above this one are its descendants: each leaves as its own destructor runs.
    if (!wasTop)
        return;
    TModalWindow* top = GetTopModal();
    SetScriptParent(mScript, top);
    if (top != nullptr && mFocus != nullptr && mFocus->IsDescendantOf(modal))
        SetFocus(top);
    ResumeTopModal();
}

void TWindowManager::AddOverlayWindow(TWindow* window)
{
    mOverlays.push_front(window);
    window->OnAttached();
}

void TWindowManager::SetFrontWindow(TWindow* window)
{
    mFront = window;
    mRedraw = true;
}

void TWindowManager::SetHeldWindow(TWindow* window)
{
    mHeld = window;
    mRedraw = true;
}

bool TWindowManager::SetStringTableLoaded(bool loaded)
{
    if (mScript == nullptr)
        return false;
    const bool previous = mScript->IsStringTableLoaded();
    mScript->SetStringTableLoaded(loaded);
    return previous;
}

bool TWindowManager::Update()
{
    BeginFrameWork();
    if (mLinks.mTaskList == nullptr)
        return false;
    mLinks.mTaskList->Run(0);
    ProcessMessages();
    if (TModalWindow* top = GetTopModal())
        top->RunTasks(0);
    const size_t queued = mMessages.size();
    DestroyPendingWindows();
    // A modal that this update closed posts its close as it is deleted: the script waiting for it
    // goes on in this frame, so the frame shows what the script builds next (the menu after the
    // intro), not the modal below still empty. A quit ends the update's delivery for good.
    if (mMessages.size() > queued && !mQuitting) {
        ProcessMessages();
        DestroyPendingWindows();
    }
    return true;
}

void TWindowManager::BeginFrameWork()
{
    if (!mFrameWorkBegun) {
        mFrameWorkStart = std::chrono::steady_clock::now();
        mFrameWorkBegun = true;
    }
    DeferLoaderUntilDrawn();
}

void TWindowManager::DeferLoaderUntilDrawn()
{
    // A loader that shares the processor starts no step until this frame draws: a step would take
    // the processor from the frame's work (a click's script may build a whole scene), and an
    // urgent request made there would first wait for that step to end. A window in the background
    // draws no frame that would end it.
    if (mFrameDeferral || mInactive)
        return;
    if (TLoader* loader = TLoader::Instance())
        mFrameDeferral = loader->DeferSteps();
}

void TWindowManager::HoldFrameWhileLoading(int32_t milliseconds)
{
    if (IsHoldingFrame())
        return;
    mHolding = milliseconds > 0;
    mHoldUntil = GetElapsedTime() + milliseconds;
    mAwaitingNewFrame = mHolding;
    if (mHolding)
        DeferLoaderUntilDrawn();
}

bool TWindowManager::IsHoldingInput()
{
    return IsHoldingFrame() || mAwaitingNewFrame;
}

bool TWindowManager::IsHoldingFrame()
{
    if (!mHolding)
        return false;
    const TLoader* loader = TLoader::Instance();
    // Signed difference: a wrapped clock still ends the hold.
    if (loader == nullptr || !loader->IsServing() || !loader->HasForegroundWork() || GetElapsedTime() - mHoldUntil >= 0)
        mHolding = false;
    return mHolding;
}

void TWindowManager::Draw()
{
    DrawFrame(nullptr);
}

void TWindowManager::DrawFrame(TRenderView* view)
{
    // What this frame's events and update have used already: a held frame's wait makes up the
    // rest of its turn.
    const auto spent = std::exchange(mFrameWorkBegun, false) ? std::chrono::steady_clock::now() - mFrameWorkStart
                                                              : std::chrono::steady_clock::duration::zero();
    mDrawAborted = false;
    mFrameTime = GetElapsedTime();
    // Once the frame is drawn (its tasks may still build content) the loader's steps may run again.
    struct TEndDeferral {
        TStepDeferral& mDeferral;
        ~TEndDeferral() { mDeferral.End(); }
    } endDeferral{mFrameDeferral};
    if (IsHoldingFrame()) {
        // Nothing drawn or cleared since the switch: the back buffer still holds the frame on screen.
        if (TDx9View* shown = TDx9View::Existing())
            shown->Present();
        // Presenting the same frame again and again would only take the processor from the
        // decoding that ends the hold. The frame that began the hold has mostly spent its turn
        // building the new content: it waits only for what is left, or not at all.
        const auto wait = std::chrono::milliseconds(kHeldFrameWaitMs) - spent;
        if (TLoader* loader = TLoader::Instance(); loader != nullptr && wait > wait.zero())
            loader->WaitForForegroundWork(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
        return;
    }
    // The clear comes after the hold is decided, in the same look: a held frame keeps the last.
    if (view != nullptr)
        view->BeginFrame();
    mAwaitingNewFrame = false;
    if (GetTopModal() == nullptr)
        return;
    TRenderer* renderer = TRenderer::Existing();
    if (renderer == nullptr)
        return;
    if (mLinks.mTaskList != nullptr)
        mLinks.mTaskList->Run(1);
    if (TModalWindow* top = GetTopModal())
        top->RunTasks(1);
    mDrawAborted = false;
    if (!renderer->BeginDraw())
        return;
    renderer->Flush();
    renderer->ClearDepth(1.0f);
    mRedraw = false;
    DrawModals();
    for (TWindow* apart : {mFront, mHeld}) {
        if (apart == nullptr || mDrawAborted)
            continue;
        bool shown = true;
        for (const TWindow* w = apart; shown && w != nullptr; w = w->GetParent())
            shown = w->HasFlags(TWindow::kFlagVisible);
        if (shown)
            apart->DrawTree();
    }
    // The next entry is taken first: an overlay that leaves the list while drawing ends no walk.
    for (auto it = mOverlays.begin(); it != mOverlays.end();) {
        TWindow* overlay = *it++;
        overlay->DrawTree();
    }
    renderer->EndDraw();
}

void TWindowManager::DrawModals()
{
    if (mDrawAborted || mModals.empty())
        return;
    if (mTopModalOnly) {
        GetTopModal()->DrawTree();
        return;
    }
    auto start = std::prev(mModals.end());
    if (mScreen != nullptr) {
        const TRect screen = mScreen->GetGlobalRect();
        for (auto it = mModals.begin(); it != mModals.end(); ++it) {
            const TRect r = (*it)->GetGlobalRect();
            if ((*it)->HasFlags(TWindow::kFlagOpaque) && r.left <= screen.left && r.top <= screen.top &&
                r.right >= screen.right && r.bottom >= screen.bottom) {
                start = it;
                break;
            }
        }
    }
    // Bottom up to the modal on top when the draw began. A pop or a modal's end while drawing
    // aborts the draw before the walk moves on; a modal pushed meanwhile waits for the next frame.
    const auto top = mModals.begin();
    for (auto it = std::next(start); it != top;) {
        --it;
        (*it)->DrawTree();
        if (mDrawAborted)
            return;
    }
}

void TWindowManager::RunScriptWithParent(TWindow* window, const TString& luaText)
{
    if (mScript == nullptr)
        return;
    std::vector<TWindow*>& parents = mScript->GetParentStack();
    parents.push_back(window);
    mScript->DoLuaString(luaText);
    if (parents.size() != 1 && !parents.empty())
        parents.pop_back();
}

void TWindowManager::ClearModals()
{
    while (!mModals.empty())
        PopModal();
    DestroyPendingWindows();
    while (!mOverlays.empty()) {
        TWindow* overlay = mOverlays.front();
        mOverlays.pop_front();
        delete overlay;
    }
    // Destructors of the windows above post kModalClosed: nothing is delivered any more.
    for (TMessage* message : mMessages)
        delete message;
    mMessages.clear();
    mScreen = nullptr;
}

} // namespace LF50
