// Fuzz target: bytes as a strings workbook through the hidden-object rows splice and the item
// workbook update, and as a hidden-object item script through the string and picture scans. A
// spliced workbook must parse again and a second splice must change nothing; every scan must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/tools/ispystrings.h"
#include "game/tools/itemscripts.h"
#include "game/tools/itemstrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const TSceneItemSets wanted = {{"ISpyforest", {"it_lamp", "it_a&b<c"}}, {"ISpyhall", {"it_key"}}};
    std::string spliced;
    if (AddMissingISpyRows(bytes, wanted, spliced)) {
        std::string again;
        if (!AddMissingISpyRows(spliced, wanted, again) || again != spliced)
            std::abort();
    }

    TItemStrings strings;
    strings.ScanItemScriptText(bytes);
    strings.AddItemString("it_lamp", "ISpyforest");
    strings.AddItemString("it_key", "");
    strings.UpdateWorkbook(bytes);
    std::string filled;
    strings.FillTemplate(bytes, filled);

    size_t items = 0;
    ItemScriptScene(bytes);
    ForEachScriptItem(bytes, [&](const TScriptItem& item) {
        if (item.mName.size() > bytes.size() || item.mImage.size() > bytes.size())
            std::abort();
        return ++items % 2 == 0;
    });
    return 0;
}
