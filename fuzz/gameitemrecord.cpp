// Fuzz target: bytes read as a scene item's save record (the game window base's record, then the
// item's own) into a built item. A failed read must leave the item's record as it was; a good
// one is written again and read into a second item, which must take all of it. Under
// WISP_FUZZ_FLAVOUR=saver the items are the screen saver's, reading the saver's record, and the
// same bytes go through a pair of the saver's model items as well: the show's lantern from the
// sample content, whose model and animation load, so the record's model part is read and applied.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <lua.hpp>

#include "ScreenSaver/savergameitem.h"
#include "core/foundation/tassetmanager.h"
#include "core/foundation/tclock.h"
#include "core/foundation/tfileindex.h"
#include "core/gui/twindowstyle.h"
#include "core/model/tcontainerfile.h"
#include "core/model/teffectcodec.h"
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

// The show's lantern from the sample content, in memory under the names the saver's items look
// for, with what loads a model: a saver item whose model does not load keeps no model part of
// the record to read.
void RegisterSampleLantern()
{
    static std::vector<std::string> files;
    for (const char* name : {"lantern_upright.dae", "lantern.dae", "textures/lantern.png"}) {
        std::ifstream file(std::string(WISP_SOURCE_DIR "/assets/models/") + name, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        if (bytes.str().empty())
            std::abort();
        files.push_back(bytes.str());
    }
    // Registered once all are read: the vector no longer moves its strings.
    const char* names[] = {"models/lantern_upright.dae", "models/lantern.dae", "models/textures/lantern.png"};
    for (size_t i = 0; i < files.size(); ++i)
        RegisterMemoryFile(names[i], files[i].data(), files[i].size());
    InstallModelEffectCodec();
    InstallModelContainers();
    // Never destroyed: the models it caches live as long as the items.
    static auto* assets = new TAssetManager();
    assets->GetLoader();
}

// A saver item described as the show's swinging lantern, its model and animation loaded.
Saver::TGameItem* AddFuzzModelItem(TWindow* parent)
{
    static lua_State* L = luaL_newstate();
    std::unique_ptr<TLuaTable> description = TLuaTable::Create(L);
    description->SetString("name", "model");
    description->SetString("model", "lantern_upright.dae<lantern>");
    std::unique_ptr<TLuaTable> animation = TLuaTable::Create(L);
    animation->SetString("anim", "lantern");
    animation->SetNumber("flags", Saver::TGameItem::kModelLoop);
    description->SetValue("modelAnim", *animation);
    TWindowStyle style(description.get());
    auto* item = new Saver::TGameItem();
    item->ModifyFlags(TWindow::kFlagNeedsInit | TWindow::kFlagNeedsPostInit, true);
    parent->AddChild(item, true);
    item->Init(style);
    item->PostChildrenInit(style);
    if (!item->HasModel() || item->GetModelAnimationName() != "lantern")
        std::abort();
    // A running model clock would move between the record before the first read and the one after.
    item->GetModelClock()->Pause();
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
        RegisterSampleLantern();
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
