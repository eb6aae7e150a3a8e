// TString::Printf and TString::VPrintf: printf into a new string, in the "C" locale.
#include <cstdio>
#include <exception>
#include <string>

#include "core/foundation/tclocale.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tstringprintfspec.h"

namespace LF50 {

namespace {

// Formats that fit this buffer cost one pass and one allocation of the result's size.
constexpr int kStackBufferSize = 1096;

} // namespace

TString TString::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    TString result = VPrintf(format, args);
    va_end(args);
    return result;
}

TString TString::VPrintf(const char* format, va_list args)
{
    if (format == nullptr)
        return TString();
    std::string safeFormat;
    try {
        if (MakeSafePrintfFormat(format, safeFormat))
            format = safeFormat.c_str();
    } catch (const std::exception&) {
        return TString();
    }

    const TCLocaleScope cLocale;
    char buffer[kStackBufferSize];
    va_list attempt;
    va_copy(attempt, args);
    const int needed = std::vsnprintf(buffer, sizeof buffer, format, attempt);
    va_end(attempt);
    if (needed < 0)
        return TString();
    if (needed < kStackBufferSize)
        return TString(buffer);

    TStringData* data = TStringData::Init(static_cast<int64_t>(needed) + 1);
    if (data == nullptr)
        return TString();
    va_copy(attempt, args);
    std::vsnprintf(data->Text(), static_cast<size_t>(needed) + 1, format, attempt);
    va_end(attempt);
    return TString(data);
}

} // namespace LF50
