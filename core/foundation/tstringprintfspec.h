// Printf format texts made safe to hand to the C library.
#pragma once

#include <string>

namespace LF50 {

// A copy of format in which every "%n" reads "%d" (the count is printed as an integer and
// nothing is written through the argument) and every width or precision written in the text
// is at most TString::kMaxFormatWidth. False, with safe untouched, when format needs neither.
// May throw std::bad_alloc.
bool MakeSafePrintfFormat(const char* format, std::string& safe);

} // namespace LF50
