// The Ogg Vorbis data source of sounds and its registration for the extension "ogg".
// Placeholder until sound data sources are built: nothing is registered, which the log says.
#pragma once

#include "core/foundation/tlog.h"

namespace LF50 {

inline void RegisterOggDataSource()
{
    LogLine("[RegisterOggDataSource] Not built yet: no data source for \"ogg\".");
}

} // namespace LF50
