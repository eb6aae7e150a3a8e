// Fuzz target: bytes read as a scene item's save record (the game window base's record, then the
// item's own) into a built item. A failed read must leave the item's record as it was; a good
// one is written again and read into a second item, which must take all of it. Under
// WISP_FUZZ_FLAVOUR=saver the items are the screen saver's, reading the saver's record, and the
// same bytes go through a pair of the saver's model items as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <lua.hpp>

#include "ScreenSaver/savergameitem.h"
#include "core/foundation/tclock.h"
#include "core/gui/twindowstyle.h"
#include "core/script/tluatable.h"
#include "fuzz/fuzzflavour.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/app/gamemain.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameitem.h"

using namespace LF50;

namespace {

TGameItem* gFuzzItem = nullptr;
TGameItem* gFuzzItemCopy = nullptr;
Saver::TGameItem* gFuzzModel = nullptr;
Saver::TGameItem* gFuzzModelCopy = nullptr;

// A saver item described with a model (no such file: the instance is empty, the item is a model
// item all the same).
Saver::TGameItem* AddFuzzModelItem(TWindow* parent)
{
    static lua_State* L = luaL_newstate();
    std::unique_ptr<TLuaTable> description = TLuaTable::Create(L);
    description->SetString("name", "model");
    description->SetString("model", "fuzz.dae<fuzz>");
    TWindowStyle style(description.get());
    auto* item = new Saver::TGameItem();
    item->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
    parent->AddChild(item, true);
    item->Init(style);
    item->PostChildrenInit(style);
    if (!item->HasModel())
        std::abort();
    return item;
}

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
        gFuzzModel = AddFuzzModelItem(screen);
        gFuzzModelCopy = AddFuzzModelItem(scene);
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

// The bytes into item; a good record written again must be read whole by copy.
void FuzzRecordInto(TGameItem* item, TGameItem* copy, const uint8_t* data, size_t size)
{
    TBuffer before;
    item->Serialize(before);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!item->Deserialize(input)) {
        TBuffer after;
        item->Serialize(after);
        if (!SameRecord(before, after))
            std::abort();
        return;
    }
    TBuffer saved;
    item->Serialize(saved);
    if (saved.HasError())
        std::abort();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!copy->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeItemTree(), true);
    (void)made;
    if (size > (1u << 16))
        return 0;
    FuzzRecordInto(gFuzzItem, gFuzzItemCopy, data, size);
    if (gFuzzModel != nullptr) {
        FuzzRecordInto(gFuzzModel, gFuzzModelCopy, data, size);
        // A running model clock would move between the record before a read and the one after.
        gFuzzModel->GetModelClock()->Pause();
        gFuzzModelCopy->GetModelClock()->Pause();
    }
    // Fades and their counts do not pile up from one input to the next (the saver's items keep
    // no timed fade of the window base).
    if (!FuzzRunsSaver()) {
        gFuzzItem->StopFade();
        gFuzzItemCopy->StopFade();
    }
    return 0;
}
