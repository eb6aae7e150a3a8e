// KeyCipher: the identity passes.
#include "core/foundation/keycipher.h"

#include <cstring>

namespace LF50 {

// Both passes run through one checked copy, so the output is as long as the input.
uint32_t KeyCipher::Encrypt(const void* input, uint32_t length, void* output, uint32_t capacity)
{
    return Copy(input, length, output, capacity);
}

uint32_t KeyCipher::Decrypt(const void* input, uint32_t length, void* output, uint32_t capacity)
{
    return Copy(input, length, output, capacity);
}

uint32_t KeyCipher::Copy(const void* input, uint32_t length, void* output, uint32_t capacity)
{
    // Null input passes only with length 0. With length 12 and capacity 8, nothing is written and
    // 12 is returned.
    if (output == nullptr || capacity < length || (input == nullptr && length > 0)) {
        mLastLength = 0;
        return length;
    }
    // memcpy must not be given a null pointer, even for zero bytes.
    if (length > 0)
        std::memcpy(output, input, length);
    mLastLength = length;
    return 0;
}

} // namespace LF50
