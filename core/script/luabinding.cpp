// The binding layer's exception report.
#include "core/script/luabinding.h"

#include "core/foundation/tlog.h"

namespace LF50 {

void LogBindingException(const char* what)
{
    LogLine(TString::Format("[LuaClosureTrampoline] A bound engine function ended with an exception: %s",
                            what != nullptr ? what : "not a std::exception"));
}

} // namespace LF50
