// The window manager and screen that the game's record fuzz targets build their trees under, and
// the window they add to it.
#pragma once

#include <cstdint>

#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"

// A 1024 x 768 screen under a window manager with a task list. Neither is ever destroyed: the
// window name index, a static of its own, may go first at exit.
inline LF50::TScreen* MakeFuzzScreen()
{
    static auto* tasks = new LF50::TTaskList();
    static auto* manager = new LF50::TWindowManager();
    LF50::TWindowManagerLinks links;
    links.mTaskList = tasks;
    manager->SetLinks(links);
    auto* screen = new LF50::TScreen();
    manager->SetScreen(screen);
    screen->SetSize(1024, 768);
    return screen;
}

// Adds a visible, enabled 10 x 10 window of the given name at (x, y) under the parent.
template <typename TWindowClass = LF50::TWindow>
TWindowClass* AddFuzzWindow(LF50::TWindow* parent, const char* name, int32_t x = 0, int32_t y = 0)
{
    auto* window = new TWindowClass();
    window->SetName(name);
    parent->AddChild(window, false);
    window->SetPosition(x, y);
    window->SetSize(10, 10);
    window->ModifyFlags(LF50::TWindow::kFlagVisible | LF50::TWindow::kFlagEnabled, true);
    return window;
}
