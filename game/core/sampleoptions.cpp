// The sample options dialog, built from Lua descriptions as the window script will build it.
#include "game/core/sampleoptions.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <lua.hpp>

#include "core/foundation/tdesignsize.h"
#include "core/foundation/telapsedtime.h"
#include "core/gui/tbutton.h"
#include "core/gui/tloadingscreen.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tslider.h"
#include "core/gui/ttextedit.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"

using namespace LF50;

namespace {

// Clicking the menu's button shows a loading screen for a fixed time and then a modal dialog. Each
// control is written as the text of a Lua table, which TDescriptions evaluates and turns into a
// child window of the given parent. Both entry paths make their own TDescriptions, so the Lua
// state closes when the call returns while the windows stay with their parents.
constexpr const char* kPictures = "images/options/";
// How long the sample shows its loading screen, and how often it asks it to paint.
constexpr int32_t kLoadingMs = 600;
constexpr int32_t kLoadingStepMs = 5;

// Opens the options dialog.
class TOpenAction : public TButton::Action {
public:
    void Execute(TButton* /*button*/) override;
};

// Makes windows from description texts on a Lua state of its own.
class TDescriptions {
public:
    TDescriptions() : L(luaL_newstate()) { }
    ~TDescriptions() { lua_close(L); }
    // The object owns its Lua state, and a copy would close the same state a second time.
    TDescriptions(const TDescriptions&) = delete;
    TDescriptions& operator=(const TDescriptions&) = delete;

    // Initialises window under parent from the description, in the creator's two phases.
    template <class T>
    T* Make(TWindow& parent, const std::string& description)
    {
        auto* window = new T();
        // The "return " prefix makes the table the chunk's result, left on top of the stack. A
        // text that does not run or gives no table empties the stack and deletes the window before
        // the parent has seen it, so the caller gets null and the tree is unchanged.
        if (luaL_dostring(L, ("return " + description).c_str()) != 0 || !lua_istable(L, -1)) {
            lua_settop(L, 0);
            delete window;
            return nullptr;
        }
        TLuaTable table(L);
        TWindowStyle style(&table);
        window->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
        parent.AddChild(window, true);
        window->Init(style);
        window->PostChildrenInit(style);
        return window;
    }

private:
    lua_State* L;
};

// Builds a Lua list of picture paths: {"a", "b"} gives { 'images/options/a', 'images/options/b',
// }. Lua accepts the comma after the last entry, and no names give an empty table. Names go in
// unescaped, so they must hold no quote or backslash.
std::string Pictures(std::initializer_list<const char*> names)
{
    std::string list = "{ ";
    for (const char* name : names)
        list += std::string("'") + kPictures + name + "', ";
    return list + "}";
}

// The dialog "loads" behind the loading screen, which paints its spinner between the steps.
void ShowLoading(TDescriptions& lua)
{
    TLoadingScreen loading;
    lua.Make<TLoadingScreenAnimation>(loading, "{ x = 80000, y = 80000, animation = 'images/loading/spinner.xml' }");
    loading.Show();
    const int32_t start = GetElapsedTime();
    // Blocks the calling thread for at least 600 ms. A sleep lasts 5 ms or longer, so the spinner
    // is painted about 120 times at most.
    while (GetElapsedTime() - start < kLoadingMs) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLoadingStepMs));
        loading.Draw();
    }
    loading.Hide();
}

void OpenOptions()
{
    TWindowManager* manager = TWindowManager::Instance();
    // Without a manager nothing could hold the dialog, so this returns before the loading screen
    // takes its time.
    if (manager == nullptr)
        return;
    TDescriptions lua;
    ShowLoading(lua);
    auto* dialog = new TModalWindow();
    dialog->SetName("options");
    // Centred across the design width; the 320 here must match the width set on the next line.
    dialog->SetPosition((kDesignWidth - 320) / 2, 180);
    dialog->SetSize(320, 260);
    // The dialog is pushed while still empty, so each control below is added and initialised under
    // a window the manager already has.
    manager->PushModal(dialog);
    const std::string sounds = "sound = 'sounds/click', rolloversound = 'sounds/click'";
    const std::string check = Pictures({"check_off", "check_on", "check_off_over", "check_on_over"});
    lua.Make<TButton>(
        *dialog, "{ name = 'music', x = 24, y = 24, type = 1, on = true, " + sounds + ", graphics = " + check + " }");
    // Makes level0, level1 and level2 at x = 24, 64 and 104. Just the first opens the group and
    // starts switched on.
    for (int i = 0; i < 3; ++i)
        lua.Make<TButton>(*dialog,
                          "{ name = 'level" + std::to_string(i) + "', x = " + std::to_string(24 + 40 * i) +
                              ", y = 70, type = 2, " + (i == 0 ? "beginGroup = true, on = true, " : "") + sounds +
                              ", graphics = " + check + " }");
    lua.Make<TSlider>(*dialog,
                      "{ name = 'volume', x = 24, y = 120, w = 200, h = 10, hslider = true, value = 0.8, "
                      "railtop = 'images/options/rail_top', railmid = 'images/options/rail_mid', "
                      "railbot = 'images/options/rail_bot', sliderimage = 'images/options/thumb', "
                      "sliderrollimage = 'images/options/thumb_over' }");
    lua.Make<TTextEdit>(*dialog, "{ name = 'player', x = 24, y = 160, w = 200, h = 24, length = 12 }");
    lua.Make<TButton>(*dialog,
                      "{ name = 'done', x = 100, y = 210, close = true, cancel = true, default = true, "
                      "mask = 'images/options/button_mask', " +
                          sounds + ", graphics = " + Pictures({"button_up", "button_down", "button_over"}) + " }");
}

void TOpenAction::Execute(TButton* /*button*/)
{
    OpenOptions();
}

} // namespace

void AddSampleOptionsButton(TWindow& screen)
{
    TDescriptions lua;
    const std::string graphics = Pictures({"button_up", "button_down", "button_over"});
    // Make answers null when the description fails, and then the screen gets no button and no
    // action is allocated.
    if (TButton* button =
            lua.Make<TButton>(screen,
                              "{ name = 'optionsButton', x = " + std::to_string((kDesignWidth - 120) / 2) +
                                  ", y = 400, mask = 'images/options/button_mask', sound = 'sounds/click', "
                                  "rolloversound = 'sounds/click', graphics = " +
                                  graphics + " }"))
        button->SetCommand(new TOpenAction());
}
