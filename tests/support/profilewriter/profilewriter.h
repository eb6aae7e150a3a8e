// What the profile writer puts into its blobs, shared with the kill test that checks them.
#pragma once

#include <cstdint>

// The bytes after the counter in the blob of that counter: 3000 to 11999, over several pages.
inline int32_t ProfileWriterFillLength(int32_t counter)
{
    return 3000 + static_cast<int32_t>((static_cast<int64_t>(counter) * 7919) % 9000);
}
