// A window's side of input routing and message delivery: hit testing with the minimum hit box,
// handler dispatch, focus on press, passing a declined event to the window beneath and then to
// the parent, and the climb of a message to its modal window.
#include "core/gui/twindow.h"

#include <algorithm>

#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/tzoomcontroller.h"
#include "core/script/tluamessagewrapper.h"

namespace LF50 {

namespace {

constexpr int32_t kMinimumHitSize = 42;

bool IsPointerKind(int32_t kind)
{
    // The range test relies on the order of the event constants: a kind placed between these two
    // would have its position translated on the way up.
    return (kind >= kEventButtonDown && kind <= kEventMouseMove) || kind == kEventPointer;
}

void Widen(int32_t& low, int32_t& high)
{
    const int32_t size = high - low;
    if (size < kMinimumHitSize) {
        // The box grows equally on both sides: 10 to 30 is 20 wide, grows by 11 and becomes -1 to
        // 41. The halving drops a remainder, so an odd size ends at 41: a size of 19 also grows by
        // 11.
        const int32_t grow = (kMinimumHitSize - size) / 2;
        low -= grow;
        high += grow;
    }
}

} // namespace

TWindow* TWindow::DirectChildAt(const TPoint& point, TChildList::const_iterator start)
{
    // The list runs from the topmost child back, so the first hit wins. The start lets HandleEvent
    // search only the siblings behind a window. The window itself is the answer for no hit;
    // callers compare against it.
    for (auto it = start; it != mChildren.cend(); ++it) {
        TWindow* child = *it;
        if (!child->IsActiveForHitTest())
            continue;
        // Each child gets a fresh copy, since siblings may differ in zoom mode and a child's
        // rectangle is in that child's own space.
        TPoint q = point;
        const bool zoomed = mZoomMode == kZoomOn;
        const bool childZoomed = child->mZoomMode == kZoomOn;
        if (zoomed && !childZoomed)
            GetZoomController()->ZoomedToScreen(q);
        else if (childZoomed && !zoomed)
            GetZoomController()->ScreenToZoomed(q);
        // Widened boxes can overlap: with a front child at 0 to 20 and a neighbour at 20 to 40,
        // the front one reaches from -11 to 31 and takes a press at 25.
        TRect box = child->mRect;
        Widen(box.left, box.right);
        Widen(box.top, box.bottom);
        if (box.left <= q.x && q.x < box.right && box.top <= q.y && q.y < box.bottom)
            return child;
    }
    return this;
}

TWindow* TWindow::ChildAtPoint(const TPoint& point)
{
    static constexpr const char* kUsedBefore =
        "ERROR: %s[%s][%p] being used before TWindow::%s() was called in the base class. Are you forgetting to "
        "call the base class?";
    // Clearing the bit after the log line keeps the window from reporting the same thing at each
    // later hit test.
    if ((mFlags & kFlagNeedsInit) != 0) {
        LogLine(TString::Format(kUsedBefore, GetClassName(), mName, static_cast<void*>(this), "Init"));
        mFlags &= ~kFlagNeedsInit;
    }
    if ((mFlags & kFlagNeedsPostInit) != 0) {
        LogLine(TString::Format(kUsedBefore, GetClassName(), mName, static_cast<void*>(this), "PostChildrenInit"));
        mFlags &= ~kFlagNeedsPostInit;
    }
    TWindow* hit = DirectChildAt(point, mChildren.cbegin());
    if (hit == this)
        return this;
    // Every level works in its own coordinates, so the point is converted once per step down until
    // a window finds no child under it.
    TPoint local = point;
    hit->ParentToLocal(local);
    return hit->ChildAtPoint(local);
}

bool TWindow::HandleEvent(const TInputEvent& event)
{
    const TPoint point(event.mX, event.mY);
    bool handled = false;
    switch (event.mKind) {
    case kEventButtonDown:
        handled = OnMouseDown(point);
        break;
    case kEventMouseOther:
        handled = OnMouseButton(point, event.mCode);
        break;
    case kEventLeftButtonUp:
        handled = OnMouseUp(point);
        break;
    case kEventMouseMove:
        handled = OnMouseMove(point);
        break;
    case kEventPointer:
        handled = OnPointerEvent(point);
        break;
    case kEventKeyDown:
        handled = OnKeyDown(static_cast<int8_t>(event.mCode), event.mModifiers);
        break;
    case kEventKeyUp:
        handled = OnKeyUp(static_cast<int8_t>(event.mCode));
        break;
    case kEventCharacter:
        // Returning here skips OnChar and the climb as well, so no parent sees the swallowed
        // character.
        if (TWindowManager::TakeSwallowCharacter())
            return true;
        handled = OnChar(TString(static_cast<uint32_t>(event.mCode)));
        break;
    case kEventGesture:
        handled = OnGesture(event.mPayloadA);
        break;
    default:
        break;
    }
    // Whatever the press did, it moves the keyboard focus to the nearest focusable window.
    if (event.mKind == kEventButtonDown) {
        TWindowManager* manager = TWindowManager::Instance();
        // The climb starts at this window and passes over those that are inactive or not
        // focusable.
        TWindow* focusable = this;
        while (focusable != nullptr && !((focusable->mFlags & kFlagFocusable) != 0 && focusable->IsActive()))
            focusable = focusable->mParent;
        // A press that moved the focus counts as handled even if OnMouseDown declined it, and is
        // not offered further. If the focus was already there, the handler's answer decides.
        if (manager != nullptr && focusable != nullptr && focusable != manager->GetFocus() &&
            manager->SetFocus(focusable))
            return true;
    }
    if (handled)
        return true;
    // A modal window ends the route: what it declines reaches neither a sibling beneath it nor its
    // parent.
    if ((mFlags & kFlagModal) != 0)
        return false;
    TInputEvent copy = event;
    const bool pointer = IsPointerKind(event.mKind);
    TPoint p = point;
    if (pointer)
        LocalToParent(p);
    if (mParent == nullptr)
        return false;
    if (pointer) {
        // mSiblingEntry is valid only with a parent, hence the null test before this. Starting one
        // past it leaves out this window and those in front of it, so a declined event moves
        // further back each time and the search ends.
        TWindow* beneath = mParent->DirectChildAt(p, std::next(TChildList::const_iterator(mSiblingEntry)));
        if (beneath != mParent) {
            // p goes from the parent's coordinates through the screen into those of the window
            // beneath, which ChildAtPoint expects.
            mParent->LocalToScreen(p);
            beneath->ScreenToLocal(p);
            TWindow* target = beneath->ChildAtPoint(p);
            TPoint q = p;
            if (target != beneath) {
                beneath->LocalToScreen(q);
                target->ScreenToLocal(q);
            }
            copy.mX = q.x;
            copy.mY = q.y;
            // The target passes a declined event on by the same rules, so its own climb can lead
            // to this parent; offering it to the parent here too would deliver it twice.
            return target->HandleEvent(copy);
        }
    }
    copy.mX = p.x;
    copy.mY = p.y;
    return mParent->HandleEvent(copy);
}

// Takes ownership of the message: each path either deletes it or hands it to the manager, so the
// caller must not use it afterwards.
void TWindow::SendMessage(TMessage* message)
{
    TWindow* w = this;
    // The loop stops at the modal window without asking it; that happens below. If the parents run
    // out first, the message is dropped.
    while ((w->mFlags & kFlagModal) == 0) {
        if (w->OnMessage(message)) {
            delete message;
            return;
        }
        w = w->mParent;
        if (w == nullptr) {
            delete message;
            return;
        }
    }
    if (w->OnMessage(message)) {
        delete message;
        return;
    }
    TWindowManager* manager = TWindowManager::Instance();
    if (w->IsKindOf(TModalWindow::GetClassId())) {
        if (TWindow* focus = static_cast<TModalWindow*>(w)->GetFocusWindow()) {
            TMessage* offered = message;
            // The focus window is offered the message carried inside a Lua wrapper, or the wrapper
            // itself when none comes out. Only the wrapper is deleted here, never the carried
            // message.
            if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
                const TLuaMessage& object = static_cast<TLuaMessageWrapper*>(message)->GetLuaObject();
                object.Push();
                if (TMessage* carried = LuaToMessage(object.GetState(), -1))
                    offered = carried;
                // Balances the Push above, so the Lua stack keeps its height whether or not a
                // message was found.
                lua_pop(object.GetState(), 1);
            }
            if (focus->OnMessage(offered)) {
                delete message;
                return;
            }
        }
    }
    if (manager != nullptr)
        manager->OnScriptMessage(message, nullptr);
    else
        delete message;
}

} // namespace LF50
