// Debug information out of precompiled Lua 5.1 chunks: a bounds-checked walk over the dump
// format that copies the code and the constants and writes empty debug sections.
#include "core/script/luachunkstrip.h"

#include <cstdint>
#include <utility>

namespace LF50 {
namespace {

constexpr std::size_t kHeaderBytes = 12;
constexpr unsigned char kVersion = 0x51;
constexpr unsigned char kFormat = 0;
// Lua forbids deeper nesting of functions long before this.
constexpr int kMaxNesting = 250;

// Type tags of constants in Lua 5.1. The gap at 2 is light userdata, which no compiled constant
// can be.
enum : unsigned char { kNil = 0, kBoolean = 1, kNumber = 3, kString = 4 };

// One forward pass: mAt moves through mIn while mOut grows. Copy moves and emits, Skip and Read
// move and emit nothing, and Write emits without moving, so a field is dropped by passing over it
// and writing a zero size or count in its place. After a failure mOut may hold a partial chunk; it
// counts only when Run answers true.
class TChunkStripper {
public:
    TChunkStripper(std::string_view chunk, std::string& out) : mIn(chunk), mOut(out) {}

    bool Run()
    {
        if (mIn.size() < kHeaderBytes || mIn.compare(0, 4, "\x1bLua") != 0 ||
            static_cast<unsigned char>(mIn[4]) != kVersion || mIn[5] != kFormat)
            return false;
        mLittleEndian = mIn[6] == 1;
        mIntBytes = static_cast<unsigned char>(mIn[7]);
        mSizeBytes = static_cast<unsigned char>(mIn[8]);
        mInstructionBytes = static_cast<unsigned char>(mIn[9]);
        mNumberBytes = static_cast<unsigned char>(mIn[10]);
        // Other widths are refused, so that every integer field fits the uint64_t that Read builds
        // and none is zero bytes wide.
        if (!IsWordSize(mIntBytes) || !IsWordSize(mSizeBytes) || !IsWordSize(mInstructionBytes) ||
            !IsWordSize(mNumberBytes))
            return false;
        mOut.assign(mIn.substr(0, kHeaderBytes));
        mAt = kHeaderBytes;
        return Function(0) && mAt == mIn.size();
    }

private:
    static bool IsWordSize(unsigned bytes) { return bytes == 1 || bytes == 2 || bytes == 4 || bytes == 8; }

    bool Function(int nesting)
    {
        // Each nested function is one more native call, so the limit bounds the stack this walk
        // can use. The main function has nesting 0.
        if (nesting > kMaxNesting)
            return false;
        // Source name: dropped (an absent string is written as size 0).
        uint64_t sourceBytes = 0;
        if (!Read(mSizeBytes, sourceBytes) || !Skip(sourceBytes))
            return false;
        Write(mSizeBytes, 0);
        // Lines defined, the four byte fields, the code.
        uint64_t codeCount = 0;
        // With 4-byte ints the fixed part is 2 * 4 + 4 = 12 bytes. The operands run left to right,
        // which is also the order of the fields in the dump.
        if (!Copy(2 * mIntBytes + 4) || !ReadCount(codeCount) || !Copy(codeCount * mInstructionBytes))
            return false;
        // Constants.
        uint64_t constants = 0;
        if (!ReadCount(constants))
            return false;
        for (uint64_t i = 0; i < constants; ++i) {
            if (mAt >= mIn.size())
                return false;
            const auto type = static_cast<unsigned char>(mIn[mAt]);
            if (!Copy(1))
                return false;
            bool ok = true;
            switch (type) {
            case kNil:
                break;
            case kBoolean:
                ok = Copy(1);
                break;
            case kNumber:
                ok = Copy(mNumberBytes);
                break;
            case kString: {
                uint64_t bytes = 0;
                // Read emits nothing, so the length is written again before the text. Dumped
                // lengths include the closing zero byte: "abc" has length 4 and the empty string
                // 1, which keeps it apart from an absent string of size 0.
                ok = Read(mSizeBytes, bytes) && (Write(mSizeBytes, bytes), Copy(bytes));
                break;
            }
            default:
                // The size of an unknown constant is unknown too, so the walk cannot go on.
                return false;
            }
            if (!ok)
                return false;
        }
        uint64_t functions = 0;
        if (!ReadCount(functions))
            return false;
        for (uint64_t i = 0; i < functions; ++i) {
            if (!Function(nesting + 1))
                return false;
        }
        // Debug sections: line information, locals (name, start, end), upvalue names.
        uint64_t lines = 0;
        if (!Read(mIntBytes, lines) || !Skip(lines * mIntBytes))
            return false;
        uint64_t locals = 0;
        if (!Read(mIntBytes, locals))
            return false;
        // The count needs no bound of its own: each pass consumes bytes, so an excessive count
        // ends at the first read past the end.
        for (uint64_t i = 0; i < locals; ++i) {
            uint64_t nameBytes = 0;
            if (!Read(mSizeBytes, nameBytes) || !Skip(nameBytes) || !Skip(2 * mIntBytes))
                return false;
        }
        uint64_t upvalues = 0;
        if (!Read(mIntBytes, upvalues))
            return false;
        for (uint64_t i = 0; i < upvalues; ++i) {
            uint64_t nameBytes = 0;
            if (!Read(mSizeBytes, nameBytes) || !Skip(nameBytes))
                return false;
        }
        // Zero counts for lines, locals and upvalue names: 12 bytes with 4-byte ints.
        for (int section = 0; section < 3; ++section)
            Write(mIntBytes, 0);
        return true;
    }

    // An unsigned field of the chunk's byte order.
    bool Read(unsigned bytes, uint64_t& value)
    {
        // mAt never passes mIn.size(), so the subtraction cannot wrap.
        if (mIn.size() - mAt < bytes)
            return false;
        value = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            // Most significant byte first: little-endian 34 12 is taken as 0x12, then 0x34, giving
            // 0x1234.
            const unsigned at = mLittleEndian ? bytes - 1 - i : i;
            value = value << 8 | static_cast<unsigned char>(mIn[mAt + at]);
        }
        mAt += bytes;
        return true;
    }

    // A count written as int and copied: no more items than bytes left.
    bool ReadCount(uint64_t& count)
    {
        const std::size_t at = mAt;
        if (!Read(mIntBytes, count) || count > mIn.size())
            return false;
        mOut.append(mIn.substr(at, mIntBytes));
        return true;
    }

    void Write(unsigned bytes, uint64_t value)
    {
        for (unsigned i = 0; i < bytes; ++i) {
            const unsigned shift = 8 * (mLittleEndian ? i : bytes - 1 - i);
            mOut.push_back(static_cast<char>(value >> shift & 0xff));
        }
    }

    bool Skip(uint64_t bytes)
    {
        // Compared with what is left rather than added to mAt, since a huge length could wrap the
        // sum.
        if (mIn.size() - mAt < bytes)
            return false;
        mAt += bytes;
        return true;
    }

    bool Copy(uint64_t bytes)
    {
        const std::size_t at = mAt;
        if (!Skip(bytes))
            return false;
        mOut.append(mIn.substr(at, bytes));
        return true;
    }

    std::string_view mIn;
    std::string& mOut;
    std::size_t mAt = 0;
    bool mLittleEndian = true;
    unsigned mIntBytes = 4;
    unsigned mSizeBytes = 8;
    unsigned mInstructionBytes = 4;
    unsigned mNumberBytes = 8;
};

} // namespace

bool StripLuaChunk(std::string_view chunk, std::string& stripped)
{
    // Built apart from stripped, so a failure leaves the caller's string as it was, and chunk may
    // even view stripped's own bytes.
    std::string out;
    if (!TChunkStripper(chunk, out).Run())
        return false;
    stripped = std::move(out);
    return true;
}

} // namespace LF50
