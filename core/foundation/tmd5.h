// MD5 message digest (RFC 1321) with the engine's context, digest record and hex text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/foundation/tstring.h"

namespace LF50 {

struct TMD5Context {
    bool mFinalized = false;
    uint8_t mBlock[64] = {};
    uint32_t mCount[2] = {};  // bits hashed, low and high word
    uint32_t mState[4] = {};  // A, B, C, D
    uint8_t mDigest[16] = {}; // valid once finalized
};

// The stored form of a digest: 16 bytes and whether they are valid.
struct TMD5Digest {
    uint8_t mBytes[16] = {};
    bool mValid = false;
};

// RFC initial state, counts 0, not finalized.
void MD5Init(TMD5Context& context);
// Hashes count more bytes; any number of calls.
void MD5Update(TMD5Context& context, const void* data, size_t count);
// Pads, writes the digest, wipes the block and counts and marks the context finalized. A
// finalized context is left as it is, so its digest stays readable.
void MD5Final(TMD5Context& context);

// Init, one update, final.
TMD5Context MD5OfBytes(const void* data, size_t count);
// The digest of the text's UTF-8 bytes (no terminator; the null text is the empty input).
TMD5Context MD5OfText(const TString& text);

// The digest bytes, valid when the context is finalized.
TMD5Digest MD5DigestRecord(const TMD5Context& context);
TMD5Digest MD5DigestRecord(const TString& text);

// 32 lower-case hex digits in digest order; the null text when the context is not finalized.
TString MD5HexDigest(const TMD5Context& context);

} // namespace LF50
