// The process-wide name index of windows: name -> window, equal names in registration order.
#pragma once

#include <map>
#include <string_view>

#include "core/foundation/tstring.h"

namespace LF50 {

class TWindow;

class TWindowNameIndex {
public:
    // Searched by view too: a lookup by a name read from elsewhere builds no string.
    using TMap = std::multimap<TString, TWindow*, TStringOrder>;

    static TWindowNameIndex& Get();
    // Answers the entry, which the window keeps so that removing it takes constant time
    // however many windows share the name (every window starts unnamed).
    TMap::iterator Add(const TString& name, TWindow* window) { return mMap.emplace(name, window); }
    void Remove(TMap::iterator entry) { mMap.erase(entry); }
    // The entries of one name, in registration order.
    std::pair<TMap::const_iterator, TMap::const_iterator> Range(const TString& name) const
    {
        return mMap.equal_range(name);
    }
    std::pair<TMap::const_iterator, TMap::const_iterator> Range(std::string_view name) const
    {
        return mMap.equal_range(name);
    }

private:
    TMap mMap;
};

} // namespace LF50
