// TTextDrawSpec: the process-wide text draw-spec with its vertex buffer.
// Placeholder until text drawing is built: an empty object made and deleted at the right times.
#pragma once

#include "core/foundation/tsingleton.h"

namespace LF50 {

class TTextDrawSpec : public TSingleton<TTextDrawSpec> {
public:
    // The singleton, null when none exists.
    static TTextDrawSpec* Instance() { return Existing(); }
    // Makes the singleton when it does not exist.
    using TSingleton<TTextDrawSpec>::CreateIfMissing;
};

} // namespace LF50
