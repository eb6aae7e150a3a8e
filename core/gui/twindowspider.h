// TWindowSpider: a visitor over a window's direct children (TWindow::WalkChildren), and the
// engine's own visitors. A visitor that wants a whole subtree walks each visited child again.
#pragma once

#include <cstdint>

namespace LF50 {

class TModalWindow;
class TWindow;
class TWindowManager;

class TWindowSpider {
public:
    virtual ~TWindowSpider() = default;
    // False stops the walk of this level.
    virtual bool Visit(TWindow* child) = 0;
};

// Passes a zoom change down the tree.
class TSetZoomableSpider : public TWindowSpider {
public:
    TSetZoomableSpider(bool zoomable, bool convertRect) : mZoomable(zoomable), mConvertRect(convertRect) { }
    bool Visit(TWindow* child) override;

private:
    bool mZoomable;
    bool mConvertRect;
};

// Sends mouse-leave to every tracked window of a subtree, parents before children.
class TLeaveSpider : public TWindowSpider {
public:
    explicit TLeaveSpider(TModalWindow* modal) : mModal(modal) { }
    bool Visit(TWindow* child) override;

private:
    TModalWindow* mModal;
};

// Takes every child out of its parent and queues it for destruction.
class ChildrenDelete : public TWindowSpider {
public:
    ChildrenDelete(TWindow* parent, TWindowManager* manager) : mParent(parent), mManager(manager) { }
    bool Visit(TWindow* child) override;

private:
    TWindow* mParent;
    TWindowManager* mManager;
};

// The largest right and bottom of the children, seeded by the caller.
class GetLargest : public TWindowSpider {
public:
    GetLargest(int32_t right, int32_t bottom) : mRight(right), mBottom(bottom) { }
    bool Visit(TWindow* child) override;
    int32_t mRight;
    int32_t mBottom;
};

// SetFlags(flags & mask) on the children, optionally on the whole subtree.
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(uint32_t mask, bool recursive) : mMask(mask), mRecursive(recursive) { }
    bool Visit(TWindow* child) override;

private:
    uint32_t mMask;
    bool mRecursive;
};

class TWindowAnimationSuspendedSpider : public TWindowSpider {
public:
    explicit TWindowAnimationSuspendedSpider(bool suspended) : mSuspended(suspended) { }
    bool Visit(TWindow* child) override;

private:
    bool mSuspended;
};

// OnModalPopped on every descendant, children before their parent.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override;
};

// The active default and cancel buttons of a subtree; the last visited wins.
class FindDefault : public TWindowSpider {
public:
    bool Visit(TWindow* child) override;
    TWindow* mDefault = nullptr;
    TWindow* mCancel = nullptr;
};

} // namespace LF50
