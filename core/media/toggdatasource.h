// TOggDataSource: an Ogg Vorbis file decoded on demand, streamed from its open file or decoded from
// its compressed bytes held in memory; RegisterOggDataSource makes it the builder of "ogg".
#pragma once

#include <cstdint>
#include <memory>

#include "core/media/tsounddatasource.h"

struct OggVorbis_File;

namespace LF50 {

class TOggDataSource : public TSoundDataSource {
public:
    TOggDataSource();
    ~TOggDataSource() override;

    // Opens the file (the name, else the name with ".ogg" appended): streaming keeps the file
    // open, otherwise its compressed bytes are read into memory. False when the file does not
    // open or is not Ogg Vorbis; why (when given) then says which. Logs nothing.
    bool Open(const TString& name, bool streaming, TString* why = nullptr);

    // Seeks the decoder only when the offset is not where the last read ended; whole frames only.
    int32_t Read(void* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() const override { return mSize; }
    int32_t GetRate() const override { return mRate; }
    int32_t GetChannels() const override { return mChannels; }
    double GetDuration() const override { return mDuration; }

private:
    void Clear();

    int32_t mRate = 0;
    int32_t mChannels = 0;
    double mDuration = 0.0;
    uint64_t mSize = 0;
    std::unique_ptr<OggVorbis_File> mDecoder; // set while a stream is open
    uint64_t mPosition = 0;                   // byte offset the decoder delivers next
};

// Registers the Ogg Vorbis builder for "ogg" (once, at start-up).
void RegisterOggDataSource();

} // namespace LF50
