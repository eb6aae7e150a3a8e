// The hidden-object windows' calls from the scene items, until the windows are built.
#include "game/scene/tispywindow.h"

#include "game/core/notbuilt.h"

using namespace LF50;

TWindow* TISpyWindow::Create()
{
    LogNotBuiltOnce("TISpyWindow::Create", "no hidden-object window");
    return nullptr;
}

ClassId TISpyWindow::GetClassId()
{
    return MakeClassId(&TISpyWindow::Create);
}

bool TISpyWindow::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TWindowRGBA::IsKindOf(id);
}

void TISpyWindow::RegisterLua()
{
    LogNotBuiltOnce("TISpyWindow::RegisterLua", "no hidden-object functions");
}

bool TISpyWindow::IsListed(const TGameItem* /*item*/)
{
    LogNotBuiltOnce("TISpyWindow::IsListed", "no hidden-object list");
    return false;
}

void TISpyWindow::SetSceneBackAreaShown(bool /*shown*/)
{
    LogNotBuiltOnce("TISpyWindow::SetSceneBackAreaShown", "no scene back area");
}

bool TISpyWindow::HighlightEntry(TGameItem* /*item*/)
{
    LogNotBuiltOnce("TISpyWindow::HighlightEntry", "no hidden-object HUD");
    return false;
}

TPoint TISpyWindow::GetHudEntryCenter(const TGameItem* /*item*/)
{
    LogNotBuiltOnce("TISpyWindow::GetHudEntryCenter", "no hidden-object HUD");
    return TPoint{0, 0};
}

void TISpyWindow::MoveHudEffect(TGameItem* /*item*/)
{
    LogNotBuiltOnce("TISpyWindow::MoveHudEffect", "no hidden-object HUD effect");
}

void TISpyWindow::ProcessFoundItem(TGameItem* /*item*/)
{
    LogNotBuiltOnce("TISpyWindow::ProcessFoundItem", "found items are not counted");
}

TWindow* TISpyWindowBW::Create()
{
    LogNotBuiltOnce("TISpyWindowBW::Create", "no reveal-area hidden-object window");
    return nullptr;
}

ClassId TISpyWindowBW::GetClassId()
{
    return MakeClassId(&TISpyWindowBW::Create);
}

bool TISpyWindowBW::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TISpyWindow::IsKindOf(id);
}

void TISpyWindowBW::RevealAt(const TPoint& /*point*/)
{
    LogNotBuiltOnce("TISpyWindowBW::RevealAt", "no reveal areas");
}

TISpyWindow* AsISpyWindow(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TISpyWindow::GetClassId()) ? static_cast<TISpyWindow*>(window)
                                                                            : nullptr;
}

TISpyWindowBW* AsISpyWindowBW(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TISpyWindowBW::GetClassId()) ? static_cast<TISpyWindowBW*>(window)
                                                                              : nullptr;
}
