// The plain baseline of the record benchmarks: the same bytes written four at a time into a
// reused byte store and read back out four at a time, as a writer and a reader of as many 32-bit
// fields would at least do. Memory only: a file baseline would time the kernel's page cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace WispBench {

// Writes bytes into store field by field, then reads them back into fields; true when every
// byte came back.
inline bool CopyFieldsThroughMemory(const uint8_t* bytes, size_t size, std::vector<uint8_t>& store,
                                    std::vector<uint32_t>& fields)
{
    const size_t count = (size + 3) / 4;
    store.clear();
    for (size_t i = 0; i < count; ++i) {
        uint32_t field = 0;
        std::memcpy(&field, bytes + i * 4, i * 4 + 4 <= size ? 4 : size - i * 4);
        const size_t at = store.size();
        store.resize(at + 4);
        std::memcpy(store.data() + at, &field, 4);
    }
    fields.resize(count);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(&fields[i], store.data() + i * 4, 4);
    return count == 0 || std::memcmp(fields.data(), bytes, size) == 0;
}

} // namespace WispBench
