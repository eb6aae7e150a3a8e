// Asset names: splitting off and joining the flags after "?".
#include "core/foundation/tassetname.h"

#include <string_view>

namespace LF50 {

namespace {

// Treats what follows a name's first "?" as a set of flags, separated by "," or by further "?"
// characters. Adding and removing both split the name into that set, change it, and join it again
// behind the bare name. The result therefore carries each flag once and in the set's order, not in
// the order written.
constexpr std::string_view kFlagSeparators = ",?";

// Adds the pieces of text split at the flag separators: every piece that a separator ends,
// and the last piece when it is not empty.
void SplitFlags(std::string_view text, std::set<TString>& flags)
{
    size_t start = 0;
    for (;;) {
        const size_t separator = text.find_first_of(kFlagSeparators, start);
        if (separator == std::string_view::npos) {
            // Text left after the last separator is the final piece: "a," gives only "a", while
            // "a,,b" gives "a", an empty flag and "b".
            if (start < text.size())
                flags.insert(TString::FromView(text.substr(start)));
            return;
        }
        flags.insert(TString::FromView(text.substr(start, separator - start)));
        start = separator + 1;
    }
}

} // namespace

TString AssetNameStripFlags(const TString& name)
{
    const std::string_view text = name.View();
    const size_t question = text.find('?');
    return question == std::string_view::npos ? name : TString::FromView(text.substr(0, question));
}

std::set<TString> AssetNameFlags(const TString& name)
{
    std::set<TString> flags;
    const std::string_view text = name.View();
    const size_t question = text.find('?');
    if (question != std::string_view::npos)
        SplitFlags(text.substr(question + 1), flags);
    return flags;
}

TString AssetNameJoinFlags(const std::set<TString>& flags)
{
    if (flags.empty())
        return TString();
    TString joined("?");
    bool first = true;
    for (const TString& flag : flags) {
        if (!first)
            joined.Append(",", 1);
        joined.Append(flag);
        first = false;
    }
    return joined;
}

TString AssetNameAddFlags(const TString& name, const TString& flags)
{
    std::set<TString> all = AssetNameFlags(name);
    SplitFlags(flags.View(), all);
    return AssetNameStripFlags(name) + AssetNameJoinFlags(all);
}

// Removing a flag the name does not carry changes nothing in the set. When the last flag goes, the
// "?" goes with it, since an empty set joins to empty text: "door.png?alpha" less "alpha" gives
// "door.png".
TString AssetNameRemoveFlags(const TString& name, const TString& flags)
{
    std::set<TString> kept = AssetNameFlags(name);
    std::set<TString> removed;
    SplitFlags(flags.View(), removed);
    for (const TString& flag : removed)
        kept.erase(flag);
    return AssetNameStripFlags(name) + AssetNameJoinFlags(kept);
}

} // namespace LF50
