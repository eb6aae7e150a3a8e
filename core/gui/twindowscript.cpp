// The window script: construction, window types and creation from descriptions, waiting for
// messages, queued messages and commands, deferred commands, loaders and the movie handle.
#include "core/gui/twindowscript.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/foundation/tfilebytes.h"
#include "core/foundation/tloader.h"
#include "core/foundation/tlog.h"
#include "core/gui/tbutton.h"
#include "core/gui/timage.h"
#include "core/gui/tscroller.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/ttextedit.h"
#include "core/gui/ttextscroller.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscriptservices.h"
#include "core/gui/twindowstyle.h"
#include "core/gui/tzoomcontrollerwindow.h"
#include "core/render/tanimationscript.h"
#include "core/script/luaconvert.h"
#include "core/script/luacoroutine.h"
#include "core/script/luaembedded.h"
#include "core/script/luaquote.h"
#include "core/script/luastack.h"
#include "core/script/tluafunction.h"
#include "core/script/tluamessagewrapper.h"
#include "core/script/tluatable.h"
#include "core/script/tmessage.h"
#include "core/script/tscriptbuiltins.h"

namespace LF50 {
namespace {

constexpr const char* kLibraryFile = "guilibrary.lua";
constexpr const char* kLibraryChunk = "gScreenInit";

struct TChunk {
    std::string_view mText;
    const char* mName;
};

int RegisterMetatable(lua_State* L)
{
    RegisterMessageMetatable(L);
    return 0;
}

// (name, value) -> sets the global raw, so no metamethod of a script can run here.
int SetRawGlobal(lua_State* L)
{
    lua_settop(L, 2);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 0;
}

// () -> the deferred command when gDeferredCommand holds a function (the global is cleared),
// else nothing.
int TakeDeferredCommand(lua_State* L)
{
    lua_pushliteral(L, "gDeferredCommand");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1))
        return 0;
    lua_pushliteral(L, "gDeferredCommand");
    lua_pushnil(L);
    lua_rawset(L, LUA_GLOBALSINDEX);
    return 1;
}

// The Lua side of DefineFunction: the upvalue points at the engine function.
int LuaCallEngineFunction(lua_State* L)
{
    const auto* function = static_cast<const std::function<void()>*>(lua_touserdata(L, lua_upvalueindex(1)));
    try {
        (*function)();
    } catch (const std::exception& error) {
        LogLine(TString::Format("[TWindowScript::DefineFunction] %s", error.what()));
    }
    return 0;
}

// The Lua side of DefineBoolFunction: the upvalue points at the engine function.
int LuaCallEngineBoolFunction(lua_State* L)
{
    const auto* function = static_cast<const std::function<void(bool)>*>(lua_touserdata(L, lua_upvalueindex(1)));
    const bool on = lua_toboolean(L, 1) != 0;
    try {
        (*function)(on);
    } catch (const std::exception& error) {
        LogLine(TString::Format("[TWindowScript::DefineBoolFunction] %s", error.what()));
    }
    return 0;
}

// The Lua side of DefineIntFunction: the upvalue points at the engine function.
int LuaCallEngineIntFunction(lua_State* L)
{
    const auto* function = static_cast<const std::function<void(int32_t)>*>(lua_touserdata(L, lua_upvalueindex(1)));
    int32_t value = 0;
    if (lua_isnumber(L, 1) != 0) {
        const double number = lua_tonumber(L, 1);
        if (!std::isnan(number))
            value = static_cast<int32_t>(
                std::clamp(number, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
    }
    try {
        (*function)(value);
    } catch (const std::exception& error) {
        LogLine(TString::Format("[TWindowScript::DefineIntFunction] %s", error.what()));
    }
    return 0;
}

// (light userdata naming a TChunk) -> runs the library chunk; its errors go to _ALERT.
int RunLibrary(lua_State* L)
{
    const auto* chunk = static_cast<const TChunk*>(lua_touserdata(L, 1));
    lua_pushcfunction(L, LuaAlert);
    if (luaL_loadbuffer(L, chunk->mText.data(), chunk->mText.size(), chunk->mName) != 0)
        return lua_error(L);
    lua_pcall(L, 0, 0, -2);
    return 0;
}

// The number globals of the device: its screen size and type.
int SetDeviceGlobals(lua_State* L)
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    const auto number = [L](const char* name, double value) {
        lua_pushnumber(L, value);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    };
    number("kDeviceWidth", services.mScreenWidth ? services.mScreenWidth() : 1024);
    number("kDeviceHeight", services.mScreenHeight ? services.mScreenHeight() : 768);
    number("kDeviceTypeWindows", 0);
    number("kDeviceTypeMac", 1);
    number("kDeviceTypeiPad", 2);
    number("kDeviceTypeiPhone", 3);
    number("kDeviceTypeAndroid", 4);
    number("kDeviceType", services.mDeviceType ? services.mDeviceType() : 0);
    return 0;
}

int CollectGarbage(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

} // namespace

TWindowScript::TWindowScript()
{
    lua_State* L = GetLuaState();
    RegisterApi();
    // The engine's own window types belong to the script, whether or not a manager takes it.
    RegisterWindowType("Slider", &TSlider::Create);
    RegisterWindowType("Bitmap", &TImage::Create);
    RegisterWindowType("Button", &TButton::Create);
    RegisterWindowType("Text", &TText::Create);
    RegisterWindowType("TextEdit", &TTextEdit::Create);
    RegisterWindowType("Window", &TWindow::Create);
    RegisterWindowType("ZoomControllerWindow", &TZoomControllerWindow::Create);
    RegisterWindowType("TextScroller", &TTextScroller::Create);
    RegisterWindowType("Scroller", &TScroller::Create);
    LuaRunProtected(L, RegisterMetatable, nullptr, "TWindowScript::TWindowScript");
    const std::string_view library = GetEmbeddedLua(kLibraryFile);
    TChunk chunk{library, kLibraryChunk};
    if (library.empty())
        LogLine("[TWindowScript::TWindowScript] The GUI library is not built in.");
    else
        LuaRunProtected(L, RunLibrary, &chunk, "TWindowScript::TWindowScript");
    LuaRunProtected(L, SetDeviceGlobals, nullptr, "TWindowScript::TWindowScript");
    SetAnimationScriptSource([this]() -> TScript* { return this; });
}

TWindowScript::~TWindowScript()
{
    if (GetAnimationScript() == this)
        SetAnimationScriptSource({});
    mMovie.reset();
    LuaRunProtected(GetLuaState(), CollectGarbage, nullptr, "TWindowScript::~TWindowScript");
    mCreators.clear();
    mWindowStack.clear();
}

void TWindowScript::RegisterWindowType(const TString& name, TWindowCreator creator)
{
    // The name becomes Lua code: quoted, so no name can end the literal.
    const std::string quoted = QuoteForLua(name);
    const TString text =
        TString::Format("_G[%s] = function( table )\tCreating( %s, table );\ttable.typename=%s;\n\treturn function() "
                        "DoWindow( table ) end end;",
                        quoted.c_str(), quoted.c_str(), quoted.c_str());
    RunChunk(text);
    mCreators[name] = creator;
}

TWindowCreator TWindowScript::FindWindowType(const TString& name) const
{
    const auto found = mCreators.find(name);
    return found != mCreators.end() ? found->second : nullptr;
}

void TWindowScript::DefineBoolFunction(const TString& name, std::function<void(bool)> function)
{
    mBoolFunctions.push_back(std::make_unique<std::function<void(bool)>>(std::move(function)));
    lua_State* L = GetLuaState();
    const TLuaStackGuard guard(L);
    lua_pushlightuserdata(L, mBoolFunctions.back().get());
    lua_pushcclosure(L, LuaCallEngineBoolFunction, 1);
    SetGlobalFromTop(name.CStr());
}

void TWindowScript::DefineIntFunction(const TString& name, std::function<void(int32_t)> function)
{
    mIntFunctions.push_back(std::make_unique<std::function<void(int32_t)>>(std::move(function)));
    lua_State* L = GetLuaState();
    const TLuaStackGuard guard(L);
    lua_pushlightuserdata(L, mIntFunctions.back().get());
    lua_pushcclosure(L, LuaCallEngineIntFunction, 1);
    SetGlobalFromTop(name.CStr());
}

void TWindowScript::DefineFunction(const TString& name, std::function<void()> function)
{
    mFunctions.push_back(std::make_unique<std::function<void()>>(std::move(function)));
    lua_State* L = GetLuaState();
    const TLuaStackGuard guard(L);
    lua_pushlightuserdata(L, mFunctions.back().get());
    lua_pushcclosure(L, LuaCallEngineFunction, 1);
    SetGlobalFromTop(name.CStr());
}

void TWindowScript::SetGlobalString(const TString& name, const TString& value)
{
    lua_State* L = GetOwnLuaState();
    lua_pushlstring(L, value.CStr(), static_cast<size_t>(value.ByteLength()));
    lua_setglobal(L, name.CStr());
}

bool TWindowScript::CallGlobal(const TString& name, int nargs, bool value)
{
    lua_State* L = mState;
    const TLuaStackGuard guard(L);
    lua_pushstring(L, name.CStr());
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1))
        return false;
    if (nargs > 0)
        lua_pushboolean(L, value ? 1 : 0);
    if (lua_pcall(L, nargs, 0, 0) != 0) {
        LuaLogError(L);
        return false;
    }
    return true;
}

TWindow* TWindowScript::GetStackTop() const
{
    return mWindowStack.empty() ? nullptr : mWindowStack.back();
}

void TWindowScript::RunChunk(const TString& text, const char* chunkName)
{
    lua_State* L = GetLuaState();
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, text.CStr(), static_cast<size_t>(text.ByteLength()),
                        chunkName != nullptr ? chunkName : text.CStr()) == 0)
        lua_pcall(L, 0, 0, 0);
    lua_settop(L, top);
}

void TWindowScript::SetGlobalFromTop(const char* name)
{
    lua_State* L = GetLuaState();
    if (!LuaPushCFunction(L, SetRawGlobal)) {
        lua_pop(L, 1);
        return;
    }
    lua_insert(L, -2);
    lua_pushstring(L, name);
    lua_insert(L, -2);
    if (lua_pcall(L, 2, 0, 0) != 0)
        LuaLogError(L);
}

void TWindowScript::PushMessageValue(lua_State* L, TMessage* message)
{
    if (message == nullptr) {
        PushMessage(L, new TMessage(TMessage::kCommandOnly, TString(), nullptr));
        return;
    }
    if (auto* wrapper = dynamic_cast<TLuaMessageWrapper*>(message)) {
        wrapper->GetLuaObject().Push(L);
        delete wrapper;
        return;
    }
    PushMessage(L, message);
}

int TWindowScript::Resume(int nargs)
{
    if (mWaitState != kWaitFinished)
        mWaitState = kWaitRunning;
    const int result = TScript::Resume(nargs);
    lua_State* inner = GetLuaState();
    mWaitDepth = LuaCallDepth(inner);
    if (result != LUA_YIELD || inner == mState)
        return result;

    // A deferred command runs on the root state, outside the coroutine, and its one result
    // becomes the value of the coroutine's yield.
    const int top = lua_gettop(mState);
    if (!LuaPushCFunction(mState, TakeDeferredCommand))
        return result;
    if (lua_pcall(mState, 0, LUA_MULTRET, 0) != 0 || lua_gettop(mState) == top) {
        lua_settop(mState, top);
        return result;
    }
    if (!LuaPushCFunction(mState, LuaAlert)) {
        lua_settop(mState, top);
        return result;
    }
    lua_insert(mState, -2);
    lua_pcall(mState, 0, 1, -2);
    lua_remove(mState, -2);
    lua_xmove(mState, inner, 1);
    lua_settop(mState, top);
    return Resume(1);
}

bool TWindowScript::InjectFunction()
{
    lua_State* L = GetLuaState();
    const int depth = LuaCallDepth(L);
    if (mWaitState == kWaitForMessage && LuaCoroutineStatus(L) == LUA_YIELD && depth == mWaitDepth) {
        lua_pushnil(L);
        lua_insert(L, -2);
        Resume(2);
        // Handed to the coroutine whatever it did next: the caller must not run it again.
        return true;
    }
    // Engine code runs a call on top of the parked stack (an item's use on a drop): the coroutine
    // cannot take the function before that call has returned, and the call goes on from what the
    // function does (windows it builds, answers it gives). It runs at once, on that stack.
    if (depth > mWaitDepth)
        return TScript::InjectFunction();
    SetGlobalFromTop("__injectfunction_temp");
    RunChunk("table.insert(gCommandQueue,__injectfunction_temp); __injectfunction_temp = nil;",
             "InjectFunction deferring a command");
    // Engine code is running Lua on the stack of a coroutine that waits for messages (the
    // game's item hooks do): the wait takes its queue only when it resumes, which an untimed
    // wait does at the next message, however late. The next pass resumes it instead; the wait
    // then runs the command and goes on waiting, a timed one until its own end.
    if (mWaitState == kWaitForMessage)
        SetPeriod(0);
    return true;
}

bool TWindowScript::TakeCall(int nargs)
{
    lua_State* L = GetLuaState();
    if (mWaitState != kWaitForMessage || LuaCoroutineStatus(L) != LUA_YIELD || LuaCallDepth(L) != mWaitDepth)
        return false;
    lua_pushnil(L);
    lua_insert(L, -2 - nargs);
    Resume(2 + nargs);
    return true;
}

bool TWindowScript::PostMessage(TMessage* message, TLuaFunction* command)
{
    lua_State* L = GetLuaState();
    const bool waiting =
        mWaitState == kWaitForMessage && LuaCoroutineStatus(L) == LUA_YIELD && LuaCallDepth(L) == mWaitDepth;
    if (waiting && !TScriptHold::IsHeld()) {
        PushMessageValue(L, message);
        int count = 1;
        if (command != nullptr) {
            command->Push(L);
            count = 2;
        }
        if (Resume(count) != LUA_YIELD)
            mWaitState = kWaitFinished;
        return true;
    }
    if (message != nullptr) {
        PushMessageValue(L, message);
        SetGlobalFromTop("gMessageToQueue");
        RunChunk("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
    }
    if (command != nullptr) {
        command->Push(L);
        SetGlobalFromTop("gMessageCommand");
        RunChunk("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
    }
    // Held at its wait: the next pass resumes it, and the wait takes the queue then.
    if (waiting)
        SetPeriod(0);
    return true;
}

bool TWindowScript::AddWindow(TWindow* window)
{
    TWindow* parent = GetStackTop();
    if (parent == nullptr) {
        LogLine(TString::Format("[TWindowScript::AddWindow] No window to attach \"%s\" to: it is destroyed.",
                                window->GetClassName()));
        if (TWindowManager* manager = TWindowManager::Instance())
            manager->SafeDestroyWindow(window);
        else
            delete window;
        return false;
    }
    bool attached = parent->AddChild(window, true);
    if (!attached) {
        // The parent has handed the refused window to the manager; a plain window takes its
        // place, so that the description's children still have a parent.
        window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, false);
        window = new TWindow();
        window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
        if (!parent->AddChild(window, true))
            return false;
    }
    lua_State* L = GetLuaState();
    lua_pushvalue(L, -1);
    TLuaTable description(L);
    TWindowStyle style(&description);
    // A stack cleared or rebuilt by its users leaves marks of windows no longer on it.
    std::erase_if(mBuildMarks, [this](const TBuildMark& mark) {
        return std::find(mWindowStack.begin(), mWindowStack.end(), mark.mWindow) == mWindowStack.end();
    });
    if (TLoader* loader = TLoader::Instance())
        mBuildMarks.push_back({window, loader->QueueMark()});
    window->Init(style);
    mWindowStack.push_back(window);
    RunChunk(TString::Format("gDialogWidth = %d; gDialogHeight= %d ;", window->GetWidth(), window->GetHeight()));
    if (mCreationListener != nullptr)
        mCreationListener->OnWindowCreated(window, style);
    return attached;
}

void TWindowScript::MoveHiddenPicturesToBackground(const TWindow& window)
{
    // The window and what was built inside it are complete: a switch holds its frame until the
    // foreground is loaded, and what a hidden window queued is not drawn by that frame. Shown
    // later, a picture still loading is asked for urgently.
    const auto built = std::find_if(mBuildMarks.rbegin(), mBuildMarks.rend(),
                                    [&window](const TBuildMark& mark) { return mark.mWindow == &window; });
    if (built == mBuildMarks.rend())
        return;
    const uint64_t mark = built->mQueueMark;
    // Marks above it belong to windows taken off the stack some other way.
    mBuildMarks.erase(std::prev(built.base()), mBuildMarks.end());
    TLoader* loader = TLoader::Instance();
    if (loader == nullptr)
        return;
    for (const TWindow* w = &window; w != nullptr; w = w->GetParent()) {
        if (!w->HasFlags(TWindow::kFlagVisible)) {
            loader->MoveToBackgroundSince(mark);
            return;
        }
    }
}

int TWindowScript::GenericCreate(lua_State* L)
{
    // The description stays on top of the stack for AddWindow.
    lua_settop(L, 1);
    std::unique_ptr<TLuaTable> description = TLuaTable::FromStack(L, 1);
    TWindowStyle style(description.get());
    const TWindowCreator creator = FindWindowType(style.GetString("typename", TString()));
    if (creator == nullptr)
        return 0;
    TWindow* window = creator();
    // A class-identity function registered in place of a factory answers its own address.
    if (window == nullptr || reinterpret_cast<void*>(window) == reinterpret_cast<void*>(creator))
        return 0;
    window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
    AddWindow(window);
    return 0;
}

void TWindowScript::PostCreate(TLuaTable* description, TString /*typeName*/)
{
    TWindow* top = GetStackTop();
    if (top == nullptr)
        return;
    TWindowStyle style(description);
    top->PostChildrenInit(style);
}

void TWindowScript::PopWindow()
{
    if (mWindowStack.size() > 1) {
        const TWindow* window = mWindowStack.back();
        mWindowStack.pop_back();
        MoveHiddenPicturesToBackground(*window);
    }
}

int TWindowScript::HandleGetMessage(lua_State* L)
{
    if (lua_gettop(L) == 1) {
        SetPeriod(LuaToInt(L, 1));
        mCatchUp = false;
    } else {
        Unschedule();
        ClearDrawPassFlag();
    }
    mWaitState = kWaitForMessage;
    mWaitDepth = LuaCallDepth(L);
    lua_settop(L, 0);
    lua_pushliteral(L, "gYieldResult");
    lua_rawget(L, LUA_GLOBALSINDEX);
    return LuaYieldCoroutine(L, 1);
}

void TWindowScript::Load(TString spec, TString t)
{
    mLoaders.Load(spec, t);
}

void TWindowScript::Unload(TString spec, TString t)
{
    mLoaders.Unload(spec, t);
}

void TWindowScript::ReadFilesAhead(const std::vector<TString>& names)
{
    // Made before the old keep goes: a file listed again keeps the bytes already read.
    std::vector<std::shared_ptr<TFileBytes>> files;
    for (const TString& name : names) {
        if (std::shared_ptr<TFileBytes> file = TFileBytes::ReadAhead(name))
            files.push_back(std::move(file));
    }
    mFilesAhead = std::move(files);
}

bool TWindowScript::AreFilesReadAheadIn() const
{
    const TLoader* loader = TLoader::Instance();
    if (loader == nullptr || !loader->IsServing())
        return true;
    return std::all_of(mFilesAhead.begin(), mFilesAhead.end(),
                       [](const std::shared_ptr<TFileBytes>& file) { return file->IsIn(); });
}

bool TWindowScript::StartMovie(TString name, bool /*translate*/, bool /*allowInput*/)
{
    if (name.IsEmpty())
        return false;
    mMovie = std::make_unique<TMovieHandle>();
    return true;
}

TString TWindowScript::GetMovieVariable(TString /*name*/, TString defaultValue)
{
    return defaultValue;
}

bool TWindowScript::SetMovieVariable(TString /*name*/, TString /*value*/)
{
    return false;
}

} // namespace LF50
