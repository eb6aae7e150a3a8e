// Fuzz target: bytes read as an ani list record (so through every ani record) over a small
// window tree with same-named windows, the restored anis stepped, and their record written and
// read again, which must then read without fault. No script is installed: restored commands and
// actions cannot run Lua.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/foundation/ttasklist.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "game/core/tanilist.h"
#include "game/core/tbuffer.h"

using namespace LF50;

namespace {

TWindow* AddWindow(TWindow* parent, const char* name, int32_t x, int32_t y)
{
    auto* window = new TWindow();
    window->SetName(name);
    parent->AddChild(window, false);
    window->SetPosition(x, y);
    window->SetSize(10, 10);
    window->ModifyFlags(TWindow::kFlagVisible | TWindow::kFlagEnabled, true);
    return window;
}

void MakeTree()
{
    // Never destroyed: the window name index, a static of its own, may go first at exit.
    static auto* tasks = new TTaskList();
    static auto* manager = new TWindowManager();
    TWindowManagerLinks links;
    links.mTaskList = tasks;
    manager->SetLinks(links);
    auto* screen = new TScreen();
    manager->SetScreen(screen);
    screen->SetSize(1024, 768);
    TWindow* scene = AddWindow(screen, "scene", 0, 0);
    AddWindow(scene, "target", 10, 20);
    AddWindow(AddWindow(screen, "left", 0, 0), "twin", 1, 1);
    AddWindow(AddWindow(screen, "right", 0, 0), "twin", 2, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeTree(), true);
    (void)made;
    if (size > (1u << 20))
        return 0;
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    TAniList list;
    list.Deserialize(input);
    list.Process(0.05f, kAniUnpausable);
    list.Process(0.05f, kAniPausable);
    list.Process(3.0f, kAniPausable);

    TBuffer saved;
    list.Serialize(saved);
    if (saved.HasError())
        std::abort();
    saved.SetPosition(0);
    TAniList again;
    again.Deserialize(saved);
    if (saved.HasError() || saved.GetPosition() != saved.GetSize())
        std::abort();
    return 0;
}
