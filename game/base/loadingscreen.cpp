// The loading screen's one instance.
#include "game/base/loadingscreen.h"

#include <memory>

#include "core/gui/tloadingscreen.h"

using namespace LF50;

namespace {

std::unique_ptr<TLoadingScreen> gLoadingScreen;

} // namespace

TWindow* GetLoadingScreen()
{
    if (!gLoadingScreen)
        gLoadingScreen = std::make_unique<TLoadingScreen>();
    return gLoadingScreen.get();
}

void ReleaseLoadingScreen()
{
    gLoadingScreen.reset();
}
