// TSimpleHttp: the HTTP request object of the exit statistics. This build sends nothing: a
// request and its form fields are taken and dropped, and no file is written.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

class TSimpleHttp {
public:
    // Would fetch the address into the target file (or post the form when target is empty).
    void SendRequest(const TString& /*address*/, const TString& /*target*/) {}
    void AddFormField(const TString& /*name*/, const TString& /*value*/) {}
};

} // namespace LF50
