// The saver's hidden-object windows.
#include "ScreenSaver/saverispywindow.h"

#include <new>

#include "core/foundation/tflavour.h"
#include "core/gui/twindowstyle.h"

using namespace LF50;

namespace Saver {

template <class Base>
void TSaverISpyRules<Base>::PostChildrenInit(TWindowStyle& style)
{
    // Before the game's keys: the outline areas are looked up by the window's name.
    this->SetName(style.GetString("name", TFlavour::ScreenSaver().GetUnnamedWindowName()));
    mBlend = style.GetInt("blend", 0);
    Base::PostChildrenInit(style);
}

template <class Base>
bool TSaverISpyRules<Base>::OnMouseDown(const TPoint& point)
{
    if (mBlend != 0)
        return false;
    return Base::OnMouseDown(point);
}

template class TSaverISpyRules<::TISpyWindow>;
template class TSaverISpyRules<::TISpyWindowBW>;

TWindow* TISpyWindow::Create()
{
    return new (std::nothrow) TISpyWindow();
}

TWindow* TISpyWindowBW::Create()
{
    return new (std::nothrow) TISpyWindowBW();
}

} // namespace Saver
