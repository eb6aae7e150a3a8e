// Test support for the program flavour: a flavour put in place for one scope, so that one test
// program runs shared behaviour under the game's and the saver's flavour.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "core/foundation/tflavour.h"

namespace WispTest {

// Puts flavour in place (null: none installed) and leaves none installed when it ends. Made and
// ended between engine lifetimes, never while an engine runs.
class TFlavourScope {
public:
    explicit TFlavourScope(const LF50::TFlavour* flavour) { LF50::SetFlavourForTesting(flavour); }
    ~TFlavourScope() { LF50::SetFlavourForTesting(nullptr); }
    TFlavourScope(const TFlavourScope&) = delete;
    TFlavourScope& operator=(const TFlavourScope&) = delete;
};

// Suites run once per flavour: a fixture that takes this parameter and holds a TFlavourScope of
// GetParam(), instantiated with ::testing::Values(&Game(), &ScreenSaver()) and this naming.
using TFlavourParam = ::testing::WithParamInterface<const LF50::TFlavour*>;
inline std::string FlavourParamName(const ::testing::TestParamInfo<const LF50::TFlavour*>& info)
{
    return info.param->IsScreenSaver() ? "Saver" : "Game";
}

} // namespace WispTest
