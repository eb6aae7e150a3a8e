// Fuzz target: bytes read as an effect record into an effect sprite with two child effects (and a
// plain sprite between them, which takes no record). Whatever was read, every source must hold
// one stack entry of values, and the tree's own record must read back whole into the tree and
// write the same bytes again. Making the tree's three scripts costs far more than reading a record,
// so the tree lives on, the sources that records add with it, and is made again once it holds
// more than kFuzzFxMaxSources.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/foundation/tlog.h"
#include "game/base/tbuffer.h"
#include "game/scene/tfxsprite.h"

using namespace LF50;

namespace {

// The sprites take a task of their own: without a task list the shared one is not made.
TFxSpriteAnimTask* gFuzzFxTask = nullptr;
// Never destroyed: the particle systems' shared generator, a static of the engine's, may go first
// at exit.
std::shared_ptr<TFxSprite>& gFuzzFxTree = *new std::shared_ptr<TFxSprite>();
constexpr const char* kFuzzFxNames[] = {"a", "b", "c", "d"};
constexpr size_t kFuzzFxMaxSources = 64;

// A root registering a and b, two child effects registering c, the second also d.
std::shared_ptr<TFxSprite> MakeEffectTree()
{
    std::shared_ptr<TFxSprite> root =
        TFxSprite::Create(0, "RegisterDataSource('b', 2, 1) RegisterDataSource('a', 1, 0)", gFuzzFxTask);
    root->AddChild(TFxSprite::Create(0, "RegisterDataSource('c', 3, 2)", gFuzzFxTask));
    root->AddChild(TSprite::Create());
    root->AddChild(TFxSprite::Create(1, "RegisterDataSource('c', 4, 3) RegisterDataSource('d', 1, 4)", gFuzzFxTask));
    return root;
}

// The sources of the root and its direct children.
size_t CountSources(const TFxSprite& root)
{
    size_t count = root.GetDataSourceCount();
    auto it = root.GetChildren().Begin();
    for (const auto end = root.GetChildren().End(); !it->Equals(*end); it->Next())
        if (const auto child = SharedCast<TFxSprite>(it->Get()->get()))
            count += child->GetDataSourceCount();
    return count;
}

bool SourceFits(const TFxSprite& sprite, const char* name)
{
    const std::shared_ptr<TExternalEmitterUserData> source = sprite.FindDataSource(name);
    return source != nullptr && !source->Values().empty() && source->Values().size() <= 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (gFuzzFxTask = new TFxSpriteAnimTask(), true);
    (void)made;
    if (size > (1u << 16))
        return 0;
    if (!gFuzzFxTree || CountSources(*gFuzzFxTree) > kFuzzFxMaxSources)
        gFuzzFxTree = MakeEffectTree();
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    gFuzzFxTree->Deserialize(input);
    for (const char* name : kFuzzFxNames)
        if (!SourceFits(*gFuzzFxTree, name))
            std::abort();

    TBuffer saved;
    gFuzzFxTree->Serialize(saved);
    if (saved.HasError())
        std::abort();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    if (!gFuzzFxTree->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    TBuffer resaved;
    gFuzzFxTree->Serialize(resaved);
    if (resaved.GetSize() != saved.GetSize() ||
        std::memcmp(resaved.GetData(), saved.GetData(), static_cast<size_t>(saved.GetSize())) != 0)
        std::abort();
    // Lines waiting for a log file that never opens.
    CloseLogFile();
    return 0;
}
