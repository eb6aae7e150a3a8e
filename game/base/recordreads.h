// Checked reads of save-record fields: a value a record could never have been written with marks
// the buffer, so that the record is refused whole instead of applied (a NaN alpha would hide a
// window for good, and every later save would keep it).
#pragma once

#include <cmath>
#include <cstdint>

#include "game/base/tbuffer.h"

// A float that must be finite; anything else marks the buffer.
inline float ReadFiniteFloat(TBuffer& buffer)
{
    const float value = buffer.ReadFloat();
    if (!std::isfinite(value))
        buffer.MarkError();
    return value;
}

// A flag byte that must be 0 or 1; anything else marks the buffer.
inline bool ReadFlagByte(TBuffer& buffer)
{
    const uint8_t value = buffer.ReadChar();
    if (value > 1)
        buffer.MarkError();
    return value == 1;
}
