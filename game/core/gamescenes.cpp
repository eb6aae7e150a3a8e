// The scenes' ani lists until the scene windows exist.
#include "game/core/gamescenes.h"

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
