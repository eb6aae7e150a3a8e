// TItemLink: the window and its liveness handle.
#include "game/base/titemlink.h"

#include "core/gui/twindow.h"

using namespace LF50;

TItemLink::TItemLink(TWindow* window) : mWindow(window)
{
    if (window != nullptr)
        mAlive = window->GetAliveHandle();
}

TWindow* TItemLink::Get() const
{
    return mWindow != nullptr && !mAlive.expired() ? mWindow : nullptr;
}
