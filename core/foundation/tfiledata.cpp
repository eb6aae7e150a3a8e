// Seek arithmetic shared by the in-memory streams.
#include "core/foundation/tfiledata.h"

namespace LF50 {

std::optional<int64_t> SeekTarget(int32_t position, int32_t size, int32_t offset, int32_t origin)
{
    switch (origin) {
    case kSeekCurrent:
        return int64_t{position} + offset;
    case kSeekStart:
        return int64_t{offset};
    case kSeekEnd:
        return int64_t{size} + offset;
    default:
        return std::nullopt;
    }
}

} // namespace LF50
