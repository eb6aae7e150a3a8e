// The loading screen's one instance.
#include "game/base/loadingscreen.h"

#include <memory>

#include "core/gui/tloadingscreen.h"

using namespace LF50;

namespace {

// Never destroyed at exit: a screen the shutdown did not release is a window, whose destruction
// after the window layer's own statics would reach what is gone.
std::unique_ptr<TLoadingScreen>& LoadingScreenSlot()
{
    static auto* slot = new std::unique_ptr<TLoadingScreen>();
    return *slot;
}

} // namespace

TWindow* GetLoadingScreen()
{
    std::unique_ptr<TLoadingScreen>& screen = LoadingScreenSlot();
    if (!screen)
        screen = std::make_unique<TLoadingScreen>();
    return screen.get();
}

void ReleaseLoadingScreen()
{
    LoadingScreenSlot().reset();
}
