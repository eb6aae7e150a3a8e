// Printf format texts made safe: no count conversions, no unbounded widths or precisions.
#include "core/foundation/tstringprintfspec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/foundation/tstring.h"

namespace LF50 {

namespace {

// Everything the C library may find between a "%" and its conversion letter, as a lookup table.
constexpr auto kSpecInterior = [] {
    std::array<bool, 256> table{};
    for (char c : std::string_view("0123456789.-+ #'*$hlLqjzZtI"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool MakeSafePrintfFormat(const char* format, std::string& safe)
{
    std::string out;
    const char* copied = format;
    auto replace = [&out, &copied](const char* from, const char* to, std::string_view with) {
        out.append(copied, from);
        out.append(with);
        copied = to;
    };
    const std::string maxWidth = std::to_string(TString::kMaxFormatWidth);

    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        ++p;
        while (kSpecInterior[static_cast<unsigned char>(*p)]) {
            if (!IsDigit(*p)) {
                ++p;
                continue;
            }
            // Leading zeros are the zero-padding flag and stay.
            while (*p == '0')
                ++p;
            const char* digits = p;
            int64_t value = 0;
            for (; IsDigit(*p); ++p)
                value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
            // "N$" numbers an argument; it is not a size.
            if (*p != '$' && value > TString::kMaxFormatWidth)
                replace(digits, p, maxWidth);
        }
        if (*p == 0)
            break;
        if (*p == 'n')
            replace(p, p + 1, "d");
        ++p;
    }
    if (copied == format)
        return false;
    out.append(copied);
    safe = std::move(out);
    return true;
}

} // namespace LF50
