// TXmlDocument: every XML document the engine reads (settings, post-settings, and the content
// formats that follow) is parsed here, never by calling TinyXML directly. TinyXML gets a copy of
// the bytes followed by NULs, because it jumps over a whole UTF-8 sequence even where the text
// ends inside one; and a document nested deeper than kMaxDepth is refused before the parser
// sees it, because the parser recurses once per level and slows down steeply with depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tinyxml.h>

#include "core/foundation/tstring.h"

namespace LF50 {

class TFile;

class TXmlDocument {
public:
    // Element nesting a document may have; deeper ones are refused.
    static constexpr int32_t kMaxDepth = 256;

    // Parses size bytes of UTF-8 text (a NUL ends the document early). False, with the log line
    // "[TXmlDocument::Parse] <source>: <reason>", when the document nests too deeply or does not
    // parse; the document then holds nothing usable.
    bool Parse(const char* text, size_t size, const TString& source);

    // Reads the logical file name in full and parses it. False, with one log line
    // "[TXmlDocument::Load] <name>: <reason>" (not found, cannot be read, nested too deeply, or
    // the parser's error and where), otherwise.
    bool Load(const TString& name);
    // The same for a file the caller has opened, read from where it stands to its end.
    bool Load(TFile& file, const TString& name);

    // The document's first element, null when there is none.
    const TiXmlElement* Root() const { return mDocument.FirstChildElement(); }
    const TiXmlDocument& Document() const { return mDocument; }

private:
    // Parses the bytes; the empty text on success, else why not.
    TString ParseBytes(const char* text, size_t size);

    TiXmlDocument mDocument;
};

} // namespace LF50
