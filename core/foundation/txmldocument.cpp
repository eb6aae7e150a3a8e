// TXmlDocument: reading a document through the file layer and handing it to TinyXML safely.
#include "core/foundation/txmldocument.h"

#include <memory>
#include <string>
#include <vector>

#include "core/foundation/tfile.h"
#include "core/foundation/tfilebytes.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/foundation/txmlnesting.h"

namespace LF50 {

namespace {

constexpr int32_t kReadChunk = 64 * 1024;

// Why a name does not open for reading: a file that is there but cannot be opened is told
// apart from one that is missing.
const char* OpenFailure(const TString& name)
{
    const TString location = ResolvePath(name, false);
    const char kind = location.CStr()[0];
    const bool onDisk = location.IsSet() && kind != '@' && kind != '&';
    return onDisk && CanAccessPath(location, 0) ? "cannot be read" : "not found";
}

} // namespace

TString TXmlDocument::ParseBytes(const char* text, size_t size)
{
    mDocument.Clear();
    std::vector<char> padded(size + kXmlNulPadding, '\0');
    if (size > 0)
        std::copy(text, text + size, padded.begin());
    if (XmlNestingBound(padded.data(), kMaxDepth) > kMaxDepth)
        return TString::Printf("nested deeper than %d levels", static_cast<int>(kMaxDepth));
    mDocument.Parse(padded.data(), nullptr, TIXML_ENCODING_UTF8);
    if (mDocument.Error()) {
        const TString reason = TString::Printf("%s (line %d, column %d)", mDocument.ErrorDesc(),
                                               mDocument.ErrorRow(), mDocument.ErrorCol());
        mDocument.Clear();
        return reason;
    }
    return TString();
}

bool TXmlDocument::Parse(const char* text, size_t size, const TString& source)
{
    const TString failure = text != nullptr ? ParseBytes(text, size) : TString("no text");
    if (failure.IsEmpty())
        return true;
    LogLine(TString::Format("[TXmlDocument::Parse] %s: %s", source, failure));
    return false;
}

bool TXmlDocument::Load(const TString& name)
{
    mDocument.Clear();
    // Bytes the loader read ahead are taken while the file is as they were read.
    std::string bytes;
    bool whole = false;
    if (!ReadWholeFile(name, bytes, &whole)) {
        LogLine(TString::Format("[TXmlDocument::Load] %s: %s", name, OpenFailure(name)));
        return false;
    }
    const TString failure = whole ? ParseBytes(bytes.data(), bytes.size()) : TString("cannot be read");
    if (failure.IsEmpty())
        return true;
    LogLine(TString::Format("[TXmlDocument::Load] %s: %s", name, failure));
    return false;
}

bool TXmlDocument::Load(TFile& file, const TString& name)
{
    mDocument.Clear();
    // Read until the stream has nothing more rather than trusting its size: a folder opens as a
    // file here and reports a size it cannot deliver.
    std::vector<char> bytes;
    for (;;) {
        const size_t used = bytes.size();
        bytes.resize(used + kReadChunk);
        const int32_t read = FileDataRead(&file, bytes.data() + used, kReadChunk);
        bytes.resize(used + static_cast<size_t>(read > 0 ? read : 0));
        if (read <= 0)
            break;
    }
    TString failure;
    if (!FileDataEof(&file))
        failure = "cannot be read";
    else
        failure = ParseBytes(bytes.data(), bytes.size());
    if (failure.IsEmpty())
        return true;
    LogLine(TString::Format("[TXmlDocument::Load] %s: %s", name, failure));
    return false;
}

} // namespace LF50
