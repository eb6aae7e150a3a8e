// ScenesSpider: a walk over every scene window of a subtree, children before their parent,
// handing each scene (and, when asked, each hidden-object window) to a callback.
#pragma once

#include <functional>
#include <utility>

#include "core/gui/twindowspider.h"

class ScenesSpider : public LF50::TWindowSpider {
public:
    using TCallback = std::function<void(LF50::TWindow* window)>;

    ScenesSpider(TCallback callback, bool includeISpy) : mCallback(std::move(callback)), mIncludeISpy(includeISpy) { }

    // Walks the child's children first, then calls back for a TImageWindow, or a TISpyWindow
    // when hidden-object windows are included. Never stops the walk.
    bool Visit(LF50::TWindow* child) override;

private:
    TCallback mCallback;
    bool mIncludeISpy;
};
