// The in-memory data source.
#include "core/media/tmemdatasource.h"

#include <algorithm>
#include <cstring>

namespace LF50 {

TMemDataSource::TMemDataSource(const std::shared_ptr<TSoundDataSource>& source)
{
    TMutexLock hold(mLock);
    if (!source)
        return;
    mChannels = source->GetChannels();
    mRate = source->GetRate();
    mDuration = source->GetDuration();
    mBytes.resize(static_cast<uint32_t>(source->GetSize()));
    const int32_t got = mBytes.empty() ? 0 : source->Read(mBytes.data(), 0, static_cast<uint32_t>(mBytes.size()));
    // A source that delivers less than it announced keeps only what it delivered.
    mBytes.resize(static_cast<size_t>(std::max(got, 0)));
}

int32_t TMemDataSource::Read(void* destination, uint32_t offset, uint32_t count)
{
    TMutexLock hold(mLock);
    if (offset >= mBytes.size())
        return 0;
    const size_t bytes = std::min<size_t>(count, mBytes.size() - offset);
    std::memcpy(destination, mBytes.data() + offset, bytes);
    return static_cast<int32_t>(bytes);
}

} // namespace LF50
