// The button firing: the click, the close and press messages, the command, radio groups and
// the label.
#include <functional>

#include "core/gui/tbutton.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"
#include "core/gui/twindowspider.h"
#include "core/script/luaquote.h"
#include "core/script/tluafunction.h"
#include "core/script/tmessage.h"

namespace LF50 {

namespace {

// Visits the children oldest first (creation order) until the call answers false.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(std::function<bool(TWindow*)> visit) : mVisit(std::move(visit)) { }
    bool Visit(TWindow* child) override { return mVisit(child); }

private:
    std::function<bool(TWindow*)> mVisit;
};

} // namespace

// Sound and look come first, because the command may take the button out of the tree. Clearing
// mOnSetByCommand before DoAction lets the toggle branch see whether this press's command called
// SetOn or Toggle.
bool TButton::Press()
{
    ShowState(kFired, kDown);
    PlaySound(kClickSound);
    mOnSetByCommand = false;
    if (DoAction(this)) {
        OnMouseLeave();
        return false;
    }
    if (mType == kRadio) {
        SetOn(true);
    } else if (mType == kToggle && !mOnSetByCommand) {
        // A command that set the toggle itself (to the state it switched) has the last word.
        mOn = !mOn;
        // The state is unchanged, but mOn has flipped, so SetState runs again with the same value.
        SetState(mState);
    }
    TWindowManager* manager = TWindowManager::Instance();
    // The command may have opened or closed a modal. Two null modals compare equal, so a button
    // outside any modal still answers true when the stack is empty.
    if (manager != nullptr && GetModal() == manager->GetTopModal())
        return true;
    OnMouseLeave();
    return false;
}

bool TButton::DoAction(TButton* button)
{
    // Without a manager nothing runs or is posted, and the false answer lets Press go on to change
    // the on state.
    TWindowManager* manager = TWindowManager::Instance();
    if (button == nullptr || manager == nullptr)
        return false;
    bool result = false;
    TModalWindow* modal = button->GetModal();
    if (button->HasFlags(kFlagClose) && modal != nullptr) {
        // The close message and gReturnValue are set before the command runs, so a script command
        // already finds the button's name in gReturnValue.
        manager->PostMessage(new TMessage(TMessage::kCloseWindow, modal->GetID(), nullptr));
        if (TWindowScript* script = manager->GetScript())
            script->SetGlobalString("gReturnValue", button->GetName());
    }
    const bool toParent = button->HasFlags(kFlagSendToParent);
    TWindow* target = button->GetParent();
    // Without a modal on the stack the press goes to the button's parent.
    if (toParent && manager->GetTopModal() != nullptr)
        target = manager->GetTopModal()->GetParent();
    // The message is built before the command runs, while the button's parent and the top modal
    // are still those of the moment of the click.
    auto* press = new TMessage(TMessage::kButtonPress, button->GetName(), target);
    if (button->mCommand) {
        button->mCommand->Execute(button);
        const TWindow* parent = button->GetParent();
        // The command removed the button's parent from the screen. A press meant for that parent
        // is deleted here, since it is never posted; one sent to the top modal's parent is still
        // posted below.
        if (parent == nullptr || !parent->IsDescendantOf(manager->GetScreen())) {
            result = true;
            if (!toParent) {
                delete press;
                return true;
            }
        }
    }
    manager->PostMessage(press);
    return result;
}

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : mFunction(std::move(function))
{
}

TButton::LuaAction::~LuaAction() = default;

TString TButton::LuaAction::ButtonNameStatement(const TString& name)
{
    return TString("function GetButtonName() return ") + TString(QuoteForLua(name).c_str()) + "; end;";
}

void TButton::LuaAction::Execute(TButton* button)
{
    TWindowManager* manager = TWindowManager::Instance();
    if (manager == nullptr)
        return;
    auto* message = new TMessage(TMessage::kCommandOnly, TString("LuaAction:") + button->GetName(), nullptr);
    // GetButtonName() must be defined before the function runs. It is one Lua global, redefined at
    // each firing, so it answers the button that fired last.
    if (TWindowScript* script = manager->GetScript())
        script->DoLuaString(ButtonNameStatement(button->GetName()));
    manager->OnScriptMessage(message, mFunction.get());
}

void TButton::SetCommand(Action* action)
{
    // Takes ownership and deletes the former action. With null, DoAction only posts its messages.
    mCommand.reset(action);
}

void TButton::Toggle()
{
    // Keeps Press from flipping again: a command that toggles from off to on leaves the button on,
    // where a second flip would turn it back off.
    mOnSetByCommand = true;
    mOn = !mOn;
    SetState(mState);
}

void TButton::SetOn(bool on)
{
    // Only turning on clears the group. TurnOffRadioGroup calls SetOn(false) on the others, which
    // skips this branch, so the calls do not recurse.
    if (on && mType == kRadio && GetParent() != nullptr)
        TurnOffRadioGroup();
    mOnSetByCommand = true;
    mOn = on;
    SetState(mState);
    if (TWindowManager* manager = TWindowManager::Instance())
        manager->MarkRedraw();
}

void TButton::TurnOffRadioGroup()
{
    // A group runs from a child with kFlagRadioGroup up to the next such child. The walk stops at
    // this button, so start ends as the last flagged child up to and including it.
    TWindow* start = nullptr;
    TRadioButtonSpider findStart([this, &start](TWindow* child) {
        if (child->HasFlags(kFlagRadioGroup))
            start = child;
        return child != this;
    });
    GetParent()->WalkChildren(findStart, true);
    // No flagged child stands at or before this button, so it has no group and nothing is turned
    // off.
    if (start == nullptr)
        return;
    bool inside = false;
    TRadioButtonSpider turnOff([this, start, &inside](TWindow* child) {
        // With children A (flagged), B, C (flagged), D and this button B, start is A: A is turned
        // off, B is skipped, and C ends the walk before D.
        if (!inside) {
            inside = child == start;
        } else if (child->HasFlags(kFlagRadioGroup)) {
            return false;
        }
        if (inside && child != this) {
            if (TButton* other = AsButton(child))
                other->SetOn(false);
        }
        return true;
    });
    GetParent()->WalkChildren(turnOff, true);
}

TString TButton::GetLabel()
{
    TWindow* label = FindByName("label", -1);
    // The type check guards the cast below: a window named "label" that is no TText counts as no
    // label.
    if (label == nullptr || !label->IsKindOf(TText::GetClassId()))
        return "";
    return static_cast<TText*>(label)->GetText();
}

void TButton::SetLabel(const TString& text)
{
    TWindow* label = FindByName("label", -1);
    if (label != nullptr && label->IsKindOf(TText::GetClassId()))
        static_cast<TText*>(label)->SetText(text);
}

} // namespace LF50
