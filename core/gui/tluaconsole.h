// TLuaConsole: the developer console over the window script. F4 shows an overlay with the
// output of prints, logs and Lua errors and an edit line whose text runs as Lua in the window
// script. It exists only in cheat mode (setting "cheatmode" true); otherwise every entry point
// does nothing. Main thread only.
#pragma once

#include <memory>

#include <lua.hpp>

#include "core/foundation/tinputevent.h"
#include "core/foundation/tstring.h"
#include "core/gui/tmodalwindow.h"

namespace LF50 {

class TScript;
class TTextGraphic;

// The console's overlay: a half-transparent black panel with the output text.
class TLuaConsoleWindow : public TModalWindow {
public:
    static constexpr int32_t kWidth = 768;
    static constexpr int32_t kHeight = 576;

    TLuaConsoleWindow();
    ~TLuaConsoleWindow() override;
    const char* GetClassName() const override { return "TLuaConsoleWindow"; }
    void Draw() override;
    TTextGraphic& GetOutput() { return *mOutput; }

private:
    std::unique_ptr<TTextGraphic> mOutput;
};

class TLuaConsole {
public:
    // The process's console.
    static TLuaConsole& Instance();
    virtual ~TLuaConsole();

    // Builds the hidden console window over the window manager's script; nothing outside
    // cheat mode or without a window manager and script.
    void Open();
    // True when the console consumed the event (the caller drops it).
    bool HandleKey(const TInputEvent& event);
    // Binds print and p of script to the console and chains DebugOut, _ALERT and
    // LuaErrorMessage to it.
    void HookOutput(TScript* script, const TString& name);
    // Runs one entered line ("=expr" prints expr) in the console's script.
    void RunLine(TString line);
    // Forgets the window and the script (the window manager deletes the window).
    void Close();

    bool IsActive() const { return mActive; }
    // The console window while it exists, else null.
    TLuaConsoleWindow* GetWindow() const;
    // The output text; empty without a window.
    TString GetOutputText() const;

    // print and p: appends the arguments to the output.
    static int Print(lua_State* L);

private:
    TLuaConsole() = default;
    void AppendOutput(const TString& text);
    TWindow* GetEditField() const;

    TLuaConsoleWindow* mWindow = nullptr;
    std::weak_ptr<const bool> mWindowAlive;
    bool mActive = false;
    TScript* mScript = nullptr;
    std::shared_ptr<const bool> mScriptAlive;
    TWindow* mSavedFocus = nullptr;
    std::weak_ptr<const bool> mSavedFocusAlive;
    TString mScriptName;
    TWindow* mEditField = nullptr;
    std::weak_ptr<const bool> mEditFieldAlive;
};

} // namespace LF50
