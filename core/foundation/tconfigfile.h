// The settings file "::assets/settings.xml": one child element of the root per key, the
// element's text as the value.
#pragma once

#include <cstddef>

namespace LF50 {

// Parses a settings document and stores each child element of its root as key = element name,
// value = the text of its first child node (empty when that is not text). A document that
// cannot be parsed changes nothing and answers false.
bool ApplyConfigText(const char* text, size_t size);

} // namespace LF50
