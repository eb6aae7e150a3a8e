// TRVNLib: the publisher-services object behind the scripts' "RVN" functions.
// Placeholder until publisher services are built: an empty singleton made and deleted at the
// right times; no Lua function is registered.
#pragma once

#include "core/foundation/tsingleton.h"

namespace LF50 {

class TRVNLib : public TSingleton<TRVNLib> {
public:
    // The singleton, made on first call.
    static TRVNLib* Instance() { return CreateIfMissing(); }
};

} // namespace LF50
