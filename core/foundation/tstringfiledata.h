// TStringFileData: the growable scratch stream opened under the name "buffer:".
#pragma once

#include <memory>

#include "core/foundation/tfiledata.h"

namespace LF50 {

class TStringFileData : public TFileData {
public:
    TStringFileData() = default;

    // Closes first, keeps the mode and clears the end flag; the location is not used.
    bool Open(const TString& location, int32_t mode) override;
    // Releases the bytes; everything back to zero, end flag set.
    void Close() override;
    void UngetLast() override;
    // Clamped to 0..size; a seek past the size leaves the end flag as it was.
    void Seek(int32_t offset, int32_t origin) override;
    // Bytes written so far (the highest position reached).
    int32_t Size() override { return mSize; }
    int32_t Tell() override { return mPosition; }
    // A read past the size delivers what is left and sets the end flag.
    int32_t Read(void* buffer, int32_t count) override;
    // Grows the array when needed: twice the capacity, or twice the capacity plus twice count
    // when that is still too small. 0 when the bytes cannot be had.
    int32_t Write(const void* buffer, int32_t count) override;
    bool Eof() override { return mEnd; }
    // The bytes written (not terminated; Size of them), null before the first write.
    uint8_t* GetBuffer() override { return mBytes.get(); }

    int32_t Capacity() const { return mCapacity; }

private:
    int32_t mMode = 0;
    std::unique_ptr<uint8_t[]> mBytes;
    int32_t mCapacity = 0;
    int32_t mSize = 0;
    int32_t mPosition = 0;
    bool mEnd = true;
};

} // namespace LF50
