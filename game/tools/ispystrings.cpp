// The hidden-object strings workbook update. The workbook is read with the XML parser but written
// by splicing into its own text: printing the parsed document again would condense the white
// space of every translation ("&#10;" and double blanks turned into single blanks).
#include "game/tools/ispystrings.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"
#include "game/tools/generatoroutput.h"

using namespace LF50;

namespace {

constexpr size_t kNoText = std::string::npos;

// Changes only A to Z, so the bytes of non-ASCII letters stay as they are whatever the locale.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The first occurrence of word (lower case) in text in any letter case.
size_t FindAnyCase(const std::string& text, const std::string& word)
{
    if (word.size() > text.size())
        return kNoText;
    for (size_t at = 0; at + word.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < word.size() && AsciiLower(text[at + i]) == word[i])
            ++i;
        if (i == word.size())
            return at;
    }
    return kNoText;
}

// The parser's rule for the first character of an element name: a letter, "_" or a non-ASCII byte.
bool IsNameStart(const std::string& text, size_t at)
{
    if (at >= text.size())
        return false;
    // Where char is signed, bytes from 0x80 up are negative and the comparison below would miss
    // them without the cast.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    return c >= 0x80 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Passes a null parent on as null, so look-ups can be chained and tested once at the end.
const TiXmlElement* FirstChildNamed(const TiXmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

// A missing cell, a cell without Data and an empty Data all read as the empty string.
std::string DataText(const TiXmlElement* cell)
{
    const TiXmlElement* data = FirstChildNamed(cell, "Data");
    const char* text = data != nullptr ? data->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// Where the first sheet's table stands in the text: its start tag, and where its content ends
// (its closing tag, or the "/>" of an empty tag).
struct TTablePlace {
    // Offsets into the text: mTagStart is at "<", mTagEnd is one past ">", and mClose is at the
    // "<" of the closing tag or the "/" of an empty one. For "<Table/>" at offset 10 they are 10,
    // 18 and 16.
    size_t mTagStart = kNoText;
    size_t mTagEnd = kNoText;
    size_t mClose = kNoText;
    bool mEmptyTag = false;
};

// Walks the tags of a text the parser accepted, finding the Table that is the first Table child of
// the root's first Worksheet child. False when the walk cannot place it.
bool FindTablePlace(const std::string& text, TTablePlace& place)
{
    struct TOpen {
        std::string mName;
        bool mTarget = false;
        bool mSeenChild = false;
    };
    // The stack of elements still open. Its size gives the level of the next tag: 0 for the root,
    // 1 for a child of the root, 2 for a child of a sheet.
    std::vector<TOpen> open;
    int roots = 0;
    bool seenSheet = false;
    bool inSheet = false;
    for (size_t at = text.find('<'); at != kNoText; at = text.find('<', at)) {
        // Gives the place just past the end marker, or kNoText when the marker is missing, which
        // the check at the foot of the loop turns into a failure.
        auto skipTo = [&](const char* end, size_t from) {
            const size_t found = text.find(end, from);
            return found == kNoText ? kNoText : found + std::char_traits<char>::length(end);
        };
        // Comments and CDATA are tested before the general "<!" case, which they also match. That
        // case ends at the first ">", so tags written inside them would otherwise be taken for
        // real ones.
        if (text.compare(at, 4, "<!--") == 0) {
            at = skipTo("-->", at + 4);
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            at = skipTo("]]>", at + 9);
        } else if (text.compare(at, 2, "<?") == 0) {
            at = skipTo("?>", at + 2);
        } else if (text.compare(at, 2, "<!") == 0) {
            at = skipTo(">", at + 2);
        } else if (text.compare(at, 2, "</") == 0) {
            const size_t close = text.find('>', at + 2);
            if (close == kNoText)
                return false;
            std::string name = text.substr(at + 2, close - at - 2);
            name.erase(name.find_last_not_of(" \t\r\n") + 1);
            // An end tag closes the innermost element of its name and those inside it.
            size_t depth = open.size();
            // Leaves depth one above the index of the matching element, or 0 when no open element
            // has the name; such an end tag is stepped over.
            while (depth > 0 && open[depth - 1].mName != name)
                --depth;
            if (depth > 0) {
                // The table's content also ends when an outer element closes over it, so every
                // element being closed is checked, not just the one named.
                for (size_t i = depth - 1; i < open.size(); ++i) {
                    if (open[i].mTarget) {
                        place.mClose = at;
                        return true;
                    }
                }
                // Depth 2 is a child of the root and depth 1 the root itself, so the sheet ends
                // here. seenSheet stays set, which keeps a later Worksheet from being searched.
                if (depth <= 2)
                    inSheet = false;
                open.resize(depth - 1);
            }
            at = close + 1;
        } else if (!IsNameStart(text, at + 1)) {
            // Not a tag the parser makes an element of.
            at = skipTo(">", at + 1);
        } else {
            size_t end = at + 1;
            while (end < text.size() && text[end] != '>' && text[end] != '/' && text[end] != ' ' &&
                   text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
                ++end;
            const std::string name = text.substr(at + 1, end - at - 1);
            char quote = 0;
            // A ">" inside a quoted attribute value does not end the tag. Only the kind of quote
            // that opened the value closes it.
            while (end < text.size() && (quote != 0 || text[end] != '>')) {
                if (quote != 0 && text[end] == quote)
                    quote = 0;
                else if (quote == 0 && (text[end] == '"' || text[end] == '\''))
                    quote = text[end];
                ++end;
            }
            if (end >= text.size())
                return false;
            const bool empty = text[end - 1] == '/';
            TOpen element{name};
            if (open.empty()) {
                // A second element at the top level makes the place uncertain, so the walk gives
                // up.
                if (++roots > 1)
                    return false;
            } else if (open.size() == 1 && name == "Worksheet" && !seenSheet) {
                seenSheet = true;
                inSheet = true;
            } else if (open.size() == 2 && inSheet && name == "Table" && !open.back().mSeenChild) {
                open.back().mSeenChild = true;
                element.mTarget = true;
                place.mTagStart = at;
                place.mTagEnd = end + 1;
                if (empty) {
                    place.mEmptyTag = true;
                    place.mClose = end - 1;
                    return true;
                }
            }
            if (open.size() == 2 && inSheet && name == "Table")
                open.back().mSeenChild = true;
            if (empty) {
                // An empty "<Worksheet/>" is never pushed, so no end tag will clear the flag. Left
                // set, it would let the Table of the next sheet pass as the first sheet's.
                if (open.size() == 1 && inSheet && name == "Worksheet")
                    inSheet = false;
            } else {
                open.push_back(element);
            }
            at = end + 1;
        }
        if (at == kNoText)
            return false;
    }
    return false;
}

// The start tag with its ss:ExpandedRowCount value set to count (the attribute added when absent).
std::string WithRowCount(std::string tag, int count)
{
    const std::string value = std::to_string(count);
    const std::string name = "ss:ExpandedRowCount";
    // Accepts the name only after white space and before "=", so a longer attribute name that
    // contains it is passed over. With count 3, ss:ExpandedRowCount="2" becomes
    // ss:ExpandedRowCount="3", whichever quotes it uses.
    for (size_t at = tag.find(name); at != kNoText; at = tag.find(name, at + 1)) {
        const char before = tag[at - 1];
        if (before != ' ' && before != '\t' && before != '\r' && before != '\n')
            continue;
        size_t i = at + name.size();
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
            ++i;
        if (i >= tag.size() || tag[i] != '=')
            continue;
        ++i;
        while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\r' || tag[i] == '\n'))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\''))
            continue;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == kNoText)
            break;
        return tag.replace(i + 1, close - i - 1, value);
    }
    // The tag must begin with "<Table", whose 6 characters put the attribute right after the name:
    // "<Table>" becomes "<Table ss:ExpandedRowCount="3">".
    return tag.insert(6, " " + name + "=\"" + value + "\"");
}

} // namespace

// Works character by character into a new string, so the "&" of an entity it has just written is
// not escaped again.
std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c; break;
        }
    }
    return out;
}

TSceneItemSets ISpyWantedRows(const TScenesMap& scenes)
{
    TSceneItemSets wanted;
    for (const auto& [name, scene] : scenes) {
        if (scene.mKind != SceneInfo::kISpyScene)
            continue;
        std::string group = name;
        // Drops the first "_ispy" (5 characters) in any letter case: scene "Hall_ISpy" gives the
        // group "ISpyHall". Scenes that come to the same group share one set of items.
        if (const size_t word = FindAnyCase(group, "_ispy"); word != kNoText)
            group.erase(word, 5);
        group = "ISpy" + group;
        for (const auto& [item, state] : scene.mItems) {
            if (state.find("itAvailable") != kNoText && state.find("itTrigger") == kNoText)
                wanted[group].insert(item);
        }
    }
    return wanted;
}

// "it_ispy_red_ball" gives "Red Ball", and "it_hall_ispy_key" gives "Key", since everything up to
// and including the first "ispy" goes. "it_ispy" leaves nothing and gives an empty name.
std::string ISpyDisplayName(const std::string& item)
{
    std::string rest = item.starts_with("it_") ? item.substr(3) : item;
    if (const size_t word = FindAnyCase(rest, "ispy"); word != kNoText)
        rest.erase(0, word + 4);
    bool wordStart = true;
    for (char& c : rest) {
        if (c == '_' || c == ' ') {
            c = ' ';
            wordStart = true;
        } else if (wordStart) {
            // Only a to z are raised. Any other first character still counts as the start of the
            // word, so "2nd" stays "2nd".
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            wordStart = false;
        }
    }
    const size_t first = rest.find_first_not_of(" \t\r\n\v\f");
    if (first == kNoText)
        return {};
    return rest.substr(first, rest.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

namespace {

// A key as the parser reads it back: white space runs as one blank, none at the ends.
std::string CondensedKey(const std::string& key)
{
    std::string out;
    bool blank = false;
    for (const char c : key) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            // A blank is only remembered here and written before the next visible character.
            // Leading and trailing white space therefore vanish, and a run gives one blank.
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Parses a workbook and gathers its first table's keys (first cell to second cell) and row count.
// False when it is not a workbook with a Worksheet and a Table.
bool ReadWorkbookTable(const std::string& workbook, std::map<std::string, std::string>& existing, int& count)
{
    TXmlDocument document;
    if (!document.Parse(workbook.data(), workbook.size(), "GenerateISpyStrings"))
        return false;
    const TiXmlElement* root = document.Root();
    const TiXmlElement* table = FirstChildNamed(FirstChildNamed(root, "Worksheet"), "Table");
    if (root == nullptr || root->ValueStr() != "Workbook" || table == nullptr)
        return false;
    // A missing or unreadable count is taken as 0.
    if (table->QueryIntAttribute("ss:ExpandedRowCount", &count) != TIXML_SUCCESS)
        count = 0;
    for (const TiXmlElement* row = table->FirstChildElement("Row"); row != nullptr; row = row->NextSiblingElement("Row")) {
        const TiXmlElement* key = row->FirstChildElement("Cell");
        const TiXmlElement* text = key != nullptr ? key->NextSiblingElement("Cell") : nullptr;
        // A row counts as existing only when it has two cells. When a key occurs twice, the later
        // row's text stays in the map.
        if (text != nullptr)
            existing[DataText(key)] = DataText(text);
    }
    return true;
}

} // namespace

// Both readings of the workbook must succeed: the parser supplies the keys, the text walk the
// offsets to splice at. On failure result is left untouched.
bool AddMissingISpyRows(const std::string& workbook, const TSceneItemSets& wanted, std::string& result)
{
    std::map<std::string, std::string> existing;
    int count = 0;
    TTablePlace place;
    if (!ReadWorkbookTable(workbook, existing, count) || !FindTablePlace(workbook, place))
        return false;
    std::string rows;
    std::vector<std::string> added;
    for (const auto& [group, items] : wanted) {
        for (const std::string& item : items) {
            const std::string key = group + ":" + item;
            // The parser gave the existing keys with condensed white space, so the new key is
            // condensed before comparing; otherwise a key with a double blank would be added again
            // on each run.
            if (existing.count(CondensedKey(key)) != 0)
                continue;
            rows += "<Row ss:AutoFitHeight=\"0\">\n"
                    "<Cell><Data ss:Type=\"String\">" + EscapeXmlText(key) + "</Data></Cell>\n"
                    "<Cell><Data ss:Type=\"String\">" + EscapeXmlText(ISpyDisplayName(item)) + "</Data></Cell>\n"
                    "</Row>\n";
            added.push_back(key);
            // Starts from the count the workbook declares: 40 with two new rows becomes 42.
            ++count;
        }
    }
    const std::string tag = WithRowCount(workbook.substr(place.mTagStart, place.mTagEnd - place.mTagStart), count);
    std::string spliced;
    if (place.mEmptyTag) {
        // "<Table .../>" opens and closes around the new rows.
        const std::string opened = tag.substr(0, tag.size() - 2) + ">";
        spliced = workbook.substr(0, place.mTagStart) + opened + (rows.empty() ? "" : "\n" + rows) + "</Table>" +
                  workbook.substr(place.mTagEnd);
    } else {
        // Only the start tag is replaced and the rows go in just before the closing tag;
        // everything else is copied byte for byte.
        spliced = workbook.substr(0, place.mTagStart) + tag +
                  workbook.substr(place.mTagEnd, place.mClose - place.mTagEnd) + rows + workbook.substr(place.mClose);
    }
    // The text walk must have found the table the parser reads: the rows are there, counted.
    std::map<std::string, std::string> after;
    int countAfter = 0;
    // The parser must read back the very count written. Had the walk altered another table, the
    // parsed one would normally show its former count or lack the new keys.
    if (!ReadWorkbookTable(spliced, after, countAfter) || countAfter != count)
        return false;
    for (const std::string& key : added) {
        if (after.count(CondensedKey(key)) == 0)
            return false;
    }
    result = std::move(spliced);
    return true;
}

// Needs a workbook that already exists, as none is created. When no row is missing, the workbook
// is still written and the answer is true.
bool THintTableGenerator::GenerateISpyStrings(const TGeneratorSettings& settings, const std::string& path)
{
    TScenesMap scenes;
    if (!GetScenesMap(settings, scenes))
        return false;
    std::string workbook;
    std::string result;
    bool loaded = false;
    // Binary mode keeps the line ends as they are in the file, which copying the text unchanged
    // depends on.
    if (std::ifstream stream(path, std::ios::binary); stream) {
        workbook.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        loaded = !stream.bad();
    }
    // One log line covers a file that cannot be read, one that is not such a workbook and a splice
    // that failed its check. In each case nothing has been written yet.
    if (!loaded || !AddMissingISpyRows(workbook, ISpyWantedRows(scenes), result)) {
        LogLine(TString::Format("[THintTableGenerator:GenerateISpyStrings] Unable to load strings file: %s",
                                TString::FromView(path)));
        return false;
    }
    if (!WriteGeneratedFile("GenerateISpyStrings", path, result)) {
        LogLine(TString::Format("[THintTableGenerator:GenerateISpyStrings] Unable to open for write strings file: %s",
                                TString::FromView(path)));
        return false;
    }
    return true;
}
