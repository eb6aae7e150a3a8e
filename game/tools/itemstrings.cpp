// The item string workbooks.
#include "game/tools/itemstrings.h"

#include <charconv>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/script/tstringtable.h"
#include "game/base/itemtext.h"
#include "game/base/windowlookup.h"
#include "game/tools/file.h"
#include "game/tools/folderscan.h"
#include "game/tools/generatorlua.h"
#include "game/tools/generatoroutput.h"
#include "game/tools/ispystrings.h"
#include "game/tools/itemscripts.h"

using namespace LF50;

namespace {

constexpr size_t kAbsent = std::string::npos;
constexpr const char* kLevelScripts = "assets/scripts/levels";
constexpr const char* kTemplatePath = "assets/strings_templ.xml";
constexpr const char* kISpyWorkbook = "assets/items_ispy.xml";
constexpr const char* kS62Cell = "<Cell ss:StyleID=\"s62\"><Data ss:Type=\"String\">";
constexpr const char* kS63Cell = "<Cell ss:StyleID=\"s63\"><Data ss:Type=\"String\">";
constexpr const char* kCellEnd = "</Data></Cell>";

// Only the bytes A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool HasWord(const std::string& text, const char* word)
{
    return text.find(word) != kAbsent;
}

// Null when there is no window manager or when its string table link is not set, so callers test
// the result before using it.
TStringTable* StringTables()
{
    const TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
}

// The string table's text of label; kMissingText without tables.
std::string TableText(const std::string& label)
{
    TStringTable* table = StringTables();
    return table != nullptr ? std::string(table->GetText(TString::FromView(label)).View()) : TStringTable::kMissingText;
}

// Keeps the string tables quiet while a command probes labels that mostly have no text yet.
class TQuietStringTables {
public:
    // The initialisers run in declaration order, so mTable has to stay declared before mWasQuiet,
    // which calls through it. The value SetQuiet returns is kept and handed back by the
    // destructor.
    TQuietStringTables() : mTable(StringTables()), mWasQuiet(mTable != nullptr && mTable->SetQuiet(true)) { }
    ~TQuietStringTables()
    {
        if (mTable != nullptr)
            mTable->SetQuiet(mWasQuiet);
    }
    // A copy would run the destructor a second time and put the quiet setting back too early.
    TQuietStringTables(const TQuietStringTables&) = delete;
    TQuietStringTables& operator=(const TQuietStringTables&) = delete;

private:
    TStringTable* mTable;
    bool mWasQuiet;
};

// The callback holds strings by reference and hands it each Lua path found, subfolders included;
// ScanItemScript then picks out the item scripts by file name.
void ScanLevelScripts(TItemStrings& strings)
{
    TFolderScanner scanner;
    scanner.mRecurse = true;
    scanner.mCallback = [&strings](const std::string& path) { strings.ScanItemScript(path); };
    ScanFolderForExtension(scanner, kLevelScripts, "lua");
}

// Writes the template filled from strings to path; a template without text writes nothing.
void WriteStringsTemplate(const char* command, const TItemStrings& strings, const std::string& path)
{
    std::string text;
    if (!strings.FillTemplate(ReadWholeFile(kTemplatePath), text)) {
        LogLine(TString::Format("[%s] Unable to read the template %s: %s is not written.", command, kTemplatePath,
                                TString::FromView(path)));
        return;
    }
    WriteGeneratedFile(command, path, text);
}

} // namespace

// Used both for the rows gathered for a template and for those UpdateWorkbook inserts. Key and
// text are escaped here, so callers pass them raw; escaping them beforehand would double it.
std::string ItemStringRow(const std::string& key, const std::string& text, bool hasText)
{
    const char* cell = hasText ? kS62Cell : kS63Cell;
    return std::string("<Row ss:AutoFitHeight=\"0\">\n") + cell + EscapeXmlText(key) + kCellEnd + "\n" + cell +
           EscapeXmlText(text) + kCellEnd + "\n</Row>\n";
}

void TItemStrings::Reset()
{
    mRecords.clear();
    mRows.clear();
    mRowCount = 0;
}

// The rows and their count change together, because FillTemplate writes mRowCount as the row count
// of exactly the text in mRows.
void TItemStrings::AppendRow(const std::string& key, const std::string& text, bool hasText)
{
    mRows += ItemStringRow(key, text, hasText);
    ++mRowCount;
}

void TItemStrings::ScanItemScript(const std::string& path)
{
    if (IsItemScriptPath(path))
        ScanItemScriptText(ReadWholeFile(path));
}

void TItemStrings::ScanItemScriptText(const std::string& text)
{
    if (text.empty())
        return;
    std::string scene = ItemScriptScene(text);
    // A script containing "AddISpyItems_forest(" gives the scene "ISpyforest". With no scene
    // found, the items are recorded under their plain labels.
    if (!scene.empty())
        scene = "ISpy" + scene;
    ForEachScriptItem(text, [&](const TScriptItem& item) {
        const std::string& name = item.mName;
        if (!name.starts_with("it_") || name.starts_with("it_for") || HasWord(name, "layer") || HasWord(name, "trigger"))
            return false;
        // The answer is inverted: an item that was not added returns true, which makes
        // ForEachScriptItem skip one more character. Names filtered out above return false and do
        // not.
        return !AddItemString(name, scene);
    });
}

bool TItemStrings::AddItemString(const std::string& itemName, const std::string& scene)
{
    const std::string lower = LowerAscii(itemName);
    if (HasWord(lower, "layer"))
        return false;
    // The label is resolved from the lowered name, so spellings that differ only in case lead to
    // the same key.
    const std::string name(ResolveItemTextLabel(TString::FromView(lower), TString()).View());
    const std::string key = scene.empty() ? name : scene + ":" + name;
    for (const TRecord& record : mRecords) {
        if (record.mName == key)
            return false;
    }
    TRecord record{name, {}, {}};
    bool hasText = false;
    TString text;
    // A text under the scene key wins over the item's general one. For scene "ISpyforest" and
    // label "it_lamp", a text under "ISpyforest:it_lamp" makes that key mName and leaves mSceneKey
    // empty. Otherwise mName stays "it_lamp", mSceneKey takes the qualified key and the text comes
    // from "it_lamp". UpdateWorkbook relies on this split to find and re-key rows.
    if (!scene.empty() && HasStringLabel(TString::FromView(key))) {
        record.mName = key;
        hasText = true;
        text = BuildItemText(TString::FromView(key));
    } else {
        if (!scene.empty())
            record.mSceneKey = key;
        hasText = HasStringLabel(TString::FromView(name));
        text = BuildItemText(TString::FromView(name));
    }
    // A text too long keeps its record, so the duplicate test still sees it.
    if (text.View().size() > kMaxTextBytes) {
        record.mTextCut = true;
        mRecords.push_back(record);
        return false;
    }
    record.mText = std::string(text.View());
    mRecords.push_back(record);
    // The row carries the scene key even when its text came from the plain label.
    AppendRow(key, record.mText, hasText);
    return true;
}

void TItemStrings::CheckUseTables()
{
    const std::string script = "scripts/levels/level1/use.lua";
    if (!File::Exists(("assets/" + script).c_str()))
        return;
    TWindowScript* host = WindowScript();
    if (host == nullptr)
        return;
    lua_State* L = host->GetOwnLuaState();
    // The stack height is remembered so that both the failed run and the normal path leave the
    // window script's Lua state as they found it.
    const int top = lua_gettop(L);
    if (!RunFreshScript(L, "assets/" + script)) {
        lua_settop(L, top);
        return;
    }
    PushGlobalValueRaw(L, "UseTable");
    // The names are copied out first and turned into records only after the stack is restored.
    std::vector<std::string> items;
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int count = static_cast<int>(lua_objlen(L, table));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, table, i);
            std::string used;
            if (lua_istable(L, -1)) {
                // The second element of each entry names the item. Entries that are not tables, or
                // whose second element gives no text, are skipped, and the two pops keep the stack
                // level on every turn.
                lua_rawgeti(L, -1, 2);
                if (RawLuaText(L, -1, used))
                    items.push_back(used);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    for (const std::string& used : items) {
        // What stands before the first colon is dropped, so "lamp:it_key" gives "it_key". The
        // search starts at the second character, so a colon in first place does not count as a
        // separator.
        const size_t colon = used.find(':', 1);
        const std::string item = colon == kAbsent ? used : used.substr(colon + 1);
        if (HasWord(item, "it_") && !HasWord(item, "it_for") && !HasWord(item, "layer") && !HasWord(item, "trigger"))
            AddItemString(item, "");
    }
}

// Only the rows and their count are rebuilt; the records stay as they are. It therefore has to run
// after the records are gathered and after any template that needs the earlier rows has been
// written.
void TItemStrings::NamesPass()
{
    mRows.clear();
    mRowCount = 0;
    for (const TRecord& record : mRecords) {
        const std::string text = LowerAscii(record.mText);
        std::string label = record.mName;
        const size_t colon = label.find(':');
        // The prefix is tested after the scene part if there is one: "it_lamp" becomes "ispy_lamp"
        // and "ISpyforest:it_lamp" becomes "ISpyforest:ispy_lamp".
        const size_t at = colon == kAbsent ? 0 : colon + 1;
        if (label.compare(at, 3, "it_") == 0)
            label.replace(at, 3, "ispy_");
        const bool hasText = HasStringLabel(TString::FromView(label));
        std::string name = TableText(label);
        // A name holding "#" gives way to the record's own text in lower case, so "Old Lamp"
        // yields "a old lamp". hasText was settled before this, so the row's style still tells
        // whether the label itself had a text.
        if (HasWord(name, "#"))
            name = "a " + text;
        if (name.size() > kMaxTextBytes)
            continue;
        AppendRow(label, name, hasText);
    }
}

bool TItemStrings::FillTemplate(const std::string& templateText, std::string& result) const
{
    if (templateText.empty())
        return false;
    // Only the first occurrence of each marker is filled in. A template lacking a marker is still
    // returned as a success, with that part left as it was, while an empty template leaves result
    // untouched.
    result = templateText;
    const std::string emptyCount = "ExpandedRowCount=\"\"";
    if (const size_t at = result.find(emptyCount); at != kAbsent)
        result.replace(at, emptyCount.size(), "ExpandedRowCount=\"" + std::to_string(mRowCount) + "\"");
    const std::string body = "<TABLE BODY>";
    if (const size_t at = result.find(body); at != kAbsent)
        result.replace(at, body.size(), mRows);
    return true;
}

// Works on its own copy of the text and returns it. Records are handled in order and each search
// sees the edits made before it, so a row inserted for one record can be found by a later one with
// the same key.
std::string TItemStrings::UpdateWorkbook(std::string workbook) const
{
    int added = 0;
    for (const TRecord& record : mRecords) {
        // The workbook holds escaped text, so the keys are escaped before searching. The leading
        // ">" and the closing tags make the match cover a whole cell: "it_lamp" does not match
        // "it_lamp_old".
        const std::string name = EscapeXmlText(record.mName);
        const std::string sceneKey = EscapeXmlText(record.mSceneKey);
        // A row already keyed by the scene key is the record's row; else one keyed by its name.
        size_t p = sceneKey.empty() ? kAbsent : workbook.find(">" + sceneKey + kCellEnd);
        if (p == kAbsent) {
            p = workbook.find(">" + name + kCellEnd);
            // p stays on the ">" before the key, so the replacement begins one further on and p
            // remains valid for the searches below.
            if (p != kAbsent && !sceneKey.empty())
                workbook.replace(p + 1, name.size(), sceneKey);
        }
        if (p == kAbsent) {
            const size_t close = workbook.find("</Table>", 1);
            if (close != kAbsent) {
                // ItemStringRow does its own escaping, so the raw key is passed here rather than
                // the escaped copies made above.
                workbook.insert(close, ItemStringRow(record.mSceneKey.empty() ? record.mName : record.mSceneKey,
                                                     record.mText, false));
                ++added;
            }
            continue;
        }
        const size_t rowEnd = workbook.find("</Row>", p);
        if (rowEnd == kAbsent)
            break;
        // The row's text may be a translator's: an empty stand-in for a cut text never replaces it.
        if (record.mTextCut) {
            LogLine(TString::Format("[UpdateStrings] The text of %s is longer than %d bytes: its row keeps its text.",
                                    TString::FromView(sceneKey.empty() ? record.mName : record.mSceneKey),
                                    static_cast<int>(kMaxTextBytes)));
            continue;
        }
        // The text cell, only inside the same row: a one-cell row's neighbour is not touched.
        const size_t cell = workbook.find("<Cell", p);
        const size_t data = cell == kAbsent ? kAbsent : workbook.find("</Data>", cell);
        const size_t cellEnd = data == kAbsent ? kAbsent : workbook.find("</Cell>", data);
        if (cellEnd == kAbsent || cellEnd > rowEnd || data - cell <= 23)
            continue;
        // The 7 is the length of "</Cell>", so the whole cell is replaced, its style included, and
        // it ends up as s63 whatever it was before.
        workbook.replace(cell, cellEnd + 7 - cell, kS63Cell + EscapeXmlText(record.mText) + kCellEnd);
    }
    // Rewritten rows do not change the count; only inserted ones do. A count of 40 with 3 rows
    // added becomes 43. An empty count leaves value at 0, so the result is just the number added,
    // and a workbook without the attribute is left without it.
    if (added > 0) {
        const std::string count = "ExpandedRowCount=\"";
        const size_t at = workbook.find(count);
        const size_t start = at == kAbsent ? kAbsent : at + count.size();
        const size_t end = start == kAbsent ? kAbsent : workbook.find('"', start);
        if (end != kAbsent) {
            int value = 0;
            std::from_chars(workbook.data() + start, workbook.data() + end, value);
            workbook.replace(start, end - start, std::to_string(value + added));
        }
    }
    return workbook;
}

void CreateStringsWorkbooks()
{
    if (!IsGeneratorAllowed("CreateStrings"))
        return;
    // Needs a name to live until the function returns; the scans and the names pass all look up
    // labels while it is held.
    const TQuietStringTables quiet;
    TItemStrings strings;
    ScanLevelScripts(strings);
    WriteStringsTemplate("CreateStrings", strings, "assets/items_ispy.xml");
    // Clearing the records keeps the scripts' items out of the second workbook and out of the
    // duplicate test for the use table's items. NamesPass below then reuses those use table
    // records, so the names workbook covers them alone.
    strings.Reset();
    strings.CheckUseTables();
    WriteStringsTemplate("CreateStrings", strings, "assets/items_main.xml");
    strings.NamesPass();
    WriteStringsTemplate("CreateStrings", strings, "assets/items_names.xml");
}

void RunUpdateStrings()
{
    if (!IsGeneratorAllowed("UpdateStrings"))
        return;
    const TQuietStringTables quiet;
    TItemStrings strings;
    ScanLevelScripts(strings);
    // The same path is read and later written, so an unreadable or empty workbook ends the command
    // here, before anything could replace it.
    const std::string workbook = ReadWholeFile(kISpyWorkbook);
    if (workbook.empty()) {
        LogLine(TString::Format("[UpdateStrings] Unable to read %s: nothing is written.", kISpyWorkbook));
        return;
    }
    WriteGeneratedFile("UpdateStrings", kISpyWorkbook, strings.UpdateWorkbook(workbook));
}
