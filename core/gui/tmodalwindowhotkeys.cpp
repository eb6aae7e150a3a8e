// Hot keys of a modal window: texts such as "Ctrl-Shift-s" bound to the name of a button.
#include "core/foundation/tkeycodes.h"
#include "core/foundation/tlog.h"
#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/twindowmanager.h"

namespace LF50 {

namespace {

// Takes the prefix out of text; true when it was there.
bool TakePrefix(TString& text, const char* prefix)
{
    // The search covers the whole text, so modifiers may be written in any order.
    const int32_t at = text.Find(prefix, 0);
    if (at < 0)
        return false;
    text.Erase(at, TString(prefix).Length());
    return true;
}

} // namespace

TString TModalWindow::ParseHotKey(const TString& text)
{
    // Modifiers come out in the fixed order shift, ctrl, alt. "Ctrl-Shift-s" is lowered, loses
    // both prefixes, has its "s" raised to "S" and becomes "shift-ctrl-S".
    TString key = text;
    key.ToLower();
    if (key == "@")
        return key;
    const bool shift = TakePrefix(key, "shift-");
    // The single | runs both calls, so either spelling is taken out; || would skip "control-" once
    // "ctrl-" was found.
    const bool ctrl = TakePrefix(key, "ctrl-") | TakePrefix(key, "control-");
    const bool alt = TakePrefix(key, "alt-");
    // Only a lone letter is raised to upper case; longer key names stay in lower case.
    if (key.Length() == 1 && key.CharAt(0) >= 'a' && key.CharAt(0) <= 'z')
        key = TString(key.CharAt(0) - 'a' + 'A');
    TString result;
    if (shift)
        result.Append("shift-");
    if (ctrl)
        result.Append("ctrl-");
    if (alt)
        result.Append("alt-");
    result.Append(key);
    return result;
}

void TModalWindow::AddHotKey(const TString& hotKey, const TString& buttonName)
{
    const TString key = ParseHotKey(hotKey);
    // An empty button name removes the binding, and a new name replaces the old one.
    if (buttonName.IsEmpty())
        mHotKeys.erase(key);
    else
        mHotKeys[key] = buttonName;
}

bool TModalWindow::OnKeyDown(int8_t key, int32_t modifiers)
{
    TString text;
    if ((modifiers & kModifierShift) != 0)
        text.Append("shift-");
    if ((modifiers & kModifierControl) != 0)
        text.Append("ctrl-");
    if ((modifiers & kModifierAlt) != 0)
        text.Append("alt-");
    const TString name = KeyCodeName(key);
    text.Append(name);
    auto found = mHotKeys.find(ParseHotKey(text));
    if (found == mHotKeys.end())
        found = mHotKeys.find(TString("@") + name);
    if (found == mHotKeys.end())
        return false;
    // If the bound button is missing an error is logged, yet the key still counts as handled.
    FindHotKeyButton(found->second);
    TWindowManager::SetSwallowCharacter(true);
    return true;
}

void TModalWindow::FindHotKeyButton(const TString& buttonName)
{
    // The button is looked up by name at each press, so a binding may be added before its button
    // exists.
    if (TButton* button = AsButton(FindByName(buttonName, -1)))
        button->Press();
    else
        LogLine(TString::Format("ERROR: Hot key button not found. Button:'%s'", buttonName));
}

} // namespace LF50
