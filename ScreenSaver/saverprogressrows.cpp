// The saver's progress functions for its scripts: saves and loads go to the saver's own storage,
// and the scripts' window-tree hooks write the saver's record form into the blob being written.
#include "ScreenSaver/saverluarows.h"
#include "ScreenSaver/saverprogress.h"
#include "ScreenSaver/saverwindowtree.h"
#include "core/foundation/tlog.h"
#include "game/base/tbuffer.h"
#include "game/base/windowlookup.h"
#include "game/core/commonblob.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"

using namespace LF50;

namespace Saver {

bool RowLoadGameProgress(::TGame& game)
{
    // Scripts go on whatever the load found: a damaged blob is logged and changes nothing.
    game.LoadCommon();
    return true;
}

void RowSerializeString(::TGame& game, TString name)
{
    SerializeString(game, name);
}

void RowApplyGameScenesProgress(::TGame& game)
{
    ApplyGameScenesProgress(game);
}

void RowDoOnLoadActiveGameScene(::TGame&)
{
    // The saver runs no scene hook after a load: its scripts show the scene they resume in.
}

void RowSerializeWindow(::TGame& game, TString name)
{
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kProgressSaving) {
        LogLine(TString::Format("[Saver::SerializeWindow] No save in progress: \"%s\" not written.", name));
        return;
    }
    Saver::SerializeWindowTree(*gSaveBuffer, FindOnScreen(name), true);
}

void RowDeserializeWindow(::TGame& game, TString name)
{
    if (gSaveBuffer == nullptr || game.GetSerializeState() != kProgressLoading) {
        LogLine(TString::Format("[Saver::DeserializeWindow] No load in progress: \"%s\" not read.", name));
        return;
    }
    TBuffer& buffer = *gSaveBuffer;
    if (buffer.HasError())
        return;
    // The buffer stays marked: the hook's later blocks are not read.
    if (!Saver::DeserializeWindowTree(buffer, &game, FindOnScreen(name), true))
        buffer.MarkError();
}

} // namespace Saver
