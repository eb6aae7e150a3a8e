// Fuzz target: bytes read as an ani list record (so through every ani record) over a small
// window tree with same-named windows, the restored anis stepped, and their record written and
// read again, which must then read without fault. No script is installed: restored commands and
// actions cannot run Lua. With WISP_FUZZ_FLAVOUR=saver the records and lists are the screen
// saver's (seeded from corpus/anilist-saver/).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/anim/tanilist.h"
#include "game/base/tbuffer.h"

using namespace LF50;

namespace {

void MakeTree()
{
    TScreen* screen = MakeFuzzScreen();
    TWindow* scene = AddFuzzWindow(screen, "scene");
    AddFuzzWindow(scene, "target", 10, 20);
    AddFuzzWindow(AddFuzzWindow(screen, "left"), "twin", 1, 1);
    AddFuzzWindow(AddFuzzWindow(screen, "right"), "twin", 2, 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (InstallFuzzFlavour(), MakeTree(), true);
    (void)made;
    if (size > (1u << 20))
        return 0;
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    TAniList list;
    list.Deserialize(input);
    if (FuzzRunsSaver()) {
        list.Process(0.05f);
        list.Process(3.0f);
    } else {
        list.Process(0.05f, kAniUnpausable);
        list.Process(0.05f, kAniPausable);
        list.Process(3.0f, kAniPausable);
    }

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
