// Item texts from the string tables, with the fallback made from the label itself.
#include "game/base/itemtext.h"

#include <string>

#include "core/gui/twindowmanager.h"
#include "core/script/tstringtable.h"

using namespace LF50;

namespace {

// Turns an item name into a string-table label and the label into the text shown.
// ResolveItemTextLabel chooses between the scoped and the bare label, BuildItemText fetches the
// text or makes words of the label, and GetItemString chains the two. A fetched text that holds
// "#" counts as no text throughout.
TStringTable* ItemStringTables()
{
    const TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
}

TString LookUpItemText(const TString& label)
{
    TStringTable* table = ItemStringTables();
    return table != nullptr ? table->GetText(label) : TString(TStringTable::kMissingText);
}

void TrimTrailingUnderscores(std::string& text)
{
    while (!text.empty() && text.back() == '_')
        text.pop_back();
}

} // namespace

bool HasStringLabel(const TString& label)
{
    return LookUpItemText(label).FindChar('#') < 0;
}

TString ResolveItemTextLabel(const TString& itemName, const TString& scope)
{
    std::string label(itemName.View());
    for (char& c : label) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    TrimTrailingUnderscores(label);
    TString result = TString::FromView(label);
    if (scope.IsEmpty())
        return result;
    const TString candidate = scope + ":" + result;
    TStringTable* table = ItemStringTables();
    // The earlier quiet setting is kept and put back after the probe, so a caller that was already
    // quiet stays so.
    const bool wasQuiet = table != nullptr && table->SetQuiet(true);
    const bool found = HasStringLabel(candidate);
    if (table != nullptr)
        table->SetQuiet(wasQuiet);
    return found ? candidate : result;
}

TString BuildItemText(const TString& label)
{
    const TString text = LookUpItemText(label);
    if (text.FindChar('#') < 0)
        return text;
    std::string words(label.View());
    // With no text for it, "it_gold_key_" becomes "gold_key_" here, "gold_key" after the trim and
    // "GOLD KEY" at the end.
    if (const size_t prefix = words.find("it_"); prefix != std::string::npos)
        words.erase(prefix, 3);
    // The trim must come before the loop, which would turn the trailing underscores into trailing
    // spaces.
    TrimTrailingUnderscores(words);
    for (char& c : words) {
        if (c == '_')
            c = ' ';
        else if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return TString::FromView(words);
}

TString FindItemString(const TString& itemName)
{
    const TString label = ResolveItemTextLabel(itemName, TString());
    TStringTable* table = ItemStringTables();
    const bool wasQuiet = table != nullptr && table->SetQuiet(true);
    const bool found = HasStringLabel(label);
    if (table != nullptr)
        table->SetQuiet(wasQuiet);
    // The second lookup runs after the quiet setting is restored, and only for a label known to
    // have a text.
    return found ? LookUpItemText(label) : TString();
}

TString GetItemString(const TString& itemName, const TString& scope)
{
    return BuildItemText(ResolveItemTextLabel(itemName, scope));
}
