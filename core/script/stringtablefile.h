// Reading one string-table file: the plain or "ZXML"-packed bytes and the rows of label and text
// found in them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {

// The magic of a packed file, followed by the packed and unpacked sizes (little-endian 32 bits)
// and the zlib stream from byte kPackedHeaderSize.
constexpr std::string_view kPackedMagic = "ZXML";
constexpr size_t kPackedHeaderSize = 12;
// Largest unpacked text a packed file may announce; a header beyond it is refused rather than
// trusted with an allocation.
constexpr uint32_t kMaxUnpackedSize = 64u * 1024u * 1024u;

// Why a file did not give its text.
enum class TStringFileResult {
    kOk,
    kNotFound,
    kUnreadable,
    kBadPacking,
};

// Reads the logical file and unpacks it when it is packed; the text ends at its first NUL.
// Anything but kOk writes one log line naming the file, except kNotFound, which the caller
// reports.
TStringFileResult ReadStringTableText(const TString& name, std::string& text);

// The XML text unpacked, or false (with one log line naming source) when the header's sizes or
// the zlib stream are bad; text is left empty then.
bool UnpackStringTable(std::string_view packed, const TString& source, std::string& text);

// One row: first cell and second cell ("" when the row has one cell).
using TStringRow = std::pair<TString, TString>;

// The rows of the spreadsheet text in file order. The text is scanned, not parsed: a row runs
// from "<Row" to the next "<Row", its cells are its first two "<Data" elements, and a cell's
// text runs to the next "<" with character entities decoded. A cell that holds markup is cut at
// its first tag, which is logged once for source.
std::vector<TStringRow> ScanStringTableRows(std::string_view text, const TString& source);

} // namespace LF50
