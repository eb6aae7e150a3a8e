// The dialog and scene window base: content on demand, fades with hooks, clicks, skip and GameInfo
// buttons, and the item-state log of closed scenes.
#include "game/scene/tbasedialog.h"

#include <algorithm>
#include <new>

#include <lua.hpp>

#include "core/foundation/tflavour.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tpath.h"
#include "core/gui/tbutton.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/script/luaquote.h"
#include "core/script/tluafunction.h"
#include "game/base/recordreads.h"
#include "game/base/tbuffer.h"
#include "game/base/gamecontext.h"
#include "game/base/uihooks.h"
#include "game/base/windowlookup.h"
#include "game/scene/tgameitem.h"
#include "game/scene/minigamehooks.h"
#include "game/scene/tgameitemex.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

// Sets only how often Animate runs. The skip timer and the plain fade add the game's frame delta,
// so changing this value does not change their length.
constexpr int32_t kDialogAnimationMs = 20;
// Tried only to learn whether an image file exists. The name handed to Lua stays without an
// extension.
constexpr const char* kImageExtensions[] = {".jpg", ".png", ".pvr"};

// Accepts null because the buttons are looked up by name and a dialog may lack them. Touches
// visibility alone; whether a button is enabled is a separate flag.
void ShowButton(TWindow* window, bool show)
{
    if (window != nullptr)
        window->ModifyFlags(TBaseDialog::kButtonVisible, show);
}

// Depth first: a child's own children go before the child leaves its parent.
class TDestroyWindowSpider : public TWindowSpider {
public:
    // A null manager is allowed and selects immediate deletion in Visit.
    explicit TDestroyWindowSpider(TWindowManager* manager) : mManager(manager) { }
    bool Visit(TWindow* child) override
    {
        child->WalkChildren(*this);
        // The parent must let go of the child before it is destroyed, or it would keep a pointer
        // to a dead window. WalkChildren therefore has to cope with children leaving during the
        // walk.
        if (TWindow* parent = child->GetParent())
            parent->RemoveChild(child);
        if (mManager != nullptr)
            mManager->SafeDestroyWindow(child);
        else
            delete child;
        return true;
    }

private:
    TWindowManager* mManager;
};

// Lua: LoadSceneImages (window name). Raises nothing: a wrong argument finds no window.
int LuaLoadSceneImages(lua_State* L)
{
    // Lua converts a number to its text here, so 12 looks up a window named "12". Other non-string
    // values give null.
    const char* name = lua_tostring(L, 1);
    if (name == nullptr)
        return 0;
    if (TWindow* window = FindOnScreen(TString(name)))
        LoadChildItemImages(window);
    return 0;
}

} // namespace

TBaseDialog::TBaseDialog() = default;

TBaseDialog::~TBaseDialog() = default;

TWindow* TBaseDialog::Create()
{
    return new (std::nothrow) TBaseDialog();
}

LF50_DEFINE_WINDOW_CLASS(TBaseDialog, TWindowRGBA)

void TBaseDialog::PostChildrenInit(TWindowStyle& style)
{
    TWindowRGBA::PostChildrenInit(style);
    // Runs for every dialog; setting the global again just stores the same function over itself.
    RegisterLoadSceneImages(WindowScript());
    const bool plain = TFlavour::Current().HasPlainDialogs();
    // Must come before ResetButtons below, which builds the button names from the dialog's name.
    if (plain)
        SetName(style.GetString("name", TFlavour::Current().GetUnnamedWindowName()));
    // Given without an extension, since LoadImages appends each known one when it looks for the
    // file.
    mImage = style.GetString("image", "");
    const int32_t width = style.GetInt("w", 1);
    const int32_t height = style.GetInt("h", 1);
    mContentLoaded = false;
    // Raw pixels: the placement constants are not interpreted for dialogs.
    SetSize(width, height);
    // Left empty, it switches off both LoadImages and RecordItemState for this dialog.
    mChildrenDescription = style.GetString("childrenItems", "");
    if (plain)
        mBlend = style.GetInt("blend", 0);
    mLocateText = style.GetString("OnLocate", "");
    mShowTime = static_cast<float>(style.GetNumber("showTime", 0.25));
    mSkipText = style.GetString("OnSkipGame", "");
    mDoneText = style.GetString("OnDoneGame", "");
    // Only one form is filled, text or function, so RunOnLoaded can try both without running a
    // hook twice.
    if (plain)
        mLoadedText = style.GetString("OnLoaded", "");
    else
        mLoadedHook = style.GetFunction("OnLoaded");
    mShowText = style.GetString("OnShow", "");
    mHideText = style.GetString("OnHide", "");
    ReadSerializableKey(style);
    if (!style.GetBool("show", false) && !style.GetBool("enabled", false))
        ModifyFlags(kFlagVisible, false);
    ResetButtons();
    StartAnimation(kDialogAnimationMs);
}

void TBaseDialog::LoadImages()
{
    // The loaded mark makes repeated calls harmless; only UnloadImages clears it and allows
    // another build.
    if (mChildrenDescription.IsEmpty() || mContentLoaded)
        return;
    // Stays empty when no image file is found, and the background item is then made without an
    // image key.
    TString extra;
    for (const char* extension : kImageExtensions) {
        if (FileExists(mImage + extension)) {
            extra = TString(", image = ") + QuoteForLua(mImage).c_str();
            break;
        }
    }
    // The description is pasted in as Lua source, so it must read as entries of a table
    // constructor. With size 800 x 600 and image "hall" the text begins MakeDialog{ GameItem{
    // name='background_fake', x=0, y=0, w=800, h=600, image = followed by the quoted name.
    const TString text = TString::Format(
        "MakeDialog{ GameItem{ name='background_fake', x=0, y=0, w=%d, h=%d%s, serializable=false}, %s}",
        GetWidth(), GetHeight(), extra, mChildrenDescription);
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->RunScriptWithParent(this, text);
    // Set before the content hook, so code run from there already sees the content as loaded.
    mContentLoaded = true;
    // The skip and GameInfo windows may be among the children just built, so the reset in
    // PostChildrenInit could not have reached them.
    ResetButtons();
    RunDialogContentHook(this);
}

void TBaseDialog::UnloadImages()
{
    DestroyChildren();
    // Lets LoadImages build again. The skip timer and its started mark are kept, so rebuilt
    // content goes on from the time already counted.
    mContentLoaded = false;
}

void TBaseDialog::DestroyChildren()
{
    TDestroyWindowSpider spider(TWindowManager::Instance());
    WalkChildren(spider);
}

void TBaseDialog::RunOnLoaded()
{
    RunText(mLoadedText);
    if (mLoadedHook != nullptr)
        mLoadedHook->Call(0, 0);
}

void TBaseDialog::RunOnShow()
{
    RunText(mShowText);
}

void TBaseDialog::RunOnHide()
{
    RunText(mHideText);
}

void TBaseDialog::RunText(const TString& text)
{
    // Hooks missing from the description are empty strings and end here. Without a window script
    // the text is dropped silently.
    if (text.IsEmpty())
        return;
    if (TScript* script = WindowScript())
        script->DoLuaString(text);
}

// Takes one of three ways: the plain dialog's own fade, an immediate switch while the game
// serialises, or a timed fade by way of FadeTo.
void TBaseDialog::ShowDialog(bool show)
{
    if (TFlavour::Current().HasPlainDialogs()) {
        ShowPlain(show);
        return;
    }
    const TGameContext* game = GetGameContext();
    if (game != nullptr && game->IsSerializing()) {
        // A fade still running would go on changing alpha after the switch below.
        StopFade();
        const bool visible = HasFlags(kFlagVisible);
        // Compared with the present flag so that a repeated request does not run the hook a second
        // time.
        if (show && !visible) {
            ModifyFlags(kFlagVisible, true);
            SetAlpha(1.0f);
            RunOnShow();
        } else if (!show && visible) {
            // The hide hook runs while the dialog is still visible and opaque; the show hook above
            // runs once it already is.
            RunOnHide();
            SetAlpha(0.0f);
            ModifyFlags(kFlagVisible, false);
        }
        return;
    }
    // With no fade running, a show starts from 0 and a hide from 1. A running fade keeps its
    // current alpha, so the dialog turns round without a jump.
    if (GetFade() == nullptr)
        SetAlpha(show ? 0.0f : 1.0f);
    // The hooks are not run here: FadeTo runs the show hook at the start, and OnFadeFinished the
    // hide hook at the end.
    FadeTo(show ? 1.0f : 0.0f, mShowTime);
}

void TBaseDialog::ShowPlain(bool show)
{
    // A fading dialog is where its fade goes: one fading out stays visible until the end, and
    // asked to show again it turns back instead of vanishing.
    const bool shown = mFadeRunning ? mFadeTo > 0.0f : IsActive();
    if (show == shown)
        return;
    mFadeElapsed = 0.0f;
    const TGameContext* game = GetGameContext();
    if (game != nullptr && game->IsSerializing()) {
        // A fade left running would undo the switch when it ends.
        mFadeRunning = false;
        RunText(show ? mShowText : mHideText);
        ModifyFlags(kFlagVisible, show);
        return;
    }
    // A hide caught at alpha 0.4 and asked to show goes from 0.4 to 1. It still takes the full
    // show time, as the elapsed time was reset above.
    const float from = mFadeRunning ? GetAlpha() : (show ? 0.0f : 1.0f);
    mFadeFrom = from;
    mFadeTo = show ? 1.0f : 0.0f;
    mFadeTime = mShowTime;
    // Also when hiding: the dialog stays in view until the fade ends.
    ModifyFlags(kFlagVisible, true);
    SetAlpha(from);
    mFadeRunning = true;
    // Only the show hook belongs to the start; StepOwnFade runs the hide hook when alpha reaches
    // 0.
    if (show)
        RunText(mShowText);
}

void TBaseDialog::StepOwnFade()
{
    if (!mFadeRunning)
        return;
    // Without a game context no time is added, and a fade with a positive length stands still.
    if (const TGameContext* game = GetGameContext())
        mFadeElapsed += game->GetFrameDelta();
    // A length of 0 or less counts as finished, which also avoids dividing by zero. With 0.1 s
    // elapsed of 0.25 s progress is 0.4, so a fade from 0 to 1 stands at alpha 0.4.
    const float progress = mFadeTime > 0.0f ? std::min(mFadeElapsed / mFadeTime, 1.0f) : 1.0f;
    const float alpha = (1.0f - progress) * mFadeFrom + progress * mFadeTo;
    SetAlpha(alpha);
    // The exact comparison works because at progress 1 the blend above is 0 * from + 1 * to, which
    // is the target itself.
    if (alpha != mFadeTo)
        return;
    mFadeRunning = false;
    if (alpha == 0.0f) {
        RunText(mHideText);
        ModifyFlags(kFlagVisible, false);
    }
}

void TBaseDialog::FadeTo(float alpha, float seconds)
{
    // A timed plain fade starts from the current alpha, unlike ShowPlain, which picks 0 or 1 when
    // no fade is running. Zero seconds falls through to the immediate switch shared by both kinds
    // of dialog.
    if (TFlavour::Current().HasPlainDialogs() && seconds != 0.0f) {
        const bool becomesVisible = alpha > 0.0f && !HasFlags(kFlagVisible);
        mFadeFrom = GetAlpha();
        mFadeTo = alpha;
        mFadeTime = seconds;
        mFadeElapsed = 0.0f;
        mFadeRunning = true;
        if (becomesVisible) {
            ModifyFlags(kFlagVisible, true);
            RunOnShow();
        }
        return;
    }
    if (seconds == 0.0f) {
        // Both kinds of fade are stopped, since either could otherwise overwrite the alpha set
        // below.
        mFadeRunning = false;
        StopFade();
        const bool visible = HasFlags(kFlagVisible);
        if (alpha > 0.0f && !visible) {
            ModifyFlags(kFlagVisible, true);
            RunOnShow();
        } else if (alpha <= 0.0f && visible) {
            // The hide hook runs before the flag is cleared, so its script still finds the dialog
            // visible.
            RunOnHide();
            ModifyFlags(kFlagVisible, false);
        }
        SetAlpha(alpha);
        return;
    }
    // Read before the base call, which may set the visible flag itself and hide the fact that the
    // dialog was hidden.
    const bool becomesVisible = alpha > 0.0f && !HasFlags(kFlagVisible);
    TWindowRGBA::FadeTo(alpha, seconds);
    if (becomesVisible)
        RunOnShow();
}

void TBaseDialog::OnFadeFinished()
{
    // A fade that ends above 0 needs no hook here, because the show hook ran when it began.
    if (GetAlpha() == 0.0f)
        RunOnHide();
}

bool TBaseDialog::Animate()
{
    if (TFlavour::Current().HasPlainDialogs()) {
        // The skip timer goes first and so sees the alpha of the previous step; on the first step
        // of a fade from 0 it does nothing.
        StepSkipTimer();
        StepOwnFade();
        return true;
    }
    TWindowRGBA::Animate();
    StepSkipTimer();
    return true;
}

void TBaseDialog::StepSkipTimer()
{
    TGameContext* game = GetGameContext();
    // Time counts only while the dialog is in view with its content built, so a hidden scene does
    // not use up its skip period.
    if (game == nullptr || GetAlpha() <= 0.0f || !IsActive() || !mContentLoaded)
        return;
    // Done once in the dialog's life: the mark is not cleared when the dialog is hidden or its
    // content destroyed.
    if (!mSkipTimerStarted) {
        SetupSkipButtons();
        if (mSkipButton != nullptr)
            mSkipButton->ModifyFlags(kFlagEnabled, false);
        mSkipTimer = 0.0f;
        mSkipTimerStarted = true;
        TScript* script = WindowScript();
        // Read once and kept, so a later change of the Lua global does not affect this dialog.
        // Without a script the period is 0 and the skip is ready at once.
        mSkipTime = script != nullptr ? static_cast<float>(script->GetGlobalNumber("skipTime")) : 0.0f;
    }
    // Looked up again at each step because scripts or UnloadImages may have destroyed the windows
    // since the last one.
    SetupSkipButtons();
    // The disabled look must be active for time to pass; a dialog without that window does not
    // advance its timer.
    if (!mSkipHeldByScript && mSkipDisabledButton != nullptr && mSkipDisabledButton->IsActive())
        mSkipTimer += game->GetFrameDelta();
    // With a period of 30 s and 12 s counted, progress is 0.4. A period of 0 or less counts as
    // complete.
    const float progress = mSkipTime > 0.0f ? std::min(mSkipTimer / mSkipTime, 1.0f) : 1.0f;
    if (mSkipButton != nullptr) {
        if (progress >= 1.0f && !mSkipHeldByScript) {
            // A dialog shown again after its period shows both again: the disabled look, in
            // front, would keep the live skip from the player.
            const bool disabledShown = mSkipDisabledButton != nullptr && mSkipDisabledButton->HasFlags(kFlagVisible);
            // Acts only when the live button is not active or the disabled look still shows, so
            // the flags are not rewritten at each step.
            if (!mSkipButton->IsActive() || disabledShown) {
                ShowButton(mSkipDisabledButton, false);
                ShowButton(mSkipButton, true);
                // The first step disabled it, after any script could enable it: the full
                // period makes it live.
                mSkipButton->ModifyFlags(kFlagEnabled, true);
            }
        } else if (mSkipButton->HasFlags(kFlagVisible)) {
            // Shown but disabled, it would lie over the disabled look until the period ends.
            ShowButton(mSkipDisabledButton, true);
            ShowButton(mSkipButton, false);
        }
    }
    SetProgressBarValue(mSkipProgress, progress);
}

bool TBaseDialog::DropCapturedItem()
{
    TGameContext* game = GetGameContext();
    if (game == nullptr || game->GetCapturedItem() == nullptr)
        return false;
    // Passes this dialog to limit the search for a target, while the other branch of OnMouseDown
    // searches without a limit.
    if (game->TryDropOnOverlappedItem(this))
        return true;
    game->ReturnCapturedItem();
    // False means either that nothing was carried or that the item was sent back; in both cases
    // OnMouseDown goes on with the click texts.
    return false;
}

bool TBaseDialog::OnMouseUp(const TPoint&)
{
    return !TFlavour::Current().HasPlainDialogs() || mBlend == 0;
}

bool TBaseDialog::OnMouseDown(const TPoint& point)
{
    if (TFlavour::Current().HasPlainDialogs()) {
        // Answers before anything else, so a carried item stays carried and no script runs.
        if (mBlend != 0)
            return false;
        // A successful drop uses up the press, and the click texts do not run.
        if (DropCapturedItem())
            return true;
        RunText(mLocateText);
        // The name is quoted as a Lua literal, so quotes or backslashes in it cannot break the
        // call.
        RunText(TString("Common_WindowClick(") + QuoteForLua(GetName()).c_str() + ")");
        return true;
    }
    if (TGameContext* game = GetGameContext(); game != nullptr && game->GetCapturedItem() != nullptr) {
        if (game->TryDropOnOverlappedItem())
            return true;
        // A failed drop does not end the press: the item goes back and the click is handled as
        // usual.
        game->ReturnCapturedItem();
    }
    // The test on GameInfo lets the line run in scripts that do not define that table. The post
    // hook comes before the click texts and the pre hook after them.
    RunText("if GameInfo then GameInfo.gameItemPostClick() end");
    RunText(mLocateText);
    RunText(TString("Common_WindowClick(") + QuoteForLua(GetName()).c_str() + ")");
    RunText("if GameInfo then GameInfo.gameItemPreClick() end");
    // A press on an empty part of a scene is one the game did not use: it counts towards the
    // click-flood lock as a press on the game window itself does.
    TGameContext* game = GetGameContext();
    TWindowManager* manager = TWindowManager::Instance();
    if (game != nullptr && manager != nullptr && manager->GetScreen() != nullptr) {
        // The point is local to this dialog and has to pass through screen coordinates to become
        // local to the game window. The screen is checked first because both windows are converted
        // through it.
        TPoint onGame = point;
        LocalToScreen(onGame);
        game->GetWindow()->ScreenToLocal(onGame);
        ReportUnusedClick(onGame);
    }
    return true;
}

void TBaseDialog::SetupSkipButtons()
{
    const TString name = GetName();
    // A dialog named "hall" gets skip_prog_hall, skip_hall and skip_dis_hall. The separate mark is
    // needed because an empty name would equal the initial mSkipNamesFor and the names would not
    // be made.
    if (!mSkipNamesMade || name != mSkipNamesFor) {
        mSkipProgressName = "skip_prog_" + name;
        mSkipButtonName = "skip_" + name;
        mSkipDisabledName = "skip_dis_" + name;
        mSkipNamesFor = name;
        mSkipNamesMade = true;
    }
    // A failed search stores null over the old pointer, so a destroyed window is not used again.
    mSkipProgress = FindOnScreen(mSkipProgressName);
    mSkipButton = FindOnScreen(mSkipButtonName);
    mSkipDisabledButton = FindOnScreen(mSkipDisabledName);
}

void TBaseDialog::SetupGameInfoButtons()
{
    // Names are built afresh on each call; unlike the skip names, they are not needed at every
    // animation step.
    const TString name = GetName();
    mGameInfoButton = FindOnScreen("GameInfo_" + name);
    mGameInfoDisabledButton = FindOnScreen("GameInfo_dis_" + name);
}

void TBaseDialog::ShowSkipButtons()
{
    SetupSkipButtons();
    ShowButton(mSkipProgress, true);
    ShowButton(mSkipButton, true);
    ShowButton(mSkipDisabledButton, true);
}

void TBaseDialog::HideSkipButtons()
{
    SetupSkipButtons();
    ShowButton(mSkipProgress, false);
    ShowButton(mSkipButton, false);
    ShowButton(mSkipDisabledButton, false);
}

void TBaseDialog::EnableSkipButton(bool on)
{
    SetupSkipButtons();
    if (mSkipButton != nullptr)
        mSkipButton->ModifyFlags(kFlagEnabled, on);
}

void TBaseDialog::ShowGameInfoButtons()
{
    SetupGameInfoButtons();
    ShowButton(mGameInfoButton, true);
    ShowButton(mGameInfoDisabledButton, true);
}

void TBaseDialog::HideGameInfoButtons()
{
    SetupGameInfoButtons();
    ShowButton(mGameInfoButton, false);
    ShowButton(mGameInfoDisabledButton, false);
}

void TBaseDialog::EnableGameInfoButton(bool on)
{
    SetupGameInfoButtons();
    if (mGameInfoButton != nullptr)
        mGameInfoButton->ModifyFlags(kFlagEnabled, on);
}

void TBaseDialog::CompleteSkip()
{
    SetupSkipButtons();
    SetupGameInfoButtons();
    if (mGameInfoButton != nullptr)
        mGameInfoButton->ModifyFlags(kFlagEnabled, true);
    if (mSkipButton != nullptr)
        mSkipButton->ModifyFlags(kFlagEnabled, true);
    ShowSkipButtons();
    // A full timer makes the next StepSkipTimer see progress 1 and hide the disabled look that
    // ShowSkipButtons has just shown in front.
    mSkipTimer = mSkipTime;
}

void TBaseDialog::PressSkip()
{
    CompleteSkip();
    // Uses the pointer CompleteSkip has just refreshed. A window of that name that is not a
    // TButton is not pressed.
    if (auto* button = WindowAs<TButton>(mSkipButton))
        button->Press();
}

// Changes flags only; the skip timer keeps its value. Missing windows are passed over, so it may
// run before the content exists.
void TBaseDialog::ResetButtons()
{
    EnableSkipButton(false);
    EnableGameInfoButton(false);
    HideSkipButtons();
    HideGameInfoButtons();
}

bool TBaseDialog::RecordItemState(const TString& name, int32_t kind, int32_t bits, bool set)
{
    // Without a description no content will be built to replay the change onto.
    if (mChildrenDescription.IsEmpty())
        return false;
    // One flavour decides by visibility, even when the content exists; the other decides by
    // whether the content is built.
    if (TFlavour::Current().RecordsItemStatesWhileHidden() ? HasFlags(kFlagVisible) : mContentLoaded)
        return false;
    TItemStateRecord record;
    record.mName = name;
    record.mKind = kind;
    // Only one mask is filled: bits 6 with set true give set mask 6 and clear mask 0.
    record.mSetMask = set ? bits : 0;
    record.mClearMask = set ? 0 : bits;
    record.mSet = set;
    mItemStates.push_back(std::move(record));
    return true;
}

bool TBaseDialog::QueryItemState(const TString& name, int32_t kind, int32_t bits, bool set) const
{
    if (kind == TItemStateRecord::kState) {
        // Each queried bit is decided by the newest record that touches it.
        uint32_t undecided = static_cast<uint32_t>(bits);
        // Given a log of "set 2" then "clear 1", a query for bits 3 being set first meets the
        // clear, which settles bit 1 without a match. Bit 2 is still open, the older record set
        // it, and the answer is true.
        for (auto it = mItemStates.rbegin(); it != mItemStates.rend() && undecided != 0; ++it) {
            if (it->mKind != kind || it->mName != name)
                continue;
            const uint32_t touched = undecided & static_cast<uint32_t>(it->mSetMask | it->mClearMask);
            if (touched != 0 && it->mSet == set)
                return true;
            undecided &= ~touched;
        }
        // Bits that no record touches give false for either value of set, so false does not prove
        // the opposite state.
        return false;
    }
    for (auto it = mItemStates.rbegin(); it != mItemStates.rend(); ++it) {
        if (it->mKind != kind || it->mName != name)
            continue;
        // The newest record alone decides, and its mask must match exactly: a record of bits 4
        // answers a query for 4 but not one for 6.
        return it->mSet == set && bits == (it->mSet ? it->mSetMask : it->mClearMask);
    }
    return false;
}

void TBaseDialog::ApplyItemStates(TWindow* reach)
{
    for (const TItemStateRecord& record : mItemStates) {
        // The dialog's own window first: another scene's window of the same name never takes it.
        TWindow* window = FindByName(record.mName);
        if (window == nullptr && reach != nullptr)
            window = reach->FindByName(record.mName);
        // The record is lost, since the whole log is emptied at the end.
        if (window == nullptr)
            continue;
        TFxEmitter* emitter = AsFxEmitter(window);
        switch (record.mKind) {
        case TItemStateRecord::kState:
            if (TGameItem* item = AsGameItem(window)) {
                if (record.mSetMask != 0)
                    item->SetState(static_cast<uint32_t>(record.mSetMask), 1);
                // Records made by RecordItemState fill one mask, but one read from a buffer may
                // carry both. Clearing comes second and wins for a bit in both masks.
                if (record.mClearMask != 0)
                    item->SetState(static_cast<uint32_t>(record.mClearMask), 0);
            } else if (TGameItemEx* itemEx = AsGameItemEx(window)) {
                itemEx->ReplayState(static_cast<uint32_t>(record.mSetMask), static_cast<uint32_t>(record.mClearMask));
            }
            break;
        case TItemStateRecord::kShown:
            if (emitter != nullptr) {
                // The effect must be loaded before it can be switched, and it may still be null
                // afterwards.
                emitter->LoadEffect();
                if (emitter->GetEffect() != nullptr)
                    emitter->GetEffect()->SetActive(record.mSet);
            } else {
                window->ModifyFlags(kFlagVisible, record.mSet);
            }
            break;
        case TItemStateRecord::kAppear:
            if (emitter != nullptr) {
                emitter->ModifyFlags(kFlagVisible, record.mSet);
                emitter->SetShown(record.mSet);
            } else if (TFlavour::Current().HasPlainDialogs()) {
                // Plain dialogs fade nothing else: other windows stay as they are.
            } else if (TWindowRGBA* rgba = AsWindowRGBA(window)) {
                // Zero seconds makes the window take its recorded state at once instead of playing
                // a fade.
                rgba->FadeTo(record.mSet ? 1.0f : 0.0f, 0.0f);
            } else {
                window->ModifyFlags(kFlagVisible, record.mSet);
            }
            break;
        // ReadItemStates does not check the kind, so an unknown one can arrive here and is passed
        // over.
        default:
            break;
        }
    }
    // Emptied so that a later replay cannot put old states over newer changes made to the live
    // items.
    mItemStates.clear();
}

void TBaseDialog::SerializeItemStates(TBuffer& buffer) const
{
    // The order and width of these fields must stay in step with ReadItemStates, which has no tags
    // to find its place by.
    buffer.WriteInt(static_cast<int32_t>(mItemStates.size()));
    for (const TItemStateRecord& record : mItemStates) {
        buffer.WriteString(record.mName);
        buffer.WriteInt(record.mKind);
        buffer.WriteInt(record.mSetMask);
        buffer.WriteInt(record.mClearMask);
        buffer.WriteBool(record.mSet);
    }
}

bool TBaseDialog::DeserializeItemStates(TBuffer& buffer)
{
    // Cleared before reading, so a failure leaves an empty log rather than the one from before the
    // load.
    mItemStates.clear();
    // Read into a local list first, so that records from a damaged buffer do not reach the log.
    std::vector<TItemStateRecord> records;
    if (!ReadItemStates(buffer, records)) {
        LogLine(TString::Format("[TBaseDialog::DeserializeItemStates] The item-state log of %s is short or damaged.",
                                GetName()));
        return false;
    }
    mItemStates = std::move(records);
    return true;
}

bool TBaseDialog::ReadItemStates(TBuffer& buffer, std::vector<TItemStateRecord>& records)
{
    const int32_t count = buffer.ReadInt();
    // A record takes at least 17 bytes: a count larger than the bytes left is damaged.
    constexpr int32_t kMinRecordBytes = 17;
    // Three integers take 12 bytes and the flag 1, leaving 4 as the least for the name. With 40
    // bytes left, a count of 2 passes and 3 is refused before any record is read.
    if (count < 0 || count > buffer.GetBytesLeft() / kMinRecordBytes)
        buffer.MarkError();
    for (int32_t i = 0; i < count && !buffer.HasError(); ++i) {
        TItemStateRecord record;
        buffer.ReadString(record.mName);
        record.mKind = buffer.ReadInt();
        record.mSetMask = buffer.ReadInt();
        record.mClearMask = buffer.ReadInt();
        record.mSet = buffer.ReadBool();
        // A record whose reading failed midway is still appended, so the caller must discard the
        // list when the result is false.
        records.push_back(std::move(record));
    }
    return !buffer.HasError();
}

void TBaseDialog::Serialize(TBuffer& buffer)
{
    // Writes nothing at all, and Deserialize reads nothing in the same case. The setting must
    // therefore agree on saving and loading, or the records after this one would be read from the
    // wrong place.
    if (!IsSerializable())
        return;
    if (!IsColourOnlyBase())
        TWindowRGBA::Serialize(buffer);
    buffer.WriteBool(mSkipHeldByScript);
    buffer.WriteFloat(mSkipTimer);
}

bool TBaseDialog::Deserialize(TBuffer& buffer)
{
    if (!IsSerializable())
        return true;
    // The base record comes first, and its failure ends the reading before the dialog's own two
    // values.
    if (!IsColourOnlyBase() && !TWindowRGBA::Deserialize(buffer))
        return false;
    const bool held = ReadFlagByte(buffer);
    const float timer = ReadFiniteFloat(buffer);
    // Both values are held in locals until the buffer is known to be good, so a short record
    // leaves the skip members unchanged.
    if (buffer.HasError()) {
        LogLine(TString::Format("[TBaseDialog::Deserialize] The record of %s is short or damaged.", GetName()));
        return false;
    }
    mSkipHeldByScript = held;
    mSkipTimer = timer;
    return true;
}

TBaseDialog* AsBaseDialog(TWindow* window)
{
    return WindowAs<TBaseDialog>(window);
}

void RegisterLoadSceneImages(TScript* script)
{
    if (script == nullptr)
        return;
    // Pushing the function and setting the global cancel out, leaving the Lua stack as it was.
    lua_State* L = script->GetOwnLuaState();
    lua_pushcfunction(L, &LuaLoadSceneImages);
    lua_setglobal(L, "LoadSceneImages");
}
