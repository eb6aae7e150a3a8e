// Once-per-run log lines.
#include "game/base/loglineonce.h"

#include <set>
#include <string>

#include "core/foundation/tlog.h"

using namespace LF50;

namespace {

// Holds the lines already logged; LogLineOnce logs a line only when its insertion here is new, and
// clearing the set starts afresh.
std::set<std::string>& LinesSaid()
{
    static std::set<std::string> said;
    return said;
}

} // namespace

void LogLineOnce(const TString& line)
{
    if (LinesSaid().insert(std::string(line.CStr(), static_cast<size_t>(line.ByteLength()))).second)
        LogLine(line);
}

void ForgetLinesSaidOnce()
{
    LinesSaid().clear();
}
