// UTF-8 primitives: sequence lengths, encode, decode, counting and walking.
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

// Subtracted after shifting the bytes of a sequence together, by sequence length (1 to 4);
// removes the lead's length marker and the continuation markers in one step.
constexpr uint32_t kDecodeOffsets[5] = {0, 0, 0x3080, 0xE2080, 0x3C82080};

inline unsigned char Byte(const char* p)
{
    return static_cast<unsigned char>(*p);
}

inline bool IsContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

} // namespace

// For two bytes or more this tests only the top bit of the trailing bytes, not the lead. The
// terminator fails that test, so a sequence cut off by the end of the text is refused before any
// byte past it is read.
bool Utf8CheckSequence(const char* text, int n)
{
    if (n == 1)
        return Byte(text) < 0x80;
    for (int i = 1; i < n; ++i) {
        if ((Byte(text + i) & 0x80) == 0)
            return false;
    }
    return true;
}

// Returns the bytes written, without a terminator; out needs room for four. 0 means nothing was
// written, so callers can append the result unconditionally. For example, 0x20AC becomes E2 82 AC.
int Utf8Encode(uint32_t codePoint, char* out)
{
    if (codePoint < 0x80) {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        // The byte-order mark and the two non-characters are never written into text.
        if (codePoint == 0xFEFF || codePoint == 0xFFFE || codePoint == 0xFFFF)
            return 0;
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    if (codePoint <= 0x10FFFF) {
        out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 4;
    }
    return 0;
}

uint32_t Utf8Decode(const char* lead)
{
    const int length = Utf8SequenceLength(lead);
    if (length == 0)
        return 0;
    if (!Utf8CheckSequence(lead, length))
        return 0;
    uint32_t value = 0;
    for (int i = 0; i < length; ++i)
        value = (value << 6) + Byte(lead + i);
    // The markers were summed in with the payload, so one subtraction removes them: E2 82 AC adds
    // up to 0xE412C, and less 0xE2080 that is 0x20AC.
    return value - kDecodeOffsets[length];
}

int32_t Utf8CountChars(const char* text)
{
    int32_t count = 0;
    for (int step = Utf8StepLength(text); step > 0; step = Utf8StepLength(text)) {
        text += step;
        ++count;
    }
    return count;
}

// Stops early when the text has fewer than n characters, so the result never leads past the point
// where stepping ends.
int32_t Utf8ByteCount(int32_t n, const char* text)
{
    int32_t bytes = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int step = Utf8StepLength(text + bytes);
        if (step == 0)
            break;
        bytes += step;
    }
    return bytes;
}

bool Utf8MayEndCutShort(const char* text, int32_t byteCount)
{
    // Three bytes back is enough: a four-byte sequence lacking only its last byte has its lead
    // there. A text ending in E2 82 is caught at back 2, since that lead announces three bytes.
    for (int32_t back = 1; back <= 3 && back <= byteCount; ++back) {
        if (Utf8SequenceLength(text + byteCount - back) > back)
            return true;
    }
    return false;
}

// Corrects count, the characters of text walked alone, for the case where its first overhang bytes
// complete a sequence begun before it. With "AB", count 2 and overhang 1, the own walk takes one
// step to reach the joined one, giving 1.
int32_t Utf8CountAfterOverhang(const char* text, int32_t count, int32_t overhang)
{
    // The joined walk resumes after the overhang (or at the terminator); text's own walk starts
    // at 0. Both step forwards until they stand on the same byte, after which they agree.
    int32_t joined = 0;
    while (joined < overhang && text[joined] != 0)
        ++joined;
    int32_t own = 0;
    int32_t ownSteps = 0;
    int32_t joinedSteps = 0;
    while (own != joined) {
        if (own < joined) {
            own += Utf8StepLength(text + own);
            ++ownSteps;
        } else {
            joined += Utf8StepLength(text + joined);
            ++joinedSteps;
        }
    }
    return count - ownSteps + joinedSteps;
}

// Stricter than Utf8CheckSequence: trailing bytes must have the full continuation form, so that
// stepping back over them stops at the same leads as the forward walk.
bool Utf8IsWalkableBackward(const char* text)
{
    for (;;) {
        const unsigned char lead = Byte(text);
        if (lead == 0)
            return true;
        if (IsContinuation(lead))
            return false;
        const int length = Utf8SequenceLength(text);
        for (int i = 1; i < length; ++i) {
            // The terminator is no continuation byte, so a truncated last sequence answers false
            // here.
            if (!IsContinuation(Byte(text + i)))
                return false;
        }
        text += length;
    }
}

bool IsDigitChar(uint32_t codePoint)
{
    return codePoint >= '0' && codePoint <= '9';
}

// Changes ASCII letters only; anything from 0x80 up gives 0, not the character itself.
uint32_t ToLowerChar(uint32_t codePoint)
{
    if (codePoint >= 0x80)
        return 0;
    if (codePoint >= 'A' && codePoint <= 'Z')
        return codePoint + ('a' - 'A');
    return codePoint;
}

bool IsSpaceChar(uint32_t codePoint)
{
    if (codePoint == 0xFEFF)
        return true;
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return codePoint == ' ' || (codePoint >= '\t' && codePoint <= '\r');
}

} // namespace LF50
