// The window base: construction, identity, the tree, flags and activity, initialisation and
// the animation task.
#include "core/gui/twindow.h"

#include <algorithm>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tlog.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowanim.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindownameindex.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/tzoomcontroller.h"

namespace LF50 {

namespace {

int32_t gNextSerial = 0;

// Takes the modal as a parameter and goes down through every level, dropping each window from the
// tracked list and the opaque set.
void ForgetSubtree(TModalWindow* modal, TWindow* window)
{
    modal->RemoveTrackedWindow(window);
    modal->SetOpaqueChild(window, false);
    for (TWindow* child : window->GetChildren())
        ForgetSubtree(modal, child);
}

using TNameRange = std::pair<TWindowNameIndex::TMap::const_iterator, TWindowNameIndex::TMap::const_iterator>;

// Of the index entries of one name, the one nearest below root (root itself at depth 0): the
// least depth, and of equally deep ones the last registered; null beyond maxDepth (-1: any).
TWindow* FindNearestNamed(const TWindow* root, TNameRange range, int32_t maxDepth)
{
    TWindow* best = nullptr;
    int32_t bestDepth = 0;
    for (auto it = range.first; it != range.second; ++it) {
        int32_t depth = 0;
        const TWindow* w = it->second;
        // Climbs from the candidate towards root, counting steps. Running out of parents means the
        // window lies outside root's subtree, and it is skipped.
        while (w != nullptr && w != root) {
            w = w->GetParent();
            ++depth;
        }
        if (w == nullptr)
            continue;
        // The equal sign lets a later entry win a tie: depths 3, 1, 1 in index order pick the
        // third entry.
        if (best == nullptr || depth <= bestDepth) {
            best = it->second;
            bestDepth = depth;
        }
    }
    // Testing the limit once at the end is enough: if the shallowest match is too deep, all the
    // others are too.
    if (best != nullptr && maxDepth != -1 && bestDepth > maxDepth)
        return nullptr;
    return best;
}

} // namespace

TWindow::TWindow() : mAlive(std::make_shared<bool>(true))
{
    mId = gNextSerial++;
    // The low byte of the id goes into the top eight flag bits: id 0x1A3 puts 0xA3 there.
    mFlags = kFlagEnabled | kFlagVisible | (static_cast<uint32_t>(mId & 0xFF) << 24);
    // Registered from construction on, so SetName and the destructor have an entry to remove
    // whether or not Init ever ran.
    mNameEntry = TWindowNameIndex::Get().Add(mName, this);
}

TWindow::~TWindow()
{
    *mAlive = false;
    // A window deleted while still listed by its parent would leave the parent a dangling
    // child: it leaves the list first.
    if (mParent != nullptr)
        mParent->RemoveChild(this);
    TWindowNameIndex::Get().Remove(mNameEntry);
    // The task can outlive the window, so its pointer back is cleared here.
    if (mAnimation != nullptr)
        mAnimation->mWindow = nullptr;
    TWindowManager::RequestRedraw();
    if (TModalWindow* modal = GetModal())
        modal->SetOpaqueChild(this, false);
    // The window owns its children. Each one is taken off the list and loses its parent link
    // before the delete; otherwise its destructor would call RemoveChild here with a list entry
    // that is already gone. The front is read anew each time, so the loop holds no iterator across
    // a delete.
    while (!mChildren.empty()) {
        TWindow* child = mChildren.front();
        mChildren.pop_front();
        child->mParent = nullptr;
        delete child;
    }
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->OnWindowDestroyed(this);
}

TWindow* TWindow::Create()
{
    return new TWindow();
}

ClassId TWindow::GetClassId()
{
    return MakeClassId(&TWindow::Create);
}

bool TWindow::IsKindOf(ClassId id) const
{
    return id == GetClassId();
}

void TWindow::SetName(const TString& name)
{
    // The lookups go through the index and not through mName, so the old entry has to be replaced
    // along with the name. Otherwise the window would still be found under its former name.
    TWindowNameIndex::Get().Remove(mNameEntry);
    mName = name;
    mNameEntry = TWindowNameIndex::Get().Add(mName, this);
}

TString TWindow::GetID() const
{
    return TString::Format("%8x", mId);
}

// --- Tree

bool TWindow::HasChild(const TWindow* child) const
{
    // A window is in its parent's list exactly while its parent link is set.
    return child != nullptr && child->mParent == this;
}

bool TWindow::IsDescendantOf(const TWindow* ancestor) const
{
    // A window counts as its own descendant. A null ancestor gives false, since the loop ends
    // before comparing null.
    for (const TWindow* w = this; w != nullptr; w = w->mParent) {
        if (w == ancestor)
            return true;
    }
    return false;
}

// The child must not be null. A new child goes to the front of the list; one that is already here
// keeps its place and only has its size set and, if asked, OnAttached run again.
bool TWindow::AddChild(TWindow* child, bool attach)
{
    if (!HasChild(child)) {
        // A window lives in one child list only.
        if (child->mParent != nullptr)
            child->mParent->RemoveChild(child);
        mChildren.push_front(child);
        // The stored entry lets RemoveChild and SetDepth reach the window without searching the
        // list. It is valid only while the window is listed.
        child->mSiblingEntry = mChildren.begin();
        child->mParent = this;
    }
    child->SetSize(child->GetWidth(), child->GetHeight());
    // A child that refuses to attach is unlinked and handed to the manager for destruction, so the
    // caller must not use the pointer after false.
    if (attach && !child->OnAttached()) {
        if (child->mParent == this)
            mChildren.erase(child->mSiblingEntry);
        child->mParent = nullptr;
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->SafeDestroyWindow(child);
        return false;
    }
    return true;
}

// Only detaches: the child is not deleted, and ownership passes to the caller. The modal has to be
// looked up before the parent link is cut, because GetModal climbs through that link.
bool TWindow::RemoveChild(TWindow* child)
{
    if (!HasChild(child))
        return false;
    TWindowManager::RequestRedraw();
    // The whole subtree leaves the modal: none of it may stay in its tracking list or its
    // opaque set once it is detached.
    if (TModalWindow* modal = child->GetModal())
        ForgetSubtree(modal, child);
    mChildren.erase(child->mSiblingEntry);
    child->mParent = nullptr;
    return true;
}

// The head of the list is the front. Modes other than the four named ones place the window
// directly before the sibling: with A, B, C, moving C to sibling B gives A, C, B. A sibling that
// is null, the window itself or under another parent sends it to the back.
void TWindow::SetDepth(int32_t mode, TWindow* sibling)
{
    if (mParent == nullptr)
        return;
    TChildList& list = mParent->mChildren;
    const auto self = mSiblingEntry;
    // Splices move the entry without invalidating it.
    switch (mode) {
    case kDepthBack:
        list.splice(list.end(), list, self);
        break;
    case kDepthFront:
        list.splice(list.begin(), list, self);
        break;
    case kDepthForward:
        // Moves one place towards the head, so C in A, B, C gives A, C, B; the first window stays
        // put.
        if (self != list.begin())
            list.splice(std::prev(self), list, self);
        break;
    case kDepthBackward:
        // The next window is moved before this one, which has the same effect as stepping back: A
        // in A, B, C gives B, A, C.
        if (std::next(self) != list.end())
            list.splice(self, list, std::next(self));
        break;
    default: {
        const auto other = sibling != nullptr && sibling != this && sibling->mParent == mParent
            ? sibling->mSiblingEntry
            : list.end();
        list.splice(other, list, self);
        break;
    }
    }
    TWindowManager::RequestRedraw();
}

void TWindow::DeleteChildren()
{
    ChildrenDelete spider(this, TWindowManager::Instance());
    WalkChildren(spider);
}

// Visits direct children only, front to back unless reversed, and stops as soon as Visit returns
// false. Going deeper is up to the spider.
void TWindow::WalkChildren(TWindowSpider& spider, bool reverse)
{
    if (!reverse) {
        for (auto it = mChildren.begin(); it != mChildren.end();) {
            // The iterator moves on before the visit, so the spider may remove or delete the child
            // it is given. The child after it must stay in the list.
            TWindow* child = *it++;
            if (!spider.Visit(child))
                return;
        }
        return;
    }
    for (auto it = mChildren.rbegin(); it != mChildren.rend();) {
        TWindow* child = *it++;
        if (!spider.Visit(child))
            return;
    }
}

TWindow* TWindow::FindByName(const TString& name, int32_t maxDepth)
{
    return FindNearestNamed(this, TWindowNameIndex::Get().Range(name), maxDepth);
}

TWindow* TWindow::FindByNameView(std::string_view name, int32_t maxDepth)
{
    return FindNearestNamed(this, TWindowNameIndex::Get().Range(name), maxDepth);
}

// Climbs from each index entry as FindNearestNamed does, but tests the depth limit per entry. The
// window itself counts at depth 0, a limit of -1 means any depth, and the results come in index
// order, not in tree order.
void TWindow::FindAllByName(std::vector<TWindow*>& found, const TString& name, int32_t maxDepth)
{
    found.clear();
    auto [first, last] = TWindowNameIndex::Get().Range(name);
    for (auto it = first; it != last; ++it) {
        int32_t depth = 0;
        const TWindow* w = it->second;
        while (w != nullptr && w != this) {
            w = w->mParent;
            ++depth;
        }
        if (w != nullptr && (maxDepth == -1 || depth <= maxDepth))
            found.push_back(it->second);
    }
}

// Starts at the parent, so a modal window never finds itself. The nearest ancestor with the modal
// flag decides: if it is not a TModalWindow the result is null, and the search does not go on
// above it.
TModalWindow* TWindow::GetModal() const
{
    for (TWindow* w = mParent; w != nullptr; w = w->mParent) {
        if ((w->mFlags & kFlagModal) != 0)
            return w->IsKindOf(TModalWindow::GetClassId()) ? static_cast<TModalWindow*>(w) : nullptr;
    }
    return nullptr;
}

// --- Flags

void TWindow::SetFlags(uint32_t flags)
{
    const uint32_t old = mFlags;
    // Taken before mFlags changes, since the leave notification below is due only when this call
    // turns an active window inactive.
    const bool wasActive = IsActive();
    if (const uint32_t refused = (old ^ flags) & kProtectedFlags; refused != 0)
        LogLine(TString::Format(
            "Warning: SetFlags[%p:%s] will ignore your attempt to change these unchangeable flags: %08x",
            static_cast<void*>(this), mName, refused));
    // Only changeable bits are taken from the request. With old 1100, request 0110 and changeable
    // 0011 the result is 1110.
    mFlags = (old & ~kChangeableFlags) | (flags & kChangeableFlags);
    if (mFlags != old)
        OnFlagsChanged();
    if (((mFlags ^ old) & kFlagVisible) != 0)
        TWindowManager::RequestRedraw();
    UpdateOpaqueState();
    if (wasActive && !IsActive())
        NotifyLeaveOnDeactivate();
}

void TWindow::ModifyFlags(uint32_t bits, bool on)
{
    SetFlags(on ? (mFlags | bits) : (mFlags & ~bits));
}

void TWindow::NotifyLeaveOnDeactivate()
{
    TModalWindow* modal = GetModal();
    if (modal == nullptr)
        return;
    // Children are walked before the window's own OnMouseLeave. For a modal at the top of its tree
    // GetModal is null, so nothing is sent.
    TLeaveSpider spider(modal);
    WalkChildren(spider);
    if (modal->IsTracked(this))
        OnMouseLeave();
}

void TWindow::UpdateOpaqueState()
{
    TModalWindow* modal = GetModal();
    if (modal == nullptr)
        return;
    bool covers = false;
    if ((mFlags & kFlagOpaque) != 0) {
        const TRect m = modal->GetGlobalRect();
        const TRect v = GetVisibleRect();
        // The visible part must contain the modal's whole rectangle; shared edges count. For a
        // modal from 0 to 800, a window visible from 0 to 800 covers its width, one from 1 to 800
        // does not.
        covers = m.left >= v.left && m.right <= v.right && m.top >= v.top && m.bottom <= v.bottom;
    }
    // Called with false as well, so a window that no longer covers the modal loses its mark.
    modal->SetOpaqueChild(this, covers);
}

// Every window up to the nearest modal must be enabled and visible. The modal's own flags settle
// the answer and nothing above it is looked at; a tree without a modal is inactive.
bool TWindow::IsActive() const
{
    for (const TWindow* w = this; w != nullptr; w = w->mParent) {
        const bool on = (w->mFlags & (kFlagEnabled | kFlagVisible)) == (kFlagEnabled | kFlagVisible);
        if ((w->mFlags & kFlagModal) != 0)
            return on;
        if (!on)
            return false;
    }
    return false;
}

// Differs from IsActive in one case: a tree without a modal passes here when all its windows are
// enabled and visible.
bool TWindow::IsActiveForHitTest() const
{
    for (const TWindow* w = this; w != nullptr; w = w->mParent) {
        if ((w->mFlags & (kFlagEnabled | kFlagVisible)) != (kFlagEnabled | kFlagVisible))
            return false;
        if ((w->mFlags & kFlagModal) != 0)
            return true;
    }
    return true;
}

void TWindow::SetMouseTracking(bool track)
{
    TModalWindow* modal = GetModal();
    if (modal == nullptr)
        return;
    if (track)
        modal->AddTrackedWindow(this);
    else
        modal->RemoveTrackedWindow(this);
}

// --- Initialisation

void TWindow::Init(TWindowStyle& style)
{
    SetFlags(mFlags & ~kFlagNeedsInit);
    SetName(style.GetString("name", ""));
    // First of two placements; PostChildrenInit repeats it with true once the children exist.
    PlaceHorizontally(style, false);
    PlaceVertically(style, false);
    mClipping = style.GetBool("clipping", mClipping);
}

void TWindow::PostChildrenInit(TWindowStyle& style)
{
    // A second call, or one without the flag set, is only logged; the work below still runs.
    if ((mFlags & kFlagNeedsPostInit) == 0)
        LogLine(
            TString::Format("TWindow[%p:%s:%s]::PostChildrenInit()", static_cast<void*>(this), mName, GetClassName()));
    SetFlags(mFlags & ~kFlagNeedsPostInit);
    // Fitting comes before the second placement, so that the window is placed with its final size.
    if (style.GetBool("fit", false)) {
        GetLargest largest(GetWidth(), GetHeight());
        WalkChildren(largest);
        SetSize(largest.mRight, largest.mBottom);
    }
    PlaceHorizontally(style, true);
    PlaceVertically(style, true);
    // Read before "zoomable" because it decides whether the children are told of a change.
    mZoomableChilds = style.GetBool("zoomable_childs", mZoomableChilds);
    if (!style.Has("zoomable"))
        return;
    const bool zoomable = style.GetBool("zoomable", false);
    // Nothing is passed on when the mode already matches or is fixed. A fixed window stays fixed
    // even if its description asks for zoom.
    const bool settled =
        (mZoomMode == kZoomOn && zoomable) || (mZoomMode == kZoomOff && !zoomable) || mZoomMode == kZoomFixed;
    if (!settled) {
        mZoomMode = zoomable ? kZoomOn : kZoomOff;
        if (mZoomableChilds) {
            TSetZoomableSpider spider(zoomable, false);
            WalkChildren(spider);
        }
    }
    // A false value ends as fixed, not off: from kZoomOn the mode goes to kZoomOff, the children
    // are told if allowed, and then it becomes kZoomFixed.
    if (!zoomable)
        mZoomMode = kZoomFixed;
}

// --- Gestures, zoom controller, animation

bool TWindow::OnGesture(const std::shared_ptr<void>& payload)
{
    if (payload == nullptr)
        return false;
    // The payload must begin with an int32_t type, because it is read without any other check.
    // Only types 0 and 1 go to the children.
    const int32_t type = *static_cast<const int32_t*>(payload.get());
    if (type != 0 && type != 1)
        return false;
    // Walks a copy of the list, so a handler may add or reorder children. The first active child
    // that accepts the gesture ends the walk.
    for (TWindow* child : TChildList(mChildren)) {
        if (child->IsActive() && child->OnGesture(payload))
            return true;
    }
    return false;
}

TZoomController* TWindow::GetZoomController()
{
    return TZoomController::GetDefault();
}

TWindowAnim* TWindow::GetAnimation()
{
    if (mAnimation != nullptr)
        return mAnimation;
    // A modal window animates on its own clock; any other uses the modal found above it, and so
    // has to be in the tree already.
    TModalWindow* modal = IsKindOf(TModalWindow::GetClassId()) ? static_cast<TModalWindow*>(this) : GetModal();
    if (modal == nullptr) {
        LogLine(TString::Format("[TWindow::GetAnimation] %s has no modal window to animate in.", mName));
        return nullptr;
    }
    mAnimation = new TWindowAnim(this, modal->GetClock());
    modal->AddTask(mAnimation);
    // Runs after mAnimation is set, so a GetAnimation call from the override returns this task and
    // does not make a second one.
    OnAnimationStarted();
    return mAnimation;
}

void TWindow::DetachAnimation()
{
    if (mAnimation == nullptr)
        return;
    // Both links are cut but the task is not deleted here. The next GetAnimation creates a new
    // one.
    mAnimation->mWindow = nullptr;
    mAnimation = nullptr;
}

void TWindow::StartAnimation(int32_t periodMs)
{
    if (TWindowAnim* animation = GetAnimation())
        animation->Start(periodMs);
}

} // namespace LF50
