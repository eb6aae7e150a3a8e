// The hint search: the trigger items of the active scene that open a close-up, and in each
// close-up an item that can be taken or used now, after the scripts' UseTable and the actions
// map.
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "core/gui/twindowspider.h"
#include "core/script/tscript.h"
#include "game/core/gamescenes.h"
#include "game/core/hintsearch.h"
#include "game/core/tgame.h"
#include "game/scene/tgameitem.h"
#include "game/tools/tdebugwindow.h"

using namespace LF50;

namespace {

using TEnlargeLinks = std::list<std::pair<TString, TString>>;

constexpr int32_t kFullScreenWidth = 1024;
constexpr int32_t kFullScreenHeight = 768;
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
        const bool area = rect.GetWidth() == kFullScreenWidth && rect.GetHeight() == kFullScreenHeight &&
                          item->GetImagePath().IsEmpty();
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

// "scene:item" -> ("scene", "item"); a key without a colon past its first character has no scene
// part.
std::pair<std::string, std::string> SplitUseKey(const std::string& key)
{
    const size_t colon = key.find(':');
    if (colon == std::string::npos || colon == 0)
        return {std::string(), key};
    return {key.substr(0, colon), key.substr(colon + 1)};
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

// The uses the hint search weighs, read once per search: the scene and the use table do not
// change while it looks into the close-ups. Each item name keeps the positions of the uses that
// name it, in table order, so that classing an item does not compare it with every use.
class THintUses {
public:
    THintUses(const TString& sceneName, TGame& game) : mGame(game) { ReadUsePairs(sceneName); }

    // 1: a use of it can be done now; 2: it is used somewhere, not now; 3: removed; 4: a target
    // of a use without an item; 0: none of these.
    int Classify(const TString& name)
    {
        const std::string_view view = name.View();
        if (view.ends_with("_removed"))
            return 3;
        const auto found = mByName.find(view);
        if (found == mByName.end())
            return 0;
        int result = 0;
        for (const size_t index : found->second) {
            const auto& [used, target] = mPairs[index];
            if (used == kNoItem) {
                if (target == view)
                    return 4;
                continue;
            }
            if (used != view)
                continue;
            result = 2;
            const bool noTarget = target == kNoItem;
            const TString targetName = TString::FromView(target);
            // The readiness is looked up only for a usable target.
            if (!noTarget && !mGame.IsItemState(targetName, itUsable))
                continue;
            const bool ready = noTarget ? mGame.IsItemState(name, itAvailable) && !mGame.IsItemState(name, itDisabled)
                                        : IsCountMax(targetName);
            if (ready)
                return 1;
        }
        return result;
    }

private:
    bool IsCountMax(const TString& path)
    {
        TGameItem* item = mGame.FindItemAs<TGameItem>(path);
        return item != nullptr && item->GetCount() == item->GetMaxCount();
    }

    // The (used item, target item) pairs of the available uses of this scene (or of any scene).
    void ReadUsePairs(const TString& sceneName)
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
        std::vector<std::pair<std::string, std::string>> keys;
        for (int i = 1; i <= count; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_type(L, -1) == LUA_TTABLE)
                keys.emplace_back(UseEntryString(L, 1), UseEntryString(L, 2));
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        // The item lookups below may run Lua; the stack is left as it was first. The cheap scene
        // test goes before the lookups.
        for (const auto& [useKey, targetKey] : keys) {
            auto [useScene, usedItem] = SplitUseKey(useKey);
            if (!useScene.empty() && useScene != sceneName.View())
                continue;
            if (!mGame.GetActionAvailable(TString::FromView(useKey)))
                continue;
            if (usedItem != kNoItem && !IsCountMax(TString::FromView(usedItem)))
                continue;
            std::string targetItem = SplitUseKey(targetKey).second;
            mPairs.emplace_back(std::move(usedItem), std::move(targetItem));
        }
        // The pairs no longer move: the index may point into their strings.
        for (size_t i = 0; i < mPairs.size(); ++i) {
            const auto& [used, target] = mPairs[i];
            const std::string_view key = used == kNoItem ? std::string_view(target) : std::string_view(used);
            mByName[key].push_back(i);
        }
    }

    TGame& mGame;
    std::vector<std::pair<std::string, std::string>> mPairs;
    std::unordered_map<std::string_view, std::vector<size_t>> mByName;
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
        const TString& name = item->GetName();
        switch (mUses.Classify(name)) {
        case 1:
            mOut->push_back(name);
            break;
        case 4:
            if (item->HasState(itAvailable))
                mOut->push_back(name);
            break;
        case 0:
            // An item lying ready to be taken.
            if (item->HasState(itAvailable) && !item->HasState(itTrigger))
                mOut->push_back(name);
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
        TDebugWindow::AddLine(TString::Format("Enlarge item: '%s'. Trigger: '%s'", item, trigger));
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
