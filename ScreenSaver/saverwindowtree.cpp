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

// The smallest record: two empty strings, two flag bytes, four words and the has-data byte.
constexpr int32_t kSaverWinStateMinBytes = 4 + 4 + 1 + 1 + 4 * 4 + 1;

// Reads a block's head and records, applying and logging nothing.
bool ReadSaverWindowTree(TBuffer& in, bool readRootVisible, int32_t& version, bool& visible, TWinStates& states)
{
    return ReadWindowTreeBlock(in, readRootVisible, kSaverWinStateMinBytes, version, visible, states);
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
    WritePosition(buffer);
    buffer.WriteInt(mVisitIndex);
    buffer.WriteInt(mDuplicateIndex);
    WriteData(buffer);
}

bool TWinState::Deserialize(TBuffer& buffer)
{
    buffer.ReadString(mName);
    buffer.ReadString(mParentName);
    mVisible = buffer.ReadBool();
    mInInventory = buffer.ReadBool();
    ReadPosition(buffer);
    mVisitIndex = buffer.ReadInt();
    mDuplicateIndex = buffer.ReadInt();
    ReadData(buffer);
    return !buffer.HasError();
}

TString GetOwnerName(TWindow* window)
{
    if (const ::TGameItem* item = AsGameItem(window))
        return item->GetOwnerName();
    const TWindow* parent = window != nullptr ? window->GetParent() : nullptr;
    return parent != nullptr ? parent->GetName() : TString();
}

void SerializeSpider::OnChildrenWalked(TWindow* window)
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

void SerializeSpider::Record(TWindow* window, TSerializeEntity*)
{
    if (mCapture)
        CaptureWindowState(*this, window);
    else
        ApplySavedWindowState(*this, window);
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
    state->TWinStateFields::Capture(window, AsSerializeEntity(window));
    spider.GetStates().push_back(std::move(state));
}

TWinState* GetSavedWindowState(SerializeSpider& spider, const TString& name, const TString& parentName)
{
    const int32_t duplicateIndex = spider.GetDuplicateIndex();
    return FindSavedRecord(spider.GetStates(), spider.GetVisitIndex(), [&](const TWinState& state) {
        return RecordMatches(state, name, parentName, duplicateIndex);
    });
}

void ApplySavedWindowState(SerializeSpider& spider, TWindow* window)
{
    TWinState* state = GetSavedWindowState(spider, window->GetName(), GetOwnerName(window));
    if (state == nullptr) {
        HideItemTakenBeforeSave(window);
        return;
    }
    state->TWinStateFields::Apply(window, AsSerializeEntity(window));
}

void SerializeWindowTree(TWindow* root, bool writeRootVisible, TBuffer& out)
{
    WriteWindowTreeHead(out, root, writeRootVisible);
    TSaveBufferScope saving(out);
    TWinStates states;
    if (root != nullptr) {
        ItemsSerializePrepare(root);
        SerializeSpider capture(true, states);
        capture.Visit(root);
    }
    WriteWindowTreeRecords(out, states);
}

bool DeserializeWindowTree(::TGame* game, TWindow* root, TBuffer& in, bool readRootVisible)
{
    int32_t version = 0;
    bool visible = false;
    TWinStates states;
    const bool read = ReadSaverWindowTree(in, readRootVisible, version, visible, states);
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
