/*
 * Reads attributes, texts and lists from TinyXML elements and turns missing pieces into defaults
 * instead of errors. The element readers accept a null element, so lookups can be nested without a
 * check at each step. The list readers share one tokenizer and differ only in how they convert a
 * token.
 */
#include "core/model/dae/tdaexml.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace LF50 {

namespace {

// The cast keeps bytes above 127 from reaching isspace as negative values, which is undefined.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Calls take(tokenStart, tokenEnd) for each white-space separated token of the text.
template <typename Take>
void ForEachToken(const char* text, Take take)
{
    if (text == nullptr)
        return;
    const char* p = text;
    while (true) {
        while (*p != 0 && IsSpace(*p))
            ++p;
        // Tested after the white space is skipped, so trailing blanks produce no empty token.
        if (*p == 0)
            return;
        const char* start = p;
        while (*p != 0 && !IsSpace(*p))
            ++p;
        // The token is not null-terminated: it points into the text, and only the end pointer
        // marks its length.
        take(start, p);
    }
}

} // namespace

const TiXmlElement* DaeChild(const TiXmlElement* parent, const char* name)
{
    return parent != nullptr ? parent->FirstChildElement(name) : nullptr;
}

TString DaeAttribute(const TiXmlElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    return value != nullptr ? TString(value) : TString();
}

TString DaeReference(const TiXmlElement* element, const char* name)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    // An empty value has no first character to drop; stepping over it would pass the terminator.
    if (value == nullptr || value[0] == 0)
        return {};
    return TString(value + 1);
}

// Never null, so the result can be parsed directly. The characters belong to the element tree and
// must not outlive it.
const char* DaeText(const TiXmlElement* element)
{
    if (element == nullptr)
        return "";
    const TiXmlNode* first = element->FirstChild();
    if (first == nullptr || first->ToText() == nullptr)
        return "";
    return first->Value();
}

int DaeIntAttribute(const TiXmlElement* element, const char* name, int fallback)
{
    const char* value = element != nullptr ? element->Attribute(name) : nullptr;
    if (value == nullptr)
        return fallback;
    char* end = nullptr;
    const long number = std::strtol(value, &end, 10);
    // No digits were read. Text after a number is ignored, so "12abc" gives 12 while "abc" gives
    // the fallback.
    if (end == value)
        return fallback;
    // Where long is wider than int, a plain cast could turn a huge number into a negative one; it
    // is clamped instead.
    return static_cast<int>(number < INT_MIN ? INT_MIN : (number > INT_MAX ? INT_MAX : number));
}

std::vector<float> DaeReadFloats(const char* text)
{
    std::vector<float> values;
    ForEachToken(text, [&](const char* start, const char*) {
        // The conversion stops by itself at the white space after the token, so the end is not
        // needed.
        values.push_back(static_cast<float>(std::strtod(start, nullptr)));
    });
    return values;
}

std::vector<int> DaeReadInts(const char* text)
{
    std::vector<int> values;
    ForEachToken(text, [&](const char* start, const char*) {
        const long number = std::strtol(start, nullptr, 10);
        values.push_back(static_cast<int>(number < INT_MIN ? INT_MIN : (number > INT_MAX ? INT_MAX : number)));
    });
    return values;
}

std::vector<TString> DaeReadNames(const char* text)
{
    std::vector<TString> values;
    ForEachToken(text, [&](const char* start, const char* end) {
        values.emplace_back(start, static_cast<size_t>(end - start));
    });
    return values;
}

} // namespace LF50
