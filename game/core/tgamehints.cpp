// The hint search: the trigger items of the active scene that open a close-up, and in each
// close-up an item that can be taken or used now, after the scripts' UseTable and the actions
// map.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/gui/twindowspider.h"
#include "core/script/tscript.h"
#include "game/base/toolservices.h"
#include "game/core/gamescenes.h"
#include "game/core/hintsearch.h"
#include "game/core/tgame.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"

using namespace LF50;

namespace {

using TEnlargeLinks = std::list<std::pair<TString, TString>>;

constexpr std::string_view kNoItem = "none";

// The close-up a text opens, as a name; empty when it opens none.
TString EnlargeNameOf(const TString& text)
{
    std::string_view name;
    return FindEnlargeName(text.View(), name) ? TString::FromView(name) : TString();
}

// Appends (trigger, close-up) for every item of the walked level that opens a close-up, the
// links found inside an item before its own.
class GetEnlargesSpider : public TWindowSpider {
public:
    explicit GetEnlargesSpider(TEnlargeLinks* links) : mLinks(links) { }

    bool Visit(TWindow* child) override
    {
        TGameItem* item = AsGameItem(child);
        if (item == nullptr)
            return true;
        const TRect& rect = item->GetRect();
        // An invisible full-screen area leads to a close-up whatever its name.
        const bool area =
            rect.GetWidth() == kDesignWidth && rect.GetHeight() == kDesignHeight && item->GetImagePath().IsEmpty();
        if (area) {
            if (item->HasState(itDisabled))
                return true;
        } else if (!item->HasAllStates(itAvailable | itTrigger) || !item->GetName().View().starts_with("it_")) {
            return true;
        }
        TEnlargeLinks inner;
        GetEnlargesSpider innerSpider(&inner);
        item->WalkChildren(innerSpider);
        mLinks->splice(mLinks->end(), inner);
        TString enlarge = EnlargeNameOf(item->GetOnLocateText());
        if (enlarge.IsEmpty())
            enlarge = EnlargeNameOf(item->GetOnClickText());
        if (!enlarge.IsEmpty())
            mLinks->emplace_back(item->GetName(), enlarge);
        return true;
    }

private:
    TEnlargeLinks* mLinks;
};

// The item part of a key: after its first colon when that is not its first character.
std::string_view ItemPartOf(std::string_view key)
{
    const size_t colon = key.find(':');
    return colon == std::string_view::npos || colon == 0 ? key : key.substr(colon + 1);
}

// True when the key names its scene ("scene:item").
bool HasScenePart(std::string_view key)
{
    const size_t colon = key.find(':');
    return colon != std::string_view::npos && colon != 0;
}

// True when FindItemWindow reads the path as a name below the game window, which a lookup by view
// finds alike: plain ASCII (every byte a code point of its own, no NUL) whose first colon, if
// any, is its first character. Anything else goes through the game's own lookups.
bool IsPlainName(std::string_view path)
{
    bool colon = false;
    for (size_t i = 0; i < path.size(); ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c == 0 || c >= 0x80)
            return false;
        if (c == ':' && i != 0 && !colon)
            return false;
        colon = colon || c == ':';
    }
    return true;
}

// The string at index of the table on top of the stack; "" when it is not a string or number.
std::string UseEntryString(lua_State* L, int index)
{
    lua_rawgeti(L, -1, index);
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        text.assign(bytes, length);
    }
    lua_pop(L, 1);
    return text;
}

// Item name -> the first of the uses that name it, for one search: open addressing over a
// power-of-two array at most half full. The names are views into strings that outlive it.
class TFirstUseIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    explicit TFirstUseIndex(size_t names)
    {
        size_t size = 16;
        while (size < names * 2)
            size *= 2;
        mSlots.resize(size);
    }
    uint32_t Find(std::string_view name) const { return mSlots[SlotOf(name)].mFirst; }
    // Makes index the first use of name and answers the one it replaces (kNone for a new name).
    // At most the number of names given at construction.
    uint32_t Push(std::string_view name, uint32_t index)
    {
        TSlot& slot = mSlots[SlotOf(name)];
        slot.mName = name;
        return std::exchange(slot.mFirst, index);
    }

private:
    struct TSlot {
        std::string_view mName;
        uint32_t mFirst = kNone;
    };
    // The slot holding name, or the empty one where it would go.
    size_t SlotOf(std::string_view name) const
    {
        // FNV-1a: names are short.
        uint64_t hash = 14695981039346656037ull;
        for (const char c : name)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        const size_t mask = mSlots.size() - 1;
        size_t i = static_cast<size_t>(hash ^ (hash >> 32)) & mask;
        while (mSlots[i].mFirst != kNone && mSlots[i].mName != name)
            i = (i + 1) & mask;
        return i;
    }

    std::vector<TSlot> mSlots;
};

// The uses the hint search weighs, read once per search: the scene and the use table do not
// change while it looks into the close-ups. Names are compared and looked up as views into the
// entries read, and the uses naming an item are chained in table order, so that classing an item
// neither builds a string nor compares it with every use.
class THintUses {
public:
    THintUses(const TString& sceneName, TGame& game) : mGame(game)
    {
        ReadUseTable();
        WeighUses(sceneName);
    }

    // 1: a use of it can be done now; 2: it is used somewhere, not now; 3: removed; 4: a target
    // of a use without an item; 0: none of these.
    int Classify(std::string_view name)
    {
        if (name.ends_with("_removed"))
            return 3;
        int result = 0;
        for (uint32_t index = mFirstUse.Find(name); index != kNoUse; index = mUses[index].mNext) {
            const TUse& use = mUses[index];
            if (use.mUsed == kNoItem) {
                if (use.mTarget == name)
                    return 4;
                continue;
            }
            if (use.mUsed != name)
                continue;
            result = 2;
            const bool noTarget = use.mTarget == kNoItem;
            // The readiness is looked up only for a usable target.
            if (!noTarget && !IsItemState(use.mTarget, itUsable))
                continue;
            // The item's own state is looked up by its name as the scripts would (the nearest
            // window of that name, which need not be the one the close-up holds).
            const bool ready = noTarget ? IsAvailableAndEnabled(use.mUsed) : IsCountMax(use.mTarget);
            if (ready)
                return 1;
        }
        return result;
    }

private:
    static constexpr uint32_t kNoUse = TFirstUseIndex::kNone;

    struct TUse {
        std::string_view mUsed;
        std::string_view mTarget;
        // The next use in table order naming the same item, or kNoUse.
        uint32_t mNext = kNoUse;
    };

    // The window TGame::FindItemWindow finds for path.
    TWindow* FindItem(std::string_view path)
    {
        return IsPlainName(path) ? mGame.FindByNameView(path) : mGame.FindItemWindow(TString::FromView(path));
    }

    // TGame::IsItemState for bits other than 0.
    bool IsItemState(std::string_view path, uint32_t bits)
    {
        // A scoped path, whose scene's item-state log may answer, goes the game's own way.
        if (!IsPlainName(path))
            return mGame.IsItemState(TString::FromView(path), static_cast<int>(bits));
        if (const TGameItem* item = AsGameItem(mGame.FindByNameView(path)))
            return (item->GetState() & bits) != 0;
        return IsLoggedState(path, bits);
    }

    // IsItemState(path, itAvailable) and not IsItemState(path, itDisabled), with one lookup.
    bool IsAvailableAndEnabled(std::string_view path)
    {
        if (!IsPlainName(path))
            return IsItemState(path, itAvailable) && !IsItemState(path, itDisabled);
        if (const TGameItem* item = AsGameItem(mGame.FindByNameView(path)))
            return item->HasState(itAvailable) && !item->HasState(itDisabled);
        return IsLoggedState(path, itAvailable) && !IsLoggedState(path, itDisabled);
    }

    // IsItemState's answer for a plain name that names no item below the game window.
    bool IsLoggedState(std::string_view path, uint32_t bits)
    {
        const TBaseDialog* scene = AsImageWindow(&mGame);
        return scene != nullptr &&
            scene->QueryItemState(TString::FromView(path), TItemStateRecord::kState, static_cast<int32_t>(bits), true);
    }

    bool IsCountMax(std::string_view path)
    {
        const TGameItem* item = AsGameItem(FindItem(path));
        return item != nullptr && item->GetCount() == item->GetMaxCount();
    }

    // Both keys of every table entry, in order; an entry that is not a table is skipped. The
    // stack is left as it was.
    void ReadUseTable()
    {
        TScript* script = mGame.GetScript();
        if (script == nullptr)
            return;
        lua_State* L = script->GetLuaState();
        const int top = lua_gettop(L);
        lua_checkstack(L, 4);
        lua_pushstring(L, "UseTable");
        lua_rawget(L, LUA_GLOBALSINDEX);
        const int count = lua_type(L, -1) == LUA_TTABLE ? static_cast<int>(lua_objlen(L, -1)) : 0;
        mEntries.reserve(static_cast<size_t>(count));
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TTABLE)
                mEntries.emplace_back(UseEntryString(L, 1), UseEntryString(L, 2));
            lua_pop(L, 1);
        }
        lua_settop(L, top);
    }

    // The (used item, target item) pairs of the available uses of this scene (or of any scene),
    // each chained to the next one naming the same item.
    void WeighUses(const TString& sceneName)
    {
        for (const auto& [useKey, targetKey] : mEntries) {
            const std::string_view usedItem = ItemPartOf(useKey);
            // The cheap scene test goes before the lookups.
            if (HasScenePart(useKey) && std::string_view(useKey).substr(0, useKey.find(':')) != sceneName.View())
                continue;
            if (!mGame.IsActionAvailable(useKey))
                continue;
            if (usedItem != kNoItem && !IsCountMax(usedItem))
                continue;
            mUses.push_back({usedItem, ItemPartOf(targetKey)});
        }
        // Chained back to front, so that each chain runs in table order.
        mFirstUse = TFirstUseIndex(mUses.size());
        for (size_t i = mUses.size(); i-- > 0;) {
            TUse& use = mUses[i];
            use.mNext = mFirstUse.Push(use.mUsed == kNoItem ? use.mTarget : use.mUsed, static_cast<uint32_t>(i));
        }
    }

    TGame& mGame;
    // The table's entries; every view below points into them, and they no longer move.
    std::vector<std::pair<std::string, std::string>> mEntries;
    std::vector<TUse> mUses;
    TFirstUseIndex mFirstUse{0};
};

// Looks into the direct children of one close-up for items to hint.
class GetItemsToHintInEnlargeSpider : public TWindowSpider {
public:
    GetItemsToHintInEnlargeSpider(std::vector<TString>* out, THintUses& uses) : mOut(out), mUses(uses) { }

    bool Visit(TWindow* child) override
    {
        TGameItem* item = AsGameItem(child);
        if (item == nullptr)
            return true;
        TString name = item->GetName();
        switch (mUses.Classify(name.View())) {
        case 1:
            mOut->push_back(std::move(name));
            break;
        case 4:
            if (item->HasState(itAvailable))
                mOut->push_back(std::move(name));
            break;
        case 0:
            // An item lying ready to be taken.
            if (item->HasState(itAvailable) && !item->HasState(itTrigger))
                mOut->push_back(std::move(name));
            break;
        default:
            break;
        }
        return true;
    }

private:
    std::vector<TString>* mOut;
    THintUses& mUses;
};

} // namespace

bool FindEnlargeName(std::string_view text, std::string_view& name)
{
    const size_t call = text.find("Show_Enlarge");
    if (call == std::string_view::npos)
        return false;
    const size_t open = text.find('(', call);
    if (open == std::string_view::npos)
        return false;
    const size_t first = text.find_first_of("'\"", open + 1);
    if (first == std::string_view::npos)
        return false;
    const size_t second = text.find_first_of("'\"", first + 1);
    if (second == std::string_view::npos)
        return false;
    name = text.substr(first + 1, second - first - 1);
    return true;
}

TString TGame::GetEnlargeToHint()
{
    TWindow* scene = GetActiveScene();
    if (scene == nullptr)
        return TString();
    mEnlargesToHint.clear();
    GetEnlargesSpider spider(&mEnlargesToHint);
    scene->WalkChildren(spider);
    mEnlargesToHint.unique();
    auto [item, trigger] = CollectItemsToHintInEnlarge(scene);
    if (!trigger.IsEmpty())
        DebugTrace(TString::Format("Enlarge item: '%s'. Trigger: '%s'", item, trigger));
    return trigger;
}

std::pair<TString, TString> TGame::CollectItemsToHintInEnlarge(TWindow* scene)
{
    const TString sceneName = scene != nullptr ? scene->GetName() : TString();
    // Read when the first close-up is there.
    std::optional<THintUses> uses;
    for (const auto& [trigger, enlargeName] : mEnlargesToHint) {
        TWindow* enlarge = FindByName(enlargeName);
        if (enlarge == nullptr)
            continue;
        if (!uses)
            uses.emplace(sceneName, *this);
        std::vector<TString> items;
        GetItemsToHintInEnlargeSpider spider(&items, *uses);
        enlarge->WalkChildren(spider);
        if (!items.empty())
            return {items.front(), trigger};
    }
    return {TString(), TString()};
}
