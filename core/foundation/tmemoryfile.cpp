// TMemoryFile: reads a registered block in place; its location carries the block's address.
#include "core/foundation/tmemoryfile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/foundation/tfileindex.h"
#include "core/foundation/tlog.h"

namespace LF50 {

// Addresses are written and read back as unsigned long, which holds a pointer here.
static_assert(sizeof(unsigned long) >= sizeof(uintptr_t), "an address must fit unsigned long");

// Serves reads straight from a block of memory named by a text such as "&4096,16", meaning address
// 4096 and size 16. Location writes that text and Open parses it back, accepting it only when it
// names a registered block. Open closes first, so a refused location leaves an empty stream
// without a data pointer. Read and Seek share one position, kept within 0 and the size. The block
// is not owned and must outlive the reads.
TString TMemoryFile::Location(const void* address, size_t size)
{
    return TString::Printf("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)),
                           static_cast<unsigned long>(size));
}

bool TMemoryFile::Open(const TString& location, int32_t mode)
{
    Close();
    mMode = mode;
    if (mode >= kFileWrite)
        return false;
    const char* text = location.CStr();
    if (text[0] != '&')
        return false;
    char* end = nullptr;
    const unsigned long address = std::strtoul(text + 1, &end, 10);
    // strtoul gives 0 when no digits follow, so "&,8" is refused here just like "&0,8".
    if (address == 0)
        return false;
    const char* comma = std::strchr(text, ',');
    if (comma == nullptr) {
        Close();
        return false;
    }
    const unsigned long size = std::strtoul(comma + 1, nullptr, 10);
    // Size and position are int32_t, so a larger block could not be tracked.
    if (size > static_cast<unsigned long>(std::numeric_limits<int32_t>::max()))
        return false;
    // The address comes back from text: only a block the engine registered is read.
    if (!IsRegisteredMemoryBlock(location)) {
        LogLine(TString::Format("[TMemoryFile::Open] Refused %s: no registered memory file is there", location));
        return false;
    }
    mData = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    mSize = static_cast<int32_t>(size);
    mPosition = 0;
    return true;
}

void TMemoryFile::Close()
{
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
}

void TMemoryFile::Seek(int32_t offset, int32_t origin)
{
    const std::optional<int64_t> target = SeekTarget(mPosition, mSize, offset, origin);
    if (target)
        mPosition = static_cast<int32_t>(std::clamp<int64_t>(*target, 0, mSize));
}

int32_t TMemoryFile::Read(void* buffer, int32_t count)
{
    if (mData == nullptr || buffer == nullptr || count <= 0)
        return 0;
    // With size 10 and position 8, a request for 5 copies 2 and leaves the position at 10.
    count = std::min(count, mSize - mPosition);
    if (count <= 0)
        return 0;
    std::memcpy(buffer, mData + mPosition, static_cast<size_t>(count));
    mPosition += count;
    return count;
}

} // namespace LF50
