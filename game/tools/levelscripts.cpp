// The level script reader of the content generators.
#include "game/tools/levelscripts.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// The characters the reader has scanned (searches and comment stripping), and the count at
// which it next looks for a close request. Main thread, as the commands are.
uint64_t gLevelReaderWork = 0;
uint64_t gNextStopLook = 0;
// Characters scanned between two looks for a close request.
constexpr uint64_t kStopLookCharacters = uint64_t{1} << 16;

void CountLevelWork(size_t characters)
{
    gLevelReaderWork += characters;
}

// Set while GetScenesMap reads a level; a stripping outside a read is never stopped.
bool gLevelReading = false;
// Set once a read has met a close request: every search of that read finds nothing after it.
bool gLevelReadStopped = false;

// Whether the program is closing, looked for once per kStopLookCharacters of work (the look
// costs more than a short search); once it is, it stays so for the read.
bool IsLevelReadStopped()
{
    if (!gLevelReading || gLevelReadStopped || gLevelReaderWork < gNextStopLook)
        return gLevelReadStopped;
    gNextStopLook = gLevelReaderWork + kStopLookCharacters;
    gLevelReadStopped = IsGeneratorStopped("GetScenesMap");
    return gLevelReadStopped;
}

// The searches of one level text. Each string searched for keeps the stretch last found to hold
// no occurrence before the next one (or before the end), so the reader's searches, which go
// forward, scan each stretch about once per string however many calls look: the work stays
// linear in the text's size. Every kStopLookCharacters it looks whether the program is closing;
// once it is, every search finds nothing (the command stops and writes nothing).
class TLevelText {
public:
    explicit TLevelText(std::string_view text) : mText(text) { }

    std::string_view View() const { return mText; }

    // The first occurrence of what (not empty) at or after from; kNoPosition when there is none.
    size_t Find(std::string_view what, size_t from)
    {
        if (gLevelReadStopped || from >= mText.size())
            return kNoPosition;
        TGap& gap = GapOf(what);
        size_t at = mText.size();
        if (gap.mFrom <= from && from <= gap.mAt) {
            at = gap.mAt;
        } else if (from < gap.mFrom) {
            // Scanned up to where the known stretch begins: its end is the answer if nothing comes first.
            at = Scan(what, from, gap.mFrom);
            if (at == mText.size())
                at = gap.mAt;
        } else {
            at = Scan(what, from, mText.size());
        }
        if (gLevelReadStopped)
            return kNoPosition;
        gap = TGap{from, at};
        return at < mText.size() ? at : kNoPosition;
    }

    // The text between the pair found first from start (the leftmost open, then the leftmost
    // close after it), both not beyond end; false when no pair is found.
    bool Delimited(std::initializer_list<TDelimiters> pairs, size_t start, size_t end, std::string_view& inside)
    {
        end = std::min(end, mText.size());
        size_t bestOpen = kNoPosition;
        size_t bestClose = kNoPosition;
        size_t bestOpenLength = 0;
        for (const TDelimiters& pair : pairs) {
            const size_t open = Find(pair.mOpen, start);
            if (open == kNoPosition || open > end)
                continue;
            const size_t close = Find(pair.mClose, open + pair.mOpen.size());
            if (close == kNoPosition || close > end)
                continue;
            if (open < bestOpen || (open == bestOpen && close < bestClose)) {
                bestOpen = open;
                bestClose = close;
                bestOpenLength = pair.mOpen.size();
            }
        }
        if (bestOpen == kNoPosition)
            return false;
        inside = mText.substr(bestOpen + bestOpenLength, bestClose - bestOpen - bestOpenLength);
        return true;
    }

private:
    // No occurrence starts in [mFrom, mAt); one starts at mAt, or mAt is the text's size.
    struct TGap {
        size_t mFrom;
        size_t mAt;
    };

    TGap& GapOf(std::string_view what)
    {
        for (auto& [string, gap] : mGaps) {
            if (string == what)
                return gap;
        }
        // Nothing is known yet: no occurrence in the empty stretch at the end.
        return mGaps.emplace_back(what, TGap{mText.size(), mText.size()}).second;
    }

    // The first occurrence starting in [from, until), else the text's size; in steps, looking
    // for a close request between them.
    size_t Scan(std::string_view what, size_t from, size_t until)
    {
        while (from < until) {
            if (IsLevelReadStopped())
                break;
            const size_t stepEnd = std::min(until, from + kStopLookCharacters);
            const size_t window = std::min(mText.size(), stepEnd + what.size() - 1);
            const size_t found = mText.substr(0, window).find(what, from);
            CountLevelWork((found == kNoPosition ? window : found + what.size()) - from);
            if (found != kNoPosition)
                return found;
            from = stepEnd;
        }
        return mText.size();
    }

    std::string_view mText;
    std::vector<std::pair<std::string_view, TGap>> mGaps;
};

// The first Lua string literal from start, without its quotes.
bool QuotedExtract(TLevelText& text, size_t start, std::string_view& inside, size_t end = kNoPosition)
{
    return text.Delimited({{"[[", "]]"}, {"\"", "\""}, {"'", "'"}}, start, end, inside);
}

// The name and the state expression of a table body; empty name when it has none.
struct TBodyFields {
    std::string mName;
    std::string mState;
};

TBodyFields ReadBodyFields(std::string_view body, bool withState)
{
    TBodyFields fields;
    TLevelText text(body);
    std::string_view found;
    const size_t nameAt = text.Find("name", 0);
    if (nameAt == kNoPosition || !QuotedExtract(text, nameAt, found))
        return fields;
    fields.mName = found;
    const size_t stateAt = withState ? text.Find("state", 0) : kNoPosition;
    if (stateAt != kNoPosition && text.Delimited({{"=", ","}, {"=", "\n"}}, stateAt, kNoPosition, found))
        fields.mState = found;
    return fields;
}

// The fields of the table after a keyword: from the first "{" after pos to the next "{" or "}".
// Bodies of different braces never overlap; a brace met again (keywords in a row before one
// table) gives the fields read last, so no body is read twice.
class TTableBodies {
public:
    TTableBodies(TLevelText& text, bool withState) : mText(text), mWithState(withState) { }

    const TBodyFields& At(size_t pos)
    {
        std::string_view body;
        if (!mText.Delimited({{"{", "{"}, {"{", "}"}}, pos, kNoPosition, body)) {
            mLast = {};
            mLastBody = {};
            return mLast;
        }
        if (body.data() != mLastBody.data() || body.size() != mLastBody.size()) {
            mLastBody = body;
            mLast = ReadBodyFields(body, mWithState);
        }
        return mLast;
    }

private:
    TLevelText& mText;
    bool mWithState;
    std::string_view mLastBody;
    TBodyFields mLast;
};

void ScanItems(TLevelText& text, SceneInfo& scene)
{
    const std::string_view view = text.View();
    TTableBodies bodies(text, true);
    for (size_t at = text.Find("GameItem", 0); at != kNoPosition; at = text.Find("GameItem", at + 1)) {
        if (at > 0 && IsIdentifierByte(static_cast<unsigned char>(view[at - 1])))
            continue;
        const TBodyFields& fields = bodies.At(at + 1);
        if (!fields.mName.empty())
            scene.mItems[fields.mName] = fields.mState;
    }
}

void ScanEnlarges(TLevelText& text, SceneInfo& scene)
{
    constexpr std::string_view kWord = "Enlarge";
    constexpr std::string_view kCreator = "Create_";
    const std::string_view view = text.View();
    TTableBodies bodies(text, false);
    for (size_t at = text.Find(kWord, 0); at != kNoPosition; at = text.Find(kWord, at + 1)) {
        std::string_view name;
        if (at > 0 && IsIdentifierByte(static_cast<unsigned char>(view[at - 1]))) {
            if (at < kCreator.size() || view.substr(at - kCreator.size(), kCreator.size()) != kCreator)
                continue;
            QuotedExtract(text, at + 1, name);
        } else {
            const size_t after = at + kWord.size();
            if (after < view.size() && IsIdentifierByte(static_cast<unsigned char>(view[after])))
                continue;
            name = bodies.At(at + 1).mName;
        }
        if (!name.empty())
            scene.mEnlarges.emplace_back(name);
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
size_t FindEditionSwitch(TLevelText& text, std::string_view edition)
{
    const std::string_view view = text.View();
    size_t pos = 0;
    for (;;) {
        const size_t at = text.Find("if", pos);
        if (at == kNoPosition)
            return kNoPosition;
        pos = SkipBlanksAndPunctuation(view, at + 2);
        if (!StartsAt(view, pos, "runCE"))
            continue;
        pos = SkipBlanksAndPunctuation(view, pos + 5, true);
        if (!StartsAt(view, pos, "=="))
            continue;
        pos = SkipBlanksAndPunctuation(view, pos + 2);
        if (StartsAt(view, pos, edition))
            return pos;
    }
}

// The position of the "t" of the first "return Group(t" from pos, or kNoPosition.
size_t FindSceneGroupEnd(TLevelText& text, size_t pos)
{
    const std::string_view view = text.View();
    for (;;) {
        const size_t at = text.Find("return", pos);
        if (at == kNoPosition)
            return kNoPosition;
        pos = SkipBlanksAndPunctuation(view, at + 6);
        if (!StartsAt(view, pos, "Group"))
            continue;
        pos = SkipBlanksAndPunctuation(view, pos + 5);
        if (StartsAt(view, pos, "t"))
            return pos;
    }
}

} // namespace

bool ReadGeneratorInput(const std::string& name, std::string& text)
{
    std::error_code error;
    if (std::filesystem::is_regular_file(name, error)) {
        // Read whole at once: a level file may hold megabytes.
        std::ifstream stream(name, std::ios::binary | std::ios::ate);
        const std::streamoff size = stream ? static_cast<std::streamoff>(stream.tellg()) : -1;
        if (size >= 0 && stream.seekg(0)) {
            text.resize(static_cast<size_t>(size));
            stream.read(text.data(), size);
            text.resize(static_cast<size_t>(stream.gcount()));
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

namespace {

// Copies text to out without the comments that end with close (a block comment "--[[" up to
// "]]", a line comment "--" up to its line end, which goes with it). The copy is searched as it
// grows, so a removal that joins text in front of it with text after it into a new opener is
// met as in the joined text; one without its close ends the stripping, the rest is kept.
std::string StripComments(std::string_view text, std::string_view open, std::string_view close)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        // Copied in runs up to the opener's last character, where an opener can end, and at most
        // kStopLookCharacters long, so a stop is looked for inside a long stretch without one.
        const size_t stepEnd = std::min<size_t>(text.size(), pos + kStopLookCharacters);
        const size_t last = text.substr(0, stepEnd).find(open.back(), pos);
        const size_t runEnd = last == kNoPosition ? stepEnd : last + 1;
        out.append(text.substr(pos, runEnd - pos));
        CountLevelWork(runEnd - pos);
        pos = runEnd;
        // A stopped read searches nothing more: what is copied so far will do.
        if (IsLevelReadStopped())
            return out;
        if (last == kNoPosition || !std::string_view(out).ends_with(open))
            continue;
        const size_t end = text.find(close, pos);
        CountLevelWork((end == kNoPosition ? text.size() : end + close.size()) - pos);
        if (end == kNoPosition)
            break;
        out.resize(out.size() - open.size());
        pos = end + close.size();
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace

std::string StripLuaComments(std::string text)
{
    // Block comments first, then line comments of what is left.
    return StripComments(StripComments(text, "--[[", "]]"), "--", "\n");
}

uint64_t LevelReaderWork()
{
    return gLevelReaderWork;
}

bool GetScenesMap(const TGeneratorSettings& settings, TScenesMap& scenes, const TLevelFileReader& reader)
{
    const std::string& folder = settings.mFolder;
    const std::string edition = settings.mCe ? "true" : "false";
    // The stop of a read lasts for that read only.
    struct TReadScope {
        TReadScope()
        {
            gLevelReading = true;
            gLevelReadStopped = false;
        }
        ~TReadScope()
        {
            gLevelReading = false;
            gLevelReadStopped = false;
        }
    } readScope;
    const std::string startText = StripLuaComments(reader(folder + "start.lua"));
    TLevelText start(startText);
    const size_t editionAt = FindEditionSwitch(start, edition);
    if (gLevelReadStopped)
        return false;
    if (editionAt == kNoPosition) {
        LogLine(TString::FromView("[GetScenesMap] " + folder + "start.lua has no 'if\\s*runCE\\s*==\\s*" + edition +
                                  "' string!"));
        return false;
    }
    std::vector<std::string_view> folders;
    const size_t blockEnd = start.Find("end", editionAt);
    if (blockEnd == kNoPosition) {
        if (gLevelReadStopped)
            return false;
        LogLine(TString::FromView("[GetScenesMap]" + folder +
                                  "start.lua has no 'end' block after 'if\\s*runCE\\s*==' string!"));
    } else {
        for (size_t at = start.Find("execute", editionAt); at != kNoPosition && at < blockEnd;
             at = start.Find("execute", at + 1)) {
            std::string_view name;
            if (start.Delimited({{"\"", "/"}, {"'", "/"}, {"[[", "/"}}, at, blockEnd, name) && !name.empty())
                folders.push_back(name);
        }
    }

    const std::string itemsText = StripLuaComments(reader(folder + "items.lua"));
    TLevelText items(itemsText);
    const size_t groupStart = items.Find(settings.mCe ? "AddGameItemsCE" : "AddGameItemsSE", 0);
    const size_t groupEnd = groupStart == kNoPosition ? kNoPosition : FindSceneGroupEnd(items, groupStart);
    if (gLevelReadStopped)
        return false;
    if (groupEnd == kNoPosition) {
        LogLine(TString::FromView("[GetScenesMap]" + folder + "items.lua has no 'return\\s*Group\\(\\s*t' string!"));
        return false;
    }
    for (size_t at = items.Find("Create_GameScene", groupStart); at != kNoPosition && at < groupEnd;
         at = items.Find("Create_GameScene", at + 1)) {
        std::string_view name;
        if (QuotedExtract(items, at, name, groupEnd) && !name.empty())
            scenes[std::string(name)] = SceneInfo{};
    }
    if (gLevelReadStopped)
        return false;

    // A folder executed again adds nothing new: reading it once keeps the work linear in the
    // level's text however often start.lua runs it.
    std::set<std::string_view> read;
    for (const std::string_view name : folders) {
        if (!read.insert(name).second)
            continue;
        if (IsGeneratorStopped("GetScenesMap"))
            return false;
        if (!IsPlainFolderName(name)) {
            LogLine(TString::FromView("[GetScenesMap] " + folder + "start.lua executes from '" + std::string(name) +
                                      "', which is not a folder of the level: skipped."));
            continue;
        }
        auto [entry, added] = scenes.try_emplace(std::string(name));
        if (added)
            entry->second.mKind = HasISpy(std::string(name)) ? SceneInfo::kISpyScene : SceneInfo::kFolderScene;
        for (const char* file : {"items.lua", "triggers.lua"}) {
            const std::string fileText = StripLuaComments(reader(folder + std::string(name) + "/" + file));
            TLevelText text(fileText);
            ScanItems(text, entry->second);
            ScanEnlarges(text, entry->second);
            if (gLevelReadStopped)
                return false;
        }
    }
    return true;
}
