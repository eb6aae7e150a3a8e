// Window trees: n buttons, each with a text child, built from one Lua description in a dialog
// and destroyed with it, for n = 2,000 and 20,000. The "per_window" counter is the time per
// button; it stays flat as n grows when building and destroying are linear (or n log n) in the
// number of windows (name index, opaque sets, tracking lists, child lists, the queue of windows
// waiting for deletion).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/benchwindows.h"
#include "core/foundation/ttasklist.h"
#include "core/gui/tmodalwindow.h"
#include "core/gui/tscreen.h"
#include "core/gui/twindowmanager.h"
#include "core/gui/twindowscript.h"

using namespace LF50;

namespace {

// Buttons named one by one, as a level's hot spots are; their labels are unnamed text windows.
constexpr const char* kBuild =
    "local list = {} "
    "for i = 1, gCount do "
    "  list[i] = Button{ name = 'spot' .. i; x = i % 1000; y = i % 700; w = 24; h = 24; "
    "                    Text{ x = 0; y = 0; w = 24; h = 24 } } "
    "end "
    "MakeDialog(list)";

class TWindowSystem : public TBenchWindows {
public:
    // Builds count buttons in a new dialog; answers the windows made.
    size_t Build(int count)
    {
        mScript->SetGlobalNumber("gCount", count);
        mManager->RunScriptWithParent(PushDialog(), kBuild);
        return mManager->GetTopModal()->GetChildren().size();
    }
    // Pops the dialog and deletes its windows.
    void Destroy()
    {
        mManager->PopModal();
        mManager->DestroyPendingWindows();
    }

private:
    TModalWindow* PushDialog()
    {
        auto* dialog = new TModalWindow();
        dialog->SetName("buttons");
        mManager->PushModal(dialog);
        return dialog;
    }

};

void ButtonsWithText_BuildAndDestroy(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    TWindowSystem system;
    for (auto _ : state) {
        if (system.Build(count) != static_cast<size_t>(count)) {
            state.SkipWithError("the dialog did not get every button");
            break;
        }
        system.Destroy();
    }
    state.counters["per_window"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
// Several rounds even at 20,000: the first one also grows the Lua heap.
BENCHMARK(ButtonsWithText_BuildAndDestroy)->Arg(2000)->Arg(20000)->MinTime(4.0)->Unit(benchmark::kMillisecond);

} // namespace
