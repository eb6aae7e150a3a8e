// Text windows and buttons as the window script sees them.
#include "core/gui/twindowscriptwidgets.h"

#include "core/gui/tbutton.h"
#include "core/gui/ttext.h"
#include "core/gui/twindow.h"
#include "core/gui/windowas.h"
#include "core/script/tluafunction.h"

namespace LF50 {
namespace {

TText* AsText(TWindow* window)
{
    return WindowAs<TText>(window);
}

} // namespace

// Accepts null, so callers may pass a lookup result straight in.
bool IsButtonWindow(const TWindow* window)
{
    return window != nullptr && window->IsKindOf(TButton::GetClassId());
}

bool GetWidgetLabel(TWindow* window, TString& label)
{
    // The button test comes first and the text test is reached only when it fails. If neither
    // matches, label keeps the caller's value.
    if (TButton* button = AsButton(window)) {
        label = button->GetLabel();
        return true;
    }
    if (TText* text = AsText(window)) {
        label = text->GetText();
        return true;
    }
    return false;
}

bool SetWidgetLabel(TWindow* window, const TString& label)
{
    if (TButton* button = AsButton(window)) {
        button->SetLabel(label);
        return true;
    }
    if (TText* text = AsText(window)) {
        text->SetText(label);
        return true;
    }
    return false;
}

bool GetButtonOn(TWindow* window, bool& on)
{
    TButton* button = AsButton(window);
    if (button == nullptr)
        return false;
    // Written only on success; on false the caller's initial value stands, which
    // GetButtonToggleState relies on.
    on = button->IsOn();
    return true;
}

bool SetButtonOn(TWindow* window, bool on)
{
    TButton* button = AsButton(window);
    if (button == nullptr)
        return false;
    button->SetOn(on);
    return true;
}

// Takes ownership of the command in every case: a button receives it inside a new LuaAction, and
// for null or another class the unique_ptr frees it on return.
bool SetButtonCommand(TWindow* window, std::unique_ptr<TLuaFunction> command)
{
    TButton* button = AsButton(window);
    if (button == nullptr)
        return false;
    button->SetCommand(new TButton::LuaAction(std::move(command)));
    return true;
}

} // namespace LF50
