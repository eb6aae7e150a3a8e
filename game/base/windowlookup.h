// What the game asks of the window manager: the shown windows by name and the window script.
// Each answers null while there is no manager (before start-up, after shutdown, tests without one).
#pragma once

#include <string_view>

#include "core/foundation/tstring.h"

namespace LF50 {
class TWindow;
class TWindowScript;
} // namespace LF50

// The nearest window of that name at any depth under the screen, or null without a screen.
LF50::TWindow* FindOnScreen(const LF50::TString& name);
// The same by a view of the name, for per-frame callers that keep no string.
LF50::TWindow* FindOnScreenView(std::string_view name);
// The window manager's script, or null.
LF50::TWindowScript* WindowScript();
