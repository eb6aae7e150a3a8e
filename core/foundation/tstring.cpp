// TString: construction, assignment, sharing and copy on write, access and index resolution.
#include "core/foundation/tstring.h"

#include <algorithm>

#include "core/foundation/tstringdata.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

TString::TString(const char* text)
    : mData(TStringData::Init(text))
{
}

TString::TString(const char* text, size_t byteCount)
    : mData(TStringData::InitBytes(text, byteCount))
{
}

TString::TString(uint32_t codePoint)
{
    // Code point 0 would be the terminator: it makes no text.
    char bytes[4];
    const int written = codePoint != 0 ? Utf8Encode(codePoint, bytes) : 0;
    if (written == 0)
        return;
    mData = TStringData::InitBytes(bytes, static_cast<size_t>(written));
    if (mData != nullptr) {
        mData->SetCharCount(1);
        mData->SetWalkable(1);
    }
}

void TString::Share(TStringData* data)
{
    // Take the new reference before dropping the old one: both may be the same record.
    if (data != nullptr)
        data->AddRef();
    TStringData::Release(mData);
    mData = data;
}

TString& TString::operator=(const TString& other)
{
    if (this != &other)
        Share(other.mData);
    return *this;
}

TString& TString::operator=(TString&& other) noexcept
{
    if (this != &other) {
        TStringData::Release(mData);
        mData = other.mData;
        other.mData = nullptr;
    }
    return *this;
}

TString& TString::operator=(const char* text)
{
    return *this = TString(text);
}

TString& TString::Assign(const char* text, size_t byteCount)
{
    return *this = TString(text, byteCount);
}

bool TString::Reserve(int32_t size)
{
    TStringData* data = mData != nullptr ? TStringData::CopyOf(*mData, size) : TStringData::Init(size);
    if (data == nullptr)
        return false;
    TStringData::Release(mData);
    mData = data;
    return true;
}

TStringData* TString::PrepareWrite(int64_t capacity)
{
    if (mData == nullptr) {
        TStringData* data = TStringData::Init(capacity);
        if (data == nullptr)
            return nullptr;
        data->SetCharCount(0);
        data->SetByteLength(0);
        data->SetWalkable(1);
        mData = data;
        return data;
    }
    const bool shared = mData->IsShared();
    const int64_t current = mData->Capacity();
    if (!shared && capacity <= current)
        return mData;
    // Growing an unshared record doubles it, so that building a text piece by piece costs
    // amortised constant time per piece; a copy for sharing takes what is asked.
    if (!shared)
        capacity = std::max(capacity, std::min(current * 2, TStringData::kMaxCapacity));
    TStringData* data = TStringData::CopyOf(*mData, capacity);
    if (data == nullptr)
        return nullptr;
    TStringData::Release(mData);
    mData = data;
    return data;
}

int32_t TString::NormalizeIndex(int32_t index) const
{
    if (index >= 0)
        return index;
    const int64_t adjusted = static_cast<int64_t>(index) + Length();
    return adjusted < 0 ? 0 : static_cast<int32_t>(adjusted);
}

int32_t TString::ResolveStart(int32_t flags, int32_t index) const
{
    const int32_t length = Length();
    if (index == kDefaultStart)
        return (flags & kReverse) != 0 ? length - 1 : 0;
    return std::min(NormalizeIndex(index), length);
}

} // namespace LF50
