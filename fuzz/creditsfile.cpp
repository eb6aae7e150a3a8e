// Fuzz target: bytes read as a credits file, line by line as the credits window reads it, and as
// one line through FormatLine. Every line must give one row to each of the three columns, and a
// formatted row must end with its line end and hold no bracket: an unclosed "[", a lone CR or a
// line over the reader's 1023 bytes must neither break that nor read out of bounds.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/foundation/tfile.h"
#include "game/ui/tcredits.h"

using namespace LF50;

namespace {

size_t FuzzRowCount(const TString& text)
{
    const std::string_view view = text.View();
    return static_cast<size_t>(std::count(view.begin(), view.end(), '\n'));
}

void CheckFormatted(const TString& row)
{
    const std::string_view view = row.View();
    if (view.empty() || view.back() != '\n' || view.find_first_of("[]") != std::string_view::npos)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    const TString header = "ffc060ff";
    CheckFormatted(TCredits::FormatLine(TString(reinterpret_cast<const char*>(data), size), header));

    TFile file;
    if (!file.OpenFile("buffer:", kFileWrite))
        std::abort();
    if (size > 0 && FileDataWrite(&file, data, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        std::abort();
    FileDataRewind(&file);
    TCreditsColumns columns;
    TCredits::ReadLines(&file, header, columns);
    const size_t rows = FuzzRowCount(columns.mCentre);
    if (FuzzRowCount(columns.mLeft) != rows || FuzzRowCount(columns.mRight) != rows)
        std::abort();
    // A line is at most 1023 bytes, so there are at least that many rows.
    if (size > 0 && rows < (size + 1022) / 1023)
        std::abort();
    return 0;
}
