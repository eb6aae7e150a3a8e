// Fuzz target: bytes read as a 3D item window's record (the game window's record, then position,
// scale and three matrices). A read that fails must leave the transforms as they were; one that
// succeeds must write a record that a second window reads back to the same transforms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/ui/tgameitem3d.h"

using namespace LF50;

namespace {

TGameItem3D* gFuzzItem = nullptr;
TGameItem3D* gFuzzItemCopy = nullptr;

void MakeItemTree()
{
    TScreen* screen = MakeFuzzScreen();
    gFuzzItem = AddFuzzWindow<TGameItem3D>(screen, "item");
    gFuzzItemCopy = AddFuzzWindow<TGameItem3D>(screen, "copy");
}

std::vector<uint8_t> FuzzItemRecord(TGameItem3D* item)
{
    TBuffer buffer;
    item->Serialize(buffer);
    if (buffer.HasError())
        std::abort();
    return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// The transforms: the last bytes of the record.
std::vector<uint8_t> FuzzTransforms(TGameItem3D* item)
{
    const std::vector<uint8_t> record = FuzzItemRecord(item);
    return std::vector<uint8_t>(record.end() - TGameItem3D::kRecordSize, record.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeItemTree(), true);
    (void)made;
    if (size > (1u << 16))
        return 0;
    gFuzzItem->StopFade();
    gFuzzItem->SetRotationZ(0.5f);
    const std::vector<uint8_t> before = FuzzTransforms(gFuzzItem);
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!gFuzzItem->Deserialize(input)) {
        if (FuzzTransforms(gFuzzItem) != before)
            std::abort();
        return 0;
    }
    // The world matrix of any values read must come out without fault.
    volatile float corner = gFuzzItem->GetWorldMatrix().m[15];
    (void)corner;

    const std::vector<uint8_t> saved = FuzzItemRecord(gFuzzItem);
    TBuffer again;
    again.Assign(saved.data(), static_cast<int32_t>(saved.size()));
    gFuzzItemCopy->StopFade();
    if (!gFuzzItemCopy->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    if (FuzzTransforms(gFuzzItemCopy) != std::vector<uint8_t>(saved.end() - TGameItem3D::kRecordSize, saved.end()))
        std::abort();
    return 0;
}
