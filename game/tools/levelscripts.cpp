// The level script reader of the content generators.
#include "game/tools/levelscripts.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>
#include <initializer_list>
#include <string_view>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "game/tools/generatoroutput.h"

using namespace LF50;

namespace {

constexpr size_t kNoPosition = std::string_view::npos;

bool IsLevelWhiteSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Printable ASCII that is neither a letter, a digit nor a space.
bool IsLevelPunctuation(unsigned char c)
{
    const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return c > ' ' && c < 0x7f && !letterOrDigit;
}

// Part of a name: anything but white space and punctuation, and the underscore; bytes of
// multi-byte characters count as such.
bool IsIdentifierByte(unsigned char c)
{
    return c == '_' || (!IsLevelWhiteSpace(c) && !IsLevelPunctuation(c));
}

// The first position from pos that is neither white space nor punctuation ("=" stops it when
// asked).
size_t SkipBlanksAndPunctuation(std::string_view text, size_t pos, bool stopAtEquals = false)
{
    while (pos < text.size()) {
        const auto c = static_cast<unsigned char>(text[pos]);
        if (!(IsLevelWhiteSpace(c) || IsLevelPunctuation(c)) || (stopAtEquals && c == '='))
            break;
        ++pos;
    }
    return pos;
}

bool StartsAt(std::string_view text, size_t pos, std::string_view word)
{
    return pos <= text.size() && text.substr(pos).starts_with(word);
}

struct TDelimiters {
    std::string_view mOpen;
    std::string_view mClose;
};

// Of the pairs whose open is found from start and whose close is found after that open, both not
// beyond end (kNoPosition: the text's end): the leftmost open, then the leftmost close. The text
// between them; empty when no pair is found.
std::string DelimitedExtract(std::string_view text, std::initializer_list<TDelimiters> pairs, size_t start,
                             size_t end = kNoPosition)
{
    if (end > text.size())
        end = text.size();
    size_t bestOpen = kNoPosition;
    size_t bestClose = kNoPosition;
    size_t bestOpenLength = 0;
    for (const TDelimiters& pair : pairs) {
        const size_t open = text.find(pair.mOpen, start);
        if (open == kNoPosition || open > end)
            continue;
        const size_t close = text.find(pair.mClose, open + pair.mOpen.size());
        if (close == kNoPosition || close > end)
            continue;
        if (open < bestOpen || (open == bestOpen && close < bestClose)) {
            bestOpen = open;
            bestClose = close;
            bestOpenLength = pair.mOpen.size();
        }
    }
    if (bestOpen == kNoPosition)
        return {};
    return std::string(text.substr(bestOpen + bestOpenLength, bestClose - bestOpen - bestOpenLength));
}

// The first Lua string literal from start, without its quotes.
std::string QuotedExtract(std::string_view text, size_t start, size_t end = kNoPosition)
{
    return DelimitedExtract(text, {{"[[", "]]"}, {"\"", "\""}, {"'", "'"}}, start, end);
}

// The text of a table after a keyword: from the first "{" after pos to the next "{" or "}".
std::string TableBody(std::string_view text, size_t pos)
{
    return DelimitedExtract(text, {{"{", "{"}, {"{", "}"}}, pos);
}

void ScanItems(std::string_view text, SceneInfo& scene)
{
    for (size_t at = text.find("GameItem"); at != kNoPosition; at = text.find("GameItem", at + 1)) {
        if (at > 0 && IsIdentifierByte(static_cast<unsigned char>(text[at - 1])))
            continue;
        const std::string body = TableBody(text, at + 1);
        const size_t nameAt = body.find("name");
        if (body.empty() || nameAt == kNoPosition)
            continue;
        std::string name = QuotedExtract(body, nameAt);
        if (name.empty())
            continue;
        const size_t stateAt = body.find("state");
        scene.mItems[std::move(name)] =
            stateAt == kNoPosition ? std::string() : DelimitedExtract(body, {{"=", ","}, {"=", "\n"}}, stateAt);
    }
}

void ScanEnlarges(std::string_view text, SceneInfo& scene)
{
    constexpr std::string_view kWord = "Enlarge";
    constexpr std::string_view kCreator = "Create_";
    for (size_t at = text.find(kWord); at != kNoPosition; at = text.find(kWord, at + 1)) {
        std::string name;
        if (at > 0 && IsIdentifierByte(static_cast<unsigned char>(text[at - 1]))) {
            if (at < kCreator.size() || text.substr(at - kCreator.size(), kCreator.size()) != kCreator)
                continue;
            name = QuotedExtract(text, at + 1);
        } else {
            const size_t after = at + kWord.size();
            if (after < text.size() && IsIdentifierByte(static_cast<unsigned char>(text[after])))
                continue;
            const std::string body = TableBody(text, at + 1);
            const size_t nameAt = body.find("name");
            if (body.empty() || nameAt == kNoPosition)
                continue;
            name = QuotedExtract(body, nameAt);
        }
        if (!name.empty())
            scene.mEnlarges.push_back(std::move(name));
    }
}

// A folder name from "start.lua" reads files only below the level folder.
bool IsPlainFolderName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("\\:\0", 3)) == kNoPosition;
}

bool HasISpy(std::string name)
{
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return name.find("ispy") != kNoPosition;
}

// The position of the edition word of the first switch "if runCE == <edition>", or kNoPosition.
size_t FindEditionSwitch(std::string_view text, std::string_view edition)
{
    size_t pos = 0;
    for (;;) {
        const size_t at = text.find("if", pos);
        if (at == kNoPosition)
            return kNoPosition;
        pos = SkipBlanksAndPunctuation(text, at + 2);
        if (!StartsAt(text, pos, "runCE"))
            continue;
        pos = SkipBlanksAndPunctuation(text, pos + 5, true);
        if (!StartsAt(text, pos, "=="))
            continue;
        pos = SkipBlanksAndPunctuation(text, pos + 2);
        if (StartsAt(text, pos, edition))
            return pos;
    }
}

// The position of the "t" of the first "return Group(t" from pos, or kNoPosition.
size_t FindSceneGroupEnd(std::string_view text, size_t pos)
{
    for (;;) {
        const size_t at = text.find("return", pos);
        if (at == kNoPosition)
            return kNoPosition;
        pos = SkipBlanksAndPunctuation(text, at + 6);
        if (!StartsAt(text, pos, "Group"))
            continue;
        pos = SkipBlanksAndPunctuation(text, pos + 5);
        if (StartsAt(text, pos, "t"))
            return pos;
    }
}

} // namespace

bool ReadGeneratorInput(const std::string& name, std::string& text)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) {
        std::ifstream stream(name, std::ios::binary);
        if (stream) {
            text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
            return true;
        }
    }
    std::unique_ptr<TFile> file = OpenFileNew(TString::FromView(name), kFileRead);
    if (!file)
        return false;
    const int32_t size = FileDataSize(file.get());
    text.assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
    const int32_t read = size > 0 ? FileDataRead(file.get(), text.data(), size) : 0;
    text.resize(static_cast<size_t>(read > 0 ? read : 0));
    FileDataDelete(file);
    return true;
}

std::string ReadLevelFile(const std::string& name)
{
    std::string text;
    ReadGeneratorInput(name, text);
    return text;
}

std::string StripLuaComments(std::string text)
{
    // Each search goes on just before the removed comment: the join may form a new opener with
    // the text in front, and nothing further in front can change.
    for (size_t from = 0;;) {
        const size_t open = text.find("--[[", from);
        const size_t close = open == kNoPosition ? kNoPosition : text.find("]]", open);
        if (close == kNoPosition)
            break;
        text.erase(open, close + 2 - open);
        from = open >= 3 ? open - 3 : 0;
    }
    for (size_t from = 0;;) {
        const size_t open = text.find("--", from);
        const size_t lineEnd = open == kNoPosition ? kNoPosition : text.find('\n', open);
        if (lineEnd == kNoPosition)
            break;
        text.erase(open, lineEnd + 1 - open);
        from = open >= 1 ? open - 1 : 0;
    }
    return text;
}

bool GetScenesMap(const TGeneratorSettings& settings, TScenesMap& scenes, const TLevelFileReader& reader)
{
    const std::string& folder = settings.mFolder;
    const std::string edition = settings.mCe ? "true" : "false";
    const std::string start = StripLuaComments(reader(folder + "start.lua"));
    const size_t editionAt = FindEditionSwitch(start, edition);
    if (editionAt == kNoPosition) {
        LogLine(TString::FromView("[GetScenesMap] " + folder + "start.lua has no 'if\\s*runCE\\s*==\\s*" + edition +
                                  "' string!"));
        return false;
    }
    std::vector<std::string> folders;
    const size_t blockEnd = start.find("end", editionAt);
    if (blockEnd == kNoPosition) {
        LogLine(TString::FromView("[GetScenesMap]" + folder +
                                  "start.lua has no 'end' block after 'if\\s*runCE\\s*==' string!"));
    } else {
        for (size_t at = start.find("execute", editionAt); at != kNoPosition && at < blockEnd;
             at = start.find("execute", at + 1)) {
            std::string name = DelimitedExtract(start, {{"\"", "/"}, {"'", "/"}, {"[[", "/"}}, at, blockEnd);
            if (!name.empty())
                folders.push_back(std::move(name));
        }
    }

    const std::string items = StripLuaComments(reader(folder + "items.lua"));
    const size_t groupStart = items.find(settings.mCe ? "AddGameItemsCE" : "AddGameItemsSE");
    const size_t groupEnd = groupStart == kNoPosition ? kNoPosition : FindSceneGroupEnd(items, groupStart);
    if (groupEnd == kNoPosition) {
        LogLine(TString::FromView("[GetScenesMap]" + folder + "items.lua has no 'return\\s*Group\\(\\s*t' string!"));
        return false;
    }
    for (size_t at = items.find("Create_GameScene", groupStart); at != kNoPosition && at < groupEnd;
         at = items.find("Create_GameScene", at + 1)) {
        std::string name = QuotedExtract(items, at, groupEnd);
        if (!name.empty())
            scenes[std::move(name)] = SceneInfo{};
    }

    // A folder executed again adds nothing new: reading it once keeps the work linear in the
    // level's text however often start.lua runs it.
    std::set<std::string> read;
    for (const std::string& name : folders) {
        if (!read.insert(name).second)
            continue;
        if (IsGeneratorStopped("GetScenesMap"))
            return false;
        if (!IsPlainFolderName(name)) {
            LogLine(TString::FromView("[GetScenesMap] " + folder + "start.lua executes from '" + name +
                                      "', which is not a folder of the level: skipped."));
            continue;
        }
        auto [entry, added] = scenes.try_emplace(name);
        if (added)
            entry->second.mKind = HasISpy(name) ? SceneInfo::kISpyScene : SceneInfo::kFolderScene;
        for (const char* file : {"items.lua", "triggers.lua"}) {
            const std::string text = StripLuaComments(reader(folder + name + "/" + file));
            ScanItems(text, entry->second);
            ScanEnlarges(text, entry->second);
        }
    }
    return true;
}
