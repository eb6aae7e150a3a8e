// The hidden-object item scripts read as text.
#include "game/tools/itemscripts.h"

#include <fstream>
#include <iterator>

namespace {

// Lookups below are chained through this value: once one search fails, the later ones are skipped
// and stay at it, so testing the last position covers the whole chain.
constexpr size_t kNoMatch = std::string::npos;

// The text between the next two double quotes after the first word in body, then "=".
bool QuotedValueAfter(const std::string& body, const char* word, std::string& value)
{
    // The match is case-sensitive and may fall inside a longer word; "name" does not match in
    // "countableName", whose N is a capital.
    const size_t at = body.find(word);
    const size_t equals = at == kNoMatch ? kNoMatch : body.find('=', at);
    const size_t open = equals == kNoMatch ? kNoMatch : body.find('"', equals);
    const size_t close = open == kNoMatch ? kNoMatch : body.find('"', open + 1);
    if (close == kNoMatch)
        return false;
    value = body.substr(open + 1, close - open - 1);
    return true;
}

} // namespace

bool IsItemScriptPath(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string file = slash == kNoMatch ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    // Without a dot, substr takes the whole file name as the base and the extension stays empty,
    // so the test below fails.
    const std::string base = file.substr(0, dot);
    const std::string extension = dot == kNoMatch ? std::string() : file.substr(dot);
    return base.find("items_ispy") != kNoMatch && extension.find(".lua") != kNoMatch;
}

std::string ItemScriptScene(const std::string& text)
{
    static const std::string kPrefix = "AddISpyItems_";
    const size_t at = text.find(kPrefix);
    // The subtraction cannot wrap, because a found prefix lies wholly inside the text.
    if (at == kNoMatch || text.size() - (at + kPrefix.size()) <= 1)
        return {};
    const size_t start = at + kPrefix.size();
    const size_t end = text.find_first_of("\t (", start);
    return text.substr(start, end == kNoMatch ? kNoMatch : end - start);
}

void ForEachScriptItem(const std::string& text, const std::function<bool(const TScriptItem& item)>& found)
{
    // Each pass moves pos beyond the "GameItem" just found, so the loop ends. A block's body stops
    // at the first "}" after its "{", which cuts it short at a nested table.
    for (size_t pos = 0;;) {
        const size_t g = text.find("GameItem", pos);
        const size_t o = g == kNoMatch ? kNoMatch : text.find('{', g + 1);
        const size_t k = o == kNoMatch ? kNoMatch : text.find('}', o + 1);
        if (k == kNoMatch)
            return;
        const std::string body = text.substr(o, k - o);
        TScriptItem item;
        std::string countable;
        if (!QuotedValueAfter(body, "name", item.mName)) {
            // Resuming just after this word, not after the block, lets a "GameItem" nested before
            // the closing brace still be found.
            pos = g + 1;
            continue;
        }
        const bool hasCountable = QuotedValueAfter(body, "countableName", countable);
        if (body.find("itAvailable") == kNoMatch) {
            pos = k + 1;
            continue;
        }
        const size_t image = body.find("image");
        if ((body.find("itTrigger") != kNoMatch && !hasCountable) || image == kNoMatch) {
            pos = g + 1;
            continue;
        }
        const size_t open = body.find('"', image);
        const size_t close = open == kNoMatch ? kNoMatch : body.find('"', open + 1);
        if (close != kNoMatch)
            item.mImage = body.substr(open + 1, close - open - 1);
        pos = k + 1;
        // A position past the end of the text is harmless here: find then reports no match and the
        // loop returns.
        if (found(item))
            pos = k + 2;
    }
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return {};
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}
