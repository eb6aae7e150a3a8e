// MD5 after RFC 1321: four rounds of sixteen steps over 64-byte blocks.
#include "core/foundation/tmd5.h"

#include <cstdio>
#include <cstring>

namespace LF50 {

namespace {

// Per-step left rotations and the sine-derived constants of RFC 1321.
constexpr uint32_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t RotateLeft(uint32_t value, uint32_t bits)
{
    // bits must be 1 to 31, since a shift by 32 is undefined in C++; the entries of kShift run
    // from 4 to 23.
    return (value << bits) | (value >> (32 - bits));
}

void Transform(uint32_t state[4], const uint8_t block[64])
{
    // Words are assembled byte by byte, low byte first, so the result does not depend on the
    // machine's byte order or on alignment: bytes 01 02 03 04 give 0x04030201.
    uint32_t words[16];
    for (int i = 0; i < 16; ++i)
        words[i] = uint32_t{block[i * 4]} | uint32_t{block[i * 4 + 1]} << 8 | uint32_t{block[i * 4 + 2]} << 16 |
                   uint32_t{block[i * 4 + 3]} << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int step = 0; step < 64; ++step) {
        uint32_t f;
        int word;
        // Each round of sixteen steps has its own mixing function and word order. The factors 5, 3
        // and 7 are odd, so every round still uses each word exactly once: steps 16, 17 and 18
        // read words 1, 6 and 11.
        switch (step / 16) {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        // Computed before the variables shift along, as it needs the old a, b, c and d. The sums
        // wrap at 32 bits by design, and b must be replaced last because c takes its old value.
        const uint32_t rotated = RotateLeft(a + f + kSine[step] + words[word], kShift[step]);
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the state it began with, which chains the blocks, so they
    // must be hashed in order.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void MD5Init(TMD5Context& context)
{
    // Clears mFinalized as well, so a finished context can be used again.
    context = TMD5Context{};
    context.mState[0] = 0x67452301;
    context.mState[1] = 0xefcdab89;
    context.mState[2] = 0x98badcfe;
    context.mState[3] = 0x10325476;
}

void MD5Update(TMD5Context& context, const void* data, size_t count)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Bytes already waiting in mBlock, taken from the bit count before it is advanced: after 70
    // bytes it is 560, and 560 >> 3 is 70, which leaves 6.
    size_t used = (context.mCount[0] >> 3) & 63;
    // Joined into 64 bits so that a carry out of the low word reaches the high one.
    const uint64_t bits = (uint64_t{context.mCount[1]} << 32 | context.mCount[0]) + (uint64_t{count} << 3);
    context.mCount[0] = static_cast<uint32_t>(bits);
    context.mCount[1] = static_cast<uint32_t>(bits >> 32);
    while (count > 0) {
        // Fills the block at most to its end; a partial block stays in mBlock for the next call,
        // so how the input is split does not change the digest. With 6 bytes waiting and 100 new
        // ones, 58 complete a block and 42 remain.
        const size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(context.mBlock + used, bytes, take);
        used += take;
        bytes += take;
        count -= take;
        if (used == 64) {
            Transform(context.mState, context.mBlock);
            used = 0;
        }
    }
}

void MD5Final(TMD5Context& context)
{
    if (context.mFinalized)
        return;
    // The length is saved before padding, because the MD5Update calls below advance mCount too.
    uint8_t length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<uint8_t>(context.mCount[0] >> (8 * i));
        length[i + 4] = static_cast<uint8_t>(context.mCount[1] >> (8 * i));
    }
    static const uint8_t padding[64] = {0x80};
    const size_t used = (context.mCount[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes that complete the last
    // block. With 3 bytes used it adds 53; with 60 used it adds 60, running into one more block.
    // The count is 1 to 64, so it never exceeds the padding array.
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    MD5Update(context, length, 8);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            context.mDigest[i * 4 + b] = static_cast<uint8_t>(context.mState[i] >> (8 * b));
    std::memset(context.mBlock, 0, sizeof context.mBlock);
    context.mCount[0] = context.mCount[1] = 0;
    context.mFinalized = true;
}

TMD5Context MD5OfBytes(const void* data, size_t count)
{
    TMD5Context context;
    MD5Init(context);
    MD5Update(context, data, count);
    MD5Final(context);
    return context;
}

TMD5Context MD5OfText(const TString& text)
{
    return MD5OfBytes(text.CStr(), static_cast<size_t>(text.ByteLength()));
}

TMD5Digest MD5DigestRecord(const TMD5Context& context)
{
    TMD5Digest digest;
    std::memcpy(digest.mBytes, context.mDigest, sizeof digest.mBytes);
    // The bytes are copied either way, so callers must check mValid before using them.
    digest.mValid = context.mFinalized;
    return digest;
}

TMD5Digest MD5DigestRecord(const TString& text)
{
    return MD5DigestRecord(MD5OfText(text));
}

TString MD5HexDigest(const TMD5Context& context)
{
    if (!context.mFinalized)
        return TString();
    // Room for 32 digits and a terminator. Each snprintf writes two digits and a zero that the
    // next one overwrites; %02x keeps leading zeros, so 0x0a becomes "0a".
    char hex[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(hex + i * 2, 3, "%02x", context.mDigest[i]);
    return TString(hex, 32);
}

} // namespace LF50
