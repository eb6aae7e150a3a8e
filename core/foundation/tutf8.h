// UTF-8 primitives over raw bytes and the ASCII character tests on code points.

// Every TString operation reads and writes text through these.
#pragma once

#include <cstdint>

namespace LF50 {

// Bytes of the sequence that starts at lead: 0 for the terminator, 1 below 0xC0 (a stray
// continuation byte stands for itself), 2 below 0xE0, 3 below 0xF0, 4 from 0xF0 up.
inline int Utf8SequenceLength(const char* lead)
{
    const auto b = static_cast<unsigned char>(*lead);
    if (b < 0xC0)
        return b == 0 ? 0 : 1;
    return b < 0xE0 ? 2 : (b < 0xF0 ? 3 : 4);
}

// For n = 1: the byte is below 0x80. Otherwise: each of the n - 1 bytes after the lead has its
// top bit set. Stops reading at the first byte that fails, so it never reads past a terminator.
bool Utf8CheckSequence(const char* text, int n);

// Writes the UTF-8 form of codePoint into out (room for 4 bytes) and answers the bytes written;
// 0, with nothing written, for U+FEFF, U+FFFE, U+FFFF and anything above U+10FFFF.
int Utf8Encode(uint32_t codePoint, char* out);

// The code point of the sequence at lead; 0 for the terminator and for a malformed sequence
// (a one-byte sequence of 0x80 or above, or a continuation byte without its top bit).
uint32_t Utf8Decode(const char* lead);

// Bytes from text to the start of the next code point: the lead's sequence length, cut short
// at a terminator inside the sequence (a truncated sequence counts as one code point and no
// walk ever steps past the terminator); 0 at the terminator.
inline int Utf8StepLength(const char* text)
{
    const int length = Utf8SequenceLength(text);
    for (int i = 1; i < length; ++i) {
        if (text[i] == 0)
            return i;
    }
    return length;
}

// Number of code points in a NUL-terminated text.
int32_t Utf8CountChars(const char* text);

// Bytes taken by the first n code points of text, stopping early at the terminator.
int32_t Utf8ByteCount(int32_t n, const char* text);

// Whether a lead among the last 3 bytes of text (byteCount bytes) claims bytes beyond its end:
// only then can the text end in a sequence cut short. Cheap enough for every join.
bool Utf8MayEndCutShort(const char* text, int32_t byteCount);

// Code points of text (count of its own) once its first overhang bytes belong to a cut-short
// sequence before it: walks until the joined text's boundaries meet text's own again.
int32_t Utf8CountAfterOverhang(const char* text, int32_t count, int32_t overhang);

// True when stepping backwards over continuation bytes finds the same code-point boundaries
// as stepping forwards: every lead is followed by exactly its continuation bytes, and no
// continuation byte stands alone. Well-formed UTF-8 always passes.
bool Utf8IsWalkableBackward(const char* text);

// ASCII tests on code points; code points from 0x80 up are never digits, and lower-case to 0.
bool IsDigitChar(uint32_t codePoint);
uint32_t ToLowerChar(uint32_t codePoint);
// isspace below 0x80, plus U+FEFF (the byte-order mark) as space.
bool IsSpaceChar(uint32_t codePoint);

} // namespace LF50
