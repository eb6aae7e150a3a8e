// The process-wide name index of windows: name -> window, equal names in registration order.
#pragma once

#include <map>

#include "core/foundation/tstring.h"

namespace LF50 {

class TWindow;

class TWindowNameIndex {
public:
    using TMap = std::multimap<TString, TWindow*>;

    static TWindowNameIndex& Get();
    void Add(const TString& name, TWindow* window) { mMap.emplace(name, window); }
    void Remove(const TString& name, const TWindow* window);
    // The entries of one name, in registration order.
    std::pair<TMap::const_iterator, TMap::const_iterator> Range(const TString& name) const
    {
        return mMap.equal_range(name);
    }

private:
    TMap mMap;
};

} // namespace LF50
