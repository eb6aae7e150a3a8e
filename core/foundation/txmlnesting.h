// The nesting pre-scan of XML text: how deep TinyXML's parse of a document can recurse, found in
// one linear pass before the parser runs.
#pragma once

#include <cstdint>

namespace LF50 {

// An upper bound of the element nesting TinyXML (UTF-8 mode) reaches on the NUL-terminated
// text. Start tags, end tags and self-closing tags are counted the way the parser steps over the
// text: comments, CDATA sections, declarations, other "<!" and "<?" markup, attribute values
// and the multi-byte sequences the parser jumps over are skipped, so no "<", "</" or "/>" inside
// them moves the count. The text must be followed by at least kXmlNulPadding NUL bytes, as the
// parser needs. Counting stops as soon as the depth passes stopAt, which is then answered.
int32_t XmlNestingBound(const char* text, int32_t stopAt);

// NUL bytes that must follow a document handed to TinyXML: it jumps over a whole UTF-8 sequence
// even when the text ends inside it, and then looks a few bytes further.
constexpr int32_t kXmlNulPadding = 8;

} // namespace LF50
