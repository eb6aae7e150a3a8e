// Helpers of the progress-save tests, the game's and the saver's: the game on a profile store of
// its own, the bytes a buffer holds, and the bytes a record is expected to hold.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/base/tbuffer.h"
#include "tests/support/gamesupport.h"

namespace LF50 {
class TWindowManager;
} // namespace LF50

namespace WispTest {

// The bytes written to a buffer so far.
std::vector<uint8_t> WrittenBytes(const TBuffer& buffer);
// Appends a little-endian word, or a string as its length word and bytes.
void AppendWord(std::vector<uint8_t>& out, int32_t value);
void AppendText(std::vector<uint8_t>& out, const std::string& text);

// The bytes a blob is expected to hold, appended field by field (little-endian, strings as their
// length word and bytes). TSelf is the record builder that adds its own fields.
template <class TSelf>
class TBlobBytesOf {
public:
    TSelf& Word(int32_t value)
    {
        AppendWord(mBytes, value);
        return Self();
    }
    TSelf& Byte(uint8_t value)
    {
        mBytes.push_back(value);
        return Self();
    }
    TSelf& Text(const std::string& text)
    {
        AppendText(mBytes, text);
        return Self();
    }
    TSelf& Double(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            mBytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
        return Self();
    }
    // A nested buffer: its length word, then its bytes.
    TSelf& Nested(const TBlobBytesOf& inner)
    {
        Word(static_cast<int32_t>(inner.mBytes.size()));
        mBytes.insert(mBytes.end(), inner.mBytes.begin(), inner.mBytes.end());
        return Self();
    }
    size_t Size() const { return mBytes.size(); }

    std::vector<uint8_t> mBytes;

private:
    TSelf& Self() { return static_cast<TSelf&>(*this); }
};

class TBlobBytes : public TBlobBytesOf<TBlobBytes> { };

// A game whose windows are saved: the program's window types named, more registered by
// registerTypes when given, then the game made. Null (noted by the caller) when it is not made.
class TSaveGameTest : public TGameTest {
protected:
    TGame* MakeSaveGame(std::initializer_list<const char*> windowTypes,
                        const std::function<void(LF50::TWindowManager&)>& registerTypes = nullptr);
    // Forgets the save buffer; then the game's test and singletons end.
    void TearDown() override;
};

// A game on a profile store of its own, as the programs' start-up makes it.
class TProgressGameTest : public TSaveGameTest {
protected:
    // The profile store on the profiles of userFolder (temporary files under tempFolder), with the
    // player "Ada" when it has no player, the program's window types named, more registered by
    // registerTypes when given, and the game with its globals registered and the engine's own
    // globals kept out of the saves. Null (nothing noted) when one of them fails.
    TGame* SetUpProgressGame(const std::string& userFolder, const std::string& tempFolder,
                             std::initializer_list<const char*> windowTypes,
                             const std::function<void(LF50::TWindowManager&)>& registerTypes = nullptr);
    // Forgets what a save or a load leaves behind: the names kept out, the profile store and the
    // variables; then the save game's test ends.
    void TearDown() override;
};

} // namespace WispTest
