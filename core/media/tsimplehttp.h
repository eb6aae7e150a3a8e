// TSimpleHttp: the HTTP request object of the exit statistics.
// Placeholder until the request object is built: nothing is sent and no file is written; each
// request says so in the log and answers false.
#pragma once

#include "core/foundation/tlog.h"
#include "core/foundation/tstring.h"

namespace LF50 {

class TSimpleHttp {
public:
    // Fetches the address into the target file (or posts the form when target is empty); false
    // when nothing was sent.
    bool SendRequest(const TString& address, const TString& /*target*/)
    {
        LogLine(TString::Format("[TSimpleHttp::SendRequest] Not built yet: nothing sent to %s.", address));
        return false;
    }
    void AddFormField(const TString& /*name*/, const TString& /*value*/) {}
};

} // namespace LF50
