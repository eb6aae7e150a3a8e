// Text windows and buttons as the window script sees them. Placeholder until the text window
// and the button are built: no window is of either class yet, so every answer is "not one".
#include "core/gui/twindowscriptwidgets.h"

#include "core/foundation/tlog.h"
#include "core/gui/tbutton.h"
#include "core/gui/twindow.h"
#include "core/script/tluafunction.h"

namespace LF50 {
namespace {

bool NotBuilt(const TWindow* window)
{
    if (IsButtonWindow(window))
        LogLine("[TWindowScript] Not built yet: buttons and text windows have no Lua access.");
    return false;
}

} // namespace

bool IsButtonWindow(const TWindow* window)
{
    return window != nullptr && window->IsKindOf(TButton::GetClassId());
}

bool GetWidgetLabel(TWindow* window, TString& /*label*/)
{
    return NotBuilt(window);
}

bool SetWidgetLabel(TWindow* window, const TString& /*label*/)
{
    return NotBuilt(window);
}

bool GetButtonOn(TWindow* window, bool& /*on*/)
{
    return NotBuilt(window);
}

bool SetButtonOn(TWindow* window, bool /*on*/)
{
    return NotBuilt(window);
}

bool SetButtonCommand(TWindow* window, std::unique_ptr<TLuaFunction> /*command*/)
{
    return NotBuilt(window);
}

} // namespace LF50
