// The scenes' ani lists until the scene windows exist.
#include "game/core/gamescenes.h"

#include "core/script/tluafunction.h"
#include "game/core/notbuilt.h"

TAniList* GetActiveSceneAniList()
{
    LogNotBuiltOnce("GetActiveSceneAniList", "no scene windows");
    return nullptr;
}

TAniList* GetMainSceneAniList()
{
    LogNotBuiltOnce("GetMainSceneAniList", "no scene windows");
    return nullptr;
}

void StartAniFuncOn(LF50::TWindow* /*window*/, std::unique_ptr<LF50::TLuaFunction> /*function*/)
{
    LogNotBuiltOnce("StartAniFuncOn", "no scene windows to run item functions");
}
