// The engine's window visitors.
#include "core/gui/twindowspider.h"

#include <algorithm>

#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"

namespace LF50 {

bool TSetZoomableSpider::Visit(TWindow* child)
{
    // A child whose SetZoomable returns false keeps the change from its whole subtree, while its
    // siblings are still visited.
    if (child->SetZoomable(mZoomable, mConvertRect))
        child->WalkChildren(*this);
    return true;
}

bool TLeaveSpider::Visit(TWindow* child)
{
    if (mModal->IsTracked(child))
        child->OnMouseLeave();
    child->WalkChildren(*this);
    return true;
}

bool ChildrenDelete::Visit(TWindow* child)
{
    // Removes the child from the list being walked, so WalkChildren has to tolerate that. With no
    // manager the child is detached but not queued.
    mParent->RemoveChild(child);
    if (mManager != nullptr)
        mManager->SafeDestroyWindow(child);
    return true;
}

bool GetLargest::Visit(TWindow* child)
{
    mRight = std::max(mRight, child->GetRect().right);
    mBottom = std::max(mBottom, child->GetRect().bottom);
    return true;
}

bool TWindowClearFlags::Visit(TWindow* child)
{
    // The mask names the bits to keep: flags 7 with mask 5 leave 5.
    child->SetFlags(child->GetFlags() & mMask);
    if (mRecursive)
        child->WalkChildren(*this);
    return true;
}

bool TWindowAnimationSuspendedSpider::Visit(TWindow* child)
{
    child->SetAnimationSuspended(mSuspended);
    child->WalkChildren(*this);
    return true;
}

bool TModalPoppedSpider::Visit(TWindow* child)
{
    child->WalkChildren(*this);
    child->OnModalPopped();
    return true;
}

bool FindDefault::Visit(TWindow* child)
{
    if (child->IsKindOf(TButton::GetClassId())) {
        if (child->HasFlags(TWindow::kFlagDefault) && child->IsActive())
            mDefault = child;
        if (child->HasFlags(TWindow::kFlagCancel) && child->IsActive())
            mCancel = child;
        // Ends this level once both are known. The result of the nested walk below is not passed
        // up, so outer levels continue and a later active button can still replace either one.
        if (mDefault != nullptr && mCancel != nullptr)
            return false;
    }
    child->WalkChildren(*this);
    return true;
}

} // namespace LF50
