// The scene window: actions, trigger map, off-screen picture, skip and the scenes' records.
#include "game/scene/timagewindow.h"

#include <new>
#include <string_view>

#include <lua.hpp>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/luaquote.h"
#include "core/script/tluatable.h"
#include "core/script/tscript.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

constexpr int32_t kNoClipping = 2;

// The trigger map of a scene's common record: count, then per entry a name and a flag byte of 0
// or 1. False, nothing logged, when it is short or damaged.
template <class TFlags>
bool ReadLayerFlags(TBuffer& buffer, TFlags& flags)
{
    const int32_t count = buffer.ReadInt();
    // An entry takes at least 5 bytes: a larger count than the bytes left is damaged.
    constexpr int32_t kMinEntryBytes = 5;
    // Dividing the bytes left avoids the overflow that multiplying a damaged count could cause.
    // With 12 bytes left at most 2 entries fit, so a count of 3 is refused before the loop.
    if (count < 0 || count > buffer.GetBytesLeft() / kMinEntryBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TString name;
        buffer.ReadString(name);
        // A failed read can still leave an entry behind, so callers pass a map of their own and
        // drop it on false. If a name comes twice, the later flag wins.
        flags[name] = ReadFlagByte(buffer);
    }
    return !buffer.HasError();
}

// Items with a picture draw themselves unclipped; every window's children are walked, the
// bottom-most first.
class TRenderSceneSpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        TGameItem* item = AsGameItem(child);
        if (item != nullptr && item->GetImageTexture() != nullptr) {
            const int32_t clipMode = item->GetClipMode();
            // The clip mode is lent for this one draw and put back at once, so normal drawing of
            // the item is unaffected.
            item->SetClipMode(kNoClipping);
            item->Draw();
            item->SetClipMode(clipMode);
        }
        // Children are walked even when the window is no item or has no picture, so items nested
        // deeper are still reached.
        child->WalkChildren(*this, true);
        return true;
    }
};

// Element 4 of a trigger entry: the number 1, or text whose numeric value is 1.
bool TriggerUnlocked(lua_State* L, int index)
{
    if (lua_type(L, index) == LUA_TNUMBER)
        return lua_tonumber(L, index) == 1.0;
    // Text such as "1" or "1.0" counts, while "yes" does not. Other types, the boolean true among
    // them, end up as false.
    if (lua_type(L, index) == LUA_TSTRING)
        return lua_isnumber(L, index) != 0 && lua_tonumber(L, index) == 1.0;
    return false;
}

} // namespace

TImageWindow::TImageWindow()
{
    mDialogAssets.SetAutoLoad(true);
}

TImageWindow::~TImageWindow()
{
    mSceneTexture.reset();
    mLayerFlags.clear();
    mSceneAnis.Clear();
}

TWindow* TImageWindow::Create()
{
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) TImageWindow();
}

LF50_DEFINE_WINDOW_CLASS(TImageWindow, TBaseDialog)

void TImageWindow::PostChildrenInit(TWindowStyle& style)
{
    TBaseDialog::PostChildrenInit(style);
    TScript* script = WindowScript();
    if (script == nullptr)
        return;
    lua_State* L = script->GetOwnLuaState();
    // Every way out from here on restores this stack height, so the shared Lua state is left
    // balanced.
    const int top = lua_gettop(L);
    lua_getglobal(L, "ScenesHierarchy");
    // Without the table the set-up ends here, before the renderScene style is read, so no scene
    // texture is made either.
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    mRenderScene = style.GetBool("renderScene", false);
    if (mRenderScene)
        mSceneTexture = TTexture::CreateBlank(kSceneTextureWidth, kSceneTextureHeight, true,
                                              TTexture::kBlankRenderTarget);
    const TString name = GetName();
    lua_pushlstring(L, name.View().data(), name.View().size());
    // Looks the scene up by its window name without metamethods; a scene that has no table simply
    // gets no triggers from here.
    lua_rawget(L, -2);
    if (lua_istable(L, -1)) {
        const int entry = lua_gettop(L);
        const size_t length = lua_objlen(L, entry);
        for (size_t i = 1; i <= length; ++i) {
            lua_rawgeti(L, entry, static_cast<int>(i));
            if (lua_istable(L, -1)) {
                lua_rawgeti(L, -1, 1);
                const char* trigger = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER
                                          ? lua_tostring(L, -1)
                                          : nullptr;
                // The name is built before the pop, because Lua's pointer is only good while the
                // string is still held on the stack.
                const TString triggerName(trigger != nullptr ? trigger : "");
                lua_pop(L, 1);
                lua_rawgeti(L, -1, 4);
                // Element 4 gives the starting state. When two entries share a trigger name, the
                // later one decides.
                mLayerFlags[triggerName] = TriggerUnlocked(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
}

bool TImageWindow::Animate()
{
    // The picture is drawn before the base animates, so it shows the items as this step found
    // them.
    if (mRenderScene && mSceneTexture != nullptr)
        RenderScene();
    return TBaseDialog::Animate();
}

void TImageWindow::RenderScene()
{
    TRenderer* renderer = TRenderer::Instance();
    if (renderer == nullptr || mSceneTexture == nullptr || !renderer->BeginRenderTarget(mSceneTexture))
        return;
    {
        // Items draw only inside a 2D block.
        TRenderer::Begin2dScope scope;
        // The scope sits in a block of its own so that the 2D drawing is closed before the render
        // target is.
        if (scope.Began()) {
            TRenderSceneSpider spider;
            WalkChildren(spider, true);
        }
    }
    renderer->EndRenderTarget();
}

// With plain dialogs the order decides who gets the click: a blending scene refuses it, a carried
// item is dropped next, and only then do the scripts run.
bool TImageWindow::OnMouseDown(const TPoint& point)
{
    if (!TFlavour::Current().HasPlainDialogs())
        return TBaseDialog::OnMouseDown(point);
    if (GetBlend() != 0)
        return false;
    if (DropCapturedItem())
        return true;
    if (TGameContext* game = GetGameContext()) {
        // The position is set before the two texts below run, so their Lua code can read where the
        // click fell.
        game->SetLuaNumber("PosX", point.x);
        game->SetLuaNumber("PosY", point.y);
    }
    RunText(GetLocateText());
    // Quoting makes the name a single Lua string argument, whatever characters it holds.
    RunText(TString("Common_WindowClick(") + QuoteForLua(GetName()).c_str() + ")");
    return true;
}

bool TImageWindow::OnMouseMove(const TPoint& point)
{
    if (TGameContext* game = GetGameContext())
        game->GetWindow()->OnMouseMove(point);
    return true;
}

void TImageWindow::UnloadImages()
{
    mSceneAnis.Clear();
    TBaseDialog::UnloadImages();
}

bool TImageWindow::GetLayerFlag(const TString& name) const
{
    const auto it = mLayerFlags.find(name);
    // An unknown name reads as off, the same as a known trigger that is off.
    return it != mLayerFlags.end() && it->second;
}

// Changes only triggers already in the map and ignores other names; AddLayerFlag is the one that
// creates an entry.
void TImageWindow::SetLayerFlag(const TString& name, bool on)
{
    const auto it = mLayerFlags.find(name);
    if (it != mLayerFlags.end())
        it->second = on;
}

void TImageWindow::AddLayerFlag(const TString& name, bool on)
{
    mLayerFlags[name] = on;
}

void TImageWindow::SkipGame()
{
    if (IsSkipHeldByScript())
        return;
    HideSkipButtons();
    // Set before the skip text runs, so a text that calls SkipGame again returns at once instead
    // of recursing.
    SetSkipHeldByScript(true);
    RunText(GetSkipText());
}

// Looks at direct children only and puts a space after each name, the last included: two scenes
// Hall and Attic give "Hall Attic ".
TString TImageWindow::CollectSceneNames(TWindow* window)
{
    TString names;
    if (window == nullptr)
        return names;
    for (TWindow* child : window->GetChildren()) {
        if (AsImageWindow(child) == nullptr)
            continue;
        const TString name = child->GetName();
        if (TFlavour::Current().LeavesOutOfSceneNames(name.CStr()))
            continue;
        names += name + " ";
    }
    return names;
}

void TImageWindow::Serialize(TBuffer& buffer)
{
    // The saver's window base has no record: its dialog part is the skip timer alone.
    if (!TFlavour::Current().HasColourOnlyWindowBase()) {
        TBaseDialog::Serialize(buffer);
    } else if (IsSerializable()) {
        // Deserialize reads the same order under the same two conditions: flag, timer, then the
        // actions. A change here needs the same change there, or every later field is read from
        // the wrong place.
        buffer.WriteBool(IsSkipHeldByScript());
        buffer.WriteFloat(GetSkipTimer());
    }
    mSceneAnis.Serialize(buffer);
}

bool TImageWindow::Deserialize(TBuffer& buffer)
{
    if (!TFlavour::Current().HasColourOnlyWindowBase()) {
        if (!TBaseDialog::Deserialize(buffer))
            return false;
    }
    // The saver's skip timer applies with the actions, once both are read: a record that fails
    // changes nothing.
    const bool skipPart = TFlavour::Current().HasColourOnlyWindowBase() && IsSerializable();
    bool held = false;
    float timer = 0.0f;
    if (skipPart) {
        held = ReadFlagByte(buffer);
        timer = ReadFiniteFloat(buffer);
        if (buffer.HasError()) {
            LogLine(TString::Format("[TImageWindow::Deserialize] The record of %s is short or damaged.", GetName()));
            return false;
        }
    }
    mSceneAnis.Deserialize(buffer);
    // Errors stay marked in the buffer, so this one test after the call covers the whole of the
    // actions.
    if (buffer.HasError()) {
        LogLine(TString::Format("[TImageWindow::Deserialize] The actions of %s are short or damaged.", GetName()));
        return false;
    }
    if (skipPart) {
        SetSkipHeldByScript(held);
        SetSkipTimer(timer);
    }
    return true;
}

// Item states come first, then the trigger count and the entries as ReadLayerFlags expects them.
// DeserializeCommon and CheckCommon both depend on this order.
void TImageWindow::SerializeCommon(TBuffer& buffer) const
{
    SerializeItemStates(buffer);
    buffer.WriteInt(static_cast<int32_t>(mLayerFlags.size()));
    for (const auto& [name, on] : mLayerFlags) {
        buffer.WriteString(name);
        buffer.WriteBool(on);
    }
}

bool TImageWindow::DeserializeCommon(TBuffer& buffer)
{
    // Cleared before anything is read, so a failed load leaves an empty trigger map and not the
    // previous one.
    mLayerFlags.clear();
    if (!DeserializeItemStates(buffer))
        return false;
    // Filled apart from the member, so a map that breaks off halfway never becomes the scene's.
    decltype(mLayerFlags) flags;
    if (!ReadLayerFlags(buffer, flags)) {
        // The item states were already taken in, so they are dropped too: both parts load or
        // neither does.
        ClearItemStates();
        LogLine(TString::Format("[TImageWindow::DeserializeCommon] The trigger map of %s is short or damaged.",
                                GetName()));
        return false;
    }
    mLayerFlags = std::move(flags);
    return true;
}

// Reads the common record into throwaway locals, so the window is unchanged whatever the result.
// The buffer does move on, so a caller that wants to load the same record must first set its
// position back.
bool TImageWindow::CheckCommon(TBuffer& buffer)
{
    std::vector<TItemStateRecord> records;
    decltype(mLayerFlags) flags;
    return ReadItemStates(buffer, records) && ReadLayerFlags(buffer, flags);
}

TImageWindow* AsImageWindow(TWindow* window)
{
    return WindowAs<TImageWindow>(window);
}
