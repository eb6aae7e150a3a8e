// TSoundDataSource: the decoded 16-bit PCM of one sound file, addressed by byte offset, shared by
// every voice of the sound; the builders that make sources by file type, kept by extension.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/foundation/tmutex.h"
#include "core/foundation/tstring.h"

namespace LF50 {

// Samples are signed 16-bit little-endian, interleaved by channel. Every implementation holds its
// own lock around reads, so voices on the main thread and on the sound thread may share it.
class TSoundDataSource {
public:
    TSoundDataSource() = default;
    virtual ~TSoundDataSource() = default;
    TSoundDataSource(const TSoundDataSource&) = delete;
    TSoundDataSource& operator=(const TSoundDataSource&) = delete;

    // Delivers up to count bytes from the byte offset into destination; 0 at the end.
    virtual int32_t Read(void* destination, uint32_t offset, uint32_t count) = 0;
    // Total decoded bytes (frames x channels x 2).
    virtual uint64_t GetSize() const = 0;
    virtual int32_t GetRate() const = 0;
    virtual int32_t GetChannels() const = 0;
    virtual double GetDuration() const = 0;

protected:
    mutable TMutex mLock;
};

// Makes the data sources of one file type.
class TSoundDataSourceBuilder {
public:
    virtual ~TSoundDataSourceBuilder() = default;
    // The opened source, or null when the file cannot be opened as this type; why then says
    // what stood in the way, for the caller's line.
    virtual std::shared_ptr<TSoundDataSource> Create(const TString& name, bool streaming, TString& why) = 0;
};

// Sets the builder of an extension (without the dot, compared exactly); the builder is not owned
// and must outlive every use. Any thread.
void RegisterSoundDataSourceBuilder(const TString& extension, TSoundDataSourceBuilder* builder);
// The registered extensions in ascending order.
std::vector<TString> SoundDataSourceExtensions();

// A source for the file name: the builder of its extension, else the first builder whose
// extension appended to the name gives an existing file (that builder gets the bare name).
// Null when no builder opens it; why (when given) then says why. Logs nothing: the caller says
// once which file cannot be played.
std::shared_ptr<TSoundDataSource> CreateSoundDataSource(const TString& name, bool streaming, TString* why = nullptr);

} // namespace LF50
