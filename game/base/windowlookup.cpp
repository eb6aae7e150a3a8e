// What the game asks of the window manager.
#include "game/base/windowlookup.h"

#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"

using namespace LF50;

// Walks from the window manager to its screen or script anew at each call and keeps no pointer, so
// an answer follows a change of manager or screen. The walk ends with null at the first missing
// link.
TWindow* FindOnScreen(const TString& name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByName(name) : nullptr;
}

TWindow* FindOnScreenView(std::string_view name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByNameView(name) : nullptr;
}

TWindowScript* WindowScript()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScript() : nullptr;
}
