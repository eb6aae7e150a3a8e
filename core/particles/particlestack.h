// The record and operand stack that compiled particle streams run on: a particle's record
// seen as its members, and a stack of 1-to-4-float values. Every read and write is checked
// against the record's and the stack's bounds.
#pragma once

#include <array>
#include <cstdint>

namespace LF50 {

class MtRandom;
class TParticleFunction;

// What the functions of a stream may ask of the system that runs it.
class TParticleHost {
public:
    virtual ~TParticleHost() = default;
    // The data source of a negative member base (-1 is the first), null when there is none.
    virtual TParticleFunction* GetDataSource(int16_t base) const = 0;
    virtual MtRandom& GetRandom() const = 0;
};

// Runs of floats laid out back to back: slot i covers data[offset(i)] .. + size(i) - 1.
class TParticleSlots {
public:
    static constexpr int32_t kMaxSlots = 255;

    // Lays the slots over data with the given sizes (at most kMaxSlots of them).
    void Lay(float* data, const uint8_t* sizes, int32_t count);

    // Moves the same layout over another record.
    void SetData(float* data) { mData = data; }

    float* Data() const { return mData; }
    int32_t Count() const { return mCount; }
    int32_t Size(int32_t slot) const { return mSizes[slot]; }
    int32_t Offset(int32_t slot) const { return mOffsets[slot]; }
    // Floats covered by all slots.
    int32_t FloatCount() const { return mOffsets[mCount]; }
    // The slot starting at float index, -1 when none does.
    int32_t SlotAt(int32_t index) const;

private:
    float* mData = nullptr;
    const uint8_t* mSizes = nullptr;
    std::array<int32_t, kMaxSlots + 1> mOffsets{};
    int32_t mCount = 0;
};

// The particle a stream runs for: its record laid out as the system's members.
struct TParticleContext {
    TParticleSlots record;
    // Milliseconds of the running update; 0 while the particle is being born.
    uint32_t elapsed = 0;
    bool alive = true;
};

class TParticleValueStack {
public:
    static constexpr int32_t kMaxEntries = 255;
    static constexpr int32_t kMaxFloats = 1020;
    static constexpr int32_t kMaxComponents = 4;

    explicit TParticleValueStack(const TParticleHost& host) : mHost(host) { }

    const TParticleHost& Host() const { return mHost; }

    // Empties the stack for the next particle.
    void Reset();
    // Writes an entry of n (1..4) floats at top and moves top past it; false (nothing
    // written) when n is out of range or the stack is full.
    bool Push(const float* values, int32_t n);

    int32_t Top() const { return mTop; }
    int32_t Height() const { return mHeight; }
    int32_t ArgumentCount() const { return mArgumentCount; }
    void SetTop(int32_t top) { mTop = top; }
    void SetHeight(int32_t height) { mHeight = height; }
    void SetArgumentCount(int32_t count) { mArgumentCount = count; }

    // Argument i of the running operation (entry top + i): its size, 0 when there is no
    // such argument, and its first float.
    int32_t ArgumentSize(int32_t i) const;
    const float* Argument(int32_t i) const;
    // The first component of argument i; false when there is no such argument.
    bool Number(int32_t i, float& value) const;
    // Argument i when it has exactly one component.
    bool Scalar(int32_t i, float& value) const;

private:
    const TParticleHost& mHost;
    std::array<float, kMaxFloats> mData{};
    std::array<uint8_t, kMaxEntries> mSizes{};
    std::array<int32_t, kMaxEntries + 1> mOffsets{};
    int32_t mTop = 0;
    int32_t mHeight = 0;
    int32_t mArgumentCount = 0;
};

} // namespace LF50
