// TMemoryFile: a read-only stream over a block of memory registered under a name.
#pragma once

#include "core/foundation/tfiledata.h"

namespace LF50 {

class TMemoryFile : public TFileData {
public:
    TMemoryFile() = default;

    // Read opens only. The location is "&" address "," size in decimal (the full pointer
    // width); an address of 0, a missing "," or a size beyond the stream model fails, and so
    // does, with a log line, a location that no name of the file index leads to.
    bool Open(const TString& location, int32_t mode) override;
    void Close() override;
    void UngetLast() override { Seek(-1, kSeekCurrent); }
    // Clamped to 0..size.
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override { return mSize; }
    int32_t Tell() override { return mPosition; }
    // Delivers at most what is left of the block.
    int32_t Read(void* buffer, int32_t count) override;
    // The block is read-only: takes nothing.
    int32_t Write(const void*, int32_t) override { return 0; }
    // True as soon as the position reaches the size.
    bool Eof() override { return mPosition == mSize; }

    // The location text of a block ("&%lu,%lu" of address and size).
    static TString Location(const void* address, size_t size);

private:
    const uint8_t* mData = nullptr;  // not owned
    int32_t mPosition = 0;
    int32_t mSize = 0;
    int32_t mMode = 0;
};

} // namespace LF50
