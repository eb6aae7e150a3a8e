// TSimpleHttp: the HTTP request object of the exit statistics and the post-settings check.
// This program does no network traffic: a request accepts its arguments and does nothing, and
// the target file of a download is neither created nor changed.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

class TSimpleHttp {
public:
    TSimpleHttp() = default;
    virtual ~TSimpleHttp() = default;
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Would fetch the address into the logical file target (empty: post the form instead).
    void SendRequest(const TString& /*address*/, const TString& /*target*/) { }
    void AddFormField(const TString& /*name*/, const TString& /*value*/) { }

private:
    // The request's parts; nothing fills them while no request is sent.
    TString mAddress;
    TString mTarget;
    TString mHost;
    TString mPath;
    TString mForm;
};

} // namespace LF50
