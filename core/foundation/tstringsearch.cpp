// TString search: a code point, a substring, or the first code point in or out of a set.

// Each search finds its start through the index cache once, then walks the text itself.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

// Code points from 0x80 up come back unchanged, so with kNoCase an accented capital in the text
// differs from its small form.
inline uint32_t FoldIfAscii(uint32_t codePoint)
{
    return codePoint < 0x80 ? ToLowerChar(codePoint) : codePoint;
}

// A set's code points, sorted for binary search; small sets need no heap block.
class TCodePointSet {
public:
    explicit TCodePointSet(const TString& set)
    {
        // Length counts code points, not bytes, so it is the number of slots needed. A set of 32
        // stays in mInline, one of 33 goes to mHeap. The resize may throw, which FindBySet turns
        // into -1.
        const int32_t count = set.Length();
        uint32_t* out = mInline.data();
        if (count > static_cast<int32_t>(mInline.size())) {
            mHeap.resize(static_cast<size_t>(count));
            out = mHeap.data();
        }
        const char* text = set.CStr();
        int32_t filled = 0;
        // A step of 0 marks the end of the text. The check against count keeps the writes inside
        // the chosen storage.
        for (int step = Utf8StepLength(text); step > 0 && filled < count; step = Utf8StepLength(text)) {
            out[filled++] = Utf8Decode(text);
            text += step;
        }
        mBegin = out;
        mEnd = out + filled;
        // Contains relies on this order. Duplicates in the set may stay, since they do not change
        // the answer.
        std::sort(mBegin, mEnd);
    }

    bool Contains(uint32_t codePoint) const { return std::binary_search(mBegin, mEnd, codePoint); }

private:
    // Left uninitialized on purpose of cost; only the slots between mBegin and mEnd hold values.
    std::array<uint32_t, 32> mInline;
    std::vector<uint32_t> mHeap;
    uint32_t* mBegin = nullptr;
    uint32_t* mEnd = nullptr;
};

// Index of the first code point from start whose membership in set equals wanted; -1 if none.
int32_t FindBySet(const TStringData& data, int32_t length, int32_t start, const TString& set, bool wanted)
try {
    const TCodePointSet members(set);
    const char* text = data.Text();
    // index counts code points and offset counts bytes, and both must advance together. In "aéb"
    // the indexes 0, 1 and 2 lie at offsets 0, 1 and 3.
    int32_t offset = data.ByteOffsetOf(static_cast<uint32_t>(start));
    for (int32_t index = start; index < length; ++index) {
        if (members.Contains(Utf8Decode(text + offset)) == wanted)
            return index;
        offset += Utf8StepLength(text + offset);
    }
    return -1;
} catch (const std::exception&) {
    // A set too large for memory finds nothing.
    return -1;
}

// Whether the pattern's code points follow at text, ASCII letters of the text folded (the
// pattern is folded already); text that ends first does not match.
bool MatchesNoCase(const char* text, const char* pattern, int32_t patternCount)
{
    for (int32_t i = 0; i < patternCount; ++i) {
        const int textStep = Utf8StepLength(text);
        if (textStep == 0 || FoldIfAscii(Utf8Decode(text)) != Utf8Decode(pattern))
            return false;
        text += textStep;
        pattern += Utf8StepLength(pattern);
    }
    return true;
}

} // namespace

int32_t TString::SearchStart(int32_t flags, int32_t start) const
{
    // An empty text has no valid start, so even an empty pattern is not found in it.
    if (IsEmpty())
        return -1;
    const int32_t length = Length();
    start = ResolveStart(flags, start);
    if (start < length)
        return start;
    // A start past the end is pulled back to the last code point for a reverse search, but fails a
    // forward one. With length 5 and a resolved start of 9, the results are 4 and -1.
    return (flags & kReverse) != 0 ? length - 1 : -1;
}

int32_t TString::FindChar(uint32_t codePoint, int32_t start, int32_t flags) const
{
    start = SearchStart(flags, start);
    if (start < 0)
        return -1;
    const int32_t length = Length();
    const bool reverse = (flags & kReverse) != 0;
    const bool noCase = (flags & kNoCase) != 0;
    // Folded once here, so the loop folds just the text's side.
    const uint32_t wanted = noCase ? FoldIfAscii(codePoint) : codePoint;
    const char* text = mData->Text();
    int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(start));
    for (int32_t index = start;;) {
        const uint32_t current = Utf8Decode(text + offset);
        if ((noCase ? FoldIfAscii(current) : current) == wanted)
            return (flags & kAfterMatch) != 0 ? index + 1 : index;
        // An anchored search tests the start position alone.
        if ((flags & kAnchored) != 0)
            return -1;
        if (reverse) {
            if (index == 0)
                return -1;
            // The offset is moved while index still names the current code point, so the two
            // arguments agree.
            offset = PreviousCharOffset(*mData, index, offset);
            --index;
        } else {
            if (++index >= length)
                return -1;
            offset += Utf8StepLength(text + offset);
        }
    }
}

int32_t TString::Find(TString pattern, int32_t start, int32_t flags) const
{
    start = SearchStart(flags, start);
    if (start < 0)
        return -1;
    const int32_t length = Length();
    const bool reverse = (flags & kReverse) != 0;
    const bool noCase = (flags & kNoCase) != 0;
    // Lowering comes before the counts and the pointer are taken, so they describe the text that
    // is compared. The pattern is a by-value parameter, so the caller's string keeps its case.
    if (noCase)
        pattern.ToLower();
    const int32_t patternCount = pattern.Length();
    const size_t patternBytes = static_cast<size_t>(pattern.ByteLength());
    const char* wanted = pattern.CStr();
    // The last index where the pattern still fits: length 5 and a pattern of 2 give 3. A longer
    // pattern makes it negative, and a forward search ends at once.
    const int32_t lastForward = length - patternCount;

    const char* text = mData->Text();
    int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(start));
    for (int32_t index = start;;) {
        if (!reverse && index > lastForward)
            return -1;
        const char* at = text + offset;
        // An empty pattern matches at the start in both branches. A reverse search may begin where
        // the pattern no longer fits; the comparison then fails at the text's terminating NUL.
        const bool found = noCase ? MatchesNoCase(at, wanted, patternCount)
                                  : (patternBytes == 0 || (*at == *wanted && std::strncmp(at, wanted, patternBytes) == 0));
        if (found)
            return (flags & kAfterMatch) != 0 ? index + patternCount : index;
        if ((flags & kAnchored) != 0)
            return -1;
        if (reverse) {
            if (index == 0)
                return -1;
            offset = PreviousCharOffset(*mData, index, offset);
            --index;
        } else {
            ++index;
            offset += Utf8StepLength(at);
        }
    }
}

int32_t TString::FindFirstOf(const TString& set, int32_t start) const
{
    if (set.IsEmpty())
        return -1;
    start = SearchStart(0, start);
    if (start < 0)
        return -1;
    return FindBySet(*mData, Length(), start, set, true);
}

int32_t TString::FindFirstNotOf(const TString& set, int32_t start) const
{
    start = SearchStart(0, start);
    // No code point belongs to an empty set, so the start itself is the answer; a failed start is
    // passed on by the same return.
    if (start < 0 || set.IsEmpty())
        return start;
    return FindBySet(*mData, Length(), start, set, false);
}

} // namespace LF50
