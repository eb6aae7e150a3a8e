// TFlatFile: a read-only stream over one entry of a pack file.
#pragma once

#include "core/foundation/tfile.h"

namespace LF50 {

class TFlatFile : public TFileData {
public:
    TFlatFile();

    // The location is "@" pack number ":" offset "," size in decimal. Opens a private disk
    // stream of that pack by its disk path (whatever the mode) and positions it at the entry; a
    // number that names no loaded pack, or a pack that cannot be opened, fails.
    bool Open(const TString& location, int32_t mode) override;
    void Close() override;
    void UngetLast() override;
    // Clamped to 0..size; a seek past the size leaves the end flag as it was.
    void Seek(int32_t offset, int32_t origin) override;
    int32_t Size() override { return mSize; }
    int32_t Tell() override { return mPosition; }
    // A read past the entry delivers what is left and sets the end flag.
    int32_t Read(void* buffer, int32_t count) override;
    // A pack entry is read-only: takes nothing.
    int32_t Write(const void*, int32_t) override { return 0; }
    bool Eof() override { return mEnd; }

    // The location text of a pack entry.
    static TString Location(int32_t packNumber, int32_t offset, int32_t size);

private:
    // Puts the pack stream at the entry's current position.
    void PositionPack();

    TFile mPack;
    int32_t mMode = 0;
    int32_t mOffset = 0;
    int32_t mSize = 0;
    int32_t mPosition = 0;
    bool mEnd = false;
};

} // namespace LF50
