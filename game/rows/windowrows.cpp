// The window and control rows of the game's Lua API: geometry, child order and parent, the
// visible and enabled flags, buttons, texts, sliders, a text edit's first-click clearing and the
// mouse-leave refresh of items.
#include <cmath>

#include "core/gui/tbutton.h"
#include "core/gui/tscreen.h"
#include "core/gui/tslider.h"
#include "core/gui/ttext.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/windowas.h"
#include "game/rows/tgamerows.h"
#include "game/scene/tbasedialog.h"
#include "game/scene/tgameitem.h"
#include "game/scene/timagewindow.h"
#include "game/ui/texwidgets.h"

using namespace LF50;

namespace {

// Both flags in one mask, so that IsHiddenAndDisabled can test them together.
constexpr uint32_t kShownOrEnabled = TWindow::kFlagEnabled | TWindow::kFlagVisible;

TWindow* ScreenWindow()
{
    TWindowManager* manager = TWindowManager::Instance();
    return manager != nullptr ? manager->GetScreen() : nullptr;
}

// The window the path names under its scope, or under the screen window without one.
TWindow* FindInScopeOrScreen(TString path)
{
    TWindow* root = ResolveItemScope(path);
    if (root == nullptr)
        root = ScreenWindow();
    return root != nullptr ? root->FindByName(path) : nullptr;
}

// A missing window and one of another class both come back as null, so the control rows below need
// a single test before they act.
template <class T>
T* FindUnderGameAs(TGame& game, const TString& name)
{
    TWindow* window = game.FindByName(name);
    return WindowAs<T>(window);
}

// The search has two steps: the parent under root, then the child under that parent. A window with
// the child's name elsewhere in the tree is therefore not picked up.
TWindow* FindChildWindow(TWindow& root, const TString& parent, const TString& child)
{
    TWindow* parentWindow = root.FindByName(parent);
    return parentWindow != nullptr ? parentWindow->FindByName(child) : nullptr;
}

// Accepts null, which lets the visibility rows pass the result of a lookup straight in.
void SetShown(TWindow* window, bool shown)
{
    if (window != nullptr)
        window->ModifyFlags(TWindow::kFlagVisible, shown);
}

// True only when both flags are clear. A window that is visible but disabled, or hidden but still
// enabled, gives false.
bool IsHiddenAndDisabled(const TWindow& window)
{
    return (window.GetFlags() & kShownOrEnabled) == 0;
}

} // namespace

float RowGetWindowCenter(TGame& game, TString name, int axis)
{
    TWindow* window = game.FindByName(name);
    if (window == nullptr)
        return 0.0f;
    // The global rectangle is used, so the centre does not depend on the parent's position. With
    // left 10 and right 111 the x answer is 60.5. Any axis other than 0 asks for y.
    const TRect rect = window->GetGlobalRect();
    // The half keeps its fraction: a window 101 wide centres on .5.
    if (axis == 0)
        return static_cast<float>(rect.left) + static_cast<float>(rect.right - rect.left) * 0.5f;
    return static_cast<float>(rect.top) + static_cast<float>(rect.bottom - rect.top) * 0.5f;
}

float RowGetWindowSize(TGame& game, TString path, int axis)
{
    TWindow* window = game.FindItemWindow(path);
    if (window == nullptr)
        return 0.0f;
    // The size is the plain difference of the edges: left 10 and right 111 give 101. Any axis
    // other than 0 asks for the height.
    const TRect rect = window->GetGlobalRect();
    return static_cast<float>(axis == 0 ? rect.right - rect.left : rect.bottom - rect.top);
}

void RowSetWindowRect(TGame&, TString path, float x, float y, float w, float h)
{
    // The search does not start at the game window: without a scope in the path it covers
    // everything under the screen window.
    TWindow* window = FindInScopeOrScreen(path);
    if (window == nullptr)
        return;
    // Toward zero: -0.5 makes an empty width, not -1. A number beyond the window limit stops at
    // it and NaN reads as 0.
    window->SetPosition(TWindow::ToCoordinate(x), TWindow::ToCoordinate(y));
    window->SetSize(TWindow::ToCoordinate(w), TWindow::ToCoordinate(h));
}

void RowSetWindowDepth(TGame& game, TString name, TString other)
{
    TWindow* window = game.FindByName(name);
    TWindow* sibling = game.FindByName(other);
    // Both windows must be found; with either one missing the order stays as it is.
    if (window != nullptr && sibling != nullptr)
        window->SetDepth(TWindow::kDepthAbove, sibling);
}

void RowSetForeDepth(TGame& game, TString name)
{
    if (TWindow* window = game.FindByName(name))
        window->SetDepth(TWindow::kDepthFront);
}

void RowSetWindowParent(TGame& game, TString name, TString parent)
{
    TWindow* window = game.FindByName(name);
    TWindow* newParent = game.FindByName(parent);
    // A window that already has this parent is left alone, so the call does not take it out and
    // add it again, which could change its place among its siblings.
    if (window == nullptr || newParent == nullptr || window->GetParent() == newParent)
        return;
    // A window cannot hold its own ancestor.
    if (newParent == window || newParent->IsDescendantOf(window))
        return;
    // Taken out of the old parent before it is added to the new one, so that it is not listed as a
    // child of both. A window without a parent goes straight to the adding.
    if (TWindow* oldParent = window->GetParent())
        oldParent->RemoveChild(window);
    newParent->AddChild(window, true);
}

// An empty answer has two meanings: there is no window of that name, or it has no parent.
TString RowGetWindowParent(TGame& game, TString name)
{
    TWindow* window = game.FindByName(name);
    TWindow* parent = window != nullptr ? window->GetParent() : nullptr;
    return parent != nullptr ? parent->GetName() : TString();
}

void RowSetWindowVisible(TGame&, TString name, bool visible)
{
    // Searched as the engine's function it stands in for: the script of a dialog over the game
    // reaches its own window, never a namesake of the game's or of a dialog beneath.
    TWindowManager* manager = TWindowManager::Instance();
    // With no manager or no match in the modal windows, null is passed on and SetShown ignores it.
    SetShown(manager != nullptr ? manager->FindInModals(name) : nullptr, visible);
}

void RowEnableWindow(TGame&, TString path, bool shown)
{
    // Three cases follow. If the scope is an image window that records the change, the row ends
    // there. If there is a scope but nothing was recorded, the flag is changed at once on the
    // window found under it. Without a scope the search starts at the screen window.
    TWindow* scope = ResolveItemScope(path);
    // A closed scene keeps the change until it opens.
    if (TImageWindow* scene = AsImageWindow(scope);
        scene != nullptr && scene->RecordItemState(path, TItemStateRecord::kShown, 0, shown))
        return;
    TWindow* root = scope != nullptr ? scope : ScreenWindow();
    SetShown(root != nullptr ? root->FindByName(path) : nullptr, shown);
}

// Only the visible flag changes, despite the name, and there is no recording for closed scenes as
// in RowEnableWindow.
void RowEnableChildWindow(TGame& game, TString parent, TString child, bool shown)
{
    SetShown(FindChildWindow(game, parent, child), shown);
}

void RowSetButtonEnabled(TGame& game, TString name, bool enabled)
{
    // The class is not checked: whatever window has the name gets its enabled flag changed, not
    // only a button.
    if (TWindow* window = game.FindByName(name))
        window->ModifyFlags(TWindow::kFlagEnabled, enabled);
}

void RowPressButton(TGame& game, TString name)
{
    // Only the game's buttons: a plain engine button is not pressed by script.
    if (TExButton* button = FindUnderGameAs<TExButton>(game, name))
        button->Press();
}

void RowSetButtonOn(TGame& game, TString name, bool on)
{
    if (TButton* button = FindUnderGameAs<TButton>(game, name))
        button->SetOn(on);
}

void RowSetButtonLabel(TGame& game, TString name, TString text)
{
    if (TButton* button = FindUnderGameAs<TButton>(game, name))
        button->SetLabel(text);
}

void RowSetTextLabel(TGame& game, TString name, TString text)
{
    if (TText* label = FindUnderGameAs<TText>(game, name))
        label->SetText(text);
}

void RowSetTextScale(TGame& game, TString name, float scale)
{
    if (TText* label = FindUnderGameAs<TText>(game, name))
        label->SetScale(scale);
}

void RowSetTextColor(TGame& game, TString name, float r, float g, float b, float a)
{
    if (TText* label = FindUnderGameAs<TText>(game, name))
        label->SetColor(TColor(r, g, b, a));
}

float RowGetSliderValue(TGame& game, TString name)
{
    TSlider* slider = FindUnderGameAs<TSlider>(game, name);
    // A missing slider reads as -1, whereas the size and centre rows answer 0 for a missing
    // window. Scripts that use the value must allow for it.
    return slider != nullptr ? slider->GetValue() : -1.0f;
}

void RowSetSliderValue(TGame& game, TString name, float value)
{
    if (TSlider* slider = FindUnderGameAs<TSlider>(game, name))
        slider->SetValue(value, false);
}

void RowSetTextEditClearInit(TGame& game, TString path, bool clear)
{
    // Looked up as an item path, unlike the button, text and slider rows, which take a plain name.
    if (TCustomTextEdit* edit = WindowAs<TCustomTextEdit>(game.FindItemWindow(path)))
        edit->SetClearInit(clear);
}

// Meant for use after a script has switched an item off: the item gets its mouse-leave call only
// when it is both hidden and disabled. With either flag still set, nothing happens.
void RowUpdateMouseListener(TGame& game, TString name)
{
    TGameItem* item = AsGameItem(game.FindByName(name));
    if (item != nullptr && IsHiddenAndDisabled(*item))
        item->OnMouseLeave();
}

// Two states can trigger the leave call. The child's own state counts only if it is a game item;
// the parent's state counts for a child of any class. The first one that applies ends the row, so
// the child is called at most once.
void RowUpdateMouseChildListener(TGame& game, TString parent, TString child)
{
    TWindow* childWindow = FindChildWindow(game, parent, child);
    if (childWindow == nullptr)
        return;
    if (AsGameItem(childWindow) != nullptr && IsHiddenAndDisabled(*childWindow)) {
        childWindow->OnMouseLeave();
        return;
    }
    // Reached when the child is not a game item or still has one of the two flags. A hidden and
    // disabled parent takes the child with it, although the child's own flags are unchanged.
    TWindow* parentWindow = game.FindByName(parent);
    if (parentWindow != nullptr && IsHiddenAndDisabled(*parentWindow))
        childWindow->OnMouseLeave();
}

bool RowIsSkipButtonShown(TGame& game, TString dialog)
{
    TBaseDialog* scene = AsBaseDialog(game.FindByName(dialog));
    if (scene == nullptr)
        return false;
    // Called before the two buttons are read, so the getters below are asked after the scene has
    // set them up. This makes the query more than a pure read.
    scene->SetupSkipButtons();
    const TWindow* skip = scene->GetSkipButton();
    const TWindow* disabled = scene->GetSkipDisabledButton();
    // The normal skip button is required: without it the answer is false even if the scene has a
    // disabled one.
    if (skip == nullptr)
        return false;
    // Either look counts as shown. With the normal button hidden and the disabled one visible the
    // answer is still true, so it does not tell whether skipping is possible now.
    return skip->HasFlags(TWindow::kFlagVisible) || (disabled != nullptr && disabled->HasFlags(TWindow::kFlagVisible));
}

// This row and the two below need an image window, while the skip query above accepts any window
// that AsBaseDialog recognises.
void RowShowGameInfoButton(TGame& game, TString dialog)
{
    if (TImageWindow* scene = AsImageWindow(game.FindByName(dialog)))
        scene->ShowGameInfoButtons();
}

void RowHideGameInfoButton(TGame& game, TString dialog)
{
    if (TImageWindow* scene = AsImageWindow(game.FindByName(dialog)))
        scene->HideGameInfoButtons();
}

void RowEnableGameInfoButton(TGame& game, TString dialog, bool enable)
{
    if (TImageWindow* scene = AsImageWindow(game.FindByName(dialog)))
        scene->EnableGameInfoButton(enable);
}
