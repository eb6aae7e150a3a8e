// Saved records read back: a record cut short anywhere must be refused and said so in the log.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

class TBuffer;

namespace WispTest {

// Reads every prefix of the whole record shorter than it with read: each must return false and
// log a line containing logged. The first prefix that does not fails the check, by its length.
::testing::AssertionResult EveryPrefixIsRefused(const TBuffer& whole, const std::function<bool(TBuffer&)>& read,
                                                const std::string& logged);

} // namespace WispTest
