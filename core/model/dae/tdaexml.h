// Small readers over the TinyXML element tree of a COLLADA document: first children by name,
// attributes and element texts as TString, references without their leading "#", and the
// white-space separated number and name lists that COLLADA elements hold.
#pragma once

#include <vector>

#include <tinyxml.h>

#include "core/foundation/tstring.h"

namespace LF50 {

// The first child element of that name, null when there is none.
const TiXmlElement* DaeChild(const TiXmlElement* parent, const char* name);
// Calls visit(child) for every child element of that name, in document order.
template <typename Visit>
void DaeForEachChild(const TiXmlElement* parent, const char* name, Visit visit)
{
    if (parent == nullptr)
        return;
    for (const TiXmlElement* child = parent->FirstChildElement(name); child != nullptr;
         child = child->NextSiblingElement(name))
        visit(child);
}
// The attribute's value; empty when the element or the attribute is missing.
TString DaeAttribute(const TiXmlElement* element, const char* name);
// The attribute's value without its first character (a "#" in a well-formed document).
TString DaeReference(const TiXmlElement* element, const char* name);
// The text of the element's first child node when that node is text, else empty.
const char* DaeText(const TiXmlElement* element);
// The integer attribute, or fallback when it is missing or does not start with a number.
int DaeIntAttribute(const TiXmlElement* element, const char* name, int fallback);

// The numbers and names of a text, split on any white space; reading stops at the end of the
// text. Numbers convert like atof / atoi (a token that is no number reads 0).
std::vector<float> DaeReadFloats(const char* text);
std::vector<int> DaeReadInts(const char* text);
std::vector<TString> DaeReadNames(const char* text);

} // namespace LF50
