// Fuzz target: bytes read as a scene item's save record (the game window base's record, then the
// item's own) into a built item. A failed read must leave the item's record as it was; a good
// one is written again and read into a second item, which must take all of it. Under
// WISP_FUZZ_FLAVOUR=saver the items are the screen saver's, reading the saver's record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ScreenSaver/savergameitem.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

TGameItem* gFuzzItem = nullptr;
TGameItem* gFuzzItemCopy = nullptr;

void MakeItemTree()
{
    TScreen* screen = MakeFuzzScreen();
    // Items with a picture make the loading screen, which must go before the window name index
    // does at exit.
    std::atexit([] { ShutdownGameSingletons(); });
    TWindow* scene = AddFuzzWindow<TWindowRGBA>(screen, "scene");
    if (FuzzRunsSaver()) {
        gFuzzItem = AddFuzzWindow<Saver::TGameItem>(screen, "item");
        gFuzzItemCopy = AddFuzzWindow<Saver::TGameItem>(scene, "item");
    } else {
        gFuzzItem = AddFuzzWindow<TGameItem>(screen, "item");
        gFuzzItemCopy = AddFuzzWindow<TGameItem>(scene, "item");
    }
}

bool SameRecord(const TBuffer& a, const TBuffer& b)
{
    return a.GetSize() == b.GetSize() &&
        (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetSize())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    InstallFuzzFlavour();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeItemTree(), true);
    (void)made;
    if (size > (1u << 16))
        return 0;
    TBuffer before;
    gFuzzItem->Serialize(before);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!gFuzzItem->Deserialize(input)) {
        TBuffer after;
        gFuzzItem->Serialize(after);
        if (!SameRecord(before, after))
            std::abort();
        return 0;
    }
    TBuffer saved;
    gFuzzItem->Serialize(saved);
    if (saved.HasError())
        std::abort();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!gFuzzItemCopy->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    // Fades and their counts do not pile up from one input to the next (the saver's items keep
    // no timed fade of the window base).
    if (!FuzzRunsSaver()) {
        gFuzzItem->StopFade();
        gFuzzItemCopy->StopFade();
    }
    return 0;
}
