// The grouping window: its creator and class id.
#include "game/ui/tlayerwindow.h"

#include <new>

using namespace LF50;

TWindow* TLayerWindow::Create()
{
    return new (std::nothrow) TLayerWindow();
}

LF50_DEFINE_WINDOW_CLASS(TLayerWindow, TWindow)
