// TStringData: record allocation and release, lazy counts and the code-point index cache.
#include "core/foundation/tstringdata.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/foundation/tthreadregistry.h"
#include "core/foundation/tutf8.h"

namespace LF50 {

namespace {

constexpr int64_t kMinCapacity = 4;

// Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
inline bool IsContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

// The creating thread's index is kept because ByteOffsetOf uses it to decide who may store the
// cached pair of a shared record.
TStringData::TStringData(uint32_t capacity)
    : mCapacity(capacity), mOwnerThread(TThreadRegistry::Instance().CurrentThreadIndex())
{
}

// Header and text share one malloc block. The record comes back with one reference, which belongs
// to the caller, and with both counts and the walk flag unknown.
TStringData* TStringData::Allocate(int64_t capacity)
{
    if (capacity < kMinCapacity)
        capacity = kMinCapacity;
    if (capacity > kMaxCapacity)
        return nullptr;
    void* block = std::malloc(sizeof(TStringData) + static_cast<size_t>(capacity));
    if (block == nullptr)
        return nullptr;
    auto* data = new (block) TStringData(static_cast<uint32_t>(capacity));
    // Terminating at once makes the block a valid empty text, even if the caller writes nothing.
    data->Text()[0] = 0;
    return data;
}

TStringData* TStringData::Init(const char* text)
{
    if (text == nullptr) {
        TStringData* data = Allocate(kMinCapacity);
        if (data != nullptr) {
            data->SetCharCount(0);
            data->SetByteLength(0);
        }
        return data;
    }
    const size_t length = std::strlen(text);
    TStringData* data = InitBytes(text, length);
    // A single byte cannot hold more than one code point, so no decoding is needed here.
    if (data != nullptr && length <= 1)
        data->SetCharCount(static_cast<int32_t>(length));
    return data;
}

TStringData* TStringData::Init(int64_t capacity)
{
    return Allocate(capacity);
}

TStringData* TStringData::InitBytes(const char* text, size_t byteCount)
{
    if (text == nullptr)
        return Init(nullptr);
    // The limit itself is refused because the terminator needs a byte: the longest text is
    // 0x7FFFFFFE bytes in a block of 0x7FFFFFFF.
    if (byteCount >= static_cast<size_t>(kMaxCapacity))
        return nullptr;
    TStringData* data = Allocate(static_cast<int64_t>(byteCount) + 1);
    if (data == nullptr)
        return nullptr;
    std::memcpy(data->Text(), text, byteCount);
    data->Text()[byteCount] = 0;
    data->SetByteLength(static_cast<int32_t>(byteCount));
    return data;
}

TStringData* TStringData::CopyOf(const TStringData& source, int64_t capacity)
{
    const int32_t sourceLength = source.ByteLength();
    // A capacity too small for the text and its terminator is raised, so passing 0 asks for an
    // exact fit.
    if (capacity < sourceLength + 1)
        capacity = sourceLength + 1;
    TStringData* data = Allocate(capacity);
    if (data == nullptr)
        return nullptr;
    std::memcpy(data->Text(), source.Text(), static_cast<size_t>(sourceLength) + 1);
    data->SetByteLength(sourceLength);
    // The Known getters pass on -1 as it is, so copying never triggers a count. The cached pair is
    // not copied; the new record starts again at (0, 0).
    data->SetCharCount(source.KnownCharCount());
    data->SetWalkable(source.KnownWalkable());
    return data;
}

// The record was built by placement new in a malloc block, so it needs an explicit destructor call
// and free; delete would not match.
void TStringData::Free(TStringData* data)
{
    data->~TStringData();
    std::free(data);
}

int32_t TStringData::CountChars() const
{
    const int32_t count = Utf8CountChars(Text());
    mCharCount.store(count, std::memory_order_relaxed);
    return count;
}

int32_t TStringData::MeasureBytes() const
{
    const auto length = static_cast<int32_t>(std::strlen(Text()));
    mByteLength.store(length, std::memory_order_relaxed);
    return length;
}

bool TStringData::IsWalkableBackward() const
{
    int8_t walkable = mWalkable.load(std::memory_order_relaxed);
    // The flag has three states: -1 undecided, 0 no, 1 yes.
    if (walkable < 0) {
        walkable = Utf8IsWalkableBackward(Text()) ? 1 : 0;
        mWalkable.store(walkable, std::memory_order_relaxed);
    }
    return walkable == 1;
}

// The starting point depends on the distance. With a cached index of 100, index 120 walks 20 steps
// forwards, index 60 walks 40 steps back if the text allows it, and index 30 walks from the start.
int32_t TStringData::ByteOffsetOf(uint32_t index) const
{
    if (index == 0)
        return 0;
    const uint64_t cached = mCachedPair.load(std::memory_order_relaxed);
    const uint32_t cachedIndex = static_cast<uint32_t>(cached >> 32);
    const int32_t cachedOffset = static_cast<int32_t>(static_cast<uint32_t>(cached));
    const char* text = Text();

    int32_t offset = 0;
    uint32_t reached = 0;
    if (index >= cachedIndex) {
        offset = cachedOffset;
        reached = cachedIndex;
    } else if (index > cachedIndex / 2 && IsWalkableBackward()) {
        offset = cachedOffset;
        for (reached = cachedIndex; reached > index; --reached) {
            // Moves at least one byte, then on over continuation bytes to the start of the
            // previous code point.
            do {
                --offset;
            } while (offset > 0 && IsContinuation(text[offset]));
        }
    }
    for (; reached < index; ++reached) {
        const int step = Utf8StepLength(text + offset);
        // A step of 0 ends the walk, so an index past the end gives the offset where the text
        // stops.
        if (step == 0)
            break;
        offset += step;
    }

    // Only a walk that reached the index names a real boundary worth remembering. Readers on
    // another thread leave the pair to the record's creator while the record is shared.
    if (reached == index
        && (mOwnerThread == TThreadRegistry::Instance().CurrentThreadIndex() || !IsShared()))
        mCachedPair.store(PackCache(index, offset), std::memory_order_relaxed);
    return offset;
}

void TStringData::InvalidateCacheFrom(int32_t index)
{
    const uint64_t cached = mCachedPair.load(std::memory_order_relaxed);
    // A pair exactly at index survives, because the bytes before it did not move: after an edit at
    // 5, index 5 is kept and 6 is dropped. Zero stands for index 0 at offset 0, which holds for
    // any text.
    if (static_cast<int64_t>(cached >> 32) > index)
        mCachedPair.store(0, std::memory_order_relaxed);
}

// For "aé" with index 2 and offset 3, the walk passes the continuation byte at 2 and returns 1.
// The fallback measures the first index - 1 code points instead.
int32_t PreviousCharOffset(const TStringData& data, int32_t index, int32_t offset)
{
    const char* text = data.Text();
    if (data.IsWalkableBackward()) {
        do {
            --offset;
        } while (offset > 0 && IsContinuation(text[offset]));
        return offset;
    }
    return Utf8ByteCount(index - 1, text);
}

} // namespace LF50
