// The input bytes of a fuzz target read as a stream: bytes past the end read 0, and numbers are
// mostly small pixels, sometimes NaN, infinities or values at the edge of float.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

class TFuzzBytes {
public:
    TFuzzBytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Next() { return mPos < mSize ? mData[mPos++] : 0; }
    bool Empty() const { return mPos >= mSize; }

    // Mostly small whole and fractional pixels, sometimes a value at the edge of float.
    double Number()
    {
        const uint8_t kind = Next();
        switch (kind % 16) {
        case 0:
            return std::numeric_limits<double>::quiet_NaN();
        case 1:
            return std::numeric_limits<double>::infinity();
        case 2:
            return -std::numeric_limits<double>::infinity();
        case 3:
            return (kind & 0x10) ? 1e300 : -1e300;
        case 4:
            return (kind & 0x10) ? 1e-300 : 1e-4;
        case 5:
            return (kind & 0x10) ? 3.0e7 : 0.001;
        case 6: {
            // Near a previous value: welding and slop thresholds.
            const auto step = static_cast<int8_t>(Next());
            return static_cast<double>(step) * 0.0005;
        }
        default: {
            const auto whole = static_cast<int16_t>(Next() | Next() << 8);
            return static_cast<double>(whole) / ((kind & 0x80) ? 16.0 : 1.0);
        }
        }
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};
