// TFontRegistry: the fonts by (name, size), their caches and the shared font manager.
// Placeholder until fonts are built: the scan registers nothing and says so in the log.
#pragma once

#include "core/foundation/tlog.h"

namespace LF50 {

class TFontRegistry {
public:
    // Registers the fonts of the "fonts" folder.
    void ScanFontFolder() { LogLine("[TFontRegistry::ScanFontFolder] Not built yet: no font registered."); }
};

} // namespace LF50
