// Fuzz target: bytes read as the inventory's record (the items text and the slot entries). A
// failed read must leave both lists empty; a good one is written again and must read back the
// same, and the items text alone must round-trip through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/foundation/tstring.h"
#include "game/base/tbuffer.h"
#include "game/scene/inventoryrecord.h"

namespace {

// Order counts: items are compared index by index, so the same items in another order are a
// mismatch. The size test comes first, which keeps b[i] in range.
bool SameItems(const std::vector<TSavedItem>& a, const std::vector<TSavedItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TSavedItem& x = a[i];
        const TSavedItem& y = b[i];
        if (x.mName != y.mName || x.mX != y.mX || x.mY != y.mY || x.mWidth != y.mWidth || x.mHeight != y.mHeight ||
            x.mImage != y.mImage || x.mAnimation != y.mAnimation || x.mStart != y.mStart ||
            x.mOnBeginDrag != y.mOnBeginDrag || x.mOnEndDrag != y.mOnEndDrag)
            return false;
    }
    return true;
}

// Offsets are compared only for carried entries, because the record holds them only for those; for
// the rest a difference in mOffsetX or mOffsetY is ignored.
bool SameEntries(const std::vector<TSavedEntry>& a, const std::vector<TSavedEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].mName != b[i].mName || a[i].mCarried != b[i].mCarried ||
            (a[i].mCarried && (a[i].mOffsetX != b[i].mOffsetX || a[i].mOffsetY != b[i].mOffsetY)))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cap of 65536 bytes also keeps the casts of size to int32_t below exact.
    if (size > (1u << 16))
        return 0;
    // The text reader alone, on the raw bytes.
    std::vector<TSavedItem> items;
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    // A text that reads need not come back byte for byte: the items are compared after a second
    // read, not the text. A text that fails must leave no items behind.
    if (ReadSavedItems(raw, items)) {
        std::string written;
        for (const TSavedItem& item : items)
            AppendSavedItem(written, item);
        std::vector<TSavedItem> again;
        if (!ReadSavedItems(written, again) || !SameItems(items, again))
            std::abort();
    } else if (!items.empty()) {
        std::abort();
    }

    // The whole record.
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    std::vector<TSavedEntry> entries;
    bool dropped = false;
    // items may still be filled from the text pass above, so on failure the check also proves that
    // the reader clears what the caller passed in.
    if (!ReadInventoryRecord(input, items, entries, dropped)) {
        if (!items.empty() || !entries.empty())
            std::abort();
        return 0;
    }
    std::string text;
    for (const TSavedItem& item : items)
        AppendSavedItem(text, item);
    // Written by hand in the order the reader takes: items text, entry count, then for each entry
    // its name, its carried flag and, if carried, two ints. Two entries with one carried give two
    // names, two flags and one pair of offsets.
    TBuffer saved;
    saved.WriteString(LF50::TString(text.data(), text.size()));
    saved.WriteInt(static_cast<int32_t>(entries.size()));
    for (const TSavedEntry& entry : entries) {
        saved.WriteString(LF50::TString(entry.mName.data(), entry.mName.size()));
        saved.WriteBool(entry.mCarried);
        if (entry.mCarried) {
            saved.WriteInt(entry.mOffsetX);
            saved.WriteInt(entry.mOffsetY);
        }
    }
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    std::vector<TSavedItem> items2;
    std::vector<TSavedEntry> entries2;
    if (!ReadInventoryRecord(again, items2, entries2, dropped) || !SameItems(items, items2) ||
        !SameEntries(entries, entries2))
        std::abort();
    return 0;
}
