// TString::Printf and TString::VPrintf: printf into a new string, in the "C" locale.
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "core/foundation/tclocale.h"
#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"

namespace LF50 {

namespace {

// Formats that fit this buffer cost one pass and one allocation of the result's size.
constexpr int kStackBufferSize = 1096;

// Everything the C library may find between a "%" and its conversion letter, as a lookup table.
constexpr auto kSpecInterior = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("0123456789.-+ #'*$hlLqjzZtI"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// A copy of format in which every "%n" conversion reads "%d": the count is printed as an
// integer and nothing is written through the argument. False when there is none to change.
bool WithoutCountConversions(const char* format, std::string& safe)
{
    bool changed = false;
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        ++p;
        while (kSpecInterior[static_cast<unsigned char>(*p)])
            ++p;
        if (*p == 0)
            break;
        if (*p == 'n') {
            if (!changed)
                safe.assign(format);
            safe[static_cast<size_t>(p - format)] = 'd';
            changed = true;
        }
        ++p;
    }
    return changed;
}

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
        if (WithoutCountConversions(format, safeFormat))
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
