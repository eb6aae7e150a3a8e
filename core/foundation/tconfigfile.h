// The settings file "::assets/settings.xml": one child element of the root per key, the
// element's text as the value; and the settings loader, the program's first call.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/foundation/tstring.h"

namespace LF50 {

using TConfigValues = std::vector<std::pair<TString, TString>>;

// Parses a settings document into (key, value) pairs in document order: key = the name of a
// child element of the root, value = the text of its first child node (empty when that is not
// text). False, with a log line, when the document cannot be parsed.
bool ParseConfigText(const char* text, size_t size, TConfigValues& values);

// Parses a settings document and stores its pairs with SetConfigValue. A document that cannot
// be parsed changes nothing and answers false.
bool ApplyConfigText(const char* text, size_t size);

// Reads the settings document of a logical file name, re-runs the cheat-mode test and stores
// its pairs. A file that is missing, cannot be read or cannot be parsed changes nothing, answers
// false and writes one log line naming the file and the reason.
bool ApplyConfigFile(const TString& name);

// The program's first call: makes the calling thread the main thread, makes the program's
// folder the current folder, and applies "::assets/settings.xml" (ApplyConfigFile).
void LoadConfigFile();

} // namespace LF50
