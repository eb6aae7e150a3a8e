// The modal window: tracking list, opaque set, focus window, clock and tasks, closing by name,
// "http=" names, Enter and Escape.
#include "core/gui/tmodalwindow.h"

#include <algorithm>

#include "core/foundation/tclock.h"
#include "core/foundation/tlog.h"
#include "core/gui/tbutton.h"
#include "core/gui/tweblink.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowspider.h"
#include "core/script/tmessage.h"

namespace LF50 {

// Keeps the state of one modal layer and steers keyboard focus, close messages, link names and the
// Enter and Escape keys. SetFocusWindow stores the focus window; a mouse press or a focus gain on
// the modal then passes the keys to it. Tracked windows sit in a list, for their order, and in a
// map of list positions, for lookup, so the two must change together. Each use of the window
// manager tests it for null first, so a modal can exist and be destroyed without one.
TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>()), mClock(TClock::Create())
{
    SetFlagsDirect(GetFlags() | kFlagModal);
}

TModalWindow::~TModalWindow()
{
    if (TWindowManager* manager = TWindowManager::Instance()) {
        manager->OnModalDestroyed(this);
        manager->PostMessage(new TMessage(TMessage::kModalClosed, GetID(), nullptr));
    }
    // The tasks go while the clock and the opaque set still exist. Left to member destruction they
    // would go after both, because members are destroyed in reverse order of declaration.
    mTasks.reset();
}

ClassId TModalWindow::GetClassId()
{
    return MakeClassId(&TModalWindow::GetClassId);
}

bool TModalWindow::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}

bool TModalWindow::OnAttached()
{
    mClock->Resume();
    return true;
}

void TModalWindow::PostChildrenInit(TWindowStyle& style)
{
    GetLargest largest(GetWidth(), GetHeight());
    WalkChildren(largest);
    SetSize(largest.mRight, largest.mBottom);
    TWindow::PostChildrenInit(style);
}

void TModalWindow::SetFocusWindow(TWindow* window)
{
    // The window is stored even without a manager. Passing null clears the stored window but
    // leaves the current keyboard focus where it is.
    mFocusWindow = window;
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr || window == nullptr)
        return;
    // The top modal also holds a focus that nothing holds or that a window outside every modal
    // holds: a dialog whose windows were replaced (its focused window taken out with them, or
    // already destroyed) gives the keys to its new focus window.
    const TWindow* focus = manager->GetFocus();
    const bool stale = focus == nullptr || focus->GetModal() == nullptr;
    if (focus == this || (stale && manager->GetTopModal() == this))
        manager->SetFocus(window);
}

void TModalWindow::ForgetFocusWindow(TWindow* window)
{
    // The comparison protects a newer focus window when one that was replaced earlier is
    // destroyed.
    if (mFocusWindow == window)
        mFocusWindow = nullptr;
}

void TModalWindow::AddTrackedWindow(TWindow* window)
{
    // A window already tracked keeps its old place. The stored iterator stays valid while other
    // windows come and go, as std::list guarantees.
    if (!IsTracked(window))
        mTrackedEntries.emplace(window, mTracked.insert(mTracked.end(), window));
}

void TModalWindow::RemoveTrackedWindow(TWindow* window)
{
    const auto found = mTrackedEntries.find(window);
    if (found == mTrackedEntries.end())
        return;
    // The list entry goes first, because its iterator is held in the map entry erased next.
    mTracked.erase(found->second);
    mTrackedEntries.erase(found);
    mTrackingChanged = true;
}

bool TModalWindow::IsTracked(const TWindow* window) const
{
    return mTrackedEntries.count(window) != 0;
}

void TModalWindow::SetOpaqueChild(TWindow* window, bool covers)
{
    // The results of insert and erase tell whether the set really changed, so repeating a call
    // does nothing.
    const bool changed = covers ? mOpaque.insert(window).second : mOpaque.erase(window) != 0;
    if (!changed)
        return;
    // The flag holds while at least one child covers the modal: with two covering children,
    // withdrawing one leaves it set.
    ModifyFlags(kFlagOpaque, !mOpaque.empty());
}

bool TModalWindow::OnMessage(TMessage* message)
{
    if (message->GetType() == TMessage::kCloseWindow) {
        // A close message without a name is left unhandled; one with a name counts as handled even
        // when there is no manager.
        if (message->GetName().IsEmpty())
            return false;
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->PopModalsUntil(message->GetName());
        return true;
    }
    const TString& name = message->GetName();
    if (name.Substr(0, 5) != "http=")
        return false;
    const TString target = name.Substr(5, -1);
    if (target.IsEmpty())
        return true;
    const TWindowManager* manager = TWindowManager::Instance();
    // A refused target is logged and the message still counts as handled.
    if (!IsWebAddress(target))
        LogLine(TString::Format("[TModalWindow::OnMessage] Refused to open \"%s\": not a web address.", target));
    else if (manager != nullptr && manager->GetLinks().mShellOpen)
        manager->GetLinks().mShellOpen(target);
    return true;
}

bool TModalWindow::OnMouseDown(const TPoint& /*point*/)
{
    TWindowManager* manager = TWindowManager::Instance();
    // Returns false when the focus is already in place, so only a press that moves the focus is
    // consumed.
    if (mFocusWindow == nullptr || manager == nullptr || manager->GetFocus() == mFocusWindow)
        return false;
    manager->SetFocus(mFocusWindow);
    return true;
}

void TModalWindow::OnFocusGained(TWindow* /*previous*/)
{
    TWindowManager* manager = TWindowManager::Instance();
    if (mFocusWindow != nullptr && manager != nullptr && manager->GetFocus() != mFocusWindow)
        manager->SetFocus(mFocusWindow);
}

bool TModalWindow::OnChar(const TString& utf8)
{
    const uint32_t first = utf8.CharAt(0);
    if (first != 13 && first != 27)
        return false;
    FindDefault finder;
    WalkChildren(finder);
    TWindow* button = first == 13 ? finder.mDefault : finder.mCancel;
    // When there is no matching button, or its action reports false, the default action message is
    // sent instead, from the focused window or else from the modal. Both keys are consumed either
    // way.
    if (button != nullptr && TButton::DoAction(AsButton(button)))
        return true;
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* start = manager != nullptr && manager->GetFocus() != nullptr ? manager->GetFocus() : this;
    start->SendMessage(new TMessage(TMessage::kDefaultAction, "", nullptr));
    return true;
}

} // namespace LF50
