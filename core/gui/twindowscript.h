// TWindowScript: the one Lua state of the GUI. Window descriptions, dialog scripts and the
// game's main loop run on it; it carries the GUI Lua API and the GUI library, keeps the stack
// of windows under construction, makes windows from description tables through the window-type
// registry, lets a script wait for messages inside its coroutine, queues messages and commands
// that arrive while the script is busy and runs deferred commands outside the coroutine.
//
// Depends on: the script host (TScript), the window manager (reached through its instance, so a
// script that outlives it answers nothing), the asset loaders, the platform services of
// twindowscriptservices.h. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/foundation/tstring.h"
#include "core/render/tassetloaderlist.h"
#include "core/script/tscript.h"

namespace LF50 {

class TFileBytes;
class TLuaFunction;
class TLuaTable;
class TMessage;
class TWindow;
class TWindowStyle;

// Makes a new window of one type.
using TWindowCreator = TWindow* (*)();

// Told of every window made from a description, after its Init.
class TWindowCreationListener {
public:
    virtual ~TWindowCreationListener() = default;
    virtual void OnWindowCreated(TWindow* window, TWindowStyle& style) = 0;
};

class TWindowScript : public TScript {
public:
    // Where the script stands: constructed, running, waiting in HandleGetMessage, finished.
    enum TWaitState : int32_t { kWaitFinished = 0, kWaitConstructed = 1, kWaitRunning = 2, kWaitForMessage = 3 };

    // A new Lua state with the GUI API, the message metatable, the GUI library (chunk
    // "gScreenInit") and the device globals; installed as the script of Lua key frames.
    TWindowScript();
    ~TWindowScript() override;

    // Defines the Lua constructor `name` and records the creator (a later one replaces it).
    void RegisterWindowType(const TString& name, TWindowCreator creator);
    // The creator registered under name; null when none.
    TWindowCreator FindWindowType(const TString& name) const;

    // Hands the function on top of the innermost stack to the script: a script waiting in
    // HandleGetMessage is resumed with (nil, function). Offered from a call that engine code runs on
    // top of the parked coroutine's stack, it is declined (false: the caller runs it at once).
    // Otherwise it is queued in gCommandQueue, and a script waiting in HandleGetMessage is resumed
    // at the next pass so that its wait runs the queue (true: it never runs a second time).
    bool InjectFunction() override;
    // A script waiting in HandleGetMessage at its own wait takes a function and its argument (if
    // any) as they are: it is resumed with (nil, function[, argument]). Else declined.
    bool TakeCall(int nargs) override;
    // Resumes the coroutine, then runs each deferred command (gDeferredCommand) outside it and
    // resumes it with the command's result. Answers the Lua status (1: waits again).
    int Resume(int nargs) override;
    // A waiting script is resumed with (message) or (message, command); otherwise they are
    // appended to gMessageQueue and gCommandQueue. Takes the message (null: a kCommandOnly
    // message is made when resuming); the command's value is pushed, the handle stays the
    // caller's. True.
    bool PostMessage(TMessage* message, TLuaFunction* command);
    // Attaches window to the top of the window stack and initialises it from the description
    // on top of the innermost stack. False when it was refused (a plain window stands in for
    // it) or when there is no parent (the window is destroyed, with a log line).
    bool AddWindow(TWindow* window);
    // The mean progress of the listed asset loaders; 1 with none.
    float GetLoadProgress() { return mLoaders.GetProgress(); }
    // The asset loader that Load made for the spec file and name, null when none is loaded.
    TAssetLoader* FindLoader(const TString& scriptFile, const TString& specName)
    {
        return mLoaders.Find(scriptFile, specName);
    }

    // Has the loader read the files ahead (tfilebytes.h) and holds their bytes for the rest of
    // the run, in place of the files held before: content files are small, and a screen shown
    // again (the menu after the chapter, a scene entered twice) then reads nothing either.
    void ReadFilesAhead(const std::vector<TString>& names);
    // Whether every file held is in (read, or failed with its log line), or no loader serves
    // to read them.
    bool AreFilesReadAheadIn() const;

    // Entry 0 is the top modal; later entries are the windows being built, innermost last.
    std::vector<TWindow*>& GetParentStack() { return mWindowStack; }
    int32_t GetWaitState() const { return mWaitState; }

    void SetStringTableLoaded(bool loaded) { mStringTableLoaded = loaded; }
    bool IsStringTableLoaded() const { return mStringTableLoaded; }
    // Text windows translate their labels only while this is on (on at construction); answers
    // the previous value.
    bool SetLabelTranslation(bool on) { return std::exchange(mTranslateLabels, on); }
    bool IsLabelTranslation() const { return mTranslateLabels; }
    void SetCreationListener(TWindowCreationListener* listener) { mCreationListener = listener; }
    // Sets the Lua global name to the text, on the root state.
    void SetGlobalString(const TString& name, const TString& value);

    // Defines the Lua global function name of no arguments, or of one boolean argument (Lua
    // truth).
    void DefineFunction(const TString& name, std::function<void()> function);
    void DefineBoolFunction(const TString& name, std::function<void(bool)> function);
    // Defines the Lua global function name of one number argument: a number truncated toward
    // zero (clamped to the int range), a numeric string converted, anything else 0.
    void DefineIntFunction(const TString& name, std::function<void(int32_t)> function);
    // Calls the Lua global function name (with the boolean), protected on the root state; false
    // when the global is no function or the call failed.
    bool CallFunction(const TString& name) { return CallGlobal(name, 0, false); }
    bool CallBoolFunction(const TString& name, bool value) { return CallGlobal(name, 1, value); }

    // The Lua functions of the window script (bound in twindowscriptapi.cpp).
    int HandleGetMessage(lua_State* L);
    int GenericCreate(lua_State* L);
    void PostCreate(TLuaTable* description, TString typeName);
    void PopWindow();
    void Load(TString spec, TString t);
    void Unload(TString spec, TString t);
    void LoaderReset() { mLoaders.Reset(); }
    bool StartMovie(TString name, bool translate, bool allowInput);
    bool IsMovieReady() const { return mMovie != nullptr; }
    bool IsMoviePlaying() const { return false; }
    void StopMovie() { mMovie.reset(); }
    TString GetMovieVariable(TString name, TString defaultValue);
    bool SetMovieVariable(TString name, TString value);

    // The GUI API functions that act on windows (twindowscriptapi.cpp).
    TString GetLabel(TString name);
    void RegisterHotkey(TString spec, TString buttonName);
    void SetLabel(TString name, TString label);
    void SetBitmap(TString name, TString image, float scale);
    void SetPosition(TString name, int x, int y);
    int SetCommand(lua_State* L);
    void SetWindowName(TString name);
    void FillRect(TLuaTable* rect, TLuaTable* color);
    void DoSelectLayer(int layer);
    bool SetWindowVisible(TString name, bool visible);
    bool GetButtonToggleState(TString name);
    void SetButtonToggleState(TString name, bool on);
    void RealSetFocus(TString name);
    void UpdateWindow();
    TString PushModal(TString name);
    void ClearModalChildren();
    // The frame on screen stays while the swapped-in content's pictures load (a short while).
    void HoldFrameWhileLoading();
    int GetWindowDepth();
    void DoPopModal(TString nameOrId);
    TMessage* CreateCloseMessage();
    int PostLuaMessage(lua_State* L);
    int PostMessageToParent(lua_State* L);
    bool ImageLoaded(TString name);
    void DestroyWindow(TString name);
    void DoFitToChildren();

private:
    struct TMovieHandle { };

    void RegisterApi();
    // The last entry of the window stack; null when empty.
    TWindow* GetStackTop() const;
    // Once window is built (taken off the stack): when it is hidden, by itself or a parent, what
    // the loader was asked for since its creation goes to the loader's background.
    void MoveHiddenPicturesToBackground(const TWindow& window);
    // Runs text as a chunk named by chunkName (the text itself when null) on the innermost
    // state, protected and without the host's deferral; errors are dropped.
    void RunChunk(const TString& text, const char* chunkName = nullptr);
    // Pops the value on top of the innermost stack into the global name.
    void SetGlobalFromTop(const char* name);
    bool CallGlobal(const TString& name, int nargs, bool value);
    // Pushes a message on L as the script receives it (null: an empty kCommandOnly message).
    void PushMessageValue(lua_State* L, TMessage* message);

    std::vector<TWindow*> mWindowStack; // not owning
    // The windows being built, with the loader's queue mark at their creation.
    struct TBuildMark {
        const TWindow* mWindow; // compared only
        uint64_t mQueueMark;
    };
    std::vector<TBuildMark> mBuildMarks;
    TAssetLoaderList mLoaders;
    std::vector<std::shared_ptr<TFileBytes>> mFilesAhead;
    std::map<TString, TWindowCreator> mCreators;
    int32_t mWaitState = kWaitConstructed;
    int32_t mWaitDepth = -1;
    TWindowCreationListener* mCreationListener = nullptr;
    bool mStringTableLoaded = false;
    bool mTranslateLabels = true;
    std::unique_ptr<TMovieHandle> mMovie;
    std::vector<std::unique_ptr<std::function<void()>>> mFunctions;
    std::vector<std::unique_ptr<std::function<void(bool)>>> mBoolFunctions;
    std::vector<std::unique_ptr<std::function<void(int32_t)>>> mIntFunctions;
};

} // namespace LF50
