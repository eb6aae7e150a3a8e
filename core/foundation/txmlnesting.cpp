// The nesting pre-scan. It follows TinyXML's own stepping rather than XML's grammar: where the
// parser jumps over bytes (a whole UTF-8 sequence from its lead byte, a numeric character
// reference up to the next ";"), the scan jumps too, so that a "<" the parser never sees is
// never counted and an end tag it does see is never missed. Wherever the parser would stop with
// an error the scan stops as well: the parser goes no deeper than it had come by then.
#include "core/foundation/txmlnesting.h"

#include <algorithm>
#include <cstring>

namespace LF50 {

namespace {

// Bytes the parser takes as one character from a lead byte (its UTF-8 table).
int32_t StepOf(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 1;
}

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The parser takes every byte from 127 up as a letter.
bool IsNameStart(char c)
{
    return static_cast<unsigned char>(c) >= 127 || IsAsciiLetter(c) || c == '_';
}

bool IsNameChar(char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool StartsWith(const char* p, const char* prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

bool StartsWithNoCase(const char* p, const char* prefix)
{
    for (; *prefix != '\0'; ++p, ++prefix) {
        const char c = (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p - 'A' + 'a') : *p;
        if (c != *prefix)
            return false;
    }
    return true;
}

// White space, with the byte order marks the parser skips as white space.
const char* SkipSpace(const char* p)
{
    for (;;) {
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
            p += 3;
        } else if (IsSpace(*p)) {
            ++p;
        } else {
            return p;
        }
    }
}

// Past a name; null when none starts at p.
const char* SkipName(const char* p)
{
    if (!IsNameStart(*p))
        return nullptr;
    while (IsNameChar(*p))
        ++p;
    return p;
}

// Past the "&" at p as the parser reads it: a numeric reference ("&#" digits ";" or "&#x" hex
// digits ";") jumps to past the first ";" when the digits right before that ";" back to the
// "#" or "x" are valid, whatever else lies between. Null where the parser fails.
const char* SkipReference(const char* p)
{
    if (p[1] != '#' || p[2] == '\0')
        return p + 1;
    const bool hex = p[2] == 'x';
    if (hex && p[3] == '\0')
        return nullptr;
    const char* semicolon = std::strchr(p + (hex ? 3 : 2), ';');
    if (semicolon == nullptr)
        return nullptr;
    for (const char* q = semicolon - 1; *q != (hex ? 'x' : '#'); --q) {
        const bool digit = (*q >= '0' && *q <= '9') ||
                           (hex && ((*q >= 'a' && *q <= 'f') || (*q >= 'A' && *q <= 'F')));
        if (!digit)
            return nullptr;
    }
    return semicolon + 1;
}

// One step of text the parser decodes (element text, quoted attribute values); null where the
// parser fails.
const char* StepText(const char* p)
{
    return *p == '&' ? SkipReference(p) : p + StepOf(*p);
}

// Past a quoted value whose opening quote was just passed; null at the end of the text.
const char* SkipQuoted(const char* p, char quote)
{
    while (p != nullptr && *p != '\0' && *p != quote)
        p = StepText(p);
    return p != nullptr && *p == quote ? p + 1 : nullptr;
}

// Past one attribute (name, "=", quoted or bare value); null where the parser fails.
const char* SkipAttribute(const char* p)
{
    p = SkipName(SkipSpace(p));
    if (p == nullptr)
        return nullptr;
    p = SkipSpace(p);
    if (*p != '=')
        return nullptr;
    p = SkipSpace(p + 1);
    if (*p == '\'' || *p == '"')
        return SkipQuoted(p + 1, *p);
    if (*p == '\0')
        return nullptr;
    for (; *p != '\0' && !IsSpace(*p) && *p != '/' && *p != '>'; ++p) {
        if (*p == '\'' || *p == '"')
            return nullptr;
    }
    return p;
}

// Past a declaration whose "<?xml" was just passed. Only its version, encoding and standalone
// attributes are read as attributes (quotes hide a ">" there); anything else ends at a ">".
const char* SkipDeclaration(const char* p)
{
    while (p != nullptr && *p != '\0') {
        if (*p == '>')
            return p + 1;
        p = SkipSpace(p);
        if (StartsWithNoCase(p, "version") || StartsWithNoCase(p, "encoding") || StartsWithNoCase(p, "standalone")) {
            p = SkipAttribute(p);
        } else {
            while (*p != '\0' && *p != '>' && !IsSpace(*p))
                ++p;
        }
    }
    return nullptr;
}

// Past the first occurrence of mark at or after p; null when there is none.
const char* SkipPast(const char* p, const char* mark)
{
    const char* found = std::strstr(p, mark);
    return found != nullptr ? found + std::strlen(mark) : nullptr;
}

} // namespace

int32_t XmlNestingBound(const char* text, int32_t stopAt)
{
    int32_t depth = 0;
    int32_t deepest = 0;
    const char* p = text;
    while (p != nullptr && *p != '\0') {
        if (*p != '<') {
            p = StepText(p);
            continue;
        }
        if (p[1] == '/') {
            // An end tag the parser does not accept ends the parse, so any end tag counts.
            depth = std::max(depth - 1, 0);
            p = SkipPast(p, ">");
        } else if (StartsWithNoCase(p, "<?xml")) {
            p = SkipDeclaration(p + 5);
        } else if (StartsWith(p, "<!--")) {
            p = SkipPast(p + 4, "-->");
        } else if (StartsWith(p, "<![CDATA[")) {
            p = SkipPast(p + 9, "]]>");
        } else if (p[1] == '!' || !IsNameStart(p[1])) {
            p = SkipPast(p, ">");
        } else {
            // A start tag: its name, then attributes up to "/>" or ">".
            p = SkipName(SkipSpace(p + 1));
            deepest = std::max(deepest, depth + 1);
            while (p != nullptr) {
                p = SkipSpace(p);
                if (*p == '/') {
                    p = p[1] == '>' ? p + 2 : nullptr;
                    break;
                }
                if (*p == '>') {
                    ++p;
                    ++depth;
                    break;
                }
                p = *p == '\0' ? nullptr : SkipAttribute(p);
            }
        }
        if (deepest > stopAt)
            return deepest;
    }
    return deepest;
}

} // namespace LF50
