// Window-tree save states: the capture and apply walks, the preparation of the scene items
// before a save, the scenes-common records and the map record.
#include "game/core/windowtreesave.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/foundation/tlog.h"
#include "core/gui/ttext.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowspider.h"
#include "game/base/tanialpha.h"
#include "game/base/windowlookup.h"
#include "game/core/tgame.h"
#include "game/scene/tgameinventory.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tispywindow.h"
#include "game/scene/tfxemitter.h"

using namespace LF50;

TBuffer* gSaveBuffer = nullptr;

namespace {

constexpr int32_t kWinStateChunk = 128;
// The smallest state record: empty name, id, four bytes of flags and data marker, two words.
constexpr int32_t kWinStateMinBytes = 4 + 17 + 1 + 1 + 4 + 4 + 1;
// The smallest scenes-common record: id and an empty nested buffer.
constexpr int32_t kScenesCommonMinBytes = 17 + 4;
// The smallest map entry: an empty key and its byte.
constexpr int32_t kMapEntryMinBytes = 4 + 1;

bool IsTextWindow(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TText::GetClassId());
}

using TWinStates = std::vector<std::unique_ptr<TWinState>>;

// Reads one window-tree block into states, applying and logging nothing.
bool ReadWindowTree(TBuffer& buffer, bool rootVisible, int32_t& version, bool& visible, TWinStates& states)
{
    return ReadWindowTreeBlock(buffer, rootVisible, kWinStateMinBytes, version, visible, states);
}

class TSerializeSpider : public TWindowTreeSpider {
public:
    TSerializeSpider(bool capture, TWinStates& states) : mCapture(capture), mStates(states) { }

private:
    void Record(TWindow* window, TSerializeEntity* entity) override
    {
        if (mCapture)
            Capture(window, entity);
        else
            Apply(window, entity);
    }

    void Capture(TWindow* window, TSerializeEntity* entity)
    {
        auto state = std::make_unique<TWinState>();
        state->mName = window->GetName();
        state->mId = GetWindowId(window);
        state->mVisible = window->HasFlags(TWindow::kFlagVisible) && !IsGoingHidden(window);
        state->TWinStateFields::Capture(window, entity);
        mStates.push_back(std::move(state));
    }

    static void LogApplied(const TString& name)
    {
        LogLine(TString::Format("[GetSavedWindowState] WindowState for item '%s' is deserialized!", name));
    }

    TWinState* Find(const TString& name, const WindowId& id)
    {
        return FindSavedRecord(mStates, GetVisitIndex(), [&name, &id](const TWinState& state) {
            if (state.mName != name || !(state.mId.Matches(id) || state.mInInventory))
                return false;
            if (!state.mApplied)
                return true;
            LogApplied(name);
            return false;
        });
    }

    void Apply(TWindow* window, TSerializeEntity* entity)
    {
        TWinState* state = Find(window->GetName(), GetWindowId(window));
        if (state != nullptr) {
            state->mApplied = true;
            state->TWinStateFields::Apply(window, entity);
            return;
        }
        if (HideItemTakenBeforeSave(window))
            return;
        TWindow* parent = window->GetParent();
        LogLine(TString::Format("[Deserialize] GetSavedWindowState return NULL: name: %s, parentName: %s",
                                window->GetName(), parent != nullptr ? parent->GetName() : TString()));
    }

    bool mCapture;
    TWinStates& mStates;
};

void StopWindowAnimation(TWindow* window)
{
    window->DetachAnimation();
    window->OnAnimationReset();
}

// Settles the running transitions of the scene items, so that their records show the end state.
class TItemsSerializePrepare : public TWindowSpider {
public:
    bool Visit(TWindow* window) override
    {
        window->WalkChildren(*this);
        if (TGameItem* item = AsGameItem(window))
            Prepare(item);
        return true;
    }

private:
    static void Prepare(TGameItem* item)
    {
        // A find still flying or fading ends here as its fade would end it: hidden and counted
        // by its search. Putting it back as available would lose the find, and its list entry
        // would wait for an item that was already taken.
        if (item->HasState(itIspyEliminate) && item->IsActive()) {
            // Its flight would have lifted the dark area it lies in; the cover's fade that starts
            // here is settled by the second pass.
            if (TISpyWindowBW* reveal = AsISpyWindowBW(item->GetParent()))
                reveal->RevealAt(item->GetRectCenter());
            item->StopFade();
            item->StopFlightRecords();
            item->ModifyFlags(TWindow::kFlagVisible, false);
            if (TISpyWindow* search = AsISpyWindow(item->GetParent()))
                search->ProcessFoundItem(item);
        }
        // A find fading at its list entry is counted already: its own task stops. Any other
        // item fading or eliminating runs on to its end (the record shows it hidden), so that a
        // save during play cuts nothing the player sees.
        const TAniAlpha* fade = item->GetFade();
        if (item->HasState(itIspyEliminate) && ((fade != nullptr && fade->GetTargetAlpha() <= 0.0f) ||
                                                (item->HasState(itGoEliminate) && item->GetElimination().mActive)))
            StopWindowAnimation(item);
        // Setting itSwapImages starts the blend and clears the bit again: the running blend is
        // what tells.
        if (item->GetSwapToHud().mActive) {
            StopWindowAnimation(item);
            item->EndSwapToHud();
        }
        if (item->GetMove().mActive) {
            StopWindowAnimation(item);
            if (item->HasState(itMerged)) {
                item->StopFlightRecords();
                TGameInventory* inventory = TGameInventory::GetInstance();
                if (TGameItem* entry = inventory != nullptr ? inventory->FindItemByName(item) : nullptr)
                    entry->SetCount(entry->GetCount() + 1);
                item->ModifyFlags(TWindow::kFlagVisible, false);
            }
            if (!item->GetHudImagePath().IsEmpty() && !item->HasState(itMerged | itIspyEliminate) &&
                item->GetAnimationName().IsEmpty()) {
                item->SetImageName(item->GetHudImagePath());
                item->SetHudImageFactor(0.0f);
            }
        }
        if (!item->GetDragItemName().IsEmpty()) {
            TGameItem* dragged = AsGameItem(FindOnScreen(item->GetDragItemName()));
            if (dragged != nullptr && dragged->HasState(itGoEliminate)) {
                dragged->SetState(itGoEliminate, 0);
                dragged->ModifyFlags(TWindow::kFlagVisible, false);
            }
        }
    }
};

struct TScenesCommonRecord {
    WindowId mId;
    TBuffer mData{kWinStateChunk};
    bool mUsed = false;
};

class TScenesCommonSpider : public TWindowSpider {
public:
    TScenesCommonSpider(bool save, std::vector<std::unique_ptr<TScenesCommonRecord>>& records)
        : mSave(save), mRecords(records)
    {
    }

    bool Visit(TWindow* window) override
    {
        window->WalkChildren(*this);
        TImageWindow* image = AsImageWindow(window);
        TISpyWindow* ispy = image == nullptr ? AsISpyWindow(window) : nullptr;
        TSerializeEntity* entity = image != nullptr ? static_cast<TSerializeEntity*>(image) : ispy;
        if (entity == nullptr || !entity->IsSerializable())
            return true;
        if (mSave)
            Save(window, image, ispy);
        else
            Load(window, image, ispy);
        return true;
    }

private:
    void Save(TWindow* window, TImageWindow* image, TISpyWindow* ispy)
    {
        auto record = std::make_unique<TScenesCommonRecord>();
        record->mId = GetWindowId(window);
        if (image != nullptr)
            image->SerializeCommon(record->mData);
        else
            ispy->SaveNames(record->mData);
        mRecords.push_back(std::move(record));
    }

    void Load(TWindow* window, TImageWindow* image, TISpyWindow* ispy)
    {
        const WindowId id = GetWindowId(window);
        for (const std::unique_ptr<TScenesCommonRecord>& record : mRecords) {
            if (record->mUsed || !record->mId.Matches(id))
                continue;
            record->mUsed = true;
            record->mData.SetPosition(0);
            // A damaged record stays with its window: the others still load.
            if (image != nullptr)
                image->DeserializeCommon(record->mData);
            else
                ispy->LoadNames(record->mData);
            return;
        }
    }

    bool mSave;
    std::vector<std::unique_ptr<TScenesCommonRecord>>& mRecords;
};

// Reads a scenes-common block's records, applying and logging nothing; false when it is short.
bool ReadScenesCommon(TBuffer& buffer, std::vector<std::unique_ptr<TScenesCommonRecord>>& records)
{
    const int32_t count = buffer.ReadInt();
    if (count < 0 || count > buffer.GetBytesLeft() / kScenesCommonMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        auto record = std::make_unique<TScenesCommonRecord>();
        record->mId = buffer.ReadWindowId();
        buffer.ReadBuffer(record->mData);
        records.push_back(std::move(record));
    }
    return !buffer.HasError();
}

// Reads a map record's entries into read (a key read twice keeps its first value), logging
// nothing; false when it is short.
bool ReadStringBoolEntries(TBuffer& buffer, std::map<TString, bool, TStringOrder>& read)
{
    const int32_t count = buffer.ReadInt();
    if (count < 0 || count > buffer.GetBytesLeft() / kMapEntryMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TString key;
        buffer.ReadString(key);
        const bool value = buffer.ReadBool();
        read.emplace(key, value);
    }
    return !buffer.HasError();
}

} // namespace

TBuffer& TWinStateFields::CreateDataBuffer()
{
    if (mData == nullptr)
        mData = std::make_unique<TBuffer>(kWinStateChunk);
    return *mData;
}

void TWinStateFields::WriteClampedPosition(TBuffer& buffer, int32_t left, int32_t top)
{
    buffer.WriteInt(std::clamp(left, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    buffer.WriteInt(std::clamp(top, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
}

void TWinStateFields::WritePosition(TBuffer& buffer) const
{
    WriteClampedPosition(buffer, mLeft, mTop);
}

void TWinStateFields::ReadPosition(TBuffer& buffer)
{
    mLeft = buffer.ReadInt();
    mTop = buffer.ReadInt();
    if (!IsSavedPosition(mLeft, mTop))
        buffer.MarkError();
}

void TWinStateFields::WriteData(TBuffer& buffer) const
{
    buffer.WriteBool(mData != nullptr);
    if (mData != nullptr)
        buffer.WriteBuffer(*mData);
}

void TWinStateFields::ReadData(TBuffer& buffer)
{
    if (buffer.ReadBool()) {
        TBuffer& data = CreateDataBuffer();
        data.SetPosition(0);
        buffer.ReadBuffer(data);
    }
}

bool TWinStateFields::IsInInventory(TWindow* window)
{
    TGameItem* item = AsGameItem(window);
    if (item == nullptr || !item->HasState(itUsable))
        return false;
    TGameInventory* inventory = TGameInventory::GetInstance();
    return inventory != nullptr && inventory->FindSlot(item) >= 0;
}

void TWinStateFields::Capture(TWindow* window, TSerializeEntity* entity)
{
    mLeft = window->GetRect().left;
    mTop = window->GetRect().top;
    mInInventory = IsInInventory(window);
    if (entity == nullptr && AsGameItem(window) == nullptr && IsTextWindow(window))
        CreateDataBuffer().WriteString(static_cast<TText*>(window)->GetText());
    if (entity != nullptr)
        entity->Serialize(CreateDataBuffer());
}

void TWinStateFields::Apply(TWindow* window, TSerializeEntity* entity) const
{
    ApplyTo(window, entity, mVisible, mLeft, mTop, mData.get());
}

void TWinStateFields::ApplyTo(TWindow* window, TSerializeEntity* entity, bool visible, int32_t left, int32_t top,
                              TBuffer* data)
{
    // Most records give a window the flag and the place it already has: the flag change and the
    // move are left out then, as they would change nothing. A covering window still has its
    // cover looked at again, as either call does.
    const bool covering = window->HasFlags(TWindow::kFlagOpaque);
    if (covering || window->HasFlags(TWindow::kFlagVisible) != visible)
        window->ModifyFlags(TWindow::kFlagVisible, visible);
    const TRect& rect = window->GetRect();
    if (covering || rect.left != left || rect.top != top)
        window->SetPosition(left, top);
    if (data == nullptr)
        return;
    data->SetPosition(0);
    if (entity != nullptr) {
        entity->Deserialize(*data);
    } else if (IsTextWindow(window)) {
        // The text is read in place: most loads give a text window the text it already shows,
        // which then needs no string of its own.
        const int32_t length = data->ReadInt();
        const uint8_t* bytes = data->ReadSpan(length);
        if (data->HasError())
            return;
        auto* text = static_cast<TText*>(window);
        const TString shown = text->GetText();
        const std::string_view saved(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
        if (length > 0 && shown.View() == saved)
            text->SetText(shown);
        else
            text->SetText(length > 0 ? TString(saved.data(), saved.size()) : TString());
    }
}

bool IsGoingHidden(const TWindow* window)
{
    const auto* item = dynamic_cast<const TGameItem*>(window);
    if (item == nullptr || item->HasState(itIspyEliminate))
        return false;
    const TAniAlpha* fade = item->GetFade();
    return (fade != nullptr && fade->GetTargetAlpha() <= 0.0f) ||
        (item->HasState(itGoEliminate) && item->GetElimination().mActive);
}

bool HideItemTakenBeforeSave(TWindow* window)
{
    if (AsGameItem(window) == nullptr)
        return false;
    window->SetName(window->GetName() + "_removed");
    window->ModifyFlags(TWindow::kFlagVisible, false);
    return true;
}

TSerializeEntity* TWindowTreeSpider::EntityOf(TWindow* window)
{
    const std::type_info& type = typeid(*window);
    if (mPlainClass != nullptr && *mPlainClass == type)
        return nullptr;
    // The answer goes by the window's class and the flavour alone, and a walk keeps the flavour.
    TSerializeEntity* entity = AsSerializeEntity(window);
    if (entity == nullptr)
        mPlainClass = &type;
    return entity;
}

bool TWindowTreeSpider::Visit(TWindow* window)
{
    TSerializeEntity* entity = EntityOf(window);
    if (entity != nullptr && !entity->IsSerializable())
        return true;
    window->WalkChildren(*this);
    OnChildrenWalked(window);
    // The hidden-object window rebuilds its texts and effects itself.
    const bool ownedByISpy =
        AsISpyWindow(window->GetParent()) != nullptr && (IsTextWindow(window) || AsFxEmitter(window) != nullptr);
    if (!ownedByISpy)
        Record(window, entity);
    ++mVisits;
    return true;
}

void TWinState::Serialize(TBuffer& buffer)
{
    buffer.WriteString(mName);
    buffer.WriteWindowId(mId);
    buffer.WriteBool(mVisible);
    buffer.WriteBool(mInInventory);
    WritePosition(buffer);
    WriteData(buffer);
}

bool TWinState::Deserialize(TBuffer& buffer)
{
    buffer.ReadString(mName);
    mId = buffer.ReadWindowId();
    mVisible = buffer.ReadBool();
    mInInventory = buffer.ReadBool();
    ReadPosition(buffer);
    ReadData(buffer);
    return !buffer.HasError();
}

void WriteWindowTreeHead(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    buffer.WriteInt(kWindowTreeVersion);
    if (rootVisible)
        buffer.WriteBool(root != nullptr && root->HasFlags(TWindow::kFlagVisible));
}

namespace {

// Writes the block's head and captures the records of root's subtree, children first, root last.
TWinStates CaptureWindowTree(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    WriteWindowTreeHead(buffer, root, rootVisible);
    gSaveBuffer = &buffer;
    TWinStates states;
    if (root != nullptr) {
        ItemsSerializePrepare(root);
        TSerializeSpider capture(true, states);
        capture.Visit(root);
    }
    return states;
}

} // namespace

void SerializeWindowTree(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    WriteWindowTreeRecords(buffer, CaptureWindowTree(buffer, root, rootVisible));
}

void SerializeInventoryTree(TBuffer& buffer, TGameInventory* inventory)
{
    TWinStates states = CaptureWindowTree(buffer, inventory, false);
    if (inventory != nullptr) {
        // Among the bar's children, before the bar's own record, which comes last.
        TWinStates arriving;
        for (TGameItem* item : inventory->GetArrivingItems()) {
            auto state = std::make_unique<TWinState>();
            state->mName = item->GetName();
            state->mId = GetWindowId(item);
            const TPoint at = inventory->GetLandedPosition(item);
            state->mLeft = at.x;
            state->mTop = at.y;
            state->mInInventory = TWinStateFields::IsInInventory(item);
            item->SerializeLanded(state->CreateDataBuffer());
            arriving.push_back(std::move(state));
        }
        const auto at = states.empty() ? states.end() : states.end() - 1;
        states.insert(at, std::make_move_iterator(arriving.begin()), std::make_move_iterator(arriving.end()));
    }
    WriteWindowTreeRecords(buffer, states);
}

bool DeserializeWindowTree(TBuffer& buffer, TGame* game, TWindow* root, bool rootVisible)
{
    int32_t version = 0;
    bool visible = false;
    TWinStates states;
    const bool read = ReadWindowTree(buffer, rootVisible, version, visible, states);
    if (!IsWindowTreeVersion(version)) {
        if (game != nullptr)
            game->SetSerializeState(0);
        LogLine(TString::Format("[DeserializeWindowTree] Window tree block of version %d refused.", version));
        return false;
    }
    gSaveBuffer = &buffer;
    if (!read) {
        LogLine("[DeserializeWindowTree] The window tree block is short or damaged.");
        return false;
    }
    // The root's visible byte applies with the states, once the whole block has been read.
    if (root != nullptr && rootVisible) {
        if (TGameItem* item = AsGameItem(root))
            item->StopFade();
        root->ModifyFlags(TWindow::kFlagVisible, visible);
    }
    if (root != nullptr) {
        TSerializeSpider apply(false, states);
        apply.Visit(root);
    }
    return true;
}

void ItemsSerializePrepare(TWindow* root)
{
    if (root == nullptr)
        return;
    // Twice: settling a find starts the fade of the cover over its area, which may have been
    // walked already.
    TItemsSerializePrepare prepare;
    root->WalkChildren(prepare);
    root->WalkChildren(prepare);
}

void SaveScenesCommon(TBuffer& buffer, TWindow* root)
{
    std::vector<std::unique_ptr<TScenesCommonRecord>> records;
    if (root != nullptr) {
        TScenesCommonSpider spider(true, records);
        spider.Visit(root);
    }
    buffer.WriteInt(static_cast<int32_t>(records.size()));
    for (const std::unique_ptr<TScenesCommonRecord>& record : records) {
        buffer.WriteWindowId(record->mId);
        buffer.WriteBuffer(record->mData);
    }
}

bool LoadScenesCommon(TBuffer& buffer, TWindow* root)
{
    std::vector<std::unique_ptr<TScenesCommonRecord>> records;
    if (!ReadScenesCommon(buffer, records)) {
        LogLine("[LoadScenesCommon] The scenes-common block is short or damaged.");
        return false;
    }
    if (root != nullptr) {
        TScenesCommonSpider spider(false, records);
        spider.Visit(root);
    }
    return true;
}

void WriteStringBoolMap(TBuffer& buffer, const std::map<TString, bool, TStringOrder>& map)
{
    buffer.WriteInt(static_cast<int32_t>(map.size()));
    for (const auto& [key, value] : map) {
        buffer.WriteString(key);
        buffer.WriteBool(value);
    }
}

bool ReadStringBoolMap(std::map<TString, bool, TStringOrder>& map, TBuffer& buffer)
{
    map.clear();
    std::map<TString, bool, TStringOrder> read;
    if (!ReadStringBoolEntries(buffer, read)) {
        LogLine("[ReadStringBoolMap] The map record is short or damaged.");
        return false;
    }
    map = std::move(read);
    return true;
}

bool CheckWindowTree(TBuffer& buffer, bool rootVisible)
{
    int32_t version = 0;
    bool visible = false;
    TWinStates states;
    return ReadWindowTree(buffer, rootVisible, version, visible, states);
}

bool CheckScenesCommon(TBuffer& buffer)
{
    std::vector<std::unique_ptr<TScenesCommonRecord>> records;
    return ReadScenesCommon(buffer, records);
}

bool CheckStringBoolMap(TBuffer& buffer)
{
    std::map<TString, bool, TStringOrder> read;
    return ReadStringBoolEntries(buffer, read);
}
