// Quoting engine text for Lua source that the engine builds (package paths, names in generated
// statements), so that data can never end a literal and run as code.
#pragma once

#include <string>

#include "core/foundation/tstring.h"

namespace LF50 {

// The text as a single-quoted Lua string literal: quotes, backslashes and control bytes are
// escaped (control bytes as three-digit decimal escapes), so no byte of the text can end the
// literal. Well-formed names come out as they went in, between quotes.
std::string QuoteForLua(const TString& text);

} // namespace LF50
