// TItemLink: a link to a window that the window tree owns (the scene items the game tracks), which
// reads as none once the window is destroyed. Main thread only.
#pragma once

#include <memory>

namespace LF50 {
class TWindow;
} // namespace LF50

class TItemLink {
public:
    TItemLink() = default;
    explicit TItemLink(LF50::TWindow* window);
    LF50::TWindow* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { *this = TItemLink(); }

private:
    LF50::TWindow* mWindow = nullptr;
    std::weak_ptr<const bool> mAlive;
};
