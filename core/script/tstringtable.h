// TStringTable: the player-visible texts by label.
// Placeholder until string tables are built: nothing loads, so both loads answer false and
// say so in the log.
#pragma once

#include "core/foundation/tstring.h"
#include "core/foundation/tlog.h"

namespace LF50 {

class TStringTable {
public:
    // Replaces the tables with the file's; false: nothing loaded.
    bool Reload(const TString& fileName)
    {
        LogLine(TString::Format("[TStringTable::Reload] Not built yet: %s not loaded.", fileName));
        return false;
    }
    // Adds the file's tables; false: nothing loaded.
    bool LoadFile(const TString& fileName)
    {
        LogLine(TString::Format("[TStringTable::LoadFile] Not built yet: %s not loaded.", fileName));
        return false;
    }
};

} // namespace LF50
