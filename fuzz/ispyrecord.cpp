// Fuzz target: bytes read as a hidden-object window's record (text or contour mode, by the first
// byte) into a window with fifteen items, then as its five scene names. A record that reads must
// write again and read back whole, with the same list; one that fails leaves a restarted scene
// whose list holds only the window's items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzzwindowtree.h"
#include "game/base/tbuffer.h"
#include "game/scene/tgameitem.h"
#include "game/scene/tispywindow.h"

using namespace LF50;

namespace {

TISpyWindow* gFuzzText = nullptr;
TISpyWindow* gFuzzContour = nullptr;

TISpyWindow* MakeScene(TWindow* screen, const char* name, bool contour)
{
    auto* window = AddFuzzWindow<TISpyWindow>(screen, name);
    window->SetSize(1024, 768);
    for (int i = 0; i < 15; ++i) {
        auto* item = AddFuzzWindow<TGameItem>(window, ("it_" + std::to_string(i)).c_str(), i * 40, 100);
        item->SetState(itAvailable, 1);
    }
    window->SetContourMode(contour);
    if (contour) {
        TWindow* hud = AddFuzzWindow<TWindow>(window, "hud", 0, 700);
        for (int i = 0; i < 7; ++i)
            AddFuzzWindow<TGameItem>(hud, ("ITEM" + std::to_string(i)).c_str(), i * 50, 0);
    }
    return window;
}

void MakeScenes()
{
    TScreen* screen = MakeFuzzScreen();
    gFuzzText = MakeScene(screen, "Cellar", false);
    gFuzzContour = MakeScene(screen, "Attic", true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool made = (MakeScenes(), true);
    (void)made;
    if (size < 1 || size > (1u << 16))
        return 0;
    TISpyWindow* window = (data[0] & 1) != 0 ? gFuzzContour : gFuzzText;
    window->UpdateHudEffects();
    TBuffer input;
    input.Assign(data + 1, static_cast<int32_t>(size - 1));
    const bool read = window->Deserialize(input);
    for (int32_t i = 0; i < window->GetListCount(); ++i) {
        const TGameItem* item = window->GetListed(i);
        if (item == nullptr || item->GetParent() != window || window->GetHudSlot(i) < -1 ||
            window->GetHudSlot(i) >= TISpyWindow::kMaxListed)
            std::abort();
    }
    if (read) {
        TBuffer saved;
        window->Serialize(saved);
        TBuffer again;
        again.Assign(saved.GetData(), saved.GetSize());
        const int32_t count = window->GetListCount();
        std::vector<TGameItem*> listed;
        for (int32_t i = 0; i < count; ++i)
            listed.push_back(window->GetListed(i));
        const int32_t found = window->GetFoundCount();
        if (!window->Deserialize(again) || again.GetBytesLeft() != 0)
            std::abort();
        // Finished or not, the list comes back as it was written.
        if (window->GetListCount() != count || window->GetFoundCount() != found)
            std::abort();
        for (int32_t i = 0; i < count; ++i) {
            if (window->GetListed(i) != listed[i])
                std::abort();
        }
    }
    TBuffer names;
    names.Assign(data + 1, static_cast<int32_t>(size - 1));
    window->LoadNames(names);
    return 0;
}
