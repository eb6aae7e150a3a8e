// The scene asset-map lookup of the saver's items.
#include "ScreenSaver/saversceneassets.h"

#include "ScreenSaver/savergame.h"
#include "core/gui/twindow.h"
#include "core/media/tassetmap.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace Saver {

namespace {

TAssetMap& ControllerAssetMap()
{
    // A null gGame fails the cast just as another kind of game does.
    if (auto* game = dynamic_cast<Saver::TSaverGame*>(gGame))
        return game->GetAssetMap();
    // Built on first need and never deleted, so references handed out stay valid until the process
    // ends.
    static TAssetMap* standIn = [] {
        auto* map = new TAssetMap();
        map->SetAutoLoad(true);
        return map;
    }();
    return *standIn;
}

} // namespace

TAssetMap& GetSceneAssetMap(TWindow* window)
{
    // The window itself is tried first, so a scene dialog answers with its own map; a null window
    // goes straight to the controller's.
    for (TWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (dynamic_cast<::TGame*>(at) != nullptr)
            break;
        if (TImageWindow* dialog = AsImageWindow(at))
            return dialog->GetDialogAssetMap();
        if (auto* owner = dynamic_cast<TAssetMapOwner*>(at))
            return owner->GetAssetMap();
    }
    return ControllerAssetMap();
}

} // namespace Saver
