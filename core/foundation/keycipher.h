// KeyCipher: the engine's value cipher, keyed by the setting "encryptionkey". This build's
// transforms hand every text and byte back unchanged; the key is taken and not kept. The state
// word is the length of the last output, which the preferences store reads after each pass.
#pragma once

#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

class KeyCipher {
public:
    // Room the encrypting side offers beyond the input length.
    static constexpr uint32_t kEncryptSlack = 8;

    explicit KeyCipher(const TString& /*key*/) { }

    TString Transform(const TString& text) const { return text; }
    // Both passes write at most capacity bytes to output. They answer 0 when the output was
    // written (the state word then holds its length), else the capacity needed (state 0).
    uint32_t Encrypt(const void* input, uint32_t length, void* output, uint32_t capacity);
    uint32_t Decrypt(const void* input, uint32_t length, void* output, uint32_t capacity);
    // The length of the last output, 0 before any and after a failed pass.
    uint32_t GetLastLength() const { return mLastLength; }

private:
    uint32_t Copy(const void* input, uint32_t length, void* output, uint32_t capacity);

    uint32_t mLastLength = 0;
};

} // namespace LF50
