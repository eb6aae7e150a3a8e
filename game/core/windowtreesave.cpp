// Window-tree save states: the capture and apply walks, the preparation of the scene items
// before a save, the scenes-common records and the map record.
#include "game/core/windowtreesave.h"

#include <algorithm>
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

bool IsWindowTreeVersion(int32_t version)
{
    return version == kWindowTreeVersion || version == kWindowTreeVersionAlike;
}

// Reads one window-tree block into states, applying and logging nothing. False for a refused
// version (nothing read past it) or a short or damaged block.
bool ReadWindowTree(TBuffer& buffer, bool rootVisible, int32_t& version, bool& visible, TWinStates& states)
{
    version = buffer.ReadInt();
    if (!IsWindowTreeVersion(version))
        return false;
    visible = rootVisible ? buffer.ReadBool() : false;
    const int32_t count = buffer.ReadInt();
    if (count < 0 || count > buffer.GetBytesLeft() / kWinStateMinBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        auto state = std::make_unique<TWinState>();
        state->Deserialize(buffer);
        states.push_back(std::move(state));
    }
    return !buffer.HasError();
}

class TSerializeSpider : public TWindowSpider {
public:
    TSerializeSpider(bool capture, TWinStates& states) : mCapture(capture), mStates(states) { }

    bool Visit(TWindow* window) override
    {
        TSerializeEntity* entity = AsSerializeEntity(window);
        if (entity != nullptr && !entity->IsSerializable())
            return true;
        window->WalkChildren(*this);
        // The hidden-object window rebuilds its texts and effects itself.
        const bool ownedByISpy = AsISpyWindow(window->GetParent()) != nullptr &&
                                 (IsTextWindow(window) || AsFxEmitter(window) != nullptr);
        if (!ownedByISpy) {
            if (mCapture)
                Capture(window, entity);
            else
                Apply(window, entity);
        }
        ++mVisits;
        return true;
    }

private:
    void Capture(TWindow* window, TSerializeEntity* entity)
    {
        auto state = std::make_unique<TWinState>();
        state->mName = window->GetName();
        state->mId = GetWindowId(window);
        state->mLeft = window->GetRect().left;
        state->mTop = window->GetRect().top;
        state->mVisible = window->HasFlags(TWindow::kFlagVisible);
        if (TGameItem* item = AsGameItem(window)) {
            TGameInventory* inventory = TGameInventory::GetInstance();
            state->mInInventory = item->HasState(itUsable) && inventory != nullptr && inventory->FindSlot(item) >= 0;
        } else if (entity == nullptr && IsTextWindow(window)) {
            state->CreateDataBuffer().WriteString(static_cast<TText*>(window)->GetText());
        }
        if (entity != nullptr)
            entity->Serialize(state->CreateDataBuffer());
        mStates.push_back(std::move(state));
    }

    bool Matches(const TWinState& state, const TString& name, const WindowId& id) const
    {
        return state.mName == name && (state.mId.Matches(id) || state.mInInventory);
    }

    static void LogApplied(const TString& name)
    {
        LogLine(TString::Format("[GetSavedWindowState] WindowState for item '%s' is deserialized!", name));
    }

    TWinState* Find(const TString& name, const WindowId& id)
    {
        // Most trees come back in the order they were saved: the state at the visit count first.
        if (mVisits >= 0 && static_cast<size_t>(mVisits) < mStates.size()) {
            TWinState& state = *mStates[static_cast<size_t>(mVisits)];
            if (Matches(state, name, id)) {
                if (!state.mApplied)
                    return &state;
                LogApplied(name);
            }
        }
        for (const std::unique_ptr<TWinState>& state : mStates) {
            if (!Matches(*state, name, id))
                continue;
            if (!state->mApplied)
                return state.get();
            LogApplied(name);
        }
        return nullptr;
    }

    void Apply(TWindow* window, TSerializeEntity* entity)
    {
        TWinState* state = Find(window->GetName(), GetWindowId(window));
        if (state != nullptr) {
            state->mApplied = true;
            window->ModifyFlags(TWindow::kFlagVisible, state->mVisible);
            window->SetPosition(state->mLeft, state->mTop);
            if (state->mData == nullptr)
                return;
            state->mData->SetPosition(0);
            if (entity != nullptr) {
                entity->Deserialize(*state->mData);
            } else if (IsTextWindow(window)) {
                TString text;
                state->mData->ReadString(text);
                if (!state->mData->HasError())
                    static_cast<TText*>(window)->SetText(text);
            }
            return;
        }
        if (AsGameItem(window) != nullptr) {
            // Taken away before the save: the hint search passes over the suffix.
            window->SetName(window->GetName() + "_removed");
            window->ModifyFlags(TWindow::kFlagVisible, false);
            return;
        }
        TWindow* parent = window->GetParent();
        LogLine(TString::Format("[Deserialize] GetSavedWindowState return NULL: name: %s, parentName: %s",
                                window->GetName(), parent != nullptr ? parent->GetName() : TString()));
    }

    bool mCapture;
    TWinStates& mStates;
    int32_t mVisits = 0;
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
            item->StopFade();
            item->StopFlightRecords();
            item->ModifyFlags(TWindow::kFlagVisible, false);
            if (TISpyWindow* search = AsISpyWindow(item->GetParent()))
                search->ProcessFoundItem(item);
        }
        const TAniAlpha* fade = item->GetFade();
        if ((fade != nullptr && fade->GetTargetAlpha() <= 0.0f) ||
            (item->HasState(itGoEliminate) && item->GetElimination().mActive)) {
            StopWindowAnimation(item);
            if (!item->HasState(itIspyEliminate)) {
                item->StopFade();
                item->ModifyFlags(TWindow::kFlagVisible, false);
            }
        }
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

void TWinState::Serialize(TBuffer& buffer)
{
    buffer.WriteString(mName);
    buffer.WriteWindowId(mId);
    buffer.WriteBool(mVisible);
    buffer.WriteBool(mInInventory);
    // Scripts may place a window anywhere; the record keeps what the reader takes, so that a save
    // always loads.
    buffer.WriteInt(std::clamp(mLeft, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    buffer.WriteInt(std::clamp(mTop, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    buffer.WriteBool(mData != nullptr);
    if (mData != nullptr)
        buffer.WriteBuffer(*mData);
}

bool TWinState::Deserialize(TBuffer& buffer)
{
    buffer.ReadString(mName);
    mId = buffer.ReadWindowId();
    mVisible = buffer.ReadBool();
    mInInventory = buffer.ReadBool();
    mLeft = buffer.ReadInt();
    mTop = buffer.ReadInt();
    // No window lies that far: the block is damaged, and such a position would overflow the
    // rectangle sums of the window it lands on.
    if (mLeft < -kMaxSavedWindowOffset || mLeft > kMaxSavedWindowOffset || mTop < -kMaxSavedWindowOffset ||
        mTop > kMaxSavedWindowOffset)
        buffer.MarkError();
    if (buffer.ReadBool()) {
        TBuffer& data = CreateDataBuffer();
        data.SetPosition(0);
        buffer.ReadBuffer(data);
    }
    return !buffer.HasError();
}

TBuffer& TWinState::CreateDataBuffer()
{
    if (mData == nullptr)
        mData = std::make_unique<TBuffer>(kWinStateChunk);
    return *mData;
}

void SerializeWindowTree(TBuffer& buffer, TWindow* root, bool rootVisible)
{
    buffer.WriteInt(kWindowTreeVersion);
    if (rootVisible)
        buffer.WriteBool(root != nullptr && root->HasFlags(TWindow::kFlagVisible));
    gSaveBuffer = &buffer;
    TWinStates states;
    if (root != nullptr) {
        ItemsSerializePrepare(root);
        TSerializeSpider capture(true, states);
        capture.Visit(root);
    }
    buffer.WriteInt(static_cast<int32_t>(states.size()));
    for (const std::unique_ptr<TWinState>& state : states)
        state->Serialize(buffer);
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
    TItemsSerializePrepare prepare;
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
