// The window script's access to text windows and buttons (labels, toggle state, commands).
// False means the window is not of a class that has the property.
#pragma once

#include <memory>

#include "core/foundation/tstring.h"

namespace LF50 {

class TLuaFunction;
class TWindow;

bool IsButtonWindow(const TWindow* window);
// A text window's text or a button's label.
bool GetWidgetLabel(TWindow* window, TString& label);
bool SetWidgetLabel(TWindow* window, const TString& label);
// A button's on bit.
bool GetButtonOn(TWindow* window, bool& on);
bool SetButtonOn(TWindow* window, bool on);
// Replaces a button's action by one that runs command when the button is pressed.
bool SetButtonCommand(TWindow* window, std::unique_ptr<TLuaFunction> command);

} // namespace LF50
