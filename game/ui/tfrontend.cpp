// The main menu, the options dialog and the player choice dialog.
#include "game/ui/tfrontend.h"

#include <algorithm>
#include <string>
#include <utility>

#include <lua.hpp>

#include "core/foundation/tlog.h"
#include "core/foundation/tutf8.h"
#include "core/gui/tbutton.h"
#include "core/gui/tfont.h"
#include "core/gui/tfontregistry.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/windowas.h"
#include "core/media/tprefsdb.h"
#include "core/media/tsound.h"
#include "core/media/tsoundinstance.h"
#include "core/script/luabinding.h"
#include "core/script/luacompiledahead.h"
#include "core/script/luaquote.h"
#include "core/script/tluatable.h"
#include "core/script/tluafunction.h"
#include "core/script/tmessage.h"
#include "core/script/tstringtable.h"
#include "game/base/gamecontext.h"
#include "game/base/windowlookup.h"
#include "game/base/gametext.h"
#include "game/ui/tsettings.h"
#include "game/ui/texwidgets.h"
#include "game/ui/tsoundcontoller.h"

using namespace LF50;

namespace {

constexpr const char* kMainMenuMusic = "audio/music/mainmenumusic.ogg";
// Paces the whole preparation: one Update does at most one piece of work, and the wait for files
// is counted in these steps, so changing the period also changes how long the menu waits in real
// time.
constexpr int32_t kMainMenuStepMs = 20;
// The tip of the full screen box where the desktop is the game's size or smaller.
constexpr const char* kFullScreenFixedTip = "options_fullscreen_fixed";

// The dialogs the Lua functions reach: the newest of each class, null once it is gone.
TOptions* gNewestOptions = nullptr;
TChoosePlayer* gNewestChoosePlayer = nullptr;

// The callers test the result for null and skip that control, so a layout may leave out controls
// this code knows by name.
template <class T>
T* FindBelow(TWindow& window, const char* name)
{
    TWindow* found = window.FindByName(name);
    return WindowAs<T>(found);
}

// Changes the one bit and writes the other flags back as they were.
void SetVisibleFlag(TWindow& window, bool visible)
{
    const uint32_t flags = window.GetFlags();
    window.SetFlags(visible ? flags | TWindow::kFlagVisible : flags & ~TWindow::kFlagVisible);
}

// The Lua globals outlive the dialog that registered them, so a script may call one after the
// dialog is gone. The call then logs the Lua name passed here and does nothing more.
TOptions* OptionsFor(const char* function)
{
    if (gNewestOptions == nullptr)
        LogLine(TString::Format("[%s] No options dialog is open.", function));
    return gNewestOptions;
}

TChoosePlayer* ChoosePlayerFor(const char* function)
{
    if (gNewestChoosePlayer == nullptr)
        LogLine(TString::Format("[%s] No player choice dialog is open.", function));
    return gNewestChoosePlayer;
}

void LuaApplyUserSettings()
{
    if (TOptions* options = OptionsFor("ApplyUserSettings"))
        options->ApplyUserSettings();
}

void LuaSaveVolumes()
{
    if (TOptions* options = OptionsFor("SaveVolumes"))
        options->SaveVolumes();
}

void LuaRevertOptions()
{
    if (TOptions* options = OptionsFor("RevertOptions"))
        options->RevertOptions();
}

void LuaSetPlayerChoices()
{
    if (TChoosePlayer* dialog = ChoosePlayerFor("SetPlayerChoices"))
        dialog->SetPlayerChoices();
}

// Without a dialog the answer is 0, which is also the index of the first player; a script cannot
// tell the two apart.
int LuaGetCurrentSelectedUser()
{
    TChoosePlayer* dialog = ChoosePlayerFor("GetCurrentSelectedUser");
    return dialog != nullptr ? dialog->GetCurrentSelectedUser() : 0;
}

TString LuaGetSelectedPlayerName()
{
    TChoosePlayer* dialog = ChoosePlayerFor("GetSelectedPlayerName");
    TSettings* settings = TSettings::Instance();
    if (dialog == nullptr || settings == nullptr)
        return TString();
    return settings->GetUserName(dialog->GetCurrentSelectedUser());
}

// The code points of a text once each in their order; printable ASCII without one.
std::vector<uint32_t> GlyphsOf(const char* text)
{
    std::vector<uint32_t> codePoints;
    if (text == nullptr) {
        // A null text stands for the range 0x20 to 0x7E, 95 code points; an empty text is
        // different and yields an empty list.
        for (uint32_t c = 0x20; c <= 0x7E; ++c)
            codePoints.push_back(c);
        return codePoints;
    }
    // Steps by whole UTF-8 sequences until the step length is no longer positive. "abca" gives a,
    // b, c: the second a is found in the list and skipped. The search is linear, which suits short
    // lists.
    for (int step; (step = Utf8StepLength(text)) > 0; text += step) {
        const uint32_t c = Utf8Decode(text);
        if (c != 0 && std::find(codePoints.begin(), codePoints.end(), c) == codePoints.end())
            codePoints.push_back(c);
    }
    return codePoints;
}

// Sets a Lua global, replacing the one an earlier dialog set under that name. The functions hold
// no dialog pointer and look up the newest one at each call, so registering again is harmless.
// Without a window script nothing is registered.
template <class F>
void RegisterFrontEndFunction(const char* name, F function)
{
    TWindowScript* script = WindowScript();
    if (script == nullptr)
        return;
    lua_State* L = script->GetLuaState();
    PushLuaClosure(L, function);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace

// --- TMainMenu ---

TMainMenu::TMainMenu()
{
    if (std::shared_ptr<TSound> music = TSound::Get(kMainMenuMusic + SoundGroupSuffix(kSoundGroupMusic), false))
        mMusic = music->Play(false, 0.0f);
}

TMainMenu::~TMainMenu()
{
    // Music that is already stopping is left alone, so its running fade is not started over.
    if (mMusic != nullptr && !mMusic->IsStopping())
        mMusic->Stop(kMusicFadeOutSeconds);
}

TWindow* TMainMenu::Create()
{
    return new TMainMenu();
}

LF50_DEFINE_WINDOW_CLASS(TMainMenu, TWindow)

void TMainMenu::PostChildrenInit(TWindowStyle& style)
{
    ShowWelcome();
    // Only the engine window's tags: the game window's and the picture's defaults stay.
    TWindow::PostChildrenInit(style);
    ReadPreparation(style);
    // Comes last so that "shown" and the lists are filled before the steps that consume them
    // begin.
    StartAnimation(kMainMenuStepMs);
}

// Copies the lists out of the Lua description into members, since Update works through them long
// after this call. A Find that succeeds leaves its value on top of the Lua stack, so each such
// branch must pop it, whether or not it was a table.
void TMainMenu::ReadPreparation(TWindowStyle& style)
{
    mShown = style.GetFunction("shown");
    lua_State* L = style.GetDescription() != nullptr ? style.GetDescription()->GetState() : nullptr;
    if (L == nullptr)
        return;
    for (auto [tag, names] : {std::pair{"readahead", &mReadAhead}, std::pair{"compileahead", &mCompileAhead}}) {
        if (!style.Find(tag))
            continue;
        // Reads from index 1 to the first entry that is not a string. {"a", "b"} stops at the nil
        // of index 3 with two names; {"a", 5, "b"} gives just "a".
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            // lua_type rather than lua_isstring, which would also accept numbers.
            const bool isName = lua_type(L, -1) == LUA_TSTRING;
            if (isName)
                names->emplace_back(lua_tostring(L, -1));
            // Popped before the break, so that the list is on top again for the pop after the
            // loop.
            lua_pop(L, 1);
            if (!isName)
                break;
        }
        lua_pop(L, 1);
    }
    if (style.Find("glyphsahead")) {
        // Each entry is a table of face, size and, if wanted, text. An entry that is no table ends
        // the list; a table with a wrong face or size is skipped and the reading goes on.
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            if (!lua_istable(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            // Each push moves the entry one place down, hence -1, -2, -3 for the same table.
            // Afterwards the face is at -3, the size at -2 and the text at -1.
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            lua_rawgeti(L, -3, 3);
            if (lua_type(L, -3) == LUA_TSTRING && lua_type(L, -2) == LUA_TNUMBER)
                mGlyphsAhead.push_back({lua_tostring(L, -3), static_cast<int32_t>(lua_tointeger(L, -2)),
                                        GlyphsOf(lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr)});
            // The three fields and the entry itself, which leaves the outer list on top for the
            // next index.
            lua_pop(L, 4);
        }
        lua_pop(L, 1);
    }
}

void TMainMenu::Draw()
{
    // Update holds back until this is set, so the preparation does not delay the menu's first
    // picture.
    mDrawn = true;
}

// Runs the preparation in phases, each step returning after its piece: ask for the files, wait for
// them, call "shown", compile the listed scripts, then draw glyphs. A phase begins when the one
// before has nothing left.
void TMainMenu::Update(float seconds)
{
    TModifyWindow::Update(seconds);
    if (!mDrawn)
        return;
    // The files are asked for inside this branch, so a menu without "shown" does not request its
    // "readahead" list and goes straight to compiling.
    if (mShown != nullptr) {
        // What "shown" and the chapter read comes in on the loader first.
        TWindowScript* script = WindowScript();
        // An empty mReadAheadSteps means the request is still to be made; once set, it counts the
        // steps waited.
        if (!mReadAheadSteps) {
            // A menu that lists nothing leaves what an earlier one had read ahead.
            if (script != nullptr && !mReadAhead.empty())
                script->ReadFilesAhead(mReadAhead);
            mReadAheadSteps = 0;
            return;
        }
        // The counter moves only while files are missing. With a limit of 3, the steps counted 1
        // and 2 return, and the third falls through to the log line and the call. Files that come
        // in earlier leave the counter below the limit, so nothing is logged.
        if (script != nullptr && !script->AreFilesReadAheadIn() && ++*mReadAheadSteps < kReadAheadWaitSteps)
            return;
        if (*mReadAheadSteps >= kReadAheadWaitSteps)
            LogLine(TString::Format("[TMainMenu::Update] The files read ahead are not in after %d steps: the menu "
                                    "goes on, and what is missing is read when it is needed",
                                    kReadAheadWaitSteps));
        // Held by the call: the function may close the menu.
        const std::unique_ptr<TLuaFunction> shown = std::move(mShown);
        shown->Call(0, 0);
        // Must follow the call directly: the menu may be gone by now, so no member may be touched.
        // Moving mShown out also left it null, which sends the next step on to compiling.
        return;
    }
    // One file a step: each compile is a small part of a frame. A file that is listed but does not
    // compile (renamed, gone, broken) is said: its load will compile it in the frame that needs it.
    if (mNextAhead < mCompileAhead.size()) {
        TWindowScript* script = WindowScript();
        if (script != nullptr && !LuaCompileAhead(script->GetOwnLuaState(), mCompileAhead[mNextAhead].CStr()))
            LogLine(TString::Format("[TMainMenu::Update] %s is not compiled ahead: it does not open or compile",
                                    mCompileAhead[mNextAhead]));
        // Moves on after a failure too, so a bad file is tried and logged once instead of holding
        // up the rest.
        ++mNextAhead;
        return;
    }
    DrawGlyphsAhead();
}

// Works on one entry over several steps. mNextFonts is the entry and mNextGlyph the position in
// its code points; an empty mNextGlyph means the entry has not been begun, which is why the
// messages about a bad face come once per entry.
void TMainMenu::DrawGlyphsAhead()
{
    if (mNextFonts >= mGlyphsAhead.size())
        return;
    const TGlyphsAhead& ahead = mGlyphsAhead[mNextFonts];
    TFontRegistry* registry = TFontRegistry::Instance();
    // Opening a face at a size is a step's work of its own.
    const std::shared_ptr<TMvecFont> font = registry != nullptr ? registry->GetFont(ahead.mFont, ahead.mSize) : nullptr;
    // A listed face that is gone or renamed is said: the registry's stand-in, if any, is drawn ahead.
    if (!mNextGlyph && font == nullptr)
        LogLine(TString::Format("[TMainMenu::DrawGlyphsAhead] %s at %d does not open", ahead.mFont, ahead.mSize));
    else if (!mNextGlyph && !font->mName.View().starts_with(ahead.mFont.View()))
        LogLine(TString::Format("[TMainMenu::DrawGlyphsAhead] %s at %d does not open: %s stands in", ahead.mFont,
                                ahead.mSize, font->mName));
    if (font != nullptr && !mNextGlyph) {
        mNextGlyph = 0;
        return;
    }
    // At least 1, because the next line divides by it twice.
    const int32_t side = std::max(ahead.mSize, 1);
    // Large glyphs cost more, so fewer are drawn in a step. If the area were 4096, size 32 would
    // give 4096 / 32 / 32 = 4 glyphs, and 95 code points would take 24 steps after the opening
    // one. The minimum of 1 keeps sizes beyond the area moving.
    const size_t count = static_cast<size_t>(std::max(kGlyphAreaPerStep / side / side, 1));
    // Without a font the position starts at the end: the loop below does not run, so the null font
    // is not used, and the entry is finished in this step.
    size_t next = font != nullptr ? *mNextGlyph : ahead.mCodePoints.size();
    for (const size_t end = std::min(next + count, ahead.mCodePoints.size()); next < end; ++next)
        font->GetGlyphIndex(ahead.mCodePoints[next]);
    mNextGlyph = next;
    if (next >= ahead.mCodePoints.size()) {
        ++mNextFonts;
        // Emptied so that the next entry starts with its own opening step.
        mNextGlyph.reset();
    }
}

void TMainMenu::ShowWelcome()
{
    TSettings* settings = TSettings::Instance();
    // With no users there is nobody to greet or to change from, so both windows are hidden.
    if (settings == nullptr || settings->GetNumUsers() == 0) {
        for (const char* name : {"welcome", "changeplayer"}) {
            if (TWindow* window = FindByName(name))
                SetVisibleFlag(*window, false);
        }
        return;
    }
    TText* welcome = FindBelow<TText>(*this, "welcome");
    if (welcome == nullptr)
        return;
    const TWindowManager* manager = TWindowManager::Instance();
    // mStringTables is a callable link that may be unset, so it is tested before it is called.
    // Without a table the text is looked up without the player's name.
    TStringTable* table =
        manager != nullptr && manager->GetLinks().mStringTables ? manager->GetLinks().mStringTables() : nullptr;
    // The name is shown as stored; markup in it is the player's own display.
    welcome->SetText(table != nullptr ? table->GetText("welcome", settings->GetCurrentUserName())
                                      : LookUpGameText("welcome"));
}

// --- TOptions ---

TOptions::TOptions()
{
    gNewestOptions = this;
    RegisterFrontEndFunction("ApplyUserSettings", &LuaApplyUserSettings);
    RegisterFrontEndFunction("SaveVolumes", &LuaSaveVolumes);
    RegisterFrontEndFunction("RevertOptions", &LuaRevertOptions);
}

TOptions::~TOptions()
{
    // Compared first because a newer dialog may have taken the place: with A opened and then B,
    // destroying A must leave B reachable. Destroying B leaves null even if A is still open.
    if (gNewestOptions == this)
        gNewestOptions = nullptr;
    if (mSoundCheck != nullptr)
        mSoundCheck->Stop(0.0f);
}

TWindow* TOptions::Create()
{
    return new TOptions();
}

LF50_DEFINE_WINDOW_CLASS(TOptions, TWindow)

void TOptions::PostChildrenInit(TWindowStyle& style)
{
    // Taken before the player can touch the mute box, as the state RevertOptions goes back to.
    if (TSettings* settings = TSettings::Instance())
        mMutedAtOpening = settings->GetPropertyInt("soundoff", 0) == 1;
    ApplyUserSettings();
    TWindow::PostChildrenInit(style);
    const TString soundCheck = style.GetString("soundcheck", TString());
    if (!soundCheck.IsEmpty())
        mSoundCheck = TSound::Get(soundCheck + SoundGroupSuffix(kSoundGroupEffects), false);
}

// Carries the stored settings into the controls, not the other way round; SaveVolumes is the way
// back for the sliders. It runs at opening and again from RevertOptions and Lua, so it must be fit
// to repeat.
void TOptions::ApplyUserSettings()
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        return;
    if (TButton* button = FindBelow<TButton>(*this, "fullscreen")) {
        button->SetOn(settings->IsFullScreen());
        // A plain TButton under this name still shows the state, but has no lock or tip.
        if (TExButton* box = WindowAs<TExButton>(button))
            box->SetLocked(!settings->CanLeaveFullScreen(), kFullScreenFixedTip);
    }
    if (TButton* button = FindBelow<TButton>(*this, "customcursor"))
        button->SetOn(settings->IsCustomCursor());
    if (TButton* button = FindBelow<TButton>(*this, "letterbox")) {
        button->SetOn(settings->IsLetterbox());
        if (!settings->IsFullScreen())
            SetVisibleFlag(*button, false);
    }
    if (TButton* button = FindBelow<TButton>(*this, "mutebox"))
        button->SetOn(settings->GetPropertyInt("soundoff", 0) == 1);
    if (TSlider* slider = FindBelow<TSlider>(*this, "sfxlevelslider"))
        slider->SetValue(static_cast<float>(settings->GetPropertyInt("soundlevel", 500)) * 0.001f, false);
    if (TSlider* slider = FindBelow<TSlider>(*this, "musiclevelslider"))
        slider->SetValue(static_cast<float>(settings->GetPropertyInt("musiclevel", 500)) * 0.001f, false);
}

void TOptions::SaveVolumes()
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        return;
    // The cast cuts off the rest: 0.75 is stored as 750, 0.6789 as 678. A missing slider leaves
    // its stored value as it was.
    if (TSlider* slider = FindBelow<TSlider>(*this, "sfxlevelslider"))
        settings->SetPropertyInt("soundlevel", static_cast<int32_t>(slider->GetValue() * 1000.0f));
    if (TSlider* slider = FindBelow<TSlider>(*this, "musiclevelslider"))
        settings->SetPropertyInt("musiclevel", static_cast<int32_t>(slider->GetValue() * 1000.0f));
}

void TOptions::RevertOptions()
{
    TSettings* settings = TSettings::Instance();
    if (settings == nullptr)
        return;
    // The settings are asked to toggle, not to take a value, so the states are compared first.
    // Opened muted and now unmuted, one toggle restores it; with equal states a toggle would spoil
    // it.
    if ((settings->GetPropertyInt("soundoff", 0) == 1) != mMutedAtOpening)
        settings->ToggleSoundMute();
    ApplyUserSettings();
}

// Dragging either slider sets its group's level at once, so the change is heard before it is
// saved. Only that case returns true; a release returns false even when it plays the check sound.
bool TOptions::OnMessage(TMessage* message)
{
    if (message == nullptr)
        return false;
    const bool effects = message->GetName() == "sfxlevelslider";
    const bool music = message->GetName() == "musiclevelslider";
    if (message->GetType() == TMessage::kSliderValChanged && (effects || music)) {
        TSlider* slider = FindBelow<TSlider>(*this, effects ? "sfxlevelslider" : "musiclevelslider");
        if (slider == nullptr)
            return false;
        TSoundContoller::Instance().SetGroupLevel(effects ? kSoundGroupEffects : kSoundGroupMusic, slider->GetValue());
        return true;
    }
    if (message->GetType() == TMessage::kSliderMouseUp && effects) {
        // Cuts off the sound of the previous release, so that quick releases do not pile up.
        if (mSoundCheckPlaying != nullptr)
            mSoundCheckPlaying->Stop(0.0f);
        if (mSoundCheck != nullptr)
            mSoundCheckPlaying = mSoundCheck->Play(false, 0.0f);
    }
    return false;
}

bool TOptions::OnMouseMove(const TPoint& /*point*/)
{
    if (TGameContext* context = GetGameContext())
        context->UpdateCursor(false);
    return false;
}

// --- TChoosePlayer ---

TChoosePlayer::TChoosePlayer()
{
    gNewestChoosePlayer = this;
    RegisterFrontEndFunction("SetPlayerChoices", &LuaSetPlayerChoices);
    RegisterFrontEndFunction("GetCurrentSelectedUser", &LuaGetCurrentSelectedUser);
    RegisterFrontEndFunction("GetSelectedPlayerName", &LuaGetSelectedPlayerName);
}

TChoosePlayer::~TChoosePlayer()
{
    if (gNewestChoosePlayer == this)
        gNewestChoosePlayer = nullptr;
}

TWindow* TChoosePlayer::Create()
{
    return new TChoosePlayer();
}

LF50_DEFINE_WINDOW_CLASS(TChoosePlayer, TWindow)

void TChoosePlayer::PostChildrenInit(TWindowStyle& style)
{
    TWindow::PostChildrenInit(style);
    // Fills the list once the dialog has been set up; Lua can ask for it again through the global
    // of the same name.
    SetPlayerChoices();
}

// Hands the players to Lua by building and running a call of UpdatePlayerChoices. The count is
// that of all users, while the table holds at most kShownPlayers names, so the script may get a
// count larger than the table.
void TChoosePlayer::SetPlayerChoices()
{
    TSettings* settings = TSettings::Instance();
    TWindowScript* script = WindowScript();
    if (settings == nullptr || script == nullptr)
        return;
    const int32_t count = settings->GetNumUsers();
    std::string names = "{";
    for (int32_t i = 0; i < count && i < kShownPlayers; ++i)
        names += QuoteForLua(settings->GetUserName(i)) + ",";
    names += "}";
    script->DoLuaString(TString::Format("UpdatePlayerChoices( %d, %d, %s )", count, settings->GetCurrentUser(),
                                        TString(names.c_str())));
}

int32_t TChoosePlayer::GetCurrentSelectedUser()
{
    // The first button that is on wins, and its number serves as the user index in
    // LuaGetSelectedPlayerName. With none on the result is 0, the same as for "button0".
    for (int32_t i = 0; i < kShownPlayers; ++i) {
        const TButton* button = FindBelow<TButton>(*this, TString::Format("button%d", i).CStr());
        if (button != nullptr && button->IsOn())
            return i;
    }
    return 0;
}
