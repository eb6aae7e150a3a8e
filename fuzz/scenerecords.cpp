// Fuzz target: the first byte chooses the record, the rest is read as it.
// - 0: the scenes' common record of a scene window (its item-state log and trigger map). A
//   refused record leaves both empty; a taken one writes back bytes that read back the same.
// - 1: an effect emitter's record (window base, shown byte, transform, active byte, the effect's
//   user sources). A taken one writes back a record that reads back whole and writes the same
//   bytes. The emitter lives on, with the sources records add to its effect, and is made again
//   once its effect holds more than kFuzzEmitterMaxSources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/foundation/tlog.h"
#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/scene/timagewindow.h"
#include "game/scene/tfxemitter.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

constexpr size_t kFuzzEmitterMaxSources = 64;

TScreen* FuzzSceneScreen()
{
    static TScreen* screen = MakeFuzzScreen();
    return screen;
}

bool SameBytes(const TBuffer& a, const TBuffer& b)
{
    return a.GetSize() == b.GetSize() &&
        (a.GetSize() == 0 || std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetSize())) == 0);
}

void FuzzSceneCommon(const uint8_t* data, size_t size)
{
    static TImageWindow* scene = AddFuzzWindow<TImageWindow>(FuzzSceneScreen(), "scene");
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!scene->DeserializeCommon(input)) {
        if (!scene->GetItemStates().empty() || scene->GetLayerFlagCount() != 0)
            std::abort();
        return;
    }
    TBuffer saved;
    scene->SerializeCommon(saved);
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!scene->DeserializeCommon(again) || again.GetBytesLeft() != 0)
        std::abort();
    TBuffer resaved;
    scene->SerializeCommon(resaved);
    if (!SameBytes(saved, resaved))
        std::abort();
}

void FuzzEmitter(const uint8_t* data, size_t size)
{
    static TFxEmitter* emitter = nullptr;
    if (emitter == nullptr ||
        (emitter->GetEffect() != nullptr && emitter->GetEffect()->GetDataSourceCount() > kFuzzEmitterMaxSources)) {
        if (emitter != nullptr) {
            FuzzSceneScreen()->RemoveChild(emitter);
            delete emitter;
        }
        emitter = AddFuzzWindow<TFxEmitter>(FuzzSceneScreen(), "emitter");
    }
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!emitter->Deserialize(input))
        return;
    TBuffer saved;
    emitter->Serialize(saved);
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!emitter->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    TBuffer resaved;
    emitter->Serialize(resaved);
    if (!SameBytes(saved, resaved))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16))
        return 0;
    if (data[0] == 0)
        FuzzSceneCommon(data + 1, size - 1);
    else if (data[0] == 1)
        FuzzEmitter(data + 1, size - 1);
    // Lines waiting for a log file that never opens.
    CloseLogFile();
    return 0;
}
