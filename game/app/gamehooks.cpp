// The table of the game's hook installers.
#include "game/app/gamehooks.h"

#include "game/minigames/minigameservices.h"
#include "game/minigames/tscene3d.h"
#include "game/tools/generatorcommands.h"
#include "game/tools/tdebugwindow.h"
#include "game/ui/tachievements.h"
#include "game/ui/tlockscreen.h"
#include "game/ui/tprogress.h"

namespace {

// Each floor above the hook's declaration installs its own.
constexpr void (*kGameHookInstallers[])() = {
    &InstallClickLockHooks,
    &InstallAchievementEventHook,
    &InstallProgressBarHook,
    &InstallDragMiniGameQuery,
    &InstallDialogContentHook,
    &InstallGeneratorCommands,
    &InstallDebugTraceHook,
};

} // namespace

void InstallGameHooks()
{
    for (void (*install)() : kGameHookInstallers)
        install();
}
