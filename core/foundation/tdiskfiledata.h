// TDiskFileData: a stream on a file of the disk, over the runtime library's buffered files.
#pragma once

#include <cstdio>

#include "core/foundation/tfiledata.h"

namespace LF50 {

class TDiskFileData : public TFileData {
public:
    TDiskFileData() = default;
    ~TDiskFileData() override;

    // Opens the disk path with the mode's text ("rb", "wb", "ab", "rb+"; other modes read).
    // An empty location fails.
    bool Open(const TString& location, int32_t mode) override;
    void Close() override;
    // Pushes the last byte read back into the stream; nothing when no byte is remembered.
    void UngetLast() override;
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override;
    int32_t Tell() override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // The runtime's end-of-file indicator; true when closed.
    bool Eof() override;

    // The runtime's mode text of an open mode.
    static const char* ModeText(int32_t mode);

private:
    FILE* mFile = nullptr;
    int mLastByte = -1;  // the last byte read, -1 when none
    // A file opened to read: its size taken once at open, since measuring it by seeking drops
    // the stream's buffer. -1 when the size can change or was not known.
    int32_t mReadSize = -1;
};

} // namespace LF50
