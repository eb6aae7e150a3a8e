// Pack files: the pack list and the reading of a pack's entry table. The table comes from
// outside, so it is checked against the file's size before any entry is indexed.
#include "core/foundation/tpackfile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/foundation/tdiskfiledata.h"
#include "core/foundation/tfile.h"
#include "core/foundation/tfileindex.h"
#include "core/foundation/tfilelocks.h"
#include "core/foundation/tflatfile.h"
#include "core/foundation/tfolderenumerator.h"
#include "core/foundation/tpath.h"
#include "core/foundation/tlog.h"

namespace LF50 {

namespace {

constexpr int32_t kHeaderSize = 8;
// The smallest entry: length byte, empty name, offset and size.
constexpr int32_t kMinEntrySize = 1 + 4 + 4;

// Pack paths in the order they were accepted; a pack's number is its place here. Guarded by
// the pack lock; never emptied, so pack numbers stay valid for the life of the program.
std::vector<TString>& PackList()
{
    static std::vector<TString> packs;
    return packs;
}

struct TPackEntry {
    TString mName;
    int32_t mOffset;
    int32_t mSize;
};

bool ReadInt32(TFile& file, int32_t& value)
{
    uint8_t bytes[4];
    if (FileDataRead(&file, bytes, 4) != 4)
        return false;
    value = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                 uint32_t{bytes[3]} << 24);
    return true;
}

void Refuse(const TString& packPath, const TString& reason)
{
    LogLine(TString::Format("[LoadPackIndex] Refused pack %s: %s", packPath, reason));
}

// Reads the entry table; false, with the reason logged, when it does not fit the file.
bool ReadEntries(TFile& file, const TString& packPath, std::vector<TPackEntry>& entries)
{
    const int64_t fileSize = FileDataSize(&file);
    char magic[4] = {'X', 'X', 'X', 'X'};
    const int32_t magicBytes = FileDataRead(&file, magic, 4);
    if (magicBytes == 4 && std::memcmp(magic, "CVPK", 4) != 0) {
        Refuse(packPath, "bad magic");
        return false;
    }
    int32_t count = 0;
    if (magicBytes != 4 || !ReadInt32(file, count)) {
        Refuse(packPath, "truncated header");
        return false;
    }
    // Every entry takes at least kMinEntrySize bytes, so a count the file cannot hold is
    // refused before anything is read or allocated.
    if (count < 0 || count > (fileSize - kHeaderSize) / kMinEntrySize) {
        Refuse(packPath, TString::Format("entry count %d runs past the end of the file", count));
        return false;
    }
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        uint8_t length = 0;
        char name[256];
        TPackEntry entry{};
        if (FileDataRead(&file, &length, 1) != 1 || FileDataRead(&file, name, length) != length ||
            !ReadInt32(file, entry.mOffset) || !ReadInt32(file, entry.mSize)) {
            Refuse(packPath, TString::Format("entry %d runs past the end of the file", i));
            return false;
        }
        if (entry.mOffset < 0 || entry.mSize < 0 || int64_t{entry.mOffset} + entry.mSize > fileSize) {
            Refuse(packPath, TString::Format("the data of entry %d lies outside the file", i));
            return false;
        }
        entry.mName = NormalizeLogicalName(TString(name, strnlen(name, length)));
        if (!IsAssetName(entry.mName)) {
            LogLine(TString::Format("[LoadPackIndex] Skipped entry \"%s\" of pack %s: not a name below the assets folder",
                                    entry.mName, packPath));
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

} // namespace

void LoadPackFolder(const TString& folder)
{
    std::vector<TString> packs;
    auto enumerator = TFolderEnumerator::Open(folder);
    TString name;
    bool isFolder = false;
    while (enumerator->Next(name, isFolder)) {
        if (name.Find(".cvp") >= 0)
            packs.push_back(name);
    }
    std::sort(packs.begin(), packs.end());
    for (const TString& pack : packs)
        LoadPackIndex("::assets/" + pack);
}

bool LoadPackIndex(const TString& packPath)
{
    TMutexLock indexLock(FileSystemLock().mIndex);
    TMutexLock packLock(PackLock());
    const int32_t number = static_cast<int32_t>(PackList().size());
    // Entry streams open the pack by this disk path, never back through the index, which the
    // pack's own entries could otherwise redirect.
    const TString location = ResolvePath(packPath, true);
    if (location.IsEmpty())
        return false;
    const char kind = location.CStr()[0];
    if (kind == '@' || kind == '&') {
        Refuse(packPath, "not a file on disk");
        return false;
    }
    auto disk = std::make_unique<TDiskFileData>();
    if (!disk->Open(location, kFileRead))
        return false;
    TFile file;
    file.Reset(std::move(disk));
    std::vector<TPackEntry> entries;
    if (!ReadEntries(file, packPath, entries))
        return false;
    PackList().push_back(location);
    for (const TPackEntry& entry : entries)
        FileIndexStore(entry.mName, TFlatFile::Location(number, entry.mOffset, entry.mSize));
    return true;
}

bool GetPackPath(int32_t number, TString& path)
{
    TMutexLock lock(PackLock());
    if (number < 0 || static_cast<size_t>(number) >= PackList().size())
        return false;
    path = PackList()[static_cast<size_t>(number)];
    return true;
}

} // namespace LF50
