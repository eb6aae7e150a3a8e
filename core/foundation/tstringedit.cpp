// TString editing: concatenation, append, insert, erase, replacement and lower-casing.

// Every edit takes a private record first and keeps the counts exact.
#include <algorithm>
#include <cstring>

#include "core/foundation/tstring.h"
#include "core/foundation/tstringdata.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

// Code-point count of a string as far as it is known without counting (null counts 0).
int32_t KnownCount(const TStringData* data)
{
    return data != nullptr ? data->KnownCharCount() : 0;
}

// Code points of left's text followed by right (NUL-terminated, rightCount code points); -1
// when either count is unknown. The sum, unless left ends in a sequence cut short: that
// sequence then takes its missing bytes from right, and the seam is counted again.
int32_t JoinedCount(const TStringData* left, const char* right, int32_t rightCount)
{
    const int32_t leftCount = KnownCount(left);
    if (leftCount < 0 || rightCount < 0)
        return -1;
    if (leftCount == 0)
        return rightCount;
    const char* text = left->Text();
    const int32_t leftBytes = left->ByteLength();
    if (!Utf8MayEndCutShort(text, leftBytes))
        return leftCount + rightCount;
    const int32_t last = left->ByteOffsetOf(static_cast<uint32_t>(leftCount - 1));
    const int32_t overhang = Utf8SequenceLength(text + last) - (leftBytes - last);
    if (overhang <= 0)
        return leftCount + rightCount;
    return leftCount + Utf8CountAfterOverhang(right, rightCount, overhang);
}

// The count of a text whose first prefixCount code points stay as they were, followed by a
// joined count (-1 when that is unknown).
int32_t AfterPrefix(int32_t prefixCount, int32_t joinedCount)
{
    return joinedCount < 0 ? -1 : prefixCount + joinedCount;
}

// After whole code points of walkable text were put into walkable text, it stays walkable;
// in every other case the flag is decided again on demand.
void KeepWalkable(TStringData& data, int8_t addedWalkable)
{
    if (data.KnownWalkable() != 1 || addedWalkable != 1)
        data.ForgetWalkable();
}

} // namespace

TString operator+(const TString& first, const TString& second)
{
    if (second.IsEmpty())
        return first;
    if (first.IsEmpty())
        return second;
    const int32_t firstBytes = first.ByteLength();
    const int32_t secondBytes = second.ByteLength();
    TStringData* data = TStringData::Init(static_cast<int64_t>(firstBytes) + secondBytes + 1);
    if (data == nullptr)
        return TString();
    std::memcpy(data->Text(), first.CStr(), static_cast<size_t>(firstBytes));
    std::memcpy(data->Text() + firstBytes, second.CStr(), static_cast<size_t>(secondBytes) + 1);
    data->SetByteLength(firstBytes + secondBytes);
    data->SetCharCount(JoinedCount(first.mData, second.CStr(), KnownCount(second.mData)));
    if (first.mData->KnownWalkable() == 1 && second.mData->KnownWalkable() == 1)
        data->SetWalkable(1);
    return TString(data);
}

TString operator+(const TString& text, uint32_t codePoint)
{
    TString result(text);
    if (codePoint != 0)
        result.AppendChar(codePoint);
    return result;
}

void TString::Append(const TString& other)
{
    if (other.IsEmpty())
        return;
    if (&other == this) {
        const TString copy(other);
        Append(copy);
        return;
    }
    if (mData == nullptr) {
        Share(other.mData);
        return;
    }
    const int32_t ownBytes = ByteLength();
    const int32_t otherBytes = other.ByteLength();
    const int32_t count = JoinedCount(mData, other.CStr(), other.mData->KnownCharCount());
    TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + otherBytes + 1);
    if (data == nullptr)
        return;
    std::memcpy(data->Text() + ownBytes, other.CStr(), static_cast<size_t>(otherBytes) + 1);
    data->SetByteLength(ownBytes + otherBytes);
    data->SetCharCount(count);
    KeepWalkable(*data, other.mData->KnownWalkable());
}

void TString::Append(const char* text, size_t byteCount)
{
    if (text == nullptr || byteCount == 0)
        return;
    // Bytes from this string's own block would move away when the block grows.
    if (mData != nullptr && text >= mData->Text() && text < mData->Text() + mData->Capacity()) {
        Append(TString(text, byteCount));
        return;
    }
    const int32_t ownBytes = ByteLength();
    if (byteCount >= static_cast<size_t>(TStringData::kMaxCapacity))
        return;
    TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + static_cast<int64_t>(byteCount) + 1);
    if (data == nullptr)
        return;
    std::memcpy(data->Text() + ownBytes, text, byteCount);
    data->Text()[ownBytes + byteCount] = 0;
    data->SetByteLength(ownBytes + static_cast<int32_t>(byteCount));
    data->SetCharCount(-1);
    data->ForgetWalkable();
}

void TString::AppendChar(uint32_t codePoint)
{
    // Code point 0 would be the terminator: a byte length past the text's end.
    char bytes[5] = {};
    const int written = codePoint != 0 ? Utf8Encode(codePoint, bytes) : 0;
    if (written == 0)
        return;
    const int32_t ownBytes = ByteLength();
    const int32_t count = JoinedCount(mData, bytes, 1);
    TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + 5);
    if (data == nullptr)
        return;
    char* tail = data->Text() + ownBytes;
    for (int i = 0; i < written; ++i)
        tail[i] = bytes[i];
    tail[written] = 0;
    data->SetByteLength(ownBytes + written);
    data->SetCharCount(count);
    KeepWalkable(*data, 1);
}

void TString::Insert(int32_t index, const TString& text)
{
    if (text.IsEmpty())
        return;
    if (&text == this) {
        const TString copy(text);
        Insert(index, copy);
        return;
    }
    index = NormalizeIndex(index);
    if (index == 0) {
        *this = text + *this;
        return;
    }
    if (mData == nullptr || index >= Length()) {
        Append(text);
        return;
    }
    const int32_t ownBytes = ByteLength();
    const int32_t textBytes = text.ByteLength();
    const int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(index));
    const int32_t ownCount = mData->KnownCharCount();
    // The text before index ends on a whole code point; the inserted text may not.
    const int32_t count =
        AfterPrefix(index, JoinedCount(text.mData, mData->Text() + offset, ownCount < 0 ? -1 : ownCount - index));
    TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + textBytes + 1);
    if (data == nullptr)
        return;
    char* bytes = data->Text();
    std::memmove(bytes + offset + textBytes, bytes + offset, static_cast<size_t>(ownBytes - offset) + 1);
    std::memcpy(bytes + offset, text.CStr(), static_cast<size_t>(textBytes));
    data->SetByteLength(ownBytes + textBytes);
    data->SetCharCount(count);
    data->InvalidateCacheFrom(index);
    KeepWalkable(*data, text.mData->KnownWalkable());
}

void TString::Erase(int32_t start, int32_t count)
{
    if (IsEmpty() || count == 0)
        return;
    const int32_t length = Length();
    if (start < 0)
        start = std::max(start + length, 0);
    if (start >= length)
        return;
    const int32_t ownBytes = ByteLength();
    const int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(start));
    TStringData* data = PrepareWrite(0);
    if (data == nullptr)
        return;
    char* bytes = data->Text();
    if (count < 0 || count >= length - start) {
        bytes[offset] = 0;
        data->SetCharCount(start);
        data->SetByteLength(offset);
    } else {
        const int32_t removed = Utf8ByteCount(count, bytes + offset);
        std::memmove(bytes + offset, bytes + offset + removed, static_cast<size_t>(ownBytes - offset - removed) + 1);
        data->SetByteLength(ownBytes - removed);
        data->SetCharCount(length - count);
    }
    data->InvalidateCacheFrom(start);
    KeepWalkable(*data, 1);
}

void TString::SetCharAt(int32_t index, uint32_t codePoint)
{
    index = NormalizeIndex(index);
    if (codePoint == 0) {
        Erase(index, -1);
        return;
    }
    const int32_t length = Length();
    if (index == length) {
        AppendChar(codePoint);
        return;
    }
    if (index > length)
        return;
    char encoded[4];
    const int newSize = Utf8Encode(codePoint, encoded);
    if (newSize == 0)
        return;
    const int32_t ownBytes = ByteLength();
    const int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(index));
    // A sequence cut short by the terminator ends there.
    const int oldSize = Utf8StepLength(mData->Text() + offset);
    const int32_t growth = newSize - oldSize;
    TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + std::max(growth, 0) + 1);
    if (data == nullptr)
        return;
    char* bytes = data->Text();
    if (growth != 0) {
        std::memmove(bytes + offset + newSize, bytes + offset + oldSize,
                     static_cast<size_t>(ownBytes - offset - oldSize) + 1);
        data->SetByteLength(ownBytes + growth);
        data->InvalidateCacheFrom(index);
    }
    std::memcpy(bytes + offset, encoded, static_cast<size_t>(newSize));
    KeepWalkable(*data, 1);
}

void TString::ToLower()
{
    if (IsEmpty())
        return;
    const int32_t ownBytes = ByteLength();
    const char* text = mData->Text();
    const char* end = text + ownBytes;
    // Nothing to fold: keep sharing the record.
    if (std::none_of(text, end, [](char c) { return c >= 'A' && c <= 'Z'; }))
        return;
    TStringData* data = PrepareWrite(0);
    if (data == nullptr)
        return;
    char* bytes = data->Text();
    for (int32_t i = 0; i < ownBytes; ++i) {
        if (bytes[i] >= 'A' && bytes[i] <= 'Z')
            bytes[i] = static_cast<char>(bytes[i] + ('a' - 'A'));
    }
}

TString TString::Lowered() const
{
    TString lowered(*this);
    lowered.ToLower();
    return lowered;
}

TString& TString::Replace(TString pattern, TString replacement, int32_t flags, int32_t start)
{
    // An empty pattern matches everywhere and would never let the loop end.
    if (IsEmpty() || pattern.IsEmpty())
        return *this;
    // The loop needs the match's own index, whatever the caller asked for.
    flags &= ~kAfterMatch;
    const int32_t patternCount = pattern.Length();
    const int32_t replacementCount = replacement.Length();
    const int32_t replacementBytes = replacement.ByteLength();
    const int8_t replacementWalkable = replacement.mData != nullptr ? replacement.mData->KnownWalkable() : 1;

    for (;;) {
        const int32_t match = Find(pattern, start, flags);
        if (match < 0)
            break;
        const int32_t ownBytes = ByteLength();
        const int32_t ownCount = Length();
        const int32_t offset = mData->ByteOffsetOf(static_cast<uint32_t>(match));
        // The bytes the match covers in this text (a case-blind match of malformed text may
        // differ in size from the pattern's bytes).
        const int32_t matched = Utf8ByteCount(patternCount, mData->Text() + offset);
        const int32_t growth = replacementBytes - matched;
        const int32_t tailCount = ownCount - match - patternCount;
        const int32_t count =
            AfterPrefix(match, JoinedCount(replacement.mData, mData->Text() + offset + matched, tailCount));
        TStringData* data = PrepareWrite(static_cast<int64_t>(ownBytes) + std::max(growth, 0) + 1);
        if (data == nullptr)
            break;
        char* bytes = data->Text();
        if (growth != 0)
            std::memmove(bytes + offset + replacementBytes, bytes + offset + matched,
                         static_cast<size_t>(ownBytes - offset - matched) + 1);
        std::memcpy(bytes + offset, replacement.CStr(), static_cast<size_t>(replacementBytes));
        data->InvalidateCacheFrom(match);
        data->SetCharCount(count);
        data->SetByteLength(ownBytes + growth);
        KeepWalkable(*data, replacementWalkable);

        if ((flags & kAll) == 0)
            break;
        if ((flags & kReverse) != 0) {
            // Index 0 was the last place left; a start of -1 would mean the end again.
            if (match == 0)
                break;
            start = match - 1;
        } else {
            start = match + replacementCount;
        }
    }
    return *this;
}

} // namespace LF50
