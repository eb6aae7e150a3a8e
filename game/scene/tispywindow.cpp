// The hidden-object window: building the scene, the HUD, the found items, the end and the record.
#include "game/scene/tispywindow.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/script/luaquote.h"
#include "core/script/tluafunction.h"
#include "core/script/tscript.h"
#include "game/base/tbuffer.h"
#include "game/base/gamecontext.h"
#include "game/base/toolservices.h"
#include "game/base/uihooks.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/base/draw2d.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

// Runs one hidden-object search from the building of its scene to its saved record. PrepareScene
// makes the children from the stored dialog text, collects items and HUD entries and has the list
// built. Each find goes through ProcessFoundItem, which strikes or replaces the HUD entry, counts,
// and ends the search when the count reaches the list's length. List positions map to HUD slots
// through mHudSlots, where -1 means no slot; contour mode and text mode use that map differently.
// A found count of kFinishedCount marks a finished search for the saving and loading code.
const TColor TISpyWindow::kNormalColor{0.531f, 0.738f, 0.783f, 1.0f};
// The normal colour at half strength, 0.531 / 2 = 0.2655 for red, with alpha 0.4 so that struck
// entries fade.
const TColor TISpyWindow::kFoundColor{0.2655f, 0.369f, 0.3915f, 0.4f};
const TColor TISpyWindow::kHiddenColor{0.531f, 0.738f, 0.0f, 1.0f};

namespace {

TString ISpyText(const std::string& text)
{
    return TString(text.data(), text.size());
}

// The root the HUD effects and the lock screen are sought below: the screen, else the top of
// the window's own tree.
TWindow* ISpyRoot(TWindow* window)
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager != nullptr && manager->GetScreen() != nullptr)
        return manager->GetScreen();
    while (window != nullptr && window->GetParent() != nullptr)
        window = window->GetParent();
    return window;
}

// The image path's folder (with its slash, empty without one) and file name.
void SplitImagePath(const TString& path, TString& folder, TString& file)
{
    const std::string_view view = path.View();
    const size_t slash = view.rfind('/');
    if (slash == std::string_view::npos) {
        folder = TString();
        file = path;
        return;
    }
    // The slash stays with the folder: scenes/hall/cup.png splits into scenes/hall/ and cup.png.
    folder = TString(view.data(), slash + 1);
    file = TString(view.data() + slash + 1, view.size() - slash - 1);
}

// hall/cup becomes hall/contours/cup, or hall/contours/hidden/cup for a hidden item; a path
// without a folder starts at contours/.
TString ContourPath(const TString& image, bool hidden)
{
    TString folder;
    TString file;
    SplitImagePath(image, folder, file);
    return folder + (hidden ? "contours/hidden/" : "contours/") + file;
}

// The label of a listed item: the game's item text through its Lua function, which takes the item
// name first and the scene as the label's scope.
TString ISpyItemLabel(const TString& scene, const TString& item)
{
    TScript* script = WindowScript();
    if (script == nullptr)
        return TString();
    std::unique_ptr<TLuaFunction> function = script->GetGlobalFunction("GetItemString");
    if (function == nullptr)
        return TString();
    lua_State* L = function->GetState();
    lua_pushlstring(L, item.View().data(), item.View().size());
    lua_pushlstring(L, scene.View().data(), scene.View().size());
    function->Call(2, 1);
    // The type test lets only a real string through; lua_tostring alone would also turn a number
    // into text.
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    // Copied before the pop, since Lua may free the string once it has left the stack.
    TString label(text != nullptr ? text : "");
    lua_pop(L, 1);
    return label;
}

// Depth first: a child's own children go before the child leaves its parent.
class TISpyDestroySpider : public TWindowSpider {
public:
    bool Visit(TWindow* child) override
    {
        child->WalkChildren(*this);
        if (TWindow* parent = child->GetParent())
            parent->RemoveChild(child);
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->SafeDestroyWindow(child);
        else
            delete child;
        return true;
    }
};

// The game core's delayed Lua text and mini-game completion.
void ISpyDelayedCommand(const TString& text, float seconds)
{
    if (TGameContext* game = GetGameContext())
        game->DelayedCommand(seconds, text);
}

void ISpyMiniGameDone(const TString& name)
{
    if (TGameContext* game = GetGameContext())
        game->OnMiniGameDone(name);
}

// A record's count of names: at most what the bytes left can hold (4 bytes each at least).
bool ISpyCountFits(int32_t count, const TBuffer& buffer)
{
    // With 40 bytes left a count above 10 is refused, so a damaged count cannot drive the reading
    // loop far past the record.
    return count >= 0 && count <= buffer.GetBytesLeft() / 4;
}

} // namespace

TISpyWindow::TISpyWindow()
{
    mHudSlots.fill(-1);
    if (TScript* script = WindowScript())
        mFoundFunction = script->GetGlobalFunction("ISpyItemFound");
}

TISpyWindow::~TISpyWindow()
{
    mOnItemsInit.reset();
    mOnItemsReset.reset();
    mOnLoaded.reset();
    mFoundFunction.reset();
    mSceneAnis.Clear();
}

TWindow* TISpyWindow::Create()
{
    return new (std::nothrow) TISpyWindow();
}

LF50_DEFINE_WINDOW_CLASS(TISpyWindow, TWindowRGBA)

void TISpyWindow::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    mImage = style.GetString("image", "");
    SetSize(style.GetInt("w", kDesignWidth), style.GetInt("h", kDesignHeight));
    mContourMode = style.GetBool("isContours", false);
    mOnDone = style.GetString("OnDone", "");
    mOnLoaded = style.GetFunction("OnLoaded");
    mOnItemsInit = style.GetFunction("OnItemsInit");
    mOnItemsReset = style.GetFunction("OnItemsReset");
    // The children's text is only kept here; PrepareScene runs it later.
    mChildrenText = style.GetString("childrenItems", "");
    // The flag is set directly, not through SetVisible, so no started or entered event is sent for
    // the initial state.
    ModifyFlags(kFlagVisible, style.GetBool("enabled", false));
}

void TISpyWindow::RunText(const TString& text)
{
    if (text.IsEmpty())
        return;
    if (TScript* script = WindowScript())
        script->DoLuaString(text);
}

void TISpyWindow::SendEvent(uint32_t event)
{
    SendAchievementEvent(event, GetName());
}

// Builds the scene once; ClearItems resets mPrepared so that it can be built again. A window
// without children text is never prepared.
void TISpyWindow::PrepareScene()
{
    if (mChildrenText.IsEmpty() || mPrepared)
        return;
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    TString background;
    // The image name carries no extension, so the three are tried in turn; if none exists the
    // background item is made without a picture.
    for (const char* extension : {".jpg", ".png", ".pvr"}) {
        if (FileExists(mImage + extension)) {
            background = ISpyText(", image = " + QuoteForLua(mImage));
            break;
        }
    }
    // The global is set before the dialog runs, so the children's script can read which mode it
    // builds for.
    manager->RunScriptWithParent(this, mContourMode ? "IsISpyContours = true" : "IsISpyContours = false");
    manager->RunScriptWithParent(
        this, TString::Format("MakeDialog { GameItem { name = 'background_fake', x=0, y=0, w=%d, h=%d%s,serializable "
                              "= false }, %s }",
                              GetWidth(), GetHeight(), background, mChildrenText));
    mPrepared = true;
    UpdateHudEffects();
    RequestItemPictures();
}

void TISpyWindow::RequestItemPictures()
{
    // Items otherwise ask for their pictures as they first draw: after the switch's hold, which
    // would end with nothing queued and show the search with its items missing.
    LoadChildItemImages(this);
}

void TISpyWindow::UpdateHudEffects()
{
    mListCount = 0;
    TWindow* root = ISpyRoot(this);
    // The effects' names count from 1 while the array counts from 0, so index 0 is ISpyHUDFx_1.
    for (int32_t k = 0; k < kHudEffectCount; ++k)
        mHudEffects[k] = root != nullptr ? AsFxEmitter(root->FindByName(TString::Format("ISpyHUDFx_%d", k + 1)))
                                         : nullptr;
    mAvailable.clear();
    CollectAvailableItems();
    if (mContourMode)
        CollectHudIcons();
    else
        CollectHudTexts();
    mFoundCount = 0;
    // Last, because it fills the list from the items collected above and then writes into the HUD
    // entries, which must have been found by then.
    RebuildList(mLocalItemName);
}

void TISpyWindow::CollectHudIcons()
{
    mHudIcons.fill({});
    for (int32_t i = 0; i < kMaxListed; ++i)
        mHudIcons[i] = AsGameItem(FindByName(TString::Format("ITEM%d", i)));
}

void TISpyWindow::CollectHudTexts()
{
    mHudTexts.fill({});
    for (int32_t i = 0; i < kMaxListed; ++i) {
        TWindow* entry = FindByName(TString::Format("ITEM%d", i));
        mHudTexts[i] = WindowAs<TText>(entry);
    }
}

void TISpyWindow::SetVisible(bool shown)
{
    // Started goes out once, ahead of the first entered event; Restart clears the mark when the
    // scene is not yet built, so the next showing sends it again.
    if (shown && !mStartedSent) {
        SendEvent(kGameEventISpyStarted);
        mStartedSent = true;
    }
    SendEvent(shown ? kGameEventISpyEntered : kGameEventISpyExited);
    ModifyFlags(kFlagVisible, shown);
}

void TISpyWindow::ClearItems()
{
    // The animations go first, so that none is left running on windows destroyed next.
    mSceneAnis.Clear();
    TISpyDestroySpider spider;
    WalkChildren(spider);
    mChosen.clear();
    mPrepared = false;
    // The destroyed children leave no links behind.
    mAvailable.clear();
    mList.fill({});
    mListCount = 0;
    mHudTexts.fill({});
    mHudIcons.fill({});
    mHudEffects.fill({});
    // Only the link is dropped: mLocalItemName stays, and the next RebuildList finds the new item
    // by it.
    mLocalItem = {};
    mLastEffectItem = {};
}

void TISpyWindow::RunOnLoaded()
{
    if (mOnLoaded != nullptr)
        mOnLoaded->Call(0, 0);
}

void TISpyWindow::Restart()
{
    if (mPrepared) {
        SendEvent(kGameEventISpyStarted);
        mStartedSent = true;
    } else {
        mStartedSent = false;
    }
    mFoundCount = 0;
    for (const TISpyLink<TGameItem>& link : mAvailable) {
        TGameItem* item = link.Get();
        // The local item, triggers and taken-away items keep their present state; only the
        // searched items are put back.
        if (item == nullptr || item == mLocalItem.Get() || item->HasState(itTrigger) || IsTakenAwayItem(*item))
            continue;
        // RestoreImage must not decide whether the item is hidden, so that state is read before it
        // and set again after it.
        const bool hidden = item->HasState(itHidden);
        item->RestoreImage();
        item->SetState(itHidden, hidden ? 1 : 0);
    }
    if (mOnItemsReset != nullptr)
        mOnItemsReset->Call(0, 0);
    RebuildList(mLocalItemName);
}

bool TISpyWindow::HighlightEntry(TGameItem* item)
{
    if (item == nullptr)
        return false;
    if (mContourMode) {
        TGameItem* icon = GetHudIcon(item);
        if (icon == nullptr)
            return false;
        icon->SetImage(ContourPath(item->GetImagePath(), false));
        // The HUD is redrawn from the list at the next Draw rather than at once.
        mHudDirty = true;
        return true;
    }
    const int32_t position = FindPosition(item);
    TText* text = position >= 0 ? mHudTexts[position].Get() : nullptr;
    if (text == nullptr)
        return false;
    text->SetColor(kNormalColor);
    return true;
}

void TISpyWindow::ProcessFoundItem(TGameItem* item)
{
    if (item == nullptr)
        return;
    DebugTrace("Found: " + item->GetName());
    // Taken before the count is raised below; it tells a late find from the one that completes the
    // list.
    const bool wasFinished = mFoundCount >= kFinishedCount;
    // An item that is not listed, or whose entry has given up its slot, changes neither the HUD
    // nor the count; the click and the event are still reported.
    const int32_t position = FindSlottedPosition(item);
    if (position >= 0) {
        const int32_t slot = mHudSlots[position];
        if (mContourMode) {
            TGameItem* icon = mHudIcons[slot].Get();
            const TString iconName = icon != nullptr ? icon->GetName() : TString();
            if (TGameContext* game = GetGameContext())
                game->DisappearItem(iconName, kHudDelaySeconds);
            // Asked while the found entry still holds its slot, as NextQueuedPosition counts from
            // the highest slotted position.
            const int32_t queued = NextQueuedPosition();
            if (queued != -1) {
                // The queued entry inherits the slot: if position 1 in slot 1 is found and
                // position 6 is next, 6 gets slot 1 and position 1 gets -1. Only now does the new
                // item become available to the search.
                mHudSlots[queued] = slot;
                mHudSlots[position] = -1;
                if (TGameItem* next = mList[queued].Get())
                    next->SetState(itAvailable, 1);
            }
            const std::string quotedIcon = QuoteForLua(iconName);
            const TString textA =
                ISpyText("SetItemImageFullPath(" + quotedIcon + ", " + QuoteForLua(item->GetImagePath()) + ")");
            const TString textB = ISpyText("AppearItem(" + quotedIcon + ", ") +
                                  TString::Format("%f", static_cast<double>(kHudDelaySeconds)) + ")";
            const TString textL = ISpyText("SetISpyList(" + QuoteForLua(GetName()) + ")");
            // The texts wait for the same time that DisappearItem is given. With a successor the
            // HUD is redrawn from the list and the icon appears again; without one the icon gets
            // the item's own full picture.
            ISpyDelayedCommand(queued == -1 ? textA : textL, kHudDelaySeconds);
            ISpyDelayedCommand("UpdateISpyHudImages()", kHudDelaySeconds);
            if (queued != -1)
                ISpyDelayedCommand(textB, kHudDelaySeconds);
            else
                mSlotDone[slot] = 1;
        } else {
            if (TText* text = mHudTexts[position].Get())
                text->SetColor(kFoundColor);
            // In text mode -1 means found: RefreshListEntries strikes the entry by it.
            mHudSlots[position] = -1;
        }
        // The found item's own task stops with it.
        item->DetachAnimation();
        item->OnAnimationReset();
        ++mFoundCount;
        DebugTrace(TString::Format("Found count: %d", mFoundCount));
        if (mFoundFunction != nullptr) {
            const TString name = item->GetName();
            lua_pushlstring(mFoundFunction->GetState(), name.View().data(), name.View().size());
            mFoundFunction->Call(1, 0);
        }
    }
    ReportUsedClick();
    if (TWindow* back = FindByName("sceneBackArea")) {
        // Each find takes back one hiding of the back area; the area shows again when none is
        // left, and the count is held at zero.
        if (--mBackAreaHideCount <= 0) {
            mBackAreaHideCount = 0;
            back->ModifyFlags(kFlagVisible, true);
        }
    }
    SendEvent(kGameEventISpyItemFound);
    // A scene that has finished does not finish again for a late find.
    if (!wasFinished && mFoundCount >= mListCount)
        Finish();
}

void TISpyWindow::RefreshHud()
{
    if (mContourMode)
        SetContourImages();
    else
        RefreshListEntries();
}

void TISpyWindow::SetContourImages()
{
    for (int32_t position = 0; position < mListCount; ++position) {
        const int32_t slot = mHudSlots[position];
        // Entries without a slot are waiting in the queue or have been replaced; neither has an
        // icon to set.
        if (slot < 0 || slot >= kMaxListed)
            continue;
        TGameItem* icon = mHudIcons[slot].Get();
        const TGameItem* listed = mList[position].Get();
        if (icon == nullptr || listed == nullptr)
            continue;
        if (slot < kContourSlots && mSlotDone[slot] != 0) {
            icon->SetState(itHidden, 1);
            continue;
        }
        icon->SetImage(ContourPath(listed->GetImagePath(), listed->HasState(itHidden)));
    }
    RunText("UpdateISpyHudImages()");
}

void TISpyWindow::RefreshListEntries()
{
    for (int32_t i = 0; i < kMaxListed; ++i) {
        TText* text = mHudTexts[i].Get();
        if (text == nullptr)
            continue;
        // Text entries are matched by position, not by slot; those past the list, or whose item
        // has vanished, are emptied.
        const TGameItem* item = i < mListCount ? mList[i].Get() : nullptr;
        if (item == nullptr) {
            text->SetText(TString());
            continue;
        }
        text->SetText(ISpyItemLabel(GetName(), item->GetName()));
        // A found entry stays struck, whatever its item does after (the local item hides as the
        // search ends).
        if (mHudSlots[i] == -1)
            text->SetColor(kFoundColor);
        else if (item->HasState(itHidden))
            text->SetColor(kHiddenColor);
        else
            text->SetColor(kNormalColor);
    }
}

void TISpyWindow::Draw()
{
    TDraw2DState& state = GetDraw2DState();
    state.mBlendMode = 0;
    state.mTextureScaling = false;
    if (mHudDirty) {
        // Cleared before the refresh, so a request raised during it is kept for the next Draw.
        mHudDirty = false;
        RefreshHud();
    }
}

void TISpyWindow::MoveHudEffect(TGameItem* item)
{
    // The same item twice in a row moves nothing, so its effect is not restarted.
    if (item == mLastEffectItem.Get())
        return;
    if (TFxEmitter* effect = mHudEffects[mNextEffect].Get(); effect != nullptr && item != nullptr) {
        const TRect& rect = item->GetRect();
        // The matrix takes the item's centre as its translation, with the lift subtracted from y.
        effect->GetTransform().mMatrix.m[6] = static_cast<float>(rect.left + (rect.right - rect.left) / 2);
        effect->GetTransform().mMatrix.m[7] =
            static_cast<float>(rect.top + (rect.bottom - rect.top) / 2 - GetHudEffectLift());
        effect->LoadEffect();
        if (effect->GetEffect() != nullptr)
            effect->GetEffect()->SetActive(true);
    }
    // The effects take turns, so one can play on while the next starts elsewhere; the turn passes
    // even when this effect is absent.
    mNextEffect = (mNextEffect + 1) % kHudEffectCount;
    mLastEffectItem = item;
}

TPoint TISpyWindow::GetHudEntryCenter(const TGameItem* item)
{
    const int32_t position = FindPosition(item);
    if (position < 0)
        return TPoint(0, 0);
    const int32_t slot = mHudSlots[position];
    if (slot < 0 || slot >= kMaxListed)
        return TPoint(0, 0);
    TWindow* entry =
        mContourMode ? static_cast<TWindow*>(mHudIcons[slot].Get()) : static_cast<TWindow*>(mHudTexts[slot].Get());
    if (entry == nullptr)
        return TPoint(0, 0);
    // An entry's rectangle is relative to its parent, so the parent's global corner is added: left
    // 10 and right 50 in a parent at 100 give (110 + 150) / 2 = 130.
    TRect rect = entry->GetRect();
    if (TWindow* parent = entry->GetParent()) {
        const TRect origin = parent->GetGlobalRect();
        rect.left += origin.left;
        rect.right += origin.left;
        rect.top += origin.top;
        rect.bottom += origin.top;
    }
    return TPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

void TISpyWindow::SetSceneBackAreaShown(bool shown)
{
    TWindow* back = FindByName("sceneBackArea");
    if (back == nullptr)
        return;
    // Hides are counted: after two of them the first show only lowers the count to 1, and the
    // second brings the area back. A show without a hide ends at 0, not at -1.
    if (!shown) {
        ++mBackAreaHideCount;
        back->ModifyFlags(kFlagVisible, false);
        return;
    }
    if (--mBackAreaHideCount <= 0) {
        mBackAreaHideCount = 0;
        back->ModifyFlags(kFlagVisible, true);
    }
}

bool TISpyWindow::OnMouseDown(const TPoint& point)
{
    if (TGameContext* game = GetGameContext(); game != nullptr && game->GetCapturedItem() != nullptr)
        game->ReturnCapturedItem();
    ReportUnusedClick(point);
    return true;
}

void TISpyWindow::Finish()
{
    FinishScene();
}

void TISpyWindow::FinishScene()
{
    if (TGameItem* local = mLocalItem.Get())
        local->SetState(itHidden, 1);
    // Set before OnDone runs, so a script that asks for the count already sees a finished search.
    mFoundCount = kFinishedCount;
    if (mOnDone.IsEmpty())
        ISpyMiniGameDone(GetName());
    else
        RunText(mOnDone);
    SendEvent(kGameEventISpyFinished);
}

void TISpyWindow::ShowFinished(const std::vector<TString>* listed)
{
    // A search the player finished is never asked again: the scene built afresh on its showing
    // lists what it listed, every entry struck, and its items keep what their own records say
    // (found ones stay gone). A finished search was started once; a show that wants it played
    // again restarts it.
    mStartedSent = true;
    mFoundCount = kFinishedCount;
    mList.fill({});
    mListCount = 0;
    // With every slot at -1 RefreshHud strikes all listed texts. In contour mode it skips every
    // icon instead, which is why the icons are hidden separately below.
    mHudSlots.fill(-1);
    mChosen.clear();
    const auto keep = [this](TGameItem* item) {
        if (item != nullptr && mListCount < kMaxListed)
            mList[mListCount++] = item;
    };
    if (listed != nullptr) {
        for (const TString& name : *listed)
            keep(OwnItemNamed(name));
    } else {
        // A record that kept no list: the finds its items' records show, bottom-most first.
        const TChildList& children = GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            TGameItem* item = AsGameItem(*it);
            if (item != nullptr && item->HasState(itIspyEliminate))
                keep(item);
        }
    }
    if (TGameItem* local = mLocalItem.Get())
        local->SetState(itHidden, 1);
    RefreshHud();
    if (mContourMode) {
        for (const TISpyLink<TGameItem>& icon : mHudIcons) {
            if (TGameItem* item = icon.Get())
                item->SetState(itHidden, 1);
        }
    }
    if (FindByName("sceneBackArea") != nullptr)
        SetSceneBackAreaShown(true);
    mBackAreaHideCount = 0;
}

void TISpyWindow::WriteListedNames(TBuffer& buffer) const
{
    buffer.WriteInt(mListCount);
    // A vanished item writes an empty name: the load drops it with its slot.
    for (int32_t i = 0; i < mListCount; ++i) {
        const TGameItem* item = mList[i].Get();
        buffer.WriteString(item != nullptr ? item->GetName() : TString());
    }
}

// After an error the result may be incomplete, so callers must test the buffer before using it.
std::vector<TString> TISpyWindow::ReadListedNames(TBuffer& buffer)
{
    const int32_t count = buffer.ReadInt();
    if (!ISpyCountFits(count, buffer))
        buffer.MarkError();
    std::vector<TString> listed;
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TString name;
        buffer.ReadString(name);
        listed.push_back(std::move(name));
    }
    return listed;
}

void TISpyWindow::Serialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    // This first count decides the record's form: Deserialize takes the short one when it is at
    // least kFinishedCount. A change of order here must be made there as well.
    buffer.WriteInt(mFoundCount);
    // A finished search keeps only its list, every entry of which is struck.
    if (mFoundCount >= kFinishedCount) {
        WriteListedNames(buffer);
        return;
    }
    buffer.WriteBool(mStartedSent);
    SaveNames(buffer);
    WriteListedNames(buffer);
    for (int32_t i = 0; i < mListCount; ++i)
        buffer.WriteInt(mHudSlots[i]);
    if (mContourMode) {
        for (uint8_t done : mSlotDone)
            buffer.WriteChar(done);
    }
    buffer.WriteInt(mFoundCount);
    mSceneAnis.Serialize(buffer);
}

void TISpyWindow::ResetListAfterDamage()
{
    LogLine(TString::Format("[TISpyWindow::Deserialize] The record of %s is short or damaged: the scene restarts.",
                            GetName()));
    // The link to the local item is renewed first, because Restart spares that item when it
    // restores the others.
    SetLocalItem(mLocalItemName);
    Restart();
}

// The scene's items must exist already, since the list is rebuilt from the names of the window's
// children. An unfinished search is read into locals first, and the members change only after the
// checks have passed; the animations alone are read afterwards.
bool TISpyWindow::Deserialize(TBuffer& buffer)
{
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    const int32_t firstCount = buffer.ReadInt();
    if (buffer.HasError()) {
        ResetListAfterDamage();
        return false;
    }
    if (firstCount >= kFinishedCount) {
        // Records written before the list was kept end at the count.
        std::vector<TString> listed;
        bool kept = buffer.GetBytesLeft() > 0;
        if (kept) {
            listed = ReadListedNames(buffer);
            if (buffer.HasError()) {
                LogLine(TString::Format(
                    "[TISpyWindow::Deserialize] The finished list of %s is short or damaged: its finds stand for it.",
                    GetName()));
                // The search still counts as finished: ShowFinished then takes its list from the
                // items' own states.
                kept = false;
            }
        }
        ShowFinished(kept ? &listed : nullptr);
        return true;
    }
    const uint8_t started = buffer.ReadChar();
    TString names[5];
    for (TString& name : names)
        buffer.ReadString(name);
    if (started > 1)
        buffer.MarkError();
    const std::vector<TString> listed = ReadListedNames(buffer);
    const int32_t count = static_cast<int32_t>(listed.size());
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        const int32_t slot = buffer.ReadInt();
        // -1 stands for an entry without a slot; larger values are bounded because they index the
        // HUD arrays.
        if (slot < -1 || slot >= (mContourMode ? kContourSlots : kMaxListed))
            buffer.MarkError();
        slots.push_back(slot);
    }
    std::array<uint8_t, kContourSlots> done{};
    if (mContourMode) {
        for (uint8_t& byte : done) {
            byte = buffer.ReadChar();
            if (byte > 1)
                buffer.MarkError();
        }
    }
    const int32_t foundCount = buffer.ReadInt();
    // A finished count cannot stand here: it would have chosen the short form above.
    if (foundCount < 0 || foundCount >= kFinishedCount)
        buffer.MarkError();
    if (buffer.HasError()) {
        ResetListAfterDamage();
        return false;
    }
    mStartedSent = started != 0;
    mLocalItemName = names[0];
    mWorldItemName = names[1];
    mItemText = names[2];
    mTrigger = names[3];
    mIcon = names[4];
    // A name that finds no item drops its slot with it; entries past 12 are dropped.
    mListCount = 0;
    mHudSlots.fill(-1);
    for (int32_t i = 0; i < count && mListCount < kMaxListed; ++i) {
        TGameItem* item = OwnItemNamed(listed[i]);
        if (item == nullptr)
            continue;
        // Entries close up while each keeps its own slot: slots 0, 1, 2 with the second name
        // missing leave positions 0 and 1 with slots 0 and 2.
        mList[mListCount] = item;
        mHudSlots[mListCount] = slots[i];
        ++mListCount;
    }
    mSlotDone = done;
    mFoundCount = foundCount;
    RefreshHud();
    if (FindByName("sceneBackArea") != nullptr)
        SetSceneBackAreaShown(true);
    mBackAreaHideCount = 0;
    mSceneAnis.Deserialize(buffer);
    // The members are already changed at this point, so a damaged end drops the animations and
    // restarts the whole search.
    if (buffer.HasError()) {
        mSceneAnis.Clear();
        ResetListAfterDamage();
        return false;
    }
    return true;
}

void TISpyWindow::SaveNames(TBuffer& buffer) const
{
    // The order of these five is fixed by LoadNames and Deserialize, which assign them by index.
    for (const TString* name : {&mLocalItemName, &mWorldItemName, &mItemText, &mTrigger, &mIcon})
        buffer.WriteString(*name);
}

// All five or none: the members are assigned only when the whole group was read without an error.
bool TISpyWindow::LoadNames(TBuffer& buffer)
{
    TString names[5];
    for (TString& name : names)
        buffer.ReadString(name);
    if (buffer.HasError()) {
        LogLine(TString::Format("[TISpyWindow::LoadNames] The names of %s are short or damaged.", GetName()));
        return false;
    }
    mLocalItemName = names[0];
    mWorldItemName = names[1];
    mItemText = names[2];
    mTrigger = names[3];
    mIcon = names[4];
    return true;
}

TGameItem* TISpyWindow::GetListed(int32_t position) const
{
    return position >= 0 && position < mListCount ? mList[position].Get() : nullptr;
}

TGameItem* TISpyWindow::GetLocalItem() const
{
    return mLocalItem.Get();
}

// Asks whether the item is in the collection, not whether it has the itAvailable state.
bool TISpyWindow::IsAvailable(const TGameItem* item) const
{
    return std::any_of(mAvailable.begin(), mAvailable.end(),
                       [item](const TISpyLink<TGameItem>& link) { return link.Get() == item; });
}

void TISpyWindow::AddAvailableItem(TGameItem* item)
{
    if (item != nullptr && !IsAvailable(item))
        mAvailable.emplace_back(item);
}

// Vanished items are left out, so indexes here need not match mAvailable. The plain pointers are a
// snapshot, to be used before items can be destroyed.
std::vector<TGameItem*> TISpyWindow::GetAvailableItems() const
{
    std::vector<TGameItem*> items;
    for (const TISpyLink<TGameItem>& link : mAvailable) {
        if (TGameItem* item = link.Get())
            items.push_back(item);
    }
    return items;
}

// A position out of range gives -1, the same as an entry without a slot.
int32_t TISpyWindow::GetHudSlot(int32_t position) const
{
    return position >= 0 && position < kMaxListed ? mHudSlots[position] : -1;
}

bool TISpyWindow::IsSlotDone(int32_t slot) const
{
    return slot >= 0 && slot < kContourSlots && mSlotDone[slot] != 0;
}

TText* TISpyWindow::GetHudText(int32_t slot) const
{
    return slot >= 0 && slot < kMaxListed ? mHudTexts[slot].Get() : nullptr;
}

TGameItem* TISpyWindow::GetHudIconAt(int32_t slot) const
{
    return slot >= 0 && slot < kMaxListed ? mHudIcons[slot].Get() : nullptr;
}

TFxEmitter* TISpyWindow::GetHudEffect(int32_t index) const
{
    return index >= 0 && index < kHudEffectCount ? mHudEffects[index].Get() : nullptr;
}

TISpyWindow* AsISpyWindow(TWindow* window)
{
    return WindowAs<TISpyWindow>(window);
}

TISpyWindowBW* AsISpyWindowBW(TWindow* window)
{
    return WindowAs<TISpyWindowBW>(window);
}
