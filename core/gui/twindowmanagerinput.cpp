// Input routing: tracked windows, overlays, the window under the point in the top modal, and
// the focus window for keys; unhandled key presses and releases become kPressAnyKey messages.
#include <list>

#include "core/foundation/tkeycodes.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tmessage.h"

namespace LF50 {

namespace {

bool gSwallowCharacter = false;

} // namespace

void TWindowManager::SetSwallowCharacter(bool on)
{
    gSwallowCharacter = on;
}

bool TWindowManager::TakeSwallowCharacter()
{
    const bool was = gSwallowCharacter;
    gSwallowCharacter = false;
    return was;
}

void TWindowManager::PostPressAnyKey(const TString& name)
{
    PostMessage(new TMessage(TMessage::kPressAnyKey, name, nullptr));
}

void TWindowManager::WalkTracked(TModalWindow* top, const std::function<bool(TWindow*)>& call)
{
    top->ClearTrackingChanged();
    const std::list<TWindow*> copy = top->GetTrackedWindows();
    for (TWindow* window : copy) {
        // A window that left the list meanwhile (untracked or destroyed) is skipped.
        if (!top->IsTracked(window))
            continue;
        const bool done = call(window);
        if (GetTopModal() != top || done)
            return;
        top->ClearTrackingChanged();
    }
}

void TWindowManager::HandleEvent(const TInputEvent& event)
{
    if (mLinks.mEnsureLoader)
        mLinks.mEnsureLoader();
    if (event.mKind == kEventActiveChanged) {
        // In the background nothing draws: no frame ends a deferral of the loader.
        mInactive = event.mCode == 0;
        if (mInactive)
            mFrameDeferral.End();
    }
    // An event's script may build a whole scene: its work counts in the frame's turn.
    BeginFrameWork();
    ProcessMessages();
    if (event.mKind == kEventDisplayChanged)
        mBackground.reset();
    if (event.mKind == kEventCloseRequest && mScript != nullptr)
        mScript->Resume(0);
    DestroyPendingWindows();
    if (mModals.empty())
        return;
    TModalWindow* top = GetTopModal();
    if (top == nullptr) {
        if (mLinks.mQuit)
            mLinks.mQuit();
        return;
    }
    const TInputEvent copy = event;
    // While a switch holds the old frame on screen, what the player does there acts on nothing:
    // the click that began the switch is its only input. That lasts until the new content is
    // drawn, also when its loading ended first: a key pressed over the old frame while the switch
    // ran waits in the queue and would act on content never seen.
    if (IsHoldingInput()) {
        switch (copy.mKind) {
        case kEventKeyDown:
        case kEventKeyUp:
        case kEventCharacter:
        case kEventButtonDown:
        case kEventMouseOther:
        case kEventLeftButtonUp:
        case kEventMouseMove:
        case kEventPointer:
            return;
        default:
            break;
        }
    }
    switch (copy.mKind) {
    case kEventMouseLeave:
        WalkTracked(top, [](TWindow* window) {
            window->OnMouseLeave();
            return false;
        });
        ProcessMessages();
        return;
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventCharacter:
        if (mFocus != nullptr) {
            if (!mFocus->HandleEvent(copy) && copy.mKind == kEventKeyDown) {
                const int8_t key = static_cast<int8_t>(copy.mCode);
                PostPressAnyKey(key < 0 ? TString("key:") + KeyCodeName(key)
                                        : TString("raw:") + TString(static_cast<uint32_t>(key)));
            }
        } else {
            top->HandleEvent(copy);
        }
        ProcessMessages();
        return;
    case kEventActiveChanged:
        // The button held for a gesture goes up while another window has the pointer.
        if (copy.mCode == 0) {
            WalkTracked(top, [](TWindow* window) {
                window->OnCaptureLost();
                return false;
            });
            ProcessMessages();
        }
        return;
    case kEventButtonDown:
    case kEventMouseOther:
    case kEventLeftButtonUp:
    case kEventMouseMove:
    case kEventPointer:
        RoutePointerEvent(top, copy);
        return;
    default:
        ProcessMessages();
        top->HandleEvent(copy);
        return;
    }
}

void TWindowManager::RoutePointerEvent(TModalWindow* top, const TInputEvent& event)
{
    const TPoint screenPoint(event.mX, event.mY);
    bool handled = false;
    WalkTracked(top, [&](TWindow* window) {
        const TRect r = window->GetScreenRect();
        const bool inside =
            r.left <= screenPoint.x && screenPoint.x < r.right && r.top <= screenPoint.y && screenPoint.y < r.bottom;
        if (!inside) {
            window->OnMouseLeave();
            if (!top->IsTracked(window))
                return GetTopModal() != top;
        }
        TPoint local = screenPoint;
        window->ScreenToLocal(local);
        TInputEvent copy = event;
        copy.mX = local.x;
        copy.mY = local.y;
        handled = window->HandleEvent(copy) || GetTopModal() != top;
        return handled;
    });
    if (handled || GetTopModal() != top) {
        ProcessMessages();
        return;
    }
    for (TWindow* overlay : std::list<TWindow*>(mOverlays)) {
        if (!overlay->HasFlags(TWindow::kFlagEnabled | TWindow::kFlagVisible))
            continue;
        TPoint p = screenPoint;
        overlay->ScreenToLocal(p);
        TWindow* hit = overlay->ChildAtPoint(p);
        TPoint q = screenPoint;
        hit->ScreenToLocal(q);
        TInputEvent copy = event;
        copy.mX = q.x;
        copy.mY = q.y;
        if (hit->HandleEvent(copy)) {
            mHover = hit;
            ProcessMessages();
            return;
        }
    }
    TPoint p = screenPoint;
    top->ScreenToLocal(p);
    TWindow* hit = top->ChildAtPoint(p);
    mHover = hit;
    TPoint q = screenPoint;
    hit->ScreenToLocal(q);
    TInputEvent copy = event;
    copy.mX = q.x;
    copy.mY = q.y;
    if (!hit->HandleEvent(copy) && event.mKind == kEventLeftButtonUp)
        PostPressAnyKey("mouse:up");
    ProcessMessages();
}

} // namespace LF50
