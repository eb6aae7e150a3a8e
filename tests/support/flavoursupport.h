// Test support for the program flavour: a flavour put in place for one scope, so that one test
// program runs shared behaviour under the game's and the saver's flavour.
#pragma once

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

} // namespace WispTest
