// The GUI Lua API: the engine functions the window script registers, in their order, and the
// ones that act on windows. Lookups by name search the top modal, every modal or the window
// being built, as each function says; a missing window or manager changes nothing.
#include <algorithm>
#include <memory>

#include "core/foundation/telapsedtime.h"
#include "core/foundation/tlog.h"
#include "core/foundation/tsettings.h"
#include "core/gui/timage.h"
#include "core/gui/tlayeredwindow.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindow.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowscriptservices.h"
#include "core/gui/twindowscriptwidgets.h"
#include "core/gui/twindowspider.h"
#include "core/media/gamestatelua.h"
#include "core/media/trvnlib.h"
#include "core/media/tsound.h"
#include "core/render/trenderer.h"
#include "core/render/ttexture.h"
#include "core/script/luabinding.h"
#include "core/script/luacoroutine.h"
#include "core/script/luaenginefunctions.h"
#include "core/script/luastack.h"
#include "core/script/tluafunction.h"
#include "core/script/tluamessagewrapper.h"
#include "core/script/tstringtable.h"

namespace LF50 {
namespace {

// Every lookup in this file starts from one of three places: the top modal here, all modals
// through the manager's FindInModals or GetModals, or the window under construction through
// GetStackTop. A result that is not null also proves that a window manager exists, and some
// callers below rely on that and use the manager without testing it again.
TModalWindow* TopModal()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetTopModal() : nullptr;
}

TWindow* FindInTopModal(const TString& name)
{
    TModalWindow* top = TopModal();
    return top != nullptr ? top->FindByName(name, -1) : nullptr;
}

// Platform services.
int32_t LuaRandRange(int32_t low, int32_t high)
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    // An empty std::function throws when called, so each service is tested before use. The record
    // is fetched on every call rather than at registration, so services installed later still take
    // effect.
    return services.mRandRange ? services.mRandRange(low, high) : low;
}

float LuaRandFloat()
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    return services.mRandFloat ? services.mRandFloat() : 0.0f;
}

TString LuaGetLocale()
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    return services.mGetLocale ? services.mGetLocale() : TString();
}

int32_t LuaGetTimer()
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    return services.mGetTimer ? services.mGetTimer() : GetElapsedTime();
}

bool LuaStringToClipboard(TString text)
{
    const TWindowScriptServices& services = GetWindowScriptServices();
    return services.mStringToClipboard ? services.mStringToClipboard(text) : false;
}

TString GetConfig(TString key, TString defaultValue)
{
    return GetConfigValue(key, defaultValue);
}

bool IsEnabled(TString key)
{
    return GetConfigBool(key);
}

void PlaySound(TString name)
{
    // A name that yields no sound is skipped silently. The shared pointer keeps the sound alive at
    // least until Play returns.
    if (const std::shared_ptr<TSound> sound = TSound::Get(name, false))
        sound->Play(false, 0.0f);
}

TString GetString(TString label, TString p1, TString p2, TString p3, TString p4, TString p5)
{
    // A leading "#" marks literal text: "#12" gives "12". This comes before the table is fetched,
    // so literals work even when no string table is installed, and p1 to p5 are ignored for them.
    if (label.Length() > 0 && label.CharAt(0) == '#')
        return label.Substr(1);
    const TWindowScriptServices& services = GetWindowScriptServices();
    TStringTable* table = services.mStringTable ? services.mStringTable() : nullptr;
    if (table == nullptr) {
        LogLine(TString::Format("[TWindowScript::_GetString] No string table for \"%s\".", label));
        return TString(TStringTable::kMissingText);
    }
    return table->GetText(label, p1, p2, p3, p4, p5);
}

// Underlines the hot key inside a label. With spec "@s" and label "Save" the key is "s", the
// search that ignores case finds it at 0, and the result is "<u>S</u>ave".
TString TagHotKey(TString spec, TString label)
{
    if (spec.IsEmpty())
        return label;
    // Only the last character of the spec counts as the key; whatever stands before it is ignored
    // here.
    const uint32_t key = spec.CharAt(spec.Length() - 1);
    const int32_t at = label.FindChar(key, 0, TString::kNoCase);
    // A key that does not occur in the label leaves the text unmarked rather than adding the
    // letter.
    if (at < 0)
        return label;
    TString tagged = label.Substr(0, at);
    tagged.Append("<u>");
    // The character is copied from the label, not from the spec, so the label keeps its own upper
    // or lower case.
    tagged.Append(label.Substr(at, 1));
    tagged.Append("</u>");
    tagged.Append(label.Substr(at + 1));
    return tagged;
}

// (label) -> the label without its first "&", and the key "@c" of the character after it.
int StripKeyFromLabel(lua_State* L)
{
    // Reads the topmost stack value, so with several arguments the last one is the label.
    TString label = LuaToString(L, lua_gettop(L));
    TString key;
    const int32_t amp = label.FindChar('&', 0);
    if (amp >= 0) {
        const uint32_t next = amp + 1 < label.Length() ? label.CharAt(amp + 1) : 0;
        // A character above 127 gives no key, yet its "&" is still removed below. "&Play" returns
        // "Play" and "@P"; a label without "&" returns unchanged with an empty key, which
        // RegisterHotkey ignores.
        if (next <= 127) {
            key = "@";
            key.AppendChar(next);
        }
        TString stripped = label.Substr(0, amp);
        stripped.Append(label.Substr(amp + 1));
        label = stripped;
    }
    LuaPushString(L, label);
    LuaPushString(L, key);
    // Tells Lua that two results were pushed: the label first, then the key.
    return 2;
}

TMessage* CreateNamedMessage(int type, TString name)
{
    return new TMessage(type, name, nullptr);
}

// Binds a member function to one object. PushLuaClosure leaves the closure on top of the stack,
// where SetEngineFunction expects it, so nothing may be pushed between the two calls.
template <class C, class M>
void Bind(lua_State* L, const char* name, C* object, M method)
{
    PushLuaClosure(L, object, method);
    SetEngineFunction(L, name);
}

template <class F>
void Bind(lua_State* L, const char* name, F function)
{
    PushLuaClosure(L, function);
    SetEngineFunction(L, name);
}

// () -> true when the calling coroutine has a machine stack of its own: only there may a command
// run under a protected call and still wait for messages.
int LuaCanWaitInProtectedCall(lua_State* L)
{
    lua_pushboolean(L, LuaIsFiberCoroutine(L) ? 1 : 0);
    return 1;
}

// Runs protected: a memory error while registering leaves out the rest, with a log line. Each
// function is kept as the engine's of its name (luaenginefunctions.h).
int RegisterAll(lua_State* L)
{
    // RegisterApi passes its own object through LuaRunProtected, and it arrives as the userdata at
    // index 1. The member functions below are bound to that one object, so it has to outlive any
    // script that can call them.
    auto* s = static_cast<TWindowScript*>(lua_touserdata(L, 1));
    Bind(L, "RandRange", &LuaRandRange);
    Bind(L, "RandFloat", &LuaRandFloat);
    Bind(L, "GetLocale", &LuaGetLocale);
    Bind(L, "LoaderReset", s, &TWindowScript::LoaderReset);
    Bind(L, "_Load", s, &TWindowScript::Load);
    Bind(L, "_Unload", s, &TWindowScript::Unload);
    Bind(L, "PostCreate", s, &TWindowScript::PostCreate);
    Bind(L, "GetLabel", s, &TWindowScript::GetLabel);
    Bind(L, "_RegisterHotkey", s, &TWindowScript::RegisterHotkey);
    Bind(L, "SetLabel", s, &TWindowScript::SetLabel);
    Bind(L, "TagHotKey", &TagHotKey);
    Bind(L, "_SetBitmap", s, &TWindowScript::SetBitmap);
    Bind(L, "SetPosition", s, &TWindowScript::SetPosition);
    Bind(L, "PlaySound", &PlaySound);
    Bind(L, "SetCommand", s, &TWindowScript::SetCommand);
    Bind(L, "StripKeyFromLabel", &StripKeyFromLabel);
    Bind(L, "SetWindowName", s, &TWindowScript::SetWindowName);
    Bind(L, "FillRect", s, &TWindowScript::FillRect);
    Bind(L, "GetTimer", &LuaGetTimer);
    Bind(L, "GetConfig", &GetConfig);
    Bind(L, "IsEnabled", &IsEnabled);
    Bind(L, "DoSelectLayer", s, &TWindowScript::DoSelectLayer);
    Bind(L, "SetWindowVisible", s, &TWindowScript::SetWindowVisible);
    Bind(L, "GetButtonToggleState", s, &TWindowScript::GetButtonToggleState);
    Bind(L, "SetButtonToggleState", s, &TWindowScript::SetButtonToggleState);
    Bind(L, "PopWindow", s, &TWindowScript::PopWindow);
    Bind(L, "RealSetFocus", s, &TWindowScript::RealSetFocus);
    Bind(L, "StringToClipboard", &LuaStringToClipboard);
    Bind(L, "UpdateWindow", s, &TWindowScript::UpdateWindow);
    Bind(L, "PushModal", s, &TWindowScript::PushModal);
    Bind(L, "ClearModalChildren", s, &TWindowScript::ClearModalChildren);
    Bind(L, "HoldFrameWhileLoading", s, &TWindowScript::HoldFrameWhileLoading);
    Bind(L, "GetWindowDepth", s, &TWindowScript::GetWindowDepth);
    Bind(L, "DoPopModal", s, &TWindowScript::DoPopModal);
    Bind(L, "HandleGetMessage", s, &TWindowScript::HandleGetMessage);
    // Pushed as a plain C function because it reads the calling coroutine's own lua_State; it then
    // goes through the same SetEngineFunction step as the rest.
    lua_pushcfunction(L, LuaCanWaitInProtectedCall);
    SetEngineFunction(L, "_CanWaitInProtectedCall");
    Bind(L, "GenericCreate", s, &TWindowScript::GenericCreate);
    Bind(L, "CreateNamedMessage", &CreateNamedMessage);
    Bind(L, "CreateCloseMessage", s, &TWindowScript::CreateCloseMessage);
    Bind(L, "PostMessage", s, &TWindowScript::PostLuaMessage);
    Bind(L, "PostMessageToParent", s, &TWindowScript::PostMessageToParent);
    Bind(L, "_GetString", &GetString);
    Bind(L, "_StartMovie", s, &TWindowScript::StartMovie);
    Bind(L, "_IsMoviePlaying", s, &TWindowScript::IsMoviePlaying);
    Bind(L, "IsMovieReady", s, &TWindowScript::IsMovieReady);
    Bind(L, "StopMovie", s, &TWindowScript::StopMovie);
    Bind(L, "_GetMovieVariable", s, &TWindowScript::GetMovieVariable);
    Bind(L, "_SetMovieVariable", s, &TWindowScript::SetMovieVariable);
    Bind(L, "ImageLoaded", s, &TWindowScript::ImageLoaded);
    Bind(L, "DestroyWindow", s, &TWindowScript::DestroyWindow);
    Bind(L, "DoFitToChildren", s, &TWindowScript::DoFitToChildren);
    // These two add their own functions to the same state. They run last, so an error in the list
    // above would leave them out as well.
    RegisterGameStateFunctions(L);
    TRVNLib::RegisterLua(L);
    return 0;
}

} // namespace

void TWindowScript::RegisterApi()
{
    LuaRunProtected(GetLuaState(), RegisterAll, this, "TWindowScript::RegisterApi");
}

// Failures come back as visible text rather than as an error: asking for "title" when the top
// modal has no such window returns "title_is_not_found". Without a top modal the result is an
// empty string.
TString TWindowScript::GetLabel(TString name)
{
    if (TopModal() == nullptr)
        return TString();
    TWindow* window = FindInTopModal(name);
    if (window == nullptr)
        return name + "_is_not_found";
    TString label;
    if (!GetWidgetLabel(window, label))
        return name + "_is_not_a_TText_window_or_TButton";
    return label;
}

void TWindowScript::RegisterHotkey(TString spec, TString buttonName)
{
    // An empty spec is dropped here, so a label without a key registers nothing. The button is
    // passed on by name and is not looked up at this point.
    if (TModalWindow* top = TopModal(); top != nullptr && !spec.IsEmpty())
        top->AddHotKey(spec, buttonName);
}

void TWindowScript::SetLabel(TString name, TString label)
{
    if (TWindow* window = FindInTopModal(name))
        SetWidgetLabel(window, label);
}

void TWindowScript::SetBitmap(TString name, TString image, float scale)
{
    TWindow* window = FindInTopModal(name);
    // The class test must come before the cast: a static_cast on a window of another class would
    // be undefined behaviour. The texture is not requested unless the window is an image.
    if (window != nullptr && window->IsKindOf(TImage::GetClassId()))
        static_cast<TImage*>(window)->SetImage(scale, TTexture::Get(image));
}

void TWindowScript::SetPosition(TString name, int x, int y)
{
    TWindow* window = FindInTopModal(name);
    if (window == nullptr)
        return;
    // ResolveAxis works on these local copies of the size. Only x and y are applied afterwards, so
    // SetPosition moves the window and discards any change to width or height.
    int32_t width = window->GetWidth();
    int32_t height = window->GetHeight();
    TWindow::ResolveAxis(x, width, window, true, false, false);
    TWindow::ResolveAxis(y, height, window, false, false, false);
    window->SetPosition(x, y);
}

int TWindowScript::SetCommand(lua_State* L)
{
    // Cuts or pads the arguments to exactly two, so the command is at the top of the stack when
    // TLuaFunction is built from L. A missing command becomes nil instead of shifting the name
    // into its place.
    lua_settop(L, 2);
    TString name = LuaToString(L, 1);
    // Built before the lookup and held by a unique_ptr, so it is released on return when no window
    // of that name exists.
    auto command = std::make_unique<TLuaFunction>(L);
    if (TWindow* window = FindInTopModal(name))
        SetButtonCommand(window, std::move(command));
    return 0;
}

void TWindowScript::SetWindowName(TString name)
{
    if (TWindow* top = GetStackTop())
        top->SetName(name);
}

void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* color)
{
    // The tables are read as left, top, right, bottom, with 0 for a missing entry; fractions are
    // cut off by the cast.
    TRect r(static_cast<int32_t>(rect->GetNumber(1, 0)), static_cast<int32_t>(rect->GetNumber(2, 0)),
            static_cast<int32_t>(rect->GetNumber(3, 0)), static_cast<int32_t>(rect->GetNumber(4, 0)));
    TWindowManager* manager = TWindowManager::Instance();
    // Clamps the rectangle to the screen. With bounds 0, 0, 1024, 768 the request -10, 0, 2000, 50
    // becomes 0, 0, 1024, 50. Without a manager or screen the rectangle is used as given.
    if (const TScreen* screen = manager != nullptr ? manager->GetScreen() : nullptr) {
        const TRect& bounds = screen->GetRect();
        r.left = std::max(r.left, bounds.left);
        r.top = std::max(r.top, bounds.top);
        r.right = std::min(r.right, bounds.right);
        r.bottom = std::min(r.bottom, bounds.bottom);
    }
    const TColor fill(static_cast<float>(color->GetNumber(1, 0)), static_cast<float>(color->GetNumber(2, 0)),
                      static_cast<float>(color->GetNumber(3, 0)), static_cast<float>(color->GetNumber(4, 0)));
    TRenderer* renderer = TRenderer::Instance();
    // The push and the pop must stay paired around the fill, or this clip would stay in force for
    // later drawing.
    renderer->PushClipRect(r);
    renderer->FillRect(r, fill);
    renderer->PopClipRect();
}

void TWindowScript::DoSelectLayer(int layer)
{
    TWindow* top = GetStackTop();
    if (top != nullptr && top->IsKindOf(TLayeredWindow::GetClassId()))
        static_cast<TLayeredWindow*>(top)->SelectLayer(layer);
}

bool TWindowScript::SetWindowVisible(TString name, bool visible)
{
    TWindowManager* manager = TWindowManager::Instance();
    // Searches all modals, so a window below the top modal can be shown or hidden too.
    TWindow* window = manager != nullptr ? manager->FindInModals(name) : nullptr;
    if (window == nullptr)
        return false;
    window->ModifyFlags(TWindow::kFlagVisible, visible);
    // A button hidden under the pointer is told that the mouse left, so that it does not keep its
    // hover state while invisible.
    if (!visible && IsButtonWindow(window))
        window->OnMouseLeave();
    // No null test is needed: a window was found, and that takes a manager.
    manager->MarkRedraw();
    return true;
}

bool TWindowScript::GetButtonToggleState(TString name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* window = manager != nullptr ? manager->FindInModals(name) : nullptr;
    bool on = false;
    // GetButtonOn writes to the flag only for a button, so a missing window and one of another
    // class both read as off.
    return window != nullptr && GetButtonOn(window, on) && on;
}

void TWindowScript::SetButtonToggleState(TString name, bool on)
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    // Every modal, every button of that name: the search does not stop at the first one.
    const std::list<TModalWindow*> modals = manager->GetModals();
    // The loop walks a copy of the list, so a modal pushed or popped while buttons change cannot
    // invalidate the iterator. The copy holds plain pointers and does not keep the modals alive.
    // Windows of that name that are not buttons are passed over by SetButtonOn.
    for (TModalWindow* modal : modals) {
        std::vector<TWindow*> found;
        modal->FindAllByName(found, name, -1);
        for (TWindow* window : found)
            SetButtonOn(window, on);
    }
}

void TWindowScript::RealSetFocus(TString name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* top = GetStackTop();
    // The name is looked up under the window being built, not under the top modal as the label
    // functions do.
    if (manager != nullptr && top != nullptr)
        manager->SetFocus(top->FindByName(name, -1));
}

void TWindowScript::UpdateWindow()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

// Creates an empty modal, names it before the manager sees it, and returns its ID. DoPopModal
// accepts either the name or this ID.
TString TWindowScript::PushModal(TString name)
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr) {
        LogLine(TString::Format("[TWindowScript::PushModal] No window manager for \"%s\".", name));
        return TString();
    }
    auto* modal = new TModalWindow();
    modal->SetName(name);
    // The manager receives the raw pointer and nothing here deletes it. It must still be valid
    // after the push, because its ID is read next.
    manager->PushModal(modal);
    return modal->GetID();
}

void TWindowScript::HoldFrameWhileLoading()
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->HoldFrameWhileLoading(TWindowManager::kSwitchHoldMs);
}

void TWindowScript::ClearModalChildren()
{
    TWindowManager* manager = TWindowManager::Instance();
    TModalWindow* top = TopModal();
    if (top == nullptr)
        return;
    top->DeleteChildren();
    // Position and size go back to zero because DoFitToChildren starts from the current size and
    // can only grow it; a modal refilled with smaller content would otherwise keep its old extent.
    top->SetPosition(0, 0);
    top->SetSize(0, 0);
    manager->MarkRedraw();
}

int TWindowScript::GetWindowDepth()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? static_cast<int>(manager->GetModals().size()) : 0;
}

void TWindowScript::DoPopModal(TString nameOrId)
{
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->PopModalsUntil(nameOrId);
}

TMessage* TWindowScript::CreateCloseMessage()
{
    TWindow* top = GetStackTop();
    if (top == nullptr) {
        LogLine("[TWindowScript::CreateCloseMessage] No window to close.");
        return nullptr;
    }
    // The message is addressed by the ID of the window being built, taken now, so a later change
    // of the stack top does not redirect it.
    return new TMessage(TMessage::kCloseWindow, top->GetID(), nullptr);
}

int TWindowScript::PostLuaMessage(lua_State* L)
{
    TWindowManager* manager = TWindowManager::Instance();
    // An empty stack is refused first, so the wrapper is built only when there is an argument to
    // wrap.
    if (manager == nullptr || lua_gettop(L) == 0)
        return 0;
    manager->PostMessage(new TLuaMessageWrapper(L));
    return 0;
}

int TWindowScript::PostMessageToParent(lua_State* L)
{
    TModalWindow* top = TopModal();
    // A call without arguments ends here too, with the same log line.
    if (top == nullptr || lua_gettop(L) == 0) {
        LogLine("[TWindowScript::PostMessageToParent] No top modal window to post to.");
        return 0;
    }
    auto* message = new TLuaMessageWrapper(L);
    // The target is set before posting, while the message still belongs to this function. It is
    // the parent of the top modal, not the modal itself.
    message->SetTarget(top->GetParent());
    TWindowManager::Instance()->PostMessage(message);
    return 0;
}

bool TWindowScript::ImageLoaded(TString name)
{
    TWindow* window = FindInTopModal(name);
    return window != nullptr && window->IsKindOf(TImage::GetClassId()) &&
        static_cast<TImage*>(window)->GetTexture() != nullptr;
}

void TWindowScript::DestroyWindow(TString name)
{
    TWindowManager* manager = TWindowManager::Instance();
    TWindow* top = GetStackTop();
    if (manager == nullptr || top == nullptr)
        return;
    TWindow* window = top->FindByName(name, -1);
    // A window without a parent is left alone, since the next step detaches it through that
    // parent.
    if (window == nullptr || window->GetParent() == nullptr)
        return;
    // Detached first, then handed to SafeDestroyWindow, so the parent no longer reaches the window
    // while it waits to be destroyed. ChildrenDelete uses the same order.
    window->GetParent()->RemoveChild(window);
    manager->SafeDestroyWindow(window);
}

void TWindowScript::DoFitToChildren()
{
    TWindow* top = GetStackTop();
    if (top == nullptr)
        return;
    // Seeded with the window's own size, so fitting never shrinks it. A 200 by 100 window whose
    // child ends at right 350 and bottom 80 becomes 350 by 100. Direct children alone count, as
    // GetLargest does not descend.
    GetLargest largest(top->GetWidth(), top->GetHeight());
    top->WalkChildren(largest);
    top->SetSize(largest.mRight, largest.mBottom);
}

} // namespace LF50
