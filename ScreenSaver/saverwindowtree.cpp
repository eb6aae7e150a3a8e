// The saver's window-tree saves: the record, the capture and apply walks and the block.
#include "ScreenSaver/saverwindowtree.h"

#include <algorithm>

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

constexpr int32_t kSaverWinStateChunk = 128;
// The smallest record: two empty strings, two flag bytes, four words and the has-data byte.
constexpr int32_t kSaverWinStateMinBytes = 4 + 4 + 1 + 1 + 4 * 4 + 1;

bool IsSaverTreeVersion(int32_t version)
{
    return version == kWindowTreeVersion || version == kWindowTreeVersionAlike;
}

bool IsTextWindowForSave(TWindow* window)
{
    return window != nullptr && window->IsKindOf(TText::GetClassId());
}

bool IsOutOfBound(int32_t value)
{
    return value < -kMaxSavedWindowOffset || value > kMaxSavedWindowOffset;
}

// Reads a block's head and records; false for a refused version (nothing read past it), or a
// short or damaged block.
bool ReadSaverWindowTree(TBuffer& in, bool readRootVisible, int32_t& version, bool& visible, TWinStates& states)
{
    version = in.ReadInt();
    if (!IsSaverTreeVersion(version))
        return false;
    visible = readRootVisible ? in.ReadBool() : false;
    const int32_t count = in.ReadInt();
    if (count < 0 || count > in.GetBytesLeft() / kSaverWinStateMinBytes)
        in.MarkError();
    for (int32_t i = 0; i < count && !in.HasError(); ++i) {
        auto state = std::make_unique<TWinState>();
        state->Deserialize(in);
        states.push_back(std::move(state));
    }
    return !in.HasError();
}

bool RecordMatches(const TWinState& state, const TString& name, const TString& parentName, int32_t duplicateIndex)
{
    return state.mName == name && (state.mParentName == parentName || state.mInInventory) &&
           state.mDuplicateIndex == duplicateIndex;
}

} // namespace

void TWinState::Serialize(TBuffer& buffer)
{
    buffer.WriteString(mName);
    buffer.WriteString(mParentName);
    buffer.WriteBool(mVisible);
    buffer.WriteBool(mInInventory);
    // Scripts may place a window anywhere: the record keeps what the reader takes.
    buffer.WriteInt(std::clamp(mLeft, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    buffer.WriteInt(std::clamp(mTop, -kMaxSavedWindowOffset, kMaxSavedWindowOffset));
    buffer.WriteInt(mVisitIndex);
    buffer.WriteInt(mDuplicateIndex);
    buffer.WriteBool(mData != nullptr);
    if (mData != nullptr)
        buffer.WriteBuffer(*mData);
}

bool TWinState::Deserialize(TBuffer& buffer)
{
    buffer.ReadString(mName);
    buffer.ReadString(mParentName);
    mVisible = buffer.ReadBool();
    mInInventory = buffer.ReadBool();
    mLeft = buffer.ReadInt();
    mTop = buffer.ReadInt();
    mVisitIndex = buffer.ReadInt();
    mDuplicateIndex = buffer.ReadInt();
    // No window lies that far: the block is damaged, and such a position would overflow the
    // rectangle sums of the window it lands on.
    if (IsOutOfBound(mLeft) || IsOutOfBound(mTop))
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
        mData = std::make_unique<TBuffer>(kSaverWinStateChunk);
    return *mData;
}

TString GetOwnerName(TWindow* window)
{
    if (const ::TGameItem* item = AsGameItem(window))
        return item->GetOwnerName();
    const TWindow* parent = window != nullptr ? window->GetParent() : nullptr;
    return parent != nullptr ? parent->GetName() : TString();
}

bool SerializeSpider::Visit(TWindow* window)
{
    TSerializeEntity* entity = AsSerializeEntity(window);
    if (entity != nullptr && !entity->IsSerializable())
        return true;
    window->WalkChildren(*this);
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
    // The hidden-object window rebuilds its texts and effects itself.
    const bool ownedByISpy = AsISpyWindow(window->GetParent()) != nullptr &&
                             (IsTextWindowForSave(window) || AsFxEmitter(window) != nullptr);
    if (!ownedByISpy) {
        if (mCapture)
            CaptureWindowState(*this, window);
        else
            ApplySavedWindowState(*this, window);
    }
    ++mVisitIndex;
    return true;
}

void CaptureWindowState(SerializeSpider& spider, TWindow* window)
{
    auto state = std::make_unique<TWinState>();
    state->mName = window->GetName();
    state->mParentName = GetOwnerName(window);
    state->mClassName = window->GetClassName();
    state->mVisitIndex = spider.GetVisitIndex();
    state->mDuplicateIndex = spider.GetDuplicateIndex();
    // A scene nested in a scene comes back hidden: the script shows it when it is wanted.
    state->mVisible = AsImageWindow(window) == nullptr && window->HasFlags(TWindow::kFlagVisible);
    state->mLeft = window->GetRect().left;
    state->mTop = window->GetRect().top;
    TSerializeEntity* entity = AsSerializeEntity(window);
    if (::TGameItem* item = AsGameItem(window)) {
        TGameInventory* inventory = TGameInventory::GetInstance();
        state->mInInventory = item->HasState(itUsable) && inventory != nullptr && inventory->FindSlot(item) >= 0;
    } else if (entity == nullptr && IsTextWindowForSave(window)) {
        state->CreateDataBuffer().WriteString(static_cast<TText*>(window)->GetText());
    }
    if (entity != nullptr)
        entity->Serialize(state->CreateDataBuffer());
    spider.GetStates().push_back(std::move(state));
}

TWinState* GetSavedWindowState(SerializeSpider& spider, const TString& name, const TString& parentName)
{
    TWinStates& states = spider.GetStates();
    const int32_t duplicateIndex = spider.GetDuplicateIndex();
    // Most trees come back in the order they were saved: the record at the visit index first.
    const int32_t guess = spider.GetVisitIndex();
    if (guess >= 0 && static_cast<size_t>(guess) < states.size() &&
        RecordMatches(*states[static_cast<size_t>(guess)], name, parentName, duplicateIndex))
        return states[static_cast<size_t>(guess)].get();
    for (const std::unique_ptr<TWinState>& state : states) {
        if (RecordMatches(*state, name, parentName, duplicateIndex))
            return state.get();
    }
    return nullptr;
}

void ApplySavedWindowState(SerializeSpider& spider, TWindow* window)
{
    TWinState* state = GetSavedWindowState(spider, window->GetName(), GetOwnerName(window));
    if (state == nullptr) {
        // Taken away before the save: the hint search passes over the suffix.
        if (AsGameItem(window) != nullptr) {
            window->SetName(window->GetName() + "_removed");
            window->ModifyFlags(TWindow::kFlagVisible, false);
        }
        return;
    }
    window->ModifyFlags(TWindow::kFlagVisible, state->mVisible);
    window->SetPosition(state->mLeft, state->mTop);
    if (state->mData == nullptr)
        return;
    state->mData->SetPosition(0);
    if (TSerializeEntity* entity = AsSerializeEntity(window)) {
        entity->Deserialize(*state->mData);
    } else if (IsTextWindowForSave(window)) {
        TString text;
        state->mData->ReadString(text);
        if (!state->mData->HasError())
            static_cast<TText*>(window)->SetText(text);
    }
}

void SerializeWindowTree(TWindow* root, bool writeRootVisible, TBuffer& out)
{
    out.WriteInt(kWindowTreeVersion);
    if (writeRootVisible)
        out.WriteBool(root != nullptr && root->HasFlags(TWindow::kFlagVisible));
    TSaveBufferScope saving(out);
    TWinStates states;
    if (root != nullptr) {
        ItemsSerializePrepare(root);
        SerializeSpider capture(true, states);
        capture.Visit(root);
    }
    out.WriteInt(static_cast<int32_t>(states.size()));
    for (const std::unique_ptr<TWinState>& state : states)
        state->Serialize(out);
}

bool DeserializeWindowTree(::TGame* game, TWindow* root, TBuffer& in, bool readRootVisible)
{
    int32_t version = 0;
    bool visible = false;
    TWinStates states;
    const bool read = ReadSaverWindowTree(in, readRootVisible, version, visible, states);
    if (!IsSaverTreeVersion(version)) {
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
        TSaveBufferScope loading(in);
        SerializeSpider apply(false, states);
        apply.Visit(root);
    }
    return true;
}

bool CheckWindowTree(TBuffer& in, bool readRootVisible)
{
    int32_t version = 0;
    bool visible = false;
    TWinStates states;
    return ReadSaverWindowTree(in, readRootVisible, version, visible, states);
}

} // namespace Saver
