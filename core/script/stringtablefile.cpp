// String-table files: reading, unpacking and the row scan.
#include "core/script/stringtablefile.h"

#include <memory>
#include <zlib.h>

#include "core/foundation/tfile.h"
#include "core/foundation/tlog.h"
#include "core/foundation/txmldocument.h"

namespace LF50 {

namespace {

constexpr int32_t kReadChunk = 64 * 1024;
constexpr std::string_view kRowStart = "<Row";
constexpr std::string_view kDataStart = "<Data";

uint32_t LittleEndian32(std::string_view bytes, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// The cell text with its character entities decoded the way the XML reader decodes them: the
// text becomes an attribute value (which keeps its white space) of a one-element document.
TString DecodeEntities(std::string_view raw, const TString& source)
{
    if (raw.find('&') == std::string_view::npos)
        return TString(raw.data(), raw.size());
    std::string document = "<c v=\"";
    for (const char c : raw) {
        if (c == '"')
            document += "&quot;";
        else
            document += c;
    }
    document += "\"/>";
    TXmlDocument xml;
    const char* value = nullptr;
    if (xml.Parse(document.data(), document.size(), source) && xml.Root() != nullptr)
        value = xml.Root()->Attribute("v");
    return value != nullptr ? TString(value) : TString(raw.data(), raw.size());
}

// The raw text of the cell whose "<Data" starts at data, within row, and where the scan goes on;
// markup is set when the text ends at a tag other than a closing one.
struct TCell {
    std::string_view mText;
    size_t mEnd = 0;
    bool mMarkup = false;
};

TCell ReadCell(std::string_view row, size_t data)
{
    TCell cell;
    const size_t open = row.find('>', data + kDataStart.size());
    if (open == std::string_view::npos) {
        cell.mEnd = row.size();
        return cell;
    }
    const size_t begin = open + 1;
    const size_t end = std::min(row.find('<', begin), row.size());
    cell.mText = row.substr(begin, end - begin);
    cell.mEnd = end;
    cell.mMarkup = end + 1 < row.size() && row[end + 1] != '/';
    return cell;
}

} // namespace

bool UnpackStringTable(std::string_view packed, const TString& source, std::string& text)
{
    text.clear();
    if (packed.size() < kPackedHeaderSize) {
        LogLine(TString::Format("[TStringTable::LoadFile] %s: packed header cut short", source));
        return false;
    }
    const uint32_t packedSize = LittleEndian32(packed, 4);
    const uint32_t unpackedSize = LittleEndian32(packed, 8);
    if (packedSize > packed.size() - kPackedHeaderSize || unpackedSize > kMaxUnpackedSize) {
        LogLine(TString::Format("[TStringTable::LoadFile] %s: packed sizes %u and %u do not fit the file", source,
                                packedSize, unpackedSize));
        return false;
    }
    // One spare byte: a stream that unpacks to more than announced fails instead of being cut.
    text.resize(static_cast<size_t>(unpackedSize) + 1);
    uLongf length = static_cast<uLongf>(text.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(text.data()), &length,
                                  reinterpret_cast<const Bytef*>(packed.data() + kPackedHeaderSize), packedSize);
    if (status != Z_OK || length != unpackedSize) {
        LogLine(TString::Format("[TStringTable::LoadFile] %s: packed stream does not unpack (%s)", source,
                                status != Z_OK ? zError(status) : "wrong size"));
        text.clear();
        return false;
    }
    text.resize(length);
    return true;
}

TStringFileResult ReadStringTableText(const TString& name, std::string& text)
{
    text.clear();
    std::unique_ptr<TFile> file = OpenFileNew(name, kFileRead);
    if (!file)
        return TStringFileResult::kNotFound;
    // Read until the stream has nothing more rather than trusting its size: a folder opens as a
    // file and reports a size it cannot deliver.
    std::string bytes;
    for (;;) {
        const size_t used = bytes.size();
        bytes.resize(used + kReadChunk);
        const int32_t read = FileDataRead(file.get(), bytes.data() + used, kReadChunk);
        bytes.resize(used + static_cast<size_t>(read > 0 ? read : 0));
        if (read <= 0)
            break;
    }
    if (!FileDataEof(file.get())) {
        LogLine(TString::Format("[TStringTable::LoadFile] %s: cannot be read", name));
        return TStringFileResult::kUnreadable;
    }
    file.reset();

    if (bytes.compare(0, kPackedMagic.size(), kPackedMagic) == 0) {
        if (!UnpackStringTable(bytes, name, text))
            return TStringFileResult::kBadPacking;
    } else {
        text = std::move(bytes);
    }
    // The text is read as a C string would be.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return TStringFileResult::kOk;
}

std::vector<TStringRow> ScanStringTableRows(std::string_view text, const TString& source)
{
    std::vector<TStringRow> rows;
    bool markupLogged = false;
    size_t rowStart = text.find(kRowStart);
    while (rowStart != std::string_view::npos) {
        const size_t next = text.find(kRowStart, rowStart + kRowStart.size());
        const std::string_view row =
            text.substr(rowStart, next == std::string_view::npos ? std::string_view::npos : next - rowStart);
        rowStart = next;

        const size_t firstData = row.find(kDataStart);
        if (firstData == std::string_view::npos)
            continue;
        const TCell label = ReadCell(row, firstData);
        TCell value;
        const size_t secondData = row.find(kDataStart, label.mEnd);
        if (secondData != std::string_view::npos)
            value = ReadCell(row, secondData);
        const TString labelText = DecodeEntities(label.mText, source);
        if ((label.mMarkup || value.mMarkup) && !markupLogged) {
            markupLogged = true;
            LogLine(TString::Format("[TStringTable::LoadFile] %s: the row '%s' holds markup in a cell; cell texts "
                                    "end at their first tag (said once per file)",
                                    source, labelText));
        }
        rows.emplace_back(labelText, DecodeEntities(value.mText, source));
    }
    return rows;
}

} // namespace LF50
