// The developer Lua console: its overlay window, the F4 toggle, the output hooks and the edit
// line.
#include "core/gui/tluaconsole.h"

#include "core/foundation/tkeycodes.h"
#include "core/foundation/tsettings.h"
#include "core/gui/ttextgraphic.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowscriptwidgets.h"
#include "core/render/teffect.h"
#include "core/render/trenderer.h"
#include "core/render/tvertexarray.h"
#include "platform/d3d9/d3d9.h"
#include "core/script/luaconvert.h"
#include "core/script/tscript.h"

namespace LF50 {
namespace {

// Shows script output in an overlay and runs typed lines in the hooked script. Open creates the
// window, lets a small script build the edit field inside it, and then redirects the script's
// print functions to Print, which ends in AppendOutput. HandleKey toggles the overlay and, on
// Enter, passes the edit text to RunLine, so results come back through the same hooks. Windows and
// script are owned elsewhere, so each stored pointer is paired with an alive handle that is
// checked before use.
constexpr int32_t kOutputFlags = TTextGraphic::kHAlignRight + TTextGraphic::kNoWrap;
constexpr int32_t kOutputFontSize = 18;

// The edit line along the bottom 20 pixels: any UTF-8 character, at most 128 of them.
constexpr const char* kEditFieldScript =
    "MakeDialog{\tTextEdit{\t\tx=0;y=kMax-20;w=kMax;h=kMax;\t\tutf8=true;\t\tlength=128;\t\tname='editfield';"
    "\t\tfont={ '__DEFAULT', 18, Color(255,255,255,255) };\t};};";

// Debug output, Lua errors and script error messages also go to the console.
constexpr const char* kChainScript =
    "local oldDebugOut = DebugOut; function DebugOut( out ) p(out); oldDebugOut(out); end;"
    "local oldALERT = _ALERT; function _ALERT( out ) p(out); oldALERT(out); end;"
    "local oldLEM= LuaErrorMessage; function LuaErrorMessage( out ) p(out); if oldLEM then oldLEM(out); end; end;";

// An expired handle and one whose flag has turned false both count as dead.
bool Alive(const std::weak_ptr<const bool>& handle)
{
    const std::shared_ptr<const bool> alive = handle.lock();
    return alive && *alive;
}

} // namespace

TLuaConsoleWindow::TLuaConsoleWindow()
    : mOutput(std::make_unique<TTextGraphic>("Lua Console", kWidth, kHeight, kOutputFlags, TString(), kOutputFontSize,
                                             TColor(1.0f, 1.0f, 1.0f, 1.0f)))
{
    SetSize(kWidth, kHeight);
}

TLuaConsoleWindow::~TLuaConsoleWindow() = default;

void TLuaConsoleWindow::Draw()
{
    TRenderer* renderer = TRenderer::Instance();
    // Opens 2D mode only if nobody has, and remembers it, so that an outer 2D section is not ended
    // here.
    const bool entered = !renderer->Is2d() && renderer->Begin2d();
    // Blended, so the game shows through: FillRect would replace the pixels.
    if (auto effect = std::dynamic_pointer_cast<TBasicEffect>(renderer->GetDefault2dEffect())) {
        effect->SetBlendMode(0);
        // With no texture the panel shows the vertex colour alone.
        effect->SetTexture(nullptr);
        const TColor32 shade = PackColor(TColor(0.0f, 0.0f, 0.0f, 0.5f));
        const auto w = static_cast<float>(kWidth), h = static_cast<float>(kHeight);
        // The corners run around the rectangle, as a fan needs: it forms the triangles 0-1-2 and
        // 0-2-3.
        TVertex2d panel[4] = {{0.0f, 0.0f, 0.0f, shade, 0.0f, 0.0f},
                              {w, 0.0f, 0.0f, shade, 1.0f, 0.0f},
                              {w, h, 0.0f, shade, 1.0f, 1.0f},
                              {0.0f, h, 0.0f, shade, 0.0f, 1.0f}};
        renderer->DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(TVertexArray::kFormatColor2d, panel, 4));
    }
    mOutput->Draw(TVec2(0.0f, 0.0f), kHeight, 1.0f, 1.0f);
    if (entered)
        renderer->End2d();
}

// Created at the first call and kept until the process ends.
TLuaConsole& TLuaConsole::Instance()
{
    static TLuaConsole console;
    return console;
}

TLuaConsole::~TLuaConsole() = default;

// Guards the raw pointer: once the window manager has deleted the window, callers get null instead
// of a stale address.
TLuaConsoleWindow* TLuaConsole::GetWindow() const
{
    return Alive(mWindowAlive) ? mWindow : nullptr;
}

TWindow* TLuaConsole::GetEditField() const
{
    return Alive(mEditFieldAlive) ? mEditField : nullptr;
}

TString TLuaConsole::GetOutputText() const
{
    TLuaConsoleWindow* window = GetWindow();
    return window != nullptr ? window->GetOutput().GetText() : TString();
}

void TLuaConsole::Open()
{
    TWindowManager* manager = TWindowManager::Instance();
    if (!GetConfigBool(SettingKeys::kCheatMode) || manager == nullptr || manager->GetScript() == nullptr)
        return;
    // Ownership goes to the window manager with AddOverlayWindow; this class keeps only the
    // pointer and its handle.
    auto* window = new TLuaConsoleWindow();
    mWindow = window;
    mWindowAlive = window->GetAliveHandle();
    mActive = false;
    manager->AddOverlayWindow(window);
    window->GetOutput().SetText("test");
    window->ModifyFlags(TWindow::kFlagVisible, false);
    window->SetSize(TLuaConsoleWindow::kWidth, TLuaConsoleWindow::kHeight);
    // The console window is the script's parent, so the new field lands beneath it and the
    // FindByName call that follows can reach it.
    manager->RunScriptWithParent(window, kEditFieldScript);
    mEditField = window->FindByName("editfield", -1);
    // If the field was not built, the handle is empty and GetEditField returns null.
    mEditFieldAlive = mEditField != nullptr ? mEditField->GetAliveHandle() : std::weak_ptr<const bool>();
    if (mEditField != nullptr)
        window->SetFocusWindow(mEditField);
    HookOutput(manager->GetScript(), "GUI Thread");
}

// The hooks stay in the script. A later print still reaches AppendOutput, which finds no window
// and drops the text.
void TLuaConsole::Close()
{
    mWindow = nullptr;
    mWindowAlive.reset();
    mActive = false;
    mScript = nullptr;
    mScriptAlive.reset();
    mSavedFocus = nullptr;
    mSavedFocusAlive.reset();
    mEditField = nullptr;
    mEditFieldAlive.reset();
}

void TLuaConsole::HookOutput(TScript* script, const TString& name)
{
    mScriptName = name;
    mScript = script;
    mScriptAlive = script->GetAliveFlag();
    lua_State* L = script->GetLuaState();
    // Pushed once for each name, because lua_setfield pops the value it stores.
    lua_pushcfunction(L, &TLuaConsole::Print);
    lua_setfield(L, LUA_GLOBALSINDEX, "print");
    lua_pushcfunction(L, &TLuaConsole::Print);
    lua_setfield(L, LUA_GLOBALSINDEX, "p");
    // Meant to run once per script: a second run would wrap the wrappers and show each message
    // twice. The old DebugOut and _ALERT are called without a test, so the script must define them
    // first.
    script->DoLuaString(kChainScript);
}

bool TLuaConsole::HandleKey(const TInputEvent& event)
{
    TLuaConsoleWindow* window = GetWindow();
    TWindowManager* manager = TWindowManager::Instance();
    if (window == nullptr || manager == nullptr)
        return false;
    // Alt+F4 is excluded, so it does not toggle the console. The toggle is tested before mActive,
    // since it must also work while the console is hidden.
    if (event.mKind == kEventKeyDown && event.mCode == kKeyF4 && (event.mModifiers & kModifierAlt) == 0) {
        mActive = !mActive;
        if (mActive) {
            mSavedFocus = manager->GetFocus();
            // The focused window may be destroyed while the console is open, hence the handle
            // beside the pointer.
            mSavedFocusAlive = mSavedFocus != nullptr ? mSavedFocus->GetAliveHandle() : std::weak_ptr<const bool>();
            manager->SetFocus(GetEditField());
        } else {
            // A line that gave the focus to a window (SetFocus) keeps it there.
            if (manager->GetFocus() == GetEditField())
                manager->SetFocus(Alive(mSavedFocusAlive) ? mSavedFocus : nullptr);
            mSavedFocus = nullptr;
            mSavedFocusAlive.reset();
        }
        window->ModifyFlags(TWindow::kFlagVisible, mActive);
        return true;
    }
    if (!mActive)
        return false;
    // Mouse events are consumed while the console is open, so they do not reach the game beneath
    // it.
    if (event.mKind == kEventButtonDown || event.mKind == kEventLeftButtonUp || event.mKind == kEventMouseMove)
        return true;
    // Code 13 is the carriage return sent by Enter.
    if (event.mKind == kEventCharacter && event.mCode == 13) {
        TString line;
        TWindow* edit = GetEditField();
        if (edit != nullptr)
            GetWidgetLabel(edit, line);
        // Echoed before the line runs, so its output appears below it.
        AppendOutput(TString("\n") + line);
        if (edit != nullptr)
            SetWidgetLabel(edit, TString());
        RunLine(line);
        return true;
    }
    // Other keys are not consumed and can still reach the edit field that has the focus.
    return false;
}

void TLuaConsole::RunLine(TString line)
{
    // The flag is held by a shared pointer and outlives the script, so its value must be read, not
    // just its presence.
    if (mScript == nullptr || !mScriptAlive || !*mScriptAlive)
        return;
    // "=1+2" becomes "p(1+2)"; an empty line is run unchanged.
    if (line.Length() > 0 && line.CharAt(0) == '=')
        line = TString("p(") + line.Substr(1) + ")";
    mScript->DoLuaString(line);
}

void TLuaConsole::AppendOutput(const TString& text)
{
    TLuaConsoleWindow* window = GetWindow();
    if (window == nullptr)
        return;
    TTextGraphic& output = window->GetOutput();
    output.SetText(output.GetText() + text);
    // The last lines that fit fill the window.
    const auto& lines = output.GetLines();
    int32_t sum = 0;
    int32_t first = 0;
    for (int32_t i = static_cast<int32_t>(lines.size()) - 1; i >= 0; --i) {
        sum += lines[static_cast<size_t>(i)]->mHeight + output.GetLineSpacing();
        if (sum > output.GetHeight()) {
            first = i + 1;
            break;
        }
    }
    output.SetScroll(static_cast<float>(first));
}

int TLuaConsole::Print(lua_State* L)
{
    const int count = lua_gettop(L);
    // Each call starts a new output line: print("a", 5) appends a line break and then "a 5".
    // Values that are neither strings, numbers nor tables add nothing.
    TString piece("\n");
    for (int i = 1; i <= count; ++i) {
        const int type = lua_type(L, i);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            piece.Append(LuaToString(L, i));
            if (i < count)
                piece.Append(" ");
        } else if (type == LUA_TTABLE) {
            // Tables go to the script's DumpTable. Anything it prints appears before this call's
            // own text, which is appended only after the loop.
            lua_pushliteral(L, "DumpTable");
            lua_rawget(L, LUA_GLOBALSINDEX);
            lua_pushvalue(L, i);
            // A failed call leaves an error message on the stack; popping it keeps the stack
            // balanced for the next argument.
            if (lua_pcall(L, 1, 0, 0) != 0)
                lua_pop(L, 1);
        }
    }
    Instance().AppendOutput(piece);
    return 0;
}

} // namespace LF50
