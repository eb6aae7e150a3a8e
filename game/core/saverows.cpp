// The saving rows of the game's Lua API: they work on the save buffer of the save or load in
// progress, which only the scripts' save hooks see.
#include "game/core/saverows.h"

#include "core/foundation/tlog.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"

using namespace LF50;

namespace {

constexpr int kSavingState = 1;
constexpr int kLoadingState = 2;

TWindow* FindSavedWindow(const TString& name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr;
    return screen != nullptr ? screen->FindByName(name) : nullptr;
}

} // namespace

void RowSerializeWindow(TGame& game, TString name)
{
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kSavingState) {
        LogLine(TString::Format("[TGame::SerializeWindow] No save in progress: \"%s\" not written.", name));
        return;
    }
    SerializeWindowTree(*gSaveBuffer, FindSavedWindow(name), true);
}

void RowDeserializeWindow(TGame& game, TString name)
{
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kLoadingState) {
        LogLine(TString::Format("[TGame::DeserializeWindow] No load in progress: \"%s\" not read.", name));
        return;
    }
    TBuffer& buffer = *gSaveBuffer;
    if (buffer.HasError())
        return;
    // The buffer is kept marked: the load that owns it stops after the hook.
    if (!DeserializeWindowTree(buffer, &game, FindSavedWindow(name), true))
        buffer.MarkError();
}
