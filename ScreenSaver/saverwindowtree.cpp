// The saver's window-tree saves: the record, the capture and apply walks and the block.
#include "ScreenSaver/saverwindowtree.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

#include "ScreenSaver/savergameitem.h"
#include "ScreenSaver/savergameitemex.h"
#include "core/foundation/tlog.h"
#include "core/gui/ttext.h"
#include "core/gui/twindow.h"
#include "game/core/tgame.h"
#include "game/core/windowtreesave.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace Saver {

namespace {

// The smallest record: two empty strings, two flag bytes, four words and the has-data byte.
constexpr int32_t kSaverWinStateMinBytes = 4 + 4 + 1 + 1 + 4 * 4 + 1;
// A record's fixed part after its names: flags, position, counters and the has-data byte.
constexpr int32_t kSaverRecordFixedBytes = 1 + 1 + 4 * 4 + 1;

bool IsSaverTextWindow(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TText::GetClassId());
}

int32_t SaverRecordWord(const uint8_t* in)
{
    return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
                                static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24);
}

uint8_t* PutSaverRecordWord(uint8_t* out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    out[0] = static_cast<uint8_t>(bits);
    out[1] = static_cast<uint8_t>(bits >> 8);
    out[2] = static_cast<uint8_t>(bits >> 16);
    out[3] = static_cast<uint8_t>(bits >> 24);
    return out + 4;
}

// The bytes of a block's records, read with a bounds check per field and no call per byte: a
// read past the end stops the reading for good.
class TSaverRecordCursor {
public:
    TSaverRecordCursor(const uint8_t* bytes, int32_t size) : mAt(bytes), mLeft(size) { }

    bool IsGood() const { return mGood; }
    int32_t GetLeft() const { return mLeft; }

    const uint8_t* Take(int32_t count)
    {
        if (!mGood || count < 0 || count > mLeft) {
            mGood = false;
            return nullptr;
        }
        const uint8_t* at = mAt;
        mAt += count;
        mLeft -= count;
        return at;
    }
    int32_t Word()
    {
        const uint8_t* in = Take(4);
        return in != nullptr ? SaverRecordWord(in) : 0;
    }
    // A length and its bytes, in place; empty when short or of length 0.
    std::string_view Text()
    {
        const int32_t length = Word();
        const uint8_t* in = Take(length);
        if (!mGood || length == 0)
            return {};
        return {reinterpret_cast<const char*>(in), static_cast<size_t>(length)};
    }

private:
    const uint8_t* mAt;
    int32_t mLeft;
    bool mGood = true;
};

// Reads one record in place; false when it is short or damaged.
bool ReadSaverRecord(TSaverRecordCursor& in, TSavedWinState& record)
{
    record.mName = in.Text();
    record.mParentName = in.Text();
    const uint8_t* fixed = in.Take(kSaverRecordFixedBytes);
    if (!in.IsGood())
        return false;
    record.mVisible = fixed[0] != 0;
    record.mInInventory = fixed[1] != 0;
    record.mLeft = SaverRecordWord(fixed + 2);
    record.mTop = SaverRecordWord(fixed + 6);
    record.mVisitIndex = SaverRecordWord(fixed + 10);
    record.mDuplicateIndex = SaverRecordWord(fixed + 14);
    record.mHasData = fixed[18] != 0;
    if (!TWinStateFields::IsSavedPosition(record.mLeft, record.mTop))
        return false;
    if (record.mHasData) {
        const int32_t length = in.Word();
        const uint8_t* bytes = in.Take(length);
        if (!in.IsGood())
            return false;
        if (length > 0)
            record.mData = {reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)};
    }
    return true;
}

// Reads records from the buffer's position in one batch; false (buffer marked) when one of them
// is short or damaged, else the position is moved past them.
bool ReadSaverRecords(TBuffer& in, TSavedWinState* records, size_t count)
{
    const int32_t start = in.GetPosition();
    const int32_t left = in.GetBytesLeft();
    TSaverRecordCursor cursor(in.ReadSpan(left), left);
    for (size_t i = 0; i < count; ++i) {
        if (!ReadSaverRecord(cursor, records[i])) {
            in.MarkError();
            return false;
        }
    }
    in.SetPosition(start + left - cursor.GetLeft());
    return !in.HasError();
}

// Reads a block's head and records in place, applying and logging nothing.
bool ReadSaverWindowTree(TBuffer& in, bool readRootVisible, int32_t& version, bool& visible,
                         std::vector<TSavedWinState>& records)
{
    version = in.ReadInt();
    if (!IsWindowTreeVersion(version))
        return false;
    visible = readRootVisible ? in.ReadBool() : false;
    const int32_t count = in.ReadInt();
    if (count < 0 || count > in.GetBytesLeft() / kSaverWinStateMinBytes)
        in.MarkError();
    if (in.HasError())
        return false;
    records.resize(static_cast<size_t>(count));
    return ReadSaverRecords(in, records.data(), records.size());
}

// A name read in place as a string; the null string for an empty one, as a string read gives.
TString SavedTextOf(std::string_view text)
{
    return text.empty() ? TString() : TString::FromView(text);
}

// The names as the records compare them: equal lengths and equal text.
bool SameSavedText(std::string_view saved, const TString& text)
{
    return saved.size() == static_cast<size_t>(text.ByteLength()) &&
           (saved.empty() || std::strncmp(saved.data(), text.CStr(), saved.size()) == 0);
}

bool RecordMatches(const TSavedWinState& state, const TString& name, const TString& parentName,
                   int32_t duplicateIndex)
{
    return SameSavedText(state.mName, name) && (SameSavedText(state.mParentName, parentName) || state.mInInventory) &&
           state.mDuplicateIndex == duplicateIndex;
}

TSavedWinState* FindSaverRecord(std::vector<TSavedWinState>& states, const TSaverTreeSpider& spider,
                                const TString& name, const TString& parentName)
{
    const int32_t duplicateIndex = spider.GetDuplicateIndex();
    return FindSavedRecord(states, spider.GetVisitIndex(), [&](const auto& state) {
        return RecordMatches(state, name, parentName, duplicateIndex);
    });
}

// A nested scene comes back hidden: the script shows it when it is wanted.
bool IsSavedVisible(TWindow* window)
{
    // The record keeps no alpha: an item faded out or fading out (a lifted dark area) comes back
    // hidden, not whole.
    if (const auto* item = dynamic_cast<const Saver::TGameItem*>(window)) {
        const TAlphaMorph& morph = item->GetAlphaMorph();
        if (item->GetAlpha() <= 0.0f || (morph.mActive && morph.mTarget <= 0.0f))
            return false;
    }
    return AsImageWindow(window) == nullptr && window->HasFlags(TWindow::kFlagVisible) && !IsGoingHidden(window);
}

// Name, owner name, visible, in-inventory, position, the two counters and the has-data byte, in
// one reservation.
void WriteSaverRecordHead(TBuffer& out, const TString& name, const TString& parentName, bool visible,
                          bool inInventory, int32_t left, int32_t top, int32_t visitIndex, int32_t duplicateIndex,
                          bool hasData)
{
    const int32_t nameLength = name.ByteLength();
    const int32_t parentLength = parentName.ByteLength();
    const int64_t size = 4 + static_cast<int64_t>(nameLength) + 4 + parentLength + kSaverRecordFixedBytes;
    if (size > INT32_MAX) {
        out.MarkError();
        return;
    }
    uint8_t* at = out.WriteSpan(static_cast<int32_t>(size));
    if (at == nullptr)
        return;
    at = PutSaverRecordWord(at, nameLength);
    std::memcpy(at, name.CStr(), static_cast<size_t>(nameLength));
    at = PutSaverRecordWord(at + nameLength, parentLength);
    std::memcpy(at, parentName.CStr(), static_cast<size_t>(parentLength));
    at += parentLength;
    *at++ = visible ? 1 : 0;
    *at++ = inInventory ? 1 : 0;
    at = PutSaverRecordWord(at, std::clamp(left, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    at = PutSaverRecordWord(at, std::clamp(top, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    at = PutSaverRecordWord(at, visitIndex);
    at = PutSaverRecordWord(at, duplicateIndex);
    *at = hasData ? 1 : 0;
}

} // namespace

void TWinState::Serialize(TBuffer& buffer)
{
    WriteSaverRecordHead(buffer, mName, mParentName, mVisible, mInInventory, mLeft, mTop, mVisitIndex,
                         mDuplicateIndex, mData != nullptr);
    if (mData != nullptr)
        buffer.WriteBuffer(*mData);
}

bool TWinState::Deserialize(TBuffer& buffer)
{
    TSavedWinState record;
    if (!ReadSaverRecords(buffer, &record, 1))
        return false;
    mName = SavedTextOf(record.mName);
    mParentName = SavedTextOf(record.mParentName);
    mVisible = record.mVisible;
    mInInventory = record.mInInventory;
    mLeft = record.mLeft;
    mTop = record.mTop;
    mVisitIndex = record.mVisitIndex;
    mDuplicateIndex = record.mDuplicateIndex;
    if (record.mHasData) {
        TBuffer& data = CreateDataBuffer();
        if (!record.mData.empty())
            data.Assign(record.mData.data(), static_cast<int32_t>(record.mData.size()));
    }
    return true;
}

TString GetOwnerName(TWindow* window)
{
    if (const ::TGameItem* item = AsGameItem(window))
        return item->GetOwnerName();
    const TWindow* parent = window != nullptr ? window->GetParent() : nullptr;
    return parent != nullptr ? parent->GetName() : TString();
}

void TSaverTreeSpider::OnChildrenWalked(TWindow* window)
{
    const ::TGameItem* item = AsGameItem(window);
    if (item != nullptr && mPreviousItem != nullptr) {
        const bool same = item->GetName() == mPreviousItem->GetName() &&
                          item->GetOwnerName() == mPreviousItem->GetOwnerName();
        mDuplicateIndex = same ? mDuplicateIndex + 1 : 0;
    } else {
        mDuplicateIndex = 0;
    }
    if (item != nullptr)
        mPreviousItem = item;
}

const TString& TSaverOwnerNames::Of(TWindow* window, const ::TGameItem* item)
{
    if (item != nullptr)
        return item->GetOwnerName();
    TWindow* parent = window->GetParent();
    if (parent != mParent || !mKnown) {
        mParent = parent;
        mKnown = true;
        mParentName = parent != nullptr ? parent->GetName() : TString();
    }
    return mParentName;
}

void SerializeSpider::Record(TWindow* window, TSerializeEntity* entity)
{
    if (IsCapturing())
        CaptureWindowState(*this, window, entity);
    else
        ApplySavedWindowState(*this, window, entity);
}

// Written straight into the block, so that a save keeps no record of its own: the entity's record
// or the text goes in after a length written ahead.
void CaptureWindowState(SerializeSpider& spider, TWindow* window, TSerializeEntity* entity)
{
    if (spider.mOut == nullptr)
        return;
    TBuffer& out = *spider.mOut;
    const ::TGameItem* item = AsGameItem(window);
    const bool text = entity == nullptr && item == nullptr && IsSaverTextWindow(window);
    const TRect& rect = window->GetRect();
    WriteSaverRecordHead(out, window->GetNameRef(), spider.mOwners.Of(window, item), IsSavedVisible(window),
                         item != nullptr && TWinStateFields::IsInInventory(window), rect.left, rect.top,
                         spider.GetVisitIndex(), spider.GetDuplicateIndex(), entity != nullptr || text);
    if (entity != nullptr) {
        const int32_t lengthAt = out.GetPosition();
        out.WriteInt(0);
        entity->Serialize(out);
        out.OverwriteInt(lengthAt, out.GetPosition() - lengthAt - 4);
    } else if (text) {
        const TString shown = static_cast<TText*>(window)->GetText();
        out.WriteInt(4 + shown.ByteLength());
        out.WriteString(shown);
    }
    ++spider.mCount;
}

TSavedWinState* GetSavedWindowState(SerializeSpider& spider, const TString& name, const TString& parentName)
{
    if (spider.mRecords == nullptr)
        return nullptr;
    return FindSaverRecord(*spider.mRecords, spider, name, parentName);
}

// The data of every record goes through the spider's one buffer.
void ApplySavedWindowState(SerializeSpider& spider, TWindow* window, TSerializeEntity* entity)
{
    TSavedWinState* record =
        GetSavedWindowState(spider, window->GetNameRef(), spider.mOwners.Of(window, AsGameItem(window)));
    if (record == nullptr) {
        HideItemTakenBeforeSave(window);
        return;
    }
    TBuffer* data = nullptr;
    if (record->mHasData) {
        spider.mData.Assign(record->mData.data(), static_cast<int32_t>(record->mData.size()));
        if (record->mDataDamaged)
            spider.mData.MarkError();
        data = &spider.mData;
    }
    TWinStateFields::ApplyTo(window, entity, record->mVisible, record->mLeft, record->mTop, data);
    if (data != nullptr && spider.mData.HasError())
        record->mDataDamaged = true;
}

void SerializeWindowTree(TBuffer& out, TWindow* root, bool writeRootVisible)
{
    WriteWindowTreeHead(out, root, writeRootVisible);
    TSaveBufferScope saving(out);
    // The count goes ahead of the records and is put in once the walk has written them.
    const int32_t countAt = out.GetPosition();
    out.WriteInt(0);
    if (root != nullptr) {
        ItemsSerializePrepare(root);
        SerializeSpider capture(out);
        capture.Visit(root);
        out.OverwriteInt(countAt, capture.GetCount());
    }
}

bool DeserializeWindowTree(TBuffer& in, ::TGame* game, TWindow* root, bool readRootVisible)
{
    int32_t version = 0;
    bool visible = false;
    std::vector<TSavedWinState> records;
    const bool read = ReadSaverWindowTree(in, readRootVisible, version, visible, records);
    if (!IsWindowTreeVersion(version)) {
        if (game != nullptr)
            game->SetSerializeState(0);
        LogLine(TString::Format("[Saver::DeserializeWindowTree] Window tree block of version %d refused.", version));
        return false;
    }
    if (!read) {
        if (game != nullptr)
            game->SetSerializeState(0);
        LogLine("[Saver::DeserializeWindowTree] The window tree block is short or damaged.");
        return false;
    }
    if (root != nullptr && readRootVisible) {
        if (::TGameItem* item = AsGameItem(root)) {
            item->StopFade();
            if (auto* saverItem = dynamic_cast<TGameItem*>(item))
                saverItem->StopAlphaMorph();
            else if (auto* splineItem = dynamic_cast<TGameItemEx*>(item))
                splineItem->StopAlphaMorph();
        }
        root->ModifyFlags(TWindow::kFlagVisible, visible);
    }
    if (root != nullptr) {
        // The records' bytes stay where they are read: nothing writes to a block while it loads.
        TSaveBufferScope loading(in);
        SerializeSpider apply(records);
        apply.Visit(root);
    }
    return true;
}

bool CheckWindowTree(TBuffer& in, bool readRootVisible)
{
    int32_t version = 0;
    bool visible = false;
    std::vector<TSavedWinState> records;
    return ReadSaverWindowTree(in, readRootVisible, version, visible, records);
}

} // namespace Saver
