// The game's lookup of string-table texts.
#include "game/base/gametext.h"

#include "core/gui/twindowmanager.h"
#include "core/script/tstringtable.h"

using namespace LF50;

// Asks the window manager for the string tables anew on each call, so a lookup made before either
// exists still returns a text.
TString LookUpGameText(const TString& label)
{
    const TWindowManager* manager = TWindowManager::Instance();
    TStringTable* table =
        manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
    return table != nullptr ? table->GetText(label) : TString(TStringTable::kMissingText);
}
