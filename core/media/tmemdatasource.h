// TMemDataSource: the decoded samples of another source, copied into memory once.
#pragma once

#include <memory>
#include <vector>

#include "core/media/tsounddatasource.h"

namespace LF50 {

class TMemDataSource : public TSoundDataSource {
public:
    // Decodes the whole of the other source (at most 4 GiB) with one read from offset 0.
    explicit TMemDataSource(const std::shared_ptr<TSoundDataSource>& source);

    int32_t Read(void* destination, uint32_t offset, uint32_t count) override;
    uint64_t GetSize() const override { return mBytes.size(); }
    int32_t GetRate() const override { return mRate; }
    int32_t GetChannels() const override { return mChannels; }
    double GetDuration() const override { return mDuration; }

private:
    std::vector<uint8_t> mBytes;
    int32_t mChannels = 0;
    int32_t mRate = 0;
    double mDuration = 0.0;
};

} // namespace LF50
