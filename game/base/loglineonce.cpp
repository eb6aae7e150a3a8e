// Once-per-run log lines.
#include "game/base/loglineonce.h"

#include <set>
#include <string>

#include "core/foundation/tlog.h"

using namespace LF50;

void LogLineOnce(const TString& line)
{
    static std::set<std::string> said;
    if (said.insert(std::string(line.CStr(), static_cast<size_t>(line.ByteLength()))).second)
        LogLine(line);
}
