// KeyCipher: the engine's value cipher, keyed by the setting "encryptionkey". This build's
// transform hands every text back unchanged; the key is taken and not kept.
// Placeholder for the byte operations of the preferences store, which come with it.
#pragma once

#include "core/foundation/tstring.h"

namespace LF50 {

class KeyCipher {
public:
    explicit KeyCipher(const TString& /*key*/) {}
    TString Transform(const TString& text) const { return text; }
};

} // namespace LF50
