// TWindowScript: the GUI script host that carries the GUI Lua API and the GUI library.
// Placeholder until the window script is built: it runs no Lua, and says so in the log.
#pragma once

#include "core/foundation/tstring.h"
#include "core/foundation/tlog.h"

namespace LF50 {

class TWindowScript {
public:
    TWindowScript() { LogLine("[TWindowScript] Not built yet: no GUI Lua API, no GUI library."); }

    // Marks that the string tables loaded, so the GUI library may look labels up.
    void SetStringTableLoaded(bool loaded) { mStringTableLoaded = loaded; }
    bool IsStringTableLoaded() const { return mStringTableLoaded; }
    // Runs Lua text; false: nothing was run.
    bool DoLuaString(const TString& /*text*/) { return false; }

private:
    bool mStringTableLoaded = false;
};

} // namespace LF50
