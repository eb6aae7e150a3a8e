// Plain files of the working folder for the content generators, outside the engine's file
// layer (no packs, no logical names): a minimal binary stream over a stream the caller opened,
// and the size, existence and folder tests of a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A binary stream: raw bytes and length-prefixed texts.
class fStream {
public:
    virtual ~fStream() = default;
    // Reads up to count bytes into buffer; answers the bytes read.
    virtual uint32_t Read(void* buffer, uint32_t count) = 0;
    // Writes count bytes; answers the bytes written.
    virtual uint32_t Write(const void* buffer, uint32_t count) = 0;
    // Reads a text written by WriteString into buffer (capacity bytes, at least 1); answers the
    // bytes consumed.
    virtual uint32_t ReadString(char* buffer, size_t capacity) = 0;
    // Writes a NUL-terminated text with its length; answers the bytes written.
    virtual uint32_t WriteString(const char* text) = 0;
};

// A stream over a file the caller opened (OpenFileStream) and closes afterwards: the object
// owns nothing.
class File : public fStream {
public:
    // Reads turn into skips.
    static constexpr uint32_t kSkipReads = 0x4;

    explicit File(FILE* stream, uint32_t flags = 0) : mStream(stream), mFlags(flags) { }

    // With kSkipReads set or without a buffer it moves count bytes forward and answers the new
    // position (-1 as unsigned when the system refuses); else it reads and answers the count.
    uint32_t Read(void* buffer, uint32_t count) override;
    uint32_t Write(const void* buffer, uint32_t count) override;
    // A 32-bit little-endian length L, then the L bytes (the written text's NUL among them). A
    // text longer than the buffer is cut to capacity - 1 bytes and a NUL, the rest skipped, so the
    // next record is read from its start. Answers 4 + L when whole; what was there when short.
    uint32_t ReadString(char* buffer, size_t capacity) override;
    // Length L = text length + 1, then the text and its NUL: 4 + L bytes.
    uint32_t WriteString(const char* text) override;

    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }

    // True when path is a file that opens for reading (a folder is not a file).
    static bool Exists(const char* path);

private:
    FILE* mStream;
    uint32_t mFlags;
};

// The size in bytes of the file at path; 0 when it does not open for reading.
uint64_t FileSize(const char* path);
// True when path's attributes can be read and say it is a folder.
bool IsDirectory(const char* path);
