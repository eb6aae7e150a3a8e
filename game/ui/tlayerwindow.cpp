// The grouping window: its creator and class id.
#include "game/ui/tlayerwindow.h"

#include <new>

using namespace LF50;

TWindow* TLayerWindow::Create()
{
    return new (std::nothrow) TLayerWindow();
}

ClassId TLayerWindow::GetClassId()
{
    return MakeClassId(&TLayerWindow::Create);
}

bool TLayerWindow::IsKindOf(ClassId id) const
{
    return id == GetClassId() || TWindow::IsKindOf(id);
}
