// Fuzz target: bytes read as a game window's record into a window of a small tree (with a
// same-named window elsewhere, so that the fade's target lookup has a choice), the restored fade
// stepped to its end, and the window's record written and read into a second window, which must
// then read without fault. A failed read must leave the window's colour as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzzwindowtree.h"
#include "game/base/tanialpha.h"
#include "game/base/tbuffer.h"
#include "game/base/twindowrgba.h"

using namespace LF50;

namespace {

TWindowRGBA* gFuzzFader = nullptr;
TWindowRGBA* gFuzzCopy = nullptr;

void MakeRecordTree()
{
    TScreen* screen = MakeFuzzScreen();
    gFuzzFader = AddFuzzWindow<TWindowRGBA>(screen, "saved");
    gFuzzCopy = AddFuzzWindow<TWindowRGBA>(AddFuzzWindow<TWindowRGBA>(screen, "scene"), "saved");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeRecordTree(), true);
    (void)made;
    if (size > (1u << 16))
        return 0;
    gFuzzFader->StopFade();
    gFuzzFader->SetColor(TColor(1.0f, 1.0f, 1.0f, 1.0f));
    TBuffer input;
    input.Assign(data, static_cast<int32_t>(size));
    if (!gFuzzFader->Deserialize(input)) {
        if (!(gFuzzFader->GetColor() == TColor(1.0f, 1.0f, 1.0f, 1.0f)) || gFuzzFader->GetFade() != nullptr)
            std::abort();
        return 0;
    }
    if (TAniAlpha* fade = gFuzzFader->GetFade()) {
        if (fade->GetTarget() != gFuzzFader)
            std::abort();
        fade->Process(0.05f);
        fade->Process(3.0f);
    }
    // Without a game controller the step is 0: this ends a fade that stopped above.
    gFuzzFader->Animate();

    TBuffer saved;
    gFuzzFader->Serialize(saved);
    if (saved.HasError())
        std::abort();
    TBuffer again;
    again.Assign(saved.GetData(), saved.GetSize());
    gFuzzCopy->StopFade();
    if (!gFuzzCopy->Deserialize(again) || again.GetBytesLeft() != 0)
        std::abort();
    const TColor a = gFuzzFader->GetColor();
    const TColor b = gFuzzCopy->GetColor();
    if (std::memcmp(&a, &b, sizeof a) != 0)
        std::abort();
    return 0;
}
