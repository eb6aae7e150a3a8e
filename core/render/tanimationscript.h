// Where the Lua key frames of 2D animations run: the window script. It lives above the
// renderer, so the layer that owns it names it here; until then Lua key frames are skipped
// with a log line.
#pragma once

#include <functional>

namespace LF50 {

class TScript;

// Installs (replacing) or, with an empty function, removes the source of the script. The
// script it answers must carry the global table gAnimData. Main thread only.
void SetAnimationScriptSource(std::function<TScript*()> source);
// The script Lua key frames run in; null while there is none.
TScript* GetAnimationScript();

} // namespace LF50
